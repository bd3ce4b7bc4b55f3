// Needs, buffs, moods and the tick that drives them.
#include <set>

#include "LifeTestSupport.h"

using namespace lifetest;

namespace {

// Sets every need so that no buff of the sample data qualifies.
void calmNeeds(ZibState& s) {
  const int32_t calm[6] = {60, 50, 60, 60, 60, 60};
  for (int32_t i = 0; i < 6; ++i) s.setNeed(i, fx(calm[i]));
}

}  // namespace

TEST_F(SampleStateTest, NeedsStepTwiceASecondAtHalfTheirRate) {
  const int32_t hunger = fx(80), step = -16384 >> 1;  // base rate -0.25 per step, halved
  state->updateNeeds(500);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), hunger);  // 500 is not yet a step
  state->updateNeeds(1);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), hunger + step);
  state->updateNeeds(1200);  // one step however long the call; 701 ms carry over
  EXPECT_EQ(state->getNeed(NEED_HUNGER), hunger + 2 * step);
  state->updateNeeds(16);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), hunger + 3 * step);
  state->updateNeeds(16);  // 233 ms left: no step
  EXPECT_EQ(state->getNeed(NEED_HUNGER), hunger + 3 * step);
  // A bonus rate adds to the step; a buff's rate change scales the base.
  state->setNeedRate(NEED_ENERGY, fx(1));
  int32_t energy = state->getNeed(NEED_ENERGY);
  state->updateNeeds(501);
  EXPECT_EQ(state->getNeed(NEED_ENERGY), energy + ((-8192 + 65536) >> 1));
}

TEST_F(SampleStateTest, ChangesAreClampedButSetNeedIsNot) {
  state->setNeed(NEED_HUNGER, fx(40));
  state->changeNeed(NEED_HUNGER, fx(-150));
  EXPECT_EQ(state->getNeed(NEED_HUNGER), 0);
  state->setNeed(NEED_HUNGER, fx(90));
  state->changeNeed(NEED_HUNGER, fx(30));
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(100));
  state->setNeed(NEED_ENERGY, fx(120));
  EXPECT_EQ(state->getNeed(NEED_ENERGY), fx(120));
  state->changeNeed(NEED_ENERGY, 0);
  EXPECT_EQ(state->getNeed(NEED_ENERGY), fx(100));
  state->setNeed(NEED_HUNGER, fx(20));
  state->setNeed(NEED_FUN, fx(10));
  EXPECT_EQ(state->getNeedWantMask(), 0x4 | 0x80) << "the wants a fridge and a pastime meet";
}

TEST(Needs, TraitsScaleChanges) {
  // Opposites removed so that a player may hold both traits of a pair.
  contentc::GameData d = sampleData();
  for (contentc::Trait& t : d.traits) t.opposite = -1;
  struct Case {
    std::vector<int32_t> traits;
    int32_t need;
    double amount, expected;
  };
  const Case cases[] = {
      {{0}, NEED_SOCIAL, 10, 12.5},   {{1}, NEED_SOCIAL, 10, 7.5},    {{0, 1}, NEED_SOCIAL, 10, 12.5},
      {{0}, NEED_SOCIAL, -10, -10},   {{2}, NEED_SOCIAL, -8, -10},    {{2, 9}, NEED_SOCIAL, -8, -12.5},
      {{3, 8}, NEED_SOCIAL, -16, -9}, {{4}, NEED_FUN, 8, 10},         {{5}, NEED_FUN, 8, 6},
      {{4, 15}, NEED_FUN, 8, 12.5},   {{14}, NEED_FUN, 8, 6},         {{10}, NEED_HUNGER, 8, 6},
      {{11}, NEED_HUNGER, 8, 10},     {{10}, NEED_HUNGER, -8, -8},    {{10}, NEED_BLADDER, -8, -6},
      {{11}, NEED_BLADDER, 8, 8},     {{13, 7}, NEED_HYGIENE, 16, 9}, {{12, 6}, NEED_HYGIENE, 16, 25},
      {{}, NEED_ENERGY, 10, 10},
  };
  for (const Case& c : cases) {
    AppEngine app;
    std::unique_ptr<ZibState> s = stateFrom(&app, compile(d));
    ASSERT_TRUE(s->isLoaded());
    for (int32_t t : c.traits) s->addPlayerTrait(t);
    s->setNeed(c.need, fx(50));
    s->changeNeed(c.need, fx(c.amount));
    EXPECT_EQ(s->getNeed(c.need), fx(50 + c.expected))
        << "need " << c.need << " amount " << c.amount << " first trait "
        << (c.traits.empty() ? -1 : c.traits[0]);
  }
}

TEST_F(SampleStateTest, NeedLevelsStartAndEndUntimedBuffs) {
  state->setNeed(NEED_HUNGER, fx(20));
  const int32_t dreamTimer = state->getWishOfferTimer();
  state->update(600);
  ASSERT_EQ(state->getBuffAt(0), 1);                 // HUNGRY
  EXPECT_EQ(state->getHoldRemaining(), 2500 - 600);  // started this tick, already counting
  EXPECT_EQ(state->getWishOfferTimer(), dreamTimer) << "the dreams ran in the tick that started a hold";
  EXPECT_EQ(state->getStayGoalTimer(1), -1);         // STAYFED's run is broken
  EXPECT_EQ(state->getMoodTextId(), 2477 + 4);       // hunger axis mildly low
  EXPECT_EQ(state->getMood(), fx(-20));
  state->setNeed(NEED_HUNGER, fx(60));
  int32_t energy = state->getNeed(NEED_ENERGY);
  state->update(3000);  // ends the hold, runs nothing
  EXPECT_FALSE(state->isHolding());
  EXPECT_EQ(state->getBuffAt(0), 1);
  EXPECT_EQ(state->getNeed(NEED_ENERGY), energy);
  state->update(16);
  EXPECT_EQ(state->findBuff(1), -1);
  EXPECT_EQ(state->getStayGoalTimer(1), state->getTime());  // a new run starts
  EXPECT_EQ(state->getBuffAt(0), 3);  // the same pass starts ENERGIZED (energy 90) in the freed slot
}

TEST_F(SampleStateTest, TimedBuffsExpireIntoFollowUpsAndEvents) {
  calmNeeds(*state);
  state->setNeed(NEED_FUN, fx(98));
  ASSERT_TRUE(state->updateBuffs(0));
  int32_t slot = state->findBuff(13);  // INSPIRED, 30 s, then CONTENT
  ASSERT_GE(slot, 0);
  EXPECT_FALSE(state->updateBuffs(30000));
  EXPECT_EQ(state->getBuffAt(slot), 13);
  EXPECT_FALSE(state->updateBuffs(1));  // a follow-up is no event: no hold
  EXPECT_EQ(state->getBuffAt(slot), 14);
  EXPECT_EQ(state->getBuffTimer(slot), 0);
  EXPECT_FALSE(state->buffConditionsHold(13));  // blocked while its follow-up is held
  EXPECT_EQ(state->getMoodTextId(), 2477 + 2);
  EXPECT_EQ(state->getMoodStrength(), fx(12));
  calmNeeds(*state);
  EXPECT_FALSE(state->updateBuffs(60001));  // CONTENT's condition never holds: it ends
  EXPECT_EQ(state->findBuff(14), -1);

  calmNeeds(*state);
  state->setNeed(NEED_BLADDER, fx(10));
  ASSERT_TRUE(state->updateBuffs(0));  // BURSTING, 40 s
  EXPECT_FALSE(state->updateBuffs(40000));
  EXPECT_TRUE(state->updateBuffs(1));  // the accident: relieved and ended
  EXPECT_EQ(state->getNeed(NEED_BLADDER), fx(60));
  EXPECT_EQ(state->findBuff(10), -1);

  calmNeeds(*state);
  state->setNeed(NEED_ENERGY, fx(5));
  ASSERT_TRUE(state->updateBuffs(0));  // EXHAUSTED, 30 s
  slot = state->findBuff(5);
  ASSERT_GE(slot, 0);
  EXPECT_TRUE(state->updateBuffs(30001));  // passes out and wakes groggy
  EXPECT_EQ(state->getBuffAt(slot), 4);
  calmNeeds(*state);
  EXPECT_FALSE(state->updateBuffs(120001));  // GROGGY's time runs out
  EXPECT_EQ(state->findBuff(4), -1);

  calmNeeds(*state);
  for (int32_t s = 0; s < 6; ++s) state->setBuffSlot(s, -1);
  state->setNeed(NEED_HUNGER, fx(5));
  ASSERT_TRUE(state->updateBuffs(0));  // HUNGRY first
  ASSERT_TRUE(state->updateBuffs(0));  // then STARVING, 60 s
  slot = state->findBuff(2);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(state->getMoodTextId(), 2477 + 5);  // hunger axis at -80: very low
  EXPECT_TRUE(state->updateBuffs(60001));       // starvation: stays, expired
  EXPECT_EQ(state->getBuffAt(slot), 2);
  EXPECT_EQ(state->getBuffTimer(slot), 60000);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(5));
}

// Starving is timed: a meal does not end it before its minute is up; at the minute's end a
// player fed above the line loses it without an event or a hold.
TEST_F(SampleStateTest, StarvingRunsItsMinuteAndEndsQuietlyOnceFed) {
  calmNeeds(*state);
  for (int32_t s = 0; s < 6; ++s) state->setBuffSlot(s, -1);
  state->setNeed(NEED_HUNGER, fx(5));
  ASSERT_TRUE(state->updateBuffs(0));  // HUNGRY
  ASSERT_TRUE(state->updateBuffs(0));  // STARVING
  const int32_t slot = state->findBuff(2);
  ASSERT_GE(slot, 0);
  state->updateBuffs(40000);
  state->setNeed(NEED_HUNGER, fx(40));  // a meal
  EXPECT_FALSE(state->updateBuffs(20000));
  EXPECT_EQ(state->getBuffAt(slot), 2) << "ended before its minute";
  EXPECT_EQ(state->getBuffTimer(slot), 60000);
  EXPECT_FALSE(state->updateBuffs(1));
  EXPECT_EQ(state->findBuff(2), -1);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(40));
}

TEST_F(SampleStateTest, SixSlotsAndRateFactors) {
  for (int32_t i = 0; i < 6; ++i) state->setNeed(i, fx(5));
  // Qualifying: 1, 2, 5, 7, 9, 10, 11, 12; one per pass, each pass holding.
  for (int32_t pass = 0; pass < 6; ++pass) ASSERT_TRUE(state->updateBuffs(0)) << pass;
  std::set<int32_t> held;
  for (int32_t s = 0; s < 6; ++s) held.insert(state->getBuffAt(s));
  EXPECT_EQ(held, (std::set<int32_t>{1, 2, 5, 7, 9, 10}));
  EXPECT_TRUE(state->updateBuffs(0));  // LONELY qualifies but finds no slot; still a hold
  EXPECT_EQ(state->findBuff(11), -1);
  // Fun's factor: 1.0 - 0.5 (STARVING) + 0.25 (TIRED).
  EXPECT_EQ(state->getNeedRateFactor(NEED_FUN), fx(0.75));
  for (int32_t b : {2, 7}) state->removeBuff(b);
  EXPECT_EQ(state->getNeedRateFactor(NEED_FUN), ONE);
}

TEST_F(SampleStateTest, CoffeeAndExclusions) {
  state->addBuff(6);  // CAFFEINATED
  int32_t slot = state->findBuff(6);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(state->getNeedRateFactor(NEED_ENERGY), fx(0.5));
  EXPECT_FALSE(state->updateBuffs(5000));  // energy 90 qualifies ENERGIZED: coffee goes on
  EXPECT_EQ(state->getBuffTimer(slot), 0);
  EXPECT_EQ(state->findBuff(3), -1);
  state->addBuff(3);  // energized the ordinary way ends the coffee
  EXPECT_EQ(state->findBuff(6), -1);
  EXPECT_EQ(state->getNeedRateFactor(NEED_ENERGY), ONE);
  state->addBuff(8);
  state->addBuff(9);  // smelly removes clean
  EXPECT_EQ(state->findBuff(8), -1);
  EXPECT_GE(state->findBuff(9), 0);
}

TEST_F(SampleStateTest, MoodFollowsTheHeldBuffs) {
  struct Case {
    std::vector<int32_t> buffs;
    int32_t mood;
    double strength;
  };
  const Case cases[] = {
      {{}, 3, 0},              // every axis 0
      {{1}, 4, -20},           // hunger axis mildly low
      {{2}, 5, -60},           // very low
      {{12}, 10, -25},         // fourth axis mildly low
      {{0}, 2, 15},            // good, weak
      {{0, 3, 8, 13}, 2, 30},  // largest axis 30
      {{1, 11}, 10, -25},      // two axes low: the lowest decides
      {{1, 7}, 4, -20},        // a tie: the first axis decides
  };
  for (const Case& c : cases) {
    for (int32_t s = 0; s < 6; ++s) state->setBuffSlot(s, -1);
    for (int32_t b : c.buffs) state->addBuff(b);
    EXPECT_EQ(state->getMoodTextId(), 2477 + c.mood) << c.buffs.size();
    EXPECT_EQ(state->getMoodStrength(), fx(c.strength)) << c.buffs.size();
  }
}

// The mood at the edges of its rule, from made-up buffs that put chosen totals on the
// four axes; only axes 0 and 1 are clamped to [-100, 100].
TEST(Moods, EdgesOfTheMoodRuleAndTheAxisClamps) {
  struct Case {
    int8_t axes[4];
    int32_t mood, strength;
    int32_t held[4];  // the axes as held
  };
  const Case cases[] = {
      {{-60, 0, -60, 80}, 5, -60, {-60, 0, -60, 80}},  // the first lowest axis decides
      {{-10, 5, 0, 11}, 2, 11, {-10, 5, 0, 11}},       // -10 is not low
      {{-11, 0, 0, 0}, 4, -11, {-11, 0, 0, 0}},
      {{0, -50, 0, 0}, 6, -50, {0, -50, 0, 0}},  // -50 is only mildly low
      {{0, 0, -51, 0}, 9, -51, {0, 0, -51, 0}},
      {{0, 0, 0, 75}, 1, 75, {0, 0, 0, 75}},  // 75 is not above 75
      {{0, 0, 0, 76}, 0, 76, {0, 0, 0, 76}},
      {{0, 0, 40, 0}, 2, 40, {0, 0, 40, 0}},
      {{0, 41, 0, 0}, 1, 41, {0, 41, 0, 0}},
      {{10, 0, 0, 0}, 3, 10, {10, 0, 0, 0}},  // neutral: nothing beyond 10 either way
      {{120, 120, 120, 120}, 0, 120, {100, 100, 120, 120}},
      {{-120, -120, -120, -120}, 9, -120, {-100, -100, -120, -120}},
  };
  contentc::GameData d = sampleData();
  const int32_t first = static_cast<int32_t>(d.buffs.size());
  for (const Case& c : cases) {
    contentc::Buff b;
    b.flags = 8;  // never started by the buff pass
    for (int16_t a = 0; a < 4; ++a)
      if (c.axes[a] != 0) b.moodEffects.push_back({a, c.axes[a]});
    d.buffs.push_back(b);
  }
  AppEngine app;
  std::unique_ptr<ZibState> state = stateFrom(&app, compile(d));
  ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    for (int32_t s = 0; s < 6; ++s) state->setBuffSlot(s, -1);
    state->addBuff(first + static_cast<int32_t>(k));
    for (int32_t a = 0; a < 4; ++a) EXPECT_EQ(state->getMoodAxis(a), fx(c.held[a])) << "case " << k << " axis " << a;
    EXPECT_EQ(state->getMoodTextId(), 2477 + c.mood) << "case " << k;
    EXPECT_EQ(state->getMoodStrength(), fx(c.strength)) << "case " << k;
  }
}

TEST_F(SampleStateTest, HoldPausesTheSlowSimulationButNotTheClock) {
  state->startUpdateHold();
  int32_t hunger = state->getNeed(NEED_HUNGER);
  state->update(2000);
  EXPECT_EQ(state->getTime(), 482);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), hunger);
  EXPECT_EQ(state->getHoldRemaining(), 500);
  state->startUpdateHold();  // restarted, not extended
  EXPECT_EQ(state->getHoldRemaining(), 2500);
  state->update(3000);
  EXPECT_EQ(state->getHoldRemaining(), 0);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), hunger);
  state->setRecentPartner(3);
  state->update(501);  // needs step; ENERGIZED starts and holds
  EXPECT_LT(state->getNeed(NEED_HUNGER), hunger);
  EXPECT_TRUE(state->isHolding());
  EXPECT_EQ(state->getRecentPartner(), 3);
  // Two ticks finish the hold; the partner is forgotten after ten unheld seconds.
  for (int i = 0; i < 11; ++i) state->update(1000);
  EXPECT_EQ(state->getRecentPartner(), 3);
  state->update(1000);
  EXPECT_EQ(state->getRecentPartner(), -1);
  // Play starts with fast-forward off, no recent partner and a fresh hold.
  state->setFastForward(true);
  state->setRecentPartner(3);
  state->resetTransientState();
  EXPECT_FALSE(state->isFastForward());
  EXPECT_EQ(state->getRecentPartner(), -1);
  EXPECT_EQ(state->getHoldRemaining(), 2500);
}

TEST_F(SampleStateTest, AGameDayOfNeedsBuffsAndMoods) {
  std::set<int32_t> started, ended;
  int32_t previous[6] = {-1, -1, -1, -1, -1, -1};
  const GameTables& t = state->getTables();
  for (int32_t tick = 0; tick < 36000; ++tick) {
    state->update(40);
    int32_t axes[4] = {0, 0, 0, 0};
    for (int32_t s = 0; s < 6; ++s) {
      int32_t b = state->getBuffAt(s);
      if (b != previous[s]) {
        if (previous[s] != -1) ended.insert(previous[s]);
        if (b != -1) started.insert(b);
        previous[s] = b;
      }
      if (b == -1) continue;
      for (int32_t k = 0; k < t.buffMoodAxes[b].length; ++k)
        axes[t.buffMoodAxes[b][k]] += fx(t.buffMoodAmounts[b][k]);
    }
    for (int32_t a = 0; a < 4; ++a)
      ASSERT_EQ(state->getMoodAxis(a), axes[a]) << "tick " << tick << " axis " << a;
    for (int32_t i = 0; i < 6; ++i) ASSERT_GE(state->getNeed(i), 0);
  }
  // Energy starts above 85 and falls: ENERGIZED comes and goes; hunger runs out, and the
  // starving buff stays once it has run its minute.
  EXPECT_TRUE(started.count(3) && ended.count(3));
  EXPECT_TRUE(started.count(1));
  EXPECT_TRUE(started.count(2) && !ended.count(2));
  EXPECT_EQ(state->getNeed(NEED_HUNGER), 0);
  EXPECT_NE(state->getMoodTextId(), 2477 + 3);  // not neutral with hunger at 0
}
