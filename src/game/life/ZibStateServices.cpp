/*
 * Answers the town's questions from the simulation state and, when a scene is running that same
 * state, from the scene's list of map objects. Reads of the state's person tables go through
 * hasPerson first, so an unloaded state or a bad index gives a fixed value or the wrapped
 * services' reply. The map set-up methods ask scene() afresh on each call, since no scene is
 * cached here, and hand over to inner_ when it returns null. Attaching nodes, light and culling
 * act on the given object alone and need no scene.
 */
#include "game/life/ZibStateServices.h"

#include <cstdlib>
#include <vector>

#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/VectorSE.h"

// isLoaded() is tested first, so the count is read from a loaded state only. With 5 persons, 0
// (the player) to 4 pass, while 5 and -1 fail.
bool ZibStateServices::hasPerson(int32_t person) const {
  return state_->isLoaded() && person >= 0 && person < state_->getZibCount();
}

int32_t ZibStateServices::getMilestones() { return state_->getMilestones(); }
int32_t ZibStateServices::getProgressStage() { return state_->getProgressStage(); }
// Any nonzero person is folded to true, so persons 1 and 7 get the same answer. Before a state is
// loaded the answer is -1, and inner_ is not asked.
int32_t ZibStateServices::getCarObjectType(int32_t person) {
  return state_->isLoaded() ? state_->getCarObjectType(person != 0) : -1;
}
// The home (house 0) keys its objects by their slots.
void ZibStateServices::clearObjectData(int32_t house, int32_t slot) { state_->clearObjectData(house, slot); }
void ZibStateServices::moveObjectData(int32_t fromSlot, int32_t toSlot) { state_->moveObjectData(fromSlot, toSlot); }
void ZibStateServices::markHouseUpgraded() { state_->markHouseUpgraded(); }
int32_t ZibStateServices::getCatalogueCategory(int32_t person, int32_t slot) {
  return hasPerson(person) ? state_->getCatalogueCategory(person, slot) : inner_->getCatalogueCategory(person, slot);
}
int32_t ZibStateServices::getPartSlot(int32_t slot) { return ZibState::getPartSlot(slot); }
int32_t ZibStateServices::getAppearanceOptionIndex(int32_t person, int32_t slot) {
  return hasPerson(person) ? state_->getAppearanceOptionIndex(person, slot)
                           : inner_->getAppearanceOptionIndex(person, slot);
}
// The clock, the persons' houses and work, and the player's workplace for the map set-ups.
int32_t ZibStateServices::getMinuteOfDay() {
  return state_->isLoaded() ? state_->getMinuteOfDay() : inner_->getMinuteOfDay();
}
// Zero until a state is loaded, so a caller that loops over the persons does nothing.
int32_t ZibStateServices::getPersonCount() { return state_->isLoaded() ? state_->getZibCount() : 0; }
int32_t ZibStateServices::getPersonHouse(int32_t person) {
  return hasPerson(person) ? state_->getZibHouse(person) : -1;
}
int32_t ZibStateServices::getWorkStatusNow(int32_t person) {
  return hasPerson(person) ? state_->getWorkStatusNow(person) : 0;
}
// -1 covers both cases without a workplace: no player in a loaded state, and a negative career,
// which is caught before it can serve as an index.
int32_t ZibStateServices::getPlayerWorkplaceType() {
  if (!hasPerson(0)) return -1;
  const int32_t career = state_->getCareer(0);
  return career < 0 ? -1 : state_->getCareerWorkplace(career);
}

// ---- the game scene's half -------------------------------------------------------------

SceneGame* ZibStateServices::scene() const {
  AppEngine* app = state_->getOwner();
  SceneGame* game = app ? app->getSceneGame() : nullptr;
  // A scene that runs another state is treated as no scene; otherwise questions about this state
  // would be answered from another simulation's objects.
  return game && game->getSimulation() == state_ ? game : nullptr;
}

MapObject* ZibStateServices::createAtUsePoint(int32_t type, MapObject* object, int32_t slot) {
  if (SceneGame* game = scene()) return game->spawnZibAtObject(type, object, slot);
  return inner_->createAtUsePoint(type, object, slot);
}

void ZibStateServices::startPlayerAction(int32_t action, MapObject* target) {
  SceneGame* game = scene();
  if (!game) {
    inner_->startPlayerAction(action, target);
    return;
  }
  game->startPlayerAction(action, target, 0, 0);
}

void ZibStateServices::sendToSleep(int32_t person) {
  SceneGame* game = scene();
  if (!game) {
    inner_->sendToSleep(person);
    return;
  }
  game->sendToBed(game->findZibByIndex(person));
}

MapObject* ZibStateServices::createMapObjectOnTile(int32_t type, int32_t tileX, int32_t tileY, int32_t height,
                                                   int32_t facing, int32_t slot) {
  // The scene takes the height between the two tile coordinates, so tileX 4, tileY 7, height 0 is
  // passed on as 4, 0, 7. inner_ keeps this method's own order.
  if (SceneGame* game = scene()) return game->createMapObjectOnTile(type, tileX, height, tileY, facing, slot);
  return inner_->createMapObjectOnTile(type, tileX, tileY, height, facing, slot);
}

MapObject* ZibStateServices::createMapObject(int32_t type, int32_t x, int32_t y, int32_t height, int32_t facing,
                                             int32_t slot) {
  if (SceneGame* game = scene()) return game->createMapObject(type, x, height, y, facing, slot);
  return inner_->createMapObject(type, x, y, height, facing, slot);
}

void ZibStateServices::setObjectStateFlag(MapObject* object, int32_t flag, bool on) {
  // Both conditions must hold: a null object goes to inner_ even while the scene runs this state.
  if (object && scene()) {
    object->setStateFlagTo(flag, on);
    return;
  }
  inner_->setObjectStateFlag(object, flag, on);
}

void ZibStateServices::setupBlueprint(MapObject* marker, int32_t w, int32_t d, int32_t facingMask) {
  if (marker && scene()) {
    marker->spawnFootprintMarkers(w, d, facingMask);
    return;
  }
  inner_->setupBlueprint(marker, w, d, facingMask);
}

bool ZibStateServices::isPersonInTileRect(int32_t tileX, int32_t tileY, int32_t w, int32_t d) {
  SceneGame* game = scene();
  if (!game) return inner_->isPersonInTileRect(tileX, tileY, w, d);
  // A walking person also holds the tile it is stepping onto.
  for (MapObjectZib* zib : game->getZibs())
    if (zib->isInTileRect(tileX, tileY, w, d)) return true;
  return false;
}

// Lists the tile of each use point as flat x, y pairs, in object order and with repeats kept: two
// objects with 2 and 1 points give an array of 6. The caller's array is replaced, not appended to.
void ZibStateServices::getUsePointTiles(midp::array<int32_t>& tiles) {
  SceneGame* game = scene();
  if (!game) return inner_->getUsePointTiles(tiles);
  std::vector<int32_t> xy;
  midp::VectorSE<MapObject>* list = game->getMapObjects();
  for (int32_t i = 0; i < list->size(); ++i) {
    MapObject* o = list->elementAt(i);
    // The player's walk-to target is no piece: its point follows the last tap.
    if (!o->isOnMap() || o->hasDefFlag(MapObject::DEF_PERSON) || o->hasDefFlag(MapObject::DEF_MARKER) ||
        o->getType() == MapObject::TYPE_WALKTO)
      continue;
    for (int32_t k = 0; k < o->getUsePointCount(); ++k) {
      int32_t p[2];
      o->getUsePoint(p, k);
      xy.push_back(ZibWorld::toTileX(p[0]));
      xy.push_back(ZibWorld::toTileY(p[1]));
    }
  }
  tiles = midp::array<int32_t>(static_cast<int32_t>(xy.size()));
  for (size_t i = 0; i < xy.size(); ++i) tiles[static_cast<int32_t>(i)] = xy[i];
}

namespace {
// Without models a surface offers one point: its own position.
void surfacePoints(MapObject* o, midp::array<int32_t>& points) {
  // Three numbers per point, so 2 points fill 6 entries and point 1 sits at entries 3 to 5. An
  // object without points gives an empty array.
  int32_t n = o->getAttachPointCount();
  points = midp::array<int32_t>(3 * n);
  for (int32_t i = 0; i < n; ++i) {
    int32_t p[3];
    o->getAttachPoint(p, i);
    points[3 * i] = p[0];
    points[3 * i + 1] = p[1];
    points[3 * i + 2] = p[2];
  }
}
}  // namespace

bool ZibStateServices::getSurfaceAttachPoints(int32_t n, midp::array<int32_t>& points) {
  SceneGame* game = scene();
  if (!game) return inner_->getSurfaceAttachPoints(n, points);
  midp::VectorSE<MapObject>* list = game->getMapObjects();
  // k counts only objects with the 0x80000 flag, so n is a rank among them and not a list
  // position: with such objects at positions 1 and 4, n = 1 picks position 4. A negative n, or one
  // past the last, returns false and leaves points untouched.
  for (int32_t i = 0, k = 0; i < list->size(); ++i) {
    MapObject* o = list->elementAt(i);
    if (!o->hasDefFlag(0x80000)) continue;
    if (k++ == n) {
      surfacePoints(o, points);
      return true;
    }
  }
  return false;
}

bool ZibStateServices::getSurfaceAttachPointsAt(int32_t tileX, int32_t tileY, midp::array<int32_t>& points) {
  SceneGame* game = scene();
  if (!game) return inner_->getSurfaceAttachPointsAt(tileX, tileY, points);
  MapObject* o = game->findObjectCoveringTile(tileX, tileY);
  if (!o) return false;
  surfacePoints(o, points);
  return true;
}

MapObject* ZibStateServices::findNearestFlaggedObject(int32_t flags, int32_t x, int32_t y, int32_t maxDistance) {
  SceneGame* game = scene();
  if (!game) return inner_->findNearestFlaggedObject(flags, x, y, maxDistance);
  MapObject* best = nullptr;
  // One more than the limit, so that the strict test below still takes an object exactly
  // maxDistance away. 64 bits keep the sum from wrapping at the largest int32_t.
  int64_t bound = static_cast<int64_t>(maxDistance) + 1;
  midp::VectorSE<MapObject>* list = game->getMapObjects();
  for (int32_t i = 0; i < list->size(); ++i) {
    MapObject* o = list->elementAt(i);
    if (!o->hasDefFlag(flags)) continue;
    // Distance is the sum of both axis offsets, not a straight line. With a limit of 10 and
    // objects at 10, 8 and 8, the bound goes 11, 10, 8 and the first of the two at 8 wins, since a
    // tie does not replace it.
    int64_t d = std::llabs(static_cast<int64_t>(o->getX()) - x) + std::llabs(static_cast<int64_t>(o->getY()) - y);
    if (d < bound) {
      best = o;
      bound = d;
    }
  }
  return best;
}

MapObject* ZibStateServices::findMapObjectOfType(int32_t type) {
  if (SceneGame* game = scene()) return game->findMapObjectOfType(type);
  return inner_->findMapObjectOfType(type);
}

bool ZibStateServices::getMapObjectPosition(MapObject* object, int32_t& x, int32_t& y) {
  SceneGame* game = scene();
  if (!game) return inner_->getMapObjectPosition(object, x, y);
  // The scene fills three numbers and only the first two are passed on. On failure x and y keep
  // their former values.
  int32_t p[3];
  if (!game->getMapObjectPosition(object, p)) return false;
  x = p[0];
  y = p[1];
  return true;
}

void ZibStateServices::setWallShown(MapObject* object, int32_t level) {
  if (object && scene()) {
    object->setWallShown(level);
    return;
  }
  inner_->setWallShown(object, level);
}

void ZibStateServices::updateRoomLamps(Room* room) {
  SceneGame* game = scene();
  if (!game) {
    inner_->updateRoomLamps(room);
    return;
  }
  midp::VectorSE<MapObject>* list = game->getMapObjects();
  for (int32_t i = 0; i < list->size(); ++i) {
    MapObject* o = list->elementAt(i);
    // The room is matched by pointer, and objects of other kinds or rooms are left alone.
    if ((o->getKind() == 20 || o->getKind() == 21) && o->getRoom() == room) o->updateFromRoomLight();
  }
}

int32_t ZibStateServices::getMapObjectCount() {
  SceneGame* game = scene();
  return game ? game->getMapObjects()->size() : inner_->getMapObjectCount();
}

MapObject* ZibStateServices::getMapObject(int32_t n) {
  SceneGame* game = scene();
  if (!game) return inner_->getMapObject(n);
  midp::VectorSE<MapObject>* list = game->getMapObjects();
  // Uses the same list as getMapObjectCount, so 0 to count - 1 walks all of it.
  return n >= 0 && n < list->size() ? list->elementAt(n) : nullptr;
}

int32_t ZibStateServices::getMapObjectType(MapObject* object) {
  if (object && scene()) return object->getType();
  return inner_->getMapObjectType(object);
}

void ZibStateServices::paintMapObjectOverlay(MapObject* object, midp::Graphics* g) {
  if (object && scene())
    object->paintOverlay(g);
  else
    inner_->paintMapObjectOverlay(object, g);
}

void ZibStateServices::attachNode(MapObject* object, midp::Node* node) {
  // A null object is dropped here and not passed to inner_.
  if (object) object->attachNode(node);
}

void ZibStateServices::updateMapObjectLight(MapObject* object) {
  if (object) object->updateLight();
}

void ZibStateServices::cullMapObject(MapObject* object, bool inView) {
  if (!object) return;
  // The view flag is set before the transforms are updated, so the update already runs with the
  // new value.
  object->setInView(inView);
  object->updateModelTransforms();
}
