// A person's postures: standing, seated, lying, sleeping, bathing and showering, changed one
// transition animation at a time towards the posture an action step asks for; the posture
// animation indexes become body animations of the person's body type.
#include <cstdlib>

#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/Room.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"

namespace {
constexpr int32_t kPoseTile = 0x200000;
constexpr int32_t kOutfitSwapMs = 1000;

int32_t poseTurnAbout(int32_t f) { return f < 4 ? (f + 2) & 3 : 4 + ((f - 4 + 2) & 3); }
}  // namespace

void MapObjectZib::autoSit(int32_t kind) {
  MapObject* object = target;
  int32_t goal = 0;
  switch (kind) {
    case 31:
      goal = 0;
      break;
    case 32:
      if (!object) {
        ZLOG_WARN("can't auto-sit without a chair");
        nextStep();
        return;
      }
      if (object->getKind() == 6) {
        goal = 3;
        // Lie down with the back to the bed, as falling asleep in it does: the lying
        // stances carry the body backwards, so facing the bed put it on the floor.
        if (posture == 0) {
          faceTowards(object);
          facing = poseTurnAbout(facing);
          snapFacingAngle();
        }
      } else {
        if (object->getKind() == 13) facing = poseTurnAbout(facing);
        goal = 1;
      }
      break;
    case 33:
      goal = 3;
      break;
    case 34:
      goal = 1;
      break;
    case 35:
      goal = 2;
      break;
    case 36:
      goal = 4;
      break;
    case 37:
      goal = object && object->getKind() == 13 ? 5 : 6;
      break;
    case 38:
      goal = 7;
      break;
    case 39:
      goal = 8;
      break;
    case 40:
      goal = 9;
      break;
    case 41:
      goal = 10;
      break;
    case 42:
      goal = 11;
      break;
    case 43:
      goal = 13;
      break;
    case 44:
      goal = 14;
      break;
    default:
      return;
  }
  beginPosture(goal);
}

void MapObjectZib::beginPosture(int32_t goal) {
  if (posture == goal) {
    nextStep();
    return;
  }
  targetPosture = goal;
  setMode(MODE_POSTURE);
}

// Sitting down from standing, at the seat's use point: the person ends facing the seat's
// front, its back to the seat, and the seated body is drawn one tile back, on the seat. On a
// sofa it takes that facing at once; on other seats the animation depends on how it stands
// to the seat: with its back to it (30), turned about first (30), or turning a quarter
// (85, 86).
void MapObjectZib::takeSeatTransition(int32_t& anim) {
  if (!seat) {
    ZLOG_WARN("can't sit without a seat");
    anim = 30;
    return;
  }
  const int32_t front = seat->getFrontFacing();
  const int32_t r = (front + 4 - facing) & 3;
  anim = seat->getKind() == 13 || r == 0 || r == 2 ? 30 : r == 1 ? 86 : 85;
  facing = front;
}

// Standing up from a seat: forwards in place, else one tile to a side, else (no way out)
// without an animation in place.
void MapObjectZib::standUpTransition(int32_t& anim) {
  anim = -1;
  if (!seat || seat->getKind() == 13) {
    anim = 35;
    return;
  }
  ZibWorld* world = getWorld();
  int32_t f = seat->getFacing();
  int32_t bx = seat->getX(), by = seat->getY();
  bool forwardTest = true;
  if (seat->getKind() == 12) {
    if (f == 1) by -= kPoseTile;
    if (f == 0) bx -= kPoseTile;
    forwardTest = false;
  }
  if (!world) {
    anim = 35;
    return;
  }
  if (forwardTest) {
    int32_t fx = bx + rotateVecX(kPoseTile, 0, f), fy = by + rotateVecY(kPoseTile, 0, f);
    if (world->canStep(fx, fy, bx, by)) {
      anim = 35;
      return;
    }
  }
  int32_t sx = bx + rotateVecX(0, kPoseTile, f), sy = by + rotateVecY(0, kPoseTile, f);
  if (world->canStep(sx, sy, bx, by)) {
    setPositionAndFacing(sx, elevation, sy, (f + 3) & 3);
    snapFacingAngle();
    anim = 87;
    return;
  }
  sx = bx + rotateVecX(0, -kPoseTile, f);
  sy = by + rotateVecY(0, -kPoseTile, f);
  if (world->canStep(sx, sy, bx, by)) {
    setPositionAndFacing(sx, elevation, sy, (f + 1) & 3);
    snapFacingAngle();
    anim = 88;
  }
}

// A person lying on a sofa lies along it: it moves from the use point onto the seat tile
// behind it and turns so that its head, which the lying stance lays back from the hips, points
// to the sofa's other seat. Lying back from the use point, as it sits, would put its body
// across the sofa with the legs out over the floor in front.
void MapObjectZib::lieAlongSofa() {
  if (!seat || seat->getKind() != 13) return;
  const int32_t front = seat->getFrontFacing();
  if ((facing & 3) != front || facing >= 4) return;
  const int32_t ax = getTileX() - rotateVecX(1, 0, front), ay = getTileY() - rotateVecY(1, 0, front);
  auto onSofa = [&](int32_t tx, int32_t ty) {
    return seat->getTileX() - seat->getFootprintWidth() < tx && tx <= seat->getTileX() &&
           seat->getTileY() - seat->getFootprintDepth() < ty && ty <= seat->getTileY();
  };
  if (!onSofa(ax, ay)) return;
  for (int32_t side : {(front + 1) & 3, (front + 3) & 3}) {
    if (!onSofa(ax + rotateVecX(1, 0, side), ay + rotateVecY(1, 0, side))) continue;
    setPositionAndFacing(ZibWorld::tileCenterX(ax), elevation, ZibWorld::tileCenterY(ay), (side + 2) & 3);
    snapFacingAngle();
    return;
  }
}

// Back from lying along a sofa: onto the use point in front of the seat tile, facing the
// sofa's front as it sat down.
void MapObjectZib::sitUpFromSofa() {
  if (!seat || seat->getKind() != 13) return;
  const int32_t front = seat->getFrontFacing();
  if (facing >= 4 || (facing & 3) == front) return;
  setPositionAndFacing(ZibWorld::tileCenterX(getTileX() + rotateVecX(1, 0, front)), elevation,
                       ZibWorld::tileCenterY(getTileY() + rotateVecY(1, 0, front)), front);
  snapFacingAngle();
}

void MapObjectZib::changePosture() {
  const int32_t p = posture, t = targetPosture;
  MapObject* object = target;
  int32_t next = -1, anim = -1;
  switch (p) {
    case 0:
      if (t == 10) {
        next = 10;
        anim = 51;
      } else if (t == 9) {
        next = 9;
        anim = 46;
        seat = object;
        if (seat) seat->setStateOpening();
      } else if (t == 11) {
        next = 11;
        anim = 77;
        seat = object;
        if (seat) seat->openUnlessOpen();
      } else if (t == 13 || t == 14) {
        next = 12;
        anim = 93;
      } else if (t == 2) {
        next = 2;
        anim = 90;
      } else if (t == 3 || t == 6) {
        next = 3;
        anim = 21;
        seat = object;
      } else if (t == 8) {
        next = 8;
        anim = 42;
      } else if (t == 1 || t == 4 || t == 5 || t == 7) {
        next = 1;
        seat = object;
        takeSeatTransition(anim);
      }
      break;
    case 1:
      if (t == 4) {
        next = 4;
        anim = 36;
      } else if (t == 5 || t == 7) {
        next = 7;
        anim = 39;
      } else if (t == 0) {
        next = 0;
        standUpTransition(anim);
      }
      break;
    case 2:
      next = 0;
      anim = 92;
      break;
    case 3:
      if (t == 0) {
        next = 0;
        anim = 29;
      } else if (t == 6) {
        next = 6;
        bool reversed = seat && ((facing + 4 - seat->getFacing()) & 3) == 3;
        setStateFlagTo(STATE_LYING_REVERSED, reversed);
        anim = reversed ? 23 : 24;
        leaveRoom();
      }
      break;
    case 4:
      next = 1;
      anim = 38;
      break;
    case 5:
      next = 7;
      anim = 82;
      break;
    case 6:
      next = 3;
      anim = hasStateFlag(STATE_LYING_REVERSED) ? 27 : 28;
      setPositionAndFacing(x, elevation, y, facing);  // counted in the room again
      if (!inRoom)
        if (Room* r = getRoom()) {
          r->addOccupant();
          inRoom = true;
          roomIndex = getRoomIndex();
        }
      break;
    case 7:
      next = t == 5 ? 5 : 1;
      anim = t == 5 ? 80 : 41;
      if (t == 5)
        lieAlongSofa();
      else
        sitUpFromSofa();
      break;
    case 8:
      next = 0;
      anim = 44;
      break;
    case 9:
      next = 0;
      anim = 47;
      if (seat) seat->setStateClosing();
      break;
    case 10:
      next = 0;
      anim = 53;
      break;
    case 11:
      next = 0;
      anim = 78;
      if (seat) seat->closeAndWear();
      break;
    case 12:
      if (t == 13) {
        next = 13;
        anim = 69;
        seat = object;
        if (seat) seat->fillBath();
      } else if (t == 14) {
        next = 14;
        anim = 94;
        seat = object;
        if (seat) seat->openShowerDoor();
        setStateFlag(STATE_SHOWER_DOOR);
      } else {
        next = 0;
        anim = 93;
      }
      break;
    case 13:
      next = 12;
      anim = 71;
      if (seat) seat->drainBath();
      break;
    case 14:
      next = 12;
      anim = 97;
      setStateFlag(STATE_SHOWER_DOOR);
      if (seat) seat->openShowerDoor();
      break;
    default:
      break;
  }
  if (next < 0) {
    ZLOG_WARN("invalid posture change %d -> %d", p, t);
    targetPosture = posture;
    finishPostureStep();
    return;
  }
  posture = next;
  clearStateFlag(STATE_LOOP | STATE_CUE_FIRED);
  if (anim < 0) {
    // No way out of the seat: the person stands in place without an animation.
    postureAnim = -100;
    playBodyAnim(-1, false);
    return;
  }
  postureAnim = -100;  // each transition plays its animation afresh
  playPostureAnim(anim);
}

void MapObjectZib::finishPostureStep() {
  if (mode == MODE_POSTURE) setMode(MODE_IDLE);
  if (stepKind >= 31 && stepKind <= 44) nextStep();
}

void MapObjectZib::rebuildModel() {
  // The model is rebuilt in the other outfit and its animation carries on where it was.
  int32_t elapsed = getBodyAnimElapsed();
  bathingOutfit = posture == 12;
  ++modelRebuilds;
  assembleZibModel();
  updateLight();
  setBodyAnimElapsed(elapsed);
}

void MapObjectZib::rebuildTownFigure() {
  if (!isTownMap()) return;
  // The new vehicle shows the figure or the car as before, and plays the posture's
  // animation from its start.
  ++modelRebuilds;
  assembleZibModel();
  updateLight();
  replayPostureAnim();
}

void MapObjectZib::updatePosture(int32_t dt) {
  updateAnimation(dt);
  if (postureAnim == 93 && !hasStateFlag(STATE_CUE_FIRED) && getBodyAnimElapsed() >= kOutfitSwapMs) {
    setStateFlag(STATE_CUE_FIRED);
    rebuildModel();
  }
  if (postureAnim == 97 && hasStateFlag(STATE_SHOWER_DOOR) && seat && !seat->isBodyAnimPlaying()) {
    seat->stopShower();
    clearStateFlag(STATE_LOOP);
    postureAnim = -100;
    playPostureAnim(98);
    posture = 12;
    return;  // the door flag stays: once out, the person closes the door behind it
  }
  if (isBodyAnimPlaying()) return;
  if (postureAnim == 93 && !hasStateFlag(STATE_CUE_FIRED)) {
    // An animation too short to reach the swap still changes the outfit.
    setStateFlag(STATE_CUE_FIRED);
    rebuildModel();
  }
  if (posture == 7 && targetPosture != 5) sitUpFromSofa();
  if (posture == 1 && seat) {
    // Seated: the person stays on the use point it sat down from (a quarter-turn sit
    // moving it off that tile would put the body beside the seat), its back to the seat.
    facing = seat->getFrontFacing();
    snapFacingAngle();
  }
  if (hasStateFlag(STATE_SHOWER_DOOR)) {
    if (posture == 14) {
      clearStateFlag(STATE_SHOWER_DOOR | STATE_LOOP);
      if (target) target->startShower();
      postureAnim = -100;
      playPostureAnim(96);
      return;
    }
    if (posture == 12) {
      clearStateFlag(STATE_SHOWER_DOOR | STATE_LOOP);
      postureAnim = -100;
      playPostureAnim(95);
      if (seat) seat->closeShowerDoor();
      return;
    }
  }
  if (posture != targetPosture) {
    setMode(MODE_POSTURE);
    return;
  }
  finishPostureStep();
}

void MapObjectZib::sleep(MapObject* bed) {
  if (!bed) {
    ZLOG_WARN("can't sleep on null");
    return;
  }
  if (!occupy(bed)) ZLOG_WARN("couldn't get occupied flag for bed");
  if (occupied == bed) {
    int32_t p[2];
    bed->getUsePoint(p, occupiedPoint);
    setPositionAndFacing(p[0], elevation, p[1], facing);
  }
  faceTowards(bed);
  facing = poseTurnAbout(facing);
  snapFacingAngle();
  seat = bed;
  posture = targetPosture = bed->getKind() == 13 ? 5 : 6;
  if (posture == 5) {
    // Asleep on a sofa at once: from sitting on it, along it.
    facing = bed->getFrontFacing();
    lieAlongSofa();
  }
  if (posture == 6) {
    setStateFlagTo(STATE_LYING_REVERSED, ((facing + 4 - bed->getFacing()) & 3) == 3);
    leaveRoom();
  }
  if (type == TYPE_PLAYER)
    if (SceneGame* game = getScene()) game->focusCameraOn(bed);
  startAction(ACTION_NAP, bed, 0, 0);
}

void MapObjectZib::playPostureAnim(int32_t index) {
  ZibWorld* world = getWorld();
  if (index < 0 && world) index = world->resolvePostureAnim(index);
  if (index == postureAnim) return;
  postureAnim = index;
  int32_t id = world ? world->getPostureAnimId(bodyType < 0 ? 0 : bodyType, index) : -1;
  playBodyAnim(id, hasStateFlag(STATE_LOOP));
  // The object in the hand and its animation.
  switch (index) {
    case 34:
      setHeldObject(171, 0, false);  // a plate
      break;
    case 36:
    case 37:
    case 38:
      setHeldObject(174, 217 + (index - 36), false);  // a book
      break;
    case 57:
      setHeldObject(172, 221, false);  // a mop
      break;
    case 65:
      setHeldObject(175, 247, false);  // a watering can
      break;
    case 76:
      setHeldObject(174, 220, false);
      break;
    case 84:
      setHeldObject(170, 222, false);  // a cup
      break;
    default:
      setHeldObject(-1, -1, false);
      break;
  }
  if (index == 45 || (index >= 90 && index <= 92))
    playEffect(0, true);
  else if (getEffectAnimId() == 0)
    stopEffect();
}
