#pragma once
// A person on the map: the action it performs, its posture and the objects it holds on
// to (the seat of its posture, the target of its action, the object it occupies, the
// target of a queued action). When one of those objects leaves the map the scene tells
// every person, which drops it and gives up the action that needed it.
#include "game/life/MapObject.h"

class MapObjectZib : public MapObject {
 public:
  explicit MapObjectZib(AppEngine* app) : MapObject(app) {}
  midp::Class* getClass() override;

  int32_t getPersonIndex() const { return slot; }
  int32_t getCurrentAction() const { return currentAction; }
  void setCurrentAction(int32_t action) { currentAction = action; }
  int32_t getPosture() const { return posture; }
  void setPosture(int32_t p) { posture = p; }
  // The object the posture uses (a seat or a bed), null when none.
  MapObject* getSeat() const { return seat; }
  void setSeat(MapObject* object) { seat = object; }
  MapObject* getTarget() const { return target; }
  void setTarget(MapObject* object) { target = object; }
  // The object whose use point the person holds, and which point.
  MapObject* getOccupiedObject() const { return occupied; }
  int32_t getOccupiedUsePoint() const { return occupiedPoint; }
  // Takes a use point of the object; false when it is not free.
  bool occupy(MapObject* object, int32_t usePoint);
  void releaseOccupied();
  MapObject* getQueuedTarget() const { return queuedTarget; }
  void setQueuedTarget(MapObject* object) { queuedTarget = object; }
  // SLEEP, LONGSLEEP or NAP lying down (postures 5 and 6).
  bool isSleeping() const {
    return currentAction >= 126 && currentAction <= 128 && (posture == 5 || posture == 6);
  }
  // A path leads from the person's tile to the point (16.16 map units).
  bool canReach(int32_t px, int32_t py) const;
  // The object left the map: every reference to it goes, and an action that needed it
  // ends as cancelled (state flag 0x4).
  void forgetObject(MapObject* object);
  // The person's action ended because its target went away.
  bool wasCancelled() const { return hasStateFlag(0x4); }

 private:
  int32_t currentAction = 0;
  int32_t posture = 0;
  // Plain pointers: the scene clears them through forgetObject before it releases an
  // object, so none outlives its object.
  MapObject* seat = nullptr;
  MapObject* target = nullptr;
  MapObject* occupied = nullptr;
  int32_t occupiedPoint = -1;
  MapObject* queuedTarget = nullptr;
};
