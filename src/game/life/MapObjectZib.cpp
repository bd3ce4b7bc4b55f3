#include "game/life/MapObjectZib.h"

#include "game/world/ZibWorld.h"

midp::Class* MapObjectZib::getClass() { return new midp::NamedClass("MapObjectZib"); }

bool MapObjectZib::occupy(MapObject* object, int32_t usePoint) {
  if (!object || !object->takeUsePoint(usePoint)) return false;
  releaseOccupied();
  occupied = object;
  occupiedPoint = usePoint;
  return true;
}

void MapObjectZib::releaseOccupied() {
  if (occupied) occupied->releaseUsePoint(occupiedPoint);
  occupied = nullptr;
  occupiedPoint = -1;
}

bool MapObjectZib::canReach(int32_t px, int32_t py) const {
  ZibWorld* world = getWorld();
  if (!world) return false;
  if ((px >> 21) == getTileX() && (py >> 21) == getTileY()) return true;
  midp::array<int32_t> path = world->pathfind(x, y, px, py, 0);
  return path.length > 0;
}

void MapObjectZib::forgetObject(MapObject* object) {
  if (!object) return;
  bool needed = target == object || occupied == object || seat == object;
  if (occupied == object) {
    occupied->releaseUsePoint(occupiedPoint);
    occupied = nullptr;
    occupiedPoint = -1;
  }
  if (seat == object) {
    seat = nullptr;
    posture = 0;
  }
  if (target == object) target = nullptr;
  if (queuedTarget == object) queuedTarget = nullptr;
  if (needed && currentAction != 0) {
    setStateFlag(0x4);
    currentAction = 0;
  }
}
