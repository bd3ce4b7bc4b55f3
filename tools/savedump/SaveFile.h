#pragma once
// The save files of the game: the container (a payload that starts with its version,
// followed by a big-endian checksum), the settings file "vroxset" and the game slots
// "vroxdat0" to "vroxdat6". Reads and explains them field by field, and writes settings
// payloads of every version the game reads (for test fixtures).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace savefile {

// The checksum's per-byte addend; the game's writer and reader use the same constant.
inline constexpr int32_t kChecksumAddend = 0x2F1B;

// The game's checksum: a wrapping sum of (signed byte + addend) over the offsets from
// start up to, not including, end - start.
int32_t checksum(const std::vector<uint8_t>& data, size_t start, size_t end);

// The payload followed by its checksum, as the game writes it.
std::vector<uint8_t> wrapPayload(const std::vector<uint8_t>& payload);

struct Container {
  int32_t format = 0;  // the first int of the file
  bool ok = false;     // a payload could be taken
  std::string note;    // what the container check found
  std::vector<uint8_t> payload;
};
// The game's container rules (formats 1, 140 and bare older payloads).
Container readContainer(const std::vector<uint8_t>& file);

struct SlotSettings {
  std::optional<std::string> name;  // nullopt: no name
  bool used = false;
};

struct Settings {
  int32_t version = 140;
  float masterVolume = 1.0f;
  float effectsVolume = 1.0f;
  bool music = true, vibration = true, hints = true, autonomy = true, reservedOption = true;
  bool tracking = true;  // not in version 130
  bool allDreamsRewardGiven = false;
  bool reservedFlag = false;  // not in version 130
  std::array<int64_t, 4> lifetimeDreams{};
  bool analyticsAnswered = false;  // version 140 only
  int8_t languageIndex = 0;
  std::array<SlotSettings, 7> slots{};  // version 130 keeps slots 0 to 2
};

// The settings payload as the game's reader of that version expects it (130, 138, 139, 140).
std::vector<uint8_t> encodeSettings(const Settings& settings);

struct Report {
  bool ok = false;                 // the game would accept the file as it is
  std::vector<std::string> lines;  // "name: value" lines, then the verdict
};

enum class Kind { Settings, Slot };
// The kind a file name suggests: "vroxset" settings, "vroxdat<n>" a slot.
std::optional<Kind> kindForName(const std::string& fileName);

// Explains a whole file of the kind.
Report inspect(const std::vector<uint8_t>& file, Kind kind);

}  // namespace savefile
