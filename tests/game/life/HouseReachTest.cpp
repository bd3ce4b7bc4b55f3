// The houses of the sample, as the map set-up builds them: every front door joins the
// street to the rooms and is reached from where a person starts; in every house, and in the
// player's home at every level, every use point of every object is walked to from the start
// marker and from the front door. A use point nobody can reach is an action that answers "can't get
// there" for as long as the house stands.
#include <string>
#include <vector>

#include "LifeTestSupport.h"

using namespace lifetest;

namespace {

struct HouseCase {
  int32_t house;  // 0: the player's home, at `level`
  int32_t level;
};

std::string caseName(const testing::TestParamInfo<HouseCase>& info) {
  return info.param.house == 0 ? "home_level_" + std::to_string(info.param.level)
                               : "house_" + std::to_string(info.param.house);
}

class HouseReachTest : public GameSceneTest, public testing::WithParamInterface<HouseCase> {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    const HouseCase c = GetParam();
    world.resetForNewGame();
    for (int32_t l = 0; l < c.level; ++l) ASSERT_TRUE(world.upgradeHome());
    app.setCurrentHouse(c.house);
    ASSERT_TRUE(world.prepareWorldHouse(c.house));
  }
  void TearDown() override {
    removeAllMapObjects();
    GameSceneTest::TearDown();
  }
  // A walk from one point to another on the house's tiles (the same tile needs none).
  bool walkable(const int32_t from[2], const int32_t to[2]) {
    if ((from[0] >> 21) == (to[0] >> 21) && (from[1] >> 21) == (to[1] >> 21)) return world.isWalkableAt(to[0], to[1]);
    return world.pathfind(from[0], from[1], to[0], to[1], 16).length > 0;
  }
  bool indoors(int32_t tileX, int32_t tileY) {
    return (world.getTileAttributes(tileX, tileY) & ZibWorld::TILE_INDOORS) != 0;
  }
  bool indoors(const int32_t p[2]) { return indoors(p[0] >> 21, p[1] >> 21); }
};

TEST_P(HouseReachTest, TheFrontDoorJoinsStreetAndRoomsAndEveryUsePointIsReached) {
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr) << "no start marker";
  const int32_t start[2] = {player->getX(), player->getY()};
  ASSERT_TRUE(world.isWalkableAt(start[0], start[1])) << "the start marker's tile is blocked";

  MapObject* door = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !door; ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->getKind() == 15 && o->hasStateFlag(MapObject::STATE_FRONT_DOOR)) door = o;
  }
  ASSERT_NE(door, nullptr) << "no front door";
  ASSERT_GE(door->getUsePointCount(), 2);
  int32_t inside[2], outside[2];
  door->getUsePoint(inside, 0);
  door->getUsePoint(outside, 1);
  SCOPED_TRACE(testing::Message() << "front door at (" << door->getTileX() << ", " << door->getTileY() << "), inside ("
                                  << (inside[0] >> 21) << ", " << (inside[1] >> 21) << "), outside ("
                                  << (outside[0] >> 21) << ", " << (outside[1] >> 21) << ")");
  EXPECT_TRUE(indoors(inside));
  EXPECT_FALSE(indoors(outside));
  EXPECT_TRUE(walkable(outside, inside)) << "the front door does not lead in";
  EXPECT_TRUE(walkable(inside, outside)) << "the front door does not lead out";
  EXPECT_TRUE(walkable(start, inside)) << "the start marker does not reach the front door";

  int32_t checked = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    // Persons, markers and the scene's own walk-to marker are not the house's.
    if (o->hasDefFlag(MapObject::DEF_PERSON | MapObject::DEF_MARKER) || o == game->getWalkToMarker()) continue;
    for (int32_t u = 0; u < o->getUsePointCount(); ++u) {
      int32_t p[2];
      o->getUsePoint(p, u);
      // A door's far side may be the street or a room; its near side is what matters.
      if (o->getKind() == 15 && u > 0) continue;
      SCOPED_TRACE(testing::Message() << "type " << o->getType() << " at (" << o->getTileX() << ", " << o->getTileY()
                                      << ") facing " << o->getFacing() << ", use point " << u << " ("
                                      << (p[0] >> 21) << ", " << (p[1] >> 21) << ")");
      // An object in a room is used from inside it, not through its wall from the garden.
      if (indoors(o->getTileX(), o->getTileY())) {
        EXPECT_TRUE(indoors(p)) << "used from outdoors";
      }
      EXPECT_TRUE(walkable(start, p)) << "not reached from the start marker";
      EXPECT_TRUE(walkable(inside, p)) << "not reached from the front door";
      ++checked;
    }
  }
  EXPECT_GE(checked, 5);
}

// Each resident takes the next home marker, so a house needs one per person living in it;
// the player's home one for the player and one for a partner who moved in.
TEST_P(HouseReachTest, EveryoneWhoLivesHereHasAStartMarker) {
  const int32_t house = world.getCurrentHouse() == 0 ? world.getHomeHouse() : GetParam().house;
  int32_t markers = 0;
  if (world.getCurrentHouse() == 0) {
    for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s) markers += world.getSlotType(s) == ZibWorld::TYPE_STARTPOS_ATHOME;
  } else {
    for (int32_t i = 0; i < world.getHouseFurnitureCount(house); ++i)
      markers += world.getHouseFurnitureType(house, i) == ZibWorld::TYPE_STARTPOS_ATHOME;
  }
  int32_t residents = world.getCurrentHouse() == 0 ? 2 : 0;
  for (int32_t p = 1; p < state->getZibCount(); ++p) residents += state->getZibHouse(p) == GetParam().house;
  EXPECT_GE(markers, residents) << "house " << house;

  // A partner who moved in comes home to a marker of their own, at every level of the home.
  if (world.getCurrentHouse() != 0) return;
  removeAllMapObjects();
  state->setSocialFlag(RUTH, 0x2);
  ASSERT_TRUE(world.prepareWorldHouse(0));
  bool home = false;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    home |= o->getType() == MapObject::TYPE_NPC && o->getSlot() == RUTH;
  }
  EXPECT_EQ(home, (state->getWorkStatusNow(RUTH) & 8) != 0);
}

// Build mode offers the start markers' tiles like any other floor: a chair bought onto the
// first one stands there on every later load of the home. The player then starts on a free
// marker, not inside the chair, and still walks to the oven and the bed.
TEST_F(GameSceneTest, AChairBoughtOntoTheStartMarkerLeavesThePlayerFreeToWalk) {
  world.resetForNewGame();
  app.setCurrentHouse(0);
  int32_t marker = -1;
  for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT && marker < 0; ++s)
    if (world.getSlotType(s) == ZibWorld::TYPE_STARTPOS_ATHOME) marker = s;
  ASSERT_GE(marker, 0);
  const int32_t tx = world.getSlotX(marker), ty = world.getSlotY(marker);
  const int32_t chair = world.getCatalogueObjectAt(0, 0);
  ASSERT_GE(world.buyObject(chair, (tx << 21) + (1 << 20), (ty << 21) + (1 << 20), 0), 0);
  ASSERT_TRUE(world.prepareWorldHouse(0));
  ASSERT_FALSE(world.isTileWalkable(tx, ty)) << "the chair does not cover the marker";

  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  const int32_t at[2] = {player->getX(), player->getY()};
  EXPECT_TRUE(world.isWalkableAt(at[0], at[1])) << "the player starts inside the chair at (" << tx << ", " << ty << ")";
  int32_t reached = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->getKind() != 27 && o->getKind() != 6) continue;  // the oven, the bed
    int32_t p[2];
    o->getUsePoint(p, 0);
    // A walk to the tile the player stands on needs no path.
    const bool here = (at[0] >> 21) == (p[0] >> 21) && (at[1] >> 21) == (p[1] >> 21);
    EXPECT_TRUE(here || world.pathfind(at[0], at[1], p[0], p[1], 16).length > 0) << "type " << o->getType() << " not reached";
    ++reached;
  }
  EXPECT_GE(reached, 2);
  removeAllMapObjects();
}

std::vector<HouseCase> sampleHouses() {
  std::vector<HouseCase> cases = {{0, 0}, {0, 1}, {0, 2}};
  // The town's houses follow the home's three levels in the house table.
  for (int32_t h = 3; h <= 12; ++h) cases.push_back({h, 0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sample, HouseReachTest, testing::ValuesIn(sampleHouses()), caseName);

}  // namespace
