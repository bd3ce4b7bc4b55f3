// The interactive tutorial (state 21): twelve steps, each entered by its action and left
// by a message the player acknowledges (follow-up 6 brings the next step) or by a check
// that runs every frame. The HUD's elements appear one by one through the HUD mask.
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace {
constexpr int32_t kTutorialFollowUp = 6;
constexpr int32_t kNeedFull = 100 << 16, kNeedHigh = 75 << 16;
constexpr int32_t kHungerLow = 0x22FFFF;  // just under 35.0: the snack step has a reason
constexpr int32_t kHungerAfterSnack = 65 << 16;
constexpr int32_t kPersonPanelPage = 3;
constexpr float kPulseMin = 0.9f, kPulseMax = 1.1f;

int32_t countGestures(int32_t bits) {
  return ((bits & SceneGame::GESTURE_PAN) ? 1 : 0) + ((bits & SceneGame::GESTURE_TWIST) ? 1 : 0) +
         ((bits & SceneGame::GESTURE_ZOOM) ? 1 : 0);
}
}  // namespace

void SceneGame::showTutorialMessage(int32_t body, int32_t title) {
  showMessageThen(body, title, kTutorialFollowUp);
  if (ZibState* sim = getSimulation()) sim->startUpdateHold();
}

void SceneGame::setTutorialStep(int32_t step) {
  ZibState* sim = getSimulation();
  ZLOG_INFO("SceneGame: tutorial step %d", step);
  switch (step) {
    case 0:
      tutorialRunning = true;
      if (sim) sim->resetNeedsToHalf();
      hudMask = 0;
      tutorialStep = step;  // stored first: the message's follow-up counts from it
      showTutorialMessage(2129, 2128);
      return;
    case 1:
      setCameraMode(CAMERA_TUTORIAL_LOOK);
      break;
    case 2:
      hudMask ^= HUD_ZOOM;
      clearTutorialGestures();
      break;
    case 3:
      tutorialStep = step;
      showTutorialMessage(3197, 3196);
      return;
    case 4:
      setFocusFilter(2);
      uiBlocked = false;
      playerActionChosen = false;
      break;
    case 5:
      hudMask ^= HUD_QUEUE;
      break;
    case 6:
      hudMask ^= HUD_BAR_LEFT;
      if (sim) {
        for (int32_t need = 0; need < sim->getNeedCount(); ++need)
          sim->setNeed(need, need == 0 ? kHungerLow : need == 1 ? kNeedFull : kNeedHigh);
      }
      tutorialTimer = 3000;
      break;
    case 7:
      tutorialFlag = false;
      break;
    case 8:
      tutorialStep = step;
      showTutorialMessage(3204, 3203);
      return;
    case 9:
      hudMask ^= HUD_BAR_RIGHT;
      tutorialTimer = 5000;
      tutorialFlag = false;
      break;
    case 10:
      hudMask ^= HUD_INFO;
      tutorialPulseScale = 1.0f;
      tutorialPulseSpeed = 0.3f;
      break;
    case 11:
      tutorialStep = step;
      tutorialRunning = false;
      hudMask = -1;
      if (AppEngine* a = getApp()) a->setTutorialDone(true);
      openInfoPanel(kPersonPanelPage);
      return;
    default:
      return;  // no such step: the tutorial stays where it is
  }
  tutorialStep = step;
}

void SceneGame::updateTutorial(int32_t ms) {
  // A message or another state took over this frame; its close brings state 21 back.
  if (gameState != STATE_TUTORIAL || popupShowing) return;
  ZibState* sim = getSimulation();
  MapObjectZib* player = playerZib;
  switch (tutorialStep) {
    case 1:
      if (cameraMode != CAMERA_TUTORIAL_LOOK || cameraSettled) showTutorialMessage(3195, 3194);
      break;
    case 2:
      // Two different camera gestures, the finger lifted: three pans are still one kind.
      if (!fingerDown && countGestures(tutorialGestures) >= 2) setTutorialStep(3);
      break;
    case 4:
      if (playerActionChosen) showTutorialMessage(3199, 3198);
      break;
    case 5:
      // Done with the chosen action: idle, or at rest in it (relaxing on the sofa goes on
      // until the next order, and the needs come next).
      if (player && player->isAtRest()) showTutorialMessage(3201, 3200);
      break;
    case 6:
      // A player who already went for food before being told it is hungry is not told so
      // after its snack: the snack step takes it from there and praises the meal.
      if (firstQueuedPlayerAction() == life::ACTION_SNACK) {
        setTutorialStep(7);
        break;
      }
      tutorialTimer -= ms;
      if (tutorialTimer < 1) showTutorialMessage(2149, 3200);
      break;
    case 7:
      if (!tutorialFlag) {
        if (firstQueuedPlayerAction() == life::ACTION_SNACK) tutorialFlag = true;
      } else if (player && player->isIdle()) {
        if (sim) sim->setNeed(0, kHungerAfterSnack);
        showTutorialMessage(3202, 2105);
      }
      break;
    case 9:
      if (!tutorialFlag) {
        tutorialTimer -= ms;
        if (tutorialTimer < 1) {
          tutorialFlag = true;
          if (sim) sim->offerNewWish();
          // The offer's close (state 14) comes back to state 21 in this step.
          offerDream(sim ? sim->getOfferedWish() : -1);
        }
      } else {
        showTutorialMessage(3206, 3205);
      }
      break;
    case 10: {
      // The person-panel button pulses between 0.9 and 1.1, turning at each end.
      tutorialPulseScale += tutorialPulseSpeed * static_cast<float>(ms) / 1000.0f;
      if (tutorialPulseScale < kPulseMin || tutorialPulseScale > kPulseMax) {
        tutorialPulseScale = tutorialPulseScale < kPulseMin ? kPulseMin : kPulseMax;
        tutorialPulseSpeed = -tutorialPulseSpeed;
      }
      break;
    }
    default:
      break;
  }
}

void SceneGame::openTutorialPersonPanel() {
  if (!isTutorialState()) return;
  openInfoPanel(kPersonPanelPage);
  // Step 10 waits for this tap: its message is drawn over the panel (the title 3215 brings
  // the panel behind it), and acknowledging it ends the tutorial.
  if (tutorialStep == 10) showTutorialMessage(3216, 3215);
}
