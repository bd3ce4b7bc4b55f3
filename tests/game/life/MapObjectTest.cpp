// Map objects on the sample home: geometry, footprints, use points, the stored word,
// the behaviours by kind, and the scene's registry of objects.
#include <gtest/gtest.h>

#include "LifeTestSupport.h"
#include "game/assets/SoundManager.h"
#include "game/world/Room.h"
#include "host/foundation/Directories.h"

using namespace lifetest;

namespace {
// Object types of the bundle's catalogue.
enum : int32_t {
  STARTPOS_ATHOME = 2,
  STARTPOS_VISITOR = 3,
  EFFECT_MONEY = 11,
  PUDDLE = 12,
  GARDEN_CORN = 26,
  GARDEN_LETTUCE = 29,
  ROAD_PATH = 32,
  BED_CHEAP = 39,
  DOOR_BASIC_SINGLE = 68,
  FRIDGE_CHEAP = 82,
  LAMP_TALL_RETRO = 90,
  TOILET_EXPENSIVE = 127,
  TRASHCAN_01 = 128,
  TV_CHEAP = 129,
};
constexpr int32_t TILE = 0x200000;

class MapObjectTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    world.prepareWorldHouse(0);  // the home: rooms, doors and windows through the scene
  }
  MapObject* make(int32_t type, int32_t tx, int32_t ty, int32_t facing = 0, int32_t slot = -1) {
    MapObject* o = game->createMapObjectOnTile(type, tx, 0, ty, facing, slot);
    EXPECT_NE(o, nullptr) << type;
    return o;
  }
  int32_t lastSound() const {
    int32_t s = -1;
    for (const auto& r : game->getRequests())
      if (r.what == "sound") s = r.a;
    return s;
  }
};

TEST(MapObjectGeometry, FacingsAnglesAndTurnedVectors) {
  struct Case {
    int32_t dx, dy, f4, f8;
  } cases[] = {{10, 5, 0, 4}, {10, 4, 0, 0}, {-10, 5, 2, 5}, {-10, -5, 2, 6}, {10, -5, 0, 7}, {0, -3, 3, 3},
               {0, 0, 1, 0},  {-1, 0, 2, 2}, {3, 7, 1, 1},   {5, -20, 3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(MapObject::directionToFacing(c.dx, c.dy), c.f4) << c.dx << "," << c.dy;
    EXPECT_EQ(MapObject::directionToFacing8(c.dx, c.dy), c.f8) << c.dx << "," << c.dy;
  }
  const int32_t angles[9] = {90, 0, -90, 180, 45, -45, -135, 135, 0};
  for (int32_t f = 0; f < 9; ++f) EXPECT_EQ(MapObject::facingToAngle(f), angles[f] << 16) << f;
  // (1, 2) turned by each facing; an unknown facing gives the zero vector.
  const int32_t turned[5][2] = {{1, 2}, {-2, 1}, {-1, -2}, {2, -1}, {0, 0}};
  for (int32_t f = 0; f < 5; ++f) {
    EXPECT_EQ(MapObject::rotateVecX(1, 2, f), turned[f][0]) << f;
    EXPECT_EQ(MapObject::rotateVecY(1, 2, f), turned[f][1]) << f;
  }
}

TEST_F(MapObjectTest, FootprintsMarkTheTilesByFlagAndKindAndLiftCleanly) {
  // A 2x1 television facing 1 covers one tile in x and two in y; its model is centred.
  MapObject* tv = make(TV_CHEAP, 12, 12, 1);
  EXPECT_EQ(tv->getFootprintWidth(), 1);
  EXPECT_EQ(tv->getFootprintDepth(), 2);
  EXPECT_EQ(tv->getModelOffsetX(), 0);
  EXPECT_EQ(tv->getModelOffsetY(), -16 * 65536);
  EXPECT_TRUE(world.getTileAttributes(12, 12) & ZibWorld::TILE_BLOCKED);
  EXPECT_TRUE(world.getTileAttributes(12, 11) & ZibWorld::TILE_BLOCKED);
  EXPECT_FALSE(world.getTileAttributes(11, 12) & ZibWorld::TILE_BLOCKED);
  EXPECT_TRUE(tv->isInFootprint(12, 11));
  EXPECT_FALSE(tv->isInFootprint(12, 10));
  // Doors mark 0x8040, markers 0x2000, surface items nothing.
  MapObject* door = make(DOOR_BASIC_SINGLE, 14, 12);
  EXPECT_EQ(world.getTileAttributes(14, 12) & 0xF040, 0x8040);
  MapObject* marker = make(MapObject::TYPE_MARKER, 16, 12);
  EXPECT_EQ(world.getTileAttributes(16, 12) & 0x3000, 0x2000);
  int32_t before = world.getTileAttributes(18, 12);
  make(65 /* coffee machine, a surface item */, 18, 12);
  EXPECT_EQ(world.getTileAttributes(18, 12), before);
  // Removing gives the tiles back.
  game->removeMapObject(tv);
  game->removeMapObject(door);
  game->removeMapObject(marker);
  EXPECT_FALSE(world.getTileAttributes(12, 11) & ZibWorld::TILE_BLOCKED);
  EXPECT_EQ(world.getTileAttributes(14, 12) & 0xF040, 0);
  EXPECT_EQ(world.getTileAttributes(16, 12) & 0x2000, 0);
}

TEST_F(MapObjectTest, UsePointsInTheThreeOccupancyModes) {
  MapObject* road = make(ROAD_PATH, 10, 10);      // shared
  MapObject* bed = make(BED_CHEAP, 20, 20);       // one bit per use point (2 points)
  MapObject* fridge = make(FRIDGE_CHEAP, 24, 20);  // held whole
  ASSERT_TRUE(road->hasDefFlag(MapObject::DEF_SHARED));
  ASSERT_TRUE(bed->hasDefFlag(MapObject::DEF_PER_USE_POINT));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(road->takeUsePoint(0));
  EXPECT_TRUE(road->isUnoccupied());
  EXPECT_FALSE(road->isInUse());

  EXPECT_TRUE(bed->takeUsePoint(0));
  EXPECT_FALSE(bed->takeUsePoint(0));
  EXPECT_TRUE(bed->hasFreeUsePoint());
  EXPECT_TRUE(bed->takeUsePoint(1));
  EXPECT_FALSE(bed->hasFreeUsePoint());
  bed->releaseUsePoint(0);
  EXPECT_TRUE(bed->isUsePointFree(0));
  EXPECT_FALSE(bed->isUsePointFree(1));
  EXPECT_TRUE(bed->hasFreeUsePoint());

  EXPECT_TRUE(fridge->takeUsePoint(0));
  EXPECT_EQ(fridge->getOccupancy(), 0xFFFFFFFFu);
  EXPECT_FALSE(fridge->takeUsePoint(0));
  EXPECT_FALSE(fridge->canBeUsed());
  fridge->releaseUsePoint(0);
  EXPECT_TRUE(fridge->canBeUsed());
}

TEST_F(MapObjectTest, BestUsePointIsTheNearestReachableAndTheLowerIndexOnATie) {
  MapObject* bed = make(BED_CHEAP, 20, 20);
  int32_t p0[2], p1[2];
  bed->getUsePoint(p0, 0);
  bed->getUsePoint(p1, 1);
  EXPECT_EQ(p0[0], ZibWorld::tileCenterX(20));
  EXPECT_EQ(p0[1], ZibWorld::tileCenterY(21));
  EXPECT_EQ(p1[0], ZibWorld::tileCenterX(19));
  // Equally far from both points: the lower index.
  int32_t midX = (p0[0] + p1[0]) / 2;
  EXPECT_EQ(bed->findBestUsePoint(midX, p0[1], false, nullptr), 0);
  EXPECT_EQ(bed->findBestUsePoint(p1[0], p1[1], false, nullptr), 1);
  // A taken point is passed over when only free points count, and so is one a person
  // stands on.
  bed->takeUsePoint(1);
  EXPECT_EQ(bed->findBestUsePoint(p1[0], p1[1], true, nullptr), 0);
  bed->releaseUsePoint(1);
  MapObjectZib* zib = placeZib(RUTH, 19, 21);
  EXPECT_EQ(bed->findBestUsePoint(p1[0], p1[1], true, nullptr), 0);
  EXPECT_EQ(bed->findBestUsePoint(p1[0], p1[1], true, zib), 1);  // its own tile
  // A person walled in reaches neither.
  world.setTileFlags(18, 18, 5, 1, 0xFFFF, ZibWorld::TILE_BLOCKED);
  world.setTileFlags(18, 22, 5, 1, 0xFFFF, ZibWorld::TILE_BLOCKED);
  world.setTileFlags(17, 18, 1, 5, 0xFFFF, ZibWorld::TILE_BLOCKED);
  world.setTileFlags(23, 18, 1, 5, 0xFFFF, ZibWorld::TILE_BLOCKED);
  MapObjectZib* outside = placeZib(BERNIE, 10, 20);
  EXPECT_EQ(bed->findBestUsePoint(p0[0], p0[1], true, outside), -1);
  // One standing on the blocked wall next to point 0 has no path from there, yet a point
  // one tile away counts as reached; point 1, two tiles away, does not.
  MapObjectZib* onWall = placeZib(KIA, 20, 22);
  EXPECT_EQ(bed->findBestUsePoint(p1[0], p1[1], false, onWall), 0);
}

TEST_F(MapObjectTest, StoredWordGivesStateWearAndItsAge) {
  // Wear: a stored word's low 16 bits, a random 0..100 without one.
  state->setObjectData(0, 7, 250);
  MapObject* stored = make(TOILET_EXPENSIVE, 10, 10, 0, 7);
  EXPECT_EQ(stored->getWear(), 250);
  for (int i = 0; i < 20; ++i) {
    MapObject* fresh = make(TOILET_EXPENSIVE, 12, 10, 0, 8);
    EXPECT_GE(fresh->getWear(), 0);
    EXPECT_LE(fresh->getWear(), 100);
    game->removeMapObject(fresh);
  }
  // A broken object comes back broken.
  state->setObjectData(0, 9, 1 << 24);
  MapObject* broken = make(TOILET_EXPENSIVE, 14, 10, 0, 9);
  EXPECT_TRUE(broken->hasStateFlag(MapObject::STATE_BROKEN));
  // A can knocked over in another house is tidied after a day, not before.
  world.setShownHouse(4);
  int32_t house = world.getCurrentHouse();
  state->setObjectData(house, 3, 1);
  advanceTo(state->getTime() + 1440);
  MapObject* can = make(TRASHCAN_01, 16, 10, 0, 3);
  EXPECT_EQ(can->getState(), 1);
  game->removeMapObject(can);
  advanceTo(state->getTime() + 1);
  can = make(TRASHCAN_01, 16, 10, 0, 3);
  EXPECT_EQ(can->getState(), 0);
}

TEST_F(MapObjectTest, DoorsOpenAndCloseThroughTheirTimedStates) {
  MapObject* door = game->findSwitchedObjectOfKind();
  ASSERT_NE(door, nullptr) << "the home's front door";
  MapObjectZib* ruth = placeZib(RUTH, 0, 0);
  door->openDoorFor(ruth);
  EXPECT_EQ(door->getState(), 2);
  EXPECT_EQ(lastSound(), 67);
  game->updateMapObjects(16);
  EXPECT_EQ(door->getState(), 1);
  EXPECT_TRUE(door->hasStateFlag(MapObject::STATE_ON));
  door->openDoorFor(ruth);  // already open: stays
  EXPECT_EQ(door->getState(), 1);
  door->closeDoor();
  EXPECT_EQ(door->getState(), 3);
  EXPECT_EQ(lastSound(), 68);
  game->updateMapObjects(16);
  EXPECT_EQ(door->getState(), 0);
  EXPECT_FALSE(door->hasStateFlag(MapObject::STATE_ON));
  game->clearRequests();
  door->closeDoor();  // closed: nothing
  EXPECT_EQ(door->getState(), 0);
  EXPECT_EQ(lastSound(), -1);
}

TEST_F(MapObjectTest, LampsFollowTheirRoomAndCountOnce) {
  MapObject* lamp = make(LAMP_TALL_RETRO, -1, 1);
  Room* room = lamp->getRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(lamp->hasStateFlag(MapObject::STATE_LAMP_AUTO));
  EXPECT_FALSE(lamp->hasStateFlag(MapObject::STATE_ON));
  room->addOccupant();  // the town asks the scene to update the room's lamps
  EXPECT_TRUE(lamp->hasStateFlag(MapObject::STATE_ON));
  EXPECT_EQ(room->getLitLampCount(), 1);
  room->removeOccupant();
  EXPECT_FALSE(lamp->hasStateFlag(MapObject::STATE_ON));
  EXPECT_EQ(room->getLitLampCount(), 0);
  // Switched by hand: manual mode, counted once, wear 15 each time.
  int32_t wear = lamp->getWear();
  lamp->switchOn();
  lamp->switchOn();
  EXPECT_FALSE(lamp->hasStateFlag(MapObject::STATE_LAMP_AUTO));
  EXPECT_EQ(room->getLitLampCount(), 1);
  EXPECT_EQ(lamp->getWear(), wear + 30);
  room->addOccupant();
  room->removeOccupant();
  EXPECT_TRUE(lamp->hasStateFlag(MapObject::STATE_ON)) << "manual lamps ignore the room";
  EXPECT_EQ(lamp->computePersistentWord() & (1 << 29), 1 << 29);
  lamp->removeFromScene();
  EXPECT_EQ(room->getLitLampCount(), 0) << "a lit lamp leaving the map is uncounted";
}

// The set's sound plays at the set from the bundle's sound players, loops, changes with the
// channel and stops when the set goes off.
TEST_F(MapObjectTest, TelevisionStartsOnTheActionChannelAndKeepsItsChannel) {
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, previous.home});
  midp::SoundManager* sounds = app.getSoundManager();
  sounds->loadSoundEvents();
  for (int32_t sound : {81, 82}) sounds->loadSound(sound);
  MapObject* tv = make(TV_CHEAP, -3, -3, 2, 5);
  tv->switchOn();
  EXPECT_EQ(tv->getState(), 1);
  EXPECT_TRUE(tv->hasStateFlag(MapObject::STATE_TV_ACTION));
  EXPECT_EQ(midp::SoundManager::handleSound(tv->getSoundHandle()), 81);
  EXPECT_TRUE(sounds->isPlaying(81));
  tv->tvSwitchToComedy();
  EXPECT_TRUE(tv->hasStateFlag(MapObject::STATE_TV_COMEDY));
  EXPECT_FALSE(tv->hasStateFlag(MapObject::STATE_TV_ACTION));
  EXPECT_EQ(midp::SoundManager::handleSound(tv->getSoundHandle()), 82);
  EXPECT_FALSE(sounds->isPlaying(81));
  EXPECT_TRUE(sounds->isPlaying(82));
  EXPECT_EQ(state->getObjectData(0, 5) & (3 << 26), 1 << 26);
  tv->switchOff();
  EXPECT_EQ(tv->getSoundHandle(), -1);
  EXPECT_FALSE(sounds->isPlaying(82));
  tv->switchOn();
  EXPECT_TRUE(tv->hasStateFlag(MapObject::STATE_TV_COMEDY)) << "a chosen channel stays";
  tv->switchOff();
  host::setDirectoryRoots(previous);
}

TEST_F(MapObjectTest, TrashCanKickedOverMovesThreeTilesAndCleaningBringsItBack) {
  MapObject* can = make(TRASHCAN_01, 10, 10, 0, 4);
  MapObjectZib* kicker = placeZib(JACK, 10, 11);  // in +y of the can
  can->kickOver(kicker);
  EXPECT_EQ(can->getFacing(), 3);  // faced the kicker (1), then turned away
  EXPECT_EQ(can->getState(), 2);
  EXPECT_EQ(requestCount("witness"), 1);
  game->updateMapObjects(16);
  EXPECT_EQ(can->getState(), 1);
  EXPECT_EQ(can->getTileX(), 10);
  EXPECT_EQ(can->getTileY(), 7);
  EXPECT_TRUE(world.getTileAttributes(10, 7) & ZibWorld::TILE_BLOCKED);
  EXPECT_FALSE(world.getTileAttributes(10, 10) & ZibWorld::TILE_BLOCKED);
  EXPECT_EQ(state->getObjectData(0, 4), 1);
  can->onEvent(159, kicker);  // CLEANUP
  EXPECT_EQ(can->getState(), 0);
  EXPECT_EQ(can->getTileY(), 10);
  EXPECT_FALSE(world.getTileAttributes(10, 7) & ZibWorld::TILE_BLOCKED);
  EXPECT_EQ(state->getObjectData(0, 4), 0);
}

TEST_F(MapObjectTest, WearBreaksAnObjectOnThePointAfterThreeHundred) {
  state->setObjectData(0, 6, 300);
  MapObject* toilet = make(TOILET_EXPENSIVE, 5, 1, 0, 6);
  ASSERT_EQ(toilet->getWear(), 300);
  game->updateMapObjects(7999);
  EXPECT_FALSE(toilet->hasStateFlag(MapObject::STATE_BROKEN));
  game->updateMapObjects(2);
  EXPECT_TRUE(toilet->hasStateFlag(MapObject::STATE_BROKEN));
  EXPECT_EQ(toilet->getWear(), 0);
  EXPECT_EQ(requestCount("hint"), 1);
  EXPECT_EQ(lastSound(), 77);
  EXPECT_EQ(state->getObjectData(0, 6), 1 << 24);
  // Broken objects wear no more; repaired they save clean.
  game->updateMapObjects(20000);
  EXPECT_EQ(toilet->getWear(), 0);
  toilet->clearBroken();
  EXPECT_EQ(state->getObjectData(0, 6), 0);
  // Away from home nothing wears.
  world.setShownHouse(4);
  MapObject* away = make(TOILET_EXPENSIVE, 8, 1, 0, 6);
  int32_t wear = away->getWear();
  game->updateMapObjects(16001);
  EXPECT_EQ(away->getWear(), wear);
}

TEST_F(MapObjectTest, HarvestsByCropAndTalk) {
  MapObject* quick = make(MapObject::TYPE_GARDEN_STAKE, -3, -6, 0, 10);
  MapObject* slow = make(MapObject::TYPE_GARDEN_STAKE, -2, -6, 0, 11);
  quick->plantSeed(7);  // lettuce ripens after one tending
  slow->plantSeed(6);   // corn needs two
  EXPECT_EQ(quick->getType(), GARDEN_LETTUCE);
  EXPECT_EQ(slow->getType(), GARDEN_CORN);
  EXPECT_EQ(quick->getState(), 2);
  quick->tendPlant();
  slow->tendPlant();
  EXPECT_EQ(quick->getState(), 1);
  EXPECT_EQ(slow->getState(), 3);
  slow->tendPlant();
  EXPECT_EQ(slow->getState(), 1);
  quick->onEvent(117, nullptr);  // TALKTO
  EXPECT_EQ(state->getObjectData(0, 10) & (1 << 28), 1 << 28);
  int32_t lettuce = state->getItemCount(14), corn = state->getItemCount(12);
  EXPECT_EQ(quick->harvest(), 8);
  EXPECT_EQ(slow->harvest(), 6);
  EXPECT_EQ(state->getItemCount(14), lettuce + 8);
  EXPECT_EQ(state->getItemCount(12), corn + 6);
  EXPECT_EQ(quick->getType(), MapObject::TYPE_GARDEN_STAKE);
  EXPECT_EQ(quick->getState(), 0);
  EXPECT_EQ(slow->getType(), GARDEN_CORN);
  EXPECT_EQ(slow->getState(), 3);
  EXPECT_EQ(requestCount("harvest"), 2);
}

TEST_F(MapObjectTest, EditMenuOffersWhatTheObjectAllows) {
  midp::array<int32_t> list(16);
  MapObject* fridge = make(FRIDGE_CHEAP, 5, -3, 3, 12);
  fridge->takeUsePoint(0);
  fridge->buildEditMenu(list);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[5], 2358);
  fridge->releaseUsePoint(0);
  fridge->buildEditMenu(list);
  bool sell = false;
  for (int32_t i = 0; i < list[0]; ++i) sell |= list[5 + i] == 2410;
  EXPECT_TRUE(sell);
  // The move probe's placement markers are gone again (released after the next pass).
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
    EXPECT_FALSE(game->getMapObjects()->elementAt(i)->hasDefFlag(MapObject::DEF_MARKER));
  EXPECT_GT(game->getPendingReleaseCount(), 0);
  game->updateMapObjects(16);
  EXPECT_EQ(game->getPendingReleaseCount(), 0);
  // A person seated on the object makes it in use.
  MapObjectZib* zib = placeZib(RUTH, 0, 0);
  zib->setSeat(fridge);
  fridge->buildEditMenu(list);
  EXPECT_EQ(list[0], 1);
}

TEST_F(MapObjectTest, RegistryCreatesByFlagWordAndSearches) {
  int32_t before = game->getMapObjects()->size();
  MapObject* player = game->createMapObjectOnTile(MapObject::TYPE_PLAYER, 0, 0, 0, 0, 0);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(game->getMapObjects()->size(), before + 2);
  MapObject* marker = game->getMapObjects()->elementAt(before);
  EXPECT_EQ(marker->getType(), MapObject::TYPE_WALKTO);
  EXPECT_TRUE(marker->isHidden());
  EXPECT_EQ(game->getMapObjects()->elementAt(before + 1), player);
  EXPECT_EQ(game->getZibs().size(), 1u);
  int32_t p[3];
  EXPECT_TRUE(game->getMapObjectPosition(player, p));
  EXPECT_EQ(p[2], 0);
  // The visitors' start shows on the zoomed outdoor map only; the home's own starts stand
  // in the house too, where they keep their tile free of furniture.
  EXPECT_EQ(game->createMapObject(STARTPOS_VISITOR, 0, 0, 0, 0, -1), nullptr);
  EXPECT_NE(game->createMapObject(STARTPOS_ATHOME, 0, 0, 0, 0, -1), nullptr);
  game->setMapKind(SceneGame::MAP_ZOOM);
  EXPECT_NE(game->createMapObject(STARTPOS_VISITOR, 0, 0, 0, 0, -1), nullptr);
  game->setMapKind(SceneGame::MAP_HOUSE);
  // Flagged objects count within one tile plus one unit only.
  MapObject* door = game->findSwitchedObjectOfKind();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(game->findNearestFlaggedObject(door->getX() + 32 * 65536, door->getY()), door);
  EXPECT_EQ(game->findNearestFlaggedObject(door->getX() + 33 * 65536, door->getY()), nullptr);
  // Wants: only unbroken objects with a free use point.
  MapObject* tv = make(TV_CHEAP, -3, -3, 2);
  EXPECT_EQ(game->findObjectForWant(128), tv);
  tv->setStateFlag(MapObject::STATE_BROKEN);
  EXPECT_EQ(game->findObjectForWant(128), nullptr);
  EXPECT_EQ(game->findObjectForWant(0x8000), nullptr);
  EXPECT_TRUE(game->hasObjectOfKindOnTile(31, tv->getX(), tv->getY()));
  EXPECT_EQ(game->findNearestObjectOfKind(31, 0, 0), tv);
}

TEST_F(MapObjectTest, ObjectsRemovedDuringThePassStayValidUntilItEnds) {
  // Money effects end themselves after 1.5 s; two of them and a can between.
  game->spawnMoneyEffect(0, 0, 10);
  MapObject* can = make(TRASHCAN_01, 10, 10);
  game->spawnMoneyEffect(0, 0, -5);
  int32_t n = game->getMapObjects()->size();
  game->updateMapObjects(1000);
  EXPECT_EQ(game->getMapObjects()->size(), n);
  game->updateMapObjects(600);
  EXPECT_EQ(game->getMapObjects()->size(), n - 2);
  EXPECT_EQ(game->getPendingReleaseCount(), 0);
  EXPECT_EQ(can->getStateTime(), 1600);
  // An object removed by another's update is released only at the end of the pass.
  can->removeFromScene();
  EXPECT_EQ(game->getPendingReleaseCount(), 1);
  EXPECT_EQ(can->getType(), TRASHCAN_01);  // still valid
  game->updateMapObjects(16);
  EXPECT_EQ(game->getPendingReleaseCount(), 0);
}

// Persons hold plain pointers to objects; an object leaving the map clears them and the
// action that needed it ends as cancelled (run under ASan to see no late reads).
TEST_F(MapObjectTest, PersonsLetGoOfObjectsThatLeaveTheMap) {
  MapObject* bed = make(BED_CHEAP, 20, 20);
  MapObjectZib* waiting = placeZib(RUTH, 10, 10);
  waiting->setCurrentAction(LONGSLEEP);
  waiting->setTarget(bed);
  ASSERT_TRUE(waiting->occupy(bed, 0));
  MapObjectZib* seated = placeZib(BERNIE, 11, 10);
  seated->setSeat(bed);
  seated->setPosture(5);
  seated->setQueuedTarget(bed);
  game->removeMapObject(bed);
  game->updateMapObjects(16);  // the bed is released here
  EXPECT_EQ(waiting->getTarget(), nullptr);
  EXPECT_EQ(waiting->getOccupiedObject(), nullptr);
  EXPECT_EQ(waiting->getCurrentAction(), 0);
  EXPECT_TRUE(waiting->wasCancelled());
  EXPECT_EQ(seated->getSeat(), nullptr);
  EXPECT_EQ(seated->getPosture(), 0);
  EXPECT_EQ(seated->getQueuedTarget(), nullptr);
  waiting->releaseOccupied();  // must not touch the freed bed

  // Two persons after one puddle: the first mops it up, the second loses its target.
  state->setObjectData(0, 20, 0);
  MapObject* puddle = make(PUDDLE, 12, 12, 0, -1);
  MapObjectZib* a = placeZib(KIA, 12, 13);
  MapObjectZib* b = placeZib(JACK, 13, 12);
  a->setTarget(puddle);
  a->setCurrentAction(160);
  b->setTarget(puddle);
  b->setCurrentAction(160);
  puddle->onEvent(160, a);
  game->updateMapObjects(16);
  EXPECT_EQ(b->getTarget(), nullptr);
  EXPECT_TRUE(b->wasCancelled());
  EXPECT_EQ(game->findMapObjectOfType(PUDDLE), nullptr);
}

// An object given a kind the sample's types do not have.
class KindObject : public MapObject {
 public:
  using MapObject::MapObject;
  void setKind(int32_t k) { kind = k; }
};

// What each kind runs per frame: basins, showers and looping scenery their model
// animations and nothing else; coffee machines and two-tile seats nothing; a stereo its
// animations only while it plays.
TEST_F(MapObjectTest, EachKindRunsOnlyItsOwnAnimationsPerFrame) {
  readAnimationTable(ZIBS_ANIM3D_FILE);
  readOverlayData(ZIBS_SAMPLE_BUNDLE);
  if (HasFatalFailure()) return;
  constexpr int32_t kSceneryLoop = 267, kChannelPicture = 16;
  struct Case {
    int32_t kind;
    bool on, body;
  } cases[] = {{4, false, true},   {9, false, true},   {19, false, true}, {25, false, true},
               {11, false, false}, {12, false, false}, {26, false, false}, {26, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.on ? " on" : ""));
    midp::ReferenceCountedPointer<KindObject> o(new KindObject(&app));
    o->init(FRIDGE_CHEAP, ZibWorld::tileCenterX(10), 0, ZibWorld::tileCenterY(10), 0, -1);
    o->setKind(c.kind);
    o->setStateFlagTo(MapObject::STATE_ON, c.on);
    o->playBodyAnim(kSceneryLoop, true);
    o->playEffectAnim(kChannelPicture, true);
    ASSERT_EQ(o->getEffectAnimId(), kChannelPicture);
    o->update(400);
    EXPECT_EQ(o->getBodyAnimElapsed() > 0, c.body);
    EXPECT_EQ(o->getEffectAnimFrame(), 0) << "no effect animation runs";
  }
}

}  // namespace
