#pragma once
// The repair mini-game's boards file: a signed byte of board count, then per board a
// big-endian int rank (0-5), a byte n and n pairs of shorts (slot entry, kind entry), a
// byte m and m shorts (panel entries). Every entry is an index 0-23 into the game's value
// table; a slot entry must name a slot (4000-4007), a kind entry a part kind (1-3), a panel
// entry a panel (4100-4113). The writer refuses anything the game's reader refuses.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace repairboards {

struct Board {
  int32_t rank = 0;
  std::vector<int32_t> slots, kinds, panels;  // entries (indices into the value table)
};

// The game's value table.
int32_t entryValue(int32_t index);
// JSON: {"boards": [{"rank": r, "slots": [[slot, kind], ...], "panels": [p, ...]}, ...]}
// with entries as indices. False with a reason when a board is outside the format.
bool fromJson(const nlohmann::json& source, std::vector<Board>& out, std::string& error);
bool write(const std::vector<Board>& boards, std::vector<uint8_t>& out, std::string& error);
// Reads a boards file with the game's checks; false with a reason when it is damaged.
bool read(const std::vector<uint8_t>& bytes, std::vector<Board>& out, std::string& error);
// One line per board: rank, the (slot, kind) values and the panel values.
std::string dump(const std::vector<Board>& boards);

}  // namespace repairboards
