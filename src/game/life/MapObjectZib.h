#pragma once
// A person on the map: its mode (idle, posture change, walking, performing, waiting,
// hidden, leaving), the tile path it walks, the use point it holds, the action it
// performs, its posture and the objects it holds on to (the seat of its posture, the
// target of its action, the object it occupies, the target of a queued action). When
// one of those objects leaves the map the scene tells every person, which drops it and
// gives up the action that needed it.
#include "game/life/MapObject.h"

class MapObjectZib : public MapObject {
 public:
  enum Mode : int32_t {
    MODE_NONE = 0,
    MODE_IDLE = 1,
    MODE_POSTURE = 2,
    MODE_WALKING = 3,
    MODE_PERFORMING = 4,
    MODE_APPROACHING = 5,
    MODE_WAITING_FOR_POINT = 6,
    MODE_WAITING_FOR_PARTNER = 7,
    MODE_HIDDEN = 8,
    MODE_LEAVING = 9,
  };
  // Run-time flags of a walking person.
  static constexpr int32_t STATE_CANCELLED = 0x4;
  static constexpr int32_t STATE_KNOCKING = 0x10;
  static constexpr int32_t STATE_ALLOWED_IN = 0x20;
  static constexpr int32_t STATE_DRIVING = 0x1000000;
  static constexpr int32_t STATE_DRIVE_FIRST_LEG = 0x2000000;
  // Axis speeds in 16.16 units per ms (about two tiles a second at home).
  static constexpr int32_t WALK_SPEED = 4170, WALK_SPEED_TOWN = 8340;
  static constexpr int32_t WALK_SPEED_FAST = 5560, WALK_SPEED_FAST_TOWN = 11120;
  static constexpr int32_t WALK_SPEED_SLOW = 2780, WALK_SPEED_SLOW_TOWN = 5560;
  static constexpr int32_t DRIVE_SPEED = 14826;
  // How long a person waits for a taken use point before giving up.
  static constexpr int32_t USE_POINT_WAIT_MS = 4000;
  static constexpr int32_t ACTION_IDLE = 0, ACTION_WALKTO = 111, ACTION_BARGEIN = 163;

  static constexpr int32_t STATE_WITNESSING = 0x8;
  static constexpr int32_t STATE_SLOPPY_NOTICED = 0x40000;
  static constexpr int32_t STATE_LYING_REVERSED = 0x80000;
  static constexpr int32_t STATE_SHOWER_DOOR = 0x800000;
  static constexpr int32_t ACTION_LISTEN = 2, ACTION_BLADDERTENSION = 3, ACTION_BLADDERFAILURE = 4;
  static constexpr int32_t ACTION_PASSOUT = 9, ACTION_BLADDEREXPLOSION = 10, ACTION_NAP = 128;
  static constexpr int32_t ACTION_KNOCK = 162, ACTION_GOTOWORK = 170;
  // Action flag bits read here.
  static constexpr int32_t ACTION_FLAG_TRACKED = 0x1, ACTION_FLAG_PAIRED = 0x2, ACTION_FLAG_IDLE = 0x4;
  static constexpr int32_t ACTION_FLAG_PARTNER_GOES_ON = 0x100000, ACTION_FLAG_INAPPROPRIATE = 0x200000;
  // Wants.
  static constexpr int32_t WANT_WORK = 0x2, WANT_COMPANY = 0x40, WANT_LEAVE = 0x200, WANT_KNOCKED = 0x400;
  static constexpr int32_t WANT_OBJECTS = 0xBC;
  // How often an idle person decides what to do next, and how long a pair lasts.
  static constexpr int32_t AUTONOMY_INTERVAL_MS = 2501;
  static constexpr int32_t PAIR_MS = 20000, SOCIAL_COOLDOWN_MS = 20000, KNOCK_WAIT_MS = 30001;

  explicit MapObjectZib(AppEngine* app);
  midp::Class* getClass() override;
  void init(int32_t type, int32_t x, int32_t elevation, int32_t y, int32_t facing, int32_t slot) override;
  // The current action counts as idle (IDLE and the idle moods).
  bool isIdle() override;
  bool onEvent(int32_t action, MapObject* actor) override;
  void update(int32_t dt) override;
  int32_t getFacingAngle() const override { return facingAngle; }
  // The player's marker floats above the head, turned to the camera.
  void updateModelTransforms() override;
  // The room's light, and on the town map the car's headlamps while the lights are on.
  void updateLight() override;
  // In a house a person is also picked at its hips and its head as drawn, which a seat or a
  // bed carries away from the point the person stands on.
  int32_t getPickPointCount() const override;
  void getPickPoint(int32_t out[3], int32_t i) const override;

  int32_t getPersonIndex() const { return slot; }
  int32_t getBodyType() const { return bodyType; }
  int32_t getMode() const { return mode; }
  int32_t getModeTime() const { return modeTime; }
  void setMode(int32_t m);

  // ---- actions ---------------------------------------------------------------------------
  int32_t getCurrentAction() const { return currentAction; }
  void setCurrentAction(int32_t action) { currentAction = action; }
  int32_t getStepKind() const { return stepKind; }
  int32_t getParam1() const { return param1; }
  int32_t getParam2() const { return param2; }
  // Starts the action on the target (null: none) with its two parameters: the person
  // reserves the target's use point and goes there; on arrival the action completes.
  void startAction(int32_t action, MapObject* target, int32_t p1, int32_t p2);
  void startActionOn(int32_t action, MapObject* target) { startAction(action, target, 0, 0); }
  // Runs one step of the given kind; a kind without a handler leaves the person as it is.
  void executeAction(int32_t kind);
  // Ends the running step; interrupted steps do not lead on to the next.
  void endStep(bool interrupted);
  void nextStep() { endStep(false); }
  // Gives up the action; the player sees why unless silent.
  void cancelAction(bool silent);
  // A stop request: the action ends at the next point where it can.
  void finishAction();
  // The action ended: the target hears of it and the person goes idle, or starts the
  // queued action.
  void completeAction();
  int32_t getQueuedAction() const { return queuedAction; }
  void queueAction(int32_t action, MapObject* target, int32_t p1, int32_t p2);
  // Starts at once when the person is idle, walking or waiting; otherwise queues it.
  void requestAction(int32_t action, MapObject* target, int32_t p1, int32_t p2);
  bool canStartNow();
  int32_t getStep() const { return step; }
  int32_t getDuration() const { return duration; }
  // Performs a posture animation index (-1: the action's own) for d ms, or until game
  // minute d when gameTime, or until the animation ends when d < 0; bubble -1 none.
  void playAction(int32_t anim, int32_t d, int32_t bubble = -1, bool rise = false, bool gameTime = false);
  void resetPerformance();
  int32_t getPerformAnim() const { return performAnim; }
  int32_t getBubbleAnim() const { return bubbleAnim; }
  int32_t getTopicSprite() const { return topicSprite; }
  // Step handlers with their own checks.
  void payForAction();
  void checkCanLeave();
  void checkBuffs();
  void plantSeedStep();
  void tendStep();
  void goToSleep(int32_t kind);
  // Whether the player's sleep `action` (126 or 127), ordered now (or, `inBed`, begun now),
  // would reach the night's jump and leave it starving; and the refusal that says so (the
  // hungry card, and the player goes for food).
  bool sleepWouldStarve(int32_t action, bool inBed) const;
  void refuseSleepForHunger();
  // Whether the money pays for the fridge's snack: free will goes for food only then, so an
  // ordered sleep is refused for hunger (or a night ended by it) only then too; a broke
  // player sleeps hungry.
  bool canPayForSnack() const;
  bool isLeaving() const { return stepKind == 27; }
  bool isAvailable() { return mode == MODE_IDLE && isIdle(); }
  // Idle, or resting where its action has left it: relaxing on a sofa or sitting lasts until
  // the next order, with nothing more to do meanwhile.
  bool isAtRest() { return isIdle() || (mode == MODE_IDLE && stepKind == 0); }
  void stopAction() { finishAction(); }
  bool isAtWork() const { return currentAction == ACTION_GOTOWORK && mode == MODE_HIDDEN; }

  // ---- postures --------------------------------------------------------------------------
  int32_t getTargetPosture() const { return targetPosture; }
  // One transition from the posture towards the target posture.
  void changePosture();
  // The target posture of a posture step (kinds 31-44).
  void autoSit(int32_t kind);
  // Lies down in the bed (or on the sofa) at once and naps there.
  void sleep(MapObject* bed);
  void playPostureAnim(int32_t index);
  // Plays the posture animation now playing again from its start (a new body or model).
  void replayPostureAnim();
  int32_t getPostureAnim() const { return postureAnim; }
  // The outfit the model wears: the bathing one while changed for the bath or shower.
  bool isInBathingOutfit() const { return bathingOutfit; }
  int32_t getModelRebuildCount() const { return modelRebuilds; }
  // On the town map the figure is built again with the vehicle the player now has (a car
  // bought or sold, a career taken or left); elsewhere nothing changes.
  void rebuildTownFigure();

  // ---- talk, voices, cues, bubbles -------------------------------------------------------
  void talk(int32_t action, int32_t kind);
  void playVoice(int32_t action, int32_t px, int32_t pElevation, int32_t py);
  void playActionCues();
  // Effect animation 0: the bubble (or posture effect) over the head.
  int32_t getEffectAnim() const { return getEffectAnimId(); }
  bool isEffectAnimPlaying() const { return getEffectAnimId() >= 0; }
  // Bubbles, relationship icons, the talk topic and posture effects over the head.
  void paintOverlay(midp::Graphics* g) override;
  // The overlay's anchor rises by up to 10 units while a rising bubble's time runs out.
  int32_t getBubbleRiseOffset() const;

  // ---- autonomy and social ---------------------------------------------------------------
  void chooseAutonomousAction();
  bool tryStartSocial();
  bool canSocializeWith(MapObjectZib* other);
  void pairWith(MapObjectZib* partner);
  void dissolvePair();
  void unpairFrom(MapObjectZib* other);
  MapObjectZib* getPartner() const;
  int32_t getPartnerSlot() const { return partnerSlot; }
  int32_t getSocialCooldown() const { return socialCooldown; }
  bool reactToEvent(int32_t event, MapObject* actor, MapObject* target);
  bool romance(int32_t event, MapObject* actor, MapObject* target) { return reactToEvent(event, actor, target); }
  void addWants(int32_t bits) { wants |= bits; }
  void clearWants() { wants = 0; }
  void clearWant(int32_t bits) { wants &= ~bits; }
  int32_t getWants() const { return wants; }
  void wakeUp();
  // The number of actions this person completed (not cancelled) since it was placed.
  int32_t getCompletedActionCount() const { return completedActions; }

  int32_t getPosture() const { return posture; }
  void setPosture(int32_t p) { posture = p; }
  // The object the posture uses (a seat or a bed), null when none.
  MapObject* getSeat() const { return seat; }
  void setSeat(MapObject* object) { seat = object; }
  MapObject* getTarget() const { return target; }
  MapObject* getActionTarget() const { return target; }
  void setTarget(MapObject* object) { target = object; }
  // The object whose use point the person holds, and which point.
  MapObject* getOccupiedObject() const { return occupied; }
  int32_t getOccupiedUsePoint() const { return occupiedPoint; }
  // Reserves a use point of the object (releasing any other); a null object only
  // releases. False when the object has no free point for this person.
  bool occupy(MapObject* object);
  // Takes the given use point of the object; false when it is not free.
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
  // The person's action ended because its target went away or could not go on.
  bool wasCancelled() const { return hasStateFlag(STATE_CANCELLED); }

  // A buff of the player started or ended: slower (4, 5, 7), faster (6), smelly (9).
  void applyBuffEffect(int32_t buff);
  void removeBuffEffect(int32_t buff);
  static constexpr int32_t STATE_SMELLY = 0x400;

  // ---- walking ---------------------------------------------------------------------------
  // Goes to a use point of the target, or without one to the tile of (x, y).
  void goTo(MapObject* target, int32_t x, int32_t y);
  // Whether the person can get to the target's best use point, or to (x, y), now.
  bool findPathTo(MapObject* target, int32_t x, int32_t y);
  // Moves the person, keeping the occupant counts of the rooms it leaves and enters.
  void setPositionAndFacing(int32_t nx, int32_t nElevation, int32_t ny, int32_t nFacing);
  void snapFacingAngle() { facingAngle = facingToAngle(facing); }
  // The person uses a car on the town map.
  bool canDrive() const;
  // The person's tile, or while walking its waypoint's tile, lies in the w x h tiles
  // that end at (x1, y1).
  bool isInTileRect(int32_t x1, int32_t y1, int32_t w, int32_t h) const;
  int32_t getWaypointX() const { return waypointX; }
  int32_t getWaypointY() const { return waypointY; }
  // Tile-centre pairs still to walk, the one walked to now included.
  int32_t getRemainingPathPairs() const { return path.length / 2 - pathIndex; }
  // How many times a path was planned (walk starts and re-plans).
  int32_t getPathPlanCount() const { return pathPlans; }
  // Leaves the room the person stands in (it is taken off the map).
  void leaveRoom();

 private:
  void enterPerforming();
  void updatePerforming(int32_t dt);
  void updatePosture(int32_t dt);
  void updateIdle(int32_t dt);
  void updateApproaching(int32_t dt);
  void updateWaitingForPartner(int32_t dt);
  void updateHidden(int32_t dt);
  void beginPosture(int32_t goal);
  void takeSeatTransition(int32_t& anim);
  void standUpTransition(int32_t& anim);
  // Lying on a sofa: along its length on the seat behind the use point, and back.
  void lieAlongSofa();
  void sitUpFromSofa();
  void finishPostureStep();
  void rebuildModel();
  // Model 0: the person in the outfit of the moment, or the town figure and car.
  void assembleZibModel();
  void playEffect(int32_t anim, bool loop) { playEffectAnim(anim, loop); }
  void stopEffect() { stopEffectAnim(); }
  void reactToSmellyPartner(MapObjectZib* partner);
  bool isPlayerInOtherHouse() const;
  // An action that cooks before it looks for a seat (a meal) and would find none now.
  bool mealFindsNoSeat();
  int32_t actionFlags(int32_t action) const;
  void setNeedRateOf(int32_t need, int32_t rate);
  void updateFacing(int32_t dt);
  void updateWalking(int32_t dt);
  void updateWaitingForPoint(int32_t dt);
  void arriveAtWaypoint();
  void startLeg();
  bool isTownMap() const;
  void setBodyType(int32_t body);
  void useDoorBetween(int32_t oldAttributes, int32_t newAttributes);

  int32_t bodyType = -1;
  int32_t postureAnim = 1;
  int32_t mode = MODE_NONE;
  int32_t modeTime = 0;
  int32_t facingAngle = 0;
  int32_t currentAction = 0;
  int32_t step = 0;
  int32_t stepKind = 0;
  int32_t param1 = 0, param2 = 0;
  int32_t queuedAction = -1, queuedParam1 = 0, queuedParam2 = 0;
  int32_t posture = 0, targetPosture = 0;
  // The performance of mode 4.
  int32_t performAnim = -1, duration = 0, bubbleAnim = -1, topicSprite = -1;
  bool timed = true, gameTimeEnd = false, bubbleRise = false;
  bool bathingOutfit = false;
  int32_t modelRebuilds = 0;
  int32_t wants = 0, autonomyTimer = 0;
  // The running action was chosen by the person's own free will, not ordered: a way it
  // cannot find is not told to the player, whose free will would try it again and again.
  bool choosingFreely = false, actingFreely = false;
  // Plain pointers: the scene clears them through forgetObject before it releases an
  // object, so none outlives its object.
  MapObject* seat = nullptr;
  MapObject* target = nullptr;
  MapObject* occupied = nullptr;
  int32_t occupiedPoint = -1;
  MapObject* queuedTarget = nullptr;
  int32_t waypointX = 0, waypointY = 0;
  midp::array<int32_t> path;
  int32_t pathIndex = 0;
  int32_t targetX = 0, targetY = 0;
  int32_t partnerSlot = -1, pairTimer = 0, socialCooldown = -1;
  int32_t roomIndex = -1;
  bool inRoom = false;
  int32_t completedActions = 0;
  int32_t pathPlans = 0;
};
