// Persons walking the sample home on 16 ms frames: speed and waypoints, use points
// reserved on the way and waited for, doors on the way, rooms' occupant counts, turning
// towards the facing, and objects removed under a walking or waiting person.
#include <gtest/gtest.h>

#include <cstdlib>

#include "LifeTestSupport.h"
#include "game/world/Room.h"

using namespace lifetest;

namespace {
constexpr int32_t kWalkFridge = 82;
constexpr int32_t kSnack = 131;
constexpr int32_t kFrame = 16;

class MapZibWalkTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    world.prepareWorldHouse(0);  // three rooms; the front door at (-2, -3), a door at (3, 0)
  }
  // Runs frames until the person is idle again or the time is up; answers the frames run.
  int32_t runUntilIdle(MapObjectZib* zib, int32_t maxMs) {
    int32_t frames = 0;
    for (int32_t t = 0; t < maxMs; t += kFrame) {
      game->updateMapObjects(kFrame);
      ++frames;
      if (zib->getMode() == MapObjectZib::MODE_IDLE && zib->getCurrentAction() == 0) break;
    }
    return frames;
  }
  void run(int32_t ms) {
    for (int32_t t = 0; t < ms; t += kFrame) game->updateMapObjects(kFrame);
  }
  static int32_t centre(int32_t tile) { return ZibWorld::tileCenterX(tile); }
};

// Straight and diagonal walks: each frame moves at most the axis speed (0.7071 of it per
// axis on a diagonal), never past a waypoint, and the walk ends on the tile centre.
TEST_F(MapZibWalkTest, WalksAtItsSpeedWithoutOvershootingAndArrivesOnTheCentre) {
  struct Case {
    int32_t fromX, fromY, toX, toY;
    bool diagonal;
  } cases[] = {{-3, -1, 0, -1, false}, {-3, -2, -1, 0, true}, {0, 0, -3, 0, false}};
  for (const Case& c : cases) {
    MapObjectZib* zib = placeZib(0, c.fromX, c.fromY);
    zib->startAction(WALKTO, nullptr, centre(c.toX), centre(c.toY));
    ASSERT_EQ(zib->getMode(), MapObjectZib::MODE_WALKING);
    const int32_t axis = MapObjectZib::WALK_SPEED * kFrame;
    const int32_t diag = static_cast<int32_t>((int64_t{46341} * MapObjectZib::WALK_SPEED) >> 16) * kFrame;
    bool sawDiagonal = false;
    int32_t frames = 0;
    while (zib->getCurrentAction() == WALKTO && frames < 500) {
      int32_t x0 = zib->getX(), y0 = zib->getY();
      int32_t wx = zib->getWaypointX(), wy = zib->getWaypointY();
      game->updateMapObjects(kFrame);
      ++frames;
      int32_t mx = std::abs(zib->getX() - x0), my = std::abs(zib->getY() - y0);
      if (mx && my) {
        sawDiagonal = true;
        EXPECT_LE(mx, diag);
        EXPECT_LE(my, diag);
      } else {
        EXPECT_LE(mx + my, axis);
      }
      // Never beyond the waypoint walked to in this frame.
      EXPECT_LE(std::abs(zib->getX() - wx), std::abs(x0 - wx));
      EXPECT_LE(std::abs(zib->getY() - wy), std::abs(y0 - wy));
    }
    EXPECT_EQ(sawDiagonal, c.diagonal) << c.fromX << "," << c.fromY;
    EXPECT_EQ(zib->getX(), centre(c.toX));
    EXPECT_EQ(zib->getY(), centre(c.toY));
    EXPECT_EQ(zib->getMode(), MapObjectZib::MODE_IDLE);
    EXPECT_EQ(zib->getCompletedActionCount(), 1);
    EXPECT_FALSE(zib->wasCancelled());
    // Three tiles at about two a second: between 1.4 and 1.6 s (diagonals are longer).
    if (!c.diagonal) {
      EXPECT_GE(frames * kFrame, 1400);
      EXPECT_LE(frames * kFrame, 1600);
    }
    game->removeMapObject(zib);
    game->updateMapObjects(0);
  }
}

// The walk to a free use point ends on it with the point held; the object hears of the
// finished action. A taken point stops the person one tile short: it waits, takes the
// point when it comes free within 4 s, and otherwise gives up.
TEST_F(MapZibWalkTest, GoesToAFreeUsePointAndWaitsUpToFourSecondsForATakenOne) {
  MapObject* fridge = game->createMapObjectOnTile(kWalkFridge, 0, 0, -3, 1, -1);
  ASSERT_NE(fridge, nullptr);
  int32_t p[2];
  fridge->getUsePoint(p, 0);
  ASSERT_TRUE(world.isWalkableAt(p[0], p[1]));

  MapObjectZib* player = placeZib(0, -3, 0);
  player->startAction(kSnack, fridge, 0, 0);
  EXPECT_EQ(player->getOccupiedObject(), fridge);
  runUntilIdle(player, 12000);  // walks, pays and eats for five seconds
  EXPECT_EQ(player->getX(), p[0]);
  EXPECT_EQ(player->getY(), p[1]);
  EXPECT_EQ(player->getCompletedActionCount(), 1);
  EXPECT_EQ(player->getOccupiedObject(), fridge);  // held until something else is reserved

  // Ruth wants the fridge too: the player stands on its point and holds it.
  MapObjectZib* ruth = placeZib(RUTH, -3, 1);
  ruth->startAction(kSnack, fridge, 0, 0);
  EXPECT_NE(ruth->getOccupiedObject(), fridge);
  int32_t waitedFrames = 0;
  for (int32_t t = 0; t < 4000 && ruth->getMode() != MapObjectZib::MODE_WAITING_FOR_POINT; t += kFrame)
    game->updateMapObjects(kFrame);
  ASSERT_EQ(ruth->getMode(), MapObjectZib::MODE_WAITING_FOR_POINT);
  EXPECT_EQ(ruth->getStepKind(), 10);
  // One tile short of the point.
  EXPECT_GT(std::abs(ruth->getTileX() - (p[0] >> 21)) + std::abs(ruth->getTileY() - (p[1] >> 21)), 0);
  EXPECT_LE(std::abs(ruth->getTileX() - (p[0] >> 21)), 1);
  EXPECT_LE(std::abs(ruth->getTileY() - (p[1] >> 21)), 1);
  while (ruth->getMode() == MapObjectZib::MODE_WAITING_FOR_POINT && waitedFrames < 400) {
    game->updateMapObjects(kFrame);
    ++waitedFrames;
  }
  EXPECT_GE(waitedFrames * kFrame, 4000);
  EXPECT_LE(waitedFrames * kFrame, 4100);
  EXPECT_EQ(ruth->getCurrentAction(), 0);
  EXPECT_EQ(ruth->getCompletedActionCount(), 0);
  EXPECT_EQ(requestCount("message"), 0);  // a town character's wait ends without a word

  // Again, and the player walks away after a second: Ruth takes the point and arrives.
  ruth->startAction(kSnack, fridge, 0, 0);
  for (int32_t t = 0; t < 4000 && ruth->getMode() != MapObjectZib::MODE_WAITING_FOR_POINT; t += kFrame)
    game->updateMapObjects(kFrame);
  ASSERT_EQ(ruth->getMode(), MapObjectZib::MODE_WAITING_FOR_POINT);
  run(1000);
  player->startAction(WALKTO, nullptr, centre(-4), centre(1));
  runUntilIdle(ruth, 12000);
  EXPECT_EQ(ruth->getCompletedActionCount(), 1);
  EXPECT_EQ(ruth->getX(), p[0]);
  EXPECT_EQ(ruth->getY(), p[1]);
}

// Doors on the way open as the person steps onto the door tiles and close behind it; the
// rooms count the person in the room it stands in.
TEST_F(MapZibWalkTest, DoorsOpenAndCloseAsAPersonPassesAndRoomsCountIt) {
  MapObject* door = game->findNearestObjectOfKind(15, centre(3), centre(0));
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(door->getTileY(), 0);
  Room* upper = world.getRoom(world.getRoomIndexAt(4, -2));
  Room* lower = world.getRoom(world.getRoomIndexAt(4, 1));
  ASSERT_NE(upper, lower);
  int32_t upperBefore = upper->getOccupantCount(), lowerBefore = lower->getOccupantCount();
  MapObjectZib* zib = placeZib(RUTH, 4, -2);
  EXPECT_EQ(upper->getOccupantCount(), upperBefore + 1);
  zib->startAction(WALKTO, nullptr, centre(4), centre(1));
  bool opened = false, closedAfter = false;
  for (int32_t t = 0; t < 6000 && !(zib->getCurrentAction() == 0 && closedAfter); t += kFrame) {
    game->updateMapObjects(kFrame);
    if (door->getState() == 1 || door->getState() == 2) opened = true;
    if (opened && (door->getState() == 3 || door->getState() == 0) && zib->getTileY() >= 1) closedAfter = true;
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(closedAfter);
  EXPECT_EQ(zib->getTileX(), 4);
  EXPECT_EQ(zib->getTileY(), 1);
  EXPECT_EQ(upper->getOccupantCount(), upperBefore);
  EXPECT_EQ(lower->getOccupantCount(), lowerBefore + 1);
  game->removeMapObject(zib);
  EXPECT_EQ(lower->getOccupantCount(), lowerBefore);
}

// An unreachable goal more than a tile away (off the map: the yard outside the front door
// is reachable) cancels the walk with the player's message; an adjacent walkable goal is
// stepped to straight.
TEST_F(MapZibWalkTest, NoPathCancelsWithAMessageButAnAdjacentTileIsSteppedTo) {
  MapObjectZib* player = placeZib(0, -3, 0);
  player->startAction(WALKTO, nullptr, centre(200), centre(200));
  EXPECT_EQ(player->getCurrentAction(), 0);
  EXPECT_EQ(requestCount("message"), 1);
  EXPECT_EQ(game->getRequests().back().a, 2361);
  player->startAction(WALKTO, nullptr, centre(-2), centre(0));
  runUntilIdle(player, 2000);
  EXPECT_EQ(player->getTileX(), -2);
  EXPECT_EQ(player->getCompletedActionCount(), 1);
}

// A fridge whose use point a bin stands on cannot be reached: the player's free will gives
// the snack up without a word, each time it tries again; the same snack ordered by the
// player says it cannot get there.
TEST_F(MapZibWalkTest, FreeWillGivesUpAnUnreachableObjectSilentlyButAnOrderSaysSo) {
  MapObject* fridge = game->createMapObjectOnTile(kWalkFridge, 0, 0, -3, 1, -1);
  ASSERT_NE(fridge, nullptr);
  int32_t p[2];
  fridge->getUsePoint(p, 0);
  ASSERT_NE(game->createMapObjectOnTile(128, p[0] >> 21, 0, p[1] >> 21, 0, -1), nullptr);
  ASSERT_FALSE(world.isWalkableAt(p[0], p[1]));
  const int32_t want = world.getObjectSatisfiesMask(kWalkFridge) & MapObjectZib::WANT_OBJECTS;
  ASSERT_NE(want, 0);
  MapObjectZib* player = placeZib(0, -3, 0);
  for (int32_t round = 0; round < 3; ++round) {
    player->addWants(want);
    run(MapObjectZib::AUTONOMY_INTERVAL_MS + 200);
    EXPECT_EQ(player->getWants() & want, 0) << "the free will took the want up, round " << round;
    EXPECT_EQ(player->getCurrentAction(), 0);
  }
  EXPECT_EQ(requestCount("message"), 0);
  EXPECT_EQ(player->getTileX(), -3);
  EXPECT_EQ(player->getTileY(), 0);
  player->startAction(world.getObjectAction(kWalkFridge, 0), fridge, 0, 0);
  EXPECT_EQ(player->getCurrentAction(), 0);
  ASSERT_EQ(requestCount("message"), 1);
  EXPECT_EQ(game->getRequests().back().a, 2361);
}

// The shown angle turns about 15 % of the remaining way per frame, the short way round
// across 180 degrees, and lands exactly on the facing.
TEST_F(MapZibWalkTest, TurnsSmoothlyTheShortWayAndLandsOnTheFacing) {
  struct Case {
    int32_t from, to;  // facings: 0 = 90, 1 = 0, 3 = 180, 6 = -135, 7 = 135 degrees
  } cases[] = {{0, 1}, {7, 6}, {1, 3}};
  for (const Case& c : cases) {
    MapObjectZib* zib = placeZib(RUTH, -3, 0);
    zib->setFacing(c.from);
    zib->snapFacingAngle();
    zib->setFacing(c.to);
    int32_t goal = MapObject::facingToAngle(c.to);
    auto remaining = [&] {
      int32_t d = goal - zib->getFacingAngle();
      while (d > (180 << 16)) d -= 360 << 16;
      while (d < -(180 << 16)) d += 360 << 16;
      return std::abs(d);
    };
    int32_t before = remaining();
    game->updateMapObjects(kFrame);
    int32_t after = remaining();
    EXPECT_LT(after, before);
    EXPECT_NEAR(static_cast<double>(before - after) / before, 0.15, 0.02) << c.from << "->" << c.to;
    int32_t frames = 1;
    while (zib->getFacingAngle() != goal && frames < 200) {
      int32_t r = remaining();
      game->updateMapObjects(kFrame);
      EXPECT_LE(remaining(), r);
      ++frames;
    }
    EXPECT_EQ(zib->getFacingAngle(), goal);
    game->removeMapObject(zib);
  }
}

// The tile rectangle covers the person's tile, and while it walks its waypoint's too; no
// object can be placed on either.
TEST_F(MapZibWalkTest, TileRectangleCoversTheTileAndTheWaypoint) {
  MapObjectZib* zib = placeZib(RUTH, -3, 0);
  struct Case {
    int32_t x1, y1, w, h;
    bool in;
  } cases[] = {{-3, 0, 1, 1, true}, {-2, 1, 2, 2, true}, {-2, 0, 1, 1, false}, {-3, -1, 1, 1, false},
               {-1, 0, 2, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(zib->isInTileRect(c.x1, c.y1, c.w, c.h), c.in) << c.x1 << "," << c.y1;
  const int32_t chair = world.getCatalogueObjectAt(0, 0);
  ASSERT_EQ(world.getObjectDef(chair).width * world.getObjectDef(chair).depth, 1);
  EXPECT_EQ(world.getAllowedFacings(chair, -3, 0), 0) << "placed on the person";
  const int32_t freeThere = world.getAllowedFacings(chair, -2, 0);
  ASSERT_NE(freeThere, 0);
  zib->startAction(WALKTO, nullptr, centre(0), centre(0));
  ASSERT_EQ(zib->getMode(), MapObjectZib::MODE_WALKING);
  const int32_t wx = zib->getWaypointX() >> 21, wy = zib->getWaypointY() >> 21;
  ASSERT_EQ(wx, -2);
  ASSERT_EQ(wy, 0);
  EXPECT_TRUE(zib->isInTileRect(wx, wy, 1, 1));
  EXPECT_EQ(world.getAllowedFacings(chair, wx, wy), 0) << "placed on the tile the person steps onto";
  EXPECT_EQ(world.getAllowedFacings(chair, -3, 0), 0);
}

// Persons hold plain pointers: the object waited for or walked to leaves the map, and the
// person stops and goes idle without touching it again (run under ASan).
TEST_F(MapZibWalkTest, AnObjectRemovedUnderAWaitingOrWalkingPersonIsLetGo) {
  MapObject* fridge = game->createMapObjectOnTile(kWalkFridge, 0, 0, -3, 1, -1);
  ASSERT_NE(fridge, nullptr);
  MapObjectZib* holder = placeZib(BERNIE, -1, 1);
  ASSERT_TRUE(holder->occupy(fridge));
  MapObjectZib* waiter = placeZib(RUTH, -3, 1);
  MapObjectZib* walker = placeZib(KIA, -4, -1);
  waiter->startAction(kSnack, fridge, 0, 0);
  for (int32_t t = 0; t < 4000 && waiter->getMode() != MapObjectZib::MODE_WAITING_FOR_POINT; t += kFrame)
    game->updateMapObjects(kFrame);
  ASSERT_EQ(waiter->getMode(), MapObjectZib::MODE_WAITING_FOR_POINT);
  walker->startAction(kSnack, fridge, 0, 0);
  game->updateMapObjects(kFrame);
  ASSERT_EQ(walker->getMode(), MapObjectZib::MODE_WALKING);
  game->removeMapObject(fridge);
  run(2000);  // the fridge is released on the first of these frames
  for (MapObjectZib* z : {holder, waiter, walker}) {
    EXPECT_EQ(z->getOccupiedObject(), nullptr);
    EXPECT_EQ(z->getTarget(), nullptr);
    EXPECT_EQ(z->getCurrentAction(), 0);
    EXPECT_EQ(z->getMode(), MapObjectZib::MODE_IDLE);
  }
  EXPECT_EQ(waiter->getCompletedActionCount(), 0);
  EXPECT_EQ(walker->getCompletedActionCount(), 0);
}
}  // namespace
