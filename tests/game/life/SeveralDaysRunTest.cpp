// Three game days played on a fixed seed, on 16 ms frames with the overlay painted after
// every update as the world's painting does. Each day: at home with the partner who moved
// in (a chat, a snack, the toilet, then a minute of free will), a visit to a town house
// where the player chats with its resident, and the night asleep in the home's bed with the
// clock moved on to the next morning. The log must show speech bubbles drawn, the lifetime
// wish's dream of meeting someone fulfilled, and no walk given up again and again for want
// of a way ("Can't get there").
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LifeTestSupport.h"
#include "game/life/LifeRules.h"
#include "host/foundation/Directories.h"
#include "support/TestSupport.h"

using namespace lifetest;

namespace severaldays {

constexpr int32_t kFrame = 16;
constexpr int32_t kFridge = 82, kToilet = 127, kBedCheap = 39;
constexpr int32_t kSnack = 131, kUseToilet = 124;
constexpr int32_t kCantGetThere = 2361;
constexpr int32_t kDays = 3;

class SeveralDaysRunTest : public BundleSceneTest {
 protected:
  void SetUp() override {
    BundleSceneTest::SetUp();
    if (HasFatalFailure()) return;
    app.setRandomSeed(23);
    world.resetForNewGame();
    game->setGameState(SceneGame::STATE_PLAY);
  }
  void TearDown() override {
    removeAllMapObjects();
    BundleSceneTest::TearDown();
  }
  // Shows house h (0: home) with the player and whoever is home, the camera over the middle.
  void enterHouse(int32_t h) {
    removeAllMapObjects();
    app.setCurrentHouse(h);
    ASSERT_TRUE(world.prepareWorldHouse(h));
    world.setViewport(0, 0, 480, 320);
    world.setCameraTargetX(ZibWorld::tileCenterX(0) / 65536.0f);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(ZibWorld::tileCenterY(0) / 65536.0f);
    world.setCameraYaw(35);
    world.setCameraPitch(45);
    world.setCameraDistance(450);
    world.updateCameraTransform();
    player = game->getPlayerZib();
    ASSERT_NE(player, nullptr);
    game->setActiveZib(player);
  }
  // Frames until done() or the time is up: the simulation tick, the map objects, then every
  // object's overlay. The scene's requests are read and let go each frame.
  template <class Done>
  void play(int32_t maxMs, Done done) {
    for (int32_t t = 0; t < maxMs; t += kFrame) {
      state->update(kFrame);
      game->updateMapObjects(kFrame);
      for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
        game->getMapObjects()->elementAt(i)->paintOverlay(nullptr);
      for (const SceneGame::Request& r : game->getRequests()) {
        if (r.what == "message" && r.a == kCantGetThere) ++cantGetThere;
        if (r.what == "goalComplete") goalsCompleted.push_back(r.a);
      }
      game->clearRequests();
      if (done()) return;
    }
  }
  bool idle(MapObjectZib* z) const { return z->getMode() == MapObjectZib::MODE_IDLE && z->getCurrentAction() == 0; }
  // The player's order, played until the player is idle again; whether the order ran.
  bool order(int32_t action, MapObject* target, int32_t maxMs = 60000) {
    game->performAction(action, target, 0, 0);
    bool ran = false;
    // The toilet's order becomes its standing variant for a man.
    const int32_t variant = action == kUseToilet ? kUseToilet + 1 : action;
    play(maxMs, [&] {
      ran |= player->getCurrentAction() == action || player->getCurrentAction() == variant;
      return ran && idle(player);
    });
    return ran;
  }
  // A person who lives in house h by the person table.
  int32_t residentOf(int32_t h) const {
    for (int32_t p = 1; p < state->getZibCount(); ++p)
      if (state->getZibHouse(p) == h) return p;
    return -1;
  }

  testsupport::LogCapture log;
  MapObjectZib* player = nullptr;
  int32_t cantGetThere = 0;
  std::vector<int32_t> goalsCompleted;
};

TEST_F(SeveralDaysRunTest, DaysAtHomeAndInTownShowBubblesFulfilADreamAndFindTheirWays) {
  // The lifetime wish whose dreams include meeting someone; Ruth has moved in.
  int32_t wish = -1;
  for (int32_t w = 0; w < state->getLifetimeWishCount() && wish < 0; ++w) {
    state->setLifetimeWish(w);
    if (state->getGoalWishMask(life::GOAL_MEETZIB) & state->getLifetimeWishMask()) wish = w;
  }
  ASSERT_GE(wish, 0) << "no lifetime wish counts meeting someone";
  state->setSocialFlag(RUTH, 0x2);
  state->addMoney(500 - state->getMoney());

  const int32_t visits[kDays] = {5, 6, 7};
  for (int32_t day = 0; day < kDays; ++day) {
    SCOPED_TRACE(testing::Message() << "day " << day << ", game minute " << state->getTime());
    enterHouse(0);
    if (HasFatalFailure()) return;
    MapObjectZib* ruth = game->findZibByIndex(RUTH);
    if (!ruth) ruth = placeZib(RUTH, -1, -1);
    EXPECT_TRUE(order(CHAT, ruth)) << "the chat with Ruth";
    MapObject* fridge = find(kFridge);
    MapObject* toilet = find(kToilet);
    ASSERT_TRUE(fridge && toilet);
    EXPECT_TRUE(order(kSnack, fridge));
    EXPECT_TRUE(order(kUseToilet, toilet));
    play(60000, [] { return false; });  // free will for a minute

    // A visit to a town house and a chat with whoever lives there.
    const int32_t house = visits[day];
    enterHouse(house);
    if (HasFatalFailure()) return;
    const int32_t host = residentOf(house);
    ASSERT_GE(host, 0);
    MapObjectZib* resident = game->findZibByIndex(host);
    if (!resident) resident = placeZib(host, player->getTileX() + 1, player->getTileY());
    EXPECT_TRUE(order(CHAT, resident)) << "the chat with person " << host;
    play(60000, [] { return false; });

    // The night in the home's bed, to the next morning.
    enterHouse(0);
    if (HasFatalFailure()) return;
    MapObject* bed = find(kBedCheap);
    ASSERT_NE(bed, nullptr);
    ASSERT_TRUE(player->occupy(bed, 0) || player->occupy(bed, 1));  // Ruth may sleep on one side
    player->sleep(bed);
    play(5000, [] { return false; });
    advanceTo(480 + (state->getDayNumber() + 1) * 1440);  // 8:00, the next day
  }

  EXPECT_GE(state->getDayNumber(), kDays);
  // Bubbles over persons were drawn, the dream was fulfilled and the run never reported a
  // walk it could not make.
  int32_t bubbles = 0;
  for (const std::string& line : log.lines())
    bubbles += line.find("overlay: bubble") != std::string::npos;
  EXPECT_GE(bubbles, 2 * kDays) << log.joined();
  EXPECT_TRUE(log.contains("dream " + std::to_string(life::GOAL_MEETZIB) + " fulfilled")) << log.joined();
  EXPECT_TRUE(app.isDreamFulfilled(life::GOAL_MEETZIB));
  EXPECT_NE(std::find(goalsCompleted.begin(), goalsCompleted.end(), life::GOAL_MEETZIB), goalsCompleted.end());
  EXPECT_EQ(cantGetThere, 0);
  int32_t givenUp = 0;
  for (const std::string& line : log.lines()) givenUp += line.find("no way there") != std::string::npos;
  EXPECT_LE(givenUp, 2) << "free will keeps giving up walks";
}

}  // namespace severaldays
