// Dream offers and the chooser's walk, the offer rules, stay goals, goal completion with its
// milestones, progress stages, house-upgrade hints, buying goals, the woohoo ring, the
// first-use types and the tutorial's pause of the slow rules.
#include <functional>

#include "LifeTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"

using namespace lifetest;

// Named, not anonymous: in a unity build the tests outside it derive from its fixture.
namespace dreamsgoalstest {

// These tests drive the dream cycle and the rules that hang on it: offers, slots, completion,
// milestones, hints and rewards. The fixture scripts the random numbers, so a test picks where the
// chooser's walk begins and thereby which goal is offered next. Offer and lapse timers are moved
// in milliseconds through updateWishes, while rules counted in days or minutes are moved through
// advanceTo. Results are read from the state, from the app's record of dreams and from the
// requests queued on the game.
constexpr int32_t kWishPromiscuous = 3, kWishMaterialistic = 4;

class DreamsTest : public GameSceneTest {
 protected:
  // The base set-up has to run first, because the scripted random source attaches to the state it
  // creates.
  void SetUp() override {
    GameSceneTest::SetUp();
    random.attach(*state);
  }
  // Starts the dream cycle again with the chooser's walk at x.
  void walkFrom(int32_t x) {
    // resetWishes draws the start of the walk, so the value must be scripted before the call. The
    // check confirms that the draw really used it.
    random.values = {x};
    state->resetWishes();
    ASSERT_EQ(state->getLastWishIndex(), x);
  }
  // Gives the newest request of that kind: the loop runs on past a match so a later one replaces
  // it. The pointer leads into the game's own list, so read it before anything adds to or clears
  // that list.
  const SceneGame::Request* last(const char* what) const {
    const SceneGame::Request* found = nullptr;
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == what) found = &r;
    return found;
  }
  // Whether goal g of the player's lifetime wish is done.
  bool wishGoalDone(int32_t g) const {
    // isGoalDone takes a position within the wish, not a goal number, hence the search. A goal
    // outside the wish is a test failure, as a plain false would let an EXPECT_FALSE pass for the
    // wrong reason.
    for (int32_t k = 0; k < state->countWishGoals(); ++k)
      if (state->getWishGoalAt(k) == g) return state->isGoalDone(k);
    ADD_FAILURE() << "goal " << g << " is not one of the wish's";
    return false;
  }
  // Home objects: every object of a kind sold, or the first used slot turned into a type.
  void removeKind(int32_t kind) {
    // A negative slot type means an empty slot and must be ruled out before asking for its kind.
    for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s)
      if (world.getSlotType(s) >= 0 && world.getObjectKind(world.getSlotType(s)) == kind) world.sellObject(s);
  }
  // A slot that already holds the same kind is passed over, so this adds a second object beside
  // it. In the sofa row below, 111 therefore joins 108 instead of replacing it.
  void placeType(int32_t type) {
    for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s) {
      int32_t t = world.getSlotType(s);
      if (t >= 0 && world.getObjectKind(t) != world.getObjectKind(type)) {
        world.changeObjectType(s, type);
        return;
      }
    }
    FAIL() << "no home object to replace";
  }
  ScriptedRandom random;
};

}  // namespace dreamsgoalstest

using namespace dreamsgoalstest;

TEST_F(DreamsTest, OffersEveryTwoMinutesLapseAfterFourAndAcceptIntoAFreeSlot) {
  walkFrom(0);
  // 115,000 + 4,999 = 119,999 ms is too early. The next 2 ms make 120,001, and an offer needs more
  // than 120,000.
  state->updateWishes(4999);  // a new game's timer starts at 115,000 ms
  EXPECT_EQ(state->getOfferedWish(), -1);
  state->updateWishes(2);
  // From 0 the walk adds 230 modulo 257: 230, 203, 176, 149, 122, 95 are no goals; 68 is.
  EXPECT_EQ(state->getOfferedWish(), 68);
  // The walk stops at the offered goal, and the next choice continues from there.
  EXPECT_EQ(state->getLastWishIndex(), 68);
  EXPECT_TRUE(app.isDreamDiscovered(68));
  ASSERT_NE(last("wishChanged"), nullptr);
  EXPECT_EQ(last("wishChanged")->a, 68);

  // Exactly 240,000 ms still keeps the offer. The timer began again at 0 when the offer came; had
  // the 1 ms left over been carried, this step would already end it.
  state->updateWishes(240000);
  EXPECT_EQ(state->getOfferedWish(), 68);
  state->updateWishes(1);
  EXPECT_EQ(state->getOfferedWish(), -1);
  ASSERT_NE(last("dreamLapsed"), nullptr);
  EXPECT_EQ(last("dreamLapsed")->a, 68);
  EXPECT_EQ(last("dreamLapsed")->b, 2630);

  // The wait for the next offer starts at the lapse, again from 0 and again with the limit itself
  // not enough.
  state->updateWishes(120000);
  EXPECT_EQ(state->getOfferedWish(), -1);
  state->updateWishes(1);
  // From 68: 41 needs money below 500, then 14.
  EXPECT_EQ(state->getOfferedWish(), 14);
  // Accepting moves the goal into the first free slot, ends the offer and restarts the timer.
  state->acceptOfferedWish();
  EXPECT_EQ(state->getWishSlot(0), 14);
  EXPECT_EQ(state->getOfferedWish(), -1);
  EXPECT_EQ(state->getWishOfferTimer(), 0);
  ASSERT_NE(last("highlight"), nullptr);
  EXPECT_EQ(last("highlight")->a, 0);

  // Three more slots filled; then an offer finds no free slot.
  for (int32_t s = 1; s < 4; ++s) {
    // Offers directly, without waiting for the timer.
    state->offerNewWish();
    ASSERT_NE(state->getOfferedWish(), -1);
    EXPECT_EQ(last("dreamOffer")->b, 2634);
    state->acceptOfferedWish();
    EXPECT_NE(state->getWishSlot(s), -1);
  }
  EXPECT_FALSE(state->hasFreeWishSlot());
  // With all four slots held an offer still comes, but its request carries other values in b and c
  // than one that can be accepted.
  state->offerNewWish();
  int32_t offered = state->getOfferedWish();
  ASSERT_NE(offered, -1);
  for (int32_t s = 0; s < 4; ++s) EXPECT_NE(state->getWishSlot(s), offered) << "a held goal is not offered";
  EXPECT_EQ(last("dreamOffer")->b, 2635);
  EXPECT_EQ(last("dreamOffer")->c, 2629);
  state->acceptOfferedWish();
  EXPECT_EQ(state->getOfferedWish(), offered) << "no free slot: nothing changes";
  // An offer that could not be accepted still lapses after the usual time.
  state->updateWishes(240001);
  EXPECT_EQ(state->getOfferedWish(), -1);
}

TEST(DreamChooser, NoValidGoalAnswersMinusOneAndChangesNothing) {
  contentc::GameData data = sampleData();
  // Flag 8 on every goal leaves the chooser nothing to pick. The cast is needed because the
  // bitwise or yields an int.
  for (contentc::Goal& g : data.goals) g.flags = static_cast<int16_t>(g.flags | 8);
  AppEngine app;
  auto state = stateFrom(&app, compile(data));
  ASSERT_TRUE(state->isLoaded());
  int32_t walk = state->getLastWishIndex();
  EXPECT_EQ(state->chooseNewWish(), -1);
  EXPECT_EQ(state->getLastWishIndex(), walk);
  EXPECT_EQ(app.countDiscoveredDreams(), 0);
  // 115,000 + 5,001 ms passes the offer limit. The timer returns to 0 even though nothing was
  // found, so the next attempt waits a full period.
  state->updateWishes(5001);
  EXPECT_EQ(state->getOfferedWish(), -1) << "the pending offer found none";
  EXPECT_EQ(state->getWishOfferTimer(), 0);
}

TEST_F(DreamsTest, FulfilledDreamsComeBackWithThirtyPercent) {
  // The mark is kept by the app, so the wish reset inside walkFrom does not clear it.
  app.markDreamFulfilled(68);
  walkFrom(0);
  // Set after walkFrom, which spends its own value on the start. This one is the chooser's roll
  // for the fulfilled goal: below 70 it is passed over, from 70 it may be offered.
  random.values = {69};
  EXPECT_EQ(state->chooseNewWish(), 14) << "a roll of 69 passes the fulfilled 68 over";
  // The first choice moved the walk on, so it has to be put back to 0 to meet 68 again.
  walkFrom(0);
  random.values = {70};
  EXPECT_EQ(state->chooseNewWish(), 68);
}

TEST_F(DreamsTest, ValidityRules) {
  // The states are looked up by flag, so the rows don't depend on the order of the relationship
  // table. -1 means not found yet.
  int32_t friendState = -1, romanticState = -1, enemyState = -1;
  for (int32_t s = 0; s < state->getTables().relStateNameIds.length; ++s) {
    int32_t f = state->getRelStateFlags(s);
    if ((f & 16) && friendState < 0) friendState = s;
    if ((f & 4) && romanticState < 0) romanticState = s;
    if ((f & 8) && enemyState < 0) enemyState = s;
  }
  ASSERT_GE(friendState, 0);
  ASSERT_GE(romanticState, 0);
  ASSERT_GE(enemyState, 0);
  // Returns the step to run later, so relState is captured by value; the argument is gone by the
  // time a row runs it. Counting starts at 1 because person 0 is the player.
  auto everyone = [this](int32_t relState) {
    return [this, relState] {
      for (int32_t p = 1; p < state->getZibCount(); ++p) state->setRelationshipState(p, relState);
    };
  };
  // valid brings about a situation in which the goal may be offered, and invalid then spoils it.
  // Nothing is reset between the two, so invalid builds on what valid left.
  struct Row {
    int32_t goal;
    std::function<void()> valid, invalid;
  };
  auto nothing = [] {};
  // Several rows sit right at a limit: a skill of 4 allows the goal and 5 does not, and for goal
  // 42 a single unit of money makes the difference.
  const Row rows[] = {
      {2, nothing, [this] { state->setItemCount(1, 1); }},
      {3, nothing, [this] { state->setItemCount(2, 1); }},
      {4, nothing, [this] { state->setItemCount(0, 1); }},
      {5, [this] { removeKind(27); }, [this] { placeType(94); }},
      {6, [this] { removeKind(5); }, [this] { placeType(37); }},
      {7, [this] { state->setSkillPoints(0, 4 * ONE); }, [this] { state->setSkillPoints(0, 5 * ONE); }},
      {8, [this] { state->setSkillPoints(1, 4 * ONE); }, [this] { state->setSkillPoints(1, 5 * ONE); }},
      {9, [this] { state->setSkillPoints(2, 4 * ONE); }, [this] { state->setSkillPoints(2, 5 * ONE); }},
      {10, nothing, everyone(friendState)},
      {49, nothing, everyone(friendState)},
      {11, nothing, everyone(friendState)},
      {12, nothing, everyone(romanticState)},
      {13, nothing, everyone(enemyState)},
      {19, nothing, [this] { state->setCareer(0, 0); }},
      {53, [this] { state->setCareer(0, 0); }, [this] { state->setCareer(-1, 0); }},
      {54, [this] { state->setCareer(1, 0); }, [this] { state->setCareer(-1, 0); }},
      {26, nothing,
       [this] {
         // Gives one of every item whose categories include bit 4, so this row does not show
         // whether a single one would be enough.
         for (int32_t i = 0; i < world.getItemDefCount(); ++i)
           if (world.getItemCategories(i) & 4) state->setItemCount(i, 1);
       }},
      {40,
       [this] {
         // Existing sofas go first, so that 108 is the only one when validity is checked.
         removeKind(13);
         placeType(108);
       },
       [this] { placeType(111); }},
      {41,
       [this] {
         // The same order as for the sofa: clear the kind, then place the one that can be
         // upgraded.
         removeKind(31);
         placeType(129);
       },
       [this] { placeType(131); }},
      {42, [this] { state->addMoney(-201); }, [this] { state->addMoney(1); }},
      {0, nothing, [this] { state->setItemCount(1, 1); }},  // no rule: always valid
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "goal " << row.goal);
    // The simulation and the town are reset separately, and both are needed: rows change careers,
    // skills and items in one and home objects in the other.
    state->newGame();
    world.resetForNewGame();
    row.valid();
    EXPECT_TRUE(state->isWishValid(row.goal));
    row.invalid();
    // Goal 0 is the exception and must stay valid after its invalid step.
    EXPECT_EQ(state->isWishValid(row.goal), row.goal == 0);
  }
  state->newGame();
  // An upgrade needs something to upgrade, whereas goals 5 and 6 are valid just when their kind is
  // absent.
  removeKind(13);
  EXPECT_FALSE(state->isWishValid(40)) << "no sofa to upgrade";
}

TEST_F(DreamsTest, AStayGoalCompletesAfter4321MinutesAwayAndAgain) {
  const GameTables& t = state->getTables();
  // Stay goals have their own short index: entry 1 stands for goal 46, and buffs name the entry,
  // not the goal.
  ASSERT_EQ(t.stayGoals[1], 46);  // STAYFED
  int32_t fed = -1;
  // Finds the first buff tied to stay goal 1.
  for (int32_t b = 0; b < t.buffCount && fed < 0; ++b)
    if (t.buffStayGoals[b] == 1) fed = b;
  ASSERT_GE(fed, 0);
  // Adding 230 modulo 257 is the same as taking 27 away: 73 - 27 = 46.
  walkFrom(73);  // the next step is 46
  state->offerNewWish();
  ASSERT_EQ(state->getOfferedWish(), 46);
  state->acceptOfferedWish();
  advanceTo(1000);
  state->addBuff(fed);
  // While the buff lasts there is no start time, so no stretch is being counted.
  EXPECT_EQ(state->getStayGoalSince(1), -1);
  advanceTo(2000);
  // The stretch begins at minute 2000. Three days are 4,320 minutes, so 6320 is not enough and
  // 6321 is.
  state->removeBuff(fed);
  advanceTo(6320);
  // Zero milliseconds leave the offer timer where it is; only the clock decides whether the stay
  // goal is done.
  state->updateWishes(0);
  EXPECT_EQ(state->getWishSlot(0), 46);
  advanceTo(6321);
  state->updateWishes(0);
  EXPECT_EQ(state->getWishSlot(0), -1) << "completed and counted while held";
  EXPECT_TRUE(app.isDreamFulfilled(46));
  EXPECT_EQ(state->getStayGoalSince(1), 6321);
  // Completion restarted the stretch at 6321, so the next one is due after 10641. It restarts
  // again although the goal is no longer held.
  advanceTo(10641);
  state->updateWishes(0);
  EXPECT_EQ(state->getStayGoalSince(1), 6321);
  advanceTo(10642);
  state->updateWishes(0);
  EXPECT_EQ(state->getStayGoalSince(1), 10642);
}

TEST_F(DreamsTest, CompletionCountsHeldOfferedAndLifetimeGoalsOnce) {
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.3.156");  // events are kept only then
  QZSpywareManager* spy = QZSpywareManager::getInstance();
  spy->setLoggingEnabled(true);
  spy->clearSentRecords();
  state->setLifetimeWish(kWishPromiscuous);

  // Neither held, offered nor the wish's: only milestones 4 and 8.
  state->completeGoal(0);
  state->completeGoal(1);
  EXPECT_EQ(state->getMilestones(), 4 | 8);
  EXPECT_EQ(requestCount("goalComplete"), 0);
  EXPECT_FALSE(app.isDreamFulfilled(0));

  // A goal of the wish, twice: one bit, one count.
  ASSERT_EQ(state->getWishGoalAt(2), 12);
  // Goal 12 is at position 2 of the wish, so its bit is 1 << 2 = 4. The second call must add
  // neither a bit nor a request.
  state->completeGoal(12);
  state->completeGoal(12);
  EXPECT_EQ(state->getLifetimeGoalBits(), 4);
  EXPECT_EQ(requestCount("goalComplete"), 1);
  EXPECT_EQ(last("goalComplete")->c, -1) << "no HUD button for a lifetime goal";
  EXPECT_TRUE(app.isDreamFulfilled(12));
  bool reported = false;
  // The whole list is searched, since the report need not be the last event sent.
  for (const QZSpywareManager::Record& r : spy->getSentRecords())
    reported = reported || (r.eventId == 252 && r.value1 == "HAVEROMANTIC");
  EXPECT_TRUE(reported);

  // Offered: the offer ends and the offer button is highlighted.
  walkFrom(0);
  state->offerNewWish();
  ASSERT_EQ(state->getOfferedWish(), 68);
  state->completeGoal(68);
  EXPECT_EQ(state->getOfferedWish(), -1);
  EXPECT_EQ(last("goalComplete")->a, 68);
  // c tells which button to highlight: 0 to 3 for a held slot, 4 for the offer and -1 for none.
  EXPECT_EQ(last("goalComplete")->c, 4);
  EXPECT_TRUE(game->getDreamTween(4).isRunning());
  EXPECT_EQ(game->getDreamTween(4).kind, 4) << "the offer button is highlighted as done";

  // Held: the slot is freed and highlighted.
  state->offerNewWish();
  int32_t held = state->getOfferedWish();
  state->acceptOfferedWish();
  // Two goals are held so that completing the second can show that the first stays in its slot.
  state->offerNewWish();
  state->acceptOfferedWish();
  ASSERT_EQ(state->getWishSlot(0), held);
  state->completeGoal(state->getWishSlot(1));
  EXPECT_EQ(state->getWishSlot(1), -1);
  EXPECT_EQ(last("goalComplete")->c, 1);
  EXPECT_EQ(state->getWishSlot(0), held);

  // The demo goals never count.
  state->completeGoal(73);
  EXPECT_FALSE(app.isDreamFulfilled(73));
}

TEST_F(DreamsTest, AllGoalsOfTheWishSetMilestoneOneReportedOnce) {
  state->setLifetimeWish(kWishMaterialistic);  // goals 61, 62, 63
  ASSERT_EQ(state->countWishGoals(), 3);
  state->completeGoal(61);
  state->completeGoal(62);
  // Two of the three goals are not enough, and asking early must not use up the later answer.
  EXPECT_FALSE(state->hasMilestone(1));
  EXPECT_FALSE(state->takeLifetimeWishDone());
  state->completeGoal(63);
  EXPECT_TRUE(state->hasMilestone(1));
  // The answer is given once: the second call is false, so a caller has to act on the first true.
  EXPECT_TRUE(state->takeLifetimeWishDone());
  EXPECT_TRUE(state->hasMilestone(2));
  EXPECT_FALSE(state->takeLifetimeWishDone());
}

TEST_F(DreamsTest, TheSixteenthFishSinceTheOfferCompletesCatchFish) {
  // 70 - 27 = 43.
  walkFrom(70);  // the next step is 43, CATCHFISH
  state->offerNewWish();
  ASSERT_EQ(state->getOfferedWish(), 43);
  state->acceptOfferedWish();
  // Each completion of goal 21 counts as one fish. Fifteen leave the held goal open and the next
  // one finishes it.
  for (int32_t i = 0; i < 15; ++i) state->completeGoal(21);
  EXPECT_EQ(state->getWishSlot(0), 43);
  EXPECT_EQ(state->getFishCaught(), 15);
  state->completeGoal(21);
  EXPECT_EQ(state->getWishSlot(0), -1);
  EXPECT_TRUE(app.isDreamFulfilled(43));
}

TEST_F(DreamsTest, TheLastDreamFulfilledAsksForTheReward) {
  // Marks everything but 68 directly in the app. That alone asks for no reward; the request comes
  // from completeGoal when nothing is left.
  for (int32_t g = 0; g < state->getGoalCount(); ++g)
    if (g != 68) app.markDreamFulfilled(g);
  walkFrom(0);
  state->offerNewWish();
  ASSERT_EQ(state->getOfferedWish(), 68);
  EXPECT_EQ(requestCount("allDreamsReward"), 0);
  state->completeGoal(68);
  EXPECT_EQ(requestCount("allDreamsReward"), 1);
  // The scene's popup pass gives it: message 2901, and the flag that opens the pawnshop.
  EXPECT_FALSE(app.isAllDreamsRewardGiven());
  // The test puts the scene back into play before each popup pass.
  game->setState(SceneGame::STATE_PLAY);
  // Looks through all requests, because other popups may come before the reward.
  auto rewardShown = [&] {
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == "message" && r.a == 2901 && r.b == 2848) return true;
    return false;
  };
  // Stops once the reward is shown or no popup is left; the limit of 20 keeps a failing run from
  // looping forever. The reward is checked first, so no further popup is opened after it.
  for (int32_t i = 0; i < 20 && !rewardShown() && game->showNextPopup(); ++i) {
    if (game->isPopupShowing()) game->acknowledgePopup();
    game->setState(SceneGame::STATE_PLAY);
  }
  EXPECT_TRUE(rewardShown());
  EXPECT_TRUE(app.isAllDreamsRewardGiven());
  game->setState(SceneGame::STATE_PLAY);
  // Shop type 155 opens now that the reward flag is set.
  game->openShopOfType(155);
  EXPECT_EQ(game->getState(), SceneGame::STATE_SHOP);
}

TEST_F(SampleStateTest, ProgressStagesRiseOnceEach) {
  // The extra millisecond is needed because a minute passes only when its 1,000 ms are exceeded.
  // The stage comes from the day number plus the skill ranks, here 4 + 0.
  state->advanceClock(4 * 1440 * 1000 + 1);  // day 4
  EXPECT_EQ(state->getProgressStage(), 0);
  EXPECT_FALSE(state->checkProgressStageUp());
  state->setSkillPoints(0, ONE);  // rank 1: 4 + 1 = 5
  EXPECT_EQ(state->getProgressStage(), 1);
  // The check stores the new stage, so asking again finds no rise.
  EXPECT_TRUE(state->checkProgressStageUp());
  EXPECT_FALSE(state->checkProgressStageUp());
  state->setSkillPoints(1, 5 * ONE);
  // No extra millisecond this time: the one from the first advance is still in the remainder.
  state->advanceClock(5 * 1440 * 1000);  // 9 + 1 + 5 = 15
  EXPECT_EQ(state->getProgressStage(), 2);
  EXPECT_TRUE(state->checkProgressStageUp());
  EXPECT_FALSE(state->checkProgressStageUp());
  EXPECT_EQ(state->getStoredProgressStage(), 2);
}

TEST_F(DreamsTest, HouseUpgradeHintsAndTheTownsView) {
  world.resetForNewGame();
  // Day 2 is too early; the first hint is due on day 3.
  advanceTo(480 + 2 * 1440);
  EXPECT_EQ(state->getHouseUpgradeHint(), -1);
  EXPECT_EQ(world.getHouseUpgradeCost(), 0) << "no price before the hint";
  advanceTo(480 + 3 * 1440);
  // Reading the hint uses it up and also makes the upgrade price available, so the price must be
  // checked at 0 before this call.
  EXPECT_EQ(state->getHouseUpgradeHint(), 2892);
  EXPECT_EQ(state->getHouseUpgradeHint(), -1);
  EXPECT_GT(world.getHouseUpgradeCost(), 0) << "the town reads milestone 16";
  // The second hint counts from the day of the upgrade: bought on day 7, it is absent on day 11
  // and due on day 12.
  advanceTo(480 + 7 * 1440);
  ASSERT_TRUE(world.upgradeHome());
  EXPECT_EQ(state->getHouseUpgradeDay(), 7) << "the town's upgrade reaches the simulation";
  advanceTo(480 + 11 * 1440);
  EXPECT_EQ(state->getHouseUpgradeHint(), -1);
  advanceTo(480 + 12 * 1440);
  EXPECT_EQ(state->getHouseUpgradeHint(), 2893);
  EXPECT_EQ(state->getHouseUpgradeHint(), -1);
}

// Each purchase completes its buying goal, offered as a dream just before.
TEST_F(DreamsTest, BuyingGoalsByKindAndKit) {
  // A home where each of these can be dreamt of: no bath, no stove, an old sofa and set.
  world.resetForNewGame();
  for (int32_t kind : {5, 27, 13, 31}) removeKind(kind);
  // placeType would not do here: it avoids only its own kind, so placing 129 could turn the sofa
  // just placed into a television. This search leaves both kinds alone.
  for (int32_t type : {108, 129})
    for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s) {
      const int32_t t = world.getSlotType(s);
      if (t >= 0 && world.getObjectKind(t) != 13 && world.getObjectKind(t) != 31) {
        world.changeObjectType(s, type);
        // One slot for each type; without the break every other object would be converted.
        break;
      }
    }
  // Each row uses either type or kit, with -1 in the other.
  struct Case {
    const char* what;
    int32_t type, kit, goal;
    bool completes;
  } cases[] = {{"the retro sofa is no upgrade", 108, -1, 40, false},
               {"another sofa", 109, -1, 40, true},
               {"the cheap television is no upgrade", 129, -1, 41, false},
               {"another television", 130, -1, 41, true},
               {"a bath", 37, -1, 6, true},
               {"a stove", 94, -1, 5, true},
               {"the repair kit", -1, 0, 4, true},
               {"the fishing kit", -1, 1, 2, true},
               {"the gardening kit", -1, 2, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For goal 40 the walk starts at 67, and 67 + 230 = 297 is 40 modulo 257. The reset also drops
    // the offer that a row without completion leaves behind.
    walkFrom(c.goal + 27);  // the chooser's first step lands on the goal
    state->offerNewWish();
    ASSERT_EQ(state->getOfferedWish(), c.goal);
    if (c.type >= 0)
      state->onObjectBought(c.type);
    else
      state->onKitBought(c.kit);
    EXPECT_EQ(state->getOfferedWish(), c.completes ? -1 : c.goal);
  }
}

TEST_F(DreamsTest, TheWoohooRingKeepsADay) {
  state->setLifetimeWish(kWishPromiscuous);
  // The result is false while the ring still has free entries. It holds ten, so calls 1 to 9 give
  // false.
  for (int32_t i = 1; i <= 7; ++i) EXPECT_FALSE(state->recordWoohoo()) << i;
  EXPECT_FALSE(wishGoalDone(60));
  EXPECT_FALSE(state->recordWoohoo());
  EXPECT_TRUE(wishGoalDone(60)) << "the eighth of the day";
  EXPECT_FALSE(state->recordWoohoo());
  EXPECT_TRUE(state->recordWoohoo()) << "the tenth fills the ring";
  EXPECT_TRUE(state->recordWoohoo()) << "no free entry";
  // One minute more than a day, so that all earlier entries have expired. The next call then finds
  // room and is the only recent one.
  advanceTo(state->getTime() + 1441);
  EXPECT_FALSE(state->recordWoohoo());
  EXPECT_EQ(state->getRecentWoohoo(1), -1) << "older than a day";
}

TEST_F(DreamsTest, GameStartMarksTheWishsDreamsAndThePlayersHome) {
  state->setLifetimeWish(kWishMaterialistic);
  EXPECT_FALSE(state->hasUsedObjectType(140));
  // Starting the game marks the goals of the chosen wish as discovered, and no others such as 0;
  // it also marks type 140 as used.
  state->onGameStarted();
  EXPECT_TRUE(state->hasUsedObjectType(140));
  EXPECT_TRUE(app.isDreamDiscovered(61));
  EXPECT_TRUE(app.isDreamDiscovered(63));
  EXPECT_FALSE(app.isDreamDiscovered(0));
  EXPECT_FALSE(state->hasUsedObjectType(129));
  state->markObjectTypeUsed(129);
  EXPECT_TRUE(state->hasUsedObjectType(129));
  // Only certain types are tracked, and marking another is ignored without an error.
  state->markObjectTypeUsed(108);  // not a first-use type
  EXPECT_FALSE(state->hasUsedObjectType(108));
}

TEST_F(DreamsTest, NiceGuysNameForAFemalePlayer) {
  // Read before the appearance changes, to show that 2624 is not simply the usual name.
  int32_t male = state->getLifetimeWishNameId(1);
  EXPECT_NE(male, 2624);
  state->setPlayerAppearanceValue(0, 1);
  EXPECT_EQ(state->getLifetimeWishNameId(1), 2624);
  // Wish 2 keeps its own name: the female variant applies to wish 1 alone here.
  EXPECT_NE(state->getLifetimeWishNameId(2), 2624);
}

TEST_F(DreamsTest, TheTutorialPausesTheSlowRulesButNotTheClock) {
  state->setNeed(NEED_HUNGER, fx(60));
  // Saved so that the tutorial run can be compared with exact values: paused rules must not move
  // at all.
  int32_t timer = state->getWishOfferTimer(), jobTimer = state->getJobOfferTimer(), t = state->getTime();
  game->setGameState(SceneGame::STATE_TUTORIAL);
  // Ten seconds of ticks. The tenth minute may still be waiting in the remainder, so the check
  // asks for at least 9.
  for (int i = 0; i < 10; ++i) state->update(1000);
  EXPECT_GE(state->getTime(), t + 9) << "the clock runs";
  EXPECT_NE(state->getJobOfferTimer(), jobTimer) << "job offers still run";
  EXPECT_EQ(state->getNeed(NEED_HUNGER), fx(60));
  EXPECT_EQ(state->getWishOfferTimer(), timer);
  // Leaving the tutorial must let the same ten updates change what stood still before.
  game->setGameState(0);
  for (int i = 0; i < 10; ++i) state->update(1000);  // holds started by buffs end within 3 s
  EXPECT_NE(state->getNeed(NEED_HUNGER), fx(60));
  EXPECT_NE(state->getWishOfferTimer(), timer) << "the dream cycle runs again";
}
