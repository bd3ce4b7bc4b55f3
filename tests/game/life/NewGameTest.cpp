// Construction and the new-game reset.
#include <set>

#include "LifeTestSupport.h"
#include "host/foundation/Directories.h"
#include "support/TestSupport.h"

using namespace lifetest;

// Checks the state a new game starts from, the reset back to it, loading from the bundle, table
// lookups, day arithmetic and random ranges. The SampleStateTest cases share the fixture's
// ready-made state, while the plain tests build their own engine. The loading test also redirects
// the host's directory roots, so it must put them back before it ends.
TEST_F(SampleStateTest, NewGameHasTheStartingValues) {
  const GameTables& t = state->getTables();
  EXPECT_EQ(state->getTime(), 480);
  EXPECT_EQ(state->getMinuteOfDay(), 480);
  EXPECT_EQ(state->getDayOfWeek(), 0);
  EXPECT_EQ(state->getDayNumber(), 0);
  EXPECT_EQ(state->getMoney(), 700);
  EXPECT_EQ(state->getMoneySpent(), 0);
  EXPECT_FALSE(state->isFastForward());
  ASSERT_EQ(state->getNeedCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(state->getNeed(i), t.needInitialValues[i]) << "need " << i;
    EXPECT_EQ(state->getNeedRateFactor(i), ONE);
  }
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(80));
  for (int32_t k = 0; k < 13; ++k) EXPECT_EQ(state->getAppearanceValue(0, k), 0) << "appearance " << k;
  EXPECT_NE(state->getAppearanceValue(1, 1), 0);  // town persons keep theirs
  ASSERT_EQ(t.zibTraits[0].length, 5);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(state->getTrait(0, k), -1);
  EXPECT_EQ(state->getCareer(0), -1);
  EXPECT_EQ(state->getCareerLevel(0), 0);
  EXPECT_EQ(state->getCareer(1), 0);  // the data's town persons keep their jobs
  EXPECT_EQ(state->getHireWeekday(), -1);
  EXPECT_EQ(state->getJobOffer(), -1);
  EXPECT_EQ(state->getJobOfferTimer(), 1440000);
  EXPECT_EQ(state->getLifetimeWish(), 0);
  EXPECT_GE(state->getDreamGenerator(), 0);
  EXPECT_LT(state->getDreamGenerator(), state->getGoalCount());
  EXPECT_EQ(state->getGoalCount(), 73);
  for (int32_t s = 0; s < 6; ++s) EXPECT_EQ(state->getBuffAt(s), -1);
  for (int32_t a = 0; a < 4; ++a) EXPECT_EQ(state->getMoodAxis(a), fx(25));
  for (int32_t k = 0; k < t.stayGoals.length; ++k) EXPECT_EQ(state->getStayGoalTimer(k), 480);
  for (int32_t q = 0; q < t.questFlags.length; ++q) EXPECT_EQ(state->getQuestState(q), -1);
  for (int32_t p = 1; p < state->getZibCount(); ++p) EXPECT_EQ(state->getRelationship(p), 0);
  EXPECT_EQ(state->getRecentPartner(), -1);
  EXPECT_EQ(state->getObjectDataKey(0), -1);
  EXPECT_EQ(state->getObjectDataKey(99), -1);
  EXPECT_FALSE(state->isHolding());
}

TEST_F(SampleStateTest, SecondNewGameResetsPlayedState) {
  state->update(5700);  // five minutes, 700 ms left over
  // Values are moved off their starting points so the checks can tell a reset from a value left
  // untouched: money drops from 700 to 600, and fun goes to 3 against a start of 70.
  state->addMoney(-100);
  state->addPlayerTrait(0);
  state->setCareer(1, 1);
  state->setNeed(NEED_FUN, fx(3));
  state->setFastForward(true);
  // Makes sure there is a remainder before the reset; were it 0, keeping it and clearing it would
  // look the same.
  ASSERT_EQ(state->getClockRemainder(), 700);
  state->newGame();
  EXPECT_EQ(state->getTime(), 480);
  EXPECT_EQ(state->getMoney(), 700);
  EXPECT_EQ(state->getMoneySpent(), 0);
  EXPECT_FALSE(state->isFastForward());
  EXPECT_EQ(state->getTrait(0, 0), -1);
  EXPECT_EQ(state->getCareer(0), -1);
  EXPECT_EQ(state->getNeed(NEED_FUN), fx(70));
  for (int32_t s = 0; s < 6; ++s) EXPECT_EQ(state->getBuffAt(s), -1);
  EXPECT_EQ(state->getClockRemainder(), 700);  // survives a new game
}

TEST(NewGame, PlayerTraitRowBecomesFiveFreeSlots) {
  AppEngine app;
  contentc::GameData d = sampleData();
  // Three traits make a player row that is neither five long nor free, so it has to be replaced by
  // the time the state is ready.
  d.persons[0].traits = {2, 9, 13};
  std::unique_ptr<ZibState> state = stateFrom(&app, compile(d));
  ASSERT_TRUE(state->isLoaded());
  const midp::array<int8_t>& row = state->getTables().zibTraits[0];
  ASSERT_EQ(row.length, 5);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(row[k], -1);
  // A row of five keeps its storage through the next new game.
  const int8_t* storage = row.getData();
  // Fills a slot so the reset has something to clear. The same address with -1 in slot 0
  // afterwards shows the row was refilled in place.
  state->addPlayerTrait(4);
  state->newGame();
  EXPECT_EQ(state->getTables().zibTraits[0].getData(), storage);
  EXPECT_EQ(state->getTrait(0, 0), -1);
}

TEST(NewGame, DayArithmetic) {
  // 1919 is 1440 + 479, so it falls on day 1 at minute 479.
  EXPECT_EQ(ZibState::minuteOfDay(1919), 479);
  EXPECT_EQ(ZibState::startOfDay(2000), 1440);
  // 10080 is 7 * 1440, the first minute of day 7, where the week wraps back to 0.
  EXPECT_EQ(ZibState::dayOfWeek(10080), 0);
  EXPECT_EQ(ZibState::dayOfWeek(1440 * 6 + 5), 6);
}

TEST(NewGame, GameDataComesFromTheBundle) {
  host::DirectoryRoots previous = host::directoryRoots();
  testsupport::TempDir dir;
  host::setDirectoryRoots({(dir / "bundle").string(), (dir / "home").string()});
  testsupport::LogCapture log;
  AppEngine app;
  {
    // Loading happens in the constructor, so each stage of this test builds a new state after
    // changing the file. A failed load is reported through isLoaded() and getLoadError().
    ZibState missing(&app);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_NE(missing.getLoadError().find("zibsdata.bin"), std::string::npos) << missing.getLoadError();
  }
  std::vector<uint8_t> bytes = compile(sampleData());
  dir.write("bundle/res/zibsdata.bin", std::string(bytes.begin(), bytes.end()));
  {
    ZibState state(&app);
    EXPECT_TRUE(state.isLoaded()) << state.getLoadError();
    EXPECT_EQ(state.getZibCount(), static_cast<int32_t>(sampleData().persons.size()));
    EXPECT_EQ(state.getTime(), 480);
  }
  // Keeps the first 140 bytes, and the error must name the section where the data runs out.
  dir.write("bundle/res/zibsdata.bin", std::string(bytes.begin(), bytes.begin() + 140));
  {
    ZibState cut(&app);
    EXPECT_FALSE(cut.isLoaded());
    EXPECT_NE(cut.getLoadError().find("section 2 (careers)"), std::string::npos) << cut.getLoadError();
  }
  // Later tests in the same process would otherwise look in the temporary directory. The checks
  // above are all non-fatal, so a failed one still reaches this line.
  host::setDirectoryRoots(previous);
}

// The dream walk starts anywhere in the goal table, its two demo records included.
TEST_F(SampleStateTest, TheDreamWalkStartsAnywhereInTheGoalTable) {
  struct Range {
    int32_t low = 0, high = -1;
    static int32_t next(void* self, int32_t low, int32_t high) {
      auto* r = static_cast<Range*>(self);
      // A high of -1 means nothing is recorded yet, so the first draw's bounds are kept and later
      // draws leave them alone.
      if (r->high < 0) *r = {low, high};
      return high;
    }
  } range;
  state->setRandomSource(&Range::next, &range);
  state->resetWishes();
  EXPECT_EQ(range.low, 0);
  // The bound is inclusive and covers the demo records: 73 counted goals and two more give 74, not
  // 72.
  EXPECT_EQ(range.high, state->getTables().goalNameIds.length - 1);
  // The source answers with the top of its range, so this index shows that the walk used the
  // number drawn.
  EXPECT_EQ(state->getLastWishIndex(), range.high);
}

TEST_F(SampleStateTest, TableLookupsAndPackActions) {
  // A new game leaves the player's career at -1, so the lookup must have a name for it.
  EXPECT_EQ(state->getCareerNameId(-1), 2766);
  // The two demo goals after the counted ones have their names too; past the table, 2639.
  const int32_t records = state->getTables().goalNameIds.length;
  EXPECT_EQ(state->getGoalNameId(records - 1), state->getTables().goalNameIds[records - 1]);
  EXPECT_EQ(state->getGoalNameId(records - 2), state->getTables().goalNameIds[records - 2]);
  EXPECT_EQ(state->getGoalNameId(records), 2639);
  EXPECT_EQ(state->getGoalNameId(-1), 2639);
  EXPECT_EQ(state->getGoalNameId(42), state->getTables().goalNameIds[42]);
  EXPECT_EQ(state->findZibByNameId(state->getZibNameId(3)), 3);
  EXPECT_EQ(state->findZibByNameId(state->getZibNameId(0)), -1);  // the player is not searched
  EXPECT_EQ(state->getActionCount(), 173);
  EXPECT_EQ(state->getActionPackValue(20), -1);
  // Actions run from 0 to 172, so 173 is the first index past the end. It reads -1, just as action
  // 20 does before its unlock.
  EXPECT_EQ(state->getActionPackValue(173), -1);
  state->unlockPackAction(20, 4);
  EXPECT_EQ(state->getActionPackValue(20), 4);
  EXPECT_TRUE(state->isMale(1) == (state->getAppearanceValue(1, 0) == 0));
  EXPECT_TRUE(state->hasPersonDataFlag(2, 1));  // Bernie drives
  EXPECT_FALSE(state->hasPersonDataFlag(1, 1));
}

TEST_F(SampleStateTest, GameStartDiscoversTheLifetimeDreamsGoals) {
  state->setLifetimeWish(2);  // HATEFUL: goals 66 to 69
  state->onGameStarted();
  // Checks both directions: the wish's four goals are discovered and the other 69 are not.
  for (int32_t g = 0; g < state->getGoalCount(); ++g)
    EXPECT_EQ(app.isDreamDiscovered(g), g >= 66 && g <= 69) << "goal " << g;
}

TEST(AppEngineRandom, RangesIncludeBothEnds) {
  AppEngine app;
  app.setRandomSeed(42);
  EXPECT_EQ(app.randomRange(5, 5), 5);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int32_t v = app.randomRange(-1, 2);
    ASSERT_GE(v, -1);
    ASSERT_LE(v, 2);
    seen.insert(v);
  }
  // The four values are -1, 0, 1 and 2; a range that left out either end would give three.
  EXPECT_EQ(seen.size(), 4u);
  // The same seed gives the same sequence.
  AppEngine other;
  other.setRandomSeed(42);
  // This engine has already drawn numbers above, so it must be seeded again to start level with
  // the other.
  app.setRandomSeed(42);
  // Drawing from both in turn also shows that the engines don't share a generator, which would
  // hand them alternate numbers of one sequence.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(app.randomPercent(), other.randomPercent());
}
