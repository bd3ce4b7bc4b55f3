// The state machines of map objects chosen by their kind: doors, lamps, televisions,
// basins, baths, showers, trash cans, gardens, puddles and effects; switching, wear and
// breakdown; the objects' reactions to actions persons finish on them. Without a model
// the body and held animations end as soon as they start, so timed states move on at
// the next update.
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/assets/SoundManager.h"
#include "game/life/MapObject.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/Room.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/VectorSE.h"

namespace {
// The four five-entry tables are parallel: index i means the same crop in each. Seed item 5 sits
// at index 1, so it gives crop type 28, harvest item 11 and crop model 13. A new crop needs an
// entry in every table and a higher bound in the three lookup loops.
constexpr int32_t kSeedItems[5] = {4, 5, 6, 7, 8};
constexpr int32_t kCropTypes[5] = {25, 28, 26, 29, 27};
constexpr int32_t kHarvestItems[5] = {10, 11, 12, 14, 18};
constexpr int32_t kCropModels[5] = {12, 13, 14, 15, 16};
constexpr int32_t kGoalGrowSomething = 31;
}  // namespace

// Linear search by value; an unknown seed logs a warning and gives -1, which plantSeed takes as a
// refusal and leaves the plot untouched.
int32_t MapObject::getCropTypeOfSeed(int32_t seedItem) {
  for (int32_t i = 0; i < 5; ++i)
    if (kSeedItems[i] == seedItem) return kCropTypes[i];
  ZLOG_WARN("invalid seed type %d", seedItem);
  return -1;
}

int32_t MapObject::getHarvestItemOfCrop(int32_t cropType) {
  for (int32_t i = 0; i < 5; ++i)
    if (kCropTypes[i] == cropType) return kHarvestItems[i];
  ZLOG_WARN("invalid plant type %d", cropType);
  return -1;
}

// Unlike the two lookups above, a type that is no crop gives -1 without a warning.
int32_t MapObject::getCropModelOfCrop(int32_t cropType) {
  for (int32_t i = 0; i < 5; ++i)
    if (kCropTypes[i] == cropType) return kCropModels[i];
  return -1;
}

// A one-shot sound goes through the scene; a kept sound (the television, the shower's
// water) loops at the object until the object stops it by its handle.
void MapObject::playObjectSound(int32_t sound, bool keepHandle) {
  SceneGame* game = getScene();
  if (!keepHandle) {
    if (game) game->playSound(sound);
    return;
  }
  midp::SoundManager* sounds = app ? app->getSoundManager() : nullptr;
  // There is one handle per object and it is overwritten here, so a loop that is still playing has
  // to be stopped first or it can no longer be reached. The 16.16 position becomes world units for
  // the sound manager.
  soundHandle = sounds ? sounds->playAt(sound, static_cast<float>(x) / 65536.0f, static_cast<float>(elevation) / 65536.0f,
                                        static_cast<float>(y) / 65536.0f)
                       : -1;
  if (sounds && soundHandle >= 0) sounds->setLoopCount(soundHandle, -1);
}

void MapObject::stopObjectSound() {
  // -1 means no kept sound, so stopping twice does nothing the second time.
  if (soundHandle == -1) return;
  if (midp::SoundManager* sounds = app ? app->getSoundManager() : nullptr) sounds->stop(soundHandle);
  if (SceneGame* game = getScene()) game->stopObjectSound(soundHandle);
  soundHandle = -1;
}

// Entry actions of a state, run before the state is stored (the trash can compares with
// the state it leaves).
void MapObject::enterState(int32_t s) {
  // A state outside 0 to last is logged and replaced by 0, so the kinds that use this check fall
  // back to their resting state.
  auto checked = [&](int32_t last, const char* what) {
    if (s < 0 || s > last) {
      ZLOG_WARN("invalid state for %s: %d", what, s);
      return 0;
    }
    return s;
  };
  switch (kind) {
    case 3:
      clearStateFlag(STATE_LOOP);
      playBodyAnim(248, false);
      if (s == 1) freezeBodyAnim();  // spread out
      break;
    case 4:
    case 25:
      s = checked(1, kind == 4 ? "basin" : "shower");
      effectModelId = s == 1 ? 8 : -1;
      setEffectModel(effectModelId, 249);  // running water
      break;
    case 5:
      s = checked(3, "bath");
      // STATE_LOOP has to be right before setHeldObject, because the held player loops by that
      // flag. State 2 runs the water in (258), 1 is the full bath (257, looped), 3 runs it out
      // (259) and 0 drops the held water.
      setStateFlagTo(STATE_LOOP, s == 1);
      setHeldObject(s == 0 ? -1 : 6, s == 1 ? 257 : (s == 2 ? 258 : 259), false);
      break;
    case 15:
      clearStateFlag(STATE_LOOP);
      // STATE_ON changes only in the resting states: a door that is opening does not have it yet,
      // and one that is closing keeps it until it reaches state 0.
      if (s == 0) clearStateFlag(STATE_ON);
      if (s == 1) setStateFlag(STATE_ON);
      // Open and opening share animation 264, closed and closing share 265. The resting states
      // jump to the end of theirs, so a door entering state 1 directly looks the same as one that
      // swung open.
      playBodyAnim((s == 1 || s == 2) ? 264 : 265, false);
      if (s == 0 || s == 1) freezeBodyAnim();
      if (hasStateFlag(STATE_FRONT_DOOR) && (s == 2 || s == 3)) playObjectSound(s == 2 ? 67 : 68, false);
      break;
    case 17:
      clearStateFlag(STATE_LOOP);
      playBodyAnim((s == 1 || s == 2) ? 260 : 261, false);
      if (s == 0 || s == 1) freezeBodyAnim();
      if (midp::Model* m = models[0].get()) {
        m->setNodeVisible(1104, s != 0);
        m->setNodeVisible(1105, s != 0);
      }
      break;
    case 22:
      clearStateFlag(STATE_LOOP);
      if (s == 1) setStateFlag(STATE_LOOP);
      playBodyAnim(s == 1 ? 256 : (s == 2 ? 254 : 255), s == 1);
      if (s == 0) freezeBodyAnim();
      break;
    case 23:
      clearStateFlag(STATE_LOOP);
      s = checked(3, "plant");
      state = s;  // the crops' animation follows the state they enter
      // Normal crops use model 18 in every planted state. Quick crops use 17 in states 1 and 2 and
      // share model 18 with animation 240 in state 3. The final true stands the plant at the end
      // of its animation instead of playing it.
      setHeldObject(s == 0 ? -1 : ((isQuickCrop() && s != 3) ? 17 : 18),
                    isQuickCrop() && s != 3 ? (s == 1 ? 242 : 241) : (s == 2 ? 239 : 240), true);
      if (s == 1 || (s == 2 && isQuickCrop())) showCrops();
      break;
    case 30: {
      clearStateFlag(STATE_LOOP);
      s = checked(2, "trashcan");
      // The can shifts only when it enters or leaves state 1. Going 2 to 1 moves it out and 1 to 0
      // brings it back, while 2 to 0 moves nothing and entering 1 again does not shift it twice.
      if (s == 0 && state == 1) moveTrashcan(-1);
      if (s == 1 && state != 1) moveTrashcan(1);
      playBodyAnim(s == 0 ? 251 : (s == 1 ? 253 : 252), false);
      if (s != 2) freezeBodyAnim();  // standing, or lying where it fell
      break;
    }
    case 31:
      if (midp::Model* m = models[0].get()) {
        // The dark screen, or the picture of the channel.
        m->setNodeVisible(1101, s != 1);
        m->setNodeVisible(1102, s == 1 && hasStateFlag(STATE_TV_ACTION));
        m->setNodeVisible(1103, s == 1 && !hasStateFlag(STATE_TV_ACTION));
      }
      if (s == 0) {
        stopObjectSound();
        stopEffectAnim();
      } else if (s == 1) {
        setStateFlag(STATE_LOOP);
        bool action = hasStateFlag(STATE_TV_ACTION);
        playEffectAnim(action ? 16 : 17, true);
        stopObjectSound();
        playObjectSound(action ? 81 : 82, true);
      }
      break;
    default:
      break;
  }
  // s may have been corrected to 0 above, so this stores the state whose entry actions really ran.
  state = s;
}

// Only trash cans and puddles are saved here. Other kinds whose change must last call
// savePersistentState themselves, as tendPlant and harvest do.
void MapObject::setState(int32_t s) {
  enterState(s);
  stateTime = 0;
  if (kind == 30 || type == TYPE_PUDDLE) savePersistentState();
}

// A can knocked over lies three tiles along its facing; set up again it comes back.
void MapObject::moveTrashcan(int32_t sign) {
  // 0x600000 is three tiles of 0x200000. The way back is worked out from the current facing, so
  // the facing must not change while the can lies, or it returns to another tile.
  int32_t dx = rotateVecX(0x600000, 0, facing) * sign, dy = rotateVecY(0x600000, 0, facing) * sign;
  bool placed = onMap;
  // The object is lifted off the map before its position changes and put back afterwards, so its
  // footprint is not left on the old tiles. One that was not placed stays unplaced.
  if (placed) setOnMap(false);
  x += dx;
  y += dy;
  if (placed) setOnMap(true);
}

bool MapObject::isIdle() {
  // A plot with a running effect or held animation is neither idle nor active; both queries wait
  // for the animations to end.
  if (kind == 23) return getEffectAnimId() == -1 && !isHeldAnimPlaying() && state != 1;
  return state == 0;
}

bool MapObject::isActive() {
  if (kind == 23) return getEffectAnimId() == -1 && !isHeldAnimPlaying() && state == 1;
  return state == 1;
}

void MapObject::update(int32_t dt) {
  stateTime += dt;
  if (hasDefFlag(DEF_BREAKABLE)) {
    SceneGame* game = getScene();
    bool tutorial = game && game->isTutorialState();
    if (!tutorial && !hasStateFlag(STATE_BROKEN | STATE_OUT_OF_SERVICE)) {
      wearTimer += dt;
      // One wear point for each 8000 ms exceeded: a step of 20000 ms from an empty timer gives two
      // points and leaves 4000. The broken flag is tested again because addWear can break the
      // object inside the loop.
      while (wearTimer > WEAR_INTERVAL_MS && !hasStateFlag(STATE_BROKEN)) {
        wearTimer -= WEAR_INTERVAL_MS;
        addWear(1);
      }
    } else if (!tutorial && hasStateFlag(STATE_BROKEN)) {
      updateEffectAnim(dt);
    }
  }
  switch (kind) {
    case 2:
      updateAnimation(dt);
      // This returns instead of breaking, so the type checks after the switch do not run on an
      // object that has just been removed.
      if (!isBodyAnimPlaying()) removeFromScene();  // its animation has ended
      return;
    case 3:
      updateAnimation(dt);
      if (state != 1 && !isBodyAnimPlaying()) setState(1);
      break;
    case 5:
      updateAnimation(dt);
      if (isHeldAnimPlaying()) break;  // the water still running in or out
      if (state == 2) setState(1);
      else if (state == 3) setState(0);
      break;
    case 15:
    case 17:
    case 22:
      // A door at rest needs no animation work; a moving one runs its clock at three times the
      // normal speed.
      if (kind == 15 && state != 2 && state != 3) break;
      updateAnimation(kind == 15 ? dt * 3 : dt);
      if (isBodyAnimPlaying()) break;  // still opening or closing
      if (state == 2) setState(1);
      else if (state == 3) setState(0);
      break;
    case 30:
      updateAnimation(dt);
      if (state == 2 && !isBodyAnimPlaying()) setState(1);  // it has fallen
      break;
    case 4:
    case 9:
    case 19:
    case 25:
      updateAnimation(dt);  // running water, looping scenery
      break;
    case 11:
    case 12:
      break;
    case 26:
      if (hasStateFlag(STATE_ON)) updateAnimation(dt);  // the speakers move while it plays
      break;
    case 23:
      updateAnimation(dt);
      // The crops come up one per frame of the growing effect; what its frames did not
      // show (2D data without the animation) shows when it ends.
      if (getEffectAnimId() == 10) {
        // Frame 1 brings up crop 0, frame 2 crop 1 and so on; frame 0 shows none.
        if (updateEffectAnim(dt) && getEffectAnimFrame() >= 1) showCrop(getEffectAnimFrame() - 1);
        // The id is asked again because updateEffectAnim may just have ended the animation, after
        // which it reads -1.
        if (getEffectAnimId() != 10) showCrops();
      }
      for (auto& crop : plantModels)
        if (crop) crop->getBodyAnimPlayer()->update(dt);
      break;
    case 31:
      updateAnimation(dt);
      if (state == 1) {
        updateEffectAnim(dt);
        if (midp::ModelManager* models = midp::ModelManager::getInstance())
          models->setTextureAtlasFrame(getEffectAnimFrame(), hasStateFlag(STATE_TV_ACTION));
      }
      break;
    default:
      updateAnimation(dt);
      // A broken breakable object already had its effect animation advanced above, so advancing it
      // here too would run it at double speed.
      if (!hasStateFlag(STATE_BROKEN)) updateEffectAnim(dt);
      break;
  }
  // These checks come after the switch, so an animation that ended in this very update removes its
  // object at once. A money effect goes by its age instead, whatever its animation does.
  if (type == TYPE_EFFECT_ANIM && getEffectAnimId() == -1) removeFromScene();
  if (type == TYPE_EFFECT_MONEY && stateTime >= 1501) removeFromScene();
}

int32_t MapObject::scaledStep(int32_t dt) const {
  // The slow flag wins when both are set. Integer division drops the remainder: 33 ms becomes 24
  // when slow and 41 when fast.
  return hasStateFlag(STATE_SLOW) ? dt * 3 / 4 : hasStateFlag(STATE_FAST) ? dt * 5 / 4 : dt;
}

// Without a model only the body animation's clock runs (slower or faster with the
// person's buffs).
void MapObject::updateAnimation(int32_t dt) {
  int32_t step = scaledStep(dt);
  // The held objects and the effect model run on their own players.
  for (auto& m : models)
    if (m) m->getHeldAnimPlayer()->update(step);
  if (models[1]) models[1]->getBodyAnimPlayer()->update(step);
  if (bodyAnim < 0 || bodyAnimLength <= 0) return;
  bodyAnimTime += step;
  // A loop keeps the overshoot, so 423 ms in a 400 ms animation continues at 23. A one-shot stops
  // exactly at its length, which is where isBodyAnimPlaying turns false.
  if (bodyAnimTime >= bodyAnimLength) bodyAnimTime = bodyAnimLoop ? bodyAnimTime % bodyAnimLength : bodyAnimLength;
  showBodyAnim();
}

void MapObject::playBodyAnim(int32_t id, bool loop) {
  bodyAnim = id;
  bodyAnimTime = 0;
  bodyAnimLoop = loop;
  bodyAnimLength = getAnimLength(app, id);
  showBodyAnim();
}

int32_t MapObject::getAnimLength(AppEngine* a, int32_t id) {
  const midp::AnimTable3D* table = a ? a->get3DData() : nullptr;
  if (!table || id < 0 || id >= table->getCount()) return 0;
  int32_t frames = table->getEndFrame(id) - table->getStartFrame(id);
  // Each table frame lasts 40 ms, so frames 10 to 25 give 600 ms. An unknown id or an empty
  // stretch gives 0, which the callers see as already ended.
  return frames > 0 ? frames * 40 : 0;
}

// ---- switching -------------------------------------------------------------------------

void MapObject::switchTo(bool on) {
  // Switching through here ends a lamp's automatic mode. updateFromRoomLight calls setSwitchedOn
  // directly and so leaves the mode on.
  if (kind == 20 || kind == 21) clearStateFlag(STATE_LAMP_AUTO);
  // The scene is told only about a real change, which has to be found before setSwitchedOn
  // overwrites STATE_ON.
  if (kind == 26 && hasStateFlag(STATE_ON) != on) {
    if (SceneGame* game = getScene()) {
      if (on)
        game->musicSourceOn();
      else
        game->musicSourceOff();
    }
  }
  setSwitchedOn(on);
}

void MapObject::setSwitchedOn(bool on) { switchState(on, true); }

// Switching wears the object; a breakdown switches it off without wear, so it restarts
// at wear 0.
void MapObject::switchState(bool on, bool wearIt) {
  if (kind == 20 || kind == 21) showStateNode(on ? 1100 : 1101);
  if (kind == 20 && getRoom()) {
    Room* room = getRoom();
    // The room's lamp count moves only when STATE_ON really changes, so switching a lit lamp on
    // again does not count it twice. A lamp without a room skips the count and just takes the flag
    // below.
    if (on && !hasStateFlag(STATE_ON)) {
      room->addLitLamp();
      setStateFlag(STATE_ON);
      if (wearIt) addWear(15);
      return;
    }
    if (!on && hasStateFlag(STATE_ON)) room->removeLitLamp();
  }
  if (kind == 31) {
    // A television switched on with no channel chosen starts on the action channel; the flag must
    // be there before setState(1), which picks picture and sound by it.
    if (on && !hasStateFlag(STATE_TV_ACTION | STATE_TV_COMEDY)) setStateFlag(STATE_TV_ACTION);
    setState(on ? 1 : 0);
  }
  if (kind == 26) {
    if (on) setStateFlag(STATE_LOOP);
    setHeldObject(on ? (type == 114 ? 10 : (type == 113 ? 9 : -1)) : -1, 266, false);
  }
  if (kind == 12) setState(on ? 2 : 3);
  setStateFlagTo(STATE_ON, on);
  // Wear comes last because it may break the object, and the breakdown must then switch off a
  // state that is already complete. It is charged even when the switch changed nothing.
  if (wearIt) addWear(15);
}

void MapObject::updateFromRoomLight() {
  if ((kind != 20 && kind != 21) || !hasStateFlag(STATE_LAMP_AUTO)) return;
  Room* room = getRoom();
  bool occupied = room && room->isOccupied();
  // Acting only on a difference keeps repeated calls from costing 15 wear points each time.
  if (occupied != hasStateFlag(STATE_ON)) setSwitchedOn(occupied);
}

// ---- wear and breakdown ----------------------------------------------------------------

void MapObject::addWear(int32_t points) {
  if (!isPlayerHomeShown()) return;
  wear = (wear + points) & 0xFFFF;
  // The limit itself is still allowed: twenty switches of 15 points make 300 and the next one, at
  // 315, breaks the object. An object that is not breakable just starts again from 0.
  if (wear > WEAR_LIMIT) {
    wear = 0;
    if (hasDefFlag(DEF_BREAKABLE)) breakDown();
  }
  savePersistentState();
}

void MapObject::breakDown() {
  setStateFlag(STATE_BROKEN);
  // The object is switched off before saving, so the stored word is worked out from the broken and
  // switched-off state together.
  switchState(false, false);
  savePersistentState();
  playEffectAnim(11, true);
  // With no frames loaded there is no range to draw a starting frame from, so the step is skipped.
  if (effectAnim.getFrameCount() > 0)
    effectAnim.setFrame(app ? app->randomRange(0, effectAnim.getFrameCount() - 1) : 0);
  if (SceneGame* game = getScene()) {
    game->focusCameraOn(this);
    game->queueHint(11);
    game->playSound(77);
  }
}

// The object stays switched off, and its wear already went back to 0 when it broke. Only animation
// 11 is stopped, so another effect animation keeps playing.
void MapObject::clearBroken() {
  clearStateFlag(STATE_BROKEN);
  if (getEffectAnimId() == 11) stopEffectAnim();
  removeBreakdownEffects();
  savePersistentState();
}

void MapObject::removeBreakdownEffects() {
  SceneGame* game = getScene();
  if (!game) return;
  int32_t w = footprintWidth < 1 ? 1 : footprintWidth, d = footprintDepth < 1 ? 1 : footprintDepth;
  // The footprint reaches from the object's position towards lower coordinates, with a margin of
  // 0x150000 on every side. For a width of 2 the box runs from x - 0x350000 to x + 0x150000.
  int32_t loX = x - (w - 1) * 0x200000 - 0x150000, loY = y - (d - 1) * 0x200000 - 0x150000;
  int32_t hiX = x + 0x150000, hiY = y + 0x150000;
  midp::VectorSE<MapObject>* list = game->getMapObjects();
  // Walking backwards means a removal shifts only entries that were already visited.
  for (int32_t i = list->size() - 1; i >= 0; --i) {
    MapObject* o = list->elementAt(i);
    if (o->type == TYPE_EFFECT_MODEL && o->effectModelId == 7 && o->x >= loX && o->x <= hiX && o->y >= loY &&
        o->y <= hiY)
      o->removeFromScene();
  }
}

// ---- operations actions call -----------------------------------------------------------

void MapObject::startBasin() {
  setState(1);
  playObjectSound(78, false);
}

void MapObject::fillBath() {
  // A bath that is filling or full is left alone, so its animation does not restart; one that is
  // draining can be turned back to filling.
  if (state == 0 || state == 3) setState(2);
}

void MapObject::drainBath() {
  if (state == 1 || state == 2) setState(3);
}

void MapObject::openDoorFor(MapObject* zib) {
  if (state == 1 || state == 2) return;
  setState(2);
  ZibState* sim = getZibState();
  ZibWorld* world = getWorld();
  // Slot 0 alone is not enough, since furniture uses slots for house places; DEF_PERSON makes it a
  // person index. Witnesses are told only outside house 0 and only while person 0 lacks the flag
  // tested here.
  if (zib && zib->getSlot() == 0 && zib->hasDefFlag(DEF_PERSON) && world && world->getCurrentHouse() != 0 && sim &&
      !sim->hasZibFlag(0, 1))
    if (SceneGame* game = getScene()) game->offerActionToWitnesses(27, zib, this);
}

void MapObject::closeDoor() {
  if (state != 0 && state != 3) setState(3);
}

void MapObject::openUnlessOpen() {
  // Unlike openDoorFor, this tells no witnesses, and a call during opening starts the opening
  // again.
  if (state != 1) setState(2);
}

void MapObject::closeAndWear() {
  if (state != 0) setState(3);
  addWear(15);
}

void MapObject::startShower() {
  setState(1);
  // Any earlier loop is stopped before the new one takes over the single handle. The basin plays
  // the same sound once and therefore has nothing to stop.
  stopObjectSound();
  playObjectSound(78, true);
}

void MapObject::stopShower() {
  addWear(15);
  setState(0);
  stopObjectSound();
}

void MapObject::kickOver(MapObject* kicker) {
  if (SceneGame* game = getScene()) game->offerActionToWitnesses(25, kicker, this);
  faceTowards(kicker);
  // Adding 2 modulo 4 turns the can half round, so 3 becomes 1 and it points away from the kicker.
  // This has to happen before the fall, because moveTrashcan later shifts it along this facing.
  facing = (facing + 2) & 3;
  setState(2);
}

void MapObject::tvSwitchChannel(int32_t set, int32_t clear) {
  stopObjectSound();
  clearStateFlag(clear);
  // Both channel flags are settled before setState(1), which reads them for the screen node, the
  // animation and the sound.
  setStateFlag(set);
  savePersistentState();
  setState(1);
}

bool MapObject::onEvent(int32_t action, MapObject* actor) {
  if (kind == 30 && action == 159) {
    // Leaving state 1 also moves the can back to where it stood before it fell.
    setState(0);
  } else if (type == TYPE_PUDDLE && action == 160) {
    // A puddle with a home slot gives up its stored place as well; one with slot -1 exists only on
    // the map.
    if (slot >= 0)
      if (ZibWorld* world = getWorld()) world->sellObject(slot);
    removeFromScene();
  } else if (kind == 15 && (action == 161 || action == 163)) {
    openDoorFor(actor);
  } else if (kind == 15 && action == 162) {
    if (actor && actor->getSlot() == 0 && actor->hasDefFlag(DEF_PERSON))
      if (SceneGame* game = getScene()) game->offerActionToWitnesses(28, actor, this);
  } else if (kind == 23 && action == 117) {
    setStateFlag(STATE_TALKED_TO);
    savePersistentState();
  }
  return false;
}

// ---- garden ----------------------------------------------------------------------------

void MapObject::changeType(int32_t newType) {
  ZibWorld* world = getWorld();
  // kind is left as it is, so a plot keeps the same state machine while its type moves between
  // stake and crop. The definition flags are replaced, which is what changes the answer of
  // isQuickCrop.
  type = newType;
  if (world && newType >= 0 && newType < world->getObjectTypeCount()) {
    nameId = world->getObjectNameId(newType);
    defFlags = static_cast<uint32_t>(world->getObjectFlags(newType));
    // The stored object is rewritten only while house 0 is the current one.
    if (slot >= 0 && world->getCurrentHouse() == 0) world->changeObjectType(slot, newType);
  }
}

void MapObject::plantSeed(int32_t seedItem) {
  int32_t crop = getCropTypeOfSeed(seedItem);
  if (crop < 0) return;
  changeType(crop);
  // The state is set directly because entering it through setState would freeze the plant at the
  // end of its animation and show a quick crop's fruit at once. Here the plant grows from the
  // start, and for quick crops effect 10 brings the crops up one by one.
  state = 2;
  stateTime = 0;
  savePersistentState();
  clearStateFlag(STATE_LOOP);
  if (isQuickCrop())
    playEffectAnim(10, false);
  else
    stopEffectAnim();
  setHeldObject(isQuickCrop() ? 17 : 18, isQuickCrop() ? 241 : 239, false);
}

void MapObject::tendPlant() {
  int32_t from = state;
  if (from != 2 && from != 3) {
    ZLOG_WARN("invalid state for plant growth: %d", from);
    from = 2;
  }
  // A quick crop bears after one tending. A normal one needs two: the first takes it from 2 to 3,
  // the second from 3 to 1.
  bool ripe = from == 3 || isQuickCrop();
  if (ripe) {
    setState(1);
    playEffectAnim(10, false);
    ZibState* sim = getZibState();
    if (sim) {
      sim->completeGoal(kGoalGrowSomething);
      if (type == 28) sim->completeGoal(32);
      if (type == 26) sim->completeGoal(33);
      if (type == 27) sim->completeGoal(34);
    }
  } else {
    setState(3);
  }
  savePersistentState();
}

int32_t MapObject::harvest() {
  // A bare stake is not in the crop table, so it ends here with 0 before anything is handed out.
  int32_t item = getHarvestItemOfCrop(type);
  if (item < 0) return 0;
  int32_t count = 6;
  if (hasStateFlag(STATE_TALKED_TO)) {
    // A plot that was talked to gives 8 instead of 6, and clearing the flag makes the bonus count
    // for one harvest.
    count += 2;
    clearStateFlag(STATE_TALKED_TO);
  }
  if (ZibState* sim = getZibState()) {
    sim->addHarvest(count);
    sim->addItems(item, count);
  }
  if (SceneGame* game = getScene()) game->showHarvest(item, count, 2372, 2816);
  // A quick crop is used up and the plot becomes a stake again. A normal plant goes back to state
  // 3, so one more tending brings the next crop.
  if (isQuickCrop())
    uproot();
  else
    setState(3);
  clearCrops();
  savePersistentState();
  return count;
}

void MapObject::uproot() {
  changeType(TYPE_GARDEN_STAKE);
  state = 0;
  stateTime = 0;
  clearStateFlag(STATE_LOOP);
  setHeldObject(-1, -1, false);
  stopEffectAnim();
  savePersistentState();
}

// ---- effect objects --------------------------------------------------------------------

void MapObject::playEffectAnimOnce(int32_t id) {
  clearStateFlag(STATE_LOOP);
  playEffectAnim(id, false);
}

// The effect's model plays its body animation once (the sparks of a broken object).
void MapObject::initEffectModel(int32_t modelId, int32_t animId) {
  effectModelId = modelId;
  if (modelId >= 0)
    if (midp::Model* m = getOrCreateModel(0)) {
      m->assembleModel(modelId);
      updateModelTransforms();
      updateLight();
    }
  // The animation starts after the model is assembled, so its first pose has something to show on.
  // With a negative model id only the clock runs.
  playBodyAnim(animId, hasStateFlag(STATE_LOOP));
}

void MapObject::setMoneyAmount(int32_t money) {
  amount = money;
  playEffectAnim(9, false);
}
