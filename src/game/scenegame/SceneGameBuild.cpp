// Build mode's money-moving commands: buying the chosen catalogue object at a marker, the
// home upgrade, and "save and quit" from the media menu. Each checks first and takes the
// money only when the home took the change.
#include "game/life/MapObject.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/Files.h"
#include "platform/engine/AppEngine.h"

namespace {
constexpr int32_t kBuySound = 64, kUpgradeSound = 72;
constexpr int32_t kNoRoomBody = 2891, kHouseTitle = 2886;
}  // namespace

bool SceneGame::buyObjectAtMarker() {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  MapObject* marker = cameraFocus.get();
  const int32_t type = buildSelection;
  if (!sim || !world || !marker || type < 0 || type >= world->getObjectTypeCount()) return false;
  const int32_t price = world->getObjectPrice(type);
  if (price > sim->getMoney()) return false;
  const int32_t facing = marker->getFacing();
  const int32_t slot = world->buyObject(type, marker->getX(), marker->getY(), facing);
  if (slot < 0) {
    // A full home: nothing is placed and no money goes.
    ZLOG_INFO("SceneGame: no free slot for object type %d", type);
    showMessage(kNoRoomBody, kHouseTitle);
    return false;
  }
  playSound(kBuySound);
  MapObject* bought =
      createMapObject(type, marker->getX(), marker->getElevation(), marker->getY(), facing, slot);
  removePlacementMarkers();
  if (bought) setCameraFocus(bought);
  sim->onObjectBought(type);
  sim->addMoney(-price);
  if (bought) spawnMoneyEffect(bought->getX(), bought->getY(), -price);
  inGameMenuPage = 6;
  return true;
}

bool SceneGame::confirmHomeUpgrade() {
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  if (!sim || !world) return false;
  const int32_t cost = world->getHouseUpgradeCost();
  if (cost <= 0 || cost > sim->getMoney() || !world->canUpgradeHome() || !world->upgradeHome()) {
    ZLOG_INFO("SceneGame: the home upgrade was refused (cost %d)", cost);
    showMessage(kNoRoomBody, kHouseTitle);
    inGameMenuPage = 0;
    return false;
  }
  sim->addMoney(-cost);
  playSound(kUpgradeSound);
  inGameMenuPage = 0;
  record("transition", 149, 0, 0);
  return true;
}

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
  leaveTo(1, -1);
  return true;
}
