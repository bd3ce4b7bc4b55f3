#pragma once
// A person on the map. This form carries the action it performs and its posture, which
// is what the socials and the action menus ask of it (is it asleep); walking, actions,
// autonomy and animation come with the map persons' own code.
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
  // SLEEP, LONGSLEEP or NAP lying down (postures 5 and 6).
  bool isSleeping() const {
    return currentAction >= 126 && currentAction <= 128 && (posture == 5 || posture == 6);
  }

 private:
  int32_t currentAction = 0;
  int32_t posture = 0;
  MapObject* seat = nullptr;  // the scene owns the map objects
};
