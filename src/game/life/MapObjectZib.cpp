// A person on the map: modes, facing, walking tile paths, going to targets and the use
// points it reserves on the way.
#include "game/life/MapObjectZib.h"

#include <cstdlib>
#include <iterator>

#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/Room.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Node.h"
#include "runtime/VectorSE.h"

namespace {
constexpr int32_t kFixedOne = 65536;
// A tile is 32 units in 16.16 fixed point, so shifting a map coordinate right by 21 gives its tile
// index: 0x500000 lies in tile 2.
constexpr int32_t kOneTile = 0x200000;
constexpr int32_t kDiagonal = 46341;  // 0.7071
constexpr int32_t kModeTimeCap = 3000000;
constexpr int32_t kPickBones[] = {800, 702};  // the hips and the head
// The town car's headlamps and the full light they shine in.
constexpr int32_t kHeadlampLeft = 5050, kHeadlampRight = 5051, kHeadlampLight = 0xFFFFFF;

// The product needs 64 bits because even 1.0 times 1.0 is 2^32 before the shift. The shift rounds
// down rather than towards zero, so a negative result can be one unit larger in size than its
// positive twin.
int32_t fmul(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16); }

// Degrees in 16.16 wrapped to -180..180.
int32_t wrapAngle(int32_t a) {
  // Both ends of the range stay as they are, so a half turn may come out as 180 or as -180
  // degrees.
  const int32_t full = 360 * kFixedOne, half = 180 * kFixedOne;
  while (a > half) a -= full;
  while (a < -half) a += full;
  return a;
}

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

// Moves v towards goal by at most step, never past it.
int32_t approach(int32_t v, int32_t goal, int32_t step) {
  // The step must not be negative. Stopping exactly on the goal lets updateWalking test for
  // arrival with plain equality.
  if (v < goal) return v + step > goal ? goal : v + step;
  if (v > goal) return v - step < goal ? goal : v - step;
  return v;
}
}  // namespace

MapObjectZib::MapObjectZib(AppEngine* a) : MapObject(a) {}

midp::Class* MapObjectZib::getClass() { return new midp::NamedClass("MapObjectZib"); }

void MapObjectZib::init(int32_t t, int32_t nx, int32_t nElevation, int32_t ny, int32_t f, int32_t s) {
  // The base goes first: the facing, position and slot it takes over are read by the lines below.
  MapObject::init(t, nx, nElevation, ny, f, s);
  mode = MODE_NONE;
  modeTime = 0;
  facingAngle = facingToAngle(facing);
  posture = targetPosture = 0;
  performAnim = -1;
  timed = true;
  duration = 0;
  gameTimeEnd = bubbleRise = false;
  bubbleAnim = topicSprite = -1;
  stopEffectAnim();
  wants = autonomyTimer = 0;
  bathingOutfit = false;
  seat = target = occupied = queuedTarget = nullptr;
  currentAction = step = stepKind = param1 = param2 = 0;
  queuedAction = -1;
  occupiedPoint = -1;
  waypointX = x;
  waypointY = y;
  path = midp::array<int32_t>();
  pathIndex = 0;
  targetX = targetY = 0;
  partnerSlot = -1;
  pairTimer = 0;
  socialCooldown = -1;
  // No body has the number -1, so the setBodyType call below takes effect even if the person wore
  // the same body before. The negative posture animation set next makes that call skip its replay.
  bodyType = -1;
  postureAnim = -100;  // the idle animation starts afresh
  ZibState* sim = getZibState();
  if (isTownMap())
    setBodyType(2);
  else
    setBodyType(sim && s >= 0 && s < sim->getZibCount() && !sim->isMale(s) ? 1 : 0);
  // The body type has to be chosen by now, because on the town map the assembly uses it to show
  // either the figure or the car.
  assembleZibModel();
  // The player carries the tazlet over its head.
  if (s == 0)
    if (midp::Model* marker = getOrCreateModel(2)) marker->assembleModel(169);
  if (s == 0 && sim)
    for (int32_t b = 0; b < 6; ++b)
      if (sim->getBuffAt(b) != -1) applyBuffEffect(sim->getBuffAt(b));
  if (s == 0 && isPlayerHomeShown()) addDefFlag(0x2);
  roomIndex = getRoomIndex();
  // The room's occupant count goes up once here, and inRoom records that the person owes the
  // matching decrement, which leaveRoom pays.
  if (Room* r = getRoom()) {
    r->addOccupant();
    inRoom = true;
  }
  updateLight();
  setMode(MODE_IDLE);
}

bool MapObjectZib::isTownMap() const {
  SceneGame* game = getScene();
  return game && game->isMacroMap();
}

void MapObjectZib::setBodyType(int32_t body) {
  // On the town map updateWalking calls this each frame, so without the early return the animation
  // would start over every frame.
  if (body == bodyType) return;
  bodyType = body;
  // On the town map the figure walks and the car drives.
  if (midp::Model* m = getModel(); m && body >= 2) {
    m->setNodeVisible(1109, body == 2);
    m->setNodeVisible(1110, body == 3);
  }
  // The new body plays its own animation of the posture (the car drives where the figure
  // walked).
  replayPostureAnim();
}

void MapObjectZib::replayPostureAnim() {
  if (postureAnim < 0) return;
  const int32_t again = postureAnim;
  // The stored index is changed first, so that playPostureAnim is asked for an index other than
  // the one it finds stored.
  postureAnim = -100;
  playPostureAnim(again);
}

void MapObjectZib::updateLight() {
  // The general light is applied first and the headlamps are tinted after it, so their full light
  // is what remains on them.
  MapObject::updateLight();
  midp::Model* m = getModel();
  ZibWorld* world = getWorld();
  if (!m || !world || !isTownMap()) return;
  // The car's headlamps burn while the town's lights are on, in their own light rather
  // than the night's.
  const bool on = world->areTownLightsOn();
  for (int32_t id : {kHeadlampLeft, kHeadlampRight}) {
    midp::Node* lamp = m->getNode(id);
    if (!lamp) continue;
    lamp->setRenderingEnable(on);
    if (on) midp::ModelManager::tintTree(lamp, kHeadlampLight);
  }
}

void MapObjectZib::assembleZibModel() {
  ZibState* sim = getZibState();
  if (!sim || slot < 0 || slot >= sim->getZibCount()) return;
  midp::Model* m = getOrCreateModel(0);
  if (!m) return;
  if (isTownMap())
    m->assembleMiniZib(slot);
  else if (bathingOutfit)
    m->assembleZibForGameAlternate(slot);
  else
    m->assembleZibForGame(slot);
  // setBodyType touches these nodes only when the body changes, so a model assembled again for the
  // same body needs its choice of figure or car made here.
  if (bodyType >= 2) {
    m->setNodeVisible(1109, bodyType == 2);
    m->setNodeVisible(1110, bodyType == 3);
  }
}

void MapObjectZib::updateModelTransforms() {
  MapObject::updateModelTransforms();
  midp::Model* marker = getModelAt(2);
  midp::Model* body = getModel();
  if (!marker || !body) return;
  // A mini-game frames the person itself: the marker over its head would stand between the
  // camera and the game (on the town map it floats far above the small figure).
  if (SceneGame* game = getScene(); game && game->isInMiniGame()) marker->getGroup()->setRenderingEnable(false);
  // The head in the body's own frame: the marker's root stands where the body's does and
  // is turned as it is, so the same point lies over the head whichever way the Zib lies,
  // sits or faces.
  int32_t head[3] = {0, 0, 0};
  if (isTownMap()) {
    // A figure without use points has its head at its own origin (the lookup would give
    // the figure's place on the map instead).
    if (body->getUsePointCount() > 0) body->getUsePointPosition(head, 0, false);
  } else {
    body->getNodePositionById(head, 702, false);
  }
  ZibWorld* world = getWorld();
  const float yaw = world ? world->getCameraYaw() : 0.0f, pitch = world ? world->getCameraPitch() : 0.0f;
  // The marker is placed 25 units above the head. This call passes no time and only sets the place
  // and the turn, while the call in update() passes the frame time and no place, so the gem is not
  // advanced twice.
  marker->updateTazlet(0, false, head[0], head[1] + 25 * 65536, head[2], static_cast<float>(facingAngle) / 65536.0f,
                       yaw, pitch);
}

int32_t MapObjectZib::getPickPointCount() const {
  const int32_t own = MapObject::getPickPointCount();
  // The two bones are numbered after the base's own points. With one own point, index 1 is the
  // hips and index 2 the head.
  return isTownMap() || !getModel() ? own : own + static_cast<int32_t>(std::size(kPickBones));
}

void MapObjectZib::getPickPoint(int32_t out[3], int32_t i) const {
  const int32_t own = MapObject::getPickPointCount();
  midp::Model* body = getModel();
  const int32_t bone = i - own;
  // An index below the base's count goes to the base unchanged. A bone index that cannot be
  // served, for want of a model or of that node or because this is the town map, falls back to the
  // base's point 0, so the caller still gets a place.
  if (bone < 0 || bone >= static_cast<int32_t>(std::size(kPickBones)) || !body || isTownMap() ||
      !body->getNode(kPickBones[bone])) {
    MapObject::getPickPoint(out, i < own ? i : 0);
    return;
  }
  body->getNodePositionById(out, kPickBones[bone], true);
}

// The room is looked up by the stored index, not by the position, since setPositionAndFacing has
// already moved the person when it calls this. The inRoom flag makes a second call harmless to the
// count.
void MapObjectZib::leaveRoom() {
  if (!inRoom) return;
  ZibWorld* world = getWorld();
  if (Room* r = world ? world->getRoom(roomIndex) : nullptr) r->removeOccupant();
  inRoom = false;
}

void MapObjectZib::update(int32_t dt) {
  // The timer stops growing at about 50 minutes, so a person left in one mode for very long cannot
  // overflow it.
  if (modeTime < kModeTimeCap) modeTime += dt;
  // The player's tazlet runs on the frame time: the gem spins and its texture scrolls.
  if (midp::Model* marker = getModelAt(2)) marker->updateTazlet(dt, true, 0, 0, 0, 0, 0, 0);
  // While paired only the pair timer runs. The social cooldown counts up from 0 once the pair is
  // gone, and -1 means that none is running.
  if (partnerSlot >= 0) {
    pairTimer += dt;
    if (pairTimer > PAIR_MS) dissolvePair();
  } else if (socialCooldown >= 0) {
    socialCooldown += dt;
    if (socialCooldown > SOCIAL_COOLDOWN_MS) socialCooldown = -1;
  }
  // The turn advances before the mode's handler runs and in all modes, so a new facing set by this
  // frame's walk starts to turn the body in the next frame.
  updateFacing(dt);
  updateEffectAnim(dt);
  switch (mode) {
    case MODE_IDLE:
      updateIdle(dt);
      break;
    case MODE_POSTURE:
      updatePosture(dt);
      break;
    case MODE_WALKING:
      updateWalking(dt);
      break;
    case MODE_PERFORMING:
      updatePerforming(dt);
      break;
    case MODE_APPROACHING:
      updateApproaching(dt);
      break;
    case MODE_WAITING_FOR_POINT:
      updateWaitingForPoint(dt);
      break;
    case MODE_WAITING_FOR_PARTNER:
      updateWaitingForPartner(dt);
      break;
    case MODE_HIDDEN:
      updateHidden(dt);
      break;
    default:
      break;
  }
}

// About 15 % (35 % when driving) of the remaining turn per 16 ms frame, snapping to the
// facing once the turn would overshoot it.
void MapObjectZib::updateFacing(int32_t dt) {
  int32_t goal = facingToAngle(facing);
  int32_t diff = wrapAngle(goal - facingAngle);
  if (diff == 0) return;
  int32_t speed = (hasStateFlag(STATE_DRIVING) ? 35 : 15) * kFixedOne;
  // The factor 42598 is 0.65 in 16.16 and dt * 64 is dt / 1024. For a 90 degree turn at 16 ms: 90
  // * 0.65 * 15 / 64 gives about 13.7 degrees, and the share shrinks with the turn left, so the
  // body eases into its facing.
  int32_t stepAngle = fmul(fmul(speed, fmul(std::abs(diff), 42598)), dt * 64);
  if (stepAngle == 0 && dt > 0) {
    // The fixed-point step rounds to nothing a few units short: land on the facing.
    facingAngle = goal;
    return;
  }
  // A turn between the two outer quarters runs through 180 degrees. From 135 to -135 the angle
  // grows by 90 instead of falling by 270, and wrapAngle then brings it back into range.
  const int32_t right = 90 * kFixedOne;
  int32_t next = facingAngle;
  if (goal < -right && facingAngle > right)
    next += stepAngle;
  else if (goal > right && facingAngle < -right)
    next -= stepAngle;
  else
    next += diff > 0 ? stepAngle : -stepAngle;
  next = wrapAngle(next);
  // A change of sign means the step went past the facing. At 120 ms a 10 degree turn gets a step
  // of about 11.4, which leaves -1.4, so the angle is set to the goal instead of swinging back.
  int32_t after = wrapAngle(goal - next);
  facingAngle = (after == 0 || sign(after) != sign(diff)) ? goal : next;
}

void MapObjectZib::setPositionAndFacing(int32_t nx, int32_t nElevation, int32_t ny, int32_t nFacing) {
  relocate(nx, nElevation, ny, nFacing);
  int32_t now = getRoomIndex();
  if (now == roomIndex && inRoom) return;
  // The person was outdoors and still is. The remaining case, the same room but not counted in it,
  // goes on below and is counted again.
  if (now == roomIndex && !inRoom && !getRoom()) return;
  // The old room has to be left before roomIndex is overwritten, because leaveRoom finds the room
  // by that index.
  leaveRoom();
  roomIndex = now;
  if (Room* r = getRoom()) {
    r->addOccupant();
    inRoom = true;
  }
  // The person takes the light of the room it walked into (or of the outdoors).
  updateLight();
}

void MapObjectZib::updateWalking(int32_t dt) {
  ZibWorld* world = getWorld();
  bool town = isTownMap();
  int32_t sx = sign(waypointX - x), sy = sign(waypointY - y);
  int32_t dirX = sx * kFixedOne, dirY = sy * kFixedOne;
  // Each axis is scaled by 0.7071 on a diagonal, so that the person covers the same ground per
  // millisecond as along one axis.
  if (sx != 0 && sy != 0) {
    dirX = fmul(dirX, kDiagonal);
    dirY = fmul(dirY, kDiagonal);
  }
  int32_t speed = town ? WALK_SPEED_TOWN : WALK_SPEED;
  if (hasStateFlag(STATE_FAST))
    speed = town ? WALK_SPEED_FAST_TOWN : WALK_SPEED_FAST;
  else if (hasStateFlag(STATE_SLOW))
    speed = town ? WALK_SPEED_SLOW_TOWN : WALK_SPEED_SLOW;
  if (town) {
    int32_t body = 2;
    if (hasStateFlag(STATE_DRIVING) && world &&
        (world->getTileAttributes(getTileX(), getTileY()) & ZibWorld::TILE_ROAD)) {
      // The car shows only where the road goes on in the direction of travel.
      int32_t nx = getTileX(), ny = getTileY();
      // Past the tile's centre the tile ahead decides, short of it the tile behind. Moving towards
      // larger y in row 5, the test reads row 6 after the centre and row 4 before it. On a
      // diagonal only the row is looked at.
      if (sy != 0) {
        bool passed = (sy > 0) ? y >= ZibWorld::tileCenterY(ny) : y <= ZibWorld::tileCenterY(ny);
        ny += passed ? sy : -sy;
      } else if (sx != 0) {
        bool passed = (sx > 0) ? x >= ZibWorld::tileCenterX(nx) : x <= ZibWorld::tileCenterX(nx);
        nx += passed ? sx : -sx;
      }
      if (world->getTileAttributes(nx, ny) & ZibWorld::TILE_ROAD) {
        body = 3;
        speed = DRIVE_SPEED;
      }
    }
    setBodyType(body);
  }
  // At home a frame of 16 ms moves a person by 4170 * 16 = 66720, a little over one unit, so a
  // straight tile takes about half a second. approach ends exactly on the waypoint, which the
  // arrival test below relies on.
  int32_t nx = approach(x, waypointX, std::abs(fmul(dirX, speed) * dt));
  int32_t ny = approach(y, waypointY, std::abs(fmul(dirY, speed) * dt));
  // The attributes of the old tile must be read before the move, as getTileX and getTileY follow
  // the person.
  int32_t before = world ? world->getTileAttributes(getTileX(), getTileY()) : 0;
  // With no distance left on either axis there is no direction to derive a facing from, so the
  // present one is kept.
  setPositionAndFacing(nx, elevation, ny, (sx != 0 || sy != 0) ? directionToFacing8(sx, sy) : facing);
  if (!town && world) useDoorBetween(before, world->getTileAttributes(getTileX(), getTileY()));
  updateAnimation(dt);
  if (x == waypointX && y == waypointY) arriveAtWaypoint();
}

// A door tile left closes its door behind the person; an indoor door tile entered opens it.
void MapObjectZib::useDoorBetween(int32_t oldAttributes, int32_t newAttributes) {
  // Nothing happens while the door bit stays the same, as on a step from an outdoor door tile to
  // an indoor one. startLeg opens the door for that step.
  if (((oldAttributes ^ newAttributes) & ZibWorld::TILE_DOOR) == 0) return;
  SceneGame* game = getScene();
  MapObject* door = game ? game->findNearestObjectOfKind(15, x, y) : nullptr;
  if (!door) return;
  if (oldAttributes & ZibWorld::TILE_DOOR) {
    if (door->getState() != 0) door->closeDoor();
  } else if ((newAttributes & ZibWorld::TILE_INDOORS) && door->getState() != 1) {
    door->openDoorFor(this);
  }
}

void MapObjectZib::arriveAtWaypoint() {
  if (hasStateFlag(STATE_STOP_ACTION)) {
    completeAction();
    return;
  }
  // Anyone but the player gives up silently here, without a message on the screen.
  if (type != TYPE_PLAYER && !isUnoccupied()) {
    cancelAction(true);
    return;
  }
  // goTo noted where the target stood when the way was planned. If it has moved since, the rest of
  // the path leads to the wrong place and a new one is planned.
  if (target && (target->getX() != targetX || target->getY() != targetY)) {
    goTo(target, 0, 0);
    return;
  }
  // Without a target this only releases what was held and succeeds, so a plain walk never counts
  // as failed.
  bool failed = !occupy(target);
  // The count of remaining pairs includes the waypoint just reached. On a path of 5 pairs a person
  // with a reserved point walks on until 1 is left, while one without stops at 2, a tile short of
  // the taken point. A walk without a path yields -1 and ends at once.
  int32_t threshold = failed ? 2 : 1;
  int32_t remaining = path.length > 0 ? path.length / 2 - pathIndex : -1;
  if (remaining > threshold) {
    if (!hasStateFlag(STATE_DRIVING | STATE_DRIVE_FIRST_LEG) && target && (remaining % 4 == 0 || remaining < 4)) {
      // Plan again now and then: the way may have changed since the walk began.
      bool held = occupied == target;
      // occupy returns early for an object already held, so the point is given back first. That
      // lets the choice be made afresh from the present position.
      if (held) {
        releaseOccupied();
        occupy(target);
      }
      goTo(target, 0, 0);
      return;
    }
    ++pathIndex;
    waypointX = path[2 * pathIndex];
    waypointY = path[2 * pathIndex + 1];
    startLeg();
    return;
  }
  if (failed) {
    executeAction(10);
  } else if (hasStateFlag(STATE_DRIVE_FIRST_LEG)) {
    // The road is reached. The first-leg flag is still set, which tells goTo to plan the second
    // leg and set the person driving. Without a target the two parameters are the destination.
    goTo(target, param1, param2);
  } else {
    nextStep();
  }
}

// Opens the door as the person sets off from an outdoor door tile to an indoor tile, before it has
// crossed over. useDoorBetween acts only after a tile change and would be too late for this step.
void MapObjectZib::startLeg() {
  ZibWorld* world = getWorld();
  if (!world || isTownMap()) return;
  int32_t here = world->getTileAttributes(getTileX(), getTileY());
  int32_t there = world->getTileAttributes(waypointX >> 21, waypointY >> 21);
  if ((here & ZibWorld::TILE_DOOR) && !(here & ZibWorld::TILE_INDOORS) && (there & ZibWorld::TILE_INDOORS)) {
    SceneGame* game = getScene();
    MapObject* door = game ? game->findNearestObjectOfKind(15, x, y) : nullptr;
    if (door && door->getState() != 1) door->openDoorFor(this);
  }
}

void MapObjectZib::goTo(MapObject* goal, int32_t gx, int32_t gy) {
  ZibWorld* world = getWorld();
  SceneGame* game = getScene();
  ZibState* sim = getZibState();
  if (!world) return;
  bool failed = false;
  int32_t dx = gx, dy = gy;
  if (goal) {
    // A failed reservation does not end the walk. The person heads for a use point it does not
    // hold, and arriveAtWaypoint tries to reserve one again at each waypoint.
    failed = !occupy(goal);
    int32_t point = occupied == goal ? occupiedPoint : goal->findBestUsePoint(x, y, false, nullptr);
    if (point < 0) {
      if (type == TYPE_PLAYER)
        ZLOG_INFO("MapObjectZib: no free use point of object type %d", goal->getType());
      cancelAction(type != TYPE_PLAYER);
      return;
    }
    int32_t p[2];
    goal->getUsePoint(p, point);
    dx = p[0];
    dy = p[1];
    targetX = goal->getX();
    targetY = goal->getY();
  } else if (type == TYPE_PLAYER && game && game->getWalkToMarker()) {
    MapObject* marker = game->getWalkToMarker();
    marker->setPosition(ZibWorld::tileCenterX(gx >> 21), 0, ZibWorld::tileCenterY(gy >> 21));
    marker->show();
  }
  // The destination is moved to the centre of its tile, so that the comparisons with the person's
  // position below work on tile centres.
  dx = ZibWorld::tileCenterX(dx >> 21);
  dy = ZibWorld::tileCenterY(dy >> 21);
  // A person already at the destination keeps its posture, so a seated one is not made to stand up
  // for a walk of no length.
  if ((dx != x || dy != y) && posture != 0) {
    // Stand up first; the action comes back to this step once standing.
    --step;
    executeAction(31);
    return;
  }
  bool town = isTownMap();
  int32_t house = world->getShownHouse();
  // The check for ACTION_BARGEIN keeps the walk to the door from asking for another knock, which
  // would start the same action over and over.
  if (!town && game && game->isHouseMap() && !ZibWorld::isHomeHouse(house) && type == TYPE_PLAYER &&
      currentAction != ACTION_BARGEIN && !hasStateFlag(STATE_ALLOWED_IN) && !(sim && sim->hasZibFlag(0, 1))) {
    bool outside = !(world->getTileAttributes(getTileX(), getTileY()) & ZibWorld::TILE_INDOORS);
    bool inside = (world->getTileAttributes(dx >> 21, dy >> 21) & ZibWorld::TILE_INDOORS) != 0;
    if (outside && inside) {
      // Knock first: the walk waits in the queue until the family lets the player in.
      int32_t walked = currentAction;
      // The action and its target are saved and queued before startAction puts the knock in their
      // place.
      MapObject* walkedTo = target;
      queueAction(walked, walkedTo, param1, param2);
      setStateFlag(STATE_KNOCKING);
      startAction(ACTION_BARGEIN, game->findSwitchedObjectOfKind(), 0, 0);
      if (walked == ACTION_WALKTO && !walkedTo && currentAction == ACTION_BARGEIN && game->getWalkToMarker())
        game->getWalkToMarker()->show();
      return;
    }
  }
  clearStateFlag(STATE_ALLOWED_IN);
  int32_t searchMode;
  if (!town) {
    searchMode = 16;
    // The list belongs to the world and is shared, so places left by an earlier search are removed
    // before the others' present tiles are added.
    world->clearAvoidTiles();
    if (game)
      for (MapObjectZib* other : game->getZibs())
        if (other != this) {
          searchMode |= 1;
          world->addAvoidTile(other->getTileX(), other->getTileY());
        }
  } else if (hasStateFlag(STATE_DRIVE_FIRST_LEG)) {
    searchMode = 6;
  } else {
    // The limit is 8 tiles, counted along both axes: 5 across and 4 down is worth the car, exactly
    // 8 in all is walked.
    bool longTrip = canDrive() && std::abs(x - dx) + std::abs(y - dy) > 0x1000000;
    searchMode = longTrip ? 2 : 8;
  }
  // The flag is read before the next line clears it, since it decides below whether the person
  // drives.
  bool secondLeg = hasStateFlag(STATE_DRIVE_FIRST_LEG);
  clearStateFlag(STATE_DRIVING | STATE_DRIVE_FIRST_LEG);
  path = world->pathfind(x, y, dx, dy, searchMode);
  ++pathPlans;
  if (town && searchMode == 2 && !secondLeg) {
    // Walk to the road first; the car waits there.
    for (int32_t i = 0; i + 1 < path.length; i += 2)
      if (world->getTileAttributes(path[i] >> 21, path[i + 1] >> 21) & ZibWorld::TILE_ROAD) {
        // The path is cut just behind the first road tile. If that is the third pair, i is 4 and 6
        // numbers are kept. When no road tile lies on the way the whole path is walked and no
        // second leg follows.
        midp::array<int32_t> cut(i + 2);
        for (int32_t k = 0; k < i + 2; ++k) cut[k] = path[k];
        path = cut;
        setStateFlag(STATE_DRIVE_FIRST_LEG);
        break;
      }
  }
  // A single tile is left and the point at its end is taken, so the person stays where it is
  // instead of walking onto it.
  if (failed && path.length == 2) {
    executeAction(10);
    return;
  }
  if (path.length == 0) {
    // An empty path has three outcomes. A blocked or distant goal cancels the action, no distance
    // at all completes the step, and up to one tile is walked straight with no path, which
    // arriveAtWaypoint then treats as the end.
    int32_t distance = std::abs(dx - x) + std::abs(dy - y);
    if (!world->isWalkableAt(dx, dy) || distance > kOneTile) {
      if (type == TYPE_PLAYER)
        ZLOG_INFO("MapObjectZib: no way from tile (%d, %d)%s to (%d, %d)%s", getTileX(), getTileY(),
                  world->isWalkableAt(x, y) ? "" : ", blocked,", dx >> 21, dy >> 21,
                  world->isWalkableAt(dx, dy) ? "" : ", blocked");
      cancelAction(false);
    } else if (distance == 0) {
      nextStep();
    } else {
      waypointX = dx;
      waypointY = dy;
      pathIndex = 0;
      setMode(MODE_WALKING);
    }
    return;
  }
  pathIndex = 0;
  waypointX = path[0];
  waypointY = path[1];
  startLeg();
  if (secondLeg) setStateFlag(STATE_DRIVING);
  setMode(MODE_WALKING);
}

bool MapObjectZib::occupy(MapObject* object) {
  if (object == this) {
    ZLOG_WARN("attempting to get occupied flag on self");
    return false;
  }
  // An object already held counts as success without taking a second point, so repeated calls from
  // goTo and arriveAtWaypoint leave one reservation.
  if (object && occupied == object) return true;
  // The old point is given up before the new one is sought, so a person whose attempt fails holds
  // nothing afterwards.
  releaseOccupied();
  if (!object) return true;
  if (!object->hasFreeUsePoint()) return false;
  int32_t point;
  // At a front door the side decides: point 0 for a person indoors, point 1 for one outdoors,
  // however near the other may be.
  if (object->getKind() == 15 && object->hasStateFlag(STATE_FRONT_DOOR)) {
    ZibWorld* world = getWorld();
    bool indoors = world && (world->getTileAttributes(getTileX(), getTileY()) & ZibWorld::TILE_INDOORS);
    point = indoors ? 0 : 1;
  } else {
    point = object->findBestUsePoint(x, y, true, this);
  }
  if (point < 0 || !object->takeUsePoint(point)) return false;
  occupied = object;
  occupiedPoint = point;
  return true;
}

bool MapObjectZib::occupy(MapObject* object, int32_t usePoint) {
  // Unlike the other overload this takes the new point before it releases the old one, so a
  // failure leaves the present reservation untouched.
  if (!object || object == this || !object->takeUsePoint(usePoint)) return false;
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
  // The person's own tile counts as reached without a search, because an empty route is read as
  // failure below.
  if ((px >> 21) == getTileX() && (py >> 21) == getTileY()) return true;
  midp::array<int32_t> route = world->pathfind(x, y, px, py, 0);
  return route.length > 0;
}

bool MapObjectZib::findPathTo(MapObject* goal, int32_t px, int32_t py) {
  ZibWorld* world = getWorld();
  if (!world) return false;
  if (goal) {
    int32_t point = goal->findBestUsePoint(x, y, false, this);
    if (point < 0) return false;
    int32_t p[2];
    goal->getUsePoint(p, point);
    px = p[0];
    py = p[1];
  }
  midp::array<int32_t> route = world->pathfind(x, y, px, py, 0);
  if (route.length > 0) return true;
  int32_t tx = ZibWorld::tileCenterX(px >> 21), ty = ZibWorld::tileCenterY(py >> 21);
  // The same allowance goTo makes for an empty path: a walkable tile centre at most one tile away
  // can be walked to directly. Both must agree, or a target reported as reachable would be
  // cancelled.
  return world->isWalkableAt(tx, ty) && std::abs(tx - x) + std::abs(ty - y) <= kOneTile;
}

bool MapObjectZib::canDrive() const {
  ZibState* sim = getZibState();
  ZibWorld* world = getWorld();
  if (!sim || slot < 0 || slot >= sim->getZibCount()) return false;
  int32_t career = sim->getCareer(slot);
  if (career >= 0 && (sim->getCareerWorkDays(career, sim->getCareerLevel(slot)) & 1)) return true;
  // A career whose work days value has its lowest bit set has already settled the matter for
  // anyone. Otherwise the player needs to own an item of the category with bit 2, and the others
  // need their data flag.
  if (slot == 0) {
    if (!world) return false;
    for (int32_t item = 0; item < world->getItemDefCount(); ++item)
      if ((world->getItemCategories(item) & 2) && sim->getItemCount(item) > 0) return true;
    return false;
  }
  return sim->hasZibDataFlag(slot, 1);
}

bool MapObjectZib::isInTileRect(int32_t x1, int32_t y1, int32_t w, int32_t h) const {
  // The rectangle reaches back from its last tile: x1 = 10 with w = 3 covers columns 8 to 10. The
  // waypoint counts too, so a tile that someone is about to enter is already taken as theirs.
  auto inside = [&](int32_t tx, int32_t ty) { return x1 - w < tx && tx <= x1 && y1 - h < ty && ty <= y1; };
  if (inside(getTileX(), getTileY())) return true;
  return mode == MODE_WALKING && inside(waypointX >> 21, waypointY >> 21);
}

void MapObjectZib::forgetObject(MapObject* object) {
  if (!object) return;
  // This has to be worked out before the pointers are cleared below. A target that was merely
  // queued does not count, so the running action goes on and just the queued one is dropped.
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
  if (queuedTarget == object) {
    queuedTarget = nullptr;
    queuedAction = -1;
  }
  if (needed && currentAction != 0) {
    // The action cannot go on without its object: it ends as cancelled, and a walk
    // towards the object stops where the person stands.
    setStateFlag(STATE_CANCELLED);
    // By now the references to the object are gone, so ending the step cannot reach it through
    // them.
    endStep(true);  // the person's own side of the step (need rates, performance) is undone
    resetPerformance();
    currentAction = 0;
    stepKind = 0;
    step = 0;
    path = midp::array<int32_t>();
    waypointX = x;
    waypointY = y;
    // A hidden or leaving person stays in that mode. It loses its action but does not reappear as
    // idle.
    if (mode != MODE_HIDDEN && mode != MODE_LEAVING) {
      mode = MODE_IDLE;
      modeTime = 0;
    }
  }
}
