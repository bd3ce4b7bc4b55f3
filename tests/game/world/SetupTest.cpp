// The three map set-ups: the objects and persons a house, the town and an outdoor place
// create, the scene files they read, and what happens when a start point is missing.
#include <algorithm>
#include <set>

#include "WorldTestSupport.h"
#include "host/foundation/Log.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"

using namespace worldtest;
using Made = RecordingServices::Made;

namespace {

// Captures error lines while alive.
struct ErrorLog {
  std::vector<std::string> lines;
  ErrorLog() {
    old = host::setLogSink([this](host::LogLevel level, const std::string& text) {
      if (level == host::LogLevel::Error) lines.push_back(text);
    });
  }
  ~ErrorLog() { host::setLogSink(old); }
  bool mentions(const std::string& words) const {
    for (const auto& l : lines)
      if (l.find(words) != std::string::npos) return true;
    return false;
  }
  host::LogSink old;
};

bool sameMade(const Made& m, int32_t type, int32_t x, int32_t y, int32_t height, int32_t facing, int32_t slot) {
  return m.type == type && m.x == x && m.y == y && m.height == height && m.facing == facing && m.slot == slot;
}

std::string describe(const Made& m) {
  return "type " + std::to_string(m.type) + " at (" + std::to_string(m.x) + ", " + std::to_string(m.y) + ") h " +
         std::to_string(m.height) + " facing " + std::to_string(m.facing) + " slot " + std::to_string(m.slot);
}

// 16.16 bounds of a rectangle of tiles (x0, y0) to (x1, y1), exclusive.
std::array<int32_t, 6> tileBounds(int x0, int y0, int x1, int y1) {
  auto at = [](int t) { return static_cast<int32_t>(static_cast<uint32_t>(t) << 21); };
  return {at(x0), 0, at(y0), at(x1), 0, at(y1)};
}

midp::Group* group(int32_t userId, midp::Group* parent) {
  auto* g = new midp::Group();
  g->setUserID(userId);
  if (parent) parent->addChild(g);
  return g;
}

midp::Mesh* mesh(int32_t userId, midp::Group* parent) {
  auto* m = new midp::Mesh();
  m->setUserID(userId);
  parent->addChild(m);
  return m;
}

}  // namespace

// ---- houses ---------------------------------------------------------------------------

TEST_F(SampleWorldTest, TheHomeAtLevelOneIsBuiltFromHouseOneWithItsObjectsInOrder) {
  ASSERT_TRUE(world.upgradeHome());
  ASSERT_TRUE(world.prepareWorldHouse(0));
  EXPECT_EQ(world.getShownHouse(), 1);
  EXPECT_EQ(world.getCurrentHouse(), 0);
  EXPECT_EQ(world.getRoomCount(), world.getHouseRoomCount(1));

  // Every used slot once, floor objects before surface items, then the patch and player.
  // (Doors and windows come with the house's tiles, before the slots.)
  const int birch = type("PLANT_TREE_SILVERBIRCH");
  std::set<int> openings;
  for (int i = 0; i < world.getHouseDoorCount(1); ++i) openings.insert(world.getHouseDoorType(1, i));
  for (int i = 0; i < world.getHouseWindowCount(1); ++i) openings.insert(world.getHouseWindowType(1, i));
  std::vector<int> slotsSeen;
  bool surfaceSeen = false;
  for (const Made& m : services.made) {
    if (m.slot < 0 || m.type == ZibWorld::TYPE_PLAYER || openings.count(m.type)) continue;
    slotsSeen.push_back(m.slot);
    ASSERT_EQ(m.type, world.getSlotType(m.slot)) << describe(m);
    const bool surface = (world.getObjectFlags(m.type) & 0x100000) != 0;
    EXPECT_FALSE(surfaceSeen && !surface) << "a floor object after a surface item: " << describe(m);
    surfaceSeen = surfaceSeen || surface;
    EXPECT_EQ(m.x, world.getSlotX(m.slot));
    if (m.type == birch) {
      ASSERT_EQ(world.getSlotY(m.slot), 8);
      EXPECT_EQ(m.y, 2) << "the home's birch stands on (8, 2)";
      EXPECT_EQ(world.getSlotY(m.slot), 8) << "its slot is unchanged";
    } else {
      EXPECT_EQ(m.y, world.getSlotY(m.slot));
    }
    EXPECT_EQ(m.height, surface ? world.getSurfaceHeightAt(m.x, m.y) : 0) << describe(m);
  }
  EXPECT_EQ(static_cast<int>(slotsSeen.size()), ZibWorld::HOME_SLOT_COUNT - world.getFreeSlotCount());
  EXPECT_EQ(services.madeOfType(birch).size(), 1u);

  // The first plant is the garden stake on (-3, -6): a 2 x 2 patch at level 1.
  const auto patch = services.madeOfType(30);
  ASSERT_EQ(patch.size(), 1u);
  EXPECT_TRUE(sameMade(patch[0], 30, -2, -5, 0x10000, 1, -1)) << describe(patch[0]);

  const auto player = services.madeOfType(ZibWorld::TYPE_PLAYER);
  ASSERT_EQ(player.size(), 1u);
  EXPECT_TRUE(sameMade(player[0], 0, -2, -1, 0, 1, 0)) << describe(player[0]);
  EXPECT_TRUE(services.fogRanges.size() == 1 && services.fogRanges[0] == std::make_pair(800.0f, 1500.0f));
}

TEST_F(SampleWorldTest, TheGardenPatchFollowsTheFirstPlantAndTheHomeLevel) {
  const struct {
    int level, type, x, y;
  } cases[] = {{0, 31, 4, 5}, {1, 30, 4, 6}, {2, 31, 4, 5}};
  for (const auto& c : cases) {
    world.resetForNewGame();
    for (int l = 0; l < c.level; ++l) ASSERT_TRUE(world.upgradeHome());
    for (int s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s)
      if (world.getSlotType(s) >= 0 && world.getObjectKind(world.getSlotType(s)) == 23) world.sellObject(s);
    ASSERT_GE(world.buyObject(type("GARDEN_TOMATO"), ZibWorld::tileCenterX(3), ZibWorld::tileCenterY(5), 0), 0);
    // A later plant does not count.
    ASSERT_GE(world.buyObject(type("GARDEN_CORN"), ZibWorld::tileCenterX(-6), ZibWorld::tileCenterY(-6), 0), 0);
    services.made.clear();
    world.prepareWorldHouse(0);
    const auto small = services.madeOfType(30), large = services.madeOfType(31);
    const auto& patches = c.type == 30 ? small : large;
    ASSERT_EQ(small.size() + large.size(), 1u) << "level " << c.level;
    ASSERT_EQ(patches.size(), 1u) << "level " << c.level;
    EXPECT_TRUE(sameMade(patches[0], c.type, c.x, c.y, 0x10000, 1, -1)) << "level " << c.level << ": "
                                                                        << describe(patches[0]);
  }
}

// House 3 of the sample has two resident markers and one visitor marker; persons 1-4 are
// given houses and work states here.
TEST_F(SampleWorldTest, VisitorsStartOnTheVisitorMarkerAndResidentsTakeTheHomeMarkersInOrder) {
  const int athome = ZibWorld::TYPE_STARTPOS_ATHOME, visitor = ZibWorld::TYPE_STARTPOS_VISITOR;
  std::vector<std::pair<int, int>> homeMarkers, visitorMarkers;
  for (int i = 0; i < world.getHouseFurnitureCount(3); ++i) {
    const std::pair<int, int> at{world.getHouseFurnitureX(3, i), world.getHouseFurnitureY(3, i)};
    if (world.getHouseFurnitureType(3, i) == athome) homeMarkers.push_back(at);
    if (world.getHouseFurnitureType(3, i) == visitor) visitorMarkers.push_back(at);
  }
  ASSERT_EQ(homeMarkers.size(), 2u);
  ASSERT_EQ(visitorMarkers.size(), 1u);

  services.people = {{3, 8}, {3, 0}, {5, 8}, {3, 8 | 16}};  // home, at work, elsewhere, home and sleepy
  services.percents = {59};
  world.prepareWorldHouse(3);
  const auto player = services.madeOfType(ZibWorld::TYPE_PLAYER);
  ASSERT_EQ(player.size(), 1u);
  EXPECT_EQ(std::make_pair(player[0].x, player[0].y), visitorMarkers[0]);
  const auto residents = services.madeOfType(ZibWorld::TYPE_NPC);
  ASSERT_EQ(residents.size(), 2u);
  EXPECT_EQ(residents[0].slot, 1);
  EXPECT_EQ(std::make_pair(residents[0].x, residents[0].y), homeMarkers[0]);
  EXPECT_EQ(residents[1].slot, 4);
  EXPECT_EQ(std::make_pair(residents[1].x, residents[1].y), homeMarkers[1]);
  EXPECT_EQ(services.sleepers, std::vector<int32_t>{4});

  // A resident in the sleep window goes to bed when the shared random number is below 60.
  int asleep = 0;
  for (int load = 0; load < 100; ++load) {
    services.made.clear();
    services.sleepers.clear();
    services.percents = {load};
    services.percentAt = 0;
    world.prepareWorldHouse(3);
    asleep += static_cast<int>(services.sleepers.size());
  }
  EXPECT_EQ(asleep, 60);
}

TEST(HouseSetup, MissingStartMarkersCreateNoPlayerAndNeverRestartTheMarkerSearch) {
  contentc::WorldData d = sampleWorld();
  auto& furniture = d.houses[3].furniture;
  // House 3 without its visitor marker; residents: three, markers: two.
  furniture.erase(std::remove_if(furniture.begin(), furniture.end(),
                                 [](const contentc::HouseFurniture& f) { return f.type == ZibWorld::TYPE_STARTPOS_VISITOR; }),
                  furniture.end());
  // The home without any start marker.
  auto& home = d.houses[0].furniture;
  for (auto& f : home)
    if (f.type == ZibWorld::TYPE_STARTPOS_ATHOME) f.type = static_cast<int16_t>(type("TRASHCAN_01"));
  ZibWorld world(nullptr);
  RecordingServices services;
  world.setServices(&services);
  ASSERT_TRUE(loadWorld(world, compileWorld(d)));
  world.resetForNewGame();

  services.people = {{3, 8}, {3, 8}, {3, 8}};
  {
    ErrorLog log;
    EXPECT_TRUE(world.prepareWorldHouse(3));
    EXPECT_TRUE(log.mentions("no player start"));
    EXPECT_TRUE(log.mentions("no NPC start for person 3"));
  }
  EXPECT_TRUE(services.madeOfType(ZibWorld::TYPE_PLAYER).empty());
  const auto residents = services.madeOfType(ZibWorld::TYPE_NPC);
  ASSERT_EQ(residents.size(), 2u) << "the third resident finds no marker and is skipped";
  EXPECT_NE(std::make_pair(residents[0].x, residents[0].y), std::make_pair(residents[1].x, residents[1].y));

  services.made.clear();
  services.people = {{0, 8}};
  {
    ErrorLog log;
    world.prepareWorldHouse(0);
    EXPECT_TRUE(log.mentions("no player start"));
  }
  EXPECT_TRUE(services.madeOfType(ZibWorld::TYPE_PLAYER).empty());
  EXPECT_TRUE(services.madeOfType(ZibWorld::TYPE_NPC).empty());
}

TEST(HouseSetup, ABirchOnTheSameTileOfAnotherHouseStaysThere) {
  contentc::WorldData d = sampleWorld();
  contentc::HouseFurniture tree;
  tree.x = 8, tree.y = 8, tree.type = static_cast<int16_t>(type("PLANT_TREE_SILVERBIRCH"));
  d.houses[3].furniture.push_back(tree);
  ZibWorld world(nullptr);
  RecordingServices services;
  world.setServices(&services);
  ASSERT_TRUE(loadWorld(world, compileWorld(d)));
  world.resetForNewGame();
  world.prepareWorldHouse(3);
  const auto birch = services.madeOfType(type("PLANT_TREE_SILVERBIRCH"));
  ASSERT_EQ(birch.size(), 1u);
  EXPECT_EQ(std::make_pair(birch[0].x, birch[0].y), std::make_pair(8, 8));
}

// ---- town and outdoor places --------------------------------------------------------------

namespace {

// A small town scene: ground 5000 over tiles (-10..9, -10..9), a two-wide road 5001 along
// y = 0..1 from x = -14 to 13, the model root 5002 with its night part 5003 and the
// animation marker 5004, and the nodes of two buildings (the player's home and house 5's)
// placed by translation.
struct TownScene {
  midp::ReferenceCountedPointer<midp::Group> root;
  midp::Group* model;
  midp::Group* home;
  midp::Group* house5;

  TownScene(ZibWorld& world, RecordingServices& services, bool withModelRoot = true) {
    root = group(1, nullptr);
    mesh(5000, group(10, root.get()));
    mesh(5001, group(11, root.get()));
    services.meshBounds[5000] = tileBounds(-10, -10, 10, 10);
    services.meshBounds[5001] = tileBounds(-14, 0, 14, 2);
    model = group(withModelRoot ? 5002 : 5009, root.get());
    group(5003, model);
    group(5004, model);
    home = group(world.getObjectModelId(world.getHouseBuildingType(0)), model);
    home->setTranslation(64, 0, -96);
    house5 = group(world.getObjectModelId(world.getHouseBuildingType(5)), model);
    house5->setTranslation(-160, 8, 32);
    services.scenes[ZibWorld::getTownSceneResource()] = root.get();
  }
};

}  // namespace

TEST_F(SampleWorldTest, TheTownCreatesItsBuildingsFromTheSceneAndOpensGroundAndRoads) {
  TownScene scene(world, services);
  services.appHouse = 5;
  ASSERT_TRUE(world.prepareWorldMacro(false, 0));
  EXPECT_EQ(world.getShownMap(), ZibWorld::MAP_TOWN);
  EXPECT_EQ(world.getTownModel(), scene.model);
  ASSERT_NE(world.getNightNode(), nullptr);
  EXPECT_EQ(world.getNightNode()->getUserID(), 5003);
  ASSERT_EQ(services.townAnimations.size(), 1u);
  EXPECT_EQ(services.townAnimations[0], (std::array<int32_t, 3>{5002, 216, 20}));

  // One object per building type with flag 0x40 whose model the scene holds, placed at the
  // node, facing 1, with the node as its model.
  int buildings = 0;
  for (const Made& m : services.made) {
    if (!(world.getObjectFlags(m.type) & 0x40)) continue;
    ++buildings;
    EXPECT_FALSE(m.onTile);
    EXPECT_EQ(m.facing, 1);
    EXPECT_EQ(m.slot, -1);
    ASSERT_NE(m.node, nullptr);
    EXPECT_EQ(m.node->getUserID(), world.getObjectModelId(m.type));
    if (m.node == scene.home) {
      EXPECT_TRUE(m.x == 64 << 16 && m.height == 0 && m.y == -96 * 65536) << describe(m);
    }
    if (m.node == scene.house5) {
      EXPECT_TRUE(m.x == -160 * 65536 && m.height == 8 << 16 && m.y == 32 << 16) << describe(m);
    }
  }
  EXPECT_EQ(buildings, 2);

  // Tiles: closed outside the ground, open on it, roads exactly road (plus markings) even
  // beyond the ground, and the road's edge marked on the ground beside it.
  EXPECT_EQ(world.getTileAttributes(-30, -30), ZibWorld::TILE_WALLS);
  EXPECT_EQ(world.getTileAttributes(-5, -5), 0);
  for (int x : {-13, 0, 12})
    for (int y : {0, 1})
      EXPECT_EQ(world.getTileAttributes(x, y) & ~(ZibWorld::TILE_WINDOW | ZibWorld::TILE_CROSSING),
                ZibWorld::TILE_ROAD)
          << x << ", " << y;
  EXPECT_EQ(world.getTileAttributes(0, -1), ZibWorld::TILE_DOOR) << "edges are marked after the roads";
  EXPECT_EQ(world.getTileAttributes(-13, -1), ZibWorld::TILE_WALLS | ZibWorld::TILE_DOOR);

  // Leaving house 5: the player at its building's use point, the shown house the town.
  EXPECT_EQ(world.getShownHouse(), ZibWorld::HOUSE_TOWN);
  ASSERT_EQ(services.usePoints.size(), 1u);
  const Made* b = services.find(services.usePoints[0].object);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, world.getHouseBuildingType(5));
  EXPECT_EQ(services.usePoints[0].type, ZibWorld::TYPE_PLAYER);
  EXPECT_EQ(services.usePoints[0].slot, 0);
  EXPECT_TRUE(services.fogRanges.back() == std::make_pair(1500.0f, 2500.0f));
}

// The town's animation player lets go of the town model when the map goes, whether another
// map takes its place or the world is only unloaded: nothing keeps the old town alive or
// animates it on the next map.
TEST_F(SampleWorldTest, LeavingTheTownStopsItsAnimation) {
  for (bool toHouse : {true, false}) {
    SCOPED_TRACE(toHouse ? "to a house" : "unloaded");
    TownScene scene(world, services);
    ASSERT_TRUE(world.prepareWorldMacro(false, 0));
    ASSERT_EQ(services.townAnimationTarget.get(), scene.model);
    if (toHouse) {
      ASSERT_TRUE(world.prepareWorldHouse(0));
    } else {
      world.unload();
    }
    EXPECT_EQ(services.townAnimationTarget.get(), nullptr);
  }
}

TEST_F(SampleWorldTest, TheTownPlacesThePlayerAtWorkOrAtTheReturnPoint) {
  TownScene scene(world, services);
  // Going to work: the use point of the workplace and action 170 on it.
  services.workplace = world.getHouseBuildingType(0);
  ASSERT_TRUE(world.prepareWorldMacro(true, 0));
  ASSERT_EQ(services.usePoints.size(), 1u);
  EXPECT_EQ(services.find(services.usePoints[0].object)->type, services.workplace);
  ASSERT_EQ(services.playerActions.size(), 1u);
  EXPECT_EQ(services.playerActions[0], std::make_pair(170, services.usePoints[0].object));

  // No workplace on the map: logged, no player.
  services.made.clear();
  services.usePoints.clear();
  services.workplace = 151;
  TownScene second(world, services);  // every load reads a fresh tree from its file
  {
    ErrorLog log;
    world.prepareWorldMacro(true, 0);
    EXPECT_TRUE(log.mentions("couldn't find workplace"));
  }
  EXPECT_TRUE(services.usePoints.empty());

  // Outdoors before: the player at the return point, the companion at its own, then cleared.
  services.made.clear();
  services.appHouse = -1;
  const int shownBefore = world.getShownHouse();
  TownScene third(world, services);
  std::copy_n(std::array<int32_t, 5>{100 << 16, 200 << 16, 110 << 16, 190 << 16, 3}.begin(), 5, services.returnPoint);
  ASSERT_TRUE(world.prepareWorldMacro(false, 0));
  const auto player = services.madeOfType(ZibWorld::TYPE_PLAYER), npc = services.madeOfType(ZibWorld::TYPE_NPC);
  ASSERT_EQ(player.size(), 1u);
  EXPECT_TRUE(sameMade(player[0], 0, 100 << 16, 200 << 16, 0, 0, 0)) << describe(player[0]);
  ASSERT_EQ(npc.size(), 1u);
  EXPECT_TRUE(sameMade(npc[0], 1, 110 << 16, 190 << 16, 0, 0, 3)) << describe(npc[0]);
  EXPECT_EQ(services.returnPointClears, 1);
  EXPECT_EQ(world.getShownHouse(), shownBefore) << "only leaving a house shows the town as house 13";
}

TEST_F(SampleWorldTest, ASceneWithoutItsModelRootFailsTheSetUpCleanly) {
  TownScene scene(world, services, false);
  services.appHouse = -1;
  services.returnPoint[4] = 2;
  ErrorLog log;
  EXPECT_FALSE(world.prepareWorldMacro(false, 0));
  EXPECT_TRUE(log.mentions("node 5002"));
  EXPECT_EQ(world.getTownModel(), nullptr);
  EXPECT_TRUE(services.made.empty()) << "no buildings and no persons";
  EXPECT_EQ(world.getTileAttributes(0, 0), ZibWorld::TILE_WALLS) << "every tile stays closed";
  ASSERT_TRUE(world.hasMapRoot());
  world.update(16);  // the empty map still updates and draws
  world.cullAndRender(nullptr);

  services.outdoorLocation = ZibWorld::LOCATION_LAKESIDE;  // no scene file at all
  EXPECT_FALSE(world.prepareWorldZoom(0));
  EXPECT_TRUE(services.made.empty());
}

TEST_F(SampleWorldTest, TheLakesideCreatesItsMarkersAndACompanionBesideTheStart) {
  midp::ReferenceCountedPointer<midp::Group> root(group(1, nullptr));
  mesh(5000, root.get());
  services.meshBounds[5000] = tileBounds(-20, -20, 20, 20);
  midp::Group* model = group(5002, root.get());
  const struct {
    int userId;
    float x, y, turn;  // position in map units, turn about the height axis (degrees)
  } markers[] = {{6200, 96, 64, 0}, {6203, -64, 0, 0}, {6211, 200, 136, 0}, {6222, 0, 0, 0},
                 {6231, 300, 0, 0},  {6232, 0, 300, 90}, {6233, 0, -300, 180}, {6234, 0, 0, -90}};
  for (const auto& m : markers) {
    midp::Group* g = group(m.userId, model);
    g->setTranslation(m.x, 0, m.y);
    g->setOrientation(m.turn, 0, 1, 0);
  }
  services.scenes[ZibWorld::LOCATION_LAKESIDE] = root.get();
  services.outdoorLocation = ZibWorld::LOCATION_LAKESIDE;
  services.returnPoint[4] = 6;
  ASSERT_TRUE(world.prepareWorldZoom(0));

  const struct {
    int type, x, y, facing;
  } expected[] = {{9, 96, 64, 1}, {7, -64, 0, 1}, {2, 200, 136, 1}, {3, 0, 0, 1},
                  // The local x axis: +x → 0; turned 90° it points to -y → 3; 180° → 2; -90° → 1.
                  {4, 300, 0, 0}, {4, 0, 300, 3}, {4, 0, -300, 2}, {4, 0, 0, 1}};
  ASSERT_GE(services.made.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    EXPECT_TRUE(sameMade(services.made[i], e.type, e.x << 16, e.y << 16, 0, e.facing, -1))
        << i << ": " << describe(services.made[i]);
  }
  // The start marker stands on tile (6, 4); the player there facing 0, the companion on
  // (7, 4) facing 2 with the camera on it and its menu open.
  const auto player = services.madeOfType(0), npc = services.madeOfType(1);
  ASSERT_EQ(player.size(), 1u);
  EXPECT_TRUE(sameMade(player[0], 0, 6, 4, 0, 0, 0)) << describe(player[0]);
  ASSERT_EQ(npc.size(), 1u);
  EXPECT_TRUE(sameMade(npc[0], 1, 7, 4, 0, 2, 6)) << describe(npc[0]);
  ASSERT_EQ(services.focused.size(), 1u);
  EXPECT_EQ(services.find(services.focused[0])->type, 1);
  EXPECT_EQ(services.menus, services.focused);
  EXPECT_EQ(world.getTileAttributes(0, 0), 0);
  EXPECT_EQ(world.getTileAttributes(-30, 0), ZibWorld::TILE_WALLS);

  // The water's textures run only at the lakeside.
  world.update(40);
  EXPECT_EQ(services.animatedTextureMs, 40);
}
