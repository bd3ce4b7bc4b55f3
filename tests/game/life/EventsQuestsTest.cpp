// Random events (possibility, rolls, effects), quests (offers, spacing, one per giver,
// conditions, hand-in) and the persistent object data table.
#include "LifeTestSupport.h"

using namespace lifetest;

// Named, not anonymous: in a unity build the tests outside it derive from its fixture.
namespace eventsqueststest {

// These are row numbers in the sample event table, so the tests that use them depend on the order
// of its events.
constexpr int32_t STORM = 0, BIRTHDAY = 1, LOTTERY = 2;  // plain, promotion, demotion and firing

// Puts a scripted random source under the game state, so a test chooses the value of each draw and
// can count the draws. Requests the state makes of the game are then read back through last and
// requestCount.
class EventsQuestsTest : public GameSceneTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because it creates the state that the next line
    // dereferences.
    GameSceneTest::SetUp();
    random.attach(*state);
  }
  // Walks the whole request list without stopping, so a later match replaces an earlier one and
  // the newest is returned, or null when none matches. The pointer refers to an element of the
  // game's list, so fetch it again after calls that may add requests.
  const SceneGame::Request* last(const char* what) const {
    const SceneGame::Request* found = nullptr;
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == what) found = &r;
    return found;
  }
  // Hands out its values in order, one per draw, while draws counts how many were taken.
  ScriptedRandom random;
};

}  // namespace eventsqueststest

using namespace eventsqueststest;

// ---- events --------------------------------------------------------------------------

TEST_F(EventsQuestsTest, APromotionNeedsRoomAboveAndADemotionRoomBelow) {
  // With at least three levels, 0, 1 and top are distinct, so level 1 has room both above and
  // below it.
  int32_t top = state->getCareerLevelCount(0) - 1;
  ASSERT_GE(top, 2);
  // Only career rows at an end of the ladder lose an event: level 0 rules out the demotion and the
  // top level rules out the promotion. The plain event stays possible throughout.
  struct Row {
    int32_t career, level;
    bool storm, birthday, lottery;
  } rows[] = {
      {-1, 0, true, true, true},  // without a career everything is possible
      {0, 0, true, true, false},
      {0, 1, true, true, true},
      {0, top, true, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "career " << r.career << " level " << r.level);
    state->setCareer(r.career, r.level);
    EXPECT_EQ(state->isEventPossible(STORM), r.storm);
    EXPECT_EQ(state->isEventPossible(BIRTHDAY), r.birthday);
    EXPECT_EQ(state->isEventPossible(LOTTERY), r.lottery);
  }
  // Drawn at level 0, the demotion event is passed over.
  state->setCareer(0, 0);
  // Each draw names an event row. The two LOTTERY draws are rejected and drawn again, and the
  // third is taken, which makes three draws.
  random.values = {LOTTERY, LOTTERY, BIRTHDAY};
  EXPECT_EQ(state->pickRandomEvent(), BIRTHDAY);
  EXPECT_EQ(random.draws, 3);
}

// A roll below the threshold gives the first outcome of the chosen pair, otherwise the second:
// choice A leads to 0 or 1, choice B to 2 or 3. With chanceA 40, roll 39 gives 0 and roll 40 gives
// 1; with chanceB 60, roll 59 gives 2 and roll 60 gives 3.
TEST(Events, ChoicesRollAgainstTheirThresholds) {
  contentc::GameData data = sampleData();
  // Events 0 and 1 pin the ends of the range: a chance of 0 fails even on roll 0, and a chance of
  // 100 succeeds even on roll 99. The data is edited before compiling, so this test builds its own
  // state instead of using the fixture.
  data.events[0].chanceA = 0;
  data.events[0].chanceB = 0;
  data.events[1].chanceA = 100;
  data.events[1].chanceB = 100;
  data.events[2].chanceA = 40;
  data.events[2].chanceB = 60;
  AppEngine app;
  auto state = stateFrom(&app, compile(data));
  ASSERT_TRUE(state->isLoaded());
  ScriptedRandom random;
  random.attach(*state);
  struct Row {
    int32_t event, choiceA, roll, outcome;
  } rows[] = {
      {0, 1, 0, 1},  {0, 1, 99, 1}, {1, 1, 0, 0},  {1, 1, 99, 0}, {2, 1, 39, 0}, {2, 1, 40, 1},
      {0, 0, 0, 3},  {0, 0, 99, 3}, {1, 0, 0, 2},  {1, 0, 99, 2}, {2, 0, 59, 2}, {2, 0, 60, 3},
  };
  for (const Row& r : rows) {
    random.values = {r.roll};
    EXPECT_EQ(state->rollEventOutcome(r.event, r.choiceA), r.outcome)
        << "event " << r.event << (r.choiceA ? " A" : " B") << " roll " << r.roll;
  }
}

// Applies the same outcomes first without a career and then with one. The second half proves that
// the outcomes which changed nothing at first do have an effect once a career exists.
TEST_F(EventsQuestsTest, EveryEffectWithAndWithoutACareer) {
  const GameTables& t = state->getTables();
  // Storm: 0 none, 1 money, 2 career gift, 3 none. Birthday: 0 promotion. Lottery: 0
  // demotion, 2 fired, 3 a code above 5.
  int32_t money = state->getMoney();
  state->applyEventOutcome(STORM, 0);
  EXPECT_EQ(state->getMoney(), money);
  state->applyEventOutcome(STORM, 1);
  EXPECT_EQ(state->getMoney(), money + 1000);
  // Money gained also asks for sound 83, the one the quest hand-in test expects for a reward.
  ASSERT_NE(last("sound"), nullptr);
  EXPECT_EQ(last("sound")->a, 83);

  // Without a career: no gift, no promotion, no demotion, no firing.
  int32_t owned = state->getOwnedItemKinds();
  // The first element names the pair type and the braced ones convert to it.
  for (auto [e, o] : {std::pair{STORM, 2}, {BIRTHDAY, 0}, {LOTTERY, 0}, {LOTTERY, 2}, {LOTTERY, 3}})
    state->applyEventOutcome(e, o);
  EXPECT_EQ(state->getCareer(0), -1);
  EXPECT_EQ(state->getOwnedItemKinds(), owned);
  EXPECT_FALSE(app.isDreamFulfilled(53)) << "no promotion without a career";
  EXPECT_EQ(state->getEventOutcomeTextId(LOTTERY, 2), t.eventTextIds[LOTTERY][2]) << "the text still shows";

  // The gift depends on the career held: in career 1, outcome 2 of the storm adds one of item 9.
  state->setCareer(1, 0);  // business: beans
  state->applyEventOutcome(STORM, 2);
  EXPECT_EQ(state->getItemCount(9), 1);
  state->applyEventOutcome(BIRTHDAY, 0);
  EXPECT_EQ(state->getCareerLevel(0), 1);
  EXPECT_TRUE(app.isDreamFulfilled(53)) << "GETPROMOTED, a goal of the new game's wish";
  // The first demotion takes level 1 to 0. The second finds no lower level and must leave both the
  // level and the career alone, since losing the career belongs to outcome 2.
  state->applyEventOutcome(LOTTERY, 0);
  EXPECT_EQ(state->getCareerLevel(0), 0);
  state->applyEventOutcome(LOTTERY, 0);
  EXPECT_EQ(state->getCareerLevel(0), 0) << "no level below 0";
  state->applyEventOutcome(LOTTERY, 2);
  EXPECT_EQ(state->getCareer(0), -1);

  // An outcome outside 0-3 is outcome 0.
  EXPECT_EQ(state->getEventOutcomeTextId(STORM, 7), t.eventTextIds[STORM][0]);
  // Outcome 1 would add 1000, so unchanged money shows that -1 was treated as outcome 0.
  money = state->getMoney();
  state->applyEventOutcome(STORM, -1);
  EXPECT_EQ(state->getMoney(), money);
}

// An impossible draw is passed over and drawn again, so with no possible event the pick must give
// up before its first draw. Both an empty table and a table full of impossible events have to
// return -1.
TEST(Events, NoPossibleEventDrawsNothing) {
  contentc::GameData empty = sampleData();
  empty.events.clear();
  contentc::GameData allPromote = sampleData();
  // Effect 1 in outcome 0 is the promotion, which makes every event impossible at the top of a
  // career.
  for (contentc::Event& e : allPromote.events) e.outcomes[0].effect = 1;
  for (const contentc::GameData* data : {&empty, &allPromote}) {
    AppEngine app;
    auto state = stateFrom(&app, compile(*data));
    ASSERT_TRUE(state->isLoaded());
    ScriptedRandom random;
    random.attach(*state);
    if (data == &allPromote) {
      // Without a career every event counts as possible, so the state needs one here, at its last
      // level.
      state->setCareer(0, state->getCareerLevelCount(0) - 1);  // at the top
      ASSERT_FALSE(state->isEventPossible(0));
    }
    EXPECT_EQ(state->pickRandomEvent(), -1);
    EXPECT_EQ(random.draws, 0);
  }
}

// ---- quests --------------------------------------------------------------------------

namespace {
constexpr int32_t COMPLAINHUNGER = 62, REMINISCE = 68, MAKESILLYFACE = 80;  // the quest triggers
}

// Follows one quest from offer to hand-in. Only quests listing the trigger cost a draw, so quests
// 1 and 2 are skipped without one. The first accepted quest ends the search and blocks others from
// the same giver.
TEST_F(EventsQuestsTest, OffersRunOncePerGiverAndADayApart) {
  // Ruth's list: quests 0, 1, 2, 3, 5. COMPLAINHUNGER triggers quests 0, 3 and 5.
  random.values = {31, 30};
  state->offerQuest(RUTH, COMPLAINHUNGER, true);
  EXPECT_EQ(random.draws, 2) << "31 passes quest 0 over; 30 takes quest 3";
  // The quest state is -1 while the quest is not running, the giver's person number while it runs,
  // and -2 once a one-time quest is done.
  EXPECT_EQ(state->getQuestState(0), -1);
  EXPECT_EQ(state->getQuestState(3), RUTH);
  EXPECT_EQ(state->getQuestLastMinute(3), state->getTime());
  ASSERT_NE(last("questDialog"), nullptr);
  EXPECT_EQ(last("questDialog")->a, 3);
  EXPECT_EQ(last("questDialog")->b, RUTH);

  // A giver running a quest offers no other; the running one only after a day.
  int32_t start = state->getTime();
  state->offerQuest(RUTH, COMPLAINHUNGER, true);
  EXPECT_EQ(random.draws, 2);
  EXPECT_EQ(requestCount("questDialog"), 1);
  // A day is 1440 minutes. One minute short of it the running quest stays silent, and on the full
  // day it may be shown again.
  advanceTo(start + 1439);
  state->offerQuest(RUTH, COMPLAINHUNGER, true);
  EXPECT_EQ(requestCount("questDialog"), 1);
  advanceTo(start + 1440);
  // The day has passed by now, so the two refusals that follow come from the flag and from the
  // trigger, not from the clock.
  state->offerQuest(RUTH, COMPLAINHUNGER, false);
  EXPECT_EQ(requestCount("questDialog"), 1) << "a changed relationship offers nothing";
  state->offerQuest(RUTH, REMINISCE, true);
  EXPECT_EQ(requestCount("questDialog"), 1) << "not one of quest 3's triggers";
  state->offerQuest(RUTH, COMPLAINHUNGER, true);
  EXPECT_EQ(requestCount("questDialog"), 2) << "re-offered without a draw";
  EXPECT_EQ(random.draws, 2);
  // Showing the quest again restarts its day, so the next reminder counts from here.
  EXPECT_EQ(state->getQuestLastMinute(3), start + 1440);

  // Its own action hands it in at once, whatever changed.
  state->offerQuest(RUTH, state->getTables().questActions[3], false);
  ASSERT_NE(last("questHandIn"), nullptr);
  EXPECT_EQ(last("questHandIn")->a, 3);
  EXPECT_EQ(last("questHandIn")->b, RUTH);
  // The hand-in takes the place of the reminder, so the dialog count does not rise.
  EXPECT_EQ(requestCount("questDialog"), 2);
}

TEST_F(EventsQuestsTest, StartingAQuestClearsTheDeedItAsksFor) {
  // Person 2 gives quest 4, done when person 2 has laughed (0x2000).
  state->setSocialFlag(2, 0x2000);
  // The deed is done before the quest exists. Starting the quest must clear it, or an old laugh
  // would complete the quest at once.
  EXPECT_TRUE(state->isQuestConditionMet(4));
  random.values = {0};
  state->offerQuest(2, REMINISCE, true);
  ASSERT_EQ(state->getQuestState(4), 2);
  EXPECT_FALSE(state->isQuestConditionMet(4));
  // hasZibFlag reads the same bits that setSocialFlag wrote, so the flag itself is gone and not
  // just the quest's view of it.
  EXPECT_FALSE(state->hasZibFlag(2, 0x2000));
}

// A quest's condition is either a social flag on a certain person or an owned item. Both loops
// check it unmet, met, and then put the state back.
TEST_F(EventsQuestsTest, ConditionsByPersonFlagOrOwnedItem) {
  struct Row {
    int32_t quest, person, flag;
  } rows[] = {{0, 1, 0x1000},  {1, 1, 0x0800},  {4, 2, 0x2000},  {8, 13, 0x1000},
              {15, 4, 0x1000}, {16, 4, 0x4000}, {17, 4, 0x0800}, {18, 2, 0x1000},
              {19, 2, 0x4000}, {20, 2, 0x0800}, {28, 7, 0x1000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "quest " << r.quest);
    EXPECT_FALSE(state->isQuestConditionMet(r.quest));
    state->setSocialFlag(r.person, r.flag);
    EXPECT_TRUE(state->isQuestConditionMet(r.quest));
    // Clearing the flag means the next row starts without it, so its condition can only be met by
    // its own flag.
    state->clearSocialFlag(r.person, r.flag);
  }
  const GameTables& t = state->getTables();
  for (int32_t q = 0; q < state->getQuestCount(); ++q) {
    int32_t item = t.questItems[q];
    // A negative item means the quest asks for none, and such quests are left to the table above.
    if (item < 0) continue;
    SCOPED_TRACE(testing::Message() << "item quest " << q);
    EXPECT_FALSE(state->isQuestConditionMet(q));
    state->setItemCount(item, 1);
    EXPECT_TRUE(state->isQuestConditionMet(q));
    // Back to 0, or a later quest asking for the same item would already be met.
    state->setItemCount(item, 0);
  }
}

// Runs several quests in one state, so the order matters: each block relies on the times and quest
// states left by the one before it.
TEST_F(EventsQuestsTest, HandInPaysTakesAnOwnedItemAndClosesOneTimeQuests) {
  const GameTables& t = state->getTables();
  // Quest 3: repeatable, fertilizer (item 3), pays 95.
  ASSERT_EQ(state->getQuestFlags(3) & 1, 0);
  ASSERT_EQ(t.questItems[3], 3);
  state->startQuest(3, RUTH);
  // Holding two shows that the hand-in takes exactly one, 2 to 1, and does not empty the stock.
  state->setItemCount(3, 2);
  int32_t money = state->getMoney();
  state->completeQuest(3);
  EXPECT_EQ(state->getMoney(), money + t.questRewards[3]);
  EXPECT_EQ(last("sound")->a, 83);
  EXPECT_EQ(state->getItemCount(3), 1);
  EXPECT_EQ(state->getQuestState(3), -1);
  // The hand-in stamps the quest as an offer does, and the day's wait below is counted from this
  // stamp.
  EXPECT_EQ(state->getQuestLastMinute(3), state->getTime());

  // Without the item nothing is taken and the count stays at 0.
  state->setItemCount(3, 0);
  state->startQuest(3, RUTH);
  state->completeQuest(3);
  EXPECT_EQ(state->getItemCount(3), 0);

  // A repeatable quest handed in waits a day before it is offered again.
  int32_t handedIn = state->getTime();
  // A draw of 0 accepts the first quest that may be offered. Quest 2 stands before quest 3 in
  // Ruth's list and would win in any case, so the wait of quest 3 shows only once quest 2 is
  // waiting too.
  random.values = {0, 0, 0};
  advanceTo(handedIn + 1439);
  state->offerQuest(RUTH, MAKESILLYFACE, true);  // triggers quests 2 and 3
  EXPECT_EQ(state->getQuestState(2), RUTH) << "quest 2 was never offered";
  // Stamps quest 2 at handedIn + 1439. One minute later it is 1 minute old while quest 3 is 1440
  // minutes old, so the same trigger now passes over 2 and takes 3.
  state->completeQuest(2);
  state->setItemCount(29, 0);
  advanceTo(handedIn + 1440);
  random.values = {0};
  state->offerQuest(RUTH, MAKESILLYFACE, true);
  EXPECT_EQ(state->getQuestState(2), -1) << "handed in a minute ago";
  EXPECT_EQ(state->getQuestState(3), RUTH) << "handed in a day ago";

  // One-time quest 1: closed for good.
  ASSERT_EQ(state->getQuestFlags(1) & 1, 1);
  EXPECT_EQ(state->getQuestGiver(1), state->getQuestFlags(1));
  // Quest 3 is still running from the offer above. Left open, it would keep Ruth from offering
  // anything, and the later check that quest 1 stays closed would prove nothing.
  state->completeQuest(3);
  state->startQuest(1, RUTH);
  state->completeQuest(1);
  EXPECT_EQ(state->getQuestState(1), -2);
  state->startQuest(1, RUTH);
  EXPECT_EQ(state->getQuestState(1), -2) << "a done quest cannot start again";
  // 2000 minutes is more than a day, so the wait cannot be what keeps quest 1 from being offered.
  advanceTo(state->getTime() + 2000);
  random.values = {0, 0, 0, 0};
  state->offerQuest(RUTH, REMINISCE, true);  // triggers 0, 1 and 5
  EXPECT_EQ(state->getQuestState(1), -2);

  // Quest 21 also gives the salmon recipe.
  state->setItemCount(32, 1);
  state->startQuest(21, 7);
  state->completeQuest(21);
  // Item 32 is taken as payment, item 51 is the recipe given in return, and the quest closes as a
  // one-time quest.
  EXPECT_EQ(state->getItemCount(32), 0);
  EXPECT_EQ(state->getItemCount(51), 1);
  EXPECT_EQ(state->getQuestState(21), -2);

  // A quest paying nothing plays no sound.
  int32_t sounds = requestCount("sound");
  ASSERT_EQ(t.questRewards[24], 0);
  state->setItemCount(1, 1);
  state->startQuest(24, 13);
  state->completeQuest(24);
  // Compares counts, because last would still find the sounds of the earlier hand-ins.
  EXPECT_EQ(requestCount("sound"), sounds);
}

// Uses performSocial instead of calling offerQuest directly, which shows that carrying out the
// action is enough to reach the quest's hand-in.
TEST_F(EventsQuestsTest, TheQuestsOwnSocialHandsItInThroughPerformSocial) {
  state->setRelationshipState(RUTH, 1);
  state->startQuest(3, RUTH);
  midp::array<int32_t> out(3);
  state->performSocial(out, 0, RUTH, state->getTables().questActions[3]);
  ASSERT_NE(last("questHandIn"), nullptr);
  EXPECT_EQ(last("questHandIn")->a, 3);
}

// ---- persistent object data --------------------------------------------------------

namespace {
// Counts the taken entries by scanning all 100 places of the table; a key of -1 marks a free one.
int32_t usedEntries(const ZibState& s) {
  int32_t n = 0;
  for (int32_t i = 0; i < 100; ++i)
    if (s.getObjectDataKey(i) != -1) ++n;
  return n;
}
}  // namespace

// An entry's key is the house shifted left by 8, combined with the slot. An absent key reads as
// value 0 and time -1, so only the time tells a stored 0 from nothing stored.
TEST_F(SampleStateTest, ObjectDataKeepsOneEntryPerHouseAndSlot) {
  state->setObjectData(0, 7, 5);
  EXPECT_EQ(state->getObjectData(0, 7), 5);
  // The stamp is the clock at the time of writing, and this state still stands at its starting
  // minute, 480.
  EXPECT_EQ(state->getObjectDataTime(0, 7), 480);
  state->setObjectData(0, 7, 0);
  EXPECT_EQ(usedEntries(*state), 0) << "0 for a stored key frees it";
  EXPECT_EQ(state->getObjectDataTime(0, 7), -1);

  state->setObjectData(2, 9, 0);
  EXPECT_EQ(usedEntries(*state), 1) << "0 for an absent key takes an entry";
  EXPECT_EQ(state->getObjectDataTime(2, 9), 480);
  state->clearObjectData(2, 9);

  state->setObjectData(1, 3, 4);
  // The clock moves between the two writes, so the stamp checked below must come from the second
  // one.
  state->advanceClock(61 * 1000);
  state->setObjectData(1, 3, 6);
  EXPECT_EQ(usedEntries(*state), 1);
  EXPECT_EQ(state->getObjectData(1, 3), 6);
  EXPECT_EQ(state->getObjectDataTime(1, 3), state->getTime());
  // The entry freed earlier is used again, so the key sits in place 0: house 1, slot 3 gives 256 +
  // 3 = 259.
  EXPECT_EQ(state->getObjectDataKey(0), (1 << 8) | 3);

  state->setObjectData(0, 7, 70);
  state->setObjectData(1, 7, 170);
  // A move names slots only and works on house 0, so house 1, whose slot 7 has the key 256 + 7 =
  // 263, keeps its entry.
  state->moveObjectData(7, 12);
  EXPECT_EQ(state->getObjectData(0, 12), 70);
  EXPECT_EQ(state->getObjectData(0, 7), 0);
  EXPECT_EQ(state->getObjectData(1, 7), 170) << "key 263 is untouched";
  // Slot 99 holds nothing, so the move creates nothing. The three entries are house 1 slot 3,
  // house 0 slot 12 and house 1 slot 7.
  state->moveObjectData(99, 13);
  EXPECT_EQ(usedEntries(*state), 3);
}

// Moving an entry onto a slot that has one replaces it: the key names one entry, and
// clearing the slot leaves nothing behind.
TEST_F(SampleStateTest, MovingObjectDataOntoAnOccupiedSlotReplacesItsEntry) {
  state->setObjectData(0, 12, 55);
  state->setObjectData(0, 7, 70);
  state->moveObjectData(7, 12);
  EXPECT_EQ(state->getObjectData(0, 12), 70);
  EXPECT_EQ(usedEntries(*state), 1);
  // If the move had left two entries under one key, clearing would remove one and the old 55 would
  // show again.
  state->clearObjectData(0, 12);
  EXPECT_EQ(state->getObjectData(0, 12), 0);
  EXPECT_EQ(usedEntries(*state), 0);
}

TEST_F(SampleStateTest, AFullObjectDataTableDropsNewKeysOnly) {
  // Fills slots 0 to 49 of houses 0 and 1. The values start at 1 because a stored 0 would read
  // like an absent entry.
  for (int32_t i = 0; i < 100; ++i) state->setObjectData(i / 50, i % 50, i + 1);
  EXPECT_EQ(usedEntries(*state), 100);
  state->setObjectData(3, 3, 9);
  EXPECT_EQ(state->getObjectData(3, 3), 0);
  EXPECT_EQ(state->getObjectDataTime(3, 3), -1);
  // Reads everything back to show that the refused key pushed out no older entry.
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(state->getObjectData(i / 50, i % 50), i + 1);
  state->setObjectData(1, 49, 7);  // a stored key still changes
  EXPECT_EQ(state->getObjectData(1, 49), 7);
}

TEST_F(SampleStateTest, ObjectDataIgnoresIdsThatMakeNoKey) {
  state->setObjectData(0, 4, 44);
  struct Row {
    // Joined without a check, 0 and -1, -1 and 255, and 1 and -257 would all give -1, the mark of
    // a free entry. House 0 slot 256 would pass for house 1 slot 0, and house 128 gives 32768, one
    // past the largest signed 16-bit value.
    int32_t house, slot;
  } rows[] = {{0, -1}, {0, 256}, {-1, 255}, {-1, 0}, {128, 0}, {1, -257}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "house " << r.house << " slot " << r.slot);
    state->setObjectData(r.house, r.slot, 9);
    EXPECT_EQ(usedEntries(*state), 1);
    EXPECT_EQ(state->getObjectData(r.house, r.slot), 0);
    EXPECT_EQ(state->getObjectDataTime(r.house, r.slot), -1);
    state->clearObjectData(r.house, r.slot);
    // The entry stored first must survive each bad write and each bad clear.
    EXPECT_EQ(state->getObjectData(0, 4), 44);
  }
  state->moveObjectData(-1, 5);  // would claim a free entry
  // A target of 256 would turn the entry into house 1 slot 0, and a target of -1 would mark it
  // free and lose the 44.
  state->moveObjectData(4, 256);
  state->moveObjectData(4, -1);
  EXPECT_EQ(usedEntries(*state), 1);
  EXPECT_EQ(state->getObjectData(0, 4), 44);
}
