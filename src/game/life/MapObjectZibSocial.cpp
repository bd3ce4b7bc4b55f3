// What an idle person decides for itself (moods, television, stereo, the objects that meet
// its wants, company), how persons pair up, react when addressed or when they witness
// something, and how talk shows: voices, one-shot cues and the bubble over the head.
#include <cstdlib>

#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/VectorSE.h"

namespace {
// One unit in 16.16 fixed point, the scale of the mood, need and height values below: 75 * kSocOne
// is 4915200.
constexpr int32_t kSocOne = 65536;
// Want bits in trying order. Index 0 has to stay 0x8, because chooseAutonomousAction starts there
// when sleep is wanted.
constexpr int32_t kSocWantOrder[5] = {0x8, 0x4, 0x10, 0x20, 0x80};
constexpr int32_t kSocTraitSloppy = 12, kSocTraitNeat = 13;
constexpr int32_t kSocLongSleep = 127;

// The table is indexed by posture, so posture 1 rests in animation 31. Posture 6 is answered
// before the lookup because it depends on which way round the person lies, and a posture outside 0
// to 14 falls back to 1.
int32_t idleAnimOfPosture(int32_t posture, bool reversed) {
  static constexpr int32_t kIdle[15] = {1, 31, 91, 22, 37, 81, 26, 40, 43, 48, 52, 1, 1, 70, 97};
  if (posture == 6) return reversed ? 25 : 26;
  return posture >= 0 && posture < 15 ? kIdle[posture] : 1;
}

// A map object of the kind from a random start, as the scene finds it.
MapObject* socFindKind(SceneGame* game, int32_t kind) { return game ? game->findMapObjectOfKind(kind) : nullptr; }
}  // namespace

// Enters a mode and runs its entry work at once, so the call can nest: MODE_POSTURE runs
// changePosture, which goes back to MODE_IDLE through finishPostureStep when no transition fits.
void MapObjectZib::setMode(int32_t m) {
  // These checks look at the mode being left, so they must run before mode is overwritten. The
  // seat is dropped only once the person is standing; a seated or lying person still needs it to
  // get up again.
  if (mode == MODE_POSTURE && posture == 0) seat = nullptr;
  if (mode == MODE_HIDDEN) clearStateFlag(STATE_HIDDEN);
  const bool wasWalking = mode == MODE_WALKING;
  SceneGame* game = getScene();
  if (wasWalking && m != MODE_WALKING && isTownMap()) {
    setBodyType(2);
    if (game && game->getCameraFollowTarget() == this) game->setCameraFollowTarget(nullptr);
  }
  // Set before the switch because playPostureAnim reads the flag to decide whether the body
  // animation loops. changePosture clears it again, so transitions play once and can end.
  setStateFlag(STATE_LOOP);
  mode = m;
  modeTime = 0;
  switch (m) {
    case MODE_IDLE:
      // playPostureAnim returns early when the index is unchanged, so entering idle again does not
      // restart the resting animation.
      playPostureAnim(idleAnimOfPosture(posture, hasStateFlag(STATE_LYING_REVERSED)));
      break;
    case MODE_POSTURE:
      changePosture();
      break;
    case MODE_WALKING:
      if (posture != 0) ZLOG_WARN("not standing but trying to walk!");
      playPostureAnim(0);
      // A town trip that starts off the screen takes the camera along.
      if (type == TYPE_PLAYER && game && !wasWalking && isTownMap() && game->getPlayerZib() == this &&
          !game->isPlayerInView())
        game->setCameraFollowTarget(this);
      break;
    case MODE_PERFORMING:
      enterPerforming();
      break;
    case MODE_APPROACHING:
    case MODE_WAITING_FOR_POINT:
      playPostureAnim(1);
      break;
    case MODE_WAITING_FOR_PARTNER: {
      faceTowards(target);
      auto* partner = target && target->hasDefFlag(DEF_PERSON) ? static_cast<MapObjectZib*>(target) : nullptr;
      int32_t a = partner ? partner->getCurrentAction() : -1;
      // Negative indexes such as -5 are not animations themselves: playPostureAnim has the world
      // resolve them to one first.
      playPostureAnim(a == 86 || a == 87 ? 1 : -5);
      break;
    }
    case MODE_HIDDEN:
      setStateFlag(STATE_HIDDEN);
      break;
    case MODE_LEAVING:
      leaveRoom();
      if (game) game->removeMapObject(this);
      break;
    default:
      break;
  }
}

// ---- idle and autonomy -----------------------------------------------------------------

void MapObjectZib::updateIdle(int32_t dt) {
  updateAnimation(dt);
  // Unlike modeTime, which setMode zeroes, this timer runs on across modes and is reset only when
  // a free choice is made below. The checks that follow are in order of priority, and one that
  // starts an action returns, so a later one can't replace it.
  autonomyTimer += dt;
  if (queuedAction >= 0) {
    // The queue is emptied before the action starts, so that anything queued during startAction is
    // not wiped afterwards.
    int32_t next = queuedAction;
    MapObject* nextTarget = queuedTarget;
    queuedAction = -1;
    queuedTarget = nullptr;
    startAction(next, nextTarget, queuedParam1, queuedParam2);
    return;
  }
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  if (type == TYPE_PLAYER && sim) {
    if (modeTime > 3000 && sim->findBuff(10) >= 0) {
      startAction(ACTION_BLADDERTENSION, nullptr, 0, 0);
      return;
    }
    if (modeTime >= 3501 && posture == 0) {
      // One draw serves both buffs: r = 45 passes for buff 2 but not for buff 1. Without an app r
      // is 99 and neither passes. The draw is repeated on each call while the person stays idle,
      // so 30 and 60 are chances per call, not per idle spell. Mood decides only when no buff did,
      // and from -50 to 75 nothing is chosen.
      int32_t r = app ? app->randomPercent() : 99;
      int32_t chosen = -1;
      if ((sim->findBuff(1) >= 0 && r < 30) || (sim->findBuff(2) >= 0 && r < 60))
        chosen = 7;
      else if (sim->getMood() > 75 * kSocOne)
        chosen = 5;
      else if (sim->getMood() < -50 * kSocOne)
        chosen = 6;
      if (chosen >= 0) {
        startAction(chosen, nullptr, 0, 0);
        return;
      }
    }
  }
  if (modeTime > 1000 && game) {
    // A single set is looked at per call. If the one found is off or in another room, the person
    // does not look for a second one until the next call.
    MapObject* tv = socFindKind(game, 31);
    if (tv && tv->hasStateFlag(STATE_ON) && tv->getRoomIndex() == getRoomIndex()) {
      // For a seated person the seat must be in front of the set, not the person's own tile.
      bool seated = posture == 1 && seat && tv->isInFrontOf(seat);
      bool standing = posture == 0 && tv->isInFrontOf(this);
      if (seated || standing) {
        if (type == TYPE_PLAYER && sim) sim->completeGoal(35);
        // A player that sat down to watch rests here with its sit as the current action: it
        // watches all the same (the responses are what the set's fun comes from).
        if (type == TYPE_PLAYER && !isIdle() && !seated) return;
        // Standing takes 18 whatever the set shows; the choice between 19 and 20 is made for
        // seated watchers alone.
        int32_t reaction = standing ? 18 : (tv->hasStateFlag(STATE_TV_ACTION) ? 19 : 20);
        startAction(reaction, tv, 0, 0);
        return;
      }
    }
  }
  if (modeTime >= 5001 && posture == 0 && game) {
    MapObject* stereo = socFindKind(game, 26);
    // The distance is counted in tiles along both axes: 2 + 2 = 4 is near enough, 3 + 2 = 5 is
    // not.
    if (stereo && stereo->hasStateFlag(STATE_ON) && stereo->getRoomIndex() == getRoomIndex() &&
        std::abs(stereo->getTileX() - getTileX()) + std::abs(stereo->getTileY() - getTileY()) < 5) {
      startAction(21, nullptr, 0, 0);
      return;
    }
  }
  // While the person is occupied the timer is not reset, so an overdue choice is made on the first
  // unoccupied call.
  if (autonomyTimer >= AUTONOMY_INTERVAL_MS && isUnoccupied()) {
    autonomyTimer = 0;
    // The flag is up only for the length of this call, which marks actions started inside it as
    // the person's own choice.
    choosingFreely = true;
    chooseAutonomousAction();
    choosingFreely = false;
  }
}

// Tries departure, then company, then objects, and stops at the first that takes the turn.
// Departure is tested before the action menu, so an open menu does not hold back a person that
// wants to leave.
void MapObjectZib::chooseAutonomousAction() {
  SceneGame* game = getScene();
  ZibState* sim = getZibState();
  ZibWorld* world = getWorld();
  if (!game) return;
  if (wants & (WANT_WORK | WANT_LEAVE)) {
    startAction(ACTION_GOTOWORK, game->findMapObjectOfType(TYPE_TOWN), 0, 0);
    return;
  }
  if (game->getActionMenuTarget() == this || (type == TYPE_PLAYER && game->isActionMenuOpen())) return;
  // The cooldown must be exactly -1, the value pairWith sets. The 0 left by dissolvePair blocks
  // company until something sets -1 again.
  if (socialCooldown == -1 && (wants & WANT_COMPANY)) {
    bool look = type != TYPE_PLAYER ? !(wants & 0x8)
                                    : (app && app->isAutonomyEnabled() && game->getMsSinceLastCommand() > 20000);
    if (look && tryStartSocial()) return;
  }
  if (!(wants & WANT_OBJECTS) || !world) return;
  // A person standing idle keeps the use point of what it last used; it is not in use any
  // more, and a fridge held that way would be passed over as taken by its own user.
  if (posture == 0) releaseOccupied();
  // A night's sleep takes its toll on hunger at once: a sleep that would leave the player
  // starving is not chosen at all, and the other wants are tried instead.
  const bool player = type == TYPE_PLAYER;
  const bool sleepStarves = player && sleepWouldStarve(kSocLongSleep, false);
  // Sleep comes first when it is wanted; otherwise the first want tried is drawn.
  int32_t index = (wants & 0x8) ? 0 : (app ? app->randomRange(0, 4) : 0);
  // The index wraps, so each want is tried once: a start at 3 goes 3, 4, 0, 1, 2. A want with no
  // payable or findable object gives way to the next.
  for (int32_t tries = 0; tries < 5; ++tries, index = (index + 1) % 5) {
    int32_t want = kSocWantOrder[index];
    if (!(wants & want) || (want == 0x8 && sleepStarves)) continue;
    if (want == 0x4 && player && sim && !canPayForSnack()) continue;
    // Objects without an offered action are passed over by the scene's search.
    MapObject* object = game->findObjectForWant(want);
    if (!object) continue;
    int32_t t = object->getType();
    // Without a ZibState the type's action 0 is used. Afterwards all wants this type satisfies are
    // cleared, not just the one searched for, and that happens when the action starts rather than
    // when it ends.
    startAction(sim ? sim->firstOfferedObjectAction(object) : world->getObjectAction(t, 0), object, 0, 0);
    wants &= ~world->getObjectSatisfiesMask(t);
    return;
  }
}

// Returns true when the turn is used up, even if nothing was started, as when waiting at a door or
// for the player. The caller then does not go on to objects; false lets it.
bool MapObjectZib::tryStartSocial() {
  SceneGame* game = getScene();
  ZibState* sim = getZibState();
  ZibWorld* world = getWorld();
  if (!game) return false;
  MapObjectZib* partner = getPartner();
  if (partner && partner->getType() == TYPE_PLAYER) {
    if (partner->getTarget() == this || partner->getQueuedTarget() == this || game->isAwaitingPlayer(this))
      return true;
  }
  // This only passes the partner over for this attempt; the stored pair is left as it is.
  if (partner && !canSocializeWith(partner)) partner = nullptr;
  if (sim && world && slot >= 0 && slot < sim->getZibCount() && game->isHouseMap()) {
    // Every level of the player's home is house 0 to the household that lives there.
    bool home = sim->getZibHouse(slot) == world->getCurrentHouse();
    bool allowed = sim->hasZibFlag(slot, 1);
    bool decides = type != TYPE_PLAYER || (app && app->isAutonomyEnabled());
    // A player with autonomy switched off is not made to knock and falls through to the branches
    // that clear the knock.
    if (!home && !allowed && decides) {
      // Second stage of a visit: the knock was made on an earlier call. Others wait until
      // KNOCK_WAIT_MS has passed in the current mode and then want to leave, which
      // chooseAutonomousAction acts on next time. The player's knock is forgotten instead, so a
      // later call can knock again.
      if (wants & WANT_KNOCKED) {
        if (type == TYPE_PLAYER) {
          wants &= ~WANT_KNOCKED;
          return true;
        }
        if (modeTime >= KNOCK_WAIT_MS) wants |= WANT_LEAVE;
        return true;
      }
      // With no door found the visitor goes straight on to look for company.
      MapObject* door = game->findSwitchedObjectOfKind();
      if (door) {
        startAction(ACTION_KNOCK, door, 0, 0);
        wants |= WANT_KNOCKED;
        return true;
      }
    } else if (!home && !allowed) {
      wants &= ~WANT_KNOCKED;
    } else {
      wants &= ~WANT_KNOCKED;
    }
  }
  if (!partner) {
    const std::vector<MapObjectZib*>& zibs = game->getZibs();
    int32_t n = static_cast<int32_t>(zibs.size());
    // Starting at a random person keeps the first in the list from being favoured. With four
    // persons and a start of 3 the order is 3, 0, 1, 2; an empty list skips the loop, so the
    // modulo never sees zero.
    int32_t start = n > 0 && app ? app->randomRange(0, n - 1) : 0;
    for (int32_t k = 0; k < n && !partner; ++k) {
      MapObjectZib* other = zibs[static_cast<size_t>((start + k) % n)];
      if (canSocializeWith(other)) partner = other;
    }
  }
  if (!partner) return false;
  int32_t r = app ? app->randomPercent() : 0;
  // Below 30 gives 66, 30 to 69 gives 94, and the rest gives 78. Without an app r is 0, hence 66.
  startAction(r < 30 ? 66 : r < 70 ? 94 : 78, partner, 0, 0);
  return true;
}

// Tests the other person's state, not this one's, so the answer can differ when the two are
// swapped. Someone already paired with this person passes the pair test.
bool MapObjectZib::canSocializeWith(MapObjectZib* other) {
  SceneGame* game = getScene();
  ZibState* sim = getZibState();
  if (!other || other == this || !other->isOnMap()) return false;
  if (game && (game->getActionMenuTarget() == other || (other->getType() == TYPE_PLAYER && game->isActionMenuOpen())))
    return false;
  if (other->isSleeping()) return false;
  if (other->partnerSlot >= 0 && other->partnerSlot != slot) return false;
  if (other->hasStateFlag(STATE_WITNESSING)) return false;
  // A smelly person is accepted only by someone with the sloppy trait; without a ZibState or a
  // valid slot the answer is no.
  if (other->hasStateFlag(STATE_SMELLY))
    return sim && slot >= 0 && slot < sim->getZibCount() && sim->findTrait(slot, kSocTraitSloppy) >= 0;
  return true;
}

// The pair is stored as a slot and looked up on each call, so callers must handle null even while
// partnerSlot is set.
MapObjectZib* MapObjectZib::getPartner() const {
  SceneGame* game = getScene();
  if (partnerSlot < 0 || !game) return nullptr;
  return game->findZibByIndex(partnerSlot);
}

// Writes both sides of the pair but does not release earlier partners. If A leaves B for C, B
// still points at A, which is why dissolvePair checks that the link is mutual.
void MapObjectZib::pairWith(MapObjectZib* partner) {
  if (!partner || partner == this) return;
  partnerSlot = partner->slot;
  partner->partnerSlot = slot;
  socialCooldown = partner->socialCooldown = -1;
  pairTimer = partner->pairTimer = 0;
  wants |= WANT_COMPANY;
  partner->wants |= WANT_COMPANY;
}

void MapObjectZib::dissolvePair() {
  MapObjectZib* partner = getPartner();
  // A partner that has paired with someone else since keeps its new pair.
  if (partner && partner->partnerSlot != slot) partner = nullptr;
  // This person's side is always cleared; the partner's entry may be null and is skipped.
  for (MapObjectZib* z : {this, partner}) {
    if (!z) continue;
    z->wants &= ~WANT_COMPANY;
    z->partnerSlot = -1;
    z->pairTimer = 0;
    z->socialCooldown = 0;
  }
}

// The pair is broken only if the partner is the player or is the target of the active person;
// otherwise it stays. The argument merely rules out a call about this person itself.
void MapObjectZib::unpairFrom(MapObjectZib* other) {
  if (other == this || !(wants & WANT_COMPANY)) return;
  MapObjectZib* partner = getPartner();
  if (!partner) return;
  SceneGame* game = getScene();
  MapObjectZib* active = game ? game->getActiveZib() : nullptr;
  if (partner->getType() == TYPE_PLAYER || (active && active->getTarget() == partner)) dissolvePair();
}

// Answers a social act aimed at this person. performSocial fills three values: the outcome bits,
// the reaction action and an effect. The return value is outcome bit 0x20, not whether a reaction
// was started.
bool MapObjectZib::onEvent(int32_t action, MapObject* actor) {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  if (!sim || !actor || actor->getSlot() < 0 || slot < 0) return false;
  midp::array<int32_t> out(3);
  sim->performSocial(out, actor->getSlot(), slot, action);
  int32_t outcome = out[0], reaction = out[1], effect = out[2];
  if ((outcome & 0x40) && game) game->offerActionToWitnesses(29, actor, this);
  // These two actions skip the reaction altogether: the person goes idle, and WANT_LEAVE makes its
  // next free choice a departure.
  if (action == 108 || action == 103) {
    startAction(ACTION_IDLE, nullptr, 0, 0);
    wants |= WANT_LEAVE;
  } else if (reaction >= 0 && reaction < sim->getActionCount()) {
    // Reactions that are neither paired nor a walk get no target, so they are played where the
    // person stands.
    bool aimed = (actionFlags(reaction) & ACTION_FLAG_PAIRED) || reaction == ACTION_WALKTO;
    if (actor->getType() == TYPE_PLAYER) {
      if (reaction == 16) {
        sim->completeGoal(14);
        sim->setSocialFlag(slot, 8192);
      }
      if (reaction == 86) sim->setSocialFlag(slot, 0x10000);
    }
    startAction(reaction, aimed ? actor : nullptr, outcome, 0);
    if (effect >= 0 && game) game->spawnEffectAnim(x, 70 * kSocOne, y, effect);
  }
  return (outcome & 0x20) != 0;
}

// Answers an event this person witnessed rather than received. False means it did not react and
// its current action was left running.
bool MapObjectZib::reactToEvent(int32_t event, MapObject* actor, MapObject* eventTarget) {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  if (!sim || !actor || slot < 0 || actor->getSlot() < 0) return false;
  // Event 27 is the one event that reaches a sleeper.
  if (isSleeping() && event != 27) return false;
  if (event == 29) {
    if (!eventTarget || !eventTarget->hasDefFlag(DEF_PERSON)) {
      ZLOG_WARN("wtf: romancing a non-zib!");
      return false;
    }
    // Event 29 matters only to a witness whose own partner is the person it was aimed at.
    if (sim->getPartner(slot) != eventTarget->getSlot()) return false;
  }
  // The row's own flags say whom the reaction is aimed at; the social's result word carries
  // only the reaction level. The row is read before the social records itself as repeated.
  const int32_t row = actor->getSlot() == 0 ? sim->chooseSocialOutcome(slot, event) : -1;
  // The row is looked up only for the actor in slot 0; for others it is -1, so the reaction is
  // aimed at the actor.
  const bool atTarget = row >= 0 && (sim->getOutcomeFlags(event, row) & 0x10000);
  midp::array<int32_t> out(3);
  sim->performSocial(out, actor->getSlot(), slot, event);
  int32_t outcome = out[0], reaction = out[1];
  if (reaction < 0 || reaction >= sim->getActionCount()) return false;
  if (reaction == 24 && game && !game->isHouseMap()) reaction = 23;
  MapObject* aim = atTarget && eventTarget ? eventTarget : actor;
  // The current action is ended before the reaction is requested. STATE_WITNESSING, set below,
  // makes canSocializeWith turn others away from this person meanwhile.
  finishAction();
  requestAction(reaction, aim, outcome, 0);
  if (event == 29 && actor->getType() == TYPE_PLAYER) sim->completeGoal(50);
  setStateFlag(STATE_WITNESSING);
  return true;
}

// The partner must not be null. A sloppy person puts up with the smell, and the flag makes the
// trait show only once. Anyone else ends the partner's action, breaks the pair and reacts with
// action 17; a neat person also loses relationship.
void MapObjectZib::reactToSmellyPartner(MapObjectZib* partner) {
  ZibState* sim = getZibState();
  if (!sim || slot < 0 || slot >= sim->getZibCount()) return;
  if (sim->findTrait(slot, kSocTraitSloppy) >= 0) {
    if (!hasStateFlag(STATE_SLOPPY_NOTICED)) {
      setStateFlag(STATE_SLOPPY_NOTICED);
      sim->exposeTrait(slot, kSocTraitSloppy);
    }
    return;
  }
  partner->finishAction();
  dissolvePair();
  bool neat = sim->findTrait(slot, kSocTraitNeat) >= 0;
  if (neat) {
    sim->exposeTrait(slot, kSocTraitNeat);
    sim->changeRelationshipValues(slot, -1, -1);
  }
  startAction(17, partner, neat ? 34 : 0, 0);
}

// ---- talk, voices, cues ----------------------------------------------------------------

void MapObjectZib::talk(int32_t action, int32_t kind) {
  ZibState* sim = getZibState();
  SceneGame* game = getScene();
  ZibWorld* world = getWorld();
  // A knock at a door that is already on is skipped, without voice or animation.
  if (action == ACTION_KNOCK && target && target->hasStateFlag(STATE_ON)) {
    nextStep();
    return;
  }
  playVoice(action, x, elevation, y);
  int32_t bubble = -1;
  bool rise = false;
  if (action != 147 && action != 148 && action != 116 && param1 != 0) {
    // The low four bits pick from the whole icon table: relationship levels 0 to 6, the
    // talk icons of the odd values above them.
    bubble = ZibState::getActionIconAnim(param1);
    rise = true;
  } else if (kind == 6) {
    bubble = 15;
  }
  int32_t d = action == 21 ? 5000 : (kind == 7 ? 2000 : -1);
  if (action == 159) setNeedRateOf(3, -20 * kSocOne);
  // Actions 18 to 21 are the television and stereo responses that updateIdle starts; while they
  // run they raise need 5.
  if (action >= 18 && action <= 21) setNeedRateOf(5, 3 * kSocOne);
  if (action == 158 && target) {
    target->kickOver(this);
    if (type == TYPE_PLAYER && sim && world) {
      sim->completeGoal(36);
      sim->markHouseFlag(world->getShownHouse(), 16);
      sim->markHouseFlag(world->getShownHouse(), 4096);
    }
  }
  if (action == ACTION_BLADDERFAILURE) {
    if (type == TYPE_PLAYER && sim) sim->changeNeed(3, -100 * kSocOne);
    // The tile is checked first so that repeated accidents on one spot don't pile up puddles.
    if (game && !game->hasObjectOfKindOnTile(3, x, y)) {
      // Facings from 4 up are brought back to 0 to 3 for the object: 6 becomes 2.
      MapObject* puddle = game->createMapObject(TYPE_PUDDLE, x, 0, y, facing < 4 ? facing : facing - 4, -1);
      if (puddle && world && sim && isPlayerHomeShown()) {
        // A full home has no slot for it: the puddle stays on the map unstored.
        int32_t home = world->buyObject(TYPE_PUDDLE, puddle->getX(), puddle->getY(), puddle->getFacing());
        if (home >= 0) puddle->setSlot(home);
      }
    }
  }
  playAction(-1, d, bubble, rise, false);
}

void MapObjectZib::playVoice(int32_t action, int32_t px, int32_t pElevation, int32_t py) {
  SceneGame* game = getScene();
  ZibState* sim = getZibState();
  if (!game || !app) return;
  int32_t group = -1;
  switch (action) {
    case 13:
      // Group 1 can also come out of the second draw, so with even draws it is heard about 66
      // times in 100, not 60.
      group = app->randomRange(0, 99) < 60 ? 1 : app->randomRange(0, 6);
      break;
    case 16:
    case 22:
      group = 5;
      break;
    case 23:
    case 62:
    case 63:
    case 94:
    case 95:
    case 103:
    case 107:
      group = 0;
      break;
    case 24:
    case 96:
    case 100:
    case 101:
      group = 6;
      break;
    case 30:
    case 31:
    case 74:
    case 75:
    case 76:
    case 77:
    case 80:
    case 86:
    case 89:
    case 92:
    case 113:
      group = 3;
      break;
    case 64:
    case 65:
    case 66:
    case 69:
    case 70:
    case 71:
    case 72:
    case 73:
    case 99:
    case 104:
    case 106:
    case 108:
    case 147:
    case 148:
      group = 1;
      break;
    case 67:
    case 79:
    case 83:
    case 84:
    case 91:
    case 93:
    case 102:
      group = 2;
      break;
    case 78:
      group = 4;
      break;
    default:
      return;
  }
  // Without a ZibState or a valid slot the voice falls back to male, number 0. Voice numbers are
  // reduced to two variants, so 5 picks variant 1.
  bool female = sim && slot >= 0 && slot < sim->getZibCount() && !sim->isMale(slot);
  int32_t voice = sim && slot >= 0 && slot < sim->getZibCount() ? sim->getVoice(slot) : 0;
  int32_t sound = game->pickVoiceSound(group, voice % 2, female);
  if (sound >= 0) game->playSoundAt(sound, px, pElevation, py);
}

// Fires a sound or event at a set point of an action's animation. The shared STATE_CUE_FIRED flag
// stops it from firing again on later updates.
void MapObjectZib::playActionCues() {
  if (hasStateFlag(STATE_CUE_FIRED)) return;
  SceneGame* game = getScene();
  ZibState* sim = getZibState();
  int32_t elapsed = getBodyAnimElapsed();
  auto fire = [&](int32_t action, int32_t anim, int32_t ms) {
    // The time test is at-or-after, because an update can step over the exact moment: going from
    // 790 to 820 ms still fires an 800 ms cue. The animation must match too, since one action can
    // play several.
    return currentAction == action && postureAnim == anim && elapsed >= ms;
  };
  if (fire(97, 15, 800)) {
    setStateFlag(STATE_CUE_FIRED);
    if (game) game->playSound(66);
  } else if (fire(98, 101, 800)) {
    // Set before the draw below, so the 25 in 100 chance is taken once and not on each update.
    setStateFlag(STATE_CUE_FIRED);
    if (type == TYPE_PLAYER && app && app->randomPercent() < 25) {
      if (sim) sim->changeNeed(3, -100 * kSocOne);
      if (game) game->playSound(85);
    } else if (game) {
      game->playSound(84);
    }
  } else if (fire(82, 104, 1450)) {
    setStateFlag(STATE_CUE_FIRED);
    if (game) game->playSound(86);
  } else if (fire(87, 68, 1500)) {
    setStateFlag(STATE_CUE_FIRED);
    MapObjectZib* partner = getPartner();
    // The partner's flag is tested and then set, so the camera sequence is not started again for a
    // partner that already carries it.
    if (partner && sim && !sim->hasZibFlag(partner->getSlot(), 0x8000)) {
      sim->setSocialFlag(partner->getSlot(), 0x8000);
      if (game) game->startCameraSequence(2);
    }
  } else if (fire(ACTION_KNOCK, 58, 500)) {
    setStateFlag(STATE_CUE_FIRED);
    if (game) game->playSound(69);
  } else if (fire(158, 55, 900)) {
    setStateFlag(STATE_CUE_FIRED);
    if (game) game->playSound(71);
  }
}

// ---- the bubble ------------------------------------------------------------------------

int32_t MapObjectZib::getBubbleRiseOffset() const {
  // The offset is zero while duration is 2000 or more and grows to 10 units as it falls to 1000.
  if (!bubbleRise) return 0;
  // 1 - smoothstep(1000, 2000, duration), times 10 units.
  int32_t d = duration;
  if (d <= 1000) return 10 * kSocOne;
  if (d >= 2000) return 0;
  // 64 bits are needed because t reaches almost 65536 and its square would overflow 32. For d =
  // 1500, t is 32768 and s is 32768, which gives 327680, or 5 units; for d = 1250, s is 10240 and
  // the offset about 8.4 units.
  int64_t t = (static_cast<int64_t>(d - 1000) << 16) / 1000;
  int64_t s = (t * t >> 16) * ((3 << 16) - 2 * t) >> 16;
  return static_cast<int32_t>(((kSocOne - s) * 10));
}
