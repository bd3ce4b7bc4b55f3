#pragma once
// The town's search in its plain form: insertion-ordered open and closed lists scanned
// linearly, lowest F first and the earliest entry on ties, closed tiles never reopened,
// the route from the goal back along the parents. The tests hold the town's search to
// its routes; the path-finding benchmark measures against it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/world/ZibWorld.h"

namespace pathref {

using Route = std::vector<std::pair<int, int>>;

// The estimate to the goal: 200 times the straight distance in tiles, the root taken in
// single precision and the product truncated.
inline int estimate(int dx, int dy) {
  const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  return static_cast<int>(static_cast<double>(d) * 200.0);
}

inline Route listScanPath(const ZibWorld& w, int sx, int sy, int gx, int gy, int mode) {
  if (!w.isTileWalkable(sx, sy) || !w.isTileWalkable(gx, gy)) return {};
  const int N = 80;
  int cx = (sx + gx - N) >> 1, cy = (sy + gy - N) >> 1;
  auto in = [&](int v) { return v >= 0 && v < N; };
  if (!in(sx - cx) || !in(sy - cy) || !in(gx - cx) || !in(gy - cy)) return {};
  std::vector<int> parent(N * N, 0), g(N * N, 0), h(N * N, 0), f(N * N, 0), open, closed;
  int start = (sx - cx) + (sy - cy) * N, goal = (gx - cx) + (gy - cy) * N;
  open.push_back(start);
  const int moves[8][4] = {{-1, 0, 0x200, 0x1100}, {1, 0, 0x100, 0x1200},  {0, -1, 0x800, 0x1400},
                           {0, 1, 0x400, 0x1800},  {-1, -1, 0xA00, 0x1500}, {1, -1, 0x900, 0x1600},
                           {1, 1, 0x500, 0x1A00},  {-1, 1, 0x600, 0x1900}};
  auto contains = [](const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); };
  while (!open.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < open.size(); ++i)
      if (f[static_cast<size_t>(open[i])] < f[static_cast<size_t>(open[best])]) best = i;
    int cur = open[best];
    int x = cur % N, y = cur / N;
    int curAttr = w.getTileAttributes(x + cx, y + cy);
    for (const auto& m : moves) {
      int nx = x + m[0], ny = y + m[1];
      if ((curAttr & m[2]) || (w.getTileAttributes(nx + cx, ny + cy) & m[3])) continue;
      if (!in(nx) || !in(ny) || !w.isTileWalkable(nx + cx, ny + cy)) continue;
      int n = nx + ny * N;
      if (contains(closed, n)) continue;
      int cost = w.pathStepCost(nx + cx, ny + cy, x + cx, y + cy, mode);
      size_t un = static_cast<size_t>(n), uc = static_cast<size_t>(cur);
      if (!contains(open, n)) {
        open.push_back(n);
        parent[un] = cur;
        g[un] = g[uc] + cost;
        h[un] = estimate((gx - cx) - nx, (gy - cy) - ny);
        f[un] = g[un] + h[un];
      } else if (g[uc] + cost < g[un]) {
        parent[un] = cur;
        g[un] = g[uc] + cost;
        f[un] = g[un] + h[un];
      }
    }
    closed.push_back(cur);
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
    if (cur == goal) {
      Route back;
      int t = goal, previous = -1;
      while (t != start && t != previous) {
        back.emplace_back(t % N + cx, t / N + cy);
        previous = t;
        t = parent[static_cast<size_t>(t)];
      }
      return Route(back.rbegin(), back.rend());
    }
  }
  return {};
}

}  // namespace pathref
