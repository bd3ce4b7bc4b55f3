// Careers: job offers, hiring, pay and strikes, promotions and the work status table.
#include <set>

#include "LifeTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"

using namespace lifetest;

namespace {

constexpr int32_t CULINARY = 0, POLITICS = 2, CRIMINAL = 4;
// TOM: POLITICS level 1, 22:00 to 02:00 on days 1, 3 and 5. KIA: POLITICS level 2,
// 10:00 to 14:00 on days 1, 2 and 3. JACK: no career, LAZY, sleeps 23:00 to 09:00.
int32_t at(int32_t day, int32_t hh, int32_t mm) { return day * 1440 + hh * 60 + mm; }

}  // namespace

TEST_F(SampleStateTest, JobOffersLeaveOutTheCriminalCareerUntilTheAllDreamsReward) {
  EXPECT_EQ(state->getJobOffer(), -1);
  state->updateJobOffer(1);  // a new game draws at its first tick
  EXPECT_EQ(state->getJobOfferTimer(), 0);
  auto draws = [&] {
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) {
      state->updateJobOffer(1440000);
      EXPECT_EQ(state->getJobOfferTimer(), 1440000) << "exactly one day does not draw";
      state->updateJobOffer(1);
      seen.insert(state->getJobOffer());
    }
    return seen;
  };
  EXPECT_EQ(draws(), (std::set<int32_t>{-1, 0, 1, 2, 3}));
  app.setAllDreamsRewardGiven();
  EXPECT_EQ(draws(), (std::set<int32_t>{-1, 0, 1, 2, 3, 4}));
  // Person 10 turns criminal at the top of that career with the reward.
  EXPECT_EQ(state->getCareer(10), CRIMINAL);
  EXPECT_EQ(state->getCareerLevel(10), state->getCareerLevelCount(CRIMINAL) - 1);
}

TEST_F(GameSceneTest, TheBoardOffersTheDaysCareerFrom0730To1830AndBuildingsTheirOwn) {
  while (state->getJobOffer() != POLITICS) state->updateJobOffer(1440001);
  MapObject* board = place(132, 0, 0);
  MapObject* townHall = place(151, 4, 4);  // POLITICS' workplace
  MapObject* lake = place(157, 8, 8);
  EXPECT_EQ(state->getCareerOfferedAt(townHall), POLITICS);
  EXPECT_EQ(state->getCareerOfferedAt(lake), -1);
  struct Case {
    int32_t t, offer;
  } cases[] = {{at(1, 7, 29), -1}, {at(1, 7, 30), POLITICS}, {at(1, 18, 30), POLITICS}, {at(1, 18, 31), -1}};
  for (const Case& c : cases) {
    advanceTo(c.t);
    EXPECT_EQ(state->getCareerOfferedAt(board), c.offer) << c.t;
    EXPECT_EQ(state->getCareerOfferedAt(nullptr), c.offer) << c.t;
  }
  advanceTo(at(2, 12, 0));
  state->setCareer(POLITICS, 0);
  EXPECT_EQ(state->getCareerOfferedAt(board), -1) << "the player's own career is not offered";
}

TEST_F(GameSceneTest, HiringTellsThePlayerAndSkipsTheDayOfHiring) {
  MTXStoreManager::getInstance()->resetForTesting();
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0.0");
  QZSpywareManager::getInstance()->clearSentRecords();
  advanceTo(at(1, 12, 0));  // Monday noon
  state->setCareer(CULINARY, 0);
  EXPECT_EQ(state->getCareer(0), CULINARY);
  EXPECT_EQ(state->getSkipWorkDay(), 1);
  EXPECT_EQ(state->getLastCareerLevel(CULINARY), 0);
  ASSERT_EQ(game->getRequests().size(), 1u);
  const SceneGame::Request& r = game->getRequests()[0];
  EXPECT_EQ(r.what, "message");
  EXPECT_EQ(r.a, -11);
  EXPECT_EQ(r.b, state->getCareerLevelNameId(CULINARY, 0));
  EXPECT_EQ(r.c, 3);
  EXPECT_TRUE(app.isHintShown(23));
  const auto& sent = QZSpywareManager::getInstance()->getSentRecords();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().eventId, 256);
  EXPECT_EQ(sent.back().value1, "CULINARY");

  // Monday is skipped: no shift status that day, the next day clears the skip.
  EXPECT_EQ(state->getWorkStatus(0, at(1, 9, 30)), 8);
  EXPECT_EQ(state->getSkipWorkDay(), 1);
  EXPECT_EQ(state->getWorkStatus(0, at(2, 9, 30)), 2);
  EXPECT_EQ(state->getSkipWorkDay(), -1);

  // A promotion in the same career follows up with code 4, anything else with 3.
  game->clearRequests();
  state->setCareer(CULINARY, 1);
  EXPECT_EQ(game->getRequests().back().c, 4);
  state->setCareer(CULINARY, 1);
  EXPECT_EQ(game->getRequests().back().c, 3);
  EXPECT_EQ(state->getRejoinLevel(CULINARY), 0);
  state->setCareer(CULINARY, 3);
  EXPECT_EQ(state->getRejoinLevel(CULINARY), 2);
  EXPECT_EQ(state->getRejoinLevel(-1), 0);
  MTXStoreManager::getInstance()->resetForTesting();
}

TEST_F(SampleStateTest, PayForgivesAStrikeEveryThirdShiftAndTheThirdStrikeFires) {
  state->setCareer(CULINARY, 0);
  int32_t money = state->getMoney();
  state->addWorkStrike();
  state->addWorkStrike();
  EXPECT_EQ(state->payShift(), 40);
  EXPECT_EQ(state->getWorkStrikes(), 2);
  EXPECT_EQ(state->payShift(), 40);  // shift 2: 2 mod 3 = 2 forgives one
  EXPECT_EQ(state->getWorkStrikes(), 1);
  EXPECT_EQ(state->getMoney(), money + 80);
  EXPECT_EQ(state->getShiftsWorked(), 2);
  state->addWorkStrike();
  EXPECT_EQ(state->getCareer(0), CULINARY);
  state->addWorkStrike();  // the third strike
  EXPECT_EQ(state->getCareer(0), -1);
  EXPECT_EQ(state->getWorkStrikes(), 0);
  EXPECT_EQ(state->getShiftsWorked(), 0);
  EXPECT_EQ(state->payShift(), 0) << "nobody pays the unemployed";
}

TEST_F(SampleStateTest, PromotionNeedsTenShiftsTheRequirementsAndABossWhoDoesNotHateThePlayer) {
  // CULINARY level 1 asks for cooking rank 2 (kind 0) and 3 shifts (kind 2).
  state->setCareer(CULINARY, 0);
  state->setSkillPoints(0, 2 * ONE);
  for (int i = 0; i < 9; ++i) state->payShift();
  EXPECT_TRUE(state->meetsPromotionRequirements(CULINARY, 1));
  EXPECT_FALSE(state->canBePromoted()) << "9 shifts";
  state->payShift();
  EXPECT_TRUE(state->canBePromoted());
  state->setSkillPoints(0, 2 * ONE - 1);
  EXPECT_FALSE(state->canBePromoted()) << "cooking rank 1";
  state->setSkillPoints(0, 2 * ONE);
  state->setRelationshipState(1, 2);  // the boss dislikes the player (state flag 2)
  EXPECT_FALSE(state->canBePromoted());
  state->setRelationshipState(1, 1);
  EXPECT_TRUE(state->canBePromoted());
  state->setCareer(CULINARY, 3);
  EXPECT_FALSE(state->canBePromoted()) << "the top level";

  // Requirement kinds: 0 cooking, 1 fishing, 2 shifts, 3 friends, 4 skill 3, 5 skill 2;
  // another kind reads as kind 0.
  state->setSkillPoints(0, 1 * ONE);
  state->setSkillPoints(1, 2 * ONE);
  state->setSkillPoints(2, 3 * ONE);
  state->setSkillPoints(3, 4 * ONE);
  for (int i = 0; i < 4; ++i) state->payShift();
  state->setRelationshipState(2, 3);  // two friends (state flag 16)
  state->setRelationshipState(5, 6);
  const int32_t expected[8][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 2}, {4, 4}, {5, 3}, {9, 1}, {-1, 1}};
  const int32_t names[8] = {2576, 2590, 2809, 2808, 2604, 2597, 2576, 2576};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(state->getRequirementValue(expected[i][0]), expected[i][1]) << expected[i][0];
    EXPECT_EQ(ZibState::getRequirementNameId(expected[i][0]), names[i]) << expected[i][0];
  }
}

TEST_F(SampleStateTest, WorkStatusTableWithSleepWindowsAndTheShiftOverMidnight) {
  struct Case {
    int32_t person, t, status;
  } cases[] = {
      // A day shift keeps the one-day ladder.
      {KIA, at(1, 9, 29), 8},
      {KIA, at(1, 9, 0), 8 | 16},  // the sleep window [s - 660, s - 60], both ends inside
      {KIA, at(1, 9, 30), 1},
      {KIA, at(1, 10, 0), 2},
      {KIA, at(1, 10, 59), 2},
      {KIA, at(1, 11, 0), 4},
      {KIA, at(1, 13, 59), 4},
      {KIA, at(1, 14, 0), 8},
      {KIA, at(4, 10, 30), 8},  // not a work day
      // The night shift belongs to the day it starts on, through to its end.
      {TOM, at(1, 21, 29), 8},
      {TOM, at(1, 21, 30), 1},
      {TOM, at(1, 22, 0), 2},
      {TOM, at(1, 23, 0), 4},
      {TOM, at(1, 23, 30), 4},
      {TOM, at(2, 1, 59), 4},
      {TOM, at(2, 2, 0), 8},
      {TOM, at(2, 23, 30), 8},  // Tuesday has no shift
      {TOM, at(2, 12, 0), 8 | 16},
      // Without a career: the trait's sleep window over midnight.
      {JACK, at(3, 23, 0), 8 | 16},
      {JACK, at(4, 8, 59), 8 | 16},
      {JACK, at(4, 9, 1), 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(state->getWorkStatus(c.person, c.t), c.status) << "person " << c.person << " at " << c.t;
  EXPECT_TRUE(ZibState::isMinuteInWindow(30, -120, 60));
  EXPECT_TRUE(ZibState::isMinuteInWindow(1320, -120, 60));
  EXPECT_FALSE(ZibState::isMinuteInWindow(61, -120, 60));
  EXPECT_TRUE(ZibState::isMinuteInWindow(60, 0, 60));
}

TEST_F(GameSceneTest, ANightShiftKeepsItsPersonBusyAndMissingItCountsAStrike) {
  advanceTo(at(1, 22, 30));
  EXPECT_TRUE(state->isWorkingAt(nullptr, TOM));
  MapObject* townHall = place(151, 0, 0);
  EXPECT_TRUE(state->isWorkingAt(townHall, TOM));
  EXPECT_FALSE(state->isWorkingAt(place(152, 4, 4), TOM));
  advanceTo(at(1, 23, 30));
  EXPECT_FALSE(state->isFreeAtHome(TOM)) << "a person on a night shift is not at home";
  EXPECT_FALSE(state->isFreeAtHome(JACK)) << "asleep";

  // The player on the night shift, hired on Tuesday: Wednesday's shift is missed.
  advanceTo(at(2, 12, 0));
  state->setCareer(POLITICS, 1);
  game->clearRequests();
  advanceTo(at(3, 22, 30));
  EXPECT_EQ(state->getWorkStrikes(), 0);
  advanceTo(at(3, 23, 30));  // passes 23:00, the end of the shift's first hour
  EXPECT_EQ(state->getWorkStrikes(), 1);
  ASSERT_EQ(requestCount("message"), 1);
  EXPECT_EQ(game->getRequests()[0].a, 2732);
  EXPECT_EQ(game->getRequests()[0].b, 2731);

  // At work on Friday: nothing is counted.
  MapObjectZib* player = placeZib(0);
  game->setActiveZib(player);
  player->setCurrentAction(170);  // GOTOWORK
  advanceTo(at(5, 23, 30));
  EXPECT_EQ(state->getWorkStrikes(), 1);
  // Two more missed shifts fire the player (Monday's counts, Friday's did not).
  player->setCurrentAction(0);
  advanceTo(at(8, 23, 30));
  advanceTo(at(10, 23, 30));
  EXPECT_EQ(state->getCareer(0), -1);
  EXPECT_EQ(game->getRequests().back().a, 2734);
  EXPECT_EQ(game->getRequests().back().b, 2733);
}

TEST_F(SampleStateTest, PaidActionsAndTheMealDiscount) {
  EXPECT_EQ(state->getActionCost(169), 30);
  EXPECT_EQ(state->getActionCost(131), 10);
  EXPECT_EQ(state->getActionCost(30), 0);
  state->setCareer(CULINARY, 0);  // its levels carry the meal discount
  EXPECT_EQ(state->getActionCost(169), 15);
  state->setCareer(POLITICS, 0);
  EXPECT_EQ(state->getActionCost(169), 30);
}
