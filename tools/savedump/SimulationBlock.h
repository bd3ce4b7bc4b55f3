#pragma once
// The simulation block of a game slot, explained field by field. The block stores no
// counts that the game data gives, so it is read with the bundle's game data file.
#include <cstdint>
#include <string>
#include <vector>

namespace savefile {

// Lines "name: value" for each field of the slot payload's simulation block (the payload
// as the container gives it), read as the game reads it; the last line is the verdict.
// ok is false when the game data or the block cannot be read.
std::vector<std::string> describeSimulationBlock(const std::vector<uint8_t>& gameData,
                                                 const std::vector<uint8_t>& slotPayload, bool& ok);

}  // namespace savefile
