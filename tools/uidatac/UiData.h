#pragma once
// The UI data file "zibsui.bin": UI layouts (element kind and value pairs) and the two
// resource-group tables (animation images and UI atlases, each an image and a group
// mask). Values in the file are data ids 0 to 39 that the game maps through its id table;
// the readable source may give either the data id or the value it maps to.
//
// Binary layout (big-endian): byte L, L times { byte M, M times { byte kind, short id } },
// byte K, K times { short id, int mask }, byte N, N times { short id, int mask }.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace uidata {

// The game's id table: data id -> value.
inline constexpr std::array<int16_t, 40> kIdTable = {
    4,   3,   0,   -14, -15, 3,   5,   -16, -17, -18, 2628, 8,   78,  2,   268, 269, 270, 271, 272, 273,
    274, 276, 280, 279, 275, 278, 281, 266, 267, 277, 256,  257, 258, 259, 260, 261, 262, 264, 263, 0};

// The first data id whose value is v, or nullopt.
std::optional<int> dataIdForValue(int value);

struct Element {
  int8_t kind = 0;
  uint16_t id = 0;  // data id
};

struct Layout {
  std::string name;  // source only; not in the file
  std::vector<Element> elements;
};

struct GroupEntry {
  uint16_t id = 0;  // data id of the image
  int32_t mask = 0;
};

struct UiData {
  std::vector<Layout> layouts;
  std::vector<GroupEntry> animImageGroups;
  std::vector<GroupEntry> uiImageGroups;
};

// Each answers false with the reason in error.
bool fromJson(const nlohmann::json& source, UiData& out, std::string& error);
nlohmann::json toJson(const UiData& data);
bool encode(const UiData& data, std::vector<uint8_t>& out, std::string& error);
bool decode(const std::vector<uint8_t>& bytes, UiData& out, std::string& error);

}  // namespace uidata
