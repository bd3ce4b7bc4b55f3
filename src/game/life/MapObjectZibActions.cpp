// A person's action: the steps of its step list run one after another, each undone when it
// ends; actions that cannot go on are cancelled with the player's message; finished
// actions are reported to the object or person they were aimed at, and a queued action
// follows when the person is free again.
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace {
// One unit of a need or of its rate, with 16 fractional bits, so 7 * kActOne is 458752. Rates and
// need changes in this code are written as multiples of it.
constexpr int32_t kActOne = 65536;
constexpr int32_t kActDefaultText = 2355;
constexpr int32_t kActNeedFood = 0, kActNeedEnergy = 1, kActNeedBladder = 2, kActNeedHygiene = 3, kActNeedFun = 5;
constexpr int32_t kActLongSleep = 127;
constexpr int32_t kActHungryHint = 14;  // "Your Zib is hungry. At home, tap the fridge and choose Snack."
constexpr int32_t kActHungryTitle = 2490, kActHungryBody = 2149;
constexpr int32_t kActSleep = 126;
// A sleeper's night is skipped once it has lain 4 s of map time; asleep, map time runs 4 and
// the clock 16 times as fast, so the jump comes some 16 game minutes after lying down.
constexpr int32_t kActSleepModeMsBeforeJump = 4001, kActMinutesAsleepBeforeJump = 17;
// From an order on the bed to lying in it: the walk across a home's rooms and the two
// postures, some 4 game minutes from the first home's kitchen. A longer way is caught in bed.
constexpr int32_t kActMinutesToBed = 8;

// Facings 0 to 3 and 4 to 7 form two separate rings, and the opposite lies two places on within
// the same ring: 1 gives 3, 3 wraps to 1, 6 wraps to 4. Turning twice gives the first facing back.
int32_t actTurnAbout(int32_t f) { return f < 4 ? (f + 2) & 3 : 4 + ((f - 4 + 2) & 3); }
}  // namespace

// An action outside the table, such as the -1 of an empty queue, or a missing state reads as no
// flags, so callers can test bits without checking the range themselves.
int32_t MapObjectZib::actionFlags(int32_t action) const {
  ZibState* sim = getZibState();
  return sim && action >= 0 && action < sim->getActionCount() ? sim->getActionFlags(action) : 0;
}

bool MapObjectZib::isIdle() { return (actionFlags(currentAction) & ACTION_FLAG_IDLE) != 0 || currentAction == 0; }

// Steps call this for whoever performs them, and anyone but the player is dropped here. A rate set
// when a step starts keeps running until endStep sets it back to 0, so a new rate in executeAction
// needs its counterpart there.
void MapObjectZib::setNeedRateOf(int32_t need, int32_t rate) {
  if (type != TYPE_PLAYER) return;
  if (ZibState* sim = getZibState()) sim->setNeedRate(need, rate);
}

// Looks ahead from the step after the current one for a seat search (step 25), and asks the scene
// for a seat only if one is still to come. A step list without that search gives false, so such a
// meal is not held up.
bool MapObjectZib::mealFindsNoSeat() {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  if (!sim || !game || currentAction < 0 || currentAction >= sim->getActionCount()) return false;
  bool seatLater = false;
  for (int32_t i = step + 1; i < sim->getActionStepCount(currentAction); ++i)
    seatLater |= sim->getActionStep(currentAction, i) == 25;
  return seatLater && !game->findSeatFor(this, currentAction);
}

bool MapObjectZib::isPlayerInOtherHouse() const {
  ZibWorld* world = getWorld();
  SceneGame* game = getScene();
  return world && game && game->isHouseMap() && !ZibWorld::isHomeHouse(world->getShownHouse());
}

// Replaces whatever is going on, without asking whether the person is free; requestAction is the
// entry that asks. The order matters: endStep still reads the old currentAction and target to undo
// the old step, so both may be overwritten only after it has run.
void MapObjectZib::startAction(int32_t action, MapObject* goal, int32_t p1, int32_t p2) {
  SceneGame* game = getScene();
  // A night that would leave the player starving is refused when it is ordered, not after
  // the walk to bed or a few minutes' sleep.
  if (type == TYPE_PLAYER && (action == kActSleep || action == kActLongSleep) &&
      sleepWouldStarve(action, false) && canPayForSnack()) {
    ZLOG_INFO("MapObjectZib: sleep %d refused for hunger at minute %d", action,
              getZibState() ? getZibState()->getMinuteOfDay() : -1);
    // The old action is dropped before the message appears. The nested call passes the hunger test
    // above because idling is neither of the two sleeps.
    startAction(ACTION_IDLE, nullptr, 0, 0);
    refuseSleepForHunger();
    return;
  }
  if (type == TYPE_PLAYER && (actionFlags(action) & ACTION_FLAG_TRACKED) && game) game->trackAction(action);
  if (stepKind != 0) endStep(true);
  // A stop meant for the old action must not outlive it: executeAction looks at this flag as its
  // last act and would cancel the new action at its first step.
  clearStateFlag(STATE_STOP_ACTION | STATE_SLOPPY_NOTICED);
  // Half the time action 124 becomes 125 for body type 0. It is swapped before currentAction is
  // stored, so the step list, the flags and the animation chosen in step 19 all follow the new
  // number.
  if (action == 124 && bodyType == 0 && app && app->randomPercent() < 50) action = 125;
  currentAction = action;
  // Remembered for the whole action, since choosingFreely may change meanwhile. cancelAction uses
  // it to keep quiet about a blocked way when the player did not give the order.
  actingFreely = choosingFreely;
  target = goal;
  param1 = p1;
  param2 = p2;
  if (goal || action == ACTION_WALKTO) occupy(goal);
  if (goal && goal->hasDefFlag(DEF_PERSON) && (actionFlags(action) & ACTION_FLAG_PAIRED))
    pairWith(static_cast<MapObjectZib*>(goal));
  // An action that is unknown or has no steps runs step kind 0, which ends in the idle mode or
  // first leaves the present posture.
  step = 0;
  ZibState* sim = getZibState();
  int32_t first = sim && action >= 0 && action < sim->getActionCount() && sim->getActionStepCount(action) > 0
                      ? sim->getActionStep(action, 0)
                      : 0;
  executeAction(first);
}

// Steps 1, 9 and 10 are the walk, the approach to a partner and the wait for a use point. Nothing
// is being performed yet, so a new order can replace them without cutting a performance short.
bool MapObjectZib::canStartNow() {
  // An idle mood (dancing, a TV response) gives way at once, whatever its mode.
  return stepKind == 1 || stepKind == 9 || stepKind == 10 || isIdle();
}

// The queue has one place, so a second order given while the person is busy replaces the first.
// completeAction picks it up.
void MapObjectZib::requestAction(int32_t action, MapObject* goal, int32_t p1, int32_t p2) {
  if (canStartNow())
    startAction(action, goal, p1, p2);
  else
    queueAction(action, goal, p1, p2);
}

// Some steps finish on the spot and call nextStep from inside the switch, so calls can nest and
// the action may be over when control returns here. Others set a mode and leave it to the update
// methods to end them. The local copies of action and target keep the values this step began with.
void MapObjectZib::executeAction(int32_t kind) {
  stepKind = kind;
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  ZibWorld* world = getWorld();
  const bool player = type == TYPE_PLAYER;
  const int32_t action = currentAction;
  MapObject* goal = target;
  if (player && goal && goal->hasDefFlag(DEF_PERSON) && sim) sim->setRecentPartner(goal->getSlot());
  // Setting the flags to the person's own values, rather than just adding them, also clears what
  // an earlier user left on the object.
  if (goal && !goal->hasDefFlag(DEF_PERSON) && kind != 1) {
    goal->setStateFlagTo(STATE_FAST, hasStateFlag(STATE_FAST));
    goal->setStateFlagTo(STATE_SLOW, hasStateFlag(STATE_SLOW));
  }
  bool witnessable = false;
  switch (kind) {
    case 0:
      // Before idling, the person leaves a posture through step 31 or 34. Stepping back first
      // makes the idle step run again afterwards: step 0 becomes -1, endStep raises it to 0 and
      // executes it once more. The posture must have changed by then, or the two would alternate.
      if (posture == 8 || posture == 9 || (posture >= 11 && posture <= 14)) {
        --step;
        executeAction(31);
      } else if (posture == 4) {
        --step;
        executeAction(34);
      } else {
        setMode(MODE_IDLE);
      }
      break;
    case 1:
      goTo(goal, param1, param2);
      break;
    case 2:
    case 3:
      // Without a target the two parameters are a map position to look at. Step 3 then turns the
      // person's back to it.
      if (goal)
        faceTowards(goal);
      else
        faceDirection(param1 - x, param2 - y);
      if (kind == 3) facing = actTurnAbout(facing);
      nextStep();
      break;
    case 4:
    case 5:
      if (goal) facing = goal->getFacing();
      if (kind == 5) facing = actTurnAbout(facing);
      nextStep();
      break;
    case 6:
    case 7:
    case 8:
      talk(action, kind);
      witnessable = true;
      break;
    case 9:
      setMode(MODE_APPROACHING);
      break;
    case 10:
      setMode(MODE_WAITING_FOR_POINT);
      break;
    case 11: {
      MapObjectZib* partner = goal && goal->hasDefFlag(DEF_PERSON) ? static_cast<MapObjectZib*>(goal) : getPartner();
      if (partner && partner != this) partner->finishAction();
      nextStep();
      break;
    }
    case 12:
      setMode(MODE_WAITING_FOR_PARTNER);
      break;
    case 13:
      if (!player) ZLOG_WARN("NPC cooking!");
      if (goal && goal->getKind() != 27) ZLOG_WARN("cooking at non-stove!");
      if (mealFindsNoSeat()) {
        // The meal is eaten seated: without a seat it is called off before the ingredients
        // go into the pan, with the seat search's own message.
        stepKind = 25;
        // With stepKind set to 25, cancelAction picks the seat message instead of the cooking one,
        // and the clean-up in endStep leaves alone a stove that was not started.
        cancelAction(false);
      } else if (sim && sim->cookRecipe(param1)) {
        if (game) game->startMiniGame(SceneGame::MINI_GAME_COOKING, goal);
        if (goal) goal->startStove();
        // The 1000 ms do not count down while a mini game is on, as updatePerforming holds them
        // back, so the step ends about a second after the game closes. Fishing and repairing work
        // the same way.
        playAction(54, 1000);
      } else {
        cancelAction(false);
      }
      break;
    case 14:
      if (!player) ZLOG_WARN("NPC fishing!");
      if (sim && sim->hasFishingKit()) {
        if (goal) {
          int32_t t = goal->getType();
          if (t >= 6 && t <= 9) {
            // Water of types 6 to 9 each has a fixed side to look at: 6 gives facing 3, 7 gives 2,
            // 8 gives 0 and 9 gives 1.
            facing = t == 8 ? 0 : t == 9 ? 1 : t == 7 ? 2 : 3;
          } else {
            // A body of water of its own (the town's lake): the person turns to its middle,
            // where the walk to its shore left the water.
            int32_t p[3];
            goal->getAttachPoint(p, 0);
            // The attach point is a position in space, so its third value is set against the
            // person's y on the map, and the middle one is not needed.
            facing = directionToFacing(p[0] - getX(), p[2] - getY());
          }
        }
        if (game) game->startMiniGame(SceneGame::MINI_GAME_FISHING, goal);
        playAction(62, 1000);
      } else {
        cancelAction(false);
      }
      break;
    case 15:
      if (!player) ZLOG_WARN("NPC repairing!");
      if (sim && sim->hasRepairKit()) {
        if (game) game->startMiniGame(SceneGame::MINI_GAME_REPAIRING, goal);
        playAction(54, 1000);
      } else {
        cancelAction(false);
      }
      break;
    case 17:
      // For action 132 param1 is the recipe, and its cook time serves as the rate at which food is
      // gained. Any other meal gains 7 units.
      setNeedRateOf(kActNeedFood, action == 132 && world ? world->getRecipeCookTime(param1) : 7 * kActOne);
      if (game) game->playSound(70);
      witnessable = true;
      playAction(posture == 1 ? 34 : 54, goal && goal->getKind() == 17 ? 3500 : 5000);
      break;
    case 18:
      witnessable = true;
      if (goal && goal->getKind() == 25) {
        setNeedRateOf(kActNeedHygiene, 10 * kActOne);
        goal->closeShowerDoor();
        playAction(97, 5000);
      } else if (goal && goal->getKind() == 5) {
        goal->fillBath();
        setNeedRateOf(kActNeedHygiene, 10 * kActOne);
        playAction(70, 8000);
      } else if (goal && goal->getKind() == 4) {
        // Using the basin does not count as improper, so nobody is called as a witness. A smelly
        // person gains no hygiene here, while the shower and the bath still work.
        witnessable = false;
        if (!hasStateFlag(STATE_SMELLY)) setNeedRateOf(kActNeedHygiene, 7 * kActOne);
        goal->startBasin();
        playAction(99, 2400);
      } else {
        witnessable = false;
        ZLOG_WARN("what are we washing at?!");
      }
      break;
    case 19:
      setNeedRateOf(kActNeedBladder, 50 * kActOne);
      playAction(action == 124 ? 91 : 45, 2000);
      break;
    case 20:
    case 21:
      witnessable = true;
      goToSleep(kind);
      break;
    case 22:
    case 23:
      witnessable = true;
      if (goal) {
        if (kind == 22)
          goal->switchOn();
        else
          goal->switchOff();
      }
      nextStep();
      break;
    case 24: {
      witnessable = true;
      if (goal && action == 137) goal->tvSwitchToAction();
      if (goal && action == 136) goal->tvSwitchToComedy();
      // The action does not go on with its own list: it is replaced by sitting on the seat found
      // (156 for kind 10, otherwise 155) or, without a seat, by a walk to the set.
      MapObject* seat = game && goal ? game->findTvSeat(this, goal) : nullptr;
      if (seat)
        startAction(seat->getKind() == 10 ? 156 : 155, seat, 0, 0);
      else
        startAction(ACTION_WALKTO, goal, 0, 0);
      break;
    }
    case 25: {
      MapObject* seat = game ? game->findSeatFor(this, action) : nullptr;
      if (seat) {
        // From here on the seat is the target, so the steps that follow work on it, and
        // completeAction reports the finished action to the seat and not to the first target.
        target = seat;
        nextStep();
      } else {
        cancelAction(false);
      }
      break;
    }
    case 26:
      setNeedRateOf(kActNeedFun, 3 * kActOne);
      playAction(37, 10000);
      break;
    case 27:
      if (player) {
        setMode(MODE_HIDDEN);
        if (game) game->startTimeSkip();
      } else {
        // The message names the person who leaves, and appears only when the scene holds exactly
        // two people and the player is not welcome to stay in the house.
        if (game && sim && game->getZibs().size() == 2 && !sim->isWelcomeInHouse())
          game->showMessage(2882, getNameTextId());
        setMode(MODE_LEAVING);
      }
      break;
    case 28:
      if (game) game->handlePhoneCall(action, param1);
      nextStep();
      break;
    case 29:
      if (!player) ZLOG_WARN("NPC looking for work!");
      if (game && sim) game->offerWorkplaceJob(goal);
      nextStep();
      break;
    case 30:
      if (game) game->showMessage(2881, 2880);
      nextStep();
      break;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
      autoSit(kind);
      break;
    // Steps 45 to 47 are checks on the player that may cancel the action. Others skip them, so
    // they neither pay nor are held back.
    case 45:
      if (player)
        payForAction();
      else
        nextStep();
      break;
    case 46:
      if (player)
        checkCanLeave();
      else
        nextStep();
      break;
    case 47:
      if (player)
        checkBuffs();
      else
        nextStep();
      break;
    case 48:
      if (game) game->openShop(goal);
      nextStep();
      break;
    case 49:
      plantSeedStep();
      break;
    case 50:
      tendStep();
      break;
    case 51:
      if (goal) goal->harvest();
      nextStep();
      break;
    case 52:
      if (goal) goal->uproot();
      nextStep();
      break;
    case 53:
      witnessable = true;
      if (goal && goal->getKind() != 11) ZLOG_WARN("drinking at non-coffee machine");
      if (goal) goal->startCoffee();
      // The minute is just an upper limit. updatePerforming ends the step as soon as the machine
      // reports its second state.
      playAction(1, 60000);
      break;
    case 54:
      setNeedRateOf(kActNeedBladder, -5 * kActOne);
      setNeedRateOf(kActNeedEnergy, 10 * kActOne);
      // A negative duration ties the end to the animation: the step is over when the animation
      // stops.
      playAction(84, -1);
      break;
    case 55:
      setNeedRateOf(kActNeedFun, 6 * kActOne);
      if (goal) goal->switchOn();
      playAction(89, 15000);
      break;
    default:
      break;
  }
  // Doing something improper in somebody else's house: the others there may react.
  if (witnessable && player && game && isPlayerInOtherHouse() &&
      (actionFlags(action) & ACTION_FLAG_INAPPROPRIATE) && currentAction == action)
    game->offerActionToWitnesses(26, this, goal);
  // This is where a stop asked for during a walk takes effect: cancelAction leaves the player's
  // walk alone, and the next step is cancelled as soon as it starts. If the action already ended
  // in a nested call, startAction has cleared the flag and nothing is cancelled twice.
  if (hasStateFlag(STATE_STOP_ACTION)) cancelAction(true);
}

// Undoes what the step switched on, whether it ran out or was cut short. Only then does
// interrupted decide: true stops here and leaves the rest to the caller, false goes on to the next
// step or completes the action.
void MapObjectZib::endStep(bool interrupted) {
  ZibState* sim = getZibState();
  ZibWorld* world = getWorld();
  SceneGame* game = getScene();
  const bool player = type == TYPE_PLAYER;
  MapObject* goal = target;
  switch (stepKind) {
    case 1:
      if (player && game && game->getWalkToMarker()) game->getWalkToMarker()->hide();
      break;
    case 6:
    case 7:
    case 8:
      resetPerformance();
      if (currentAction == 159) setNeedRateOf(kActNeedHygiene, 0);
      if (currentAction >= 18 && currentAction <= 21) setNeedRateOf(kActNeedFun, 0);
      break;
    case 13:
      if (goal) goal->stopStove();
      break;
    case 17:
      setNeedRateOf(kActNeedFood, 0);
      if (player)
        ZLOG_INFO("MapObjectZib: the player %s eating (action %d)", interrupted ? "stopped" : "finished",
                  currentAction);
      break;
    case 18:
      setNeedRateOf(kActNeedHygiene, 0);
      if (goal && goal->getKind() == 25) {
        // This comes before interrupted is looked at, so a shower in another house counts towards
        // the goal even when it is broken off. The same holds for steps 19 and 21.
        if (player && sim && world && isPlayerInOtherHouse()) {
          sim->completeGoal(38);
          sim->markHouseFlag(world->getShownHouse(), 8);
        }
      } else if (goal && goal->getKind() == 4) {
        goal->stopBasin();
      } else if (goal && goal->getKind() == 5) {
        goal->drainBath();
      }
      break;
    case 19:
      setNeedRateOf(kActNeedBladder, 0);
      if (player && sim && world && isPlayerInOtherHouse()) {
        sim->completeGoal(39);
        sim->markHouseFlag(world->getShownHouse(), 4);
      }
      break;
    case 20:
    case 21:
      setNeedRateOf(kActNeedEnergy, 0);
      if (player && sim) sim->setFastForward(false);
      if (player && sim)
        ZLOG_INFO("MapObjectZib: the player woke up (action %d) at minute %d of day %d", currentAction,
                  sim->getMinuteOfDay(), sim->getTime() / 1440);
      // Only a full sleep (21) counts, not the nap (20), and the seat must still be known because
      // the bed itself says which house flag it sets.
      if (stepKind == 21 && player && sim && world && isPlayerInOtherHouse() && seat) {
        sim->completeGoal(37);
        sim->markHouseFlag(world->getShownHouse(), seat->getBedFlag());
      }
      wakeUp();
      break;
    case 26:
      setNeedRateOf(kActNeedFun, 0);
      break;
    case 53:
      if (goal) goal->stopCoffee();
      break;
    case 54:
      setNeedRateOf(kActNeedBladder, 0);
      setNeedRateOf(kActNeedEnergy, 0);
      break;
    case 55:
      setNeedRateOf(kActNeedFun, 0);
      if (goal) goal->switchOff();
      break;
    default:
      break;
  }
  // Cleared before going on: completeAction calls startAction, which would otherwise end this same
  // step a second time.
  stepKind = 0;
  if (interrupted) return;
  int32_t count = sim && currentAction >= 0 && currentAction < sim->getActionCount()
                      ? sim->getActionStepCount(currentAction)
                      : 0;
  // With three steps, ending step 1 runs step 2, and ending step 2 completes the action. Without a
  // state the count is 0, so the action completes at once.
  if (step < count - 1) {
    ++step;
    executeAction(sim->getActionStep(currentAction, step));
  } else {
    completeAction();
  }
}

// The step that could not go on decides what happens: a message, a quiet end, or carrying on with
// the list. Messages are for the player alone, and silent suppresses them when the stop was asked
// for and not forced.
void MapObjectZib::cancelAction(bool silent) {
  // completeAction reads this flag to withhold the results of the action, and clears it.
  setStateFlag(STATE_CANCELLED);
  SceneGame* game = getScene();
  ZibWorld* world = getWorld();
  const bool player = type == TYPE_PLAYER;
  int32_t message = -1, text = kActDefaultText, followUp = -1;
  switch (stepKind) {
    case 1:
      if (player && silent) return;  // the stop flag ends the walk at the next tile centre
      if (player && actingFreely) {
        ZLOG_INFO("MapObjectZib: free will gives up action %d, no way there", currentAction);
      } else {
        message = 2361;
      }
      break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 17:
    case 22:
    case 23:
    case 24:
    case 26:
    case 29:
    case 53:
    case 54:
      // These steps can be broken off at any moment. They are undone here and the action ends
      // without a message.
      endStep(true);
      completeAction();
      return;
    case 13:
      message = 2894;
      // The message names the dish. The range check matters because param1 comes with the order;
      // outside the table the default text is used.
      if (world && param1 >= 0 && param1 < world->getRecipeCount()) text = world->getRecipeNameId(param1);
      break;
    case 14:
      message = 2423;
      break;
    case 15:
      message = 2366;
      break;
    case 16:
      message = 2364;
      break;
    case 18:
    case 19:
    case 20:
    case 21:
    case 55:
      nextStep();  // these run on to their end
      return;
    case 25:
      message = currentAction == 157 ? 2401 : 2385;
      break;
    case 45:
      message = 2383;
      break;
    case 46:
      message = 2409;
      break;
    case 47:
      message = 2356;
      // The refusal is acted out: either of two actions, by the toss of a coin, takes the place of
      // the one called off.
      followUp = app && app->randomPercent() < 50 ? 17 : 8;
      break;
    case 49:
      message = 2368;
      break;
    case 50:
      message = 2371;
      break;
    default:
      break;
  }
  if (player && game && game->getWalkToMarker()) game->getWalkToMarker()->hide();
  if (message != -1) {
    if (player && !silent && game) {
      if (message == 2361) {
        const ZibState* sim = getZibState();
        ZLOG_INFO("MapObjectZib: no way there for action %d, minute %d", currentAction, sim ? sim->getTime() : -1);
      }
      game->showMessage(message, text);
    }
    if (followUp >= 0) {
      // startAction does not clear this flag, so the follow-up would otherwise count as cancelled
      // when it completes.
      clearStateFlag(STATE_CANCELLED);
      startAction(followUp, nullptr, 0, 0);
      return;
    }
  }
  // The refused step has not been ended yet in this branch. completeAction does it by starting the
  // idle action, which calls endStep with interrupted true.
  completeAction();
}

// Ends the action early on request, and the partner's with it unless the action lets the partner
// go on. The flag is set first: when both point at each other, the partner's call finds it and
// does not call back, which would otherwise never end.
void MapObjectZib::finishAction() {
  setStateFlag(STATE_STOP_ACTION);
  int32_t f = actionFlags(currentAction);
  if ((f & ACTION_FLAG_PAIRED) && !(f & ACTION_FLAG_PARTNER_GOES_ON)) {
    MapObjectZib* partner = getPartner();
    if (partner && partner != this && !partner->hasStateFlag(STATE_STOP_ACTION)) partner->finishAction();
  }
  cancelAction(true);
}

void MapObjectZib::queueAction(int32_t action, MapObject* goal, int32_t p1, int32_t p2) {
  queuedAction = action;
  queuedTarget = goal;
  queuedParam1 = p1;
  queuedParam2 = p2;
}

// The person is made idle first and the results are handed out afterwards. A reaction may
// therefore start a new action on this person, and the queued one starts only if that has not
// happened.
void MapObjectZib::completeAction() {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  const bool player = type == TYPE_PLAYER;
  bool cancelled = hasStateFlag(STATE_CANCELLED);
  // Action, target, partner and this flag are all taken down before startAction, which overwrites
  // the first two and may change the pairing.
  clearStateFlag(STATE_CANCELLED | STATE_WITNESSING);
  int32_t action = currentAction;
  MapObject* goal = target;
  MapObjectZib* partner = getPartner();
  // Kept alive across the calls below: a reaction may remove the target from the map.
  midp::ReferenceCountedPointer<MapObject> hold(goal);
  startAction(ACTION_IDLE, nullptr, 0, 0);
  if (!cancelled) ++completedActions;
  int32_t f = actionFlags(action);
  if (!cancelled && partner && (f & ACTION_FLAG_PAIRED)) {
    // Both give up their use points before the partner reacts. The partner's answer decides
    // whether the pair is dissolved.
    releaseOccupied();
    partner->releaseOccupied();
    if (partner->onEvent(action, this)) dissolvePair();
    if (player && sim && action == 97) {
      sim->completeGoal(18);
      sim->setSocialFlag(partner->getSlot(), 32);
      sim->setSocialFlag(partner->getSlot(), 2048);
    }
    if (player && sim && action == 110) sim->setSocialFlag(partner->getSlot(), 256);
  } else if (!cancelled) {
    if (action >= 126 && action <= 128) clearWant(0x8);
    if (game) {
      if (action == 112) game->switchView();
      if (action == 116 || action == 118) game->raiseMiniGameSkill(3);
      if (action == 153) game->confirmQuitJob();
      if (action == ACTION_KNOCK && type != TYPE_PLAYER) {
        modeTime = 0;
        game->announceArrival(this);
      }
      if ((action == 165 || action == 166 || action == 171) && goal) game->travelTo(goal);
    }
    if (action == 169 && sim) {
      sim->completeGoal(20);
      sim->changeNeed(0, 40 * kActOne);
    }
    if (action == ACTION_BLADDERFAILURE && app && app->randomPercent() < 5) {
      // The return leaves out the report to the target and the queue, so a waiting order stays in
      // its place while the new action runs.
      startAction(ACTION_BLADDEREXPLOSION, nullptr, 0, 0);
      return;
    }
  }
  if (action == ACTION_BARGEIN) {
    clearStateFlag(STATE_KNOCKING);
    // Whatever was to follow the barging in made sense only inside, so it is dropped when the
    // person did not get in.
    if (cancelled) {
      queuedAction = -1;
      queuedTarget = nullptr;
    } else {
      setStateFlag(STATE_ALLOWED_IN);
    }
  }
  // Persons hear of the action through the partner branch above, things through this one. A thing
  // taken off the map meanwhile is still held in memory but is no longer told.
  if (!cancelled && goal && goal->isOnMap() && !goal->hasDefFlag(DEF_PERSON)) {
    goal->onEvent(action, this);
    if (player && sim) sim->markObjectTypeUsed(goal->getType());
  }
  if (queuedAction >= 0 && isIdle()) {
    int32_t next = queuedAction;
    MapObject* nextTarget = queuedTarget;
    // The place is emptied before the start, because an action whose steps all finish at once
    // comes back through completeAction and would find itself queued again.
    queuedAction = -1;
    queuedTarget = nullptr;
    startAction(next, nextTarget, queuedParam1, queuedParam2);
  }
}

// ---- performing ------------------------------------------------------------------------

void MapObjectZib::playAction(int32_t anim, int32_t d, int32_t bubble, bool rise, bool gameTime) {
  // The duration has three meanings: negative lasts as long as the animation, otherwise it is
  // milliseconds, or with gameTime the game minute at which to end. All fields are set before the
  // mode changes, as the performance starts from them.
  performAnim = anim;
  timed = d >= 0;
  duration = d;
  bubbleAnim = bubble;
  bubbleRise = rise;
  gameTimeEnd = gameTime;
  setMode(MODE_PERFORMING);
}

void MapObjectZib::resetPerformance() {
  performAnim = -1;
  duration = -1;
  timed = true;
  bubbleAnim = -1;
  bubbleRise = false;
  topicSprite = -1;
}

void MapObjectZib::enterPerforming() {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  clearStateFlag(STATE_CUE_FIRED);
  if (bubbleAnim != -1) {
    playEffect(bubbleAnim, false);
    if (stepKind == 6 && sim) topicSprite = sim->pickTalkIcon(currentAction);
  } else {
    stopEffect();
  }
  int32_t anim = performAnim;
  // A performance without an animation of its own uses the one listed for the action.
  if (anim == -1 && sim && currentAction >= 0 && currentAction < sim->getActionCount())
    anim = sim->getActionAnim(currentAction);
  MapObjectZib* partner = target && target->hasDefFlag(DEF_PERSON) ? static_cast<MapObjectZib*>(target) : nullptr;
  if (partner && (currentAction == 86 || currentAction == 87 || currentAction == 88)) {
    // Actions 86 to 88 may be turned down, but only when the player makes the move. Both then play
    // matching animations: 20 and 17 for an accepted 86, 68 for both on 87 and 88, and 18 against
    // 19 for a refusal.
    bool accepted = type != TYPE_PLAYER;
    if (!accepted && sim) accepted = sim->isSocialAccepted(slot, partner->getSlot(), currentAction);
    if (accepted) {
      partner->clearStateFlag(STATE_LOOP);
      partner->playPostureAnim(currentAction == 86 ? 17 : 68);
      anim = currentAction == 86 ? 20 : 68;
      if (currentAction == 88 && game) game->startCameraSequence(3);
    } else {
      partner->playPostureAnim(19);
      anim = 18;
    }
  } else if (partner && currentAction == 97) {
    partner->playPostureAnim(16);
  } else if (partner && currentAction == 98) {
    partner->playPostureAnim(102);
  } else if (partner && currentAction == 82) {
    partner->playPostureAnim(103);
  }
  // An untimed performance ends when its animation stops, so a looping one would go on for ever.
  if (!timed) clearStateFlag(STATE_LOOP);
  // A performance starts its animation afresh even when the same index was playing.
  postureAnim = -100;
  playPostureAnim(anim);
}

void MapObjectZib::updatePerforming(int32_t dt) {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  // Taken before the animation moves on, so that "done and was playing" is true just in the frame
  // in which the animation ends. Passing out relies on this to start the time skip once.
  bool wasPlaying = isBodyAnimPlaying();
  updateAnimation(dt);
  playActionCues();
  bool done;
  if (!timed) {
    done = !isBodyAnimPlaying();
  } else if (gameTimeEnd) {
    // The end is a point on the game clock, so the step follows the clock at whatever speed it
    // runs.
    done = sim && sim->getTime() >= duration;
  } else {
    if (!(game && game->isInMiniGame())) duration -= dt;
    done = duration < 1;
  }
  if (stepKind == 53 && target && target->isStateTwo()) {
    nextStep();
    return;
  }
  if (currentAction == ACTION_PASSOUT) {
    if (done && wasPlaying && game) game->startTimeSkip();
    return;
  }
  if (currentAction == ACTION_BLADDEREXPLOSION) {
    if (done && wasPlaying && !hasStateFlag(STATE_CUE_FIRED)) {
      setStateFlag(STATE_CUE_FIRED);
      if (game) {
        game->trackNamedEvent("bladder");
        game->showNotice(2919);
      }
    }
    return;
  }
  // Hunger wakes the player: a sleeper who starves gets up to eat instead of fainting in
  // bed, and a night whose jump would leave it starving is not skipped but ended when it can
  // pay for food (once the wheel the player may be choosing food from has closed, as the skip
  // waits for it).
  const bool asleep = type == TYPE_PLAYER && (stepKind == 20 || stepKind == 21) && sim;
  // The gameTimeEnd test must come first, since only then is duration a clock time that can be
  // compared. The 60 minutes match the limit for the skip below: a night with 360 left is judged,
  // a nap with 50 left is not.
  const bool nightStarves = asleep && gameTimeEnd && duration - sim->getTime() > 60 &&
                            !(game && game->isActionMenuOpen()) && sim->wouldStarveAsleep() &&
                            canPayForSnack();
  // Real starvation ends naps and nights alike, with or without money. The forecast for the coming
  // night wakes the player only when food can be paid for.
  if (!done && asleep && (sim->isStarving() || nightStarves)) {
    ZLOG_INFO("MapObjectZib: hunger wakes the player at minute %d", sim->getMinuteOfDay());
    // Told once a game, as the hungry hint is; it goes for food at once, without the wait
    // that free will gives a player who has just given an order.
    if (game) game->queueHint(kActHungryHint);
    addWants(0x4);
    done = true;
  }
  if (done) {
    // Reset before nextStep, because the next step may set these same fields through playAction
    // and a later reset would wipe them.
    performAnim = -1;
    duration = -1;
    timed = true;
    nextStep();
    return;
  }
  // The night's skip waits while the player has a wheel open: its start closes the wheel,
  // and the order being chosen from it would be lost. The step asks again every frame.
  if (type == TYPE_PLAYER && stepKind == 21 && modeTime >= kActSleepModeMsBeforeJump && gameTimeEnd && sim &&
      duration - sim->getTime() > 60 && isUnoccupied() && game && !game->isTimeSkipRunning() &&
      !game->isActionMenuOpen())
    game->startTimeSkip();
}

// ---- waiting ---------------------------------------------------------------------------

void MapObjectZib::updateApproaching(int32_t dt) {
  updateAnimation(dt);
  MapObjectZib* partner = target && target->hasDefFlag(DEF_PERSON) ? static_cast<MapObjectZib*>(target) : getPartner();
  if (!partner || !partner->isOnMap()) {
    cancelAction(false);
    return;
  }
  if (currentAction != 99) {
    // The distance is the sum of both axes, worked out in 64 bits so that far-apart positions
    // cannot overflow. The limit is 32 * 65536: 20 units across and 13 down make 33, and the
    // approach is given up. Action 99 has no such limit.
    int64_t d = std::abs(static_cast<int64_t>(partner->getX()) - x) + std::abs(static_cast<int64_t>(partner->getY()) - y);
    if (d > 0x200000) {
      cancelAction(false);
      return;
    }
  }
  if (modeTime > USE_POINT_WAIT_MS) {
    cancelAction(false);
    return;
  }
  if (partner->getMode() == MODE_WAITING_FOR_PARTNER && partner->getTarget() == this) {
    nextStep();
    return;
  }
  // An idle partner is made to listen; once it waits with this person as its target, the test
  // above lets the action go on. A busy partner is left alone until the time runs out.
  if (partner->isIdle() && partner->getMode() == MODE_IDLE) partner->startAction(ACTION_LISTEN, this, 0, 0);
}

// Waits for the taken use point: goes on as soon as it is free, gives up after 4 s.
void MapObjectZib::updateWaitingForPoint(int32_t dt) {
  updateAnimation(dt);
  if (modeTime <= USE_POINT_WAIT_MS) {
    // The walk is run again without moving the step index, so the list continues from the same
    // place once the person arrives.
    if (occupy(target)) executeAction(1);
  } else {
    cancelAction(false);
  }
}

void MapObjectZib::updateWaitingForPartner(int32_t dt) {
  updateAnimation(dt);
  MapObjectZib* partner = target && target->hasDefFlag(DEF_PERSON) ? static_cast<MapObjectZib*>(target) : nullptr;
  // A partner who is gone or has nothing more to do ends the wait, but not the action: the
  // remaining steps still run.
  if (!partner || !partner->isOnMap() || partner->isIdle()) {
    nextStep();
    return;
  }
  if (partner->hasStateFlag(STATE_SMELLY)) reactToSmellyPartner(partner);
}

void MapObjectZib::updateHidden(int32_t dt) {
  if (currentAction == ACTION_GOTOWORK) return;  // the scene brings the person back
  ZibState* sim = getZibState();
  if (gameTimeEnd) {
    if (sim && sim->getTime() >= duration) nextStep();
  } else if (duration > 0) {
    // Without a clock time or a positive duration this method never brings the person back, and
    // something else must end the step.
    duration -= dt;
    if (duration < 1) nextStep();
  }
}

// ---- sleep, pay and checks -------------------------------------------------------------

bool MapObjectZib::sleepWouldStarve(int32_t action, bool inBed) const {
  ZibState* sim = getZibState();
  if (!sim || slot < 0) return false;
  const int32_t minutesToSleep = inBed ? 0 : kActMinutesToBed;
  // Only a sleep long enough to be skipped takes the night's toll.
  if (sim->computeWakeUpTime(slot, action == kActLongSleep) - sim->getTime() <= 60) return false;
  // An order on the bed is judged 25 minutes ahead, 8 for the walk and 17 asleep. A person already
  // in bed is judged 17 minutes ahead.
  return sim->wouldStarveAsleep(minutesToSleep + kActMinutesAsleepBeforeJump);
}

// Keeping the player from sleep helps only if it can then eat, so the price of a snack is the
// measure. Without that money the night is allowed.
bool MapObjectZib::canPayForSnack() const {
  ZibState* sim = getZibState();
  return sim && sim->getMoney() >= sim->getActionCost(life::ACTION_SNACK);
}

void MapObjectZib::refuseSleepForHunger() {
  if (SceneGame* game = getScene()) game->showMessage(kActHungryBody, kActHungryTitle);
  // It goes for food at once, without the wait that free will gives a player who has just
  // given an order.
  addWants(0x4);
}

void MapObjectZib::goToSleep(int32_t kind) {
  ZibState* sim = getZibState();
  int32_t now = sim ? sim->getTime() : 0;
  // The walk to bed took longer than an order allows for: the player does not fall asleep
  // only to be woken for food before the night's jump, but gets up at once.
  if (type == TYPE_PLAYER && kind == 21 && sleepWouldStarve(currentAction, true) && canPayForSnack()) {
    ZLOG_INFO("MapObjectZib: sleep %d refused for hunger in bed at minute %d", currentAction,
              sim ? sim->getMinuteOfDay() : -1);
    refuseSleepForHunger();
    // The rest of the list still runs, so the steps that follow the sleep are not lost as they
    // would be with a cancellation.
    nextStep();
    return;
  }
  // LONGSLEEP lasts its full length whatever the energy; other sleeps end when rested.
  int32_t end = sim && slot >= 0 ? sim->computeWakeUpTime(slot, currentAction == kActLongSleep) : now + 480;
  // A nap is cut to two hours: lying down at minute 600 with a waking time of 1080, it ends at
  // 720.
  if (kind == 20 && end > now + 120) end = now + 120;
  if (type == TYPE_PLAYER && sim) {
    sim->setFastForward(true);
    sim->setNeedRate(kActNeedEnergy, kActOne);
  }
  if (seat && seat->getKind() == 13)
    playAction(81, end, -1, false, true);
  else
    playAction(hasStateFlag(STATE_LYING_REVERSED) ? 25 : 26, end, -1, false, true);
}

void MapObjectZib::payForAction() {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  // Action 131 costs nothing in somebody else's house, so it passes before the price is even
  // looked up.
  if (currentAction == 131 && isPlayerInOtherHouse()) {
    nextStep();
    return;
  }
  int32_t price = sim ? sim->getActionCost(currentAction) : 0;
  // Checked before anything is taken, so the balance cannot go below zero here. A price equal to
  // all the money is still paid.
  if (!sim || sim->getMoney() < price) {
    cancelAction(false);
    return;
  }
  sim->addMoney(-price);
  if (game) game->spawnMoneyEffect(x, y, -price);
  nextStep();
}

void MapObjectZib::checkCanLeave() {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  // One reason is enough: other people present, a career value of 4, or being welcome in the
  // house.
  bool ok = (game && game->getZibs().size() > 1) || (sim && sim->getCareer(0) == 4) || (sim && sim->isWelcomeInHouse());
  if (ok)
    nextStep();
  else
    cancelAction(false);
}

void MapObjectZib::checkBuffs() {
  ZibState* sim = getZibState();
  // Either buff blocks the action. The cancellation then starts one of its two follow-up actions.
  if (sim && (sim->findBuff(11) >= 0 || sim->findBuff(12) >= 0))
    cancelAction(false);
  else
    nextStep();
}

void MapObjectZib::plantSeedStep() {
  ZibState* sim = getZibState();
  // param1 is both the item taken from the stock and the seed planted. The target is checked
  // first, so no seed is used up with nowhere to plant it.
  if (sim && target && sim->getItemCount(param1) >= 1) {
    sim->addItems(param1, -1);
    target->plantSeed(param1);
    nextStep();
  } else {
    cancelAction(false);
  }
}

void MapObjectZib::tendStep() {
  ZibState* sim = getZibState();
  // Both items must be at hand, but only item 3 is used up: with one of item 2 and five of item 3,
  // one and four remain.
  if (sim && target && sim->getItemCount(2) > 0 && sim->getItemCount(3) > 0) {
    sim->addItems(3, -1);
    target->tendPlant();
    nextStep();
  } else {
    cancelAction(false);
  }
}

namespace {
// Buffs without a visible effect give 0, which sets and clears no flag, so the two methods below
// can be called for any buff.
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

// A smelly person carries its flies (model 1) about the house; the town map shows none.
void MapObjectZib::applyBuffEffect(int32_t buff) {
  setStateFlag(buffEffectFlag(buff));
  if (buff == 9 && !isTownMap()) setEffectModel(11, 250);
}

void MapObjectZib::removeBuffEffect(int32_t buff) {
  clearStateFlag(buffEffectFlag(buff));
  if (buff == 9 && !isTownMap()) setEffectModel(-1, -1);
}

// A sleep has no bubble, so starting its performance stops the effect that was showing. The flies
// are put back here if the buff is still there after the night.
void MapObjectZib::wakeUp() {
  ZibState* sim = getZibState();
  if (type == TYPE_PLAYER && sim && sim->findBuff(9) >= 0) applyBuffEffect(9);
}
