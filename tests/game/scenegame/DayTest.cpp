// The day around the player on the bundle's data: the day transition's phases and bars,
// fast-forward, sleep, passing out at home and away, the end of a work shift, missed
// shifts, visitors and passers-by, the career and story dialogs, and witnesses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"
#include "bridges/SpywareEventTracker.h"
#include "game/life/LifeRules.h"
#include "game/life/LifeTestSupport.h"
#include "game/life/MapObjectZib.h"
#include "game/ui/DialogPanel.h"

namespace daytest {

using lifetest::GameSceneTest;

constexpr int32_t kBed = 39, kSofa = 108;

class DayTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    game->setGameState(SceneGame::STATE_PLAY);
    game->setUiBlocked(false);
    player = static_cast<MapObjectZib*>(game->createMapObject(
        MapObject::TYPE_PLAYER, ZibWorld::tileCenterX(2), 0, ZibWorld::tileCenterY(2), 0, 0));
    ASSERT_NE(player, nullptr);
    game->setActiveZib(player);
    ASSERT_EQ(game->getPlayerZib(), player);
  }
  // Runs the transition to its end in steps of dt, noting the phase after each step.
  std::vector<int32_t> runTransition(int32_t dt) {
    std::vector<int32_t> phases;
    for (int32_t i = 0; i < 1000 && game->isTransitionRunning(); ++i) {
      game->updateTransition(dt);
      if (phases.empty() || phases.back() != game->getTransitionPhase()) phases.push_back(game->getTransitionPhase());
    }
    return phases;
  }
  // A person living elsewhere than the player's home, and one living with the player.
  int32_t personLiving(bool atHome) const {
    for (int32_t p = 1; p < state->getZibCount(); ++p)
      if ((state->getZibHouse(p) == 0) == atHome) return p;
    return -1;
  }
  int32_t dialogText() const {
    DialogPanel* d = game->getDialogPanel();
    return d ? d->getTextId() : -1;
  }
  int32_t dialogTitle() const {
    DialogPanel* d = game->getDialogPanel();
    return d ? d->getTitleId() : -1;
  }
  MapObjectZib* player = nullptr;
};

TEST_F(DayTest, TheBarsCloseHoldAndOpenWhileTheSimulationWaits) {
  // The bars cover the scene's viewport, taken from the canvas when the scene starts.
  app.sizeChanged(480, 320);
  game->start(-1);
  game->setGameState(SceneGame::STATE_PLAY);
  const int32_t h = game->getCanvasHeight();
  ASSERT_EQ(h, 320);
  game->startTransition();
  EXPECT_EQ(game->getTransitionPhase(), 1);
  EXPECT_EQ(game->getTransitionBarHeight(), 1) << "one pixel at the start";
  EXPECT_TRUE(state->isHolding());
  game->updateTransition(500);
  EXPECT_EQ(game->getTransitionBarHeight(), h / 4 + 1);
  game->updateTransition(500);
  EXPECT_EQ(game->getTransitionPhase(), 2);
  EXPECT_EQ(game->getTransitionBarHeight(), h / 2 + 1) << "the two bars meet at 1000 ms";
  // A second start changes nothing while the bars move.
  game->startTransition();
  EXPECT_EQ(game->getTransitionPhase(), 2);
  // Hold until 1500, then open from 1000 down to 0.
  game->updateTransition(499);
  EXPECT_EQ(game->getTransitionPhase(), 2);
  game->updateTransition(1);
  EXPECT_EQ(game->getTransitionPhase(), 3);
  EXPECT_EQ(game->getTransitionTimer(), 1000);
  game->updateTransition(1000);
  EXPECT_FALSE(game->isTransitionRunning());
  EXPECT_EQ(game->getTransitionBarHeight(), 0);

  // The phases move only once the camera has settled.
  game->startTransition();
  game->setCameraMode(SceneGame::CAMERA_FOLLOW_PERSON);
  ASSERT_FALSE(game->isCameraSettled());
  game->updateTransition(1000);
  EXPECT_EQ(game->getTransitionPhase(), 1);
  EXPECT_EQ(game->getTransitionTimer(), 0);
}

TEST_F(DayTest, FastForwardRunsTheClockSixteenTimesAndTheHouseTickEveryHalfAsLong) {
  struct Row {
    bool fast;
    int32_t dt, clockMs, tickAfter;
  } rows[] = {{false, 16, 16, 3001}, {true, 16, 256, 1501}};
  for (const Row& r : rows) {
    state->setFastForward(r.fast);
    const int32_t before = state->getTime() * 1000 + state->getClockRemainder();
    game->updateSimulation(r.dt);
    EXPECT_EQ(state->getTime() * 1000 + state->getClockRemainder() - before, r.clockMs) << r.fast;
    game->updateHouseMap(r.tickAfter - 1 - game->getMapTimer());
    EXPECT_EQ(game->getMapTimer(), r.tickAfter - 1) << "no tick yet";
    game->updateHouseMap(1);
    EXPECT_EQ(game->getMapTimer(), 0) << "the tick came, fast " << r.fast;
  }
  // Pending minutes run at once, then the frame's time again.
  state->setFastForward(false);
  game->setTransitionAction(-1);
  const int32_t t = state->getTime();
  game->startTransition();
  game->setTransitionPhase(0);
  game->continueTransition();
  EXPECT_EQ(game->getTransitionPhase(), 2);
  game->setTransitionPhase(0);
  EXPECT_EQ(state->getTime(), t);
}

TEST_F(DayTest, SleepEndsAQuarterHourBeforeTheWakeMinute) {
  MapObject* bed = place(kBed, 5, 5);
  player->startAction(126, bed, 0, 0);  // SLEEP
  game->setTransitionAction(126);
  const int32_t wake = state->computeWakeUpTime(0, false);
  game->performTransitionAction();
  EXPECT_EQ(state->getTime(), wake - 15);
}

TEST_F(DayTest, PassingOutAtHomeSleepsInBedAndSendsVisitorsAwayElsewhereItGoesHome) {
  // The furnished home, a sofa and a bed in it, with its own player.
  game->removeMapObject(player);
  game->updateMapObjects(0);
  world.prepareWorldHouse(0);
  if (!game->getPlayerZib())
    game->createMapObject(MapObject::TYPE_PLAYER, ZibWorld::tileCenterX(-2), 0, ZibWorld::tileCenterY(-1), 0, 0);
  player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  game->setActiveZib(player);
  // A sofa before a bed in the list, both within the player's reach.
  auto placeReachable = [&](int32_t type) -> MapObject* {
    for (int32_t ty = -3; ty <= 1; ++ty)
      for (int32_t tx = -4; tx <= 1; ++tx)
        for (int32_t f = 0; f < 4; ++f) {
          if (game->findObjectCoveringTile(tx, ty) || (tx == player->getTileX() && ty == player->getTileY())) continue;
          MapObject* o = game->createMapObjectOnTile(type, tx, 0, ty, f, -1);
          if (!o) continue;
          if (o->findBestUsePoint(player->getX(), player->getY(), true, player) >= 0) return o;
          game->removeMapObject(o);
        }
    return nullptr;
  };
  ASSERT_NE(placeReachable(kSofa), nullptr);
  ASSERT_NE(placeReachable(kBed), nullptr);
  const int32_t visitor = personLiving(false), housemate = personLiving(true);
  ASSERT_GE(visitor, 1);
  MapObjectZib* guest = placeZib(visitor, 0, 0);
  MapObjectZib* mate = housemate >= 1 ? placeZib(housemate, -1, 0) : nullptr;
  game->setTransitionAction(MapObjectZib::ACTION_PASSOUT);
  game->performTransitionAction();
  EXPECT_EQ(game->getPendingMinutes(), 120);
  EXPECT_TRUE(state->isHolding());
  ASSERT_NE(player->getSeat(), nullptr);
  EXPECT_EQ(player->getSeat()->getKind(), 6) << "a bed before the sofa";
  EXPECT_FALSE(guest->isOnMap()) << "a visitor leaves";
  if (mate) {
    EXPECT_TRUE(mate->isOnMap()) << "a housemate stays";
  }
  // The bars open: hint 13.
  game->finishTransitionAction();
  EXPECT_EQ(requestCount("hint"), 1);
  EXPECT_EQ(game->getRequests().back().a, 13);

  // In another person's house: home in a new scene with parameter 96.
  world.setShownHouse(3);
  app.setCurrentHouse(3);
  game->performTransitionAction();
  EXPECT_EQ(app.getCurrentHouse(), 0);
  EXPECT_EQ(game->getState(), SceneGame::STATE_LEAVE);
  EXPECT_EQ(game->getNextScene(), SceneGame::kSceneId);
  EXPECT_EQ(game->getNextSceneParam(), 96);
}

// Exhaustion that runs out while the player is still exhausted makes the player collapse
// and wake groggy. In a house the bars wait for the collapse to end; on the town map they
// close at once, and behind them the player is taken home.
TEST_F(DayTest, ExhaustionRunningOutPassesThePlayerOutAndOnTheTownMapTheBarsCloseAtOnce) {
  struct Row {
    int32_t mapKind;
    int32_t phase;
  } rows[] = {{SceneGame::MAP_HOUSE, 0}, {SceneGame::MAP_TOWN, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mapKind);
    game->setMapKind(r.mapKind);
    player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
    for (int32_t s = 0; s < 6; ++s) state->setBuffSlot(s, -1);
    const int32_t calm[6] = {60, 50, 60, 60, 60, 60};
    for (int32_t n = 0; n < 6; ++n) state->setNeed(n, calm[n] << 16);
    state->setNeed(NEED_ENERGY, 5 << 16);
    ASSERT_TRUE(state->updateBuffs(0));
    ASSERT_GE(state->findBuff(5), 0) << "exhausted, 30 s";
    ASSERT_FALSE(game->isTransitionRunning());
    EXPECT_TRUE(state->updateBuffs(30001));
    EXPECT_EQ(player->getCurrentAction(), MapObjectZib::ACTION_PASSOUT);
    EXPECT_EQ(state->findBuff(5), -1);
    EXPECT_GE(state->findBuff(4), 0) << "groggy";
    EXPECT_EQ(game->getTransitionPhase(), r.phase);
  }
  ASSERT_EQ(game->getTransitionAction(), MapObjectZib::ACTION_PASSOUT);
  runTransition(100);
  EXPECT_EQ(game->getState(), SceneGame::STATE_LEAVE);
  EXPECT_EQ(game->getNextScene(), SceneGame::kSceneId);
  EXPECT_EQ(game->getNextSceneParam(), 96);
  EXPECT_EQ(app.getCurrentHouse(), 0);
}

// The upgraded home (houses 1 and 2 are its levels) is the player's home as house 0 is: an
// idle player is sent to leave only from another person's house, and passing out there
// puts the player to bed in place instead of reloading the scene.
TEST_F(DayTest, EveryLevelOfTheHomeIsThePlayersHome) {
  constexpr int32_t kWantLeave = 64;
  struct Row {
    int32_t shownHouse;
    bool home;
  } rows[] = {{3, false}, {1, true}, {2, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shownHouse);
    world.setShownHouse(r.shownHouse);
    game->setGameState(SceneGame::STATE_PLAY);
    player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
    player->clearWants();
    game->updateHouseMap(20001);  // idle long enough
    game->updateHouseMap(1);
    EXPECT_EQ((player->getWants() & kWantLeave) != 0, !r.home);
    game->setTransitionAction(MapObjectZib::ACTION_PASSOUT);
    game->performTransitionAction();
    EXPECT_EQ(game->getState(), r.home ? SceneGame::STATE_PLAY : SceneGame::STATE_LEAVE);
    if (r.home) {
      EXPECT_EQ(game->getPendingMinutes(), 120);
    } else {
      EXPECT_EQ(game->getNextSceneParam(), 96);
    }
  }
}

TEST_F(DayTest, SendToBedTakesABedElseTheLastFreeSofaElseThePlayerStandsAbout) {
  MapObject* sofaA = place(kSofa, 3, 6);
  MapObject* sofaB = place(kSofa, 6, 3);
  game->sendToBed(player);
  EXPECT_EQ(player->getSeat(), sofaB) << "the last sofa";
  (void)sofaA;
  game->removeMapObject(sofaA);
  game->removeMapObject(sofaB);
  MapObjectZib* other = placeZib(1, 8, 8);
  game->sendToBed(player);
  EXPECT_EQ(player->getCurrentAction(), 6) << "IDLE_BAD";
  const int32_t before = other->getCurrentAction();
  game->sendToBed(other);
  EXPECT_EQ(other->getCurrentAction(), before) << "only the player shows it";
}

TEST_F(DayTest, AShiftEndsWithThePayDialogOrNowAndThenAWorkDayNotice) {
  state->setCareer(0, 0);
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0.0");  // events are kept only then
  QZSpywareManager::getInstance()->clearSentRecords();
  int32_t pay = 0, notices = 0;
  for (int32_t i = 0; i < 400; ++i) {
    game->setGameState(SceneGame::STATE_PLAY);
    game->clearRequests();
    game->endWorkDay();
    if (game->getState() == SceneGame::STATE_SHIFT_PAY) {
      ++pay;
      EXPECT_EQ(game->getRequests().back().what, "sound");
      EXPECT_EQ(game->getRequests().back().a, 83);
    } else {
      ++notices;
      // The notice box (title 2916, camera sequence 0 after it) shows once the scene runs.
      ASSERT_EQ(requestCount("notice"), 1);
      EXPECT_NE(game->getRequests().back().a, 2916) << "one of the career's work-day texts";
      EXPECT_EQ(requestCount("event:career"), 1);
    }
  }
  EXPECT_GT(notices, 4);
  EXPECT_LT(notices, 45) << "about 5 in 100";
  // Each notice's analytics event reaches the tracker.
  int32_t sent = 0;
  for (const auto& r : QZSpywareManager::getInstance()->getSentRecords()) sent += r.eventId == 255 && r.value2 == "career";
  EXPECT_EQ(sent, notices);
  EXPECT_EQ(pay + notices, 400);
}

TEST_F(DayTest, GoingToWorkSkipsTheShiftClearsTheRemindersAndEndsTheDay) {
  state->setCareer(0, 0);
  // The player inside its workplace during the shift's first hour.
  for (int32_t i = 0; i < 3 * 1440 && !(state->getWorkStatusNow(0) & 2); ++i) state->advanceClock(1000);
  ASSERT_TRUE(state->getWorkStatusNow(0) & 2);
  game->showTicker(2730, -1);
  player->setCurrentAction(life::ACTION_GOTOWORK);
  player->setMode(MapObjectZib::MODE_HIDDEN);
  ASSERT_TRUE(player->isAtWork());
  game->startTransition();
  EXPECT_EQ(game->getTransitionAction(), life::ACTION_GOTOWORK);
  runTransition(100);
  EXPECT_EQ(state->getMinuteOfDay(), state->getCareerEndTime(0, 0));
  EXPECT_FALSE(game->isTickerRunning());
  EXPECT_NE(player->getCurrentAction(), life::ACTION_GOTOWORK);
  EXPECT_TRUE(game->getState() == SceneGame::STATE_SHIFT_PAY || game->getState() == SceneGame::STATE_MESSAGE);
  // A player not at work keeps its clock.
  const int32_t t = state->getTime();
  game->setTransitionAction(life::ACTION_GOTOWORK);
  game->performTransitionAction();
  EXPECT_EQ(state->getTime(), t);
}

// The town map loaded with the player already at work: the bars start closing as the
// town's hint shows. The hint holds the play update, bars included, so its OK is taken
// while they close (dropping it too left both waiting on each other).
TEST_F(DayTest, AHintOverClosingBarsTakesItsOkAndTheBarsGoOn) {
  game->startTransition();
  game->queueHint(1);
  ASSERT_TRUE(game->showNextPopup());
  game->update(100);
  EXPECT_EQ(game->getTransitionPhase(), 1);
  EXPECT_EQ(game->getTransitionTimer(), 0) << "the popup holds the bars";
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(4));
  EXPECT_FALSE(game->isPopupShowing());
  game->update(100);
  EXPECT_EQ(game->getTransitionTimer(), 100);
}

// A tired player with a job, idle two hours before a shift: free will lies it down, the
// sleep ends a quarter before the hour before the shift, the work button comes on half an
// hour before it and no shift is missed.
TEST_F(DayTest, AMorningSleepLeavesThePlayerTimeToGoToWork) {
  constexpr int32_t kWantSleep = 8;
  MapObject* bed = place(kBed, 5, 5);
  state->setCareer(0, 0);  // hired today: the first shift is on the next work day
  game->setGameState(SceneGame::STATE_PLAY);
  const int32_t shift = state->getNextWorkStart(0, state->getTime());
  state->advanceClock((shift - 120 - state->getTime()) * 1000 + 1);
  ASSERT_EQ(state->getTime(), shift - 120);
  state->setNeed(NEED_ENERGY, 10 << 16);
  player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
  player->clearWants();
  game->resetPlayerIdle();
  game->updateHouseMap(20001);  // idle long enough
  game->updateHouseMap(1);
  EXPECT_NE(player->getWants() & kWantSleep, 0);
  // The sleep's skip, as the bars close over a player lying down now.
  player->startAction(126, bed, 0, 0);  // SLEEP
  game->setTransitionAction(126);
  game->performTransitionAction();
  EXPECT_EQ(state->getTime(), shift - 75);
  state->advanceClock((shift - 30 - state->getTime()) * 1000 + 1);
  EXPECT_TRUE(state->isWorkingAt(nullptr, 0)) << "the work button is on";
  EXPECT_EQ(state->getWorkStrikes(), 0);
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
}

TEST_F(DayTest, AClockJumpOverSeveralShiftsCountsOneMissedShift) {
  state->setCareer(0, 0);
  game->showTicker(2729, -1);
  state->advanceClock(5 * 1440 * 1000);
  EXPECT_EQ(state->getWorkStrikes(), 1);
  EXPECT_FALSE(game->isTickerRunning());
  int32_t strikes = 0;
  for (const SceneGame::Request& r : game->getRequests()) strikes += r.what == "message" && r.a == 2732;
  EXPECT_EQ(strikes, 1);
  EXPECT_EQ(game->getRequests().back().c, 2) << "the follow-up ends a running GOTOWORK";
}

TEST_F(DayTest, HouseholdMembersComeHomeUntilFourPersonsAreInTheHouse) {
  // The shown house is that of a town person, at an hour when that person is free.
  int32_t resident = -1;
  for (int32_t p = 1; p < state->getZibCount() && resident < 0; ++p)
    if (state->getZibHouse(p) > 0) resident = p;
  ASSERT_GE(resident, 1);
  const int32_t house = state->getZibHouse(resident);
  world.setShownHouse(house);
  for (int32_t i = 0; i < 7 * 24 && state->getWorkStatusNow(resident) != 8; ++i) state->advanceClock(60000);
  ASSERT_EQ(state->getWorkStatusNow(resident), 8);
  MapObject* town = place(MapObject::TYPE_TOWN, 1, 8);
  int32_t visitor = -1;
  for (int32_t p = 1; p < state->getZibCount() && visitor < 0; ++p)
    if (state->getZibHouse(p) != house) visitor = p;
  ASSERT_GE(visitor, 1);

  // Four persons already there: nobody comes home until one leaves.
  std::vector<MapObjectZib*> guests;
  for (int32_t k = 0; k < 3; ++k) guests.push_back(placeZib(visitor, 6 + k, 6));
  ASSERT_EQ(game->getZibs().size(), 4u);
  for (int32_t tick = 0; tick < 5; ++tick) game->updateHouseMap(3001);
  EXPECT_EQ(game->findZibByIndex(resident), nullptr);
  game->removeMapObject(guests.back());
  game->updateMapObjects(0);
  game->updateHouseMap(3001);
  MapObjectZib* home = game->findZibByIndex(resident);
  ASSERT_NE(home, nullptr) << "a household member comes home once there is room";
  EXPECT_LE(game->getZibs().size(), 4u);
  int32_t at[2];
  town->getUsePoint(at, 0);
  EXPECT_LE(std::abs(home->getX() - town->getX()) + std::abs(home->getY() - town->getY()),
            std::abs(at[0] - town->getX()) + std::abs(at[1] - town->getY()) + 1)
      << "arrives at the TOWN object";
  for (MapObjectZib* z : game->getZibs()) {
    if (z != player && z->getSlot() != visitor) {
      EXPECT_EQ(state->getZibHouse(z->getSlot()), house);
    }
  }

  // A map without its TOWN object: nobody arrives, the tick goes on.
  game->removeMapObject(home);
  game->removeMapObject(town);
  game->updateMapObjects(0);
  const size_t before = game->getZibs().size();
  for (int32_t tick = 0; tick < 5; ++tick) game->updateHouseMap(3001);
  EXPECT_EQ(game->getZibs().size(), before);
  EXPECT_EQ(game->getMapTimer(), 0);
}

TEST_F(DayTest, AtMostOnePasserByPerTickAndRarelyOnceTwoAreThere) {
  game->setMapKind(SceneGame::MAP_ZOOM);
  app.setOutdoorLocation(4);
  place(MapObject::TYPE_TOWN, 1, 8);
  int32_t arrivals = 0, ticks = 0;
  // One person besides the player keeps the map at two; every arrival is sent away again.
  MapObjectZib* stays = placeZib(personLiving(false), 9, 9);
  for (int32_t i = 0; i < 600; ++i) {
    const size_t before = game->getZibs().size();
    ASSERT_EQ(before, 2u);
    game->updateZoomMap(5001);
    ++ticks;
    const size_t after = game->getZibs().size();
    ASSERT_LE(after, before + 1) << "one passer-by per tick";
    if (after > before) {
      ++arrivals;
      for (MapObjectZib* z : std::vector<MapObjectZib*>(game->getZibs()))
        if (z != player && z != stays) game->removeMapObject(z);
      game->updateMapObjects(0);
    }
  }
  EXPECT_GT(arrivals, 0);
  EXPECT_LT(arrivals * 100, ticks * 10) << arrivals << " of " << ticks << ": about 5 % a tick at most";
}

TEST_F(DayTest, CareerDialogsOfferAskForRequirementsAndConfirmQuitting) {
  const int32_t career = 0, top = state->getCareerLevelCount(career) - 1;
  struct Row {
    int32_t current, offered, level;
    bool skip;
    int32_t state, body, title;
  } rows[] = {
      {-1, career, 0, true, SceneGame::STATE_CAREER_OFFER, 2722, 2720},
      {career, career, 1, true, SceneGame::STATE_CAREER_OFFER, 2724, 2721},
      {2, career, 0, true, SceneGame::STATE_CAREER_OFFER, 2723, 2720},
      {-1, career, top, false, SceneGame::STATE_PROMOTION_NEEDS, state->getPromotionNeedsTextId(career),
       state->getZibNameId(state->getCareerBoss(career))},
  };
  for (const Row& r : rows) {
    state->setCareer(r.current, 0);
    game->setGameState(SceneGame::STATE_PLAY);
    game->offerCareer(r.offered, r.level, r.skip);
    EXPECT_EQ(game->getState(), r.state) << r.offered << " level " << r.level;
    EXPECT_EQ(dialogText(), r.body) << r.offered << " level " << r.level;
    EXPECT_EQ(dialogTitle(), r.title) << r.offered << " level " << r.level;
  }
  // No career to offer: a message saying why (recorded; the box shows once the scene runs).
  game->offerCareer(-1, 0, false);
  EXPECT_EQ(game->getRequests().back().what, "message");
  EXPECT_EQ(game->getRequests().back().a, state->getNoJobOfferTextId());
  EXPECT_EQ(game->getRequests().back().b, 2719);
  // The simulation's names reach the same dialogs.
  state->setCareer(career, 0);
  game->confirmQuitJob();
  EXPECT_EQ(game->getState(), SceneGame::STATE_QUIT_JOB);
  EXPECT_EQ(dialogText(), 2806);
  EXPECT_EQ(dialogTitle(), state->getCareerLevelNameId(career, 0));
  game->showBossMessage(career, top);
  EXPECT_EQ(game->getState(), SceneGame::STATE_PROMOTION_NEEDS);
}

TEST_F(DayTest, StoryStepsRunFromTheQuestionToTheOutcomeAndAQueuedQuestComesLater) {
  game->startEventDialog(0, -1);
  EXPECT_EQ(game->getState(), SceneGame::STATE_STORY);
  EXPECT_EQ(game->getStoryStep(), 0);
  EXPECT_EQ(dialogTitle(), 2932);
  EXPECT_EQ(dialogText(), state->getEventTextId(0));
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(32));
  EXPECT_EQ(game->getStoryStep(), 1);
  EXPECT_EQ(dialogText(), state->getEventOutcomeTextId(0, game->getStoryOutcome()));
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(6));
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);

  // A quest handed in waits for the popup queue, then shows its text (step 3).
  const int32_t giver = personLiving(false);
  game->setQuestHandIn(0, giver);
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  EXPECT_TRUE(game->isQuestDialogPending());
  ASSERT_TRUE(game->showNextPopup());
  EXPECT_EQ(game->getState(), SceneGame::STATE_STORY);
  EXPECT_EQ(game->getStoryStep(), 3);
  EXPECT_EQ(dialogTitle(), state->getZibNameId(giver));
  EXPECT_EQ(dialogText(), state->getQuestTextId(0));
  // A quest offered opens at once with its name.
  game->openQuestDialog(1, giver);
  EXPECT_EQ(game->getStoryStep(), 2);
  EXPECT_EQ(dialogText(), state->getQuestNameId(1));
}

// The seat for watching television: of the free seats in front of the set (its screen
// looks out where its use points are), the one nearest the person who is to watch, not the
// one nearest the set; a seat behind the set is never taken, however near, and neither is
// one that looks the way the set does. At every facing of the set.
TEST_F(DayTest, TheTelevisionSeatIsTheFreeOneInFrontNearestTheViewer) {
  constexpr int32_t kTvCheap = 129;
  int32_t seatType = -1;
  for (int32_t t = 0; t < world.getObjectTypeCount() && seatType < 0; ++t) {
    const int32_t wants = world.getObjectSatisfiesMask(t), flags = world.getObjectFlags(t);
    if (wants != -1 && (wants & 0x100) && (flags & MapObject::DEF_PLAIN) && !(flags & MapObject::DEF_PERSON))
      seatType = t;
  }
  ASSERT_GE(seatType, 0) << "no seat to watch from in the game data";
  for (int32_t facing = 0; facing < 4; ++facing) {
    SCOPED_TRACE(facing);
    MapObject* tv = place(kTvCheap, 20, 20, -1, facing);
    int32_t p[2] = {0, 0};
    tv->getUsePoint(p, 0);
    // One tile towards the screen.
    const int32_t fx = (p[0] >> 21) > 20 ? 1 : ((p[0] >> 21) < 20 ? -1 : 0);
    const int32_t fy = (p[1] >> 21) > 20 ? 1 : ((p[1] >> 21) < 20 ? -1 : 0);
    ASSERT_NE(std::abs(fx) + std::abs(fy), 0);
    // A seat turned to the screen (its front the other way from the set's), and one turned away.
    auto seatAt = [&](int32_t k, bool facingTheSet) {
      for (int32_t f = 0; f < 4; ++f) {
        MapObject* seat = place(seatType, 20 + k * fx, 20 + k * fy, -1, f);
        if ((seat->getFrontFacing() == ((tv->getFrontFacing() + 2) & 3)) == facingTheSet &&
            (facingTheSet || seat->getFrontFacing() == tv->getFrontFacing()))
          return seat;
        game->removeMapObject(seat);
      }
      return static_cast<MapObject*>(nullptr);
    };
    MapObject* nearSet = seatAt(2, true);
    MapObject* nearViewer = seatAt(6, true);
    MapObject* lookingAway = seatAt(7, false);
    MapObject* behind = seatAt(-2, true);
    ASSERT_TRUE(nearSet && nearViewer && lookingAway && behind);
    player->setPositionAndFacing(ZibWorld::tileCenterX(20 + 8 * fx), 0, ZibWorld::tileCenterY(20 + 8 * fy),
                                 0);
    game->updateMapObjects(0);
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(game->findTvSeat(player, tv), nearViewer) << k;
    // The viewer behind the set: the seat behind is the nearest but not in front.
    player->setPositionAndFacing(ZibWorld::tileCenterX(20 - 3 * fx), 0, ZibWorld::tileCenterY(20 - 3 * fy),
                                 0);
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(game->findTvSeat(player, tv), nearSet) << k;
    for (MapObject* o : {tv, nearSet, nearViewer, lookingAway, behind}) game->removeMapObject(o);
    game->updateMapObjects(0);
  }
}

// The scene's record of requests keeps the latest ones only: a long game does not grow it.
TEST_F(DayTest, TheRequestRecordStaysBounded) {
  for (int32_t i = 0; i < 5000; ++i) game->showDreamOffer(i, 0, 0);
  const std::vector<SceneGame::Request>& kept = game->getRequests();
  EXPECT_LE(kept.size(), SceneGame::kMaxRequests);
  EXPECT_GE(kept.size(), SceneGame::kMaxRequests / 2);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back().a, 4999);
  EXPECT_EQ(kept.front().a, 5000 - static_cast<int32_t>(kept.size()));
}

// The player's tracked actions (one on another person here) reach the game event tracker
// by their names; an idle action is not tracked.
TEST_F(DayTest, ThePlayersTrackedActionsAreSentByName) {
  int32_t tracked = -1, untracked = -1;
  for (int32_t a = 1; a < state->getActionCount() && (tracked < 0 || untracked < 0); ++a) {
    const int32_t flags = state->getActionFlags(a);
    if (flags & MapObjectZib::ACTION_FLAG_TRACKED) {
      if (tracked < 0) tracked = a;
    } else if (untracked < 0 && (flags & MapObjectZib::ACTION_FLAG_IDLE)) {
      untracked = a;
    }
  }
  ASSERT_GE(tracked, 0);
  ASSERT_GE(untracked, 0);
  MapObjectZib* other = placeZib(personLiving(false), 4, 2);
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0.0");  // events are kept only then
  QZSpywareManager::getInstance()->clearSentRecords();
  player->startAction(untracked, nullptr, 0, 0);
  player->startAction(tracked, other, 0, 0);
  std::vector<std::string> sent;
  for (const auto& r : QZSpywareManager::getInstance()->getSentRecords())
    if (r.eventId == 257) sent.push_back(r.value1);
  EXPECT_EQ(sent, std::vector<std::string>{SpywareEventTracker::tableName(SpywareEventTracker::Table::Actions, tracked)});
}

}  // namespace daytest
