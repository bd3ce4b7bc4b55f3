#pragma once
// Repair-board file bytes as the board tool writes them: a count, then per board its rank
// (32 bits), its slot/part-kind pairs and its panels (16 bits each, big-endian).
#include <cstdint>
#include <utility>
#include <vector>

namespace scenetest {

struct Board {
  int32_t rank;
  std::vector<std::pair<int16_t, int16_t>> pairs;
  std::vector<int16_t> panels;
};

inline std::vector<uint8_t> boardBytes(const std::vector<Board>& boards) {
  std::vector<uint8_t> b;
  auto s16 = [&](int32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  };
  b.push_back(static_cast<uint8_t>(boards.size()));
  for (const Board& board : boards) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(board.rank >> shift));
    b.push_back(static_cast<uint8_t>(board.pairs.size()));
    for (auto [a, k] : board.pairs) {
      s16(a);
      s16(k);
    }
    b.push_back(static_cast<uint8_t>(board.panels.size()));
    for (int16_t p : board.panels) s16(p);
  }
  return b;
}

}  // namespace scenetest
