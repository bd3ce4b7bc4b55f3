// The town's A* search over an 80 x 80 tile window.
#include "game/world/PathFinder.h"

#include <algorithm>
#include <functional>

#include "game/world/ZibWorld.h"

// Each search reuses the storage sized here and tells its own node data from older data by the
// search number stamped on it. The main loop takes the lowest key off the heap, skips stale
// entries, opens or improves the reachable neighbours and closes the tile, until the goal is taken
// or the heap runs dry. The route is then read back through the parents and holds until the next
// search.
WorldPathFinder::WorldPathFinder() : nodes_(TILES) {
  heap_.reserve(9 * TILES);  // every open and every improvement of a tile's G
  route_.reserve(TILES);
}

// Start and goal are window indices, x + 80 * y, while avoid holds world x, y pairs. The start
// tile is not tested for walkability, and start equal to goal gives true with an empty route.
bool WorldPathFinder::search(const ZibWorld& world, int32_t cornerX, int32_t cornerY, int32_t start, int32_t goal,
                             int32_t mode, const int32_t* avoid, int32_t avoidCount) {
  route_.clear();
  heap_.clear();
  expanded_ = 0;
  // Number 0 is skipped because it is the stamp of an untouched node.
  if (++search_ == 0) {  // the marks wrapped: clear them once
    std::fill(nodes_.begin(), nodes_.end(), Node());
    search_ = 1;
  }
  if (mode & 0x1) {
    for (int32_t i = 0; i < avoidCount; ++i) {
      int32_t ax = avoid[2 * i] - cornerX, ay = avoid[2 * i + 1] - cornerY;
      if (ax >= 0 && ay >= 0 && ax < N && ay < N) nodes_[static_cast<size_t>(ax + ay * N)].avoidStamp = search_;
    }
  }
  const int32_t goalX = goal % N, goalY = goal / N;
  auto push = [&](int32_t tile, const Node& n) {
    heap_.push_back(key(n.f, n.order, tile));
    std::push_heap(heap_.begin(), heap_.end(), std::greater<uint64_t>());
  };
  int32_t entries = 0;
  auto open = [&](int32_t tile, int32_t parent, int32_t g) {
    Node& n = nodes_[static_cast<size_t>(tile)];
    n.stamp = search_;
    n.state = OPEN;
    n.parent = static_cast<int16_t>(parent);
    n.g = g;
    n.h = ZibWorld::pathHeuristic(goalX - tile % N, goalY - tile / N);
    n.f = g + n.h;
    n.order = entries++;
    push(tile, n);
  };
  open(start, 0, 0);
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<uint64_t>());
    const uint64_t top = heap_.back();
    heap_.pop_back();
    const int32_t cur = static_cast<int32_t>(top & 0x1FFF);
    Node& current = nodes_[static_cast<size_t>(cur)];
    // A tile already expanded, or an entry left behind by a lower F.
    if (state(cur) != OPEN || static_cast<int32_t>(top >> 26) != current.f) continue;
    ++expanded_;
    const int32_t cx = cur % N, cy = cur / N;
    const int32_t curAttr = world.getTileAttributes(cx + cornerX, cy + cornerY);
    for (const PathMove& m : kPathMoves) {
      const int32_t nx = cx + m.dx, ny = cy + m.dy;
      if (curAttr & m.currentBits) continue;
      const int32_t a = world.getTileAttributes(nx + cornerX, ny + cornerY);
      if (a & m.neighbourBits) continue;
      if (nx < 0 || ny < 0 || nx >= N || ny >= N || !ZibWorld::isWalkableWord(a)) continue;
      const int32_t t = nx + ny * N;
      Node& n = nodes_[static_cast<size_t>(t)];
      const uint8_t s = state(t);
      if (s == CLOSED) continue;
      int32_t cost = pathMoveCost(a, curAttr, -m.dx, -m.dy, mode);
      // An avoided tile stays passable: a plain straight step onto it costs 700 instead of 200, so
      // a detour wins only when cheaper.
      if ((mode & 0x1) && n.avoidStamp == search_) cost += 500;
      const int32_t g = current.g + cost;
      if (s != OPEN) {
        // Parents are packed, not window indices: tile 165 is (5, 2) and is stored as 5 + 256 * 2
        // = 517.
        open(t, cx + 256 * cy, g);
      } else if (g < n.g) {
        n.parent = static_cast<int16_t>(cx + 256 * cy);
        n.g = g;
        n.f = g + n.h;
        // The order is left as it was, so the tile keeps its place among equal F.
        push(t, n);
      }
    }
    current.state = CLOSED;
    // Testing here rather than on opening lets a cheaper parent still replace the goal's first
    // one.
    if (cur == goal) {
      // From the goal back along the parents to the start (not included).
      const int32_t startPacked = start % N + 256 * (start / N);
      int32_t t = goalX + 256 * goalY, previous = -1;
      while (t != startPacked && t != previous && (t & 255) < N && (t >> 8) < N &&
             route_.size() < static_cast<size_t>(TILES)) {
        route_.push_back(static_cast<int16_t>(t));
        previous = t;
        const int32_t index = (t & 255) + (t >> 8) * N;
        t = state(index) == FRESH ? 0 : nodes_[static_cast<size_t>(index)].parent;
      }
      return true;
    }
  }
  return false;
}
