#pragma once
// The world part of the game-data file: the catalogue sections W1 to W8 and the houses
// section, after the simulation sections. Ref fields hold the symbol-table value (text
// id, object type, pattern, animation or resource number).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "GameDataModel.h"

namespace contentc {

struct WorldObject {
  std::string key;  // the object-type name (sources and dumps only)
  int8_t kind = 0, category = -1;
  int16_t name = 0, second = 0;
  int32_t flags = 0;
  int16_t satisfies = 0, price = 0, sellValue = 0;
  int8_t width = 1, depth = 1;
  int16_t model = -1;
  std::vector<std::array<int8_t, 2>> usePoints;
  std::vector<int16_t> actions;
};

struct WorldTab {
  int16_t label = 0, icon = 0;
};

struct AppearanceOption {
  int16_t name = 0;
  int32_t value = 0;
  std::vector<int16_t> variants;  // resource ids
};

struct Pattern {
  int16_t name = 0, second = 0;
  std::array<int16_t, 4> rect{};  // left, top, width, height in 1/1024 of the texture
};

struct WorldItem {
  std::string key;
  int16_t name = 0, icon = 0;
  int32_t categories = 0;
  int16_t buy = 0, sell = 0;
  int8_t maxCount = 1;
};

struct Recipe {
  int8_t result = 0, cookTime = 0;
  std::vector<int8_t> ingredients;
};

struct HouseRoom {
  int8_t x = 0, y = 0, width = 1, depth = 1;  // width and depth in tiles (the file stores them - 1)
  int16_t floor = 0, wall = 0;
};

struct HouseOpening {
  int8_t x = 0, y = 0, length = 1;
  int16_t type = -1;
};

struct HouseFurniture {
  int8_t x = 0, y = 0;
  int16_t type = 0, facing = 0;
};

struct House {
  std::string key;
  int16_t building = 0;
  std::vector<HouseRoom> rooms;
  std::vector<HouseOpening> doors, windows;
  std::vector<HouseFurniture> furniture;
};

struct WorldData {
  std::vector<WorldObject> objects;
  std::vector<WorldTab> tabs;
  std::vector<std::vector<int16_t>> postures;
  std::vector<std::vector<AppearanceOption>> appearance;
  std::vector<Pattern> floors, walls;
  std::vector<WorldItem> items;
  std::vector<Recipe> recipes;
  std::vector<House> houses;
};

// Names of the nine world sections, in file order.
extern const char* const kWorldSectionNames[9];

// What the game relies on: counts that fit their count fields, fourteen houses, rooms
// that fit the room nibble, home furniture within the 150 slots, types, patterns,
// facings and items that exist. Empty when sound.
std::string validateWorld(const WorldData& data);

// Appends the world sections, interning every ref in symbols (after the simulation's).
bool writeWorldData(const WorldData& data, SymbolTable& symbols, std::vector<uint8_t>& out, std::string& error);
bool writeWorldDataUnchecked(const WorldData& data, SymbolTable& symbols, std::vector<uint8_t>& out,
                             std::string& error);

// Reads the world sections from bytes (starting where the simulation sections end).
// consumed receives the bytes used; sectionEnds the offset after each section.
bool readWorldData(const uint8_t* bytes, size_t size, const int16_t* symbols, int symbolCount, WorldData& out,
                   size_t& consumed, std::string& error, std::vector<size_t>* sectionEnds = nullptr);

}  // namespace contentc
