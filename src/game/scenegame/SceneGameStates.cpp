// The game scene's state machine: entry actions, the dispatch of paint, input and update
// by state, message boxes with their follow-up codes, and leaving and travelling. The HUD,
// menu pages, mini-games and shop come with their screens; their states show the play view.
#include "game/assets/BGMusic.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/DialogPanel.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "platform/view/EAGLView.h"

namespace {
constexpr int32_t kLakesideLocation = 4;
constexpr int32_t kStreetSideLocation = 183;
constexpr int32_t kTypeLake = 84;     // MM_LAKE
constexpr int32_t kTypeTownZib = 1;   // NPC_ZIB
constexpr int32_t kKeyOk = 4, kKeyYes = 32, kKeyNo = 64;
}  // namespace

void SceneGame::setState(int32_t s) {
  previousState = gameState;
  gameState = s;
  stateTime = 0;
  uiBlocked = true;
  AppEngine* a = getApp();
  switch (s) {
    case STATE_LOADING:
      loadStep.store(0);
      loadTarget.store(0);
      actionMenuTarget = nullptr;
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
      Scene::showMessageCentered(2805, 2804);
      break;
    case STATE_TUTORIAL_OFFER:
      showConfirm(3221, 2104);
      break;
    case STATE_TUTORIAL:
      uiBlocked = false;
      if (previousState != STATE_MESSAGE && previousState != 14) setTutorialStep(0);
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
  if (a && !a->isFadingIn()) a->startFadeIn();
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
  MapObjectZib* player = playerZib;
  if (!sim || !player || sim->getCareer(0) < 0) return;
  MapObject* workplace = findMapObjectOfType(sim->getCareerWorkplace(sim->getCareer(0)));
  if (workplace) player->startAction(life::ACTION_GOTOWORK, workplace, 0, 0);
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
  actionMenuTarget = nullptr;
  cameraFocus = nullptr;
}

void SceneGame::setFocusFilter(int32_t mask) {
  pickMask = mask;
  if (cameraFocus && !cameraFocus->hasDefFlag(mask)) cameraFocus = nullptr;
}

void SceneGame::openMessageBox(int32_t body, int32_t title, int32_t followUp) {
  // Before the scene runs (the simulation's own tests) the request is only recorded.
  if (!loaded) return;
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
      static const int32_t kSequence[] = {0, 0, 0, 6, 7, 0, 0, 0, 8, 1, 4};
      // The camera sequences come with the camera's screens; until then back to play.
      startCameraSequence(kSequence[code]);
      setState(STATE_PLAY);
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
  switch (gameState) {
    case STATE_PLAY:
    case STATE_TUTORIAL:
      updatePlay(elapsedMs);
      break;
    case STATE_MINI_GAME:
      updateMiniGame(elapsedMs);
      break;
    case STATE_SHOP:
      updateShop(elapsedMs);
      break;
    default:
      break;
  }
}

void SceneGame::updatePlay(int32_t ms) {
  ZibState* sim = getSimulation();
  if (!popupShowing && !(sim && sim->isHolding()) && showNextPopup()) return;
  if (isHouseMap() && houseHintTimer >= 1 && gameState != STATE_TUTORIAL) houseHintTimer -= ms;
  frameTimeMs = ms;
  updateMapObjects(sim && sim->isFastForward() ? ms * 4 : ms);
  msSinceCommand += ms;
  if (ZibWorld* world = mapWorld()) {
    // The world camera follows the player until the camera screens take over.
    int32_t pos[3];
    if (getActiveZibPosition(pos)) {
      world->setCameraTargetX(static_cast<float>(pos[0]) / 65536.0f);
      world->setCameraTargetZ(static_cast<float>(pos[1]) / 65536.0f);
    }
    world->update(ms);
  }
  AppEngine* a = getApp();
  if (a && a->isFading()) return;
  // The pending minutes of a return or a night are the day transition's (still to come).
  if (sim && sim->isLoaded()) sim->update(ms);
}

void SceneGame::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  Scene::handleEvent(type, data);
  if (gameState == STATE_LOADING) return;
  AppEngine* a = getApp();
  if (a && a->isFadeFinished() && stateAfterFade != 0) {
    const int32_t next = stateAfterFade;
    stateAfterFade = 0;
    setState(next);
    if (gameState != STATE_LEAVE) a->startFadeOut();
    return;
  }
  if (a && a->isFading()) return;
  if (popupShowing) {
    if (isKeyEvent(type, data, kKeyOk)) acknowledgePopup();
    return;
  }
  handleStateEvent(type, data);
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
      if (type == EVENT_TAP && data.length >= 3) {
        noteCommand();
        onMapTap(data[1], data[2]);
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
          offerJobLevel(sim->getCareer(0), sim->getCareerLevel(0) + 1, false);
          setState(STATE_PLAY);
        } else if (!a || a->randomPercent() >= 15) {
          setState(STATE_PLAY);
        } else {
          // A random story event: its dialog comes with the story screens.
          record("storyEvent", sim ? sim->pickRandomEvent() : -1, 0, 0);
          setState(STATE_PLAY);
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
      // Steps 0 and 1 take no map input; taps on the map wait for step 3.
      if (tutorialStep >= 3 && type == EVENT_TAP && data.length >= 3) onMapTap(data[1], data[2]);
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
    case STATE_EDIT_PERSON:
    case STATE_SHIFT_PAY:
      DisableMultisampling();
      paintPlayView(g);
      if (a) a->drawDimOverlay(g);
      paintDialog(g);
      break;
    case STATE_LEAVE:
      break;
    case STATE_MINI_GAME:
      paintMiniGame(g);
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
}
