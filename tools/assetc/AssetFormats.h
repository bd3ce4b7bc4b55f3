#pragma once
// The asset tables of the bundle, as the asset compiler reads them from content/assets and
// writes them: the sound-event table, the 2D vector animations with their palette and image
// table, the UI sprite atlas index and the 3D animation table. All files are big-endian.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/assets/Anim2DOpcodes.h"

namespace assetc {

// ---- soundevents.bin ----

// The sound files the game knows, by sound file number (0-11 music, 12-85 effects).
const std::vector<std::string>& soundFileNames();
// Sound file number of a file name, -1 when unknown.
int soundFileNumber(const std::string& name);

struct SoundEvent {
  int file = 0;   // sound file number
  int group = 0;  // volume group
  int pool = 1;   // players built for the event
  bool nonPositional = false;
};

struct SoundEventTable {
  std::vector<uint8_t> groupFlags;  // bit 0 music factor, bit 1 sound-effects factor
  std::vector<SoundEvent> events;
};

std::string writeSoundEvents(const SoundEventTable& table);

// ---- animdata.bin, color.bin, image.bin ----

constexpr int kAnim2DCount = 18;
constexpr int kAnim2DFrames = 201;
constexpr int kAnim2DSlots = 538;
constexpr int kPaletteSize = 100;

using Opcode = anim2d::Opcode;
using enum anim2d::Opcode;

// Operand count of an opcode (what the game keeps in its command data).
int operandCount(int opcode);

struct Command {
  int opcode = 0;
  // In the game's order: image commands (dx, dy, image entry); the rest as drawn.
  std::vector<int> operands;
};

struct Frame {
  int duration = 100;  // ms
  std::vector<Command> commands;
};

struct Animation2D {
  std::string name;
  std::vector<Frame> frames;
};

struct ImageRegion {
  int slot = 0, x = 0, y = 0, width = 0, height = 0;
};

struct VectorAnimations {
  std::array<std::array<uint8_t, 3>, kPaletteSize> palette{};
  std::vector<Animation2D> animations;  // at most 18; the rest of the 18 are empty
  std::vector<ImageRegion> images;
};

// The checks of the game's fixed tables: 18 animations, 201 frames, 538 command slots,
// 127 frames per animation and commands per frame, int16 operands, palette indexes.
bool checkAnimations(const VectorAnimations& anims, std::string& error);
std::string writeAnimData(const VectorAnimations& anims);
std::string writeColors(const VectorAnimations& anims);
std::string writeImageTable(const VectorAnimations& anims);

// ---- anim2d.bin (UI sprite atlas index) ----

struct AtlasImage {
  int appearanceId = 0;
  int image = 0;  // 0 to 25: texture resource 256 + image
  int blend = 1;  // 0 replace, 1 alpha, 2 alpha add, 3 modulate
};

struct SpriteAtlas {
  std::vector<int> spriteIds;  // user ids of the sprite nodes
  std::vector<AtlasImage> images;
};

std::string writeAtlas(const SpriteAtlas& atlas);

// ---- anim3d.bin ----

struct Anim3DEvent {
  int a = 0, b = 0, c = 0;
};

struct Animation3D {
  std::string name;
  int start = 0;  // keyframes
  int end = 0;
  std::vector<Anim3DEvent> events;
};

std::string writeAnim3D(const std::vector<Animation3D>& anims);

// ---- readable sources ----
// Each answers false with a reason in error; nothing is half-filled on success.

bool parseSoundEvents(const nlohmann::json& doc, SoundEventTable& out, std::string& error);
bool parseVectorAnimations(const nlohmann::json& doc, VectorAnimations& out, std::string& error);
bool parseAtlas(const nlohmann::json& doc, SpriteAtlas& out, std::string& error);
bool parseAnim3D(const nlohmann::json& doc, std::vector<Animation3D>& out, std::string& error);

}  // namespace assetc
