// A played stretch in the sample home on 16 ms frames: the house as the map set-up builds
// it, the player, a character who moved in and a visitor, the simulation ticking. The
// player's orders come as a player gives them (through the scene, one of them a floor
// tap); the run keeps a trace each second and the checks read it in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <fstream>
#include <iterator>
#include <vector>

#include "LifeTestSupport.h"
#include "game/assets/AnimTable3D.h"
#include "game/world/Room.h"

using namespace lifetest;

namespace playedstretch {

constexpr int32_t kFrame = 16;
constexpr int32_t kFridge = 82, kToilet = 127, kLamp = 90, kBath = 37, kDoorCheap = 70;
constexpr int32_t kSnack = 131, kHaveBath = 121, kUseToilet = 124;
constexpr int32_t kToiletSlot = 8;  // its row among the home's furniture

struct Sample {
  int32_t second;
  struct Person {
    int32_t tileX, tileY, mode, action, posture, partner;
  } people[3];
  int32_t doorState;
  bool lampOn;
};

class PlayedStretchTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    readAnimationTable(ZIBS_ANIM3D_FILE);
    if (HasFatalFailure()) return;
    app.setRandomSeed(41);
    state->setSocialFlag(RUTH, 0x2);  // Ruth has moved in
    state->setObjectData(0, kToiletSlot, 300);
    world.resetForNewGame();  // the home's furniture slots as a new game has them
    world.prepareWorldHouse(0);
    world.setViewport(0, 0, 480, 320);
    game->setGameState(SceneGame::STATE_PLAY);
    state->addMoney(500 - state->getMoney());
  }
  // Runs frames (simulation tick, then the map objects) until done() or the time is up,
  // sampling the trace each whole second.
  template <class Done>
  void play(int32_t maxMs, Done done) {
    for (int32_t t = 0; t < maxMs; t += kFrame) {
      state->update(kFrame);
      game->updateMapObjects(kFrame);
      clockMs += kFrame;
      if (door && (doorStates.empty() || doorStates.back() != door->getState())) doorStates.push_back(door->getState());
      if (clockMs % 1000 < kFrame) sample();
      if (done()) return;
    }
  }
  void sample() {
    Sample s{clockMs / 1000, {}, door ? door->getState() : -1, lamp && lamp->hasStateFlag(MapObject::STATE_ON)};
    MapObjectZib* who[3] = {player, ruth, tom};
    for (int32_t i = 0; i < 3; ++i)
      s.people[i] = {who[i]->getTileX(), who[i]->getTileY(), who[i]->getMode(), who[i]->getCurrentAction(),
                     who[i]->getPosture(), who[i]->getPartnerSlot()};
    trace.push_back(s);
  }
  // An object of the type on a free tile of the rectangle whose use point the person can
  // reach from where it stands.
  MapObject* placeReachable(int32_t type, MapObjectZib* who, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t ty = y0; ty <= y1; ++ty)
      for (int32_t tx = x0; tx <= x1; ++tx)
        for (int32_t f = 0; f < 4; ++f) {
          if (game->findObjectCoveringTile(tx, ty)) continue;
          MapObject* o = game->createMapObjectOnTile(type, tx, 0, ty, f, -1);
          if (!o) continue;
          if (o->findBestUsePoint(who->getX(), who->getY(), true, who) >= 0) return o;
          game->removeMapObject(o);
        }
    return nullptr;
  }
  bool idle(MapObjectZib* z) const { return z->getMode() == MapObjectZib::MODE_IDLE && z->getCurrentAction() == 0; }
  int32_t count(const char* what, int32_t a) const {
    int32_t n = 0;
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == what && r.a == a) ++n;
    return n;
  }

  MapObjectZib* player = nullptr;
  MapObjectZib* ruth = nullptr;
  MapObjectZib* tom = nullptr;
  MapObject* door = nullptr;
  MapObject* lamp = nullptr;
  std::vector<Sample> trace;
  std::vector<int32_t> doorStates;

  int32_t clockMs = 0;
};

TEST_F(PlayedStretchTest, AnAfternoonAtHome) {
  // The house as built: its furniture, the front door that the exit path outside leaves
  // reachable, the toilet with its stored wear.
  MapObject* toilet = find(kToilet);
  lamp = find(kLamp);
  door = find(kDoorCheap);
  ASSERT_TRUE(toilet && lamp && door);
  EXPECT_EQ(toilet->getSlot(), kToiletSlot);
  EXPECT_EQ(toilet->getWear(), 300);
  MapObject* front = game->findSwitchedObjectOfKind();
  ASSERT_NE(front, nullptr);
  int32_t outside[2], inside[2];
  front->getUsePoint(inside, 0);
  front->getUsePoint(outside, 1);
  EXPECT_TRUE(world.isWalkableAt(inside[0], inside[1]));
  EXPECT_TRUE(world.isWalkableAt(outside[0], outside[1])) << "the tile outside the front door";

  // The player stands on the home's start marker. Ruth, when the set-up found her home, is
  // on the home's second marker; the stretch places her in the living room instead, where a
  // person the test made stays for the afternoon.
  player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->getTileX(), -2);
  EXPECT_EQ(player->getTileY(), -1);
  if (MapObjectZib* home = game->findZibByIndex(RUTH)) {
    EXPECT_EQ(home->getTileX(), 0);
    EXPECT_EQ(home->getTileY(), -1);
    game->removeMapObject(home);
  }
  ruth = placeZib(RUTH, -3, 0);
  tom = placeZib(TOM, -1, -2);
  ASSERT_EQ(state->getZibHouse(RUTH), 0);
  ASSERT_NE(state->getZibHouse(TOM), 0);
  game->setActiveZib(player);
  sample();

  // The toilet wears one more point 8 s in and breaks: hint 11, sound 77.
  play(9000, [] { return false; });
  EXPECT_TRUE(toilet->hasStateFlag(MapObject::STATE_BROKEN));
  EXPECT_EQ(count("hint", 11), 1);
  EXPECT_EQ(count("sound", 77), 1);

  // The player is sent to the home's fridge in the kitchen: round the walls through the
  // doorway, pays 10 and eats.
  MapObject* fridge = find(kFridge);
  ASSERT_NE(fridge, nullptr);
  EXPECT_GE(fridge->findBestUsePoint(player->getX(), player->getY(), true, player), 0);
  const int32_t money = state->getMoney();
  game->performAction(kSnack, fridge, 0, 0);
  EXPECT_EQ(player->getCurrentAction(), kSnack);
  const size_t snackFrom = trace.size();
  play(30000, [&] { return idle(player); });
  EXPECT_EQ(state->getMoney(), money - 10);
  EXPECT_GE(count("sound", 70), 1);  // eating
  bool throughDoorway = false;
  for (size_t i = snackFrom; i < trace.size(); ++i)
    if (trace[i].people[0].tileY == -2 && (trace[i].people[0].tileX == 1 || trace[i].people[0].tileX == 2))
      throughDoorway = true;
  EXPECT_TRUE(throughDoorway);
  EXPECT_GE(player->getTileX(), 2);  // in the kitchen

  // A floor tap in the living room sends the player back there. The walls facing the
  // camera come down as the world updates under it.
  auto aim = [&] {
    world.setCameraTargetX(ZibWorld::tileCenterX(0) / 65536.0f);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(ZibWorld::tileCenterY(-1) / 65536.0f);
    world.setCameraPitch(60);
    world.setCameraYaw(0);
    world.setCameraDistance(450);
    world.updateCameraTransform();
  };
  aim();
  for (int32_t t = 0; t < 3000; t += kFrame) world.update(kFrame);
  aim();
  midp::array<int32_t> at(3), ground(4);
  world.worldToScreen(at, ZibWorld::tileCenterX(-2), 0, ZibWorld::tileCenterY(0));
  world.screenToGround(ground, at[0], at[1]);
  game->setPickMask(0);  // the floor, not the sofa or a person
  game->onMapTap(at[0], at[1]);
  EXPECT_EQ(player->getCurrentAction(), WALKTO);
  play(20000, [&] { return idle(player); });
  EXPECT_EQ(player->getTileX(), ground[0] >> 21);
  EXPECT_EQ(player->getTileY(), ground[2] >> 21);

  // A bath: postures 0, 12, 13, 12, 0.
  MapObject* bath = nullptr;
  for (int32_t tx = -4; tx <= 1 && !bath; ++tx)
    for (int32_t f = 0; f < 4 && !bath; ++f) {
      if (game->findObjectCoveringTile(tx, -3)) continue;
      bath = game->createMapObjectOnTile(kBath, tx, 0, -3, f, -1);
      if (bath && bath->findBestUsePoint(player->getX(), player->getY(), true, player) < 0) {
        game->removeMapObject(bath);
        bath = nullptr;
      }
    }
  ASSERT_NE(bath, nullptr);
  game->performAction(kHaveBath, bath, 0, 0);
  std::vector<int32_t> postures{player->getPosture()};
  play(40000, [&] {
    if (postures.back() != player->getPosture()) postures.push_back(player->getPosture());
    return idle(player);
  });
  EXPECT_EQ(postures, (std::vector<int32_t>{0, 12, 13, 12, 0}));

  // The living-room lamp follows its room: on while someone is in it, off when it empties.
  Room* living = lamp->getRoom();
  ASSERT_NE(living, nullptr);
  EXPECT_EQ(lamp->hasStateFlag(MapObject::STATE_ON), living->getOccupantCount() > 0);

  // The characters follow their wants: Ruth (bladder) finds a toilet in the bathroom (the
  // home's own is broken) and uses it; Tom looks for company.
  ASSERT_NE(placeReachable(kToilet, ruth, 4, 0, 5, 1), nullptr);
  ruth->clearWants();
  ruth->addWants(0x10);
  tom->clearWants();
  tom->addWants(MapObjectZib::WANT_COMPANY);
  const size_t wantsFrom = trace.size();
  bool ruthUsedToilet = false;
  play(60000, [&] {
    if (ruth->getCurrentAction() == kUseToilet || ruth->getCurrentAction() == kUseToilet + 1) ruthUsedToilet = true;
    return ruthUsedToilet && idle(ruth);
  });
  EXPECT_TRUE(ruthUsedToilet);

  // The bathroom door opens as Ruth walks through it and closes behind her.
  ruth->startAction(WALKTO, nullptr, ZibWorld::tileCenterX(3), ZibWorld::tileCenterY(-2));
  play(20000, [&] { return idle(ruth); });
  doorStates.clear();
  ruth->startAction(WALKTO, nullptr, ZibWorld::tileCenterX(4), ZibWorld::tileCenterY(1));
  play(20000, [&] { return idle(ruth); });
  play(3000, [] { return false; });
  EXPECT_EQ(ruth->getTileY(), 1);
  bool opened = false, closedAfter = false;
  for (int32_t d : doorStates) {
    if (d == 1 || d == 2) opened = true;
    if (opened && (d == 0 || d == 3)) closedAfter = true;
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(closedAfter);
  // The lamp was on whenever the trace saw someone in the living room and off otherwise.
  for (size_t i = wantsFrom; i < trace.size(); ++i) {
    bool someone = false;
    for (const auto& p : trace[i].people) someone |= world.getRoomIndexAt(p.tileX, p.tileY) == lamp->getRoomIndex();
    EXPECT_EQ(trace[i].lampOn, someone) << "second " << trace[i].second;
  }

  // Tom and Ruth chat: Tom walks over, they pair and both talk.
  tom->clearWants();
  ruth->clearWants();
  tom->startAction(CHAT, ruth, 0, 0);
  bool ruthTalked = false;
  play(20000, [&] {
    ruthTalked |= ruth->getCurrentAction() == CHAT;
    return false;
  });
  EXPECT_EQ(tom->getPartnerSlot(), RUTH);
  EXPECT_EQ(ruth->getPartnerSlot(), TOM);
  EXPECT_GE(tom->getCompletedActionCount(), 1);
  EXPECT_TRUE(ruthTalked);
}

}  // namespace playedstretch
