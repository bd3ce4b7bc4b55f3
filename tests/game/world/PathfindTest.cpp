// Path-finding on hand-drawn maps, and against a plain implementation of the search
// with insertion-ordered open and closed lists scanned linearly (the order that
// decides ties).
#include <random>

#include "ListScanPathfind.h"
#include "WorldTestSupport.h"

using namespace worldtest;

namespace {

using pathref::Route;

// Checks a route tile by tile: it is not empty, each tile is at most one step from the one before
// in x and in y, each is walkable, and the last is the goal. The route leaves out the start, so
// the first step is measured from (sx, sy). A failed ASSERT ends only this helper; the calling
// test goes on.
void expectConnected(const ZibWorld& w, const Route& r, int sx, int sy, int gx, int gy) {
  ASSERT_FALSE(r.empty());
  int px = sx, py = sy;
  for (const auto& [x, y] : r) {
    ASSERT_LE(std::max(std::abs(x - px), std::abs(y - py)), 1);
    ASSERT_TRUE(w.isTileWalkable(x, y));
    px = x;
    py = y;
  }
  EXPECT_EQ(r.back(), std::make_pair(gx, gy));
}

}  // namespace

TEST(Pathfind, RoutesAvoidWallsAndObstacles) {
  ZibWorld world(nullptr);
  drawMap(world, {"..........",
                  ".######...",
                  "......#...",
                  "..###.#...",
                  "......#..."},
          0, 0);
  Route r = routeTiles(findPath(world, 0, 2, 5, 4, 0x10));
  expectConnected(world, r, 0, 2, 5, 4);
  EXPECT_EQ(r, pathref::listScanPath(world, 0, 2, 5, 4, 0x10));
  // Walls on tile sides stop straight and diagonal moves alike.
  world.setTileFlags(7, 0, 1, 5, 0xFFFF, ZibWorld::TILE_WALL_PX);
  // Both tiles along the shared edge carry a wall bit, 7 on its +x side and 8 on its -x side. The
  // wall spans all five rows, so there is no end to walk round and an empty route is the only
  // right answer.
  world.setTileFlags(8, 0, 1, 5, 0xFFFF, ZibWorld::TILE_WALL_NX);
  EXPECT_EQ(findPath(world, 7, 2, 8, 2, 0x10).length, 0);
  EXPECT_EQ(findPath(world, 7, 2, 9, 3, 0x10).length, 0);
}

TEST(Pathfind, EmptyRoutes) {
  ZibWorld world(nullptr);
  drawMap(world, {".....", ".###.", "....."}, 0, 0);
  // A length of 0 covers both being there already and having no way, so a caller cannot tell the
  // two apart from the length.
  EXPECT_EQ(findPath(world, 2, 0, 2, 0, 0x10).length, 0) << "start equal to goal";
  EXPECT_EQ(findPath(world, 2, 1, 4, 2, 0x10).length, 0) << "blocked start";
  EXPECT_EQ(findPath(world, 0, 0, 40, 0, 0x10).length, 0) << "goal off the map";
  drawMap(world, {"..#..", "..#..", "..#.."}, 0, 0);
  EXPECT_EQ(findPath(world, 0, 1, 4, 1, 0x10).length, 0) << "no way through";
}

TEST(Pathfind, EndPointsMustFitOneWindow) {
  ZibWorld world(nullptr);
  world.setMapSize(192, 192);
  Route r = routeTiles(findPath(world, -40, 0, 38, 0, 0x10));  // 78 apart
  expectConnected(world, r, -40, 0, 38, 0);
  // One tile per step with the goal included and the start left out gives 78 entries.
  EXPECT_EQ(r.size(), 78u);
  EXPECT_EQ(findPath(world, -40, 0, 39, 0, 0x10).length, 0);  // 79 apart
  EXPECT_EQ(findPath(world, 0, -40, 0, 39, 0x10).length, 0);
}

TEST(Pathfind, DiagonalsSqueezePastSideTilesButNotEndWalls) {
  ZibWorld world(nullptr);
  world.setMapSize(64, 64);
  // The two tiles beside the move are blocked and walled toward the corner point.
  world.setTileFlags(1, 0, 1, 1, 0, ZibWorld::TILE_BLOCKED | ZibWorld::TILE_WALL_PY | ZibWorld::TILE_WALL_NX);
  world.setTileFlags(0, 1, 1, 1, 0, ZibWorld::TILE_BLOCKED | ZibWorld::TILE_WALL_PX | ZibWorld::TILE_WALL_NY);
  world.setTileFlags(-1, -1, 3, 1, 0, ZibWorld::TILE_BLOCKED);
  // With these two strips and the side tiles, every neighbour of (0, 0) except (1, 1) is blocked,
  // so the diagonal is the only way out.
  world.setTileFlags(-1, 0, 1, 3, 0, ZibWorld::TILE_BLOCKED);
  Route r = routeTiles(findPath(world, 0, 0, 1, 1, 0x10));
  EXPECT_EQ(r, (Route{{1, 1}}));
  // A wall bit on the end tile toward the move blocks it.
  world.setTileFlags(1, 1, 1, 1, 0xFFFF, ZibWorld::TILE_WALL_NY);
  EXPECT_NE(routeTiles(findPath(world, 0, 0, 1, 1, 0x10)), (Route{{1, 1}}));
}

TEST(Pathfind, StepCostsFollowTheModeBits) {
  ZibWorld world(nullptr);
  drawMap(world, {"...rlsc."}, 0, 0);
  // The tile stepped onto comes first, then the one left. A plain straight step costs 200 and a
  // diagonal 300, and the mode adjusts that by tile kind. Direction counts too: in mode 0x2, tile
  // 3 costs 200 - 150 = 50 when entered toward +x but 200 + 150 = 350 toward -x, and tile 4 is the
  // reverse.
  struct Case {
    int x, fromX, fromY, mode, cost;
  } cases[] = {
      {1, 0, 0, 0x10, 200},  {1, 0, 1, 0x10, 300},  {1, 0, 1, 0x4, 500},  {3, 2, 0, 0x10, 0 + 200},
      {3, 2, 0, 0x8, 350},   {3, 2, 0, 0x2, 50},    {3, 4, 0, 0x2, 350},  {4, 3, 0, 0x2, 350},
      {4, 5, 0, 0x2, 50},    {5, 4, 0, 0x8, 150},   {5, 4, 0, 0x2, 350},  {6, 5, 0, 0x2, 50},
      {6, 5, 1, 0x4, 150},
  };
  for (const Case& c : cases)
    EXPECT_EQ(world.pathStepCost(c.x, 0, c.fromX, c.fromY, c.mode), c.cost)
        << "tile " << c.x << " from " << c.fromX << "," << c.fromY << " mode " << c.mode;
  world.addAvoidTile(1, 0);
  // An avoided tile adds 500 to the step: 200 + 500 here, 300 + 500 for the diagonal.
  EXPECT_EQ(world.pathStepCost(1, 0, 0, 0, 0x11), 700);
  EXPECT_EQ(world.pathStepCost(1, 0, 0, 1, 0x11), 800);
  EXPECT_EQ(world.pathStepCost(1, 0, 0, 0, 0x10), 200) << "avoid tiles only with mode bit 1";
}

TEST(Pathfind, TheEstimateIsTwoHundredTimesTheStraightDistance) {
  struct Case {
    int dx, dy, h;
  } cases[] = {{0, 0, 0}, {3, 4, 1000}, {-5, 0, 1000}, {1, 1, 282}, {-1, 2, 447}, {78, -78, 22061}};
  for (const Case& c : cases) {
    // The result is cut to a whole number, not rounded: (1, 1) gives 200 * 1.41421 = 282.84, so
    // 282.
    EXPECT_EQ(ZibWorld::pathHeuristic(c.dx, c.dy), c.h) << c.dx << "," << c.dy;
    EXPECT_EQ(pathref::estimate(c.dx, c.dy), c.h) << "the plain search's own estimate";
  }
}

TEST(Pathfind, WalkersPreferRoadSides) {
  // Two detours of one length around an obstacle: a walker takes the one along the road
  // side, whichever side it is on.
  for (int sideRow : {0, 2}) {
    ZibWorld world(nullptr);
    std::vector<std::string> rows{".......", "...#...", "......."};
    // A straight step onto an s tile costs 150 in mode 0x8 instead of 200, which separates two
    // otherwise mirrored detours. Trying both rows keeps a fixed tie order from passing by luck.
    rows[static_cast<size_t>(sideRow)] = "sssssss";
    drawMap(world, rows, 0, 0);
    Route walker = routeTiles(findPath(world, 0, 1, 6, 1, 0x8));
    expectConnected(world, walker, 0, 1, 6, 1);
    EXPECT_EQ(std::count(walker.begin(), walker.end(), std::make_pair(3, sideRow)), 1) << "side row " << sideRow;
  }
}

TEST(Pathfind, AvoidListKeepsTenTilesAndIgnoresMore) {
  ZibWorld world(nullptr);
  drawMap(world, {"..............."}, 0, 0);
  for (int i = 0; i < 12; ++i) world.addAvoidTile(i, 0);
  EXPECT_EQ(world.getAvoidTileCount(), 10);
  // Tile 9 is the tenth added and the last one kept; tiles 10 and 11 are dropped, so 10 keeps its
  // plain cost.
  EXPECT_EQ(world.pathStepCost(9, 0, 8, 0, 0x11), 700);
  EXPECT_EQ(world.pathStepCost(10, 0, 9, 0, 0x11), 200);
  world.clearAvoidTiles();
  EXPECT_EQ(world.pathStepCost(9, 0, 8, 0, 0x11), 200);
}

TEST(Pathfind, PersonsOnTheWayAreWalkedAround) {
  ZibWorld world(nullptr);
  drawMap(world, {".......", ".......", "......."}, 0, 0);
  world.addAvoidTile(3, 1);
  // Straight through costs 5 * 200 + 700 = 1700, while stepping aside costs 4 * 200 + 2 * 300 =
  // 1400, so the detour wins. Without mode bit 1 the straight line costs 1200.
  Route r = routeTiles(findPath(world, 0, 1, 6, 1, 0x11));
  expectConnected(world, r, 0, 1, 6, 1);
  EXPECT_EQ(std::count(r.begin(), r.end(), std::make_pair(3, 1)), 0);
  Route through = routeTiles(findPath(world, 0, 1, 6, 1, 0x10));
  EXPECT_EQ(std::count(through.begin(), through.end(), std::make_pair(3, 1)), 1);
}

TEST(Pathfind, RoutesLongerThanSixteenHundredTilesComeBackWhole) {
  // A serpentine of one-tile corridors filling the 80 x 80 window.
  ZibWorld world(nullptr);
  world.setMapSize(192, 192);
  // Everything is blocked first, then the corridors are cleared out of it.
  world.setTileFlags(-96, -96, 192, 192, 0, ZibWorld::TILE_BLOCKED);
  const int left = -39, top = 0;
  for (int row = 0; row < 79; ++row) {
    if (row % 2 == 0) {
      world.setTileFlags(left, top + row, 79, 1, 0, 0);
    } else {
      // Gaps alternate between the right end (rows 1, 5, ...) and the left end (rows 3, 7, ...),
      // so each corridor between two gaps must be walked from end to end. The 38 full corridors
      // alone take at least 38 * 77 = 2926 tiles.
      int gap = (row / 2) % 2 == 0 ? left + 78 : left;
      world.setTileFlags(gap, top + row, 1, 1, 0, 0);
    }
  }
  Route r = routeTiles(findPath(world, 0, top, 0, top + 78, 0x10));
  expectConnected(world, r, 0, top, 0, top + 78);
  EXPECT_GT(r.size(), 1600u);
  EXPECT_EQ(r, pathref::listScanPath(world, 0, top, 0, top + 78, 0x10));
}

TEST(Pathfind, TiesAndCostsMatchTheListScanningSearchOnRandomMaps) {
  std::mt19937 rng(1234);
  const int modes[] = {0x10, 0x11, 0x2, 0x6, 0x8, 0x18, 0x4};
  int routes = 0;
  for (int round = 0; round < 160; ++round) {
    ZibWorld world(nullptr);
    world.setMapSize(64, 64);
    std::uniform_int_distribution<int> pick(0, 99), coord(-20, 19);
    for (int y = -20; y < 20; ++y)
      for (int x = -20; x < 20; ++x) {
        int p = pick(rng), word = 0;
        if (p < 18) word = ZibWorld::TILE_BLOCKED;
        else if (p < 30) word = ZibWorld::TILE_ROAD;
        else if (p < 36) word = ZibWorld::TILE_ROAD | ZibWorld::TILE_WINDOW;
        else if (p < 40) word = ZibWorld::TILE_ROAD | ZibWorld::TILE_CROSSING;
        else if (p < 48) word = ZibWorld::TILE_DOOR;
        else if (p < 52) word = 0x100 << (pick(rng) % 4);
        world.setTileFlags(x, y, 1, 1, 0, word);
      }
    int mode = modes[round % 7];
    for (int i = 0; i < pick(rng) % 11; ++i) world.addAvoidTile(coord(rng), coord(rng));
    // Coordinates run from -20 to 19, so the end points are at most 39 apart and fit one window.
    // They may fall on blocked tiles; both searches must then agree on that outcome as well.
    int sx = coord(rng), sy = coord(rng), gx = coord(rng), gy = coord(rng);
    Route expected = pathref::listScanPath(world, sx, sy, gx, gy, mode);
    Route got = routeTiles(findPath(world, sx, sy, gx, gy, mode));
    ASSERT_EQ(got, expected) << "round " << round << " mode " << mode;
    if (!got.empty()) ++routes;
  }
  // Two empty routes compare equal, so without this count the test could pass while hardly
  // searching.
  EXPECT_GT(routes, 60) << "most rounds should find a route";
}
