#pragma once
// One thing placed on the shown map: furniture, buildings, effects and (through
// MapObjectZib) every person. It carries the type with its definition's kind and flags,
// the run-time state flags, a small state machine chosen by the kind, the 16.16
// position, facing and footprint written into the town's tile attributes, the use points
// persons reserve, wear and breakdown, and a 32-bit word kept per house slot in the
// simulation's object data. Objects without a model answer with their own position and
// their body animations count as ended at once.
#include <cstdint>
#include <cstdlib>

#include "game/assets/AnimInstance2D.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

class AppEngine;
class MapObjectZib;
class Room;
class SceneGame;
class ZibState;
class ZibWorld;
namespace midp {
class Graphics;
class Model;
class Node;
}

class MapObject : public midp::Object {
 public:
  // Run-time state flags.
  static constexpr int32_t STATE_STOP_ACTION = 0x2;
  static constexpr int32_t STATE_ON = 0x40;
  static constexpr int32_t STATE_LOOP = 0x80;
  static constexpr int32_t STATE_BROKEN = 0x100;
  static constexpr int32_t STATE_OUT_OF_SERVICE = 0x200;
  static constexpr int32_t STATE_FAST = 0x800;
  static constexpr int32_t STATE_SLOW = 0x1000;
  static constexpr int32_t STATE_HIDDEN = 0x2000;
  static constexpr int32_t STATE_TV_COMEDY = 0x4000;
  static constexpr int32_t STATE_TV_ACTION = 0x8000;
  static constexpr int32_t STATE_TALKED_TO = 0x10000;
  static constexpr int32_t STATE_FRONT_DOOR = 0x100000;
  static constexpr int32_t STATE_LAMP_AUTO = 0x200000;
  static constexpr int32_t STATE_CUE_FIRED = 0x400000;

  // Definition flags read here.
  static constexpr int32_t DEF_MARKER = 0x8;
  static constexpr int32_t DEF_NO_TILES = 0x10;
  static constexpr int32_t DEF_NO_PLACEMENT_TILES = 0x20;
  static constexpr int32_t DEF_NO_MODEL = 0x40;
  static constexpr int32_t DEF_BUILDING = 0x100;
  static constexpr int32_t DEF_PLAIN = 0x1000;
  static constexpr int32_t DEF_PERSON = 0x2000;
  static constexpr int32_t DEF_ALWAYS_IN_VIEW = 0x10000;
  static constexpr int32_t DEF_QUICK_CROP = 0x20000;
  static constexpr int32_t DEF_NO_EDIT_UNDER_WALL_ITEM = 0x80000;
  static constexpr int32_t DEF_SURFACE_ITEM = 0x100000;
  static constexpr int32_t DEF_WALL_MOUNTED = 0x200000;
  static constexpr int32_t DEF_SHARED = 0x800000;
  static constexpr int32_t DEF_PER_USE_POINT = 0x1000000;
  static constexpr int32_t DEF_BREAKABLE = 0x2000000;

  // Types named by the behaviours.
  static constexpr int32_t TYPE_PLAYER = 0;
  static constexpr int32_t TYPE_NPC = 1;
  static constexpr int32_t TYPE_TOWN = 4;
  static constexpr int32_t TYPE_WALKTO = 5;
  static constexpr int32_t TYPE_EFFECT_ANIM = 10;
  static constexpr int32_t TYPE_EFFECT_MONEY = 11;
  static constexpr int32_t TYPE_PUDDLE = 12;
  static constexpr int32_t TYPE_EFFECT_MODEL = 13;
  static constexpr int32_t TYPE_MARKER = 14;
  static constexpr int32_t TYPE_MARKER_DUMMY = 15;
  static constexpr int32_t TYPE_GARDEN_STAKE = 24;
  static constexpr int32_t TYPE_TRASHCAN = 128;
  static constexpr int32_t TYPE_WALLPHONE = 132;

  // Wear points past which a breakable object breaks down.
  static constexpr int32_t WEAR_LIMIT = 300;
  static constexpr int32_t WEAR_INTERVAL_MS = 8000;

  explicit MapObject(AppEngine* app);
  ~MapObject() override;
  midp::Class* getClass() override;

  // Copies the definition of the type from the town's catalogue, places the object and
  // enters the state its stored word gives; slot is the home slot, or the person index
  // of a map person, -1 none.
  virtual void init(int32_t type, int32_t x, int32_t elevation, int32_t y, int32_t facing, int32_t slot);
  virtual bool isIdle();
  // Per-frame: state time, wear, the kind's machine, effects that end themselves.
  virtual void update(int32_t dt);
  virtual void updateAnimation(int32_t dt);
  // A person finished an action on the object; answers whether it reacted specially.
  virtual bool onEvent(int32_t action, MapObject* actor);
  virtual int32_t getFacingAngle() const { return facingToAngle(facing); }
  bool isActive();

  // A use point is still free (an object held whole by one user has none).
  virtual bool canBeUsed() const { return hasFreeUsePoint(); }

  // ---- queries --------------------------------------------------------------------------
  int32_t getType() const { return type; }
  int32_t getSlot() const { return slot; }
  void setSlot(int32_t s) { slot = s; }
  int32_t getX() const { return x; }
  int32_t getY() const { return y; }
  int32_t getElevation() const { return elevation; }
  int32_t getTileX() const { return x >> 21; }
  int32_t getTileY() const { return y >> 21; }
  int32_t getFacing() const { return facing; }
  int32_t getKind() const { return kind; }
  // The display name; a town building names its inhabitants (runtime text -10).
  int32_t getNameTextId() const;
  int32_t getFootprintWidth() const { return footprintWidth; }
  int32_t getFootprintDepth() const { return footprintDepth; }
  bool hasDefFlag(int32_t bits) const { return (defFlags & static_cast<uint32_t>(bits)) != 0; }
  void addDefFlag(int32_t bits) { defFlags |= static_cast<uint32_t>(bits); }
  bool hasStateFlag(int32_t bits) const { return (stateFlags & static_cast<uint32_t>(bits)) != 0; }
  void setStateFlag(int32_t bits) { stateFlags |= static_cast<uint32_t>(bits); }
  void clearStateFlag(int32_t bits) { stateFlags &= ~static_cast<uint32_t>(bits); }
  void setStateFlagTo(int32_t bits, bool on);
  int32_t getState() const { return state; }
  int32_t getStateTime() const { return stateTime; }
  int32_t getWear() const { return wear; }
  uint32_t getOccupancy() const { return occupancy; }
  void setOccupancy(uint32_t bits) { occupancy = bits; }
  bool isInView() const { return inView; }
  void setInView(bool v) { inView = v || hasDefFlag(DEF_ALWAYS_IN_VIEW); }
  bool isHidden() const { return hasStateFlag(STATE_HIDDEN); }
  MapObject* getParent() const { return parent; }
  void setParent(MapObject* p) { parent = p; }
  int32_t getAmount() const { return amount; }
  int32_t getSoundHandle() const { return soundHandle; }
  int32_t getEffectModelId() const { return effectModelId; }
  int32_t getModelOffsetX() const { return modelOffsetX; }
  int32_t getModelOffsetY() const { return modelOffsetY; }
  Room* getRoom() const;
  int32_t getRoomIndex() const;
  ZibState* getZibState() const;
  ZibWorld* getWorld() const;
  SceneGame* getScene() const;
  // The object is on the scene's map (placed and not yet removed).
  bool isOnMap() const { return onMap; }

  // ---- changes --------------------------------------------------------------------------
  void setPosition(int32_t nx, int32_t ny) {
    x = nx;
    y = ny;
  }
  void setPosition(int32_t nx, int32_t nElevation, int32_t ny) {
    x = nx;
    elevation = nElevation;
    y = ny;
  }
  void setFacing(int32_t f) { facing = f; }
  void hide();
  void show() { clearStateFlag(STATE_HIDDEN); }
  // Moves the object, keeping a lit lamp counted in the room it stands in.
  void relocate(int32_t nx, int32_t nElevation, int32_t ny, int32_t nFacing);
  // Takes the object off the map: breakdown effects, the lamp count, then the scene.
  void removeFromScene();
  // Wall items follow their wall: a kind-32 object is hidden while its wall is down.
  void setWallVisible(bool visible);
  void setWallShown(int32_t level) { setWallVisible(level >= 65536); }
  // Shows one of the state nodes 1100 (lit), 1101 (off), 1107 (no wall) and 1108 (on its
  // wall) of model 0 and hides the other three.
  void showStateNode(int32_t node);
  bool isModelNodeVisible(int32_t node) const;

  // ---- use points -----------------------------------------------------------------------
  int32_t getUsePointCount() const;
  // Tile centre (x, y) of use point i.
  void getUsePoint(int32_t out[2], int32_t i) const;
  int32_t findBestUsePoint(int32_t px, int32_t py, bool onlyFree, MapObjectZib* zib) const;
  bool takeUsePoint(int32_t i);
  void releaseUsePoint(int32_t i);
  bool isUnoccupied() const;
  bool hasFreeUsePoint() const;
  bool isUsePointFree(int32_t i) const { return (occupancy & (1u << (i & 31))) == 0; }

  // ---- placement ------------------------------------------------------------------------
  void setOnMap(bool place);
  int32_t nextAllowedFacing();
  bool canRotate() { return nextAllowedFacing() != facing; }
  void rotateToNextFacing();
  // The build-mode option list (text ids): in use, or rotate / move / sell.
  void buildEditMenu(midp::array<int32_t>& list);
  bool isInUse() const;
  bool canMove();
  bool canSell() const;
  bool hasWallSupport() const;
  void spawnFootprintMarkers(int32_t w, int32_t d, int32_t mask);
  void setupBlueprint(int32_t w, int32_t d, int32_t mask) { spawnFootprintMarkers(w, d, mask); }
  bool isInFootprint(int32_t tileX, int32_t tileY) const;
  bool isInTileRect(int32_t tileX, int32_t tileY) const { return isInFootprint(tileX, tileY); }

  // ---- body animation ---------------------------------------------------------------------
  // A clock over the animation's stretch of the 3D animation table: an animation the table
  // does not hold has ended at once. Looping ones play while their length is not zero.
  void playBodyAnim(int32_t id, bool loop);
  // Stands the body animation at its end and stops it.
  void freezeBodyAnim();
  bool isBodyAnimPlaying() const {
    return bodyAnim >= 0 && bodyAnimLength > 0 && (bodyAnimLoop || bodyAnimTime < bodyAnimLength);
  }
  int32_t getBodyAnim() const { return bodyAnim; }
  int32_t getBodyAnimElapsed() const { return bodyAnimTime; }
  void setBodyAnimElapsed(int32_t ms) {
    bodyAnimTime = ms;
    showBodyAnim();
  }
  // Poses model 0 at the body animation's clock (its player restarted on the animation
  // when the model was rebuilt or the animation changed); nothing without a model.
  void showBodyAnim();
  static int32_t getAnimLength(AppEngine* app, int32_t id);

  // ---- models ---------------------------------------------------------------------------
  // 0 the main model, 1 an attached effect model (a billboard), 2 the player's marker.
  static constexpr int32_t MODEL_SLOTS = 3;
  midp::Model* getModel() const { return getModelAt(0); }
  midp::Model* getModelAt(int32_t i) const;
  // Makes model i when missing; its root hangs in the world's object group.
  midp::Model* getOrCreateModel(int32_t i);
  // Takes every model out of the world's scene and lets it go.
  void releaseModels();
  // Model 0 shows the node (a town building of the scene file), then the models are placed.
  void attachNode(midp::Node* node);
  // Places the models at the object (model 1 turned to the camera), shown while in view
  // and not hidden.
  virtual void updateModelTransforms();
  // Degrees added to the facing angle so a furniture model's front meets its use points.
  float getModelFrontTurn() const;
  // The facing (0 to 3) of the object's front, the side its first use point lies on.
  int32_t getFrontFacing() const;
  // Tints the models with the light of their room (doors and windows inside and out).
  virtual void updateLight();

  // ---- held object, effect model and crops ----------------------------------------------
  // Model 0 holds object model `modelId` (-1 none): a person's cup or book, the bath's water,
  // a stereo's notes, a crop plot's plants (model 0 is made for it when the type has none).
  // Its held player plays `anim` (looping while STATE_LOOP is set); frozen, it stands at the
  // animation's end. A new held object drops the crops that hung on the old one.
  void setHeldObject(int32_t modelId, int32_t anim, bool freeze);
  int32_t getHeldModelId() const { return heldModel; }
  int32_t getHeldAnimId() const { return heldAnim; }
  bool isHeldAnimPlaying() const;
  // Model 1 shows effect model `modelId` playing `anim` looped (running water, flies); -1
  // lets it go.
  void setEffectModel(int32_t modelId, int32_t anim);
  // The crop models of a plot: crop i hangs under node 4200 + i of model 0 (the plant).
  static constexpr int32_t PLANT_SLOTS = 6;
  midp::Model* getPlantModel(int32_t i) const;
  static int32_t getCropModelOfCrop(int32_t cropType);
  // Makes the missing crop models of the plot's crop type and starts their animations.
  void showCrops();
  void clearCrops();

  // ---- points of the model (the object's own position without one) ---------------------
  void getAttachPoint(int32_t out[3], int32_t i) const;
  int32_t getAttachPointCount() const;
  void getEffectPoint(int32_t out[3], int32_t i) const;
  int32_t getEffectPointCount() const;
  // The points a tap is measured against: the model's points, as the attach points.
  virtual int32_t getPickPointCount() const { return getAttachPointCount(); }
  virtual void getPickPoint(int32_t out[3], int32_t i) const { getAttachPoint(out, i); }

  // ---- geometry -------------------------------------------------------------------------
  static int32_t facingToAngle(int32_t facing);
  // The facing of a direction by its larger axis and that axis's sign (along y on a tie);
  // defined here so that the world's set-up uses the same rule.
  static int32_t directionToFacing(int32_t dx, int32_t dy) {
    if (std::abs(dx) > std::abs(dy)) return dx < 0 ? 2 : 0;
    return dy < 0 ? 3 : 1;
  }
  static int32_t directionToFacing8(int32_t dx, int32_t dy);
  static int32_t rotateVecX(int32_t vx, int32_t vy, int32_t facing);
  static int32_t rotateVecY(int32_t vx, int32_t vy, int32_t facing);
  void faceDirection(int32_t dx, int32_t dy);
  void faceTowards(const MapObject* object);
  bool isInFrontOf(const MapObject* other) const;

  // ---- persistent word ------------------------------------------------------------------
  void savePersistentState();
  int32_t computePersistentWord() const;

  // ---- behaviours by kind ---------------------------------------------------------------
  void setState(int32_t s);
  void switchOn() { switchTo(true); }
  void switchOff() { switchTo(false); }
  void setSwitchedOn(bool on);
  void updateFromRoomLight();
  void addWear(int32_t points);
  void breakDown();
  void clearBroken();
  bool isQuickCrop() const { return hasDefFlag(DEF_QUICK_CROP); }
  void startBasin();
  void stopBasin() { setState(0); }
  void fillBath();
  void drainBath();
  bool isStateTwo() const { return state == 2; }
  // The house flag a night in this bed marks in another family's house: a bed for two
  // (two use points) 1024, a single bed 512.
  int32_t getBedFlag() const { return getUsePointCount() > 1 ? 1024 : 512; }
  void startCoffee() { setState(2); }
  void stopCoffee() { setState(0); }
  void openDoorFor(MapObject* zib);
  void closeDoor();
  void openUnlessOpen();
  void closeAndWear();
  void setStateOpening() { setState(2); }
  void setStateClosing() { setState(3); }
  void openShowerDoor() {
    clearStateFlag(STATE_LOOP);
    playBodyAnim(262, false);
  }
  void closeShowerDoor() {
    clearStateFlag(STATE_LOOP);
    playBodyAnim(263, false);
  }
  void startShower();
  void stopShower();
  void startStove() { setState(1); }
  void stopStove() { setState(0); }
  void kickOver(MapObject* kicker);
  void tvSwitchToAction() { tvSwitchChannel(STATE_TV_ACTION, STATE_TV_COMEDY); }
  void tvSwitchToComedy() { tvSwitchChannel(STATE_TV_COMEDY, STATE_TV_ACTION); }
  void plantSeed(int32_t seedItem);
  void tendPlant();
  // Answers the number of crops taken (0 when the plot had no crop).
  int32_t harvest();
  void uproot();
  static int32_t getCropTypeOfSeed(int32_t seedItem);
  static int32_t getHarvestItemOfCrop(int32_t cropType);
  int32_t getPlantCount() const { return 6; }
  void playEffectAnimOnce(int32_t id);
  void initEffectModel(int32_t modelId, int32_t animId);
  void setMoneyAmount(int32_t money);
  // Removes the breakdown effects (effect models 7) standing over this object.
  void removeBreakdownEffects();

  // ---- effect animation 0: the 2D animation painted over the object ---------------------
  void playEffectAnim(int32_t id, bool loop);
  void stopEffectAnim() { effectAnim.setPlaying(false); }
  // The playing animation's id, -1 once it has stopped.
  int32_t getEffectAnimId() const { return effectAnim.isPlaying() ? effectAnim.getAnimation() : -1; }
  int32_t getEffectAnimFrame() const { return effectAnim.getFrame(); }
  // Advances the animation by dt at the object's speed; true when its frame changed. An
  // animation the loaded 2D data does not hold has ended at once. A broken object makes a
  // spark at each new frame.
  bool updateEffectAnim(int32_t dt);
  // An effect model of sparks at the model's node 1080 + frame of the breakdown animation.
  void spawnBreakdownEffect();
  // The 2D overlay, drawn after the 3D pass: the amount of a money effect, the animation of
  // an animation effect.
  virtual void paintOverlay(midp::Graphics* g);

 protected:
  void switchTo(bool on);
  void switchState(bool on, bool wearIt);
  void enterState(int32_t s);
  void tvSwitchChannel(int32_t set, int32_t clear);
  void changeType(int32_t newType);
  void moveTrashcan(int32_t sign);
  bool isPlayerHomeShown() const;
  void playObjectSound(int32_t sound, bool keepHandle);
  void stopObjectSound();
  // The time step of the object's animations: 1.25 or 0.75 times dt with the speed flags.
  int32_t scaledStep(int32_t dt) const;
  // Makes crop model i when missing and starts its growing animation afresh.
  void showCrop(int32_t i);
  // Makes crop model i under its node of the plot's model when missing.
  void makeCrop(int32_t i);
  void noteOverlay(const char* what, int32_t value);
  // Model 0 from the type's model id (none for markers, persons and model-less types).
  void assembleObjectModel();

  AppEngine* app;
  int32_t type = -1;
  int32_t slot = -1;
  int32_t nameId = 0;
  int32_t kind = 0;
  uint32_t defFlags = 0;
  uint32_t stateFlags = 0;
  int32_t state = 0;
  int32_t stateTime = 0;
  int32_t x = 0, elevation = 0, y = 0;
  int32_t facing = 0;
  int32_t footprintWidth = 1, footprintDepth = 1;
  bool inView = false;
  bool onMap = false;
  int32_t wear = 0;
  int32_t wearTimer = 0;
  MapObject* parent = nullptr;  // markers only; the scene drops markers before their object
  uint32_t occupancy = 0;
  int32_t soundHandle = -1;
  int32_t amount = 0;
  int32_t effectModelId = -1;
  midp::AnimInstance2D effectAnim;
  bool overlayNoted = false;
  int32_t modelOffsetX = 0, modelOffsetY = 0;
  // Body animation requested last (id, -1 none) and whether it is frozen at its end.
  int32_t bodyAnim = -1;
  int32_t bodyAnimTime = 0, bodyAnimLength = 0;
  bool bodyAnimLoop = false;
  int32_t heldModel = -1;
  int32_t heldAnim = -1;
  midp::ReferenceCountedPointer<midp::Model> models[MODEL_SLOTS];
  midp::ReferenceCountedPointer<midp::Model> plantModels[PLANT_SLOTS];
  // Model 1's content and animation (-1 none).
  int32_t attachedEffectModel = -1;
};
