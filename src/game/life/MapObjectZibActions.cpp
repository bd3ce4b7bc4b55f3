// A person's action: started on a target, run step by step, cancelled with the player's
// message, completed towards the target. Until the actions' step lists are in the game
// data an action is one step: going to its target (or a walk's point) and arriving, or
// for an action aimed at nothing, standing idle with it.
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"

namespace {
constexpr int32_t kStepFinish = 0, kStepGoTo = 1, kStepWaitForPoint = 10;
constexpr int32_t kDefaultMessageText = 2355;
}  // namespace

void MapObjectZib::startAction(int32_t action, MapObject* goal, int32_t p1, int32_t p2) {
  if (stepKind != 0) endStep(true);
  clearStateFlag(STATE_STOP_ACTION | 0x40000);
  currentAction = action;
  target = goal;
  param1 = p1;
  param2 = p2;
  if (goal || action == ACTION_WALKTO) occupy(goal);
  step = 0;
  // An action aimed at something (or a walk) goes there first; the others stay current
  // while the person stands idle.
  executeAction((goal || action == ACTION_WALKTO) ? kStepGoTo : kStepFinish);
}

void MapObjectZib::executeAction(int32_t kind) {
  stepKind = kind;
  switch (kind) {
    case kStepFinish:
      setMode(MODE_IDLE);
      break;
    case kStepGoTo:
      goTo(target, param1, param2);
      break;
    case kStepWaitForPoint:
      setMode(MODE_WAITING_FOR_POINT);
      break;
    default:
      break;
  }
}

// Waits for the taken use point: goes on as soon as it is free, gives up after 4 s.
void MapObjectZib::updateWaitingForPoint(int32_t dt) {
  updateAnimation(dt);
  if (modeTime <= USE_POINT_WAIT_MS) {
    if (occupy(target)) executeAction(kStepGoTo);
  } else {
    cancelAction(false);
  }
}

void MapObjectZib::endStep(bool interrupted) {
  stepKind = 0;
  if (interrupted) return;
  // One step per action until the step lists land.
  completeAction();
}

void MapObjectZib::cancelAction(bool silent) {
  setStateFlag(STATE_CANCELLED);
  int32_t message = -1;
  SceneGame* game = getScene();
  switch (stepKind) {
    case kStepGoTo:
      if (type == TYPE_PLAYER && silent) return;  // the stop flag ends the walk at the next tile
      message = 2361;
      break;
    case kStepWaitForPoint:
      endStep(true);
      completeAction();
      return;
    default:
      break;
  }
  if (type == TYPE_PLAYER && game && game->getWalkToMarker()) game->getWalkToMarker()->hide();
  if (message != -1 && type == TYPE_PLAYER && !silent && game) game->showMessage(message, kDefaultMessageText);
  completeAction();
}

void MapObjectZib::finishAction() {
  setStateFlag(STATE_STOP_ACTION);
  cancelAction(true);
}

void MapObjectZib::queueAction(int32_t action, MapObject* goal, int32_t p1, int32_t p2) {
  queuedAction = action;
  queuedTarget = goal;
  queuedParam1 = p1;
  queuedParam2 = p2;
}

void MapObjectZib::completeAction() {
  bool cancelled = hasStateFlag(STATE_CANCELLED);
  clearStateFlag(STATE_CANCELLED | 0x8);
  int32_t action = currentAction;
  MapObject* goal = target;
  startAction(ACTION_IDLE, nullptr, 0, 0);
  if (!cancelled) ++completedActions;
  if (action == ACTION_BARGEIN) {
    clearStateFlag(STATE_KNOCKING);
    if (cancelled) {
      queuedAction = -1;
      queuedTarget = nullptr;
    } else {
      setStateFlag(STATE_ALLOWED_IN);
    }
  }
  if (!cancelled && goal && !goal->hasDefFlag(DEF_PERSON)) {
    goal->onEvent(action, this);
    if (type == TYPE_PLAYER)
      if (ZibState* sim = getZibState()) sim->markObjectTypeUsed(goal->getType());
  }
  if (queuedAction >= 0 && isIdle()) {
    int32_t next = queuedAction;
    MapObject* nextTarget = queuedTarget;
    queuedAction = -1;
    queuedTarget = nullptr;
    startAction(next, nextTarget, queuedParam1, queuedParam2);
  }
}

namespace {
int32_t buffEffectFlag(int32_t buff) {
  switch (buff) {
    case 4:
    case 5:
    case 7:
      return MapObject::STATE_SLOW;
    case 6:
      return MapObject::STATE_FAST;
    case 9:
      return MapObjectZib::STATE_SMELLY;
    default:
      return 0;
  }
}
}  // namespace

void MapObjectZib::applyBuffEffect(int32_t buff) { setStateFlag(buffEffectFlag(buff)); }

void MapObjectZib::removeBuffEffect(int32_t buff) { clearStateFlag(buffEffectFlag(buff)); }
