// The player's buffs on the map: the coffee rule, what the scene is told when a buff
// starts, the person's speed flags, and the events of buffs that run out.
#include <gtest/gtest.h>

#include "LifeTestSupport.h"

using namespace lifetest;

namespace {
void calmAllNeeds(ZibState& s) {
  const int32_t calm[6] = {60, 50, 60, 60, 60, 60};
  for (int32_t i = 0; i < 6; ++i) s.setNeed(i, fx(calm[i]));
}

class MapZibBuffsTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    world.prepareWorldHouse(0);
    player = static_cast<MapObjectZib*>(game->createMapObject(MapObject::TYPE_PLAYER, ZibWorld::tileCenterX(-3), 0,
                                                               ZibWorld::tileCenterY(0), 0, 0));
    ASSERT_NE(player, nullptr);
    game->setActiveZib(player);
    for (int32_t s = 0; s < 6; ++s) state->setBuffSlot(s, -1);
    calmAllNeeds(*state);
    game->clearRequests();
  }
  int32_t lastOf(const char* what, int32_t field) const {
    int32_t v = -1;
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == what) v = field == 0 ? r.a : r.b;
    return v;
  }
  MapObjectZib* player = nullptr;
};

// Energy 90 qualifies ENERGIZED (3); while the active person drinks coffee (step kind 54)
// it becomes CAFFEINATED (6) instead, which makes the person faster until it ends.
TEST_F(MapZibBuffsTest, DrinkingCoffeeTurnsEnergizedIntoCaffeinated) {
  state->setNeed(NEED_ENERGY, fx(90));
  player->executeAction(54);
  ASSERT_EQ(player->getStepKind(), 54);
  ASSERT_TRUE(state->updateBuffs(0));
  EXPECT_GE(state->findBuff(6), 0);
  EXPECT_EQ(state->findBuff(3), -1);
  EXPECT_TRUE(player->hasStateFlag(MapObject::STATE_FAST));
  // The coffee is finished; the caffeine lasts and its timer restarts while energy holds.
  player->executeAction(0);
  int32_t slot = state->findBuff(6);
  EXPECT_FALSE(state->updateBuffs(5000));
  EXPECT_EQ(state->getBuffTimer(slot), 0);
  state->removeBuff(6);
  EXPECT_FALSE(player->hasStateFlag(MapObject::STATE_FAST));

  // Without coffee the same energy gives ENERGIZED.
  ASSERT_TRUE(state->updateBuffs(0));
  EXPECT_GE(state->findBuff(3), 0);
  EXPECT_EQ(state->findBuff(6), -1);
}

// Starting buffs tells the scene: starving shows message 2917, seven others a hint each;
// the person takes the slow and smelly flags of its buffs.
TEST_F(MapZibBuffsTest, StartingBuffsShowTheirMessageOrHintAndMarkThePerson) {
  struct Case {
    int32_t buff, hint, flag;
  } cases[] = {{1, 14, 0},  {4, 15, MapObject::STATE_SLOW}, {5, 16, MapObject::STATE_SLOW}, {10, 17, 0},
               {9, 18, MapObjectZib::STATE_SMELLY}, {11, 19, 0}, {12, 20, 0}, {7, -1, MapObject::STATE_SLOW}};
  for (const Case& c : cases) {
    game->clearRequests();
    state->setBuffSlot(0, c.buff);
    EXPECT_EQ(lastOf("hint", 0), c.hint) << c.buff;
    if (c.flag) {
      EXPECT_TRUE(player->hasStateFlag(c.flag)) << c.buff;
    }
    state->setBuffSlot(0, -1);
    if (c.flag) {
      EXPECT_FALSE(player->hasStateFlag(c.flag)) << c.buff;
    }
  }
  game->clearRequests();
  state->setBuffSlot(1, 2);
  EXPECT_EQ(lastOf("message", 0), 2917);
  EXPECT_EQ(lastOf("message", 1), 2491);
  EXPECT_EQ(requestCount("hint"), 0);
}

// Buffs that run out while their condition holds: the bladder gives way (the person
// stops and starts BLADDERFAILURE), exhaustion makes it pass out, starvation shows
// notice 2918.
TEST_F(MapZibBuffsTest, ExpiringBuffsMakeTheActivePersonReact) {
  player->startAction(111 /* WALKTO */, nullptr, ZibWorld::tileCenterX(0), ZibWorld::tileCenterY(2));
  ASSERT_EQ(player->getMode(), MapObjectZib::MODE_WALKING);
  state->setNeed(NEED_BLADDER, fx(10));
  ASSERT_TRUE(state->updateBuffs(0));  // BURSTING, 40 s
  EXPECT_FALSE(state->updateBuffs(40000));
  EXPECT_TRUE(state->updateBuffs(1));
  EXPECT_EQ(player->getCurrentAction(), 4);
  EXPECT_NE(player->getMode(), MapObjectZib::MODE_WALKING);
  EXPECT_EQ(player->getCompletedActionCount(), 0);  // the walk was cut short

  calmAllNeeds(*state);
  state->setNeed(NEED_ENERGY, fx(5));
  ASSERT_TRUE(state->updateBuffs(0));  // EXHAUSTED, 30 s
  EXPECT_TRUE(state->updateBuffs(30001));
  EXPECT_EQ(player->getCurrentAction(), 9);
  EXPECT_GE(state->findBuff(4), 0);
  EXPECT_TRUE(player->hasStateFlag(MapObject::STATE_SLOW));

  calmAllNeeds(*state);
  for (int32_t s = 0; s < 6; ++s) state->setBuffSlot(s, -1);
  state->setNeed(NEED_HUNGER, fx(5));
  ASSERT_TRUE(state->updateBuffs(0));
  ASSERT_TRUE(state->updateBuffs(0));  // STARVING, 60 s
  EXPECT_EQ(requestCount("notice"), 0);
  EXPECT_TRUE(state->updateBuffs(60001));
  EXPECT_EQ(lastOf("notice", 0), 2918);
  // The buff stays, expired: each later pass while still starving tells it again; once fed
  // above the line it ends without a word.
  const int32_t slot = state->findBuff(2);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(state->getBuffTimer(slot), 60000);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(5));
  EXPECT_TRUE(state->updateBuffs(3000));
  EXPECT_EQ(requestCount("notice"), 2);
  state->setNeed(NEED_HUNGER, fx(40));
  state->updateBuffs(16);
  EXPECT_EQ(state->findBuff(2), -1);
  EXPECT_EQ(requestCount("notice"), 2);
  // Starving again later is told again.
  state->setNeed(NEED_HUNGER, fx(5));
  for (int32_t pass = 0; pass < 8 && state->findBuff(2) < 0; ++pass) state->updateBuffs(0);
  ASSERT_GE(state->findBuff(2), 0);
  EXPECT_TRUE(state->updateBuffs(60001));
  EXPECT_EQ(requestCount("notice"), 3);
}
}  // namespace
