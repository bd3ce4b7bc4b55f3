// The player's home: new game, buying and selling, upgrades, placement rules and the
// town's block of a save slot.
#include "WorldTestSupport.h"

using namespace worldtest;

namespace {

constexpr int kTile = 0x200000;  // one tile in 16.16 map units

int usedSlots(const ZibWorld& w) {
  int n = 0;
  for (int i = 0; i < ZibWorld::HOME_SLOT_COUNT; ++i)
    if (w.getSlotType(i) != -1) ++n;
  return n;
}

}  // namespace

TEST_F(SampleWorldTest, NewGameFurnishesTheFirstHome) {
  const contentc::House& h0 = sampleWorld().houses[0];
  EXPECT_EQ(world.getHomeLevel(), 0);
  for (size_t i = 0; i < h0.furniture.size(); ++i) {
    int s = static_cast<int>(i);
    EXPECT_EQ(world.getSlotType(s), h0.furniture[i].type);
    EXPECT_EQ(world.getSlotX(s), h0.furniture[i].x);
    EXPECT_EQ(world.getSlotY(s), h0.furniture[i].y);
    EXPECT_EQ(world.getSlotFacing(s), h0.furniture[i].facing);
  }
  EXPECT_EQ(usedSlots(world), static_cast<int>(h0.furniture.size()));
  ASSERT_EQ(world.getHomeRoomCount(), static_cast<int32_t>(h0.rooms.size()));
  for (size_t r = 0; r < h0.rooms.size(); ++r) {
    EXPECT_EQ(world.getHomeRoomFloor(static_cast<int32_t>(r)), h0.rooms[r].floor);
    EXPECT_EQ(world.getHomeRoomWall(static_cast<int32_t>(r)), h0.rooms[r].wall);
  }
  EXPECT_TRUE(world.homeHasObjectType(type("SOFA_RETRO")));
  EXPECT_FALSE(world.homeHasObjectType(type("SOFA_MODERN")));
  EXPECT_TRUE(world.homeHasObjectKind(13));
}

TEST_F(SampleWorldTest, BuySellMoveRotateAndChange) {
  int first = static_cast<int>(sampleWorld().houses[0].furniture.size());
  world.sellObject(7);
  EXPECT_EQ(services.clearedData, (std::vector<std::pair<int32_t, int32_t>>{{0, 7}}));
  // The lowest free slot; 80.0 and -16.0 map units are tiles 2 and -1.
  int slot = world.buyObject(type("SOFA_MODERN"), 80 << 16, -16 << 16, 3);
  EXPECT_EQ(slot, 7);
  EXPECT_EQ(world.getSlotX(7), 2);
  EXPECT_EQ(world.getSlotY(7), -1);
  EXPECT_EQ(world.getSlotFacing(7), 3);
  EXPECT_EQ(world.buyObject(type("TV_FUN"), 0, 0, 0), first);
  world.moveObject(first, -3 * kTile + 5, 7 * kTile, 2);
  world.rotateObject(first, 1);
  world.changeObjectType(first, 112);
  EXPECT_EQ(world.getSlotX(first), -3);
  EXPECT_EQ(world.getSlotY(first), 7);
  EXPECT_EQ(world.getSlotFacing(first), 1);
  EXPECT_EQ(world.getSlotType(first), 112);
}

TEST_F(SampleWorldTest, FullHomeRefusesPurchaseAndUpgradeWithoutChange) {
  while (world.getFreeSlotCount() > 0) ASSERT_GE(world.buyObject(type("PLANT_POTTED_POSIES_CHEAP"), 0, 0, 0), 0);
  std::vector<uint8_t> before = saveBlock(world);
  EXPECT_EQ(world.buyObject(type("SOFA_COMFY"), kTile, kTile, 1), -1);
  EXPECT_EQ(saveBlock(world), before);
  // The upgrade needs a free slot for the player's bed that the bigger house displaces.
  EXPECT_FALSE(world.canUpgradeHome());
  EXPECT_FALSE(world.upgradeHome());
  EXPECT_EQ(saveBlock(world), before);
  EXPECT_EQ(services.upgrades, 0);
  // The bed and the three objects on the slots of house 1's added furniture need room.
  for (int s = 146; s < 150; ++s) world.sellObject(s);
  EXPECT_TRUE(world.upgradeHome());
  EXPECT_EQ(world.getHomeLevel(), 1);
}

TEST_F(SampleWorldTest, UpgradeMovesDisplacedObjectsAndKeepsPlantsAndPatterns) {
  const contentc::House& h1 = sampleWorld().houses[1];
  int n0 = static_cast<int>(sampleWorld().houses[0].furniture.size());
  // Slot 3 holds house 0's bed; entry 3 of house 1 is another bed elsewhere.
  ASSERT_NE(world.getSlotType(3), h1.furniture[3].type);
  // A tomato grows on the stake of slot 13; house 1 keeps a stake in entry 13.
  ASSERT_EQ(h1.furniture[13].type, type("GARDEN_STAKE"));
  world.changeObjectType(13, type("GARDEN_TOMATO"));
  world.setRoomFloor(0, floorPattern("MOP_NO_MORE"), true);
  EXPECT_EQ(world.getHouseUpgradeCost(), 0);
  services.milestones = 16;
  EXPECT_EQ(world.getHouseUpgradeCost(), 1000);

  ASSERT_TRUE(world.upgradeHome());
  EXPECT_EQ(world.getHomeLevel(), 1);
  EXPECT_EQ(services.upgrades, 1);
  EXPECT_EQ(world.getSlotType(3), h1.furniture[3].type);
  EXPECT_EQ(world.getSlotX(3), h1.furniture[3].x);
  // The old bed moved to the first free slot with its tile and its data, and on again
  // each time a later entry of house 1 claimed that slot; so did every other piece of the
  // old house whose slot a later entry claimed. The first free slot is the old house's
  // TOWN marker's, which the upgrade drops.
  const auto& h0 = sampleWorld().houses[0].furniture;
  int n1 = static_cast<int>(h1.furniture.size());
  ASSERT_EQ(h0.back().type, type("TOWN"));
  ASSERT_FALSE(services.movedData.empty());
  EXPECT_EQ(services.movedData.front(), std::make_pair(3, n0 - 1));
  std::vector<int> displaced{3};
  for (int s = 0; s < n0 - 1 && s < n1; ++s)
    if (s != 3 && s != 13 && h0[s].type != h1.furniture[s].type) displaced.push_back(s);
  std::vector<bool> endsTaken(static_cast<size_t>(n1) + h0.size(), false);
  for (int first : displaced) {
    // Follow the piece's data along the moves, in their order.
    int at = first;
    for (const auto& [from, to] : services.movedData)
      if (from == at) at = to;
    SCOPED_TRACE("the piece of the old house's slot " + std::to_string(first));
    EXPECT_GE(at, n1) << "it ends past the new house's entries";
    EXPECT_FALSE(endsTaken[static_cast<size_t>(at)]) << "two pieces end in one slot";
    endsTaken[static_cast<size_t>(at)] = true;
    EXPECT_EQ(world.getSlotType(at), h0[first].type);
    EXPECT_EQ(world.getSlotX(at), h0[first].x);
    EXPECT_EQ(world.getSlotY(at), h0[first].y);
    EXPECT_EQ(world.getSlotFacing(at), h0[first].facing);
  }
  EXPECT_EQ(world.getSlotType(3), h1.furniture[3].type);
  EXPECT_EQ(world.getSlotType(13), type("GARDEN_TOMATO"));
  EXPECT_EQ(world.getSlotX(13), h1.furniture[13].x);
  // Old rooms keep the player's patterns, the added room gets the house's.
  ASSERT_EQ(world.getHomeRoomCount(), static_cast<int32_t>(h1.rooms.size()));
  EXPECT_EQ(world.getHomeRoomFloor(0), floorPattern("MOP_NO_MORE"));
  EXPECT_EQ(world.getHomeRoomFloor(3), h1.rooms[3].floor);

  EXPECT_EQ(world.getHouseUpgradeCost(), 0);
  services.milestones = 16 | 32;
  EXPECT_EQ(world.getHouseUpgradeCost(), 2500);
  ASSERT_TRUE(world.upgradeHome());
  EXPECT_TRUE(world.isHomeMaxLevel());
  EXPECT_EQ(world.getHouseUpgradeCost(), -1);
  EXPECT_FALSE(world.upgradeHome());
}

// Each level's house lists its TOWN marker; an upgrade leaves exactly the new house's,
// whichever slots the player's purchases took.
TEST_F(SampleWorldTest, UpgradesKeepOneTownMarkerWhereTheNewHouseHasIt) {
  auto towns = [&] {
    std::vector<int> slots;
    for (int i = 0; i < ZibWorld::HOME_SLOT_COUNT; ++i)
      if (world.getSlotType(i) == type("TOWN")) slots.push_back(i);
    return slots;
  };
  for (int bought : {0, 9}) {
    SCOPED_TRACE(bought);
    world.resetForNewGame();
    for (int k = 0; k < bought; ++k) ASSERT_GE(world.buyObject(type("PLANT_POTTED_POSIES_CHEAP"), 0, 0, 0), 0);
    for (int level = 1; level <= 2; ++level) {
      ASSERT_TRUE(world.upgradeHome());
      const contentc::House& h = sampleWorld().houses[static_cast<size_t>(level)];
      const int expected = static_cast<int>(h.furniture.size()) - 1;
      ASSERT_EQ(h.furniture.back().type, type("TOWN"));
      EXPECT_EQ(towns(), std::vector<int>{expected}) << "level " << level;
      EXPECT_EQ(world.getSlotX(expected), h.furniture.back().x);
      EXPECT_EQ(world.getSlotY(expected), h.furniture.back().y);
    }
  }
}

TEST_F(SampleWorldTest, FurnitureSetNeedsEveryFlaggedType) {
  std::vector<int> set;
  for (int t = 0; t < world.getObjectDefCount(); ++t)
    if (world.getObjectFlags(t) & OBJECT_FLAG_FURNITURE_SET) set.push_back(t);
  ASSERT_EQ(set.size(), 5u);
  EXPECT_FALSE(world.hasFurnitureSet());
  for (size_t i = 0; i + 1 < set.size(); ++i) world.buyObject(set[i], 0, 0, 0);
  world.buyObject(set[0], 0, 0, 0);  // a second of one type counts once
  EXPECT_FALSE(world.hasFurnitureSet());
  world.buyObject(set.back(), 0, 0, 0);
  EXPECT_TRUE(world.hasFurnitureSet());
}

// ---- placement ------------------------------------------------------------------------

TEST_F(SampleWorldTest, PlacementFollowsWallsFootprintsAndPersons) {
  world.setMapSize(64, 64);
  // Two tiles with a wall on their +x side, as a room's -x neighbour column has.
  world.setTileFlags(-1, 4, 1, 2, 0xFFFF, ZibWorld::TILE_WALL_PX);
  ObjectDef shelf;  // 1 x 2, wall-mounted
  shelf.width = 1;
  shelf.depth = 2;
  shelf.flags = OBJECT_FLAG_WALL_MOUNTED;
  ObjectDef lamp;  // may not stand with its back to a wall
  lamp.width = 1;
  lamp.depth = 1;
  lamp.flags = OBJECT_FLAG_NOT_AGAINST_WALL;
  services.packObjects = {shelf, lamp};
  // Facing 0 on (0, 5): tiles (-1, 5) and (-1, 4) carry 0x100.
  EXPECT_EQ(world.getFreeFacings(163, 0, 5), 1);
  world.setTileFlags(-1, 4, 1, 1, ~ZibWorld::TILE_WALL_PX, 0);
  EXPECT_EQ(world.getFreeFacings(163, 0, 5), 0);
  EXPECT_EQ(world.getFreeFacings(164, 0, 5), 0) << "a wall behind facing 0 offers no facing at all";
  EXPECT_EQ(world.getFreeFacings(164, 10, 10), 15);
  services.persons = {{10, 10, 1, 1}};
  EXPECT_EQ(world.getFreeFacings(164, 10, 10), 0);
  // A wall through a footprint blocks it; one along its border does not.
  world.setTileFlags(5, 5, 1, 1, 0xFFFF, ZibWorld::TILE_WALL_PX);
  EXPECT_TRUE(world.isFootprintFree(5, 5, 2, 1));
  EXPECT_FALSE(world.isFootprintFree(6, 5, 2, 1));
  world.setTileFlags(8, 8, 1, 1, 0xFFFF, ZibWorld::TILE_NO_PLACEMENT);
  EXPECT_FALSE(world.isFootprintFree(8, 8, 1, 1));
  EXPECT_EQ(ZibWorld::firstFacingOf(12), 2);
  EXPECT_EQ(ZibWorld::firstFacingOf(0), -1);
}

// The new-game home has its coffee machine (a surface item) on the benchtop at (3, -3):
// only a used slot of a surface item on exactly that tile counts.
TEST_F(SampleWorldTest, SurfaceItemsAreFoundOnTheirOwnTileOnly) {
  world.setShownHouse(world.getHomeHouse());
  ASSERT_EQ(world.getSlotType(7), type("COFFEEMACHINE_FUN"));
  EXPECT_TRUE(world.isSurfaceItemAt(3, -3));
  for (auto [x, y] : {std::pair{4, -3}, {2, -3}, {3, -2}, {3, -4}, {5, -3}})
    EXPECT_FALSE(world.isSurfaceItemAt(x, y)) << x << "," << y;
  world.sellObject(7);
  EXPECT_FALSE(world.isSurfaceItemAt(3, -3)) << "the benchtop is no surface item";
  world.buyObject(type("COFFEEMACHINE_MODERN"), 5 * kTile, -3 * kTile, 0);
  EXPECT_TRUE(world.isSurfaceItemAt(5, -3));
}

TEST_F(SampleWorldTest, PlacementMarkersCoverFreeTilesOfTheHomeRooms) {
  world.prepareWorldHouse(0);
  int sofa = type("SOFA_MODERN");
  services.made.clear();
  int count = world.createPlacementMarkers(sofa);
  ASSERT_GT(count, 0);
  ASSERT_EQ(services.made.size(), static_cast<size_t>(count));
  for (const auto& m : services.made) {
    EXPECT_EQ(m.type, 14);
    EXPECT_GE(world.getRoomIndexAt(m.x, m.y), 0) << "markers only on room tiles";
    EXPECT_TRUE(world.getFreeFacings(sofa, m.x, m.y) & (1 << m.facing)) << "a facing the place leaves free";
  }
}

// A chair or a sofa set down (or turned) in a doorway shut the room behind it off: build
// mode offers no facing whose footprint covers a doorway tile, and with the chair on any
// tile it is offered, every doorway of the home stays reachable from the start marker.
TEST_F(SampleWorldTest, PlacementKeepsEveryDoorwayOpen) {
  world.prepareWorldHouse(0);
  const int house = world.getHomeHouse();
  std::vector<std::pair<int, int>> roomTiles, doorways;
  for (int r = 0; r < world.getHouseRoomCount(house); ++r)
    for (int y = world.getHouseRoomY(house, r); y < world.getHouseRoomY(house, r) + world.getHouseRoomDepth(house, r);
         ++y)
      for (int x = world.getHouseRoomX(house, r); x < world.getHouseRoomX(house, r) + world.getHouseRoomWidth(house, r);
           ++x) {
        roomTiles.push_back({x, y});
        if (world.getTileAttributes(x, y) & ZibWorld::TILE_DOOR) doorways.push_back({x, y});
      }
  ASSERT_GE(doorways.size(), 4u) << "the sample home has doors between its rooms";
  const int chair = type("CHAIR_DINING_CHEAP"), sofa = type("SOFA_RETRO");
  for (int t : {chair, sofa}) {
    int offered = 0;
    for (const auto& [x, y] : roomTiles) {
      const int mask = world.getFreeFacings(t, x, y);
      for (int f = 0; f < 4; ++f) {
        if (!(mask & (1 << f))) continue;
        ++offered;
        const int w = (f & 1) ? world.getObjectDepth(t) : world.getObjectWidth(t);
        const int d = (f & 1) ? world.getObjectWidth(t) : world.getObjectDepth(t);
        EXPECT_FALSE(world.coversDoorway(x, y, w, d)) << "type " << t << " facing " << f << " on " << x << "," << y;
      }
    }
    EXPECT_GT(offered, 20) << "type " << t << " is still offered away from the doors";
  }
  // Beside a doorway the chair is still offered; the tile in it is not.
  const auto [doorX, doorY] = doorways.front();
  int besideMask = 0;
  for (const auto& [x, y] : roomTiles)
    if (std::abs(x - doorX) + std::abs(y - doorY) == 1 && !(world.getTileAttributes(x, y) & ZibWorld::TILE_DOOR))
      besideMask |= world.getFreeFacings(chair, x, y);
  EXPECT_NE(besideMask, 0);
  EXPECT_EQ(world.getFreeFacings(chair, doorX, doorY), 0);

  int startX = 0, startY = 0;
  bool haveStart = false;
  for (int i = 0; i < world.getHouseFurnitureCount(house) && !haveStart; ++i)
    if (world.getHouseFurnitureType(house, i) == type("STARTPOS_ATHOME")) {
      startX = world.getHouseFurnitureX(house, i);
      startY = world.getHouseFurnitureY(house, i);
      haveStart = true;
    }
  ASSERT_TRUE(haveStart);
  for (const auto& [x, y] : roomTiles) {
    if (world.getFreeFacings(chair, x, y) == 0 || (x == startX && y == startY)) continue;
    world.setTileFlags(x, y, 1, 1, 0xFFFF, ZibWorld::TILE_BLOCKED);
    for (const auto& [dx, dy] : doorways) {
      const bool reached = (dx == startX && dy == startY) ||
                           world.pathfind(ZibWorld::tileCenterX(startX), ZibWorld::tileCenterY(startY),
                                          ZibWorld::tileCenterX(dx), ZibWorld::tileCenterY(dy), 0)
                                   .length > 0;
      EXPECT_TRUE(reached) << "a chair on " << x << "," << y << " cuts doorway " << dx << "," << dy << " off";
    }
    world.setTileFlags(x, y, 1, 1, ~ZibWorld::TILE_BLOCKED & 0xFFFF, 0);
  }
}

// ---- save block -------------------------------------------------------------------------

TEST_F(SampleWorldTest, SaveBlockLayoutAndRoundTrip) {
  world.moveObject(20, -3 * kTile, 7 * kTile, 2);
  world.changeObjectType(20, 112);
  std::vector<uint8_t> block = saveBlock(world);
  size_t rooms = sampleWorld().houses[0].rooms.size();
  ASSERT_EQ(block.size(), 1 + 750 + 4 + 2 * rooms);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1 + 5 * 20, block.begin() + 1 + 5 * 21),
            (std::vector<uint8_t>{0x00, 0x70, 0xFD, 0x07, 0x02}));
  EXPECT_EQ(block[1 + 750 + 3], rooms);
  EXPECT_EQ(block[1 + 750 + 4], sampleWorld().houses[0].rooms[0].floor);

  ZibWorld other(nullptr);
  std::vector<uint8_t> file = bundleGameData();
  ASSERT_TRUE(loadWorld(other, file, worldOffset(file)));
  other.resetForNewGame();
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(block));
  ASSERT_TRUE(other.loadSave(in.get()));
  EXPECT_EQ(saveBlock(other), block);
}

TEST_F(SampleWorldTest, OldSaveTakesTheRoomPatternsOfItsHouse) {
  services.milestones = 16;
  ASSERT_TRUE(world.upgradeHome());
  std::vector<uint8_t> block = saveBlock(world);
  block.resize(751);  // version 130: level and slots only
  ZibWorld other(nullptr);
  std::vector<uint8_t> file = bundleGameData();
  ASSERT_TRUE(loadWorld(other, file, worldOffset(file)));
  other.resetForNewGame();
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(block));
  ASSERT_TRUE(other.loadOldSave(in.get()));
  EXPECT_EQ(other.getHomeLevel(), 1);
  const contentc::House& h1 = sampleWorld().houses[1];
  ASSERT_EQ(other.getHomeRoomCount(), static_cast<int32_t>(h1.rooms.size()));
  for (size_t r = 0; r < h1.rooms.size(); ++r)
    EXPECT_EQ(other.getHomeRoomWall(static_cast<int32_t>(r)), h1.rooms[r].wall);
  for (int s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s) EXPECT_EQ(other.getSlotType(s), world.getSlotType(s));
}

TEST_F(SampleWorldTest, UnreadableSaveBlocksLeaveTheHomeAlone) {
  std::vector<uint8_t> good = saveBlock(world);
  size_t roomsAt = 1 + 750;
  auto withInt = [&](uint32_t v) {
    std::vector<uint8_t> b = good;
    b[roomsAt] = static_cast<uint8_t>(v >> 24);
    b[roomsAt + 1] = static_cast<uint8_t>(v >> 16);
    b[roomsAt + 2] = static_cast<uint8_t>(v >> 8);
    b[roomsAt + 3] = static_cast<uint8_t>(v);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> b = good;
    b[0] = 3;
    cases.push_back({"level 3", b});
    b[0] = 0xFF;
    cases.push_back({"level -1", b});
  }
  cases.push_back({"more rooms than the house", withInt(static_cast<uint32_t>(world.getHouseRoomCount(0) + 1))});
  cases.push_back({"a huge room count", withInt(0x7FFFFFFF)});
  cases.push_back({"a negative room count", withInt(0xFFFFFFFF)});
  {
    std::vector<uint8_t> b = good;
    b[1] = 0x80;  // slot 0's type below -1
    cases.push_back({"slot type -32768", b});
  }
  for (size_t cut : {size_t(0), size_t(1), size_t(400), size_t(751), good.size() - 1})
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))});

  world.buyObject(type("TV_FUN"), kTile, kTile, 2);
  std::vector<uint8_t> current = saveBlock(world);
  for (const Case& c : cases) {
    midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(c.bytes));
    EXPECT_FALSE(world.loadSave(in.get())) << c.what;
    EXPECT_EQ(saveBlock(world), current) << c.what;
  }
  // Fewer rooms than the house is a readable block.
  std::vector<uint8_t> fewer = withInt(0);
  fewer.resize(roomsAt + 4);
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(fewer));
  EXPECT_TRUE(world.loadSave(in.get()));
  EXPECT_EQ(world.getHomeRoomCount(), 0);
}
