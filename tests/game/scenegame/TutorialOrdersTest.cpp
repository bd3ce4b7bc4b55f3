// The game scene loaded into a new game's house on the bundle's data and driven as the
// player drives it, on the virtual clock and with the simulation running: the tutorial's
// later steps (an order on the sofa, the queue corner, the snack, the dream, the person
// panel) with the HUD drawn at each step, and two orders given one after the other.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/life/LifeRules.h"
#include "game/life/LifeTestSupport.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/UiRenderer.h"

namespace tutorialorders {

using lifetest::GameSceneTest;

constexpr int32_t kSofa = 108, kFridgeFirst = 82, kFridgeLast = 84;
constexpr int32_t kSleep = 126, kBedKind = 6;
constexpr int32_t kRelaxCouch = 130;
constexpr int32_t kOvenCheap = 94, kMakeMeal = 132;
// Keys: OK, yes; the person panel's close.
constexpr int32_t kOk = 4, kYes = 32, kPanelClose = 128;
// HUD sprites: a queued order's cell, the bar's two ends, the info and menu buttons, the
// zoom slider's track, the clock and the money badge.
constexpr int32_t kQueueCell = 174, kBarLeft = 36, kBarRight = 37, kInfo = 374, kMenu = 381, kSlider = 379,
                  kClock = 39, kMoney = 277;

// The HUD's sprites as the renderer is asked for them: per id how often, and the first
// one's alpha and scale.
struct HudSprites : UiRenderer::Recorder {
  struct Seen {
    int32_t count = 0;
    float alpha = 0, scale = 0;
  };
  std::map<int32_t, Seen> seen;
  void sprite(int32_t id, float, float, float alpha, float scaleX, float) override {
    Seen& s = seen[id];
    if (s.count++ == 0) s.alpha = alpha, s.scale = scaleX;
  }
  void rendered() override {}
  int32_t count(int32_t id) const { return seen.count(id) ? seen.at(id).count : 0; }
};

class TutorialOrdersTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    world.resetForNewGame();
    app.sizeChanged(480, 320);
    // The loading steps one per tick on this thread: no thread to wait for.
    game->setLoaderThreadDisabledForTesting(true);
  }
  void frames(int32_t ms) {
    for (int32_t t = 0; t < ms; t += 16) {
      game->update(16);
      app.advanceFade(16);
      app.paint(nullptr);
    }
  }
  // Frames until the scene's state is no longer `s` (false after the limit).
  bool framesWhileIn(int32_t s, int32_t limitMs) {
    for (int32_t t = 0; t < limitMs && game->getState() == s; t += 16) frames(16);
    return game->getState() != s;
  }
  // Loaded into the house, the arrival's fade over.
  void load() {
    for (int32_t i = 0; i < 2000 && !game->isLoaded(); ++i) frames(16);
    ASSERT_TRUE(game->isLoaded());
    frames(1000);
    player = game->getPlayerZib();
    ASSERT_NE(player, nullptr);
    sofa = game->findMapObjectOfType(kSofa);
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      if (o->getType() >= kFridgeFirst && o->getType() <= kFridgeLast) fridge = o;
    }
    ASSERT_NE(sofa, nullptr);
    ASSERT_NE(fridge, nullptr);
    // The slider's place comes from its sprites' sizes, which a run without pictures lacks.
    game->setZoomSliderRect(440, 45, 28, 120, 50, 110);
  }
  void key(int32_t bits) { game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(bits)); }
  // Two camera gestures, as the tutorial's look-around step asks: a pan, then a twist.
  void panAndTwist() {
    midp::array<int32_t> pan(10), twist(10);
    const int32_t panPoints[] = {0, 200, 100, 0, 0, 260, 100, 0, 0, 16};
    const int32_t twistPoints[] = {0, 100, 100, 200, 100, 100, 140, 200, 60, 16};
    for (int32_t i = 0; i < 10; ++i) pan[i] = panPoints[i], twist[i] = twistPoints[i];
    game->handleEvent(Scene::EVENT_DRAG_MOVE, pan);
    game->handleEvent(Scene::EVENT_TWO_FINGER_DRAG_MOVE, twist);
  }
  void tap(int32_t x, int32_t y) {
    midp::array<int32_t> d(3);
    d[1] = x, d[2] = y;
    game->handleEvent(Scene::EVENT_TAP, d);
  }
  // A tap where the object's first pick point is on the screen, the camera aimed at it
  // from above as a player would have it.
  void tapOn(MapObject* o) {
    int32_t p[3];
    o->getAttachPoint(p, 0);
    world.setViewport(0, 0, 480, 320);
    world.setCameraTargetX(p[0] / 65536.0f);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(p[2] / 65536.0f);
    world.setCameraPitch(60);
    world.setCameraYaw(0);
    world.setCameraDistance(400);
    world.updateCameraTransform();
    o->setInView(true);
    midp::array<int32_t> at(3);
    world.worldToScreen(at, p[0], p[1], p[2]);
    tap(at[0], at[1]);
  }
  // The wheel's item with the action code, chosen as the wheel's select key does.
  void choose(int32_t action) {
    ASSERT_TRUE(game->isActionMenuOpen());
    const midp::array<int32_t>& codes = game->getActionCodes();
    for (int32_t i = 0; i < codes[0]; ++i) {
      if (codes[5 + i] != action) continue;
      const_cast<midp::array<int32_t>&>(game->getActionLabels())[2] = i;
      key(8);
      return;
    }
    FAIL() << "no item for action " << action;
  }
  void order(MapObject* target, int32_t action) {
    tapOn(target);
    choose(action);
  }
  // The tutorial taken from its offer to step 4 (an order): the look-around's two camera
  // gestures and its cards acknowledged.
  void intoStepFour() {
    ASSERT_NO_FATAL_FAILURE(load());
    key(kYes);
    key(kOk);
    ASSERT_TRUE(framesWhileIn(SceneGame::STATE_TUTORIAL, 20000));
    key(kOk);
    panAndTwist();
    frames(16);
    key(kOk);
    frames(500);
    ASSERT_EQ(game->getTutorialStep(), 4);
  }
  // Step 4's order on the sofa brings its message (3199), whose OK leads to step 5.
  void orderTheSofaIntoStepFive() {
    order(sofa, kRelaxCouch);
    frames(16);
    EXPECT_EQ(dialogText(), 3199);
    key(kOk);
    EXPECT_EQ(game->getTutorialStep(), 5);
    EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  }
  // On to step 6 (the needs) with the relaxing ended by the queue corner: the player stands.
  void intoStepSix() {
    ASSERT_NO_FATAL_FAILURE(intoStepFour());
    orderTheSofaIntoStepFive();
    tap(5, 5);  // the queue corner ends the relaxing
    ASSERT_TRUE(playUntilMessage(60000, 3201));
    key(kOk);
    ASSERT_EQ(game->getTutorialStep(), 6);
  }
  int32_t dialogText() const { return game->getDialogPanel() ? game->getDialogPanel()->getTextId() : -2; }
  int32_t dialogTitle() const { return game->getDialogPanel() ? game->getDialogPanel()->getTitleId() : -2; }
  HudSprites paintHud() {
    HudSprites hud;
    app.getUiRenderer()->setRecorder(&hud);
    game->paintHud(nullptr);
    app.getUiRenderer()->setRecorder(nullptr);
    return hud;
  }
  std::vector<int32_t> queue() const {
    std::vector<int32_t> q;
    for (int32_t i = 0; i < game->getQueueCount(); ++i) q.push_back(game->getQueuedAction(i));
    return q;
  }
  // Play, the tutorial done, the arrival's hint acknowledged.
  void loadIntoPlay() {
    app.setTutorialDone(true);
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_TRUE(game->isPopupShowing());  // hint 35
    key(kOk);
    ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
    for (int32_t i = 0; i < game->getMapObjects()->size() && !bed; ++i)
      if (game->getMapObjects()->elementAt(i)->getKind() == kBedKind) bed = game->getMapObjects()->elementAt(i);
    ASSERT_NE(bed, nullptr);
  }
  // The cards that come meanwhile (hints, messages, a dream offer) are answered as a
  // player would: OK, no.
  void answerCards() {
    if (game->isPopupShowing() || game->getState() == SceneGame::STATE_MESSAGE) key(kOk);
    if (game->getState() == SceneGame::STATE_DREAM_OFFER) key(64);
  }
  // Frames with the cards answered until done() or the time is up; whether done() came.
  template <class Done>
  bool playUntil(int32_t limitMs, Done done) {
    for (int32_t ms = 0; ms < limitMs; ms += 16) {
      if (done()) return true;
      frames(16);
      answerCards();
    }
    return done();
  }
  // Frames until the message shows (nothing answered meanwhile); whether it came.
  bool playUntilMessage(int32_t limitMs, int32_t body) {
    for (int32_t ms = 0; ms < limitMs && dialogText() != body; ms += 16) frames(16);
    return dialogText() == body;
  }
  // Every need at `rest`, then the given ones.
  void setNeeds(int32_t rest, std::initializer_list<std::pair<int32_t, int32_t>> some) {
    for (int32_t n = 0; n < state->getNeedCount(); ++n) state->setNeed(n, rest << 16);
    for (const auto& [need, value] : some) state->setNeed(need, value << 16);
  }
  bool requested(const char* what) const {
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == what) return true;
    return false;
  }
  MapObjectZib* player = nullptr;
  MapObject* sofa = nullptr;
  MapObject* fridge = nullptr;
  MapObject* bed = nullptr;
};

// From the offer to the end, every step entered by the player's own input; at each step the
// HUD draws exactly the elements unlocked so far.
TEST_F(TutorialOrdersTest, TheTutorialRunsToItsEndOnThePlayersInputAndUnlocksTheHudStepByStep) {
  ASSERT_NO_FATAL_FAILURE(load());
  ASSERT_EQ(game->getState(), SceneGame::STATE_TUTORIAL_OFFER);
  // What the HUD draws in a step: the zoom slider, the bottom bar's two ends, the info
  // button (alpha 1 from step 10, before that at half with the bar's right end), the menu
  // button (alpha 1 at the end, before that at half with the bar's left end), the clock and
  // the money badge (at the end only).
  struct Shown {
    bool slider, barLeft, barRight, info, end;
  };
  auto expectHud = [&](int32_t step, Shown want) {
    SCOPED_TRACE("HUD in step " + std::to_string(step));
    ASSERT_EQ(game->getTutorialStep(), step);
    const HudSprites hud = paintHud();
    EXPECT_EQ(hud.count(kSlider) > 0, want.slider);
    EXPECT_EQ(hud.count(kBarLeft) > 0, want.barLeft);
    EXPECT_EQ(hud.count(kBarRight) > 0, want.barRight);
    EXPECT_EQ(hud.count(kClock) > 0, want.end);
    EXPECT_EQ(hud.count(kMoney) > 0, want.end);
    const bool infoShown = want.info || want.barRight;
    ASSERT_EQ(hud.count(kInfo) > 0, infoShown);
    if (infoShown) {
      EXPECT_EQ(hud.seen.at(kInfo).alpha, want.info ? 1.0f : 0.5f);
    }
    const bool menuShown = want.end || want.barLeft;
    ASSERT_EQ(hud.count(kMenu) > 0, menuShown);
    if (menuShown) {
      EXPECT_EQ(hud.seen.at(kMenu).alpha, want.end ? 1.0f : 0.5f);
    }
  };

  key(kYes);
  EXPECT_EQ(dialogText(), 2129);
  EXPECT_TRUE(paintHud().seen.empty());
  key(kOk);
  ASSERT_TRUE(framesWhileIn(SceneGame::STATE_TUTORIAL, 20000));
  ASSERT_EQ(dialogText(), 3195);
  key(kOk);
  panAndTwist();
  frames(16);
  ASSERT_EQ(dialogText(), 3197);
  key(kOk);
  frames(500);  // the camera's glide after the gestures

  // Step 4: a tap on the sofa opens its wheel; relaxing on it is the chosen action.
  expectHud(4, {true, false, false, false, false});
  order(sofa, kRelaxCouch);
  EXPECT_FALSE(game->isActionMenuOpen());
  frames(16);
  EXPECT_EQ(dialogText(), 3199);
  EXPECT_EQ(dialogTitle(), 3198);
  key(kOk);

  // Step 5: the queue's cell shows the order. Relaxing lasts until the next order; once the
  // player lies on the sofa it has done what it was told, and the needs' message comes
  // with the player still relaxing, no tap needed.
  expectHud(5, {true, false, false, false, false});
  EXPECT_EQ(paintHud().count(kQueueCell), 1);
  ASSERT_TRUE(playUntilMessage(20000, 3201)) << "the step waited on the relaxing";
  EXPECT_EQ(dialogTitle(), 3200);
  EXPECT_EQ(player->getCurrentAction(), kRelaxCouch);
  EXPECT_EQ(player->getMode(), MapObjectZib::MODE_IDLE) << "lying on the sofa, nothing more to do";
  key(kOk);

  // Step 6: hungry (just under 35), the other needs high; the message after 3 s.
  expectHud(6, {true, true, false, false, false});
  EXPECT_EQ(state->getNeed(0), 0x22FFFF);
  EXPECT_EQ(state->getNeed(1), 100 << 16);
  EXPECT_EQ(state->getNeed(2), 75 << 16);
  frames(2800);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  frames(300);
  ASSERT_EQ(dialogText(), 2149);
  key(kOk);

  // Step 7: still on the sofa, the snack is ordered. The relaxing has nothing more to do,
  // so the snack does not wait behind it: the player gets up and goes to eat, and once it
  // has eaten hunger is 65 and the step's message shows.
  expectHud(7, {true, true, false, false, false});
  ASSERT_EQ(player->getCurrentAction(), kRelaxCouch);
  order(fridge, life::ACTION_SNACK);
  frames(100);
  EXPECT_EQ(player->getCurrentAction(), life::ACTION_SNACK) << "the snack waited behind the relaxing";
  EXPECT_EQ(queue(), (std::vector<int32_t>{life::ACTION_SNACK}));
  ASSERT_TRUE(framesWhileIn(SceneGame::STATE_TUTORIAL, 60000));
  EXPECT_EQ(dialogText(), 3202);
  EXPECT_EQ(dialogTitle(), 2105);
  EXPECT_EQ(state->getNeed(0), 65 << 16);
  key(kOk);

  // Step 8: a message only.
  EXPECT_EQ(game->getTutorialStep(), 8);
  EXPECT_EQ(dialogText(), 3204);
  key(kOk);

  // Step 9: 5 s on, a new dream is offered; taken, the step's message follows.
  expectHud(9, {true, true, true, false, false});
  frames(4900);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  ASSERT_TRUE(framesWhileIn(SceneGame::STATE_TUTORIAL, 200));
  ASSERT_EQ(game->getState(), SceneGame::STATE_DREAM_OFFER);
  const int32_t dream = state->getOfferedWish();
  ASSERT_NE(dream, -1);
  key(kYes);
  EXPECT_NE(state->findWishSlot(dream), -1);
  frames(16);
  ASSERT_EQ(dialogText(), 3206);
  key(kOk);

  // Step 10: the info button pulses between 0.9 and 1.1; only HUD taps count, so a tap on
  // the sofa opens nothing; the info button opens the person panel under the message.
  expectHud(10, {true, true, true, true, false});
  float low = 2, high = 0;
  for (int32_t t = 0; t < 1500; t += 16) {
    frames(16);
    const float scale = paintHud().seen.at(kInfo).scale;
    low = std::min(low, scale), high = std::max(high, scale);
  }
  EXPECT_NEAR(low, 0.9f, 0.01f);
  EXPECT_NEAR(high, 1.1f, 0.01f);
  tapOn(sofa);
  EXPECT_FALSE(game->isActionMenuOpen());
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  tap(480 - 33, 320 - 33);
  EXPECT_EQ(dialogText(), 3216);
  EXPECT_EQ(dialogTitle(), 3215);
  EXPECT_FALSE(app.isTutorialDone());

  // Step 11: the panel on page 3, the whole HUD, the tutorial done; closing the panel plays.
  key(kOk);
  EXPECT_EQ(game->getTutorialStep(), 11);
  EXPECT_EQ(game->getState(), SceneGame::STATE_INFO_PANEL);
  EXPECT_EQ(game->getHudMask(), -1);
  EXPECT_TRUE(app.isTutorialDone());
  key(kPanelClose);
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  expectHud(11, {true, true, true, true, true});
}

// Play, the tutorial done: a snack is ordered, and while the player is at it a second order
// (relaxing on the sofa) waits in the queue, its cell beside the first; when the snack is
// eaten the player goes to the sofa and relaxes.
TEST_F(TutorialOrdersTest, ASecondOrderWaitsBehindTheFirstAndIsCarriedOutAfterIt) {
  app.setTutorialDone(true);
  ASSERT_NO_FATAL_FAILURE(load());
  ASSERT_TRUE(game->isPopupShowing());  // hint 35
  key(kOk);
  ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
  ASSERT_TRUE(player->isIdle());

  order(fridge, life::ACTION_SNACK);
  frames(500);
  ASSERT_EQ(player->getCurrentAction(), life::ACTION_SNACK);
  order(sofa, kRelaxCouch);
  EXPECT_EQ(player->getCurrentAction(), life::ACTION_SNACK) << "the second order does not cut in";
  EXPECT_EQ(queue(), (std::vector<int32_t>{life::ACTION_SNACK, kRelaxCouch}));
  EXPECT_EQ(game->getQueuedTarget(1), sofa);
  EXPECT_EQ(paintHud().count(kQueueCell), 2);

  int32_t ms = 0;
  for (; ms < 60000 && player->getCurrentAction() == life::ACTION_SNACK; ms += 16) frames(16);
  ASSERT_LT(ms, 60000) << "the snack never ended";
  frames(100);
  EXPECT_EQ(player->getCurrentAction(), kRelaxCouch);
  EXPECT_EQ(player->getActionTarget(), sofa);
  EXPECT_EQ(queue(), (std::vector<int32_t>{kRelaxCouch}));
  EXPECT_EQ(paintHud().count(kQueueCell), 1);
}

// Play, the tutorial done: a hungry, tired player is put to bed and, asleep, the fridge's
// wheel is opened; the player takes a while to choose "Snack", past the moment the night's
// skip would start. The wheel stays open until the choice (the skip waits for it), the
// order is logged and queued behind the sleep, and it wakes the sleeper, who gets up and
// eats before the night is skipped: fed, not starving.
TEST_F(TutorialOrdersTest, ASnackOrderedWhileAsleepWakesTheSleeperWhoEats) {
  app.setTutorialDone(true);
  ASSERT_NO_FATAL_FAILURE(load());
  ASSERT_TRUE(game->isPopupShowing());  // hint 35
  key(kOk);
  ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
  MapObject* bed = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !bed; ++i)
    if (game->getMapObjects()->elementAt(i)->getKind() == kBedKind) bed = game->getMapObjects()->elementAt(i);
  ASSERT_NE(bed, nullptr);
  // A long night ahead (energy 10: nine hours); food wanted once asleep.
  state->setNeed(1, 10 << 16);
  state->setNeed(0, 60 << 16);
  // The cards that come meanwhile (the hungry hint, a dream offer) are answered as a player
  // would: OK, no.
  auto answerCards = [&] {
    if (game->isPopupShowing()) key(kOk);
    if (game->getState() == SceneGame::STATE_DREAM_OFFER) key(64);
  };
  order(bed, kSleep);
  for (int32_t ms = 0; ms < 60000 && player->getStepKind() != 21; ms += 16) {
    frames(16);
    answerCards();
  }
  ASSERT_TRUE(player->isSleeping()) << "never fell asleep";
  state->setNeed(0, 30 << 16);
  const int32_t asleepAt = state->getTime();
  tapOn(fridge);
  ASSERT_TRUE(game->isActionMenuOpen());
  frames(6000);
  EXPECT_TRUE(game->isActionMenuOpen()) << "the wheel closed under the player's finger";
  EXPECT_FALSE(game->isTimeSkipRunning());
  game->clearRequests();
  choose(life::ACTION_SNACK);
  EXPECT_EQ(queue(), (std::vector<int32_t>{kSleep, life::ACTION_SNACK}));
  bool ate = false;
  for (int32_t ms = 0; ms < 60000 && !ate; ms += 16) {
    frames(16);
    answerCards();
    ate = player->getCurrentAction() == life::ACTION_SNACK && player->getStepKind() == 17;
  }
  ASSERT_TRUE(ate) << "the snack was never eaten";
  EXPECT_LT(state->getTime() - asleepAt, 120) << "the night was slept through first";
  bool skipped = false;
  for (const SceneGame::Request& r : game->getRequests()) skipped |= r.what == "timeSkip";
  EXPECT_FALSE(skipped);
  for (int32_t ms = 0; ms < 30000 && player->getCurrentAction() == life::ACTION_SNACK; ms += 16) {
    frames(16);
    answerCards();
  }
  EXPECT_GT(state->getNeed(0), 30 << 16);
  EXPECT_EQ(state->findBuff(2), -1) << "starving";
}

// The tutorial at its fourth step (choose an action): the simulation offers a new dream
// meanwhile. The offer waits for the tutorial's end instead of closing into play, so the
// tutorial goes on: the chosen action brings its message, and the dream is offered once
// the tutorial is over.
TEST_F(TutorialOrdersTest, ADreamOfferedDuringTheTutorialWaitsForItsEnd) {
  ASSERT_NO_FATAL_FAILURE(intoStepFour());

  state->offerNewWish();
  const int32_t dream = state->getOfferedWish();
  ASSERT_NE(dream, -1);
  game->notifyWishChanged(dream);
  frames(2000);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL) << "the dream's card took the tutorial's place";
  orderTheSofaIntoStepFive();

  // Once the tutorial is done and play resumes, the held offer comes.
  app.setTutorialDone(true);
  game->setState(SceneGame::STATE_PLAY);
  for (int32_t ms = 0; ms < 10000 && game->getState() == SceneGame::STATE_PLAY; ms += 16) {
    if (game->isPopupShowing()) key(kOk);  // a hint first, as a player would dismiss it
    frames(16);
  }
  EXPECT_EQ(game->getState(), SceneGame::STATE_DREAM_OFFER);
  EXPECT_EQ(state->getOfferedWish(), dream);
}

// The tutorial from its needs step on: taps on the greyed menu button and on the bar's
// left end are the HUD's, never walk orders on the floor behind them.
TEST_F(TutorialOrdersTest, TutorialTapsOnTheGreyedHudAreNoWalkOrders) {
  ASSERT_NO_FATAL_FAILURE(intoStepSix());
  ASSERT_GT(paintHud().count(kMenu), 0);
  struct Spot {
    const char* what;
    int32_t x, y;
  } spots[] = {{"the greyed menu button", 33, 320 - 33}, {"the bar's left end", 120, 320 - 20}};
  for (const Spot& at : spots) {
    SCOPED_TRACE(at.what);
    tap(at.x, at.y);
    frames(100);
    const std::vector<int32_t> q = queue();
    EXPECT_NE(player->getCurrentAction(), MapObjectZib::ACTION_WALKTO);
    EXPECT_EQ(std::find(q.begin(), q.end(), MapObjectZib::ACTION_WALKTO), q.end());
    EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  }
}

// The queue corner ends what the player is doing before the tutorial shows the queue too,
// and the tutorial goes on from there: the order step still takes its order.
TEST_F(TutorialOrdersTest, TheQueueCornerEndsTheRunningActionBeforeTheQueueIsShown) {
  ASSERT_NO_FATAL_FAILURE(intoStepFour());
  ASSERT_EQ(game->getHudMask() & SceneGame::HUD_QUEUE, 0);
  player->requestAction(3, nullptr, 0, 0);  // one of the idle-room actions, which lasts
  ASSERT_FALSE(player->isIdle());
  tap(5, 5);
  EXPECT_TRUE(player->isIdle());
  frames(100);
  EXPECT_EQ(game->getTutorialStep(), 4);
  orderTheSofaIntoStepFive();
  EXPECT_TRUE(playUntilMessage(60000, 3201));
}

// The "Back to your Zib" strip is not drawn during the tutorial: a tap where it stands
// in play, with the player out of view, is not taken for it (the camera keeps its target).
TEST_F(TutorialOrdersTest, TheUndrawnPlayerStripTakesNoTapsInTheTutorial) {
  ASSERT_NO_FATAL_FAILURE(intoStepFour());
  world.setCameraTargetX(world.getCameraTargetX() + 4000.0f);
  world.updateCameraTransform();
  frames(16);
  ASSERT_FALSE(game->isPlayerInView());
  ASSERT_FALSE(game->isActionMenuOpen());
  MapObject* const before = game->getCameraFollowTarget();
  ASSERT_NE(before, player);
  tap(game->getCanvasWidth() / 2, 10);
  EXPECT_EQ(game->getCameraFollowTarget(), before)
      << "the undrawn strip brought the camera back to the player";
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
}

// A card the player's own order brings up during the tutorial ("Make a meal" before any
// recipe is bought) closes back into the tutorial at the same step, which then goes on.
TEST_F(TutorialOrdersTest, ACardClosedDuringTheTutorialGoesBackToTheSameStep) {
  ASSERT_NO_FATAL_FAILURE(intoStepFour());

  MapObject* oven = game->findMapObjectOfType(kOvenCheap);
  ASSERT_NE(oven, nullptr);
  order(oven, kMakeMeal);
  frames(16);
  ASSERT_EQ(dialogText(), 2896) << "no recipe yet: the chooser's empty card";
  key(kOk);
  frames(16);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL) << "the card closed into play, the tutorial left half done";
  EXPECT_EQ(game->getTutorialStep(), 4);
  orderTheSofaIntoStepFive();
}



// Play, the player left alone: once it has been idle a while, its low needs send it to the
// home's object that meets them. A hungry, tired player whose night would leave it starving
// eats before it sleeps, and one that cannot pay for food does not go to bed by itself.
TEST_F(TutorialOrdersTest, LeftAloneThePlayerSeeksWhatItsLowNeedsAskFor) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  enum { kHunger, kEnergy, kBladder, kHygiene, kSocial, kFun };
  struct Row {
    const char* what;
    std::initializer_list<std::pair<int32_t, int32_t>> needs;
    int32_t money;
    std::vector<int32_t> kinds;  // the kinds of object it may go to; empty: it does not go to bed
  } rows[] = {
      {"hungry", {{kHunger, 20}}, 500, {28}},
      {"tired", {{kEnergy, 20}}, 500, {kBedKind}},
      {"bursting", {{kBladder, 20}}, 500, {35}},
      {"dirty", {{kHygiene, 20}}, 500, {4, 5, 25}},
      {"bored", {{kFun, 20}}, 500, {31, 14, 18, 26}},
      {"hungry and tired", {{kHunger, 29}, {kEnergy, 20}}, 500, {28}},
      {"hungry, dirty, bored and bursting",
       {{kHunger, 25}, {kHygiene, 20}, {kFun, 20}, {kBladder, 25}},
       500,
       {28, 4, 5, 25, 31, 14, 18, 26, 35}},
      {"starving by morning, no money for food", {{kHunger, 18}, {kEnergy, 20}}, 5, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    state->addMoney(r.money - state->getMoney());
    setNeeds(80, r.needs);
    player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
    game->resetPlayerIdle();
    MapObject* went = nullptr;
    playUntil(40000, [&] {
      MapObject* t = player->getActionTarget();
      if (t && t != player && !t->hasDefFlag(MapObject::DEF_PERSON)) went = t;
      return went != nullptr;
    });
    if (r.kinds.empty()) {
      EXPECT_TRUE(went == nullptr || went->getKind() != kBedKind) << "went to bed";
      continue;
    }
    ASSERT_NE(went, nullptr) << "stayed idle";
    EXPECT_NE(std::find(r.kinds.begin(), r.kinds.end(), went->getKind()), r.kinds.end()) << "went to kind "
                                                                                        << went->getKind();
  }
}

// Play: the player's hunger falls under the line a few seconds after its last order (a
// walk) is done. Free will takes it to food as soon as it stands idle, without the wait
// that lets a player's orders come first.
TEST_F(TutorialOrdersTest, TheFirstHungerSendsThePlayerToFood) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  state->addMoney(500 - state->getMoney());
  setNeeds(80, {{0, 31}});
  player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
  frames(1000);
  game->performAction(MapObjectZib::ACTION_WALKTO, nullptr, player->getX() + (1 << 21), player->getY());
  ASSERT_TRUE(playUntil(10000, [&] { return state->getNeed(0) < (30 << 16); }));
  ASSERT_LT(game->getPlayerIdleMs(), 10000);
  const bool toFood = playUntil(10000, [&] { return player->getCurrentAction() == life::ACTION_SNACK; });
  EXPECT_TRUE(toFood) << "the first hunger waited for free will's idle time";
  EXPECT_TRUE(playUntil(60000, [&] { return player->getStepKind() == 17; })) << "did not eat";
}

// Play: a tired player is put to bed at hungers around the line where the night's jump would
// leave it starving. Each order is either refused at once, with the hungry card, and the
// player goes to eat; or the player falls asleep and sleeps the night through the jump. A
// sleep that starts and is broken off for food a few game minutes later is neither. Either
// way the player eats before it starves, and hungrier players are the ones refused. A player
// too broke for the fridge's snack (10) is never sent to eat: it sleeps, however hungry.
TEST_F(TutorialOrdersTest, ABedOrderIsRefusedAtOnceOrSleepsTheNight) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  struct Row {
    int32_t hunger, money;
  };
  std::vector<Row> rows;
  for (int32_t hunger : {26, 30, 33, 35, 36, 37, 38, 39, 40, 41, 42, 44, 48, 55})
    rows.push_back({hunger, 500});
  rows.push_back({30, 9});  // broke
  int32_t highestRefused = -1, lowestSlept = 1000, refusals = 0, nights = 0;
  for (const Row& row : rows) {
    const bool broke = row.money < 10;
    SCOPED_TRACE("hunger " + std::to_string(row.hunger) + ", money " + std::to_string(row.money));
    state->addMoney(row.money - state->getMoney());
    setNeeds(80, {{0, row.hunger}, {1, 10}});
    game->clearActionQueue();
    player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
    game->clearRequests();
    order(bed, kSleep);
    bool refused = false;
    // Until the order is taken: refused with the card, or on its way to bed.
    for (int32_t ms = 0; ms < 2000 && !refused && player->getCurrentAction() != kSleep; ms += 16) {
      frames(16);
      for (const SceneGame::Request& r : game->getRequests()) refused |= r.what == "message" && r.a == 2149;
    }
    if (refused) {
      EXPECT_FALSE(broke) << "sent to eat with no money for food";
      EXPECT_EQ(dialogTitle(), 2490);
      EXPECT_NE(player->getCurrentAction(), kSleep) << "refused, yet on its way to bed";
      key(kOk);
      ++refusals;
      highestRefused = std::max(highestRefused, row.hunger);
    } else {
      ASSERT_TRUE(playUntil(60000, [&] { return player->isSleeping(); })) << "never fell asleep";
      const int32_t asleepAt = state->getTime();
      ASSERT_TRUE(playUntil(120000, [&] { return !player->isSleeping(); })) << "never woke";
      EXPECT_GT(state->getTime() - asleepAt, 360) << "woken after " << state->getTime() - asleepAt << " minutes";
      if (broke) continue;
      EXPECT_EQ(state->findBuff(2), -1) << "woke starving";
      ++nights;
      lowestSlept = std::min(lowestSlept, row.hunger);
    }
    int32_t lowest = state->getNeed(0);
    const bool ate = playUntil(120000, [&] {
      lowest = std::min(lowest, state->getNeed(0));
      return player->getStepKind() == 17;
    });
    EXPECT_TRUE(ate) << "did not go to eat";
    EXPECT_GE(lowest, 8 << 16) << "starved before it ate";
    playUntil(60000, [&] { return player->getCurrentAction() != life::ACTION_SNACK; });
  }
  EXPECT_GT(refusals, 0);
  EXPECT_GT(nights, 0);
  EXPECT_LT(highestRefused, lowestSlept) << "a hungrier player slept where a less hungry one was refused";
}

// Play: how hungry a player may be at the night's jump. The jump takes 20 from hunger, a
// quarter of an hour is slept after it and the way to food takes some minutes more: under
// about 34 the player would wake starving or starve on its way to eat, and is not sent
// through the night. From there on, and above all where hunger no longer reads as urgent
// (35), the night is slept.
TEST_F(TutorialOrdersTest, BedIsRefusedOnlyWhereTheNightWouldLeaveThePlayerStarving) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  struct Row {
    double hunger;
    bool refused;
  } rows[] = {{20, true}, {31, true}, {34, true}, {34.5, false}, {35, false}, {45, false}};
  for (const Row& r : rows) {
    state->setNeed(0, static_cast<int32_t>(r.hunger * 65536));
    EXPECT_EQ(state->wouldStarveAsleep(), r.refused) << "at hunger " << r.hunger;
  }
}

// Play: alone at home, the social need rises by a chat on the phone. Before the player knows
// anyone the phone's "Call to chat" says so (meet people in town); once a town character is
// known, choosing it from the call list raises the need when the call is made.
TEST_F(TutorialOrdersTest, AloneAtHomeAChatOnThePhoneRaisesTheSocialNeedOnceSomeoneIsKnown) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  constexpr int32_t kWallPhone = 132, kCallChat = 147, kSocial = 4, kRuth = 1;
  MapObject* phone = game->findMapObjectOfType(kWallPhone);
  ASSERT_NE(phone, nullptr) << "the first home has no wall phone";
  setNeeds(80, {{kSocial, 40}});
  tapOn(phone);
  choose(kCallChat);
  EXPECT_EQ(dialogText(), 2876) << "no word that nobody is known";
  EXPECT_EQ(dialogTitle(), 2875);
  key(kOk);
  ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
  ASSERT_TRUE(state->meetZib(kRuth));
  ASSERT_NE(state->getZibHouse(kRuth), 0);
  playUntil(2000, [&] { return false; });  // the card of the first person met, answered
  ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
  tapOn(phone);
  choose(kCallChat);
  // The call list: the known person, by name.
  ASSERT_TRUE(game->isActionMenuOpen());
  const midp::array<int32_t>& labels = game->getActionLabels();
  int32_t ruth = -1;
  for (int32_t i = 0; i < labels[0]; ++i)
    if (labels[5 + i] == state->getZibNameId(kRuth)) ruth = i;
  ASSERT_GE(ruth, 0) << "the known person is not in the call list";
  const_cast<midp::array<int32_t>&>(labels)[2] = ruth;
  key(8);
  const int32_t before = state->getNeed(kSocial);
  ASSERT_TRUE(playUntil(20000, [&] { return player->getCurrentAction() == kCallChat; })) << "no call";
  ASSERT_TRUE(playUntil(60000, [&] { return player->getCurrentAction() != kCallChat; })) << "the call never ended";
  EXPECT_GT(state->getNeed(kSocial), before + (10 << 16)) << "the call did not raise the social need";
}

// Play: the player that ate at the fridge and stays standing by it goes back to the same
// fridge when it is hungry again: the place it held there is not taken by anyone else.
TEST_F(TutorialOrdersTest, HungryAgainThePlayerEatsFromTheFridgeItLastUsed) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  setNeeds(80, {{0, 40}});
  order(fridge, life::ACTION_SNACK);
  ASSERT_TRUE(playUntil(60000, [&] { return player->getStepKind() == 17; })) << "did not eat";
  ASSERT_TRUE(playUntil(60000, [&] { return player->getCurrentAction() == MapObjectZib::ACTION_IDLE; }));
  setNeeds(80, {{0, 20}});
  EXPECT_TRUE(playUntil(60000, [&] { return player->getActionTarget() == fridge; })) << "stayed hungry";
}

// Play: a sleeper whose hunger falls, once asleep, so far that the night's jump would leave it
// starving is not sent through the night but woken, told it is hungry, and able to eat: no
// skip, no starving, no fainting. A sleeper that starts starving (on a short nap) wakes as
// well.
TEST_F(TutorialOrdersTest, HungerWakesTheSleeperBeforeItStarves) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  struct Row {
    const char* what;
    int32_t action, hungerAsleep, afterMs;
  } rows[] = {
      {"a night that would starve it", kSleep, 22, 0},
      {"a nap, starving meanwhile", 128, 5, 200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    setNeeds(80, {{0, 60}, {1, 10}});
    game->clearActionQueue();
    player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
    game->clearRequests();
    order(bed, r.action);
    ASSERT_TRUE(playUntil(60000, [&] { return player->getStepKind() == 20 || player->getStepKind() == 21; }))
        << "never fell asleep";
    frames(r.afterMs);
    state->setNeed(0, r.hungerAsleep << 16);
    EXPECT_TRUE(playUntil(10000, [&] { return !player->isSleeping(); })) << "slept on";
    EXPECT_FALSE(requested("timeSkip"));
    // Told as the hungry hint is, once a game: the second wake shows no second card.
    bool told = false, shownAgain = false;
    for (const SceneGame::Request& r2 : game->getRequests()) {
      told |= r2.what == "hint" && r2.a == 14;
      shownAgain |= r2.what == "message" && r2.a == 2149;
    }
    EXPECT_TRUE(told) << "not told why it woke";
    EXPECT_FALSE(shownAgain) << "the hungry card shown as a message";
    EXPECT_TRUE(app.isHintShown(14));
    playUntil(1000, [] { return false; });
    order(fridge, life::ACTION_SNACK);
    EXPECT_TRUE(playUntil(60000, [&] { return player->getStepKind() == 17; })) << "did not eat";
    // Past the starving buff's minute (rested, so that nothing else sends it to bed): fed by
    // then, it ends without a faint.
    state->setNeed(1, 80 << 16);
    playUntil(70000, [] { return false; });
    EXPECT_GE(state->getNeed(0), 8 << 16) << "below the starving line";
    EXPECT_EQ(state->findBuff(2), -1);
    EXPECT_FALSE(requested("notice")) << "fainted";
  }
}

// Play: after a night in bed the rested player stays up (a low hygiene does not send it
// back to bed again and again); and the queue corner's tap ends a sleep for good, the player
// not taken back to bed by free will a moment later.
TEST_F(TutorialOrdersTest, ARestedPlayerStaysUpAndTheQueueCornerEndsASleep) {
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  setNeeds(80, {{1, 40}, {3, 32}});
  order(bed, kSleep);
  ASSERT_TRUE(playUntil(60000, [&] { return player->isSleeping(); }));
  ASSERT_TRUE(playUntil(120000, [&] { return !player->isSleeping(); })) << "never woke";
  EXPECT_GE(state->getNeed(1), 90 << 16);
  int32_t sleeps = 0, last = player->getCurrentAction();
  playUntil(40000, [&] {
    const int32_t a = player->getCurrentAction();
    if (a != last && a >= kSleep && a <= 128) ++sleeps;
    last = a;
    return false;
  });
  EXPECT_EQ(sleeps, 0) << "went back to bed rested";

  // Tired now: free will takes it to bed, and the corner is tapped as soon as it sleeps.
  setNeeds(80, {{1, 20}});
  player->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
  ASSERT_TRUE(playUntil(60000, [&] { return player->isSleeping(); })) << "free will did not take it to bed";
  tap(10, 10);
  EXPECT_TRUE(playUntil(5000, [&] { return !player->isSleeping(); })) << "the tap did not wake it";
  EXPECT_FALSE(playUntil(15000, [&] { return player->getCurrentAction() >= kSleep && player->getCurrentAction() <= 128; }))
      << "back to bed at once";
}


// The tutorial's needs step: the player, shown the needs, goes for a snack before the
// tutorial says it is hungry. It is not told it is hungry after that snack; the snack step
// praises the meal instead.
TEST_F(TutorialOrdersTest, ASnackTakenBeforeTheHungryMessageIsPraisedNotFollowedByIt) {
  ASSERT_NO_FATAL_FAILURE(intoStepSix());
  game->clearRequests();
  order(fridge, life::ACTION_SNACK);
  ASSERT_TRUE(playUntilMessage(60000, 3202)) << "the snack was not praised";
  for (const SceneGame::Request& r : game->getRequests())
    EXPECT_FALSE(r.what == "message" && r.a == 2149) << "told it is hungry after its snack";
  EXPECT_EQ(state->getNeed(0), 65 << 16);
}

// The tutorial's hungry card says what to tap and what to choose there: the name of the
// fridge's wheel item that the snack step waits for, in each language. ("Find something to
// eat" sent players to the oven, whose meal needs a recipe bought in town first.)
TEST_F(TutorialOrdersTest, TheHungryCardNamesTheSnackTheStepWaitsFor) {
  const std::string content = std::string(ZIBS_GAMEDATA_SOURCES_DIR) + "/..";
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return nlohmann::json::parse(in, nullptr, false);
  };
  const nlohmann::json snack = read(content + "/game/actions.json")["texts"]["ACTION_SNACK"];
  for (const char* language : {"en", "fr"}) {
    SCOPED_TRACE(language);
    const nlohmann::json strings = read(content + "/strings/" + language + "/strings_generic.json");
    std::string card;
    for (const nlohmann::json& t : strings["texts"])
      if (t["id"] == 2149) card = t["text"];
    ASSERT_TRUE(snack.contains(language));
    EXPECT_NE(card.find(snack[language].get<std::string>()), std::string::npos) << card;
  }
  // The card is the step's, and the fridge's wheel offers that item.
  ASSERT_NO_FATAL_FAILURE(intoStepSix());
  ASSERT_TRUE(playUntilMessage(4000, 2149));
  key(kOk);
  tapOn(fridge);
  ASSERT_TRUE(game->isActionMenuOpen());
  const midp::array<int32_t>& codes = game->getActionCodes();
  EXPECT_NE(std::find(&codes[5], &codes[5] + codes[0], life::ACTION_SNACK), &codes[5] + codes[0]);
}

// The snack step with a slow player: the hungry card read for a while, then no order for
// hours of game time. The needs rest while the tutorial runs, so hunger stays where the step
// put it, above the line where free will would go for food: nothing is eaten behind the
// player's back, nobody starves, and the snack the player orders at last ends the step.
TEST_F(TutorialOrdersTest, ASlowPlayerInTheSnackStepStillGetsToTheTutorialsEnd) {
  ASSERT_NO_FATAL_FAILURE(intoStepSix());
  ASSERT_TRUE(playUntilMessage(4000, 2149));
  frames(8000);  // the card read slowly: the game waits under it
  key(kOk);
  ASSERT_EQ(game->getTutorialStep(), 7);
  const int32_t start = state->getTime(), hunger = state->getNeed(0);
  bool ateUnasked = false;
  for (int32_t ms = 0; ms < 180000; ms += 16) {
    frames(16);
    ateUnasked |= player->getCurrentAction() == life::ACTION_SNACK;
  }
  EXPECT_GE(state->getTime() - start, 150) << "the clock stood still";
  EXPECT_EQ(state->getNeed(0), hunger);
  EXPECT_FALSE(ateUnasked) << "free will fed the player before it was told to";
  EXPECT_EQ(game->getTutorialStep(), 7);
  EXPECT_EQ(game->getState(), SceneGame::STATE_TUTORIAL);
  order(fridge, life::ACTION_SNACK);
  ASSERT_TRUE(playUntilMessage(60000, 3202)) << "the snack step did not end";
  EXPECT_EQ(state->findBuff(2), -1) << "starving";
  key(kOk);
  EXPECT_EQ(game->getTutorialStep(), 8);
  key(kOk);
  EXPECT_EQ(game->getTutorialStep(), 9);
}

// Play, the player left alone from a new game for two days: free will keeps it fed, rested,
// clean and amused (the set in the living room, switched on and watched from the sofa), so
// that it is alive at the end and those needs have come back up on the second day. No card
// shows twice (the dream offers are not cards of this kind), and it never faints.
TEST_F(TutorialOrdersTest, ANewPlayerLeftAloneForTwoDaysStaysAliveAndItsNeedsComeBack) {
  // The persons' animations set how long an eating, a wash or a response to the set lasts.
  readAnimationTable(std::string(ZIBS_SAMPLE_BUNDLE) + "/res/anim3d.bin");
  ASSERT_NO_FATAL_FAILURE(loadIntoPlay());
  game->clearRequests();
  const int32_t start = state->getTime();
  std::map<std::pair<int32_t, int32_t>, int32_t> cards;  // (title, text) -> times shown
  bool carded = false;
  int32_t lowest[6], highestOnDayTwo[6];
  std::fill(lowest, lowest + 6, 100 << 16);
  std::fill(highestOnDayTwo, highestOnDayTwo + 6, 0);
  for (int32_t ms = 0; state->getTime() - start < 2 * 1440 && ms < 4000000; ms += 16) {
    frames(16);
    const bool card = game->isPopupShowing() || game->getState() == SceneGame::STATE_MESSAGE;
    if (card && !carded) ++cards[{dialogTitle(), dialogText()}];
    carded = card;
    ASSERT_NE(game->getState(), SceneGame::STATE_CAMERA_SEQUENCE) << "left the game at minute " << state->getTime();
    for (int32_t n = 0; n < 6; ++n) {
      lowest[n] = std::min(lowest[n], state->getNeed(n));
      if (state->getTime() - start >= 1440) highestOnDayTwo[n] = std::max(highestOnDayTwo[n], state->getNeed(n));
    }
    answerCards();
  }
  EXPECT_GE(state->getTime() - start, 2 * 1440) << "the two days did not pass";
  EXPECT_FALSE(requested("notice")) << "fainted";
  for (const SceneGame::Request& r : game->getRequests()) EXPECT_FALSE(r.what == "event:starvation");
  for (const auto& [card, times] : cards) EXPECT_EQ(times, 1) << "card " << card.first << "/" << card.second;
  const char* names[] = {"hunger", "energy", "bladder", "hygiene", "social", "fun"};
  for (int32_t n : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(names[n]);
    EXPECT_LT(lowest[n], 35 << 16);  // it did run low
    EXPECT_GE(highestOnDayTwo[n], 60 << 16) << "never came back on the second day";
  }
}

}  // namespace tutorialorders
