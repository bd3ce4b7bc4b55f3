// Tile attributes: painting a house, the walk and step tests, mesh bounds and the road
// edges of the town map.
#include "WorldTestSupport.h"

using namespace worldtest;

// The sample world with house 3 replaced by one 3 x 3 room at (0, 0), house 4 by that
// room with a door of length 1 at (2, 1) in its +x wall, and house 5 by the room with two
// windows.
class OneRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contentc::WorldData d = sampleWorld();
    contentc::House& h = d.houses[3];
    h.rooms = {{0, 0, 3, 3, 0, 0}};
    h.doors.clear();
    h.windows.clear();
    h.furniture.clear();
    door = h;
    door.doors = {{2, 1, 1, static_cast<int16_t>(type("DOOR_BASIC_SINGLE"))}};
    d.houses[4] = door;
    contentc::House windowed = h;  // a window in the +x wall and one in the +y wall
    windowed.windows = {{2, 1, 1, static_cast<int16_t>(type("WINDOW_BASIC_SINGLE"))},
                        {1, 2, 1, static_cast<int16_t>(type("WINDOW_BASIC_SINGLE"))}};
    d.houses[5] = windowed;
    world.setServices(&services);
    ASSERT_TRUE(loadWorld(world, compileWorld(d)));
    world.setMapSize(64, 64);
  }
  contentc::House door;
  ZibWorld world{nullptr};
  RecordingServices services;
};

namespace {

constexpr int kHalf = 0x100000;

int centre(int tile) { return ZibWorld::tileCenterX(tile); }

}  // namespace

TEST_F(OneRoomTest, RoomTilesCarryTheRoomAndItsWalls) {
  world.paintAttributesHouse(3);
  struct {
    int x, y, word;
  } cases[] = {{0, 0, 0x11 | 0x800 | 0x200}, {2, 2, 0x11 | 0x400 | 0x100}, {1, 1, 0x11},
               {-1, 0, 0x100},           {0, 3, 0x800},               {5, 5, 0},
               {32, 0, 0xF00},           {0, -33, 0xF00}};
  for (const auto& c : cases) EXPECT_EQ(world.getTileAttributes(c.x, c.y), c.word) << c.x << "," << c.y;
  EXPECT_EQ(world.getTileAttributes(31, 0), 0) << "the map's last column";
  EXPECT_EQ(world.getRoomIndexAt(1, 1), 0);
  EXPECT_EQ(world.getRoomIndexAt(-1, 0), -1);
  world.setTileFlags(4, 4, 1, 1, 0, 0x13);
  EXPECT_EQ(world.getRoomIndexAt(4, 4), 2);
  // Writes off the map are dropped rather than landing in other rows.
  world.setTileFlags(30, 0, 5, 1, 0xFFFF, 0x1000);
  EXPECT_EQ(world.getTileAttributes(31, 0), 0x1000);
  EXPECT_EQ(world.getTileAttributes(-32, 1), 0);
}

TEST_F(OneRoomTest, DoorOpensTheWallAndLeadsOutside) {
  world.paintAttributesHouse(3);
  EXPECT_FALSE(world.canStep(centre(2), centre(1), centre(3), centre(1))) << "walled before the door is painted";
  world.setMapSize(64, 64);
  world.paintAttributesHouse(4);
  EXPECT_EQ(world.getTileAttributes(2, 1), 0x11 | 0x20);
  EXPECT_EQ(world.getTileAttributes(3, 1), 0x20);
  EXPECT_EQ(world.getHouseDoorLength(4, 0), -1) << "the wall runs along y";
  EXPECT_TRUE(world.canStep(centre(2), centre(1), centre(3), centre(1)));
  EXPECT_FALSE(world.canStep(centre(0), centre(0), centre(-1), centre(0)));
  // The door object on the anchor, the exit road path and nothing else (no car).
  ASSERT_EQ(services.made.size(), 2u);
  const auto& doorObject = services.made[0];
  EXPECT_EQ(doorObject.type, type("DOOR_BASIC_SINGLE"));
  EXPECT_EQ(doorObject.x, 3);
  EXPECT_EQ(doorObject.y, 1);
  EXPECT_EQ(doorObject.facing, 0);
  EXPECT_EQ(doorObject.slot, 0);
  EXPECT_TRUE(doorObject.outside);
  const auto& exit = services.made[1];
  EXPECT_EQ(exit.type, 32);
  EXPECT_EQ(exit.x, 3);
  EXPECT_EQ(exit.height, 0x3333);
  // Painting again reads the length's magnitude and finds the same direction.
  world.setMapSize(64, 64);
  world.paintAttributesHouse(4);
  EXPECT_EQ(world.getHouseDoorLength(4, 0), -1);
  EXPECT_EQ(world.getTileAttributes(3, 1), 0x20);
}

// A window marks the wall beside its tiles (the walls stay) and its object faces along the
// wall: 0 in a wall running along y, 1 in one running along x.
TEST_F(OneRoomTest, WindowsMarkTheirWallAndFaceAlongIt) {
  world.paintAttributesHouse(5);
  const int window = type("WINDOW_BASIC_SINGLE");
  EXPECT_EQ(world.getTileAttributes(2, 1), 0x11 | 0x100 | 0x80);
  EXPECT_EQ(world.getTileAttributes(3, 1), 0x200 | 0x80);
  EXPECT_EQ(world.getTileAttributes(1, 2), 0x11 | 0x400 | 0x80);
  EXPECT_EQ(world.getTileAttributes(1, 3), 0x800 | 0x80);
  EXPECT_EQ(world.getHouseWindowLength(5, 0), -1) << "the +x wall runs along y";
  EXPECT_EQ(world.getHouseWindowLength(5, 1), 1);
  ASSERT_EQ(services.made.size(), 2u);
  struct {
    int x, y, facing;
  } expected[] = {{3, 1, 0}, {1, 3, 1}};
  for (int i = 0; i < 2; ++i) {
    const auto& m = services.made[static_cast<size_t>(i)];
    EXPECT_EQ(m.type, window);
    EXPECT_EQ(m.x, expected[i].x) << "window " << i;
    EXPECT_EQ(m.y, expected[i].y) << "window " << i;
    EXPECT_EQ(m.facing, expected[i].facing) << "window " << i;
    EXPECT_EQ(m.slot, i);
    EXPECT_EQ(m.height, 0);
  }
}

// Which sides of a footprint (anchored on its +x, +y corner) have a wall, in the room
// whose tiles carry 0x200 in column 0, 0x100 in column 2, 0x800 in row 0, 0x400 in row 2.
TEST_F(OneRoomTest, WallSidesOfAFootprint) {
  world.paintAttributesHouse(3);
  struct {
    int x, y, w, d;
    bool sides[4];
  } cases[] = {
      {2, 2, 3, 3, {true, true, true, true}},   {1, 1, 1, 1, {false, false, false, false}},
      {1, 2, 2, 1, {true, false, false, true}}, {2, 1, 1, 2, {false, true, true, false}},
      {1, 1, 2, 2, {true, true, false, false}}, {2, 2, 1, 1, {false, false, true, true}},
      {0, 0, 1, 1, {true, true, false, false}},
  };
  for (const auto& c : cases)
    for (int side = 0; side < 4; ++side)
      EXPECT_EQ(world.hasWallOnSide(c.x, c.y, c.w, c.d, side), c.sides[side])
          << c.x << "," << c.y << " " << c.w << "x" << c.d << " side " << side;
  bool out[4];
  world.getWallSides(1, 2, 2, 1, 1, out);  // turned once: sides 1, 2, 3, 0
  EXPECT_EQ(std::vector<bool>(out, out + 4), (std::vector<bool>{false, false, true, true}));
}

TEST_F(OneRoomTest, TheHomeExitBringsThePlayersCar) {
  services.car = 160;
  world.setShownHouse(0);
  world.createHouseExit(3, 1, 0);
  ASSERT_EQ(services.made.size(), 2u);
  EXPECT_EQ(services.made[1].type, 160);
  EXPECT_EQ(services.made[1].x, ZibWorld::tileCenterX(9));
  EXPECT_EQ(services.made[1].y, ZibWorld::tileCenterY(5));
  services.made.clear();
  world.setShownHouse(5);
  world.createHouseExit(3, 1, 0);
  EXPECT_EQ(services.made.size(), 1u);
}

TEST_F(OneRoomTest, WalkAndStepTests) {
  world.paintAttributesHouse(3);
  world.setTileFlags(1, 1, 1, 1, 0xFFFF, ZibWorld::TILE_BLOCKED);
  struct {
    int x0, y0, x1, y1;
    bool step;
  } cases[] = {
      {1, 1, 1, 1, false},  // blocked tile
      {0, 0, 0, 0, true},   {1, 0, 1, 1, true},    // into a blocked tile: only the first is tested
      {1, 1, 2, 1, false},                           // out of a blocked tile
      {2, 2, 3, 2, false},  {0, 1, -1, 1, false},  {0, 2, 0, 3, false}, {0, 0, 0, -1, false},
      {2, 2, 3, 3, false},  {5, 5, 6, 6, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(world.canStep(centre(c.x0), centre(c.y0), centre(c.x1), centre(c.y1)), c.step)
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  EXPECT_FALSE(world.isWalkableAt(centre(1), centre(1)));
  EXPECT_TRUE(world.isWalkableAt(centre(1) + kHalf - 1, centre(0)));
  world.setTileFlags(7, 7, 1, 1, 0, 0xF00);
  EXPECT_FALSE(world.isTileWalkable(7, 7));
  world.setTileFlags(7, 7, 1, 1, 0, 0xE00);
  EXPECT_TRUE(world.isTileWalkable(7, 7));
  EXPECT_FALSE(world.isTileWalkable(40, 0)) << "off the map";
}

TEST_F(OneRoomTest, RoomsAndCornersOfTheShownHouse) {
  world.prepareWorldHouse(3);
  ASSERT_EQ(world.getRoomCount(), 1);
  ASSERT_NE(world.getRoom(0), nullptr);
  EXPECT_EQ(world.getRoom(0)->getWidth(), 3);
  EXPECT_EQ(world.getRoom(1), nullptr);
  EXPECT_EQ(world.getRoom(-1), nullptr);
  EXPECT_EQ(world.getCornerCount(), 4);
  RoomCorner* c = world.getCorner(3, 3);
  EXPECT_EQ(world.getCornerCount(), 4) << "found again, not made twice";
  EXPECT_EQ(c->getX(), 3);
  midp::ReferenceCountedPointer<midp::Class> roomClass(world.getRoom(0)->getClass());
  midp::ReferenceCountedPointer<midp::String> name(roomClass->getName());
  EXPECT_TRUE(name->equals("Room"));
  EXPECT_EQ(roomClass->newInstance(), nullptr);
  world.unload();
  EXPECT_EQ(world.getRoomCount(), 0);
  EXPECT_EQ(world.getCornerCount(), 0);
  EXPECT_EQ(world.getRoom(0), nullptr);
}

TEST(Tiles, MeshBoundsSnapToTileBoundaries) {
  ZibWorld world(nullptr);
  world.setMapSize(64, 64);
  // x from 40.0 to 100.0 map units: boundaries snap to 32 and 96, columns 1 and 2.
  world.paintBoundsTiles(40 << 16, 0, 100 << 16, 32 << 16, 0xFFFF, 0x1000);
  for (int x = -2; x < 5; ++x)
    EXPECT_EQ(world.getTileAttributes(x, 0) != 0, x == 1 || x == 2) << x;
  EXPECT_EQ(world.getTileAttributes(1, 1), 0);
}

TEST(Tiles, RoadEdgesOnTheMapBorderStayInsideTheMap) {
  // A road along every border tile of an 8 x 8 map reaches for neighbours, diagonals
  // and crossing blocks outside the map: they are skipped.
  ZibWorld world(nullptr);
  world.setMapSize(8, 8);
  for (int i = -4; i < 4; ++i) {
    world.setTileFlags(i, -4, 1, 1, 0, ZibWorld::TILE_ROAD);
    world.setTileFlags(i, 3, 1, 1, 0, ZibWorld::TILE_ROAD);
    world.setTileFlags(-4, i, 1, 1, 0, ZibWorld::TILE_ROAD);
    world.setTileFlags(3, i, 1, 1, 0, ZibWorld::TILE_ROAD);
  }
  world.markRoadEdges();
  // The ring's inner neighbours became road sides; the centre stays plain.
  EXPECT_EQ(world.getTileAttributes(-3, -3) & 0x60, 0x20);
  EXPECT_EQ(world.getTileAttributes(0, 0), 0);
  for (int i = -4; i < 4; ++i) EXPECT_NE(world.getTileAttributes(i, -4) & ZibWorld::TILE_ROAD, 0);
}

TEST(Tiles, RoadEdgesMarkSidesLanesAndCrossings) {
  // A road two tiles wide along x in the middle of a 16 x 16 map.
  ZibWorld world(nullptr);
  world.setMapSize(16, 16);
  world.setTileFlags(-6, 0, 12, 2, 0, ZibWorld::TILE_ROAD);
  world.markRoadEdges();
  std::string rows;
  for (int y = -1; y <= 2; ++y) {
    for (int x = -7; x <= 6; ++x) {
      int a = world.getTileAttributes(x, y);
      rows += (a & ZibWorld::TILE_ROAD) ? ((a & ZibWorld::TILE_WINDOW) ? 'l' : 'r') : (a & 0x20) ? 's' : '.';
    }
    rows += '\n';
  }
  // Sides above and below and at the ends (with the diagonals); the upper row carries
  // the lane marking except where its left side is marked.
  EXPECT_EQ(rows,
            "ssssssssssssss\n"
            "srllllllllllls\n"
            "srrrrrrrrrrrrs\n"
            "ssssssssssssss\n");
}
