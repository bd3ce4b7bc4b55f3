// The game scene's state machine: entry actions, the dispatch of paint, input and update
// by state, message boxes with their follow-up codes, and leaving and travelling. The HUD,
// menu pages, mini-games and shop come with their screens; their states show the play view.
#include <algorithm>

#include "bridges/SpywareEventTracker.h"
#include "game/assets/BGMusic.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Button.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/UiRenderer.h"
#include "game/assets/TextFont.h"
#include "game/assets/TextManager.h"
#include "runtime/ScreenAdapter.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "platform/view/EAGLView.h"

namespace {
constexpr int32_t kLakesideLocation = 4;
constexpr int32_t kStreetSideLocation = 183;
constexpr int32_t kTypeLake = 157;    // MM_LAKE
constexpr int32_t kTypeTownZib = 1;   // NPC_ZIB
constexpr int32_t kKeyOk = 4, kKeyYes = 32, kKeyNo = 64;
constexpr int32_t kOfferBoxWidth = 110;  // the job offer's box of work days and hours
constexpr int32_t kBlendAlpha = 64, kBlendAdd = 65, kBlendModulate = 66;  // compositing modes of the overlay quad
constexpr int32_t kSequenceBackdrop = static_cast<int32_t>(0xFF1B2433u);  // the sequence pictures' frame colour
}  // namespace

bool SceneGame::isTutorialUnderWay() const {
  const AppEngine* a = getApp();
  return tutorialRunning && !(a && a->isTutorialDone());
}

void SceneGame::setState(int32_t s) {
  // A card, a chooser or a panel opened during the tutorial closes back into it: play would
  // leave the tutorial half done, with half of the HUD hidden for good.
  if (s == STATE_PLAY && isTutorialUnderWay()) s = STATE_TUTORIAL;
  previousState = gameState;
  gameState = s;
  stateTime = 0;
  uiBlocked = true;
  AppEngine* a = getApp();
  switch (s) {
    case STATE_LOADING:
      tutorialRunning = false;
      loadStep.store(0);
      loadTarget.store(0);
      actionMenuTarget = nullptr;
      mediaMenuOpen = false;
      if (a && a->getBGMusic()) a->getBGMusic()->play(1, 2);
      break;
    case STATE_LEAVE:
      if (nextSceneParam == 97 && a) a->setCurrentHouse(0);
      if (a) a->requestSceneChange(nextScene, nextSceneParam);
      break;
    case STATE_CONFIRM_TRAVEL:
      closeActionMenuIfOpen();
      showConfirm(getTravelBody(), 3108);
      break;
    case STATE_PLAY:
      setFocusFilter(2);
      uiBlocked = false;
      break;
    case 7:
      uiBlocked = false;
      break;
    case STATE_SHIFT_PAY:
      if (ZibState* sim = getSimulation()) shiftPay = sim->payShift();
      Scene::showMessageCentered(2805, 2804);
      break;
    case STATE_ITEM_RECEIVED:
      Scene::showMessageCentered(popupItemBody, popupItemTitle);
      break;
    case STATE_TUTORIAL_OFFER:
      showConfirm(3221, 2104);
      break;
    case STATE_TUTORIAL:
      uiBlocked = false;
      // Entered from its offer it starts; a card's close or a step's message returns to it.
      if (!isTutorialUnderWay() && previousState != STATE_MESSAGE && previousState != 14) setTutorialStep(0);
      break;
    case STATE_EDIT_PERSON:
      showConfirm(3234, 3233);
      break;
    default:
      break;
  }
}

int32_t SceneGame::getTravelBody() const {
  if (nextScene != kSceneId) return 0;
  AppEngine* a = getApp();
  switch (nextSceneParam) {
    case 100:
      return a && a->getOutdoorLocation() == kLakesideLocation ? 3104 : 3106;
    case 98:
      return 3102;
    case 97:
      return 3103;
    default:
      return a && a->getCurrentHouse() != 0 ? 3105 : 3103;
  }
}

void SceneGame::setStateAfterFade(int32_t s) {
  stateAfterFade = s;
  AppEngine* a = getApp();
  if (a && !a->isFadingIn()) {
    a->setFadeSpeed(kFadeSpeed);
    a->startFadeIn();
  }
}

void SceneGame::leaveTo(int32_t scene, int32_t param) {
  nextScene = scene;
  nextSceneParam = param;
  setStateAfterFade(STATE_LEAVE);
}

void SceneGame::leaveNow(int32_t scene, int32_t param) {
  nextScene = scene;
  nextSceneParam = param;
  setState(STATE_LEAVE);
}

void SceneGame::confirmLeave(int32_t scene, int32_t param) {
  nextScene = scene;
  nextSceneParam = param;
  setState(STATE_CONFIRM_TRAVEL);
}

void SceneGame::goToWork() {
  if (!isMacroMap()) {
    leaveTo(kSceneId, 99);
    return;
  }
  closeActionMenuIfOpen();
  ZibState* sim = getSimulation();
  if (!sim || !playerZib || sim->getCareer(0) < 0) return;
  MapObject* workplace = findMapObjectOfType(sim->getCareerWorkplace(sim->getCareer(0)));
  if (workplace) startPlayerAction(life::ACTION_GOTOWORK, workplace, 0, 0);
}

void SceneGame::travelTo(MapObject* place) {
  record("travel", place ? place->getType() : -1, 0, 0);
  AppEngine* a = getApp();
  if (!place || !a) return;
  int32_t param = -1;
  if (place->getType() == kTypeLake) {
    a->saveReturnPoint(nullptr);
    a->setOutdoorLocation(kLakesideLocation);
    param = 100;
  } else if (place->getType() == kTypeTownZib) {
    a->saveReturnPoint(place);
    a->setOutdoorLocation(kStreetSideLocation);
    param = 100;
  } else if (ZibWorld* world = mapWorld()) {
    const int32_t house = world->findHouseByNameId(place->getType());
    if (house >= 0) a->setCurrentHouse(house);
  }
  confirmLeave(kSceneId, param);
}

void SceneGame::closeActionMenu() {
  if (wheel) wheel->close();
  actionSubmenu = false;
  actionParent = -1;
  actionMenuTarget = nullptr;
  // Back to the free camera: the framing mode would otherwise ignore every pan and zoom.
  setCameraFocus(nullptr);
}

void SceneGame::setFocusFilter(int32_t mask) {
  pickMask = mask;
  if (cameraFocus && !cameraFocus->hasDefFlag(mask)) cameraFocus = nullptr;
}

void SceneGame::openMessageBox(int32_t body, int32_t title, int32_t followUp) {
  // Before the scene runs (the simulation's own tests) the request is only recorded.
  if (!loaded) return;
  ZLOG_INFO("SceneGame: message %d titled %d", body, title);
  messageFollowUp = followUp;
  Scene::showMessage(body, title);
  setState(STATE_MESSAGE);
}

void SceneGame::runFollowUp(int32_t code) {
  switch (code) {
    case 1:
      goToTown(false);
      break;
    case 2:
      if (playerZib && playerZib->getCurrentAction() == life::ACTION_GOTOWORK) playerZib->finishAction();
      setState(STATE_PLAY);
      break;
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10: {
      // The sequence holds state 19 until its ending leads on (play, or the main menu).
      static const int32_t kSequence[] = {0, 0, 0, 6, 7, 0, 0, 0, 8, 1, 4};
      startCameraSequence(kSequence[code]);
      break;
    }
    case 6:
      setState(STATE_TUTORIAL);
      setTutorialStep(tutorialStep + 1);
      break;
    default:
      setState(STATE_PLAY);
      break;
  }
}

// ---- dispatch

void SceneGame::update(int32_t elapsedMs) {
  Scene::update(elapsedMs);
  stateTime += elapsedMs;
  if (gameState == STATE_LOADING) {
    updateLoading(elapsedMs);
    return;
  }
  updateHud(elapsedMs);
  if (mediaMenuOpen) {
    updateMediaMenu(elapsedMs);
    return;
  }
  switch (gameState) {
    case STATE_PLAY:
      updatePlay(elapsedMs);
      break;
    case STATE_MENU_PAGE:
      updateMenuPage(elapsedMs);
      break;
    case STATE_MINI_GAME:
      updateMiniGame(elapsedMs);
      // The camera moves to the framing (state 0) and back (after the end) frame by frame,
      // a popup showing or not.
      updateCameraMode(elapsedMs);
      break;
    case STATE_SHOP:
      updateShop(elapsedMs);
      if (hintPending) showNextPopup();
      break;
    case STATE_CAMERA_SEQUENCE:
      updateCameraSequence(elapsedMs);
      break;
    case STATE_TUTORIAL:
      updatePlay(elapsedMs);
      updateTutorial(elapsedMs);
      break;
    default:
      break;
  }
}

void SceneGame::updateMenuPage(int32_t ms) {
  if (hintPending) showNextPopup();
  switch (menuPage) {
    case 1:
    case 4:
    case 12:
    case 15:
      updateCameraMode(ms);
      [[fallthrough]];
    case 6:
      // The HUD's ticker shows behind these pages too: it runs on, so that it ends.
      updateTicker(ms);
      updateObjectsOfType(ms, MapObject::TYPE_EFFECT_MONEY);
      if (menuPage == 6 && stateTime > 1500) setMenuPage(2);
      break;
    case 14:
      // The catalogue opens on the frame that uses the second up, to the millisecond.
      if (categoryBlinkMs >= 1) {
        categoryBlinkMs -= ms;
        if (categoryBlinkMs <= 0) setMenuPage(2);
      }
      break;
    case 16:
    case 17:
    case 18:
      updateCameraMode(ms);
      break;
    default:
      break;
  }
}

void SceneGame::updatePlay(int32_t ms) {
  ZibState* sim = getSimulation();
  if (isPlayPaused()) return;
  if (isTransitionRunning()) updateTransition(ms);
  // A card waits while the player has a wheel open in play: showing it would close the
  // wheel under the finger that is about to choose from it.
  const bool wheelOpen = gameState == STATE_PLAY && isActionMenuOpen();
  if (!popupShowing && !wheelOpen && !(sim && sim->isHolding()) && showNextPopup()) return;
  if (isHouseMap() && houseHintTimer >= 1 && gameState != STATE_TUTORIAL) houseHintTimer -= ms;
  frameTimeMs = ms;
  updateTicker(ms);
  updateMapObjects(sim && sim->isFastForward() ? ms * 4 : ms);
  updateCameraMode(ms);
  if (portraitPreview) portraitPreview->update(ms);
  AppEngine* a = getApp();
  if (isTransitionRunning() || (a && a->isFading())) return;
  updateDay(ms);  // the simulation, the map's life and its sounds (SceneGameDay.cpp)
  updateActionQueue();
}

void SceneGame::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  Scene::handleEvent(type, data);
  if (gameState == STATE_LOADING) return;
  // The bars closing or opening take no input; the hold and the media menu do. A popup box
  // takes its OK: it holds the play update, and with it the bars, until it is acknowledged
  // (a hint queued as the town map loads with the player already at work).
  if ((transitionPhase == 1 || transitionPhase == 3) && !mediaMenuOpen && !popupShowing) return;
  AppEngine* a = getApp();
  if (a && a->isFadeFinished() && stateAfterFade != 0) {
    const int32_t next = stateAfterFade;
    stateAfterFade = 0;
    setState(next);
    if (gameState != STATE_LEAVE) {
      a->setFadeSpeed(kFadeSpeed);
      a->startFadeOut();
    }
    return;
  }
  if (a && a->isFading()) return;
  if (mediaMenuOpen) {
    handleMediaMenuEvent(type, data);
  } else if (isActionMenuOpen() && !uiBlocked) {
    if (!handleActionMenuKey(type, data) && type == EVENT_TAP) closeWheelOnTapElsewhere();
  } else if (popupShowing) {
    if (isKeyEvent(type, data, kKeyOk)) acknowledgePopup();
  } else {
    handleStateEvent(type, data);
  }
}

// A tap that neither confirms one of the wheel's items nor lands on its hub button (either
// of them then holds the input until it reports) closes the wheel, as the hub does: the
// player leaves it by tapping anywhere else, its centre included.
void SceneGame::closeWheelOnTapElsewhere() {
  if (getModalWidget() || !wheel || !wheel->isActive() || wheel->getSelectState() != 0) return;
  closeActionMenuIfOpen();
  restoreCamera();
}

void SceneGame::handleStateEvent(int32_t type, const midp::array<int32_t>& data) {
  switch (gameState) {
    case STATE_CONFIRM_TRAVEL:
      if (isKeyEvent(type, data, kKeyYes))
        setStateAfterFade(STATE_LEAVE);
      else if (isKeyEvent(type, data, kKeyNo))
        setState(STATE_PLAY);
      break;
    case STATE_PLAY:
      handlePlayEvent(type, data);
      break;
    case STATE_MENU_PAGE:
      handleMenuPageEvent(type, data);
      break;
    case STATE_INFO_PANEL:
      if (isKeyEvent(type, data, 128)) {
        setState(STATE_PLAY);
      } else if (isKeyEvent(type, data, 1024)) {
        setState(STATE_PLAY);
        goHome();
      } else if (isKeyEvent(type, data, 256)) {
        setState(STATE_PLAY);
        goToWork();
      } else if (isKeyEvent(type, data, 512)) {
        setState(STATE_PLAY);
        goToTown(true);
      }
      break;
    case STATE_CAREER_OFFER:
      if (isKeyEvent(type, data, 68))
        setState(STATE_PLAY);
      else if (isKeyEvent(type, data, kKeyYes))
        takeOfferedCareer();
      break;
    case STATE_PROMOTION_NEEDS:
      if (isKeyEvent(type, data, kKeyOk)) setState(STATE_PLAY);
      break;
    case STATE_QUIT_JOB:
      if (isKeyEvent(type, data, 70)) {
        setState(STATE_PLAY);
      } else if (isKeyEvent(type, data, kKeyYes)) {
        if (ZibState* sim = getSimulation()) sim->setCareer(-1, 0);
        Scene::showMessage(2807, 2452);
        refreshPlayerVehicle();
      }
      break;
    case STATE_DREAM_OFFER:
      if (isKeyEvent(type, data, 70) || isKeyEvent(type, data, kKeyYes)) {
        ZibState* sim = getSimulation();
        if (isKeyEvent(type, data, kKeyYes) && sim && sim->hasFreeWishSlot()) sim->acceptOfferedWish();
        setState(tutorialStep == 9 ? STATE_TUTORIAL : STATE_PLAY);
      }
      break;
    case STATE_ITEM_RECEIVED:
      if (isKeyEvent(type, data, kKeyOk)) {
        popupItem = -1;
        setState(STATE_PLAY);
      }
      break;
    case STATE_STORY:
      handleStoryEvent(type, data);
      break;
    case STATE_CAMERA_SEQUENCE:
      if (sequenceStep == 3 && type == EVENT_TAP && data.length >= 3) {
        startTapEffect(data[1], data[2]);
        setCameraSequenceStep(4);
      }
      break;
    case STATE_MESSAGE:
      if (isKeyEvent(type, data, 6)) runFollowUp(messageFollowUp);
      break;
    case STATE_MINI_GAME:
      handleMiniGameEvent(type, data);
      break;
    case STATE_SHOP:
      handleShopEvent(type, data);
      break;
    case STATE_SHIFT_PAY:
      if (isKeyEvent(type, data, 6)) {
        ZibState* sim = getSimulation();
        AppEngine* a = getApp();
        if (sim && sim->canBePromoted()) {
          offerCareer(sim->getCareer(0), sim->getCareerLevel(0) + 1, true);
        } else if (!a || a->randomPercent() >= 15) {
          setState(STATE_PLAY);
        } else {
          const int32_t event = sim ? sim->pickRandomEvent() : -1;
          if (event >= 0)
            startEventDialog(event, -1);
          else
            setState(STATE_PLAY);  // no event fits now
        }
      }
      break;
    case STATE_TUTORIAL_OFFER:
      if (isKeyEvent(type, data, kKeyYes))
        setState(STATE_TUTORIAL);
      else if (isKeyEvent(type, data, 66))
        declineTutorial();
      break;
    case STATE_TUTORIAL:
      // Step 10 takes only the HUD's taps; steps 0 and 1 nothing; from step 2 the play
      // input, whose taps wait for step 3.
      if (tutorialStep == 10) {
        if (type == EVENT_TAP && data.length >= 3) handleHudTouch(data[1], data[2]);
      } else if (tutorialStep >= 2) {
        handlePlayEvent(type, data);
      }
      break;
    case STATE_EDIT_PERSON:
      if (isKeyEvent(type, data, kKeyNo))
        setState(STATE_PLAY);
      else if (isKeyEvent(type, data, kKeyYes))
        leaveTo(1, 32);
      break;
    default:
      break;
  }
}

void SceneGame::handlePlayEvent(int32_t type, const midp::array<int32_t>& data) {
  if (type == EVENT_TAP) {
    if (data.length < 3 || (isTutorialState() && tutorialStep < 3)) return;
    noteCommand();
    onMapTap(data[1], data[2]);
  } else {
    onMapGesture(type, data);
  }
}

void SceneGame::takeOfferedCareer() {
  ZibState* sim = getSimulation();
  if (sim && offeredCareer >= 0) {
    const int32_t oldCareer = sim->getCareer(0), oldLevel = sim->getCareerLevel(0);
    sim->setCareer(offeredCareer, offeredCareerLevel);
    if (oldCareer != offeredCareer) sim->completeGoal(life::GOAL_GETAJOB);
    if (oldCareer == offeredCareer && offeredCareerLevel > oldLevel) sim->completeGoal(life::GOAL_GETPROMOTED);
    if (offeredCareerLevel == sim->getCareerLevelCount(offeredCareer) - 1) sim->completeGoal(life::GOAL_CAREER);
    refreshPlayerVehicle();
  }
  // Hiring shows its message (when, where, as what) in its own state: that stays up.
  if (gameState == STATE_CAREER_OFFER) setState(STATE_PLAY);
}

void SceneGame::handleStoryEvent(int32_t type, const midp::array<int32_t>& data) {
  ZibState* sim = getSimulation();
  switch (storyStep) {
    case 0:
      if (isKeyEvent(type, data, kKeyYes) || isKeyEvent(type, data, 66)) {
        storyOutcome = sim ? sim->rollEventOutcome(storyEvent, isKeyEvent(type, data, kKeyYes) ? 1 : 0) : 0;
        showEventDialogStep(1);
      }
      break;
    case 1:
      if (isKeyEvent(type, data, 6)) {
        showEventDialogStep(4);
        if (sim) sim->applyEventOutcome(storyEvent, storyOutcome);
      }
      break;
    case 2:
      if (isKeyEvent(type, data, kKeyOk)) {
        const int32_t flags = sim && storyQuest >= 0 ? sim->getQuestFlags(storyQuest) : 0;
        if (flags & 2)
          queueHint(9);
        else if (flags & 4)
          queueHint(10);
        showEventDialogStep(4);
      }
      break;
    case 3:
      if (isKeyEvent(type, data, kKeyOk)) {
        if (sim && storyQuest >= 0) sim->completeQuest(storyQuest);
        showEventDialogStep(4);
      }
      break;
    default:
      break;
  }
}

void SceneGame::paint(midp::Graphics* g) {
  deactivateWidgets();
  AppEngine* a = getApp();
  switch (gameState) {
    case STATE_LOADING:
      DisableMultisampling();
      paintLoadingScreen(g);
      break;
    case STATE_CONFIRM_TRAVEL:
    case STATE_MESSAGE:
    case STATE_TUTORIAL_OFFER:
    case STATE_EDIT_PERSON: {
      DisableMultisampling();
      paintPlayView(g);
      // The tutorial's person-panel message shows the panel behind the box, dimmed and in
      // the screen's transform as it is drawn on its own (the play view is there already).
      DialogPanel* d = getDialogPanel();
      if (d && d->getTitleId() == 3215 && infoPanel) {
        if (a) a->drawDimOverlay(g);
        midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
        if (screen) screen->pushMatrix();
        infoPanel->paint(g);
        if (screen) screen->popMatrix();
      }
      if (a) a->drawDimOverlay(g);
      paintDialog(g);
      break;
    }
    case STATE_MENU_PAGE:
      paintMenuPage(g);
      break;
    case STATE_INFO_PANEL:
      DisableMultisampling();
      paintInfoPanel(g);
      break;
    case STATE_CAREER_OFFER:
      DisableMultisampling();
      paintCareerOffer(g);
      break;
    case STATE_SHIFT_PAY:
      DisableMultisampling();
      paintShiftPay(g);
      break;
    case STATE_PROMOTION_NEEDS:
      paintPromotionNeeds(g);
      break;
    case STATE_QUIT_JOB:
      paintDialogState(g);
      break;
    case STATE_DREAM_OFFER:
      DisableMultisampling();
      paintDimmedDialog(g, 4);
      break;
    case STATE_ITEM_RECEIVED:
      DisableMultisampling();
      paintDimmedDialog(g, 5);
      break;
    case STATE_MINI_GAME:
      paintMiniGame(g);
      break;
    case STATE_SHOP:
      DisableMultisampling();
      paintShopState(g);
      break;
    case STATE_STORY:
      DisableMultisampling();
      paintDialogState(g);
      break;
    case STATE_CAMERA_SEQUENCE:
      DisableMultisampling();
      paintCameraSequenceState(g);
      break;
    case STATE_LEAVE:
      break;
    default:
      paintPlayView(g);
      break;
  }
  if (popupShowing) {
    DisableMultisampling();
    paintDialog(g);
  }
  dropInactiveModal();
  paintTapEffect(g);
}

void SceneGame::paintPlayView(midp::Graphics* g) {
  ZibWorld* world = mapWorld();
  if (world && world->hasMapRoot()) world->paintObjectOverlays(g);
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (screen) screen->pushMatrix();
  paintHud(g);
  if (screen) screen->popMatrix();
}

void SceneGame::paintDimmedDialog(midp::Graphics* g, int32_t listKind) {
  paintPlayView(g);
  if (AppEngine* a = getApp()) a->drawDimOverlay(g);
  if (listKind < 0)
    paintDialog(g);
  else
    paintDialogWithList(g, listKind);
}

void SceneGame::paintDialogState(midp::Graphics* g) { paintDimmedDialog(g, -1); }

void SceneGame::paintInfoPanel(midp::Graphics* g) {
  paintPlayView(g);
  if (AppEngine* a = getApp()) a->drawDimOverlay(g);
  if (!infoPanel) return;
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (screen) screen->pushMatrix();
  infoPanel->paint(g);
  if (screen) screen->popMatrix();
}

namespace {
// The runtime text slot -9 (or -8) holding a number, built in a scratch buffer.
void setRuntimeNumber(midp::TextManager* tm, int32_t slot, int32_t value, bool money) {
  if (!tm) return;
  midp::StringBuffer* b = tm->nextBuffer();
  if (money)
    tm->formatMoney(value);
  else
    tm->appendInt(value);
  tm->setDynamicString(slot, b);
}
}  // namespace

void SceneGame::paintShiftPay(midp::Graphics* g) {
  setStringSlot(1, 2804);
  setStringSlot(2, 2747);
  setRuntimeNumber(getTextManager(), -9, shiftPay, true);
  setStringSlot(3, -9);
  paintDimmedDialog(g, 2);
}

void SceneGame::paintPromotionNeeds(midp::Graphics* g) {
  ZibState* sim = getSimulation();
  midp::TextManager* tm = getTextManager();
  int32_t listKind = 0;
  setStringSlot(1, kNoText);  // the requirement rows have no heading
  if (sim && offeredCareer >= 0) {
    const midp::array<int8_t>& needs = sim->getPromotionRequirements(offeredCareer, offeredCareerLevel);
    // Two (kind, needed) pairs; a kind of -1 asks nothing.
    for (int32_t k = 0; k < 2 && needs.length >= 2 * k + 2; ++k) {
      const int32_t kind = needs[2 * k], needed = needs[2 * k + 1];
      if (kind == -1) continue;
      const int32_t runtime = k == 0 ? -9 : -8;
      listKind = k == 0 ? 2 : 3;
      setStringSlot(2 + 2 * k, ZibState::getRequirementNameId(kind));
      if (tm) {
        midp::StringBuffer* b = tm->nextBuffer();
        tm->appendInt(sim->getRequirementValue(kind));
        tm->appendText(2051);
        tm->appendInt(needed);
        tm->setDynamicString(runtime, b);
      }
      setStringSlot(3 + 2 * k, runtime);
    }
  }
  paintDimmedDialog(g, listKind);
}

void SceneGame::paintCareerOffer(midp::Graphics* g) {
  ZibState* sim = getSimulation();
  UiRenderer* r = getUiRenderer();
  midp::TextManager* tm = getTextManager();
  if (offeredCareer == -1 || !sim || !r || !tm) {
    paintDialog(g);
    return;
  }
  ZibWorld* world = mapWorld();
  if (world && world->hasMapRoot()) world->paintObjectOverlays(g);
  if (AppEngine* a = getApp()) a->drawDimOverlay(g);
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (screen) screen->pushMatrix();
  const int32_t hw = getHalfWidth(), hh = getHalfHeight();
  const int32_t left = hw - 192, top = hh - 145;
  const int32_t career = offeredCareer, level = offeredCareerLevel;
  const float cf = static_cast<float>(hw + 7), ch = static_cast<float>(hh);
  r->drawThreeSliceV(306, 307, 308, cf, ch, 290.0f, 1.0f);
  r->drawNineSlice(233, static_cast<float>(left + 29), static_cast<float>(top + 72), static_cast<float>(kOfferBoxWidth),
                   90.0f, 1.0f);
  r->drawSprite(sim->getCareerDescId(career), static_cast<float>(left + 357), static_cast<float>(top + 28), 1.0f,
                1.0f, 1.0f, 0.0f);
  if (Button* b = getButton(64)) b->paint(r, hw - 48, top + 258, 1);
  if (Button* b = getButton(32)) b->paint(r, hw + 48, top + 258, 1);
  r->render(g);
  midp::TextFont* font = tm->getFont(3);
  const int32_t h = font ? font->getHeight() : 16;
  // Work days and hours beside the picture; days too many for one line of the box take two.
  const int32_t days = sim->getCareerWorkDays(career, level);
  int32_t dayIds[7], dayCount = 0;
  for (int32_t day = 0; day < 7; ++day)
    if (days & (4 << day)) dayIds[dayCount++] = 2752 + day;
  auto dayLine = [&](int32_t from, int32_t to) {
    midp::StringBuffer* line = tm->nextBuffer();
    for (int32_t k = from; k < to; ++k) {
      if (k > from) tm->appendCString(" ");
      tm->appendText(dayIds[k]);
    }
    return line;
  };
  midp::ReferenceCountedPointer<midp::String> allDays(dayLine(0, dayCount)->toString());
  const bool twoLines = dayCount > 1 && tm->getStringWidth(allDays.get(), 3) > kOfferBoxWidth - 8;
  const int32_t split = twoLines ? (dayCount + 1) / 2 : dayCount;
  const int32_t d = top + 72 + (90 - (twoLines ? 6 : 5) * h) / 2;
  tm->drawText(g, 2751, 3, left + 84, d, 10);
  tm->drawStringBuffer(g, dayLine(0, split), 3, left + 84, d + h, 10);
  if (twoLines) tm->drawStringBuffer(g, dayLine(split, dayCount), 3, left + 84, d + 2 * h, 10);
  const int32_t hours = d + (twoLines ? 4 : 3) * h;
  tm->drawText(g, 2760, 3, left + 84, hours, 10);
  midp::StringBuffer* b = tm->nextBuffer();
  tm->appendTime(sim->getCareerStartTime(career, level));
  tm->appendText(2761);
  tm->appendTime(sim->getCareerEndTime(career, level));
  tm->drawStringBuffer(g, b, 3, left + 84, hours + h, 10);
  tm->drawText(g, 2720, 6, left + 191, top + 47, 34);
  tm->drawText(g, 2722, 4, left + 191, top + 204, 10);
  // The offer's facts: label on the left, value on the right.
  const int32_t e = top + 72 + (90 - 7 * h) / 2, f = e + (3 * h) / 2;
  tm->drawText(g, 2745, 3, left + 154, e, 9);
  tm->drawText(g, sim->getCareerNameId(career), 3, left + 344, e, 12);
  tm->drawText(g, 2746, 3, left + 154, f, 9);
  tm->drawText(g, sim->getCareerLevelNameId(career, level), 3, left + 344, f, 12);
  tm->drawText(g, 2747, 3, left + 154, f + 2 * h, 9);
  b = tm->nextBuffer();
  tm->formatMoney(sim->getCareerSalary(career, level));
  tm->drawStringBuffer(g, b, 3, left + 344, f + 2 * h, 12);
  tm->drawText(g, 2749, 3, left + 154, f + 3 * h, 9);
  if (world) {
    const int32_t workplace = sim->getCareerWorkplace(career);
    if (workplace >= 0 && workplace < world->getObjectTypeCount())
      tm->drawText(g, world->getObjectNameId(workplace), 3, left + 344, f + 3 * h, 12);
  }
  tm->drawText(g, 2750, 3, left + 154, f + 4 * h, 9);
  const int32_t boss = sim->getCareerBoss(career);
  if (boss >= 0) tm->drawText(g, sim->getZibNameId(boss), 3, left + 344, f + 4 * h, 12);
  if (screen) screen->popMatrix();
}

void SceneGame::paintMenuPage(midp::Graphics* g) {
  AppEngine* a = getApp();
  switch (menuPage) {
    case 2:
      paintCataloguePage(g);
      paintMoneyBadge(g);
      break;
    case 3:
    case 7:
    case 8:
      paintCataloguePage(g);
      if (a) a->drawDimOverlay(g);
      paintDialog(g);
      break;
    case 5:
    case 9:
      paintPriceDialog(g);
      paintMoneyBadge(g);
      break;
    case 10:
    case 11:
      paintUpgradeDialog(g);
      break;
    case 13:
      paintMenuMainPage(g);
      break;
    case 14:
      paintCategoryPage(g);
      break;
    case 16:
    case 17:
    case 18:
      paintPatternStrip(g);
      break;
    case 19:
    case 20:
      paintPriceDialog(g);
      break;
    case 21:
    case 22:
      paintDialogState(g);
      break;
    default:  // 1, 4, 6, 12, 15: the map with the HUD
      paintPlayView(g);
      break;
  }
}

void SceneGame::paintMiniGame(midp::Graphics* g) {
  ZibWorld* world = mapWorld();
  if (world && world->hasMapRoot()) world->paintObjectOverlays(g);
  if (miniGameState == 0) return;
  paintMiniGameFrame(g);
  paintMiniGameKind(g);
  if (mediaMenuOpen) {
    midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
    if (screen) screen->pushMatrix();
    paintMediaMenu(g);
    if (screen) screen->popMatrix();
  }
}

void SceneGame::paintShopState(midp::Graphics* g) {
  ZibWorld* world = mapWorld();
  if (world && world->hasMapRoot()) world->paintObjectOverlays(g);
  if (shopPage == 3) {
    midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
    if (screen) screen->pushMatrix();
    paintShopReceipt(g);
    if (screen) screen->popMatrix();
    return;
  }
  paintShop(g);
  if (shopPage == 1 || shopPage == 2) {
    if (AppEngine* a = getApp()) a->drawDimOverlay(g);
    paintDialog(g);
  }
}

int32_t SceneGame::getSequenceOverlayLevel() const {
  if (gameState != STATE_CAMERA_SEQUENCE || (sequenceStep != 2 && sequenceStep != 4)) return -1;
  const int32_t span = sequenceStep == 2 ? 500 : 1000;
  return 255 - std::min(stateTime * 255 / span, 255);
}

void SceneGame::paintCameraSequenceState(midp::Graphics* g) {
  if (sequenceStep >= 2 && sequenceStep <= 4) {
    // The picture takes the map's place: the whole screen is first filled with its frame's
    // colour, or the last frame drawn (or nothing at all) would show around it.
    if (AppEngine* a = getApp()) a->drawColourOverlay(g, kBlendAlpha, kSequenceBackdrop, 0, 0, a->getWidth(), a->getHeight());
    midp::ScreenAdapter* screen = isCompactScreen() ? midp::ScreenAdapter::getInstance() : nullptr;
    if (screen) screen->pushMatrix();
    paintCameraSequence(g);
    if (screen) screen->popMatrix();
  } else if (sequenceStep == 1) {
    paintPlayView(g);
  }
  // Step 2 fades an added white flash out over 500 ms; step 4 darkens the picture to
  // black over 1000 ms (modulating by a grey that falls from white).
  const int32_t v = getSequenceOverlayLevel();
  AppEngine* a = getApp();
  if (v < 0 || !a) return;
  const int32_t grey = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(v << 16 | v << 8 | v));
  a->drawColourOverlay(g, sequenceStep == 2 ? kBlendAdd : kBlendModulate, grey, 0, 0, a->getWidth(), a->getHeight());
}

// ---- in-game menu pages, shop pages and the pause menu

// "Choose where it goes" as the choice of a place begins, not once the piece stands there. A
// hint already waiting (the move's own) or showing is not replaced: this one comes when it
// is acknowledged, the page still open.
void SceneGame::queueChooseWhereHint() {
  if ((menuPage == 4 || menuPage == 12) && !hintPending && !popupShowing) queueHint(28);
}

void SceneGame::setMenuPage(int32_t page) {
  const int32_t oldPage = menuPage;
  if (oldPage == 14 && page == 13) SpywareEventTracker::getInstance()->trackScreenWithText();
  menuPage = page;
  stateTime = 0;
  switch (page) {
    case 0:
      setState(STATE_PLAY);
      setCameraFocus(nullptr);
      break;
    case 1:
      setFocusFilter(4);
      setCameraFocus(nullptr);
      break;
    case 3:
      Scene::showMessage(2864, 2863);
      break;
    case 4:
      setCameraFocus(nullptr);
      setFocusFilter(8);
      queueChooseWhereHint();
      break;
    case 10:
      Scene::showConfirmCentered(2887, 2886);
      break;
    case 11:
      Scene::showMessageCentered(2888, 2886);
      break;
    case 12:
      setFocusFilter(8);
      queueChooseWhereHint();
      break;
    case 15:
      setCameraFocus(nullptr);
      setFocusFilter(0);
      break;
    case 19:
      Scene::showConfirmCentered(3109, 3110);
      break;
    case 20:
      Scene::showConfirmCentered(3150, 3151);
      break;
    case 21:
    case 22:
      Scene::showMessage(2865, page == 21 ? 3110 : 3151);
      break;
    default:
      break;
  }
  // What the chosen object, category or pattern brings to its page (lists, the moved
  // object's markers, the camera on a room) is the build screens'.
  if (page != 0) enterMenuPageContent(page, oldPage);
}

void SceneGame::handleMenuPageEvent(int32_t type, const midp::array<int32_t>& data) {
  switch (menuPage) {
    case 1:
    case 15:
      onMenuMapInput(type, data);
      break;
    case 2:
      onCataloguePageInput(type, data);
      break;
    case 3:
    case 7:
    case 8:
      if (isKeyEvent(type, data, 6)) setMenuPage(2);
      break;
    case 4:
    case 12:
      onObjectChoiceInput(type, data);
      break;
    case 5:
      onBuyConfirmInput(type, data);
      break;
    case 9:
      onSellConfirmInput(type, data);
      break;
    case 10:
    case 11:
      onUpgradeConfirmInput(type, data);
      break;
    case 13:
      if (isKeyEvent(type, data, kKeyOk)) {
        setMenuPage(0);
      } else if (isKeyEvent(type, data, 0x10000)) {
        setMenuPage(1);
        queueHint(26);
      } else if (isKeyEvent(type, data, 0x8000)) {
        setMenuPage(15);
        queueHint(32);
      } else if (isKeyEvent(type, data, 0x20000)) {
        setMenuPage(14);
      } else if (isKeyEvent(type, data, 0x40000)) {
        upgradeHomeRequest();
      }
      break;
    case 14:
      onCategoryPageInput(type, data);
      break;
    case 16:
    case 17:
    case 18:
      onPatternListInput(type, data);
      break;
    case 19:
    case 20:
    case 21:
    case 22:
      onPatternConfirmInput(type, data);
      break;
    default:
      break;
  }
}

void SceneGame::showMediaMenu() {
  closeActionMenuIfOpen();
  mediaMenuOpen = true;
  openMediaMenu(0);
}

void SceneGame::handleMediaMenuEvent(int32_t type, const midp::array<int32_t>& data) {
  if (getSharedMenuPage() >= 0) {
    handleSharedMenuEvent(type, data);
    return;
  }
  switch (mediaMenuKind) {
    case 0:
      if (isKeyEvent(type, data, 2))
        closeMediaMenu();
      else if (type == EVENT_KEY && data.length >= 3 && (data[0] & static_cast<int32_t>(0x80000000u)))
        onMenuCommand(data[2]);
      break;
    case 1:
    case 2:
      if (isKeyEvent(type, data, kKeyYes)) {
        confirmMediaSave();  // kind 2 leaves only once the game is saved
      } else if (isKeyEvent(type, data, 66)) {
        openMediaMenu(0);
      }
      break;
    default:
      break;
  }
}

void SceneGame::updateMediaMenu(int32_t ms) {
  if (getSharedMenuPage() >= 0) updateSharedMenu(ms);
  updateMusicPicker();
}

