// Cost of one path search in the 80 x 80 window, as every walk of every person pays it:
// the town's search (heap ordered by F and entry order, per-search marks), beside a
// textbook heap A* (priority queue with stale entries, arrays cleared per search) and
// beside the list-scanning form whose tie order the town's search keeps. Maps: a maze,
// an open room with scattered furniture, and a goal walled in (no path: the whole
// window is searched).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "../tests/game/world/ListScanPathfind.h"
#include "game/world/PathFinder.h"
#include "game/world/ZibWorld.h"

namespace {

constexpr int kN = 80;
constexpr int kLeft = -40, kTop = -40;  // the window of a search from (-39,-39) to (38,38)

enum class BenchMap { Maze, OpenRoom, NoPath };

struct BenchCase {
  std::unique_ptr<ZibWorld> world;
  int sx, sy, gx, gy;
};

BenchCase makeCase(BenchMap kind) {
  BenchCase c{std::make_unique<ZibWorld>(nullptr), kLeft + 1, kTop + 1, kLeft + 78, kTop + 78};
  ZibWorld& w = *c.world;
  w.setMapSize(192, 192);
  std::mt19937 rng(99);
  if (kind == BenchMap::Maze) {
    // Recursive backtracker on odd cells: one-tile corridors, every cell reachable.
    w.setTileFlags(kLeft, kTop, kN, kN, 0, ZibWorld::TILE_BLOCKED);
    std::vector<std::pair<int, int>> stack{{1, 1}};
    std::vector<bool> seen(kN * kN, false);
    seen[1 + kN] = true;
    w.setTileFlags(kLeft + 1, kTop + 1, 1, 1, 0, 0);
    while (!stack.empty()) {
      auto [x, y] = stack.back();
      std::vector<std::pair<int, int>> next;
      for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
        int nx = x + dx, ny = y + dy;
        if (nx > 0 && ny > 0 && nx < kN - 1 && ny < kN - 1 && !seen[static_cast<size_t>(nx + ny * kN)])
          next.emplace_back(nx, ny);
      }
      if (next.empty()) {
        stack.pop_back();
        continue;
      }
      auto [nx, ny] = next[rng() % next.size()];
      seen[static_cast<size_t>(nx + ny * kN)] = true;
      w.setTileFlags(kLeft + (x + nx) / 2, kTop + (y + ny) / 2, 1, 1, 0, 0);
      w.setTileFlags(kLeft + nx, kTop + ny, 1, 1, 0, 0);
      stack.emplace_back(nx, ny);
    }
    c.gx = kLeft + 77;
    c.gy = kTop + 77;
  } else {
    // An open room with furniture on one tile in eight.
    for (int y = 2; y < kN - 2; ++y)
      for (int x = 2; x < kN - 2; ++x)
        if (rng() % 8 == 0) w.setTileFlags(kLeft + x, kTop + y, 1, 1, 0, ZibWorld::TILE_BLOCKED);
    w.setTileFlags(c.sx, c.sy, 1, 1, 0, 0);
    w.setTileFlags(c.gx, c.gy, 1, 1, 0, 0);
    if (kind == BenchMap::NoPath) {
      // Furniture all round the goal's tile.
      w.setTileFlags(c.gx - 1, c.gy - 1, 3, 3, 0, ZibWorld::TILE_BLOCKED);
      w.setTileFlags(c.gx, c.gy, 1, 1, 0, 0);
    }
  }
  return c;
}

// Textbook A*: binary heap of (F, tile) with stale entries skipped, the arrays cleared
// for every search, the same moves and costs.
int textbookAStar(const ZibWorld& w, int sx, int sy, int gx, int gy, int mode, std::vector<int>& g,
                  std::vector<int>& parent, std::vector<char>& closed, int& expanded) {
  expanded = 0;
  const int cx = (sx + gx - kN) >> 1, cy = (sy + gy - kN) >> 1;
  std::fill(g.begin(), g.end(), INT32_MAX);
  std::fill(closed.begin(), closed.end(), 0);
  using Entry = std::pair<int, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  const int start = (sx - cx) + (sy - cy) * kN, goal = (gx - cx) + (gy - cy) * kN;
  g[static_cast<size_t>(start)] = 0;
  open.emplace(0, start);
  while (!open.empty()) {
    int cur = open.top().second;
    open.pop();
    if (closed[static_cast<size_t>(cur)]) continue;
    closed[static_cast<size_t>(cur)] = 1;
    ++expanded;
    if (cur == goal) {
      int n = 0;
      for (int t = goal; t != start; t = parent[static_cast<size_t>(t)]) ++n;
      return n;
    }
    int x = cur % kN, y = cur / kN;
    int a = w.getTileAttributes(x + cx, y + cy);
    for (const PathMove& m : kPathMoves) {
      int nx = x + m.dx, ny = y + m.dy;
      if (nx < 0 || ny < 0 || nx >= kN || ny >= kN || (a & m.currentBits)) continue;
      int b = w.getTileAttributes(nx + cx, ny + cy);
      if ((b & m.neighbourBits) || !ZibWorld::isWalkableWord(b)) continue;
      int n = nx + ny * kN;
      if (closed[static_cast<size_t>(n)]) continue;
      int ng = g[static_cast<size_t>(cur)] + pathMoveCost(b, a, -m.dx, -m.dy, mode);
      if (ng < g[static_cast<size_t>(n)]) {
        g[static_cast<size_t>(n)] = ng;
        parent[static_cast<size_t>(n)] = cur;
        open.emplace(ng + ZibWorld::pathHeuristic(gx - cx - nx, gy - cy - ny), n);
      }
    }
  }
  return 0;
}

const char* const kMapNames[] = {"maze", "open room", "no path"};

void BM_PathfindTown(benchmark::State& state) {
  BenchCase c = makeCase(static_cast<BenchMap>(state.range(0)));
  int steps = 0;
  for (auto _ : state) {
    midp::array<int32_t> r = c.world->pathfind(ZibWorld::tileCenterX(c.sx), ZibWorld::tileCenterY(c.sy),
                                               ZibWorld::tileCenterX(c.gx), ZibWorld::tileCenterY(c.gy), 0x10);
    steps = r.length / 2;
    benchmark::DoNotOptimize(r.getData());
  }
  state.counters["expanded"] = c.world->getPathExpandedCount();
  state.SetLabel(std::string(kMapNames[state.range(0)]) + ", " + std::to_string(steps) + " steps");
}
BENCHMARK(BM_PathfindTown)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_PathfindTextbookHeap(benchmark::State& state) {
  BenchCase c = makeCase(static_cast<BenchMap>(state.range(0)));
  std::vector<int> g(kN * kN), parent(kN * kN);
  std::vector<char> closed(kN * kN);
  int steps = 0, expanded = 0;
  for (auto _ : state) {
    steps = textbookAStar(*c.world, c.sx, c.sy, c.gx, c.gy, 0x10, g, parent, closed, expanded);
    benchmark::DoNotOptimize(steps);
  }
  state.counters["expanded"] = expanded;
  state.SetLabel(std::string(kMapNames[state.range(0)]) + ", " + std::to_string(steps) + " steps");
}
BENCHMARK(BM_PathfindTextbookHeap)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_PathfindListScan(benchmark::State& state) {
  BenchCase c = makeCase(static_cast<BenchMap>(state.range(0)));
  int steps = 0;
  for (auto _ : state) {
    steps = static_cast<int>(pathref::listScanPath(*c.world, c.sx, c.sy, c.gx, c.gy, 0x10).size());
    benchmark::DoNotOptimize(steps);
  }
  state.SetLabel(std::string(kMapNames[state.range(0)]) + ", " + std::to_string(steps) + " steps");
}
BENCHMARK(BM_PathfindListScan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
