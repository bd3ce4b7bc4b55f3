// The scene's registry of map objects: creation by the type's flag word, the object
// list with its pending-release list, the searches the simulation and the town use, and
// the per-frame update pass.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "game/assets/ModelManager.h"
#include "game/assets/SoundManager.h"
#include "game/life/MapObject.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {
constexpr int32_t kPerson = 0x2000;
constexpr int32_t kPlain = 0x1000;

ZibWorld* worldOf(SceneGame* game, AppEngine* app) {
  ZibState* sim = game->getSimulation();
  if (sim && sim->getWorld()) return sim->getWorld();
  return app ? app->getZibWorld() : nullptr;
}

constexpr int32_t kDoorKind = 15;
// A door stands in its tiles as high as the doorway; a few pixels around it still count.
constexpr int32_t kDoorHeight = 46 << 16;
constexpr int32_t kDoorMargin = 4;
// How far short of a pick point a wall must stand to hide it (16.16): a door's foot lies in
// its wall's plane.
constexpr int32_t kWallMargin = 4 << 16;

// Whether a screen point lies on a door as drawn: within the screen box of the door's
// tiles up to the doorway's height. The door's pick point is its foot in the doorway,
// whose pick radius reaches over the floor beside the opening, where a tap is a walk.
bool isOnDoor(const ZibWorld* world, const MapObject* door, int32_t px, int32_t py) {
  const int32_t x1 = (door->getTileX() + 1) << 21, x0 = x1 - (door->getFootprintWidth() << 21);
  const int32_t y1 = (door->getTileY() + 1) << 21, y0 = y1 - (door->getFootprintDepth() << 21);
  int32_t left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  midp::array<int32_t> screen(3);
  for (int32_t x : {x0, x1})
    for (int32_t y : {y0, y1})
      for (int32_t h : {0, kDoorHeight}) {
        world->worldToScreen(screen, x, h, y);
        left = std::min(left, screen[0]);
        right = std::max(right, screen[0]);
        top = std::min(top, screen[1]);
        bottom = std::max(bottom, screen[1]);
      }
  return px >= left - kDoorMargin && px <= right + kDoorMargin && py >= top - kDoorMargin &&
         py <= bottom + kDoorMargin;
}

// Whether a screen point lies on a town building as drawn: inside the convex outline of its
// model's bounds projected to the screen, so a tap on the roof counts as much as one at its
// foot, at any zoom (the pick radius about the foot shrinks with the building when zoomed
// out). Gives the nearest corner's depth, so that of two outlines the front one wins, and
// the model's map box (16.16, minimum then maximum corner).
bool isOnBuilding(const ZibWorld* world, const MapObject* building, int32_t px, int32_t py, int32_t& depth,
                  int32_t* b) {
  midp::Model* model = building->getModel();
  midp::Node* root = model ? model->getGroup() : nullptr;
  if (!root || !root->getParent()) return false;
  b[0] = b[1] = b[2] = INT32_MAX;
  b[3] = b[4] = b[5] = INT32_MIN;
  midp::ModelManager::computeSceneBounds(b, root, root->getParent());
  if (b[0] > b[3]) return false;
  struct Point {
    int64_t x, y;
  };
  midp::array<int32_t> screen(3);
  Point corners[8];
  depth = INT32_MAX;
  for (int32_t i = 0; i < 8; ++i) {
    world->worldToScreen(screen, b[(i & 1) ? 3 : 0], b[(i & 2) ? 4 : 1], b[(i & 4) ? 5 : 2]);
    if (screen[2] < 0) return false;
    corners[i] = {screen[0], screen[1]};
    depth = std::min(depth, screen[2]);
  }
  // The convex hull (monotone chain), then the point on the inner side of every edge.
  std::sort(std::begin(corners), std::end(corners),
            [](const Point& a, const Point& c) { return a.x < c.x || (a.x == c.x && a.y < c.y); });
  auto cross = [](const Point& o, const Point& a, const Point& c) {
    return (a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x);
  };
  Point hull[16];
  int32_t n = 0;
  for (int32_t i = 0; i < 8; ++i) {
    while (n >= 2 && cross(hull[n - 2], hull[n - 1], corners[i]) <= 0) --n;
    hull[n++] = corners[i];
  }
  for (int32_t i = 6, lower = n + 1; i >= 0; --i) {
    while (n >= lower && cross(hull[n - 2], hull[n - 1], corners[i]) <= 0) --n;
    hull[n++] = corners[i];
  }
  --n;  // the last point repeats the first
  if (n < 3) return false;
  const Point p{px, py};
  for (int32_t i = 0; i < n; ++i)
    if (cross(hull[i], hull[(i + 1) % n], p) < 0) return false;
  return true;
}
bool isBuilding(const ZibWorld* world, const MapObject* o) {
  return (world->getObjectFlags(o->getType()) & OBJECT_FLAG_BUILDING) != 0;
}

// Whether a map box (16.16, minimum then maximum corner) stands between the camera and a
// point: the sight line from the camera enters the box and leaves it again before the
// point. A point inside the box (a person at a shop's door) is not behind it.
bool isBehindBox(const ZibWorld* world, const int32_t* box, const int32_t* point) {
  float c[4] = {0, 0, 0, 1};
  world->getCameraTransform()->transformRaw(c, 4);
  float enter = 0.0f, leave = 1.0f;
  for (int32_t k = 0; k < 3; ++k) {
    const float from = c[k], to = static_cast<float>(point[k]) / 65536.0f;
    const float lo = static_cast<float>(box[k]) / 65536.0f, hi = static_cast<float>(box[3 + k]) / 65536.0f;
    const float d = to - from;
    if (d == 0.0f) {
      if (from < lo || from > hi) return false;
      continue;
    }
    float t0 = (lo - from) / d, t1 = (hi - from) / d;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return leave < 1.0f;
}

}  // namespace

int32_t SceneGame::randomStart(int32_t count) {
  AppEngine* app = getApp();
  int32_t start = app ? app->randomRange(0, count > 0 ? count - 1 : 0) : 0;
  return count > 0 ? start : 0;
}

MapObject* SceneGame::createMapObject(int32_t type, int32_t x, int32_t elevation, int32_t y, int32_t facing,
                                      int32_t slot) {
  ZibWorld* world = worldOf(this, getApp());
  if (!world || !world->isCatalogueLoaded() || type < 0 || type >= world->getObjectTypeCount()) return nullptr;
  int32_t flags = world->getObjectFlags(type);
  if (isZoomMap() && (type == 2 || type == 3)) flags |= kPlain;
  MapObject* object = nullptr;
  if (flags & kPerson) {
    auto* zib = new MapObjectZib(getApp());
    if (type == MapObject::TYPE_PLAYER) {
      playerZib = zib;
      walkToMarker = createMapObjectOnTile(MapObject::TYPE_WALKTO, 0, 0, 0, 0, -1);
      if (walkToMarker) walkToMarker->hide();
    }
    object = zib;
  } else if (flags & kPlain) {
    object = new MapObject(getApp());
  } else {
    return nullptr;
  }
  object->init(type, x, elevation, y, facing, slot);
  addMapObject(object);
  object->updateModelTransforms();
  return object;
}

MapObject* SceneGame::createMapObjectOnTile(int32_t type, int32_t tileX, int32_t elevation, int32_t tileY,
                                            int32_t facing, int32_t slot) {
  return createMapObject(type, ZibWorld::tileCenterX(tileX), elevation, ZibWorld::tileCenterY(tileY), facing, slot);
}

void SceneGame::addMapObject(MapObject* object) {
  if (!object) return;
  object->setOnMap(true);
  mapObjects->addElement(object);
  if (object->hasDefFlag(kPerson)) zibsChanged = true;
}

void SceneGame::removeMapObject(MapObject* object) {
  if (!object) return;
  int32_t i = mapObjects->indexOf(object, 0);
  if (i < 0) return;
  pendingRelease->addElement(object);  // keeps it alive until the pass ends
  if (object->isOnMap()) object->setOnMap(false);
  object->releaseModels();
  mapObjects->removeElementAt(i);
  // Nothing the scene keeps may go on pointing at it: focus, follow, action menu, active
  // person, the player and its walk-to marker.
  if (cameraFocus.get() == object) cameraFocus = nullptr;
  if (actionMenuTarget.get() == object) closeActionMenu();
  dropQueuedActionsOn(object);
  if (cameraFollow == object) {
    cameraFollow = nullptr;
    if (cameraMode == CAMERA_FOLLOW_PERSON || cameraMode == CAMERA_FRAME_FOCUS || cameraMode == CAMERA_SHOW_PLAYER)
      setCameraMode(CAMERA_FREE);
  }
  if (activeZib == object) activeZib = nullptr;
  if (playerZib == object) {
    playerZib = nullptr;
    if (walkToMarker) removeMapObject(walkToMarker);
    walkToMarker = nullptr;
  }
  if (walkToMarker == object) walkToMarker = nullptr;
  if (object->hasDefFlag(kPerson)) {
    zibsChanged = true;
    static_cast<MapObjectZib*>(object)->leaveRoom();  // its room's lamps stop counting it
  }
  // No person may keep reaching an object that left the map: each drops it and gives up
  // what it was doing with it.
  for (int32_t k = 0; k < mapObjects->size(); ++k) {
    MapObject* o = mapObjects->elementAt(k);
    if (o->hasDefFlag(kPerson)) static_cast<MapObjectZib*>(o)->forgetObject(object);
  }
}

const std::vector<MapObjectZib*>& SceneGame::getZibs() {
  if (zibsChanged) {
    zibs.clear();
    for (int32_t i = 0; i < mapObjects->size(); ++i) {
      MapObject* o = mapObjects->elementAt(i);
      if (o->hasDefFlag(kPerson)) zibs.push_back(static_cast<MapObjectZib*>(o));
    }
    zibsChanged = false;
  }
  return zibs;
}

MapObjectZib* SceneGame::spawnZibAtObject(int32_t type, MapObject* object, int32_t slot) {
  if (!object) return nullptr;
  ZibWorld* world = worldOf(this, getApp());
  int32_t n = object->getUsePointCount();
  int32_t p[2] = {object->getX(), object->getY()};
  // The first point that can be walked and has nobody on it, else the last (an object's
  // only point is taken as it is).
  for (int32_t i = 0; i < n; ++i) {
    object->getUsePoint(p, i);
    if (i == n - 1) break;
    const bool walkable = !world || world->isWalkableAt(p[0], p[1]);
    if (walkable && !isZibOnTile(p[0], p[1])) break;
  }
  MapObject* made = createMapObject(type, p[0], 0, p[1], 0, slot);
  return made && made->hasDefFlag(kPerson) ? static_cast<MapObjectZib*>(made) : nullptr;
}

void SceneGame::spawnEffectAnim(int32_t x, int32_t elevation, int32_t y, int32_t animId) {
  MapObject* o = createMapObject(MapObject::TYPE_EFFECT_ANIM, x, elevation, y, 3, -1);
  if (!o) return;
  o->clearStateFlag(MapObject::STATE_LOOP);
  o->playEffectAnimOnce(animId);
}

void SceneGame::spawnEffectModel(int32_t x, int32_t elevation, int32_t y, int32_t modelId, int32_t parameter) {
  MapObject* o = createMapObject(MapObject::TYPE_EFFECT_MODEL, x, elevation, y, 3, -1);
  if (!o) return;
  o->clearStateFlag(MapObject::STATE_LOOP);
  o->initEffectModel(modelId, parameter);
}

void SceneGame::spawnMoneyEffect(int32_t x, int32_t y, int32_t amount) {
  MapObject* o = createMapObject(MapObject::TYPE_EFFECT_MONEY, x, 0, y, 3, -1);
  if (o) o->setMoneyAmount(amount);
}

void SceneGame::removePlacementMarkers() {
  for (int32_t i = mapObjects->size() - 1; i >= 0; --i) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->hasDefFlag(MapObject::DEF_MARKER)) removeMapObject(o);
  }
}

MapObjectZib* SceneGame::findZibByIndex(int32_t person) const {
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->hasDefFlag(kPerson) && o->getSlot() == person) return static_cast<MapObjectZib*>(o);
  }
  return nullptr;
}

MapObject* SceneGame::findMapObjectOfType(int32_t type) {
  int32_t n = mapObjects->size(), start = randomStart(n);
  for (int32_t k = 0; k < n; ++k) {
    MapObject* o = mapObjects->elementAt((start + k) % n);
    if (o->getType() == type) return o;
  }
  return nullptr;
}

MapObject* SceneGame::findMapObjectOfKind(int32_t kind) {
  int32_t n = mapObjects->size(), start = randomStart(n);
  for (int32_t k = 0; k < n; ++k) {
    MapObject* o = mapObjects->elementAt((start + k) % n);
    if (o->getKind() == kind) return o;
  }
  return nullptr;
}

MapObject* SceneGame::findNearestObjectOfKind(int32_t kind, int32_t x, int32_t y) const {
  MapObject* best = nullptr;
  int64_t bestDistance = 0;
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->getKind() != kind) continue;
    int64_t d = std::llabs(static_cast<int64_t>(o->getX()) - x) + std::llabs(static_cast<int64_t>(o->getY()) - y);
    if (!best || d < bestDistance) {
      best = o;
      bestDistance = d;
    }
  }
  return best;
}

MapObject* SceneGame::findNearestFlaggedObject(int32_t x, int32_t y) const {
  MapObject* best = nullptr;
  int64_t bound = 0x200001;
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (!o->hasDefFlag(0x200)) continue;
    int64_t d = std::llabs(static_cast<int64_t>(o->getX()) - x) + std::llabs(static_cast<int64_t>(o->getY()) - y);
    if (d < bound) {
      best = o;
      bound = d;
    }
  }
  return best;
}

bool SceneGame::hasObjectOfKindOnTile(int32_t kind, int32_t x, int32_t y) const {
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->getKind() == kind && o->getTileX() == (x >> 21) && o->getTileY() == (y >> 21)) return true;
  }
  return false;
}

MapObject* SceneGame::findObjectCoveringTile(int32_t tx, int32_t ty) const {
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (!o->hasDefFlag(0x80000)) continue;
    int32_t ox = o->getTileX(), oy = o->getTileY();
    if (ox - o->getFootprintWidth() < tx && tx <= ox && oy - o->getFootprintDepth() < ty && ty <= oy) return o;
  }
  return nullptr;
}

MapObject* SceneGame::findSwitchedObjectOfKind() const {
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->getKind() == 15 && o->hasStateFlag(MapObject::STATE_FRONT_DOOR)) return o;
  }
  return nullptr;
}

MapObject* SceneGame::findObjectForWant(int32_t wantMask) {
  ZibWorld* world = worldOf(this, getApp());
  int32_t n = mapObjects->size(), start = randomStart(n);
  if (!world) return nullptr;
  for (int32_t k = 0; k < n; ++k) {
    MapObject* o = mapObjects->elementAt((start + k) % n);
    int32_t t = o->getType();
    if (t < 0 || t >= world->getObjectTypeCount()) continue;
    if ((world->getObjectSatisfiesMask(t) & wantMask) == 0 || world->getObjectSatisfiesMask(t) == -1) continue;
    // A type that offers no action has nothing to start on it.
    if (world->getObjectActionCount(t) == 0) continue;
    if (!o->hasFreeUsePoint() || o->hasStateFlag(MapObject::STATE_BROKEN | MapObject::STATE_OUT_OF_SERVICE))
      continue;
    return o;
  }
  return nullptr;
}

MapObject* SceneGame::findSeatFor(MapObjectZib* person, int32_t action) {
  ZibWorld* world = worldOf(this, getApp());
  int32_t n = mapObjects->size(), start = randomStart(n);
  if (!world || !person) return nullptr;
  for (int32_t k = 0; k < n; ++k) {
    MapObject* o = mapObjects->elementAt((start + k) % n);
    int32_t t = o->getType();
    if (t < 0 || t >= world->getObjectTypeCount()) continue;
    int32_t wants = world->getObjectSatisfiesMask(t);
    if (wants == -1 || (wants & 0x100) == 0 || !o->hasFreeUsePoint()) continue;
    if (action == 132 && o->getKind() == 13) continue;
    const int32_t use = o->findBestUsePoint(person->getX(), person->getY(), true, person);
    if (use < 0) continue;
    if (action == 132) {
      // A seated person stays on the use point it sat down from, its back to the seat: the
      // table it eats at stands on the next tile along the seat's facing. (A table on the
      // seat's own front tile would cover that use point, and nobody could sit down.)
      int32_t p[2];
      o->getUsePoint(p, use);
      int32_t fx = (p[0] >> 21) + MapObject::rotateVecX(1, 0, o->getFacing());
      int32_t fy = (p[1] >> 21) + MapObject::rotateVecY(1, 0, o->getFacing());
      if (!findObjectCoveringTile(fx, fy) || world->isWallItemAt(fx, fy)) continue;
    }
    return o;
  }
  return nullptr;
}

MapObjectZib* SceneGame::findZibOnTile(int32_t tileX, int32_t tileY) const {
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->hasDefFlag(kPerson) && o->getTileX() == tileX && o->getTileY() == tileY)
      return static_cast<MapObjectZib*>(o);
  }
  return nullptr;
}

MapObject* SceneGame::pickDestination() {
  int32_t n = mapObjects->size();
  if (n > 257) ZLOG_WARN("LGC isn't big enough for destination list (%d objects)", n);
  int32_t i = randomStart(n);
  if (n == 0) return nullptr;
  for (int32_t k = 0; k < n; ++k) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->hasDefFlag(0x400)) return o;
    do {
      i = (1543 * i + 3571) % 257;
    } while (i >= n);
  }
  return nullptr;
}

bool SceneGame::isAwaitingPlayer(MapObjectZib* zib) const {
  if (!zib) return false;
  for (int32_t p : awaitingPlayer)
    if (p == zib->getSlot()) return true;
  return false;
}

void SceneGame::setAwaitingPlayer(int32_t person, bool waiting) {
  for (size_t i = 0; i < awaitingPlayer.size(); ++i)
    if (awaitingPlayer[i] == person) {
      if (!waiting) awaitingPlayer.erase(awaitingPlayer.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  if (waiting) awaitingPlayer.push_back(person);
}

MapObject* SceneGame::findTvSeat(MapObjectZib* person, MapObject* tv) {
  ZibWorld* world = worldOf(this, getApp());
  if (!world || !person || !tv) return nullptr;
  MapObject* best = nullptr;
  int64_t bestDistance = 0;
  // The seat nearest the person; among equals the first from a random start.
  const int32_t n = mapObjects->size(), start = randomStart(n);
  for (int32_t k = 0; k < n; ++k) {
    MapObject* o = mapObjects->elementAt((start + k) % n);
    int32_t t = o->getType();
    if (t < 0 || t >= world->getObjectTypeCount() || o->hasDefFlag(kPerson)) continue;
    int32_t wants = world->getObjectSatisfiesMask(t);
    if (wants == -1 || (wants & 0x100) == 0 || !o->hasFreeUsePoint()) continue;
    if (o->getRoomIndex() != person->getRoomIndex() || !tv->isInFrontOf(o)) continue;
    int64_t d = std::llabs(static_cast<int64_t>(o->getX()) - person->getX()) +
                std::llabs(static_cast<int64_t>(o->getY()) - person->getY());
    if (!best || d < bestDistance) {
      best = o;
      bestDistance = d;
    }
  }
  return best;
}

void SceneGame::playSoundAt(int32_t sound, int32_t x, int32_t elevation, int32_t y) {
  record("sound", sound, 0, 0);
  AppEngine* app = getApp();
  midp::SoundManager* sounds = app ? app->getSoundManager() : nullptr;
  if (!sounds) return;
  if (sounds->isPlaying(sound)) sounds->stop(sound);
  sounds->playAt(sound, static_cast<float>(x) / 65536.0f, static_cast<float>(elevation) / 65536.0f,
                 static_cast<float>(y) / 65536.0f);
}

int32_t SceneGame::pickVoiceSound(int32_t group, int32_t voice, bool female) {
  // Each voice has nine sounds: angry, three talks, flirt, happy, joke, laugh, sad.
  static constexpr int32_t kFirst[7] = {0, 1, 4, 5, 6, 7, 8};
  static constexpr int32_t kCount[7] = {1, 3, 1, 1, 1, 1, 1};
  if (group < 0 || group > 6 || voice < 0 || voice > 1) return -1;
  int32_t base = (female ? 24 : 42) + voice * 9 + kFirst[group];
  AppEngine* app = getApp();
  return base + (kCount[group] > 1 && app ? app->randomRange(0, kCount[group] - 1) : 0);
}

MapObject* SceneGame::pickObjectAt(int32_t px, int32_t py, int32_t depthLimit) {
  ZibWorld* world = worldOf(this, getApp());
  if (!world) return nullptr;
  const int32_t d = static_cast<int32_t>(world->getCameraDistance());
  midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance();
  auto scaled = [adapter](int32_t v) { return adapter ? adapter->scale(v) : v; };
  const int32_t radius = isMacroMap() ? scaled(50) + scaled(20) * (1800 - d) / 1000 : 50 + 70 * (750 - d) / 550;
  midp::array<int32_t> screen(3);
  MapObject* best = nullptr;
  int32_t bestScore = radius;
  // On the town map a tap on a building's drawn outline picks it, the front one of two,
  // unless a person or a car within the radius stands in front of it (or beside it, over the
  // sky its outline takes in); elsewhere (and between buildings) the nearest pick point
  // within the radius.
  MapObject* front = nullptr;
  int32_t frontBox[6] = {};
  if (isMacroMap()) {
    int32_t frontDepth = INT32_MAX;
    for (int32_t i = 0; i < mapObjects->size(); ++i) {
      MapObject* o = mapObjects->elementAt(i);
      if (!o->hasDefFlag(pickMask) || !o->isInView() || o->isHidden() || !isBuilding(world, o)) continue;
      int32_t depth = 0, box[6];
      if (isOnBuilding(world, o, px, py, depth, box) && (depthLimit == 0 || depth <= depthLimit) &&
          depth < frontDepth) {
        front = o;
        frontDepth = depth;
        std::copy(box, box + 6, frontBox);
      }
    }
  }
  int32_t bestPoint[3] = {};
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (!o->hasDefFlag(pickMask) || !o->isInView() || o->isHidden()) continue;
    if (front && isBuilding(world, o)) continue;
    if (o->getKind() == kDoorKind && !isOnDoor(world, o, px, py)) continue;
    for (int32_t k = 0; k < o->getPickPointCount(); ++k) {
      int32_t p[3];
      o->getPickPoint(p, k);
      world->worldToScreen(screen, p[0], p[1], p[2]);
      if (screen[2] < 0) continue;
      // When the tap meets a standing wall, a point hidden behind a wall is not picked. The
      // wall is sought on the ray to the point itself, so that a piece on (or just before)
      // the wall the tap meets is picked wherever on it the finger lands.
      if (depthLimit != 0 && world->isBehindWall(p[0], p[1], p[2], kWallMargin)) continue;
      int32_t score = std::abs(screen[0] - px) + std::abs(screen[1] - py);
      if (score < bestScore) {
        best = o;
        bestScore = score;
        std::copy(p, p + 3, bestPoint);
      }
    }
  }
  if (front && (!best || isBehindBox(world, frontBox, bestPoint))) return front;
  return best;
}

void SceneGame::updateMapObjects(int32_t dt) {
  if (msSinceCommand < 1000000000) msSinceCommand += dt;
  // The first television of each channel picks the screens' frame for this pass.
  if (midp::ModelManager* models = midp::ModelManager::getInstance()) models->clearTextureAtlasFrames();
  // The pass walks a copy of the list: objects added during it wait for the next pass,
  // objects removed during it stay valid (the pending list holds them) and act no more.
  passList.clear();
  for (int32_t i = 0; i < mapObjects->size(); ++i) passList.push_back(mapObjects->elementAt(i));
  for (MapObject* o : passList)
    if (o->isOnMap()) o->update(dt);
  passList.clear();
  pendingRelease->removeAllElements();
}

void SceneGame::updateObjectsOfType(int32_t dt, int32_t type) {
  for (int32_t i = 0; i < mapObjects->size(); ++i) {
    MapObject* o = mapObjects->elementAt(i);
    if (o->getType() == type) o->update(dt);
  }
}

bool SceneGame::getActiveZibPosition(int32_t out[3]) const {
  MapObject* zib = activeZib ? static_cast<MapObject*>(activeZib) : static_cast<MapObject*>(playerZib);
  if (!zib) return false;
  out[0] = zib->getX();
  out[1] = zib->getY();
  out[2] = zib->getSlot();
  return true;
}

bool SceneGame::getMapObjectPosition(MapObject* object, int32_t out[3]) const {
  if (!object || mapObjects->indexOf(object, 0) < 0) return false;
  out[0] = object->getX();
  out[1] = object->getY();
  out[2] = object->getSlot();
  return true;
}
