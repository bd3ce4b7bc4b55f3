#pragma once
// Reading the readable sources of the world sections (content/game/world.json and
// content/game/houses.json).
#include <filesystem>
#include <string>

#include "GameDataJson.h"
#include "WorldDataModel.h"

namespace contentc {

extern const char* const kWorldSourceFiles[];

// Reads the world sources of dir into data; their texts join texts after the
// simulation's. Returns false with a message naming the file on a malformed source.
bool loadWorldSources(const std::filesystem::path& dir, WorldData& data, TextTable& texts, std::string& error);

}  // namespace contentc
