// Build mode's rules: choosing a catalogue object, placing it at a marker, selling, moving
// and turning placed furniture, repainting a room, the home upgrade and the build wheel's
// commands (shared with the media menu's panel). Each change that costs money checks first
// and takes the money only when the home took the change.
#include "bridges/SpywareEventTracker.h"
#include "game/life/MapObject.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/Room.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/Files.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {
constexpr int32_t kRefusedSound = 20, kChosenSound = 21, kRoomSound = 22, kPlacedSound = 64, kUpgradeSound = 72,
                  kSoldSound = 83;
constexpr int32_t kNoRoomBody = 2869, kHouseTitle = 2886;
constexpr int32_t kPatternPrice = 50;
constexpr int32_t kUpgradeHouse = 149;

// The centre of a footprint that extends from the object's tile towards lower
// coordinates (16.16).
int32_t footprintCentre(int32_t v, int32_t size) { return v - ((size - 1) << 21) / 2; }

// A marker's footprint dummy stands for its marker.
MapObject* markerOf(MapObject* picked) {
  if (picked && picked->getType() == MapObject::TYPE_MARKER_DUMMY && picked->getParent()) return picked->getParent();
  return picked;
}
}  // namespace

// ---- buying ----------------------------------------------------------------------------

void SceneGame::chooseCatalogueObject(int32_t row) {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  if (!sim || !world) return;
  const int32_t type = world->getCatalogueObjectAt(row, buyCategory);
  if (type < 0 || type >= world->getObjectTypeCount()) return;
  buildSelection = type;
  if (!world->isObjectUnlocked(type)) {
    playSound(kRefusedSound);
    setMenuPage(8);
  } else if (sim->getMoney() < world->getObjectPrice(type)) {
    playSound(kRefusedSound);
    setMenuPage(7);
    queueHint(29);
  } else if (world->createPlacementMarkers(type) == 0) {
    playSound(kRefusedSound);
    setMenuPage(3);
  } else {
    playSound(kChosenSound);
    setMenuPage(4);
  }
}

void SceneGame::chooseMarker(MapObject* picked) {
  MapObject* marker = markerOf(picked);
  if (!marker) return;
  if (menuPage == 4) {
    // The focus keeps what was picked: a dummy gives its own facing to the purchase.
    setCameraFocus(picked);
    setMenuPage(5);
    return;
  }
  if (menuPage != 12) return;
  midp::ReferenceCountedPointer<MapObject> moved(chosenObject.get());
  if (moved) {
    const int32_t facing = facingForMove(moved.get(), picked, marker);
    moved->show();
    moved->relocate(marker->getX(), marker->getElevation(), marker->getY(), facing);
    moved->setOnMap(true);
    if (ZibWorld* world = mapWorld()) world->moveObject(moved->getSlot(), marker->getX(), marker->getY(), facing);
    ZLOG_INFO("SceneGame: moved slot %d to tile %d,%d facing %d", moved->getSlot(), ZibWorld::toTileX(marker->getX()),
              ZibWorld::toTileY(marker->getY()), facing);
  }
  chosenObject = nullptr;
  removePlacementMarkers();
  setMenuPage(1);
  playSound(kPlacedSound);
}

// A moved piece keeps the way it faced wherever its new place allows that facing and the
// footprint tapped has the piece's own outline (for a square piece every outline is alike);
// otherwise it takes the facing of the marker or footprint marker tapped.
int32_t SceneGame::facingForMove(MapObject* moved, MapObject* picked, MapObject* marker) {
  const int32_t own = moved->getFacing(), offered = picked->getFacing();
  ZibWorld* world = mapWorld();
  if (!world || own == offered || own < 0 || own > 3) return offered;
  const int32_t type = moved->getType();
  const bool square = world->getObjectWidth(type) == world->getObjectDepth(type);
  if (!square && (own & 1) != (offered & 1)) return offered;
  const int32_t allowed = world->getFreeFacings(type, marker->getTileX(), marker->getTileY());
  return (allowed & (1 << own)) ? own : offered;
}

bool SceneGame::buyObjectAtMarker() {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  MapObject* focus = cameraFocus.get();
  MapObject* marker = markerOf(focus);
  const int32_t type = buildSelection;
  if (!sim || !world || !marker || type < 0 || type >= world->getObjectTypeCount()) return false;
  const int32_t price = world->getObjectPrice(type);
  if (price > sim->getMoney()) return false;
  const int32_t facing = focus->getFacing();
  const int32_t slot = world->buyObject(type, marker->getX(), marker->getY(), facing);
  if (slot < 0) {
    // A full home: nothing is placed and no money goes.
    ZLOG_INFO("SceneGame: no free slot for object type %d", type);
    removePlacementMarkers();
    showMessage(kNoRoomBody, kHouseTitle);
    return false;
  }
  playSound(kPlacedSound);
  const int32_t x = marker->getX(), elevation = marker->getElevation(), y = marker->getY();
  ZLOG_INFO("SceneGame: bought type %d into slot %d at tile %d,%d facing %d", type, slot, ZibWorld::toTileX(x),
            ZibWorld::toTileY(y), facing);
  MapObject* bought = createMapObject(type, x, elevation, y, facing, slot);
  removePlacementMarkers();
  if (bought) setCameraFocus(bought);
  sim->onObjectBought(type);
  sim->addMoney(-price);
  spawnMoneyEffect(footprintCentre(x, world->getObjectWidth(type)), footprintCentre(y, world->getObjectDepth(type)),
                   -price);
  if (gameState == STATE_MENU_PAGE) setMenuPage(6);
  return true;
}

// ---- placed furniture ------------------------------------------------------------------

void SceneGame::cancelMove() {
  if (chosenObject) {
    chosenObject->show();
    chosenObject->setOnMap(true);
  }
  chosenObject = nullptr;
}

void SceneGame::sellChosenObject() {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  midp::ReferenceCountedPointer<MapObject> sold(chosenObject.get());
  chosenObject = nullptr;
  if (sold && sim && world) {
    const int32_t value = world->getObjectSellValue(sold->getType());
    world->sellObject(sold->getSlot());
    cancelQueuedActionsOn(sold.get());
    sim->addMoney(value);
    spawnMoneyEffect(footprintCentre(sold->getX(), sold->getFootprintWidth()),
                     footprintCentre(sold->getY(), sold->getFootprintDepth()), value);
    removeMapObject(sold.get());
    playSound(kSoldSound);
  }
  setMenuPage(1);
}

// Only what the home's slot holds can change: a door's or window's number counts the
// house's openings, and turning, moving or selling through it would change the piece of
// furniture in the home slot of that number.
bool SceneGame::isHomePiece(MapObject* o) {
  ZibWorld* world = mapWorld();
  if (!o || !world) return false;
  const int32_t slot = o->getSlot();
  return slot >= 0 && slot < ZibWorld::HOME_SLOT_COUNT && world->getSlotType(slot) == o->getType();
}

void SceneGame::fillBuildMenu(MapObject* target) {
  // In build mode the label is the command.
  target->buildEditMenu(actionLabels);
  if (!isHomePiece(target)) {
    AppEngine::initSelectionList(actionLabels, target->getNameTextId());
    AppEngine::selectionListAdd(actionLabels, 2358);
  }
  for (int32_t i = 0; i < actionLabels.length; ++i) actionCodes[i] = actionLabels[i];
  for (int32_t i = 0; i < actionCodes.length; ++i) actionFull[i] = actionCodes[i];
  actionLabels[4] = getWheelCapacity();
  showActionWheel();
}

void SceneGame::onMenuCommand(int32_t command) {
  ZibWorld* world = mapWorld();
  switch (command) {
    case 2410:
    case 2411: {
      midp::ReferenceCountedPointer<MapObject> chosen(cameraFocus.get());
      closeActionMenu();
      if (!isHomePiece(chosen.get())) {
        ZLOG_WARN("SceneGame: command %d on an object the home's slots do not hold; ignored", command);
        break;
      }
      chosenObject = chosen;
      if (command == 2410) {
        setMenuPage(9);
      } else {
        // The move's own hint first: the page's "choose where it goes" follows it.
        queueHint(27);
        setMenuPage(12);
      }
      break;
    }
    case 2412: {
      midp::ReferenceCountedPointer<MapObject> turned(cameraFocus.get());
      closeActionMenu();
      if (turned && isHomePiece(turned.get())) {
        turned->rotateToNextFacing();
        if (world) world->rotateObject(turned->getSlot(), turned->getFacing());
        ZLOG_INFO("SceneGame: turned slot %d to facing %d", turned->getSlot(), turned->getFacing());
      }
      break;
    }
    case 2068:
    case 2357:
    case 2358:
      closeActionMenu();
      restoreCamera();
      break;
    case 2086:
      openSharedMenuPage(1);
      break;
    case 2087:
      openSharedMenuPage(3);
      break;
    case 2093:
      closeMediaMenu();
      break;
    case 2095:
      openMediaMenu(1);
      break;
    case 2097:
      openMediaMenu(2);
      break;
    case 3237:
      openMediaMenu(3);
      break;
    default:
      ZLOG_INFO("SceneGame: action not implemented (%d)", command);
      break;
  }
}

// ---- decoration ------------------------------------------------------------------------

bool SceneGame::chooseDecorationRoom(int32_t x, int32_t y) {
  ZibWorld* world = mapWorld();
  if (!world) return false;
  // The casts run in device pixels; the tap arrived in logical points.
  int32_t px = x, py = y;
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) screen->logicalToDevice(px, py);
  const int32_t wallDepth = world->getNearestRoomDistance(px, py);
  midp::array<int32_t> ground(4);
  world->screenToGround(ground, px, py);
  decorationTap[0] = ground[0];
  decorationTap[1] = ground[2];
  if (wallDepth == 0 || ground[3] < wallDepth) {
    const int32_t tx = ZibWorld::toTileX(ground[0]), ty = ZibWorld::toTileY(ground[2]);
    const int32_t room = world->getRoomIndexAt(tx, ty);
    if (Room* r = world->getRoom(room)) {
      startTapEffectAt(ZibWorld::tileCenterX(tx), 0, ZibWorld::tileCenterY(ty));
      playSound(kRoomSound);
      decorationRoom = room;
      decorationPattern = r->getFloor();
      setMenuPage(16);
      return true;
    }
  }
  const int32_t room = world->getNearestRoom(px, py);
  if (Room* r = world->getRoom(room)) {
    startTapEffect(x, y);
    playSound(kRoomSound);
    decorationRoom = room;
    decorationPattern = r->getWall();
    setMenuPage(17);
    return true;
  }
  return false;
}

void SceneGame::previewPattern(int32_t index) {
  ZibWorld* world = mapWorld();
  if (!world || index < 0) return;
  if (menuPage == 16 && index < world->getOwnedFloorCount()) {
    previewedPattern = world->getOwnedFloorAt(index);
    world->setRoomFloor(decorationRoom, previewedPattern, false);
  } else if (menuPage == 17 && index < world->getOwnedWallCount()) {
    previewedPattern = world->getOwnedWallAt(index);
    world->setRoomWall(decorationRoom, previewedPattern, false);
  }
}

void SceneGame::confirmPattern() {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  if (sim && world && sim->getMoney() >= kPatternPrice) {
    if (menuPage == 19)
      world->setRoomFloor(decorationRoom, previewedPattern, true);
    else
      world->setRoomWall(decorationRoom, previewedPattern, true);
    sim->addMoney(-kPatternPrice);
    spawnMoneyEffect(decorationTap[0], decorationTap[1], -kPatternPrice);
    decorationPattern = previewedPattern;
  } else {
    restoreRoomPattern();
    return;
  }
  setMenuPage(15);
}

void SceneGame::restoreRoomPattern() {
  if (ZibWorld* world = mapWorld()) {
    const bool floor = menuPage == 16 || menuPage == 19 || menuPage == 21;
    if (floor)
      world->setRoomFloor(decorationRoom, decorationPattern, false);
    else
      world->setRoomWall(decorationRoom, decorationPattern, false);
  }
  previewedPattern = decorationPattern;
  setMenuPage(15);
}

// ---- the home upgrade ------------------------------------------------------------------

void SceneGame::upgradeHomeRequest() {
  closeActionMenuIfOpen();
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  if (!sim || !world) return;
  const int32_t cost = world->getHouseUpgradeCost();
  if (cost == -1) {
    showMessage(2890, 2396);
  } else if (cost == 0) {
    showMessage(2889, 2396);
  } else {
    setState(STATE_MENU_PAGE);
    setMenuPage(cost > sim->getMoney() ? 11 : 10);
  }
}

bool SceneGame::confirmHomeUpgrade() {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  if (!sim || !world) return false;
  const int32_t cost = world->getHouseUpgradeCost();
  if (cost <= 0 || cost > sim->getMoney() || !world->canUpgradeHome() || !world->upgradeHome()) {
    ZLOG_INFO("SceneGame: the home upgrade was refused (cost %d)", cost);
    if (gameState == STATE_MENU_PAGE) setMenuPage(0);
    showMessage(kNoRoomBody, kHouseTitle);
    return false;
  }
  sim->addMoney(-cost);
  playSound(kUpgradeSound);
  if (gameState == STATE_MENU_PAGE) setMenuPage(0);
  record("transition", kUpgradeHouse, 0, 0);
  // The new home is built behind the closed bars (the day transition's darkest moment).
  startTransition();
  transitionAction = kUpgradeHouse;
  return true;
}

void SceneGame::rebuildUpgradedHome() {
  ZibWorld* world = mapWorld();
  if (!world) return;
  clearActionQueue();
  chosenObject = nullptr;
  while (mapObjects->size() > 0) removeMapObject(mapObjects->elementAt(mapObjects->size() - 1));
  world->unload();
  buildMap();
  // The camera's limits follow the new rooms, as after any map's set-up.
  if (world->hasMapRoot()) world->setCameraBounds();
}

// ---- save and quit ---------------------------------------------------------------------

bool SceneGame::saveAndQuit() {
  AppEngine* a = getApp();
  if (!a) return false;
  a->saveSettings();
  if (!a->saveGame()) {
    // Leaving now would lose the game: the player stays with the alert.
    midp::ShowSaveFailedAlert();
    setMediaMenuOpen(false);
    return false;
  }
  setMediaMenuOpen(false);
  SpywareEventTracker::getInstance()->trackSessionEvent();
  leaveTo(1, -1);
  return true;
}
