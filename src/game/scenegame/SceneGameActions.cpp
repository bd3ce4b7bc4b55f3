// The action wheel on a tapped person or object, the player's queue of three orders, the
// orders the scene carries out itself and the outcome of phone calls.
#include <algorithm>

#include "game/assets/BGMusic.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObject.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/WheelMenu.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace {
constexpr int32_t kEventBargeIn = 27;
constexpr int32_t kWitnessHouseholdOnly = 0x40000, kWitnessFirstOnly = 0x800000;
constexpr int32_t kListen = 2;
constexpr int32_t kSleep = 126, kNap = 128;  // SLEEP, LONGSLEEP, NAP
constexpr int32_t kPlant = 116, kMakeMeal = 132, kCallChat = 147, kCallInvite = 148, kEditZib = 172;
constexpr int32_t kTurnOn = 142, kTurnOff = 143, kTurnAuto = 144, kStereoSwitch = 138, kStereoMediaPicker = 139;
constexpr int32_t kNoQueueFlag = 0x80000;
constexpr int32_t kStopAfterFirstWitness = 0x800000;
constexpr int32_t kCodeCategory = -2, kCodeCancelQueued = -3, kCodeClose = -4;
constexpr int32_t kMaxVisitors = 4;
constexpr int32_t kListHeader = 5;
}  // namespace

// The first entry of the player's queue (its head mirrors the running action); before the
// queue has caught up with a new order, what the Zib itself holds next, else what it does.
// The Zib's own slot is empty at -1 (0 is no action either).
int32_t SceneGame::firstQueuedPlayerAction() const {
  if (queueCount > 0) return queueActions[0];
  if (!playerZib) return 0;
  const int32_t queued = playerZib->getQueuedAction();
  return queued > 0 ? queued : playerZib->getCurrentAction();
}

// ---- the wheel -------------------------------------------------------------------------

void SceneGame::ensureActionLists() {
  if (actionLabels.length > 0) return;
  actionLabels = midp::array<int32_t>(kListHeader + kActionMenuItems);
  actionCodes = midp::array<int32_t>(kListHeader + kActionMenuItems);
  actionFull = midp::array<int32_t>(kListHeader + kActionMenuItems);
}

int32_t SceneGame::getWheelCapacity() const {
  // The scene's viewport height over the bar height.
  const int32_t h = viewport[3] > 0 ? viewport[3] : getCanvasHeight();
  return std::max(1, h / 26);
}

void SceneGame::openActionMenu(MapObject* target) {
  if (!target) return;
  ensureActionLists();
  ZibState* sim = getSimulation();
  if (sim) sim->setRecentPartner(-1);
  actionMenuTarget = target;
  actionSubmenu = false;
  actionParent = -1;
  AppEngine::resetSelectionList(actionLabels, 0, -1);
  AppEngine::resetSelectionList(actionCodes, 0, -1);
  if (gameState == STATE_MENU_PAGE) {
    fillBuildMenu(target);  // build mode: the object's edit commands
    return;
  }
  const int32_t queued = findQueuedEntryOn(target);
  if (queued >= 0 && queueActions[queued] != kListen) {
    // One item: cancel what is queued on it.
    actionLabels[1] = target->getNameTextId();
    AppEngine::selectionListAdd(actionLabels, 2161);
    AppEngine::selectionListAdd(actionCodes, kCodeCancelQueued);
  } else if (sim) {
    sim->fillActionMenu(target, actionLabels, actionCodes);
  }
  for (int32_t i = 0; i < actionCodes.length; ++i) actionFull[i] = actionCodes[i];
  const int32_t capacity = getWheelCapacity();
  if (actionCodes[0] > capacity && sim) sim->groupActionMenu(actionLabels, actionCodes, actionFull);
  actionLabels[4] = capacity;
  showActionWheel();
}

void SceneGame::showActionWheel() {
  if (!wheel) {
    wheel = new WheelMenu();
    addWidget(wheel.get());
  }
  wheel->open(actionLabels, actionCodes, actionSubmenu ? 2 : 16);
  record("actionWheel", actionLabels[0], actionSubmenu ? 1 : 0, 0);
}

void SceneGame::onActionMenuSelect() {
  ensureActionLists();
  MapObject* target = actionMenuTarget.get();
  const int32_t selected = actionLabels[2];
  if (!target || selected < 0 || selected >= actionLabels[0]) return;
  const int32_t i = selected + kListHeader;
  const int32_t code = actionCodes[i], label = actionLabels[i];
  if (gameState == STATE_MENU_PAGE) {
    onMenuCommand(label);  // build mode: the label is the command
    return;
  }
  ZibState* sim = getSimulation();
  if (code == kCodeClose) {
    closeActionMenu();
    restoreCamera();
  } else if (code == kCodeCancelQueued) {
    cancelQueuedActionsOn(target);
    closeActionMenu();
    restoreCamera();
  } else if (code == kCodeCategory) {
    actionParent = selected;
    actionSubmenu = true;
    if (sim) sim->fillCategoryMenu(actionLabels, actionCodes, actionFull, label);
    actionLabels[4] = getWheelCapacity();
    showActionWheel();
  } else if (code == kCallChat || code == kCallInvite || code == kPlant || code == kMakeMeal) {
    runChooser(code, label, selected);
  } else if (code == kEditZib) {
    closeActionMenu();
    setState(STATE_EDIT_PERSON);
  } else {
    midp::ReferenceCountedPointer<MapObject> held(target);
    notePlayerActionChosen();
    closeActionMenu();
    restoreCamera();
    performAction(code, held.get(), 0, 0);
  }
}

void SceneGame::onActionMenuBack() {
  ensureActionLists();
  resetPlayerIdle();
  ZibState* sim = getSimulation();
  if (actionSubmenu && sim) {
    sim->groupActionMenu(actionLabels, actionCodes, actionFull);
    actionLabels[4] = getWheelCapacity();
    actionSubmenu = false;
    actionLabels[2] = actionParent;
    AppEngine::scrollSelectionList(actionLabels);
    showActionWheel();
    // Opening the wheel clears its highlight: the category stays the chosen item.
    actionLabels[2] = actionParent;
    return;
  }
  closeActionMenu();
  restoreCamera();
}

void SceneGame::runChooser(int32_t code, int32_t label, int32_t selected) {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  // The wheel's own item for the action (its name, whatever text id the game data gave it)
  // opens the chooser; any other label is an item chosen in it.
  const bool topLevel = sim && label == sim->getActionLabel(code);
  if (topLevel) {
    actionSubmenu = true;
    actionParent = selected;
    AppEngine::resetSelectionList(actionLabels, label, -1);
    AppEngine::resetSelectionList(actionCodes, label, -1);
    int32_t title = 2875, body = 2876;
    if (sim) {
      if (code == kCallChat || code == kCallInvite) {
        sim->fillCallMenu(actionLabels, actionCodes, code);
      } else if (code == kPlant) {
        sim->fillSeedMenu(actionLabels, actionCodes, code);
        title = 2897, body = 2898;
      } else {
        sim->fillRecipeMenu(actionLabels, actionCodes, code);
        title = 2895, body = 2896;
      }
    }
    actionLabels[4] = getWheelCapacity();
    if (actionLabels[0] == 0) {
      closeActionMenu();
      restoreCamera();
      showMessage(body, title);
      return;
    }
    showActionWheel();
    return;
  }
  int32_t first = -1;
  if (code == kCallChat || code == kCallInvite)
    first = sim ? sim->findZibByNameId(label) : -1;
  else if (code == kPlant)
    first = world ? world->findItemByNameId(label) : -1;
  else
    first = world ? world->findRecipeByNameId(label) : -1;
  midp::ReferenceCountedPointer<MapObject> target(actionMenuTarget.get());
  closeActionMenu();
  restoreCamera();
  performAction(code, target.get(), first, 0);
}

bool SceneGame::handleActionMenuKey(int32_t type, const midp::array<int32_t>& data) {
  if (!isActionMenuOpen()) return false;
  if (isKeyEvent(type, data, 2)) {
    onActionMenuBack();
  } else if (isKeyEvent(type, data, 16)) {
    closeActionMenuIfOpen();
    restoreCamera();
  } else if (isKeyEvent(type, data, 8)) {
    onActionMenuSelect();
  } else {
    return false;
  }
  return true;
}

// ---- orders and the queue --------------------------------------------------------------

void SceneGame::startPlayerAction(int32_t action, MapObject* target, int32_t p1, int32_t p2) {
  if (!playerZib) return;
  // An order the player starts, given now or waiting in the queue, ends the pairs it breaks
  // into: the player's own, and the one of the person the player is already aimed at.
  for (MapObjectZib* z : getZibs()) z->unpairFrom(playerZib);
  playerZib->startAction(action, target, p1, p2);
}

void SceneGame::performAction(int32_t action, MapObject* target, int32_t p1, int32_t p2) {
  ZLOG_INFO("SceneGame: player order %d on object type %d", action, target ? target->getType() : -1);
  noteCommand();
  resetPlayerIdle();
  switch (action) {
    case kTurnOff:
      if (target) target->switchOff();
      return;
    case kTurnOn:
      if (target) target->switchOn();
      return;
    case kTurnAuto:
      if (target) {
        target->setStateFlag(MapObject::STATE_LAMP_AUTO);
        target->updateFromRoomLight();
      }
      return;
    case kStereoSwitch:
      record("musicCycle", 0, 0, 0);
      // Off, a random track, or the next start of the track the list stopped on.
      if (AppEngine* a = getApp(); a && a->getBGMusic()) a->getBGMusic()->cycle();
      return;
    case kStereoMediaPicker:
      // The music picker over the media menu, which closes with it.
      showMediaMenu();
      setCloseMediaMenuWithPicker(true);
      openMediaMenu(3);
      return;
    default:
      break;
  }
  if (!playerZib) return;
  if (playerZib->isIdle()) {
    startPlayerAction(action, target, p1, p2);
    return;
  }
  if (action == life::ACTION_WALKTO) {
    // A new walk replaces the walks waiting at the end of the queue (and whatever waits in
    // its last place).
    for (int32_t i = queueCount - 1; i >= 0;) {
      if (queueActions[i] == life::ACTION_WALKTO || i == 2) {
        removeQueuedAction(i);
        i -= 2;
      } else {
        break;
      }
    }
  }
  queueAction(action, target, p1, p2);
  // An order wakes a sleeper (or stops the walk to bed) as the queue's stop does, and is
  // carried out once the person is up: otherwise it would wait through the whole night,
  // and a hungry sleeper with food ordered would starve in bed.
  const int32_t current = playerZib->getCurrentAction();
  if (current >= kSleep && current <= kNap) playerZib->finishAction();
}

void SceneGame::queueAction(int32_t action, MapObject* target, int32_t p1, int32_t p2) {
  const int32_t i = std::min(queueCount, kQueueSize - 1);
  queueActions[i] = action;
  queueTargets[i] = target;
  queueParams[i][0] = p1;
  queueParams[i][1] = p2;
  queueCount = i + 1;
}

void SceneGame::removeQueuedAction(int32_t index) {
  resetPlayerIdle();
  if (index < 0 || index >= queueCount) return;
  if (index == 0) {
    if (playerZib && playerZib->getCurrentAction() == queueActions[0]) playerZib->finishAction();
    return;
  }
  eraseQueueEntry(index);
}

void SceneGame::eraseQueueEntry(int32_t index) {
  if (index < 0 || index >= queueCount) return;
  for (int32_t i = index; i + 1 < queueCount; ++i) {
    queueActions[i] = queueActions[i + 1];
    queueTargets[i] = queueTargets[i + 1];
    queueParams[i][0] = queueParams[i + 1][0];
    queueParams[i][1] = queueParams[i + 1][1];
  }
  --queueCount;
  queueActions[queueCount] = -1;
  queueTargets[queueCount] = nullptr;
}

int32_t SceneGame::findQueuedEntryOn(MapObject* object) const {
  for (int32_t i = 0; i < queueCount; ++i)
    if (object && queueTargets[i].get() == object) return i;
  return -1;
}

void SceneGame::cancelQueuedActionsOn(MapObject* object) {
  resetPlayerIdle();
  const int32_t i = findQueuedEntryOn(object);
  if (i >= 0) removeQueuedAction(i);
}

void SceneGame::dropQueuedActionsOn(MapObject* object) {
  // Every entry on an object that leaves the map goes, the running head included (its
  // action ends); nothing may start or show an action on a released object.
  for (int32_t i = queueCount - 1; i >= 0; --i) {
    if (queueTargets[i].get() != object) continue;
    if (i == 0) {
      if (playerZib && playerZib->getCurrentAction() == queueActions[0] &&
          playerZib->getActionTarget() == object)
        playerZib->finishAction();
      eraseQueueEntry(0);
    } else {
      removeQueuedAction(i);
    }
  }
}

void SceneGame::clearActionQueue() {
  queueCount = 0;
  for (int32_t i = 0; i < kQueueSize; ++i) {
    queueActions[i] = -1;
    queueTargets[i] = nullptr;
  }
}

void SceneGame::resetPlayerIdle() {
  playerIdleMs = 0;
  if (playerZib) playerZib->clearWants();
}

void SceneGame::updateActionQueue() {
  if (!playerZib) return;
  ZibState* sim = getSimulation();
  const int32_t current = playerZib->getCurrentAction();
  auto queueable = [&](int32_t a) {
    return a > 0 && !(sim && a >= 0 && (sim->getActionFlags(a) & kNoQueueFlag));
  };
  if (queueCount == 0) {
    if (queueable(current)) {
      queueActions[0] = current;
      queueTargets[0] = playerZib->getActionTarget();
      queueCount = 1;
    }
    return;
  }
  // An order waiting behind one that has come to rest (lying on the sofa, sitting) starts
  // now: the resting one would otherwise hold it until the player cancels it.
  if (playerZib->isIdle() || (queueCount > 1 && playerZib->isAtRest())) {
    removeQueuedHead();
    if (queueCount > 0) startPlayerAction(queueActions[0], queueTargets[0].get(), queueParams[0][0], queueParams[0][1]);
  } else if (current != queueActions[0] && queueable(current)) {
    queueActions[0] = current;
    queueTargets[0] = playerZib->getActionTarget();
  }
}

void SceneGame::removeQueuedHead() { eraseQueueEntry(0); }

// ---- phone calls -----------------------------------------------------------------------

bool SceneGame::canHostVisitor() {
  return !isMacroMap() && static_cast<int32_t>(getZibs().size()) < kMaxVisitors;
}

void SceneGame::offerWorkplaceJob(MapObject* workplace) {
  record("jobSearch", workplace ? workplace->getType() : -1, 0, 0);
  ZibState* sim = getSimulation();
  if (!sim) return;
  const int32_t career = sim->getCareerOfferedAt(workplace);
  ZLOG_INFO("SceneGame: job search at object type %d offers career %d", workplace ? workplace->getType() : -1, career);
  // The level offered is the entry level (or one below the last one held), which the
  // player is taken on at without the promotion checks.
  offerJobLevel(career, sim->getRejoinLevel(career), true);
}

void SceneGame::onPhoneCall(int32_t action, int32_t person) {
  record("phoneCall", action, person, 0);
  ZibState* sim = getSimulation();
  if (!sim) return;
  const bool onMap = findZibByIndex(person) != nullptr;
  if (action == kCallChat) {
    if (onMap)
      showMessage(2877, 2394);
    else
      sim->changeNeed(4, 0xf0000);
  } else if (action == kCallInvite) {
    if (onMap) {
      showMessage(2877, 2395);
      return;
    }
    MapObject* town = findMapObjectOfType(MapObject::TYPE_TOWN);
    if (canHostVisitor() && town && sim->canAcceptInvitation(person)) {
      MapObject* o = createMapObject(MapObject::TYPE_NPC, town->getX(), town->getElevation(), town->getY(),
                                     town->getFacing(), person);
      if (auto* z = dynamic_cast<MapObjectZib*>(o)) z->addWants(64);
      showMessage(2878, 2395);
    } else {
      if (!town) ZLOG_WARN("SceneGame: no TOWN object on the map, the invited person cannot arrive");
      showMessage(2879, 2395);
    }
  }
}

// ---- witnesses

void SceneGame::offerActionToWitnesses(int32_t event, MapObject* actor, MapObject* object) {
  record("witness", event, actor ? actor->getSlot() : -1, object ? object->getType() : -1);
  ZibState* sim = getSimulation();
  AppEngine* a = getApp();
  const int32_t house = a ? a->getCurrentHouse() : 0;
  const int32_t flags = sim && event >= 0 && event < sim->getActionCount() ? sim->getActionFlags(event) : 0;
  if (event == kEventBargeIn && sim) sim->setSocialFlag(0, 1);
  const std::vector<MapObjectZib*> witnesses = getZibs();  // a copy: reactions may change the map
  for (MapObjectZib* w : witnesses) {
    if (w->getSlot() == 0 || w == actor || w == object || !w->isOnMap()) continue;
    // Some actions concern only the household; some draw a single reaction.
    if ((flags & kWitnessHouseholdOnly) && (!sim || sim->getZibHouse(w->getSlot()) != house)) continue;
    if (w->romance(event, actor, object) && (flags & kWitnessFirstOnly)) break;
  }
}
