// Clock, money, the daily schedule and the tick's timing.
#include "LifeTestSupport.h"
#include "support/TestSupport.h"

using namespace lifetest;

TEST_F(SampleStateTest, ClockTurnsWholeSecondsIntoMinutes) {
  state->advanceClock(999);
  state->advanceClock(1);
  EXPECT_EQ(state->getTime(), 480);  // exactly 1000 ms is not yet a minute
  state->advanceClock(1);
  EXPECT_EQ(state->getTime(), 481);
  EXPECT_EQ(state->getClockRemainder(), 1);
  state->advanceClock(65431);
  EXPECT_EQ(state->getTime(), 546);
  EXPECT_EQ(state->getClockRemainder(), 432);
  state->advanceClock((1919 - 546) * 1000 - 432 + 1);
  EXPECT_EQ(state->getTime(), 1919);
  EXPECT_EQ(state->getDayNumber(), 0);
  EXPECT_EQ(state->getMinuteOfDay(), 479);
  state->advanceClock(1000);
  EXPECT_EQ(state->getTime(), 1920);
  EXPECT_EQ(state->getDayNumber(), 1);
  EXPECT_EQ(state->getDayOfWeek(), 1);
}

TEST_F(SampleStateTest, MoneyIsCappedSpendingTotalledAndGoalsCompleted) {
  state->setLifetimeWish(4);  // its goals are 61, 62 and 63
  state->addMoney(-50);
  EXPECT_EQ(state->getMoney(), 650);
  EXPECT_EQ(state->getMoneySpent(), 50);
  EXPECT_EQ(state->getLifetimeGoalBits(), 0);
  state->addMoney(4000);
  EXPECT_EQ(state->getLifetimeGoalBits(), 0);  // 4650: only the 1000 goal, not in this dream
  EXPECT_FALSE(app.isDreamFulfilled(61));
  state->addMoney(1000000);
  EXPECT_EQ(state->getMoney(), 999999);
  EXPECT_EQ(state->getLifetimeGoalBits(), 1);  // MATERIALISTIC_KRENITS, the dream's first goal
  EXPECT_TRUE(app.isDreamFulfilled(61));
  EXPECT_EQ(state->getMoneySpent(), 50);
}

// The game scene ticks once per frame with the frame time, 16 times as much under
// fast-forward: a repeating 40 ms frame timer on the virtual clock.
class TickTimingTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    state = stateFrom(&app, compile(sampleData()));
    ASSERT_TRUE(state->isLoaded());
    frame = loop().scheduleTimer(std::chrono::milliseconds(40), true, [this](host::Timer&) {
      int32_t ms = state->isFastForward() ? 40 * 16 : 40;
      state->update(ms);
      tickMs += ms;
    });
  }
  void TearDown() override {
    if (frame) frame->invalidate();
    VirtualLoopTest::TearDown();
  }
  // Every tick millisecond is either a passed minute or still in the remainder.
  void expectClockAccountsFor(int64_t ms) {
    EXPECT_EQ(static_cast<int64_t>(state->getTime() - 480) * 1000 + state->getClockRemainder(), ms);
    EXPECT_GT(state->getClockRemainder(), 0);
    EXPECT_LE(state->getClockRemainder(), 1000);
  }
  AppEngine app;
  std::unique_ptr<ZibState> state;
  int64_t tickMs = 0;
  host::TimerRef frame;
};

TEST_F(TickTimingTest, OneMinutePerSecondAndSixteenUnderFastForward) {
  advanceMs(60000);
  EXPECT_EQ(tickMs, 60000);
  EXPECT_EQ(state->getTime(), 480 + 59);  // the 60th minute waits for the next tick
  expectClockAccountsFor(tickMs);
  state->setFastForward(true);
  advanceMs(60000);
  EXPECT_EQ(tickMs, 60000 + 16 * 60000);
  EXPECT_EQ(state->getTime(), 480 + 1019);
  expectClockAccountsFor(tickMs);
}

TEST_F(TickTimingTest, AGameDayOfTicks) {
  advanceMs(1440 * 1000);
  EXPECT_EQ(state->getTime(), 480 + 1439);
  EXPECT_EQ(state->getDayNumber(), 0);
  expectClockAccountsFor(tickMs);
  // The day's first tick drew a job offer: -1 or one of the careers but the last.
  EXPECT_GE(state->getJobOffer(), -1);
  EXPECT_LT(state->getJobOffer(), state->getCareerCount() - 1);
  EXPECT_LT(state->getJobOfferTimer(), 1440000);
  for (int32_t i = 0; i < state->getNeedCount(); ++i) {
    EXPECT_LT(state->getNeed(i), state->getTables().needInitialValues[i]) << "need " << i;
    EXPECT_GE(state->getNeed(i), 0);
  }
}

TEST_F(SampleStateTest, WakeUpTimes) {
  state->setNeed(NEED_ENERGY, fx(100));
  EXPECT_EQ(state->computeWakeUpTime(0, false), 480);  // rested: at once
  state->setNeed(NEED_ENERGY, 0);
  EXPECT_EQ(state->computeWakeUpTime(0, false), 480 + 600);
  state->setNeed(NEED_ENERGY, fx(50));
  EXPECT_EQ(state->computeWakeUpTime(0, false), 480 + 300);
  EXPECT_EQ(state->computeWakeUpTime(0, true), 480 + 600);  // a long sleep is fixed
  // Person 5 has no job: always 600 minutes.
  EXPECT_EQ(state->computeWakeUpTime(5, false), 480 + 600);
  // Person 1 starts at 16:00 on weekdays 2 to 6: on day 0 that is beyond a day away.
  EXPECT_EQ(state->getNextWorkStart(1, 480), 2 * 1440 + 960);
  EXPECT_EQ(state->computeWakeUpTime(1, false), 480 + 600);
  // On day 2 at 08:00, the hour before 16:00 comes first.
  state->advanceClock(2 * 1440 * 1000 + 1);
  EXPECT_EQ(state->computeWakeUpTime(1, false), 2 * 1440 + 900);
  EXPECT_EQ(state->getWakeUpMinute(0), 480);
  state->addPlayerTrait(10);  // LAZY
  EXPECT_EQ(state->getWakeUpMinute(0), 540);
  state->addPlayerTrait(11);  // ACTIVE replaces its opposite
  EXPECT_EQ(state->getWakeUpMinute(0), 420);
  EXPECT_EQ(state->findTrait(0, 10), -1);
}

TEST_F(SampleStateTest, SleepingAtHalfPastElevenBeforeAnEightOClockShift) {
  state->setCareer(1, 0);  // 08:00 to 16:00 on weekdays 1 to 5, hired on weekday 0
  EXPECT_EQ(state->getHireWeekday(), 0);
  state->advanceClock((1410 - 480) * 1000 + 1);
  ASSERT_EQ(state->getTime(), 1410);
  state->setNeed(NEED_ENERGY, fx(10));
  EXPECT_EQ(state->getNextWorkStart(0, 1410), 1440 + 480);
  EXPECT_EQ(state->computeWakeUpTime(0, false), 1440 + 420);  // 07:00 at the latest
}

// Only an hour-before-the-shift still ahead cuts a sleep short; a sleep begun later (in
// that hour or once the shift has begun) runs its length, capped by the next shift instead.
TEST_F(SampleStateTest, OnlyTheHourBeforeAShiftStillAheadCutsASleepShort) {
  state->setCareer(1, 0);  // 08:00 to 16:00 on weekdays 1 to 5, hired on weekday 0
  state->setNeed(NEED_ENERGY, fx(10));  // an ordinary sleep of 540 minutes, a long one of 600
  struct Row {
    int32_t minute, wake, longWake;  // on day 1
  } rows[] = {{360, 420, 420},       {420, 420 + 540, 420 + 600}, {450, 450 + 540, 450 + 600},
              {479, 479 + 540, 479 + 600}, {510, 510 + 540, 510 + 600}, {570, 570 + 540, 570 + 600},
              {1400, 1440 + 420, 1440 + 420}};
  for (const Row& r : rows) {
    state->advanceClock((1440 + r.minute - state->getTime()) * 1000 + 1);
    ASSERT_EQ(state->getTime(), 1440 + r.minute);
    EXPECT_EQ(state->computeWakeUpTime(0, false), 1440 + r.wake) << "at minute " << r.minute;
    EXPECT_EQ(state->computeWakeUpTime(0, true), 1440 + r.longWake) << "long sleep at minute " << r.minute;
  }
  // Person 1 starts at 16:00 on weekdays 2 to 6: at 15:30 on day 2 it sleeps its 600 minutes.
  state->advanceClock((2 * 1440 + 930 - state->getTime()) * 1000 + 1);
  EXPECT_EQ(state->computeWakeUpTime(1, false), 2 * 1440 + 930 + 600);
}

TEST_F(SampleStateTest, NextWorkStartSkipsTheHireDayAndStartedShifts) {
  state->advanceClock((1440 + 300 - 480) * 1000 + 1);  // day 1, 05:00
  state->setCareer(1, 0);
  EXPECT_EQ(state->getHireWeekday(), 1);
  EXPECT_EQ(state->getNextWorkStart(0, state->getTime()), 2 * 1440 + 480);  // not on the day of hiring
  EXPECT_EQ(state->getNextWorkStart(2, state->getTime()), 1440 + 510);      // person 2 works today at 08:30
  EXPECT_EQ(state->getNextWorkStart(2, 1440 + 600), 1440 + 510 + 1440);     // today's shift has begun
}

TEST(Schedule, NoWorkDaysMeansSixDaysAhead) {
  AppEngine app;
  contentc::GameData d = sampleData();
  d.careers[1].levels[1].workDays = 0;  // person 2's level
  std::unique_ptr<ZibState> state = stateFrom(&app, compile(d));
  ASSERT_TRUE(state->isLoaded());
  EXPECT_EQ(state->getNextWorkStart(2, 480), 6 * 1440 + 510);
}

TEST_F(SampleStateTest, WorkShiftSkipsToItsEndAndTiresThePlayer) {
  state->setCareer(2, 1);  // 22:00 to 02:00
  state->advanceClock((1320 - 480) * 1000 + 1);
  state->setNeed(NEED_BLADDER, fx(30));
  state->setNeed(NEED_ENERGY, fx(60));
  state->doWorkShift();
  EXPECT_EQ(state->getTime(), 1320 + 240);
  EXPECT_EQ(state->getNeed(NEED_ENERGY), fx(20));
  EXPECT_EQ(state->getNeed(NEED_HYGIENE), fx(55));
  EXPECT_EQ(state->getNeed(NEED_FUN), fx(45));
  EXPECT_EQ(state->getNeed(NEED_BLADDER), fx(80));  // below 35: relieved at work
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(60));
  EXPECT_EQ(state->getHoldRemaining(), 2500);
  // A culinary shift leaves hunger alone; a full bladder loses 15.
  state->setCareer(0, 0);
  state->doWorkShift();
  EXPECT_EQ(state->getMinuteOfDay(), 900);
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(60));
  EXPECT_EQ(state->getNeed(NEED_BLADDER), fx(65));
}

TEST_F(SampleStateTest, SleepSkipsToTheWakeTimeAndRestores) {
  state->setNeed(NEED_HYGIENE, fx(90));
  EXPECT_TRUE(state->updateBuffs(0));  // ENERGIZED (energy 90)
  EXPECT_TRUE(state->updateBuffs(0));  // CLEAN (hygiene 90): shields hygiene
  ASSERT_GE(state->findBuff(8), 0);
  state->setNeed(NEED_ENERGY, fx(30));
  state->sleepUntil(480 + 420);
  EXPECT_EQ(state->getTime(), 900);
  EXPECT_EQ(state->getNeed(NEED_ENERGY), fx(100));
  EXPECT_EQ(state->getNeed(NEED_BLADDER), fx(75));
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(60));
  EXPECT_EQ(state->getNeed(NEED_HYGIENE), fx(90));
  EXPECT_TRUE(state->isHolding());
  // A wake time already past leaves the clock where it is: the remainder never turns
  // negative, which no save could be read back with.
  state->advanceClock(500);
  state->sleepUntil(880);
  EXPECT_EQ(state->getTime(), 900);
  EXPECT_EQ(state->getClockRemainder(), 500);
}
