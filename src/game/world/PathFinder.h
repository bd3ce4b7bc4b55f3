#pragma once
// The working storage of the town's A* search, made once and reused by every search.
//
// The open list is a binary heap keyed by (F, entry order): the search expands the
// lowest F and, among equal F, the tile that entered the open list first, which is the
// order a linear scan of an insertion-ordered list gives. A tile whose F drops is pushed
// again with its first entry order; the older entry is stale and skipped when it comes
// up. Membership of the open and closed sets is a per-tile mark stamped with the search
// number, so a new search clears nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

class ZibWorld;

// The eight moves in the order they are examined: step, and the bits that block the
// move on the current tile and on the neighbour.
struct PathMove {
  int8_t dx, dy;
  int16_t currentBits, neighbourBits;
};
inline constexpr PathMove kPathMoves[8] = {{-1, 0, 0x200, 0x1100}, {1, 0, 0x100, 0x1200}, {0, -1, 0x800, 0x1400},
                                           {0, 1, 0x400, 0x1800},  {-1, -1, 0xA00, 0x1500}, {1, -1, 0x900, 0x1600},
                                           {1, 1, 0x500, 0x1A00},  {-1, 1, 0x600, 0x1900}};

// Cost of entering a tile with attribute word a from a neighbour with word parentA, with
// (dx, dy) = parent - tile, before the avoid-tile penalty.
inline int32_t pathMoveCost(int32_t a, int32_t parentA, int32_t dx, int32_t dy, int32_t mode) {
  int32_t cost = 200;
  if (dx != 0 && dy != 0) cost = (mode & 0x4) && ((a | parentA) & 0x2000) == 0 ? 500 : 300;
  if (a & 0x40) {
    if (mode & 0x6) {
      if (a & 0x2000)
        cost -= 150;
      else if (dx > 0 || dy > 0)  // moving toward -x or -y
        cost += (a & 0x80) ? -150 : 150;
      else
        cost += (a & 0x80) ? 150 : -150;
    } else if (mode & 0x8) {
      cost += 150;
    }
  } else if (a & 0x20) {
    if (mode & 0x6)
      cost += 150;
    else if (mode & 0x8)
      cost -= 50;
  }
  return cost;
}

class WorldPathFinder {
 public:
  static constexpr int32_t N = 80;
  static constexpr int32_t TILES = N * N;

  WorldPathFinder();

  // Fills route with the window tiles (packed x + 256 y) from the goal back to the
  // first step; false when there is no route.
  bool search(const ZibWorld& world, int32_t cornerX, int32_t cornerY, int32_t start, int32_t goal, int32_t mode,
              const int32_t* avoid, int32_t avoidCount);
  const std::vector<int16_t>& route() const { return route_; }
  // Tiles expanded by the last search.
  int32_t expanded() const { return expanded_; }

 private:
  enum : uint8_t { FRESH = 0, OPEN = 1, CLOSED = 2 };
  // Heap key: F, then entry order, then the tile (orders and tiles are below 2^13).
  static uint64_t key(int32_t f, int32_t order, int32_t tile) {
    return (static_cast<uint64_t>(f) << 26) | (static_cast<uint64_t>(order) << 13) | static_cast<uint64_t>(tile);
  }
  // Everything the search keeps per window tile, together: one cache line serves a
  // neighbour test. Valid for the search whose number is in stamp.
  struct Node {
    uint32_t stamp = 0;
    uint32_t avoidStamp = 0;
    int32_t f = 0, g = 0, h = 0, order = 0;
    int16_t parent = 0;
    uint8_t state = FRESH;
  };
  uint8_t state(int32_t tile) const {
    const Node& n = nodes_[static_cast<size_t>(tile)];
    return n.stamp == search_ ? n.state : static_cast<uint8_t>(FRESH);
  }

  uint32_t search_ = 0;
  std::vector<Node> nodes_;
  std::vector<uint64_t> heap_;  // min-heap of keys
  std::vector<int16_t> route_;
  int32_t expanded_ = 0;
};
