// Touches on the map: a tap picks an object (its action menu opens) or sends the player
// walking; the player's orders; and the pointer
// mapping that hands the 3D view device pixels and the 2D screens logical ones.
#include "game/life/MapObject.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {
constexpr int32_t kTapOnObjectSound = 22;
constexpr int32_t kTapOnGroundSound = 21;
constexpr int32_t kWalkTo = 111;

ZibWorld* touchWorldOf(const SceneGame* game) {
  ZibState* sim = game->getSimulation();
  if (sim && sim->getWorld()) return sim->getWorld();
  return game->getApp() ? game->getApp()->getZibWorld() : nullptr;
}
}  // namespace

void SceneGame::openFocusActionMenu() {
  releaseCameraMode();
  MapObject* focus = cameraFocus.get();
  if (!focus) return;
  playSound(kTapOnObjectSound);
  record("actionMenu", focus->getType(), focus->getSlot(), 0);
  ZLOG_INFO("SceneGame: action menu on object type %d", focus->getType());
  openActionMenu(focus);
}

void SceneGame::onMapTap(int32_t px, int32_t py) {
  ZibWorld* world = touchWorldOf(this);
  if (!world) return;
  noteCommand();
  const bool tutorial = isTutorialState();
  // What the HUD draws takes its taps before the map does, in every step of the tutorial.
  if (handleHudTouch(px, py)) return;
  const int32_t wallDepth = world->getNearestRoomDistance(px, py);
  MapObject* o = pickObjectAt(px, py, wallDepth);
  if (o && !(tutorial && tutorialStep == 10)) {
    const bool tutorialMiss =
        tutorial && (o->getType() == MapObject::TYPE_TOWN || o->getType() == MapObject::TYPE_WALLPHONE);
    if (!tutorialMiss) {
      int32_t p[3];
      o->getAttachPoint(p, 0);
      startTapEffectAt(p[0], p[1], p[2]);
      setCameraFocus(o);
      openFocusActionMenu();
      return;
    }
  }
  // The decoration page's room choice comes with the in-game menu; walking is for the play
  // and tutorial states.
  if (gameState != STATE_PLAY && !tutorial) return;
  midp::array<int32_t> ground(4);
  world->screenToGround(ground, px, py);
  if (wallDepth != 0 && ground[3] >= wallDepth) return;  // a wall is in the way
  if (!world->isWalkableAt(ground[0], ground[2]) || isZibOnTile(ground[0], ground[2]) || !playerZib) return;
  startTapEffectAt(ZibWorld::tileCenterX(ground[0] >> 21), 0, ZibWorld::tileCenterY(ground[2] >> 21));
  playSound(kTapOnGroundSound);
  performAction(kWalkTo, nullptr, ground[0], ground[2]);
}

bool SceneGame::mapTakesDevicePointer() const {
  return (gameState == STATE_PLAY || gameState == STATE_TUTORIAL) && !mediaMenuOpen &&
         !(isActionMenuOpen() && !uiBlocked) && !popupShowing;
}

void SceneGame::transformPointer(int32_t& x, int32_t& y) {
  // The 3D view picks in device pixels; every 2D screen over it reads logical ones.
  if (mapTakesDevicePointer()) return;
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) screen->deviceToLogical(x, y);
}
