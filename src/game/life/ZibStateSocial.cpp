// Relationships with the town's characters and the outcome of every social action.
#include "game/assets/TextManager.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"

using namespace life;
using midp::array;

namespace {

// Traits that scale the player's gains in changeRelationshipValues: the first two act on the first
// relationship value, the other two on the second.
constexpr int32_t kTraitShy = 0, kTraitOutgoing = 1, kTraitSloppy = 12, kTraitNeat = 13;
// The state that ACTION_GETMARRIED enters; it has a goal and a message text of its own.
constexpr int32_t kSpouse = 12;

// Takes 64 bits so that callers can add first and limit afterwards without a wrap; lo and hi must
// themselves fit in 32 bits.
int32_t clampTo(int64_t v, int64_t lo, int64_t hi) {
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// The 57 talk-bubble icons; every one answers every topic.
const int16_t kTalkIcons[57] = {460, 461, 462, 463, 464, 465, 466, 468, 469, 470, 471, 472, 473, 474, 476,
                                477, 478, 479, 480, 481, 482, 484, 485, 486, 487, 488, 489, 490, 492, 493,
                                494, 495, 496, 497, 498, 501, 502, 503, 504, 505, 506, 507, 509, 510, 511,
                                512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522, 523};

}  // namespace

// ---- person flags and houses ---------------------------------------------------------

void ZibState::setSocialFlag(int32_t p, int32_t flag) {
  // The flag is stored before the count below, so p is included: with a need of 4 and three
  // persons already flagged, flagging a fourth completes the goal. Flagging one person twice adds
  // nothing, as persons are counted and not acts.
  zibFlags[p] = static_cast<int16_t>(zibFlags[p] | flag);
  int32_t goal = -1, needed = 0;
  switch (flag) {
    case 0x20:
      goal = GOAL_HATEFUL_SLAPPEOPLE, needed = 4;
      break;
    case 0x40:
      goal = GOAL_HATEFUL_INSULTPEOPLE, needed = 5;
      break;
    case 0x80:
      goal = GOAL_CRAZY_CREEPOUT, needed = 5;
      break;
    case 0x100:
      goal = GOAL_CRAZY_WATCHSLEEP, needed = 3;
      break;
    // Flags without a goal here, such as 0x1 and 0x4000, are only stored.
    default:
      return;
  }
  int32_t c = 0;
  for (int32_t q = 0; q < gd.zibCount; ++q)
    if (zibFlags[q] & flag) ++c;
  if (c >= needed) completeGoal(goal);
}

// gd.zibHouses keeps the person's own house while flag 0x2 overrides it, so clearing the flag
// sends the person back there.
int32_t ZibState::getZibHouse(int32_t p) const {
  if (p < zibFlags.length && (zibFlags[p] & 0x2)) return 0;  // moved in with the player
  return gd.zibHouses[p];
}

// relStates holds each person's relation to the player, so romance exists only with person 0;
// other couples are housemates. If 3 and 4 alone share house 2 and neither is romantic, each is
// the other's partner. Once 4 turns romantic, 4 gets 0 and 3 gets -1.
int32_t ZibState::getPartner(int32_t p) const {
  if (p < 0 || p >= gd.zibCount) return -1;
  auto romantic = [&](int32_t q) { return (getRelStateFlags(relStates[q]) & 0x4) != 0; };
  if (p == 0) {
    for (int32_t q = 1; q < gd.zibCount; ++q)
      if (romantic(q)) return q;
    return -1;
  }
  if (romantic(p)) return 0;
  int32_t house = getZibHouse(p);
  if (house == 0) return -1;
  for (int32_t q = 1; q < gd.zibCount; ++q)
    if (q != p && getZibHouse(q) == house && !romantic(q)) return q;
  return -1;
}

// Returns a number of houses, or -1 once every person living outside house 0 has the flag, so
// callers must test for -1 first. With 1 and 2 in house 1 flagged and 3 in house 2 not, the walk
// clears all at 3, counts house 1 at 2, skips 1 and returns 1.
int32_t ZibState::countHousesWithFlag(int32_t flag) const {
  bool all = true;
  int32_t k = 0;
  for (int32_t p = gd.zibCount - 1; p >= 1; --p) {
    if (getZibHouse(p) == 0) continue;
    if (!(zibFlags[p] & flag)) {
      all = false;
      continue;
    }
    bool lastOfHouse = true;  // each house is counted once, by its last resident
    for (int32_t q = p + 1; q < gd.zibCount; ++q)
      if (gd.zibHouses[q] == gd.zibHouses[p]) lastOfHouse = false;
    if (lastOfHouse) ++k;
  }
  return all ? -1 : k;
}

void ZibState::markHouseFlag(int32_t house, int32_t flag) {
  // Compares the table's house and not getZibHouse, so a resident who has moved in with the player
  // is marked too.
  for (int32_t p = 1; p < gd.zibCount; ++p)
    if (gd.zibHouses[p] == house) zibFlags[p] = static_cast<int16_t>(zibFlags[p] | flag);
  int32_t k = countHousesWithFlag(flag);
  if (k == -1) {
    if (flag == 0x4) completeGoal(GOAL_CRAZY_USETOILETS);
    if (flag == 0x8) completeGoal(GOAL_CRAZY_USESHOWERS);
    if (flag == 0x10) completeGoal(GOAL_HATEFUL_KICKTRASHCANS);
  }
  // These two flags share one goal: this flag covering everybody completes it, and so do counts
  // adding up to 3, such as 2 houses with 0x200 and 1 with 0x400.
  if (flag == 0x200 || flag == 0x400) {
    int32_t other = countHousesWithFlag(flag == 0x200 ? 0x400 : 0x200);
    if (k == -1 || k + other >= 3) completeGoal(GOAL_SLEEPINBEDS);
  }
}

// True without a scene, on maps that are no house, and in house 0. In another house, one resident
// whose state has flag 0x20 is enough.
bool ZibState::isWelcomeInHouse() const {
  SceneGame* game = scene();
  if (!game || !game->isHouseMap()) return true;
  ZibWorld* world = getWorld();
  int32_t shown = world ? world->getCurrentHouse() : 0;
  for (int32_t p = 1; p < gd.zibCount; ++p)
    if (getZibHouse(p) == shown && (getRelStateFlags(relStates[p]) & 0x20)) return true;
  return shown == 0;
}

int32_t ZibState::countKnownZibs() const {
  int32_t n = 0;
  for (int32_t p = 1; p < gd.zibCount; ++p)
    if (relStates[p] != 0) ++n;
  return n;
}

// n counts known persons from 0 in index order, to pair with countKnownZibs. The && lowers n only
// at a known person: with 2 and 5 known, n = 1 gives 5 and n = 2 gives -1.
int32_t ZibState::getKnownZib(int32_t n) const {
  for (int32_t p = 1; p < gd.zibCount; ++p)
    if (relStates[p] != 0 && n-- == 0) return p;
  return -1;
}

// ---- relationship states -------------------------------------------------------------

int32_t ZibState::getRelStateMask(int32_t state) {
  // Each state has a bit of its own, so an outcome row can name several states in one mask. The
  // bits do not follow the state numbers: state 2 is 0x20 and state 12 is 0x2000.
  static const int32_t kMasks[15] = {0x2,  0x4,   0x20,  0x400,  0x800,  0x8,    0x40,  0x80,
                                     0x10, 0x100, 0x200, 0x1000, 0x2000, 0x4000, 0x8000};
  return state >= 0 && state < 15 ? kMasks[state] : 0x2;  // an invalid state reads as a stranger
}

void ZibState::updateRelationships(int32_t ms) {
  if (recentPartnerTimer < 10000) {
    // The partner stays recent for 10 s of real play, whatever the game speed.
    SceneGame* game = scene();
    recentPartnerTimer += game ? game->getFrameTimeMs() : ms;
    if (recentPartnerTimer >= 10000) recentPartner = -1;
  }
  relTimer += ms;
  // The reset to 0 doubles as the decay signal for the loop below. In steps of 100 ms the timer
  // stands at 3000 after step 30, which is not above the limit, and step 31 resets it.
  if (relTimer > 3000) relTimer = 0;
  for (int32_t p = 1; p < gd.zibCount; ++p) {
    // Tested at each update, not only on a decay: the thresholds compare relValues, which the
    // decay of the topic counters does not touch.
    checkRelationshipTransitions(p);
    if (relTimer != 0) continue;
    int32_t before = getDominantSocialCounter(p);
    decaySocialCounters(p, 5 * kOne);
    int32_t after = getDominantSocialCounter(p);
    if (p == recentPartner && hasRecentPartner() && after != before) tickerForCounter(p, after);
  }
}

bool ZibState::checkRelationshipTransitions(int32_t p) {
  int32_t state = relStates[p];
  // The gd.relTrans tables share the row index k: the target state, which value to test, and its
  // threshold. The first row that holds ends the search, so row order is priority.
  const array<int8_t>& targets = gd.relTransTargets[state];
  for (int32_t k = 0; k < targets.length; ++k) {
    int64_t v = relValues[p][gd.relTransIndexes[state][k]];
    int64_t t = static_cast<int64_t>(gd.relTransThresholds[state][k]) * kOne;
    // The sign gives the direction: a threshold of -10 holds at -10 or lower, one of 10 at 10 or
    // higher.
    bool holds = t < 0 ? v <= t : v >= t;
    if (!holds) continue;
    int32_t target = targets[k];
    // The value has to be read here, because setRelationshipState sets all of them to 0.
    if (target == 1 && relValues[p][0] < 0) target = 2;  // a bad first impression
    setRelationshipState(p, target);
    return true;
  }
  return false;
}

// Only the first meeting returns true. The sign of the first value picks the state before
// setRelationshipState clears it.
bool ZibState::meetZib(int32_t p) {
  if (relStates[p] != 0) return false;
  setRelationshipState(p, relValues[p][0] < 0 ? 2 : 1);
  return true;
}

void ZibState::setRelationshipState(int32_t p, int32_t s) {
  int32_t old = relStates[p];
  relStates[p] = static_cast<int8_t>(s);
  // Values restart from 0 on entering a state, so its thresholds measure what has happened since
  // then.
  for (int32_t i = 0; i < relValues[p].length; ++i) relValues[p][i] = 0;
  int32_t oldFlags = getRelStateFlags(old), newFlags = getRelStateFlags(s);
  // Goals fire on a flag the old state lacked, so moving between two states that both have 0x10
  // does not complete that goal again.
  auto gained = [&](int32_t bit) { return (newFlags & bit) && !(oldFlags & bit); };
  if (old == 0) completeGoal(GOAL_MEETZIB);
  if (s == kSpouse) completeGoal(GOAL_NICEGUY_MARRIED);
  if (gained(0x10)) completeGoal(GOAL_BEFRIENDZIB);
  if (gained(0x08)) completeGoal(GOAL_MAKEENEMY);
  if (gained(0x04)) completeGoal(GOAL_HAVEROMANTIC);
  // The player is not counted, hence zibCount - 1. The new state is already stored, so p is
  // tallied under it.
  int32_t strangers = 0, liking = 0, hating = 0, romantic = 0, town = gd.zibCount - 1;
  for (int32_t q = 1; q < gd.zibCount; ++q) {
    int32_t f = getRelStateFlags(relStates[q]);
    if (relStates[q] == 0) ++strangers;
    if (f & 0x01) ++liking;
    if (f & 0x02) ++hating;
    if (f & 0x04) ++romantic;
  }
  if (strangers == 0) completeGoal(GOAL_MEETEVERYZIB);
  if (liking == town) completeGoal(GOAL_NICEGUY_LIKEME);
  if (hating == town) completeGoal(GOAL_HATEFUL_HATEME);
  if (romantic >= 3) completeGoal(GOAL_PROMISCUOUS_ROMANTIC);
  showStateMessage(p, s);
}

void ZibState::showStateMessage(int32_t p, int32_t s) {
  bool married = s == kSpouse;
  // Text -11 is filled before the scene is asked to show it, since the message refers to it by
  // that number only.
  if (midp::TextManager* text = owner ? owner->getTextManager() : nullptr)
    text->setDynamicFormatted(-11, married ? 2548 : gd.relStateMessageIds[s], getZibNameId(p));
  if (SceneGame* game = scene()) {
    if (married)
      game->showMessageThen(-11, getRelStateNameId(s), 9);
    else
      game->showMessage(-11, getRelStateNameId(s));
  }
}

// Returns true only when a new relationship state was entered, which performSocial reports as a
// change. Moving in or out, a raise and quitting return false although they have effects of their
// own.
bool ZibState::changeRelationshipState(int32_t p, int32_t action, int32_t outcomeFlags) {
  // The required states only label what the outcome rows guarantee; the new state is
  // entered regardless.
  SceneGame* game = scene();
  switch (action) {
    case ACTION_PROPOSEMARRIAGE:
      setRelationshipState(p, 11);
      return true;
    case ACTION_GETMARRIED:
      setRelationshipState(p, 12);
      return true;
    case ACTION_DIVORCE:
      setRelationshipState(p, 13);
      return true;
    case ACTION_BREAKUP:
      setRelationshipState(p, 14);
      return true;
    case ACTION_ASKTOMOVEIN:
      zibFlags[p] = static_cast<int16_t>(zibFlags[p] | 0x2);
      if (game) game->showMessage(2884, 2883);
      return false;
    case ACTION_ASKTOMOVEOUT:
      clearSocialFlag(p, 0x2);
      if (game) game->showMessage(2885, 2880);
      return false;
    case ACTION_ASKFORRAISE:
      // 0x4000 marks a refusal, as in isSocialAccepted. Otherwise the next level is offered unless
      // the top is reached: with levels 0 to 3, level 2 leads to an offer and level 3 does not.
      if (!(outcomeFlags & 0x4000)) {
        int32_t c = getCareer(0);
        if (c >= 0 && getCareerLevel(0) < getCareerLevelCount(c) - 1 && game)
          game->offerJobLevel(c, getCareerLevel(0) + 1, false);
      } else if (game) {
        game->showMessage(2727, getZibNameId(p));
      }
      return false;
    case ACTION_QUITJOB_BOSS:
      if (game) game->confirmQuitJob();
      return false;
    default:
      return false;
  }
}

void ZibState::changeRelationshipValues(int32_t p, int32_t f, int32_t r) {
  // The player's traits change gains only. In 16.16 fixed point 0xC000 is 0.75 and 0x14000 is
  // 1.25, so a gain of 4 becomes 3 when shy and 5 when outgoing, while -4 stays -4. Shy is tested
  // first and wins if both are present.
  int32_t df = f * kOne;
  if (df >= 1 && findTrait(0, kTraitShy) >= 0)
    df = fixedMul(df, 0xC000);
  else if (df >= 1 && findTrait(0, kTraitOutgoing) >= 0)
    df = fixedMul(df, 0x14000);
  int32_t dr = r * kOne;
  if (dr >= 1 && findTrait(0, kTraitNeat) >= 0)
    dr = fixedMul(dr, 0x14000);
  else if (dr >= 1 && findTrait(0, kTraitSloppy) >= 0)
    dr = fixedMul(dr, 0xC000);
  // Added in 64 bits, then limited to -30 to 30; the second value stops at -5 on the way down and
  // is written only if the array has a place for it.
  relValues[p][0] = clampTo(static_cast<int64_t>(relValues[p][0]) + df, -30 * kOne, 30 * kOne);
  if (relValues[p].length > 1)
    relValues[p][1] = clampTo(static_cast<int64_t>(relValues[p][1]) + dr, -5 * kOne, 30 * kOne);
}

int32_t ZibState::getRelationshipProgress(int32_t p, const array<int32_t>& out) const {
  // The caller's array bounds the list: pairs that do not fit before the closing -1 are
  // left out.
  if (out.length == 0) return 0;
  int32_t state = relStates[p];
  const array<int8_t>& targets = gd.relTransTargets[state];
  int32_t n = 0, pairs = 0;
  for (int32_t k = 0; k < targets.length; ++k) {
    int32_t v = relValues[p][gd.relTransIndexes[state][k]] >> 16;
    int32_t t = gd.relTransThresholds[state][k];
    // Only rows whose value has begun to move towards the threshold are listed. The test also
    // drops a threshold of 0, which keeps the division below defined. Value and threshold share a
    // sign, so the fraction is positive: 6 of 20 gives 0.3.
    if (!((t >= 1 && v >= 1) || (t < 0 && v < 0))) continue;
    // Keeps room for the closing -1: an array of 5 takes two pairs and the end mark.
    if (n + 2 >= out.length) break;
    out[n++] = targets[k];
    out[n++] = static_cast<int32_t>((static_cast<int64_t>(v) * kOne) / t);
    ++pairs;
  }
  out[n] = -1;
  return pairs;
}

// ---- social counters, recent actions and traits --------------------------------------

int32_t ZibState::getDominantSocialCounter(int32_t p) const {
  const array<int32_t>& c = socialCounters[p];
  // With a start of 0 and a strict comparison, a tie goes to the lower index. If no counter is
  // above 0, the answer is 3.
  int32_t best = -1, value = 0;
  for (int32_t i = 0; i < c.length; ++i) {
    if (c[i] > value) {
      value = c[i];
      best = i;
    }
  }
  return best == -1 ? 3 : best;
}

void ZibState::decaySocialCounters(int32_t p, int32_t amount) {
  array<int32_t>& c = socialCounters[p];
  for (int32_t i = 0; i < c.length; ++i) c[i] = c[i] > amount ? c[i] - amount : 0;
}

bool ZibState::wasActionRepeated(int32_t p, int32_t action, int32_t n, int32_t w) const {
  // Entry 0 is the newest, as performSocial shifts the list, so this looks at the last w actions.
  // The n matches need not be consecutive, and a shorter list is read to its end.
  const array<int16_t>& recent = recentActions[p];
  int32_t count = 0;
  for (int32_t i = 0; i < w && i < recent.length; ++i)
    if (recent[i] == action && ++count >= n) return true;
  return false;
}

bool ZibState::exposeTrait(int32_t p, int32_t trait) {
  // k is the trait's place in p's own list, not the trait number. The count goes 1, 2, 3 and only
  // the step to 3 returns true, so the ticker is shown once for each trait of a person.
  int32_t k = findTrait(p, trait);
  if (k < 0 || traitExposure[p][k] >= 3) return false;
  traitExposure[p][k] = static_cast<int8_t>(traitExposure[p][k] + 1);
  if (traitExposure[p][k] < 3) return false;
  if (midp::TextManager* text = owner ? owner->getTextManager() : nullptr)
    text->setDynamicFormatted2(-12, 2502, getZibNameId(p), getTraitNameId(trait));
  if (SceneGame* game = scene()) game->showTicker(-12, -1);
  return true;
}

void ZibState::tickerForCounter(int32_t p, int32_t counter) {
  if (counter < 0 || counter >= gd.topicNameIds.length) return;
  if (midp::TextManager* text = owner ? owner->getTextManager() : nullptr)
    text->setDynamicFormatted(-12, gd.topicNameIds[counter], getZibNameId(p));
  if (SceneGame* game = scene()) game->showTicker(-12, -1);
}

int32_t ZibState::pickTalkIcon(int32_t action) const {
  int32_t mask;
  if (action == 23 || action == 24 || action == 32 || action == 94 || action == 95 || action == 96)
    mask = 16;
  else if (action == 30 || action == 31 || (action >= 33 && action <= 61) || (action >= 64 && action <= 69) ||
           action == 83 || action == 84 || (action >= 89 && action <= 93) ||
           (action >= 100 && action <= 108) || action == 147 || action == 148 || action == 150)
    mask = 1;
  else if (action == 62 || action == 70 || action == 74)
    mask = 4;
  else if (action == 63)
    mask = 64;
  else if (action == 71 || action == 75)
    mask = 128;
  else if (action == 72 || action == 76)
    mask = 512;
  else if (action == 77 || action == 149)
    mask = 256;
  else if (action == 78 || action == 79 || action == 80)
    mask = 32;
  else if (action == 99)
    mask = 8;
  else if (action == 117)
    mask = 0xFFFF;
  else
    mask = 16;  // an action without a talk topic
  // Every icon carries the mask 0xFFFF, so each one qualifies.
  (void)mask;
  int32_t count = 57;
  // Picks an index from 0 to 56; without an owner to draw from, the first icon, 460, is used.
  int32_t r = owner ? owner->randomRange(0, count - 1) : 0;
  return kTalkIcons[r];
}

int32_t ZibState::getActionIconAnim(int32_t argument) {
  static const int16_t kIcons[16] = {3, 2, 1, 9, 4, 5, 6, 460, -1, 461, -1, 462, -1, 463, -1, 464};
  // The mask keeps the index within 0 to 15, so 16 reads entry 0.
  return kIcons[argument & 15];
}

// ---- outcomes ------------------------------------------------------------------------

bool ZibState::outcomePasses(int32_t target, int32_t action, int32_t row, int32_t dominant, int32_t m) const {
  // A row passes only if each test it asks for holds; -1 for topic or trait and 0 for the state
  // mask mean no demand.
  int32_t required = gd.outcomeTopics[action][row];
  if (required != -1 && required != dominant) return false;
  int32_t flags = gd.outcomeConditions[action][row];
  int32_t trait = gd.outcomeTraits[action][row];
  // 0x1000 asks for the trait in the player, 0x2000 along with it asks for it in both, and without
  // 0x1000 it is the target who must have it.
  if (trait != -1) {
    if ((flags & 0x1000) && findTrait(0, trait) < 0) return false;
    if ((!(flags & 0x1000) || (flags & 0x2000)) && findTrait(target, trait) < 0) return false;
  }
  int32_t mask = gd.outcomeStateMasks[action][row];
  if (mask != 0 && !(mask & m)) return false;
  // 0x1 asks for 2 of the last 4 actions, 0x4 for 6 of the last 10, and 0x2 alone for 3 of the
  // last 6. performSocial picks its row before recording the action, so the one in progress is not
  // counted.
  if (flags & 0x7) {
    int32_t n = 3, w = 6;
    if (flags & 0x1)
      n = 2, w = 4;
    else if (flags & 0x4)
      n = 6, w = 10;
    if (!wasActionRepeated(target, action, n, w)) return false;
  }
  if (flags & (0x10 | 0x40 | 0x80 | 0x100)) {
    // One skill is tested, the first in this order when several bits are set; 0x200 raises the
    // level needed from 1 to 3.
    int32_t skill = (flags & 0x10) ? 0 : (flags & 0x40) ? 1 : (flags & 0x80) ? 2 : 3;
    int32_t level = (flags & 0x200) ? 3 * kOne : kOne;
    if (skill >= skillPoints.length || skillPoints[skill] < level) return false;
  }
  if (flags & (0x400 | 0x800)) {
    int32_t buff = (flags & 0x800) ? 4 : 1;
    if (buff >= gd.buffCount || !buffConditionsHold(buff)) return false;
  }
  // A row that grants the raise also needs a career, a level below the top and the requirements
  // for the next one; a refusing row skips this.
  if (action == ACTION_ASKFORRAISE && (flags & 0x8) && !(flags & 0x4000)) {
    int32_t c = getCareer(0);
    if (c < 0) return false;
    int32_t l = getCareerLevel(0);
    if (l >= getCareerLevelCount(c) - 1 || !meetsPromotionRequirements(c, l + 1)) return false;
  }
  return true;
}

int32_t ZibState::chooseSocialOutcome(int32_t target, int32_t action) const {
  if (action < 0 || action >= gd.actionCount || target <= 0 || target >= gd.zibCount) return -1;
  int32_t dominant = getDominantSocialCounter(target);
  int32_t m = getRelStateMask(relStates[target]);
  // Rows are tried from last to first, so a later row has priority and row 0 is the last resort.
  // isSocialAccepted and performSocial both choose here and so apply the same rule.
  for (int32_t row = gd.outcomeTopics[action].length - 1; row >= 0; --row)
    if (outcomePasses(target, action, row, dominant, m)) return row;
  return -1;
}

bool ZibState::isSocialAccepted(int32_t actor, int32_t target, int32_t action) const {
  if (actor != 0) return true;
  int32_t row = chooseSocialOutcome(target, action);
  // No outcome row applies: nothing refuses the action.
  if (row < 0) return true;
  return !(gd.outcomeConditions[action][row] & 0x4000);
}

bool ZibState::isAsleepOnMap(int32_t p) const {
  SceneGame* game = scene();
  // Without a scene or a figure for p the answer is false, so the person counts as awake.
  MapObjectZib* zib = game ? game->findZibByIndex(p) : nullptr;
  return zib && zib->isSleeping();
}

void ZibState::performSocial(const array<int32_t>& out, int32_t actor, int32_t target, int32_t action) {
  int32_t result = 0, response = -1, effect = -1, outcomeFlags = 0;
  bool changed = false;
  bool known = action >= 0 && action < gd.actionCount && actor >= 0 && actor < gd.zibCount && target >= 0 &&
               target < gd.zibCount;
  if (!known) {
    // Writes as many of 0, -1, -1 as the array holds; the normal exit writes nothing to an array
    // shorter than 3.
    for (int32_t i = 0; i < out.length && i < 3; ++i) out[i] = i == 0 ? 0 : -1;
    return;
  }
  int32_t F = gd.actionFlags[action];
  if (target == 0) {
    // 19 is 0x10 + 3 and 35 is 0x20 + 3, the same packing as for the player's own actions below.
    // With 0x100000 set, result stays 0 and response -1.
    if (!(F & 0x100000)) {
      bool scold = action == ACTION_SCOLD;
      result = scold ? 35 : 19;
      response = scold ? ACTION_IDLE_ANNOYED : ACTION_IDLE_CHAT;
    }
    setSocialFlag(actor, 0x1);
    setSocialFlag(0, 0x1);
    if (actor > 0 && meetZib(actor)) changed = true;
  } else if (actor == 0) {
    // Chosen before the history, counters and relationship change, since its tests read all three.
    int32_t row = chooseSocialOutcome(target, action);
    if (row >= 0) {
      bool exposed = false;
      int32_t trait = gd.outcomeTraits[action][row];
      if (trait != -1) exposed = exposeTrait(target, trait);
      array<int16_t>& recent = recentActions[target];
      // Runs from the end so that each entry is copied before it is overwritten.
      for (int32_t i = recent.length - 1; i > 0; --i) recent[i] = recent[i - 1];
      if (recent.length > 0) recent[0] = static_cast<int16_t>(action);
      if (!(F & 0x20)) {
        setSocialFlag(target, 0x1);
        setSocialFlag(0, 0x1);
      } else {
        clearSocialFlag(target, 0x1);
      }
      response = gd.outcomeReactions[action][row];
      int32_t sum = 0;
      // A sleeping target whose row gives no reaction keeps its values and counters, and sum stays
      // 0.
      if (!(response == -1 && isAsleepOnMap(target))) {
        int32_t f = gd.outcomeProgressA[action][row], r = gd.outcomeProgressB[action][row];
        changeRelationshipValues(target, f, r);
        sum = f + r;
        if (r > 0) result |= 0x40;
        int32_t before = getDominantSocialCounter(target);
        int32_t raised = gd.outcomeRaisedTopics[action][row];
        array<int32_t>& counters = socialCounters[target];
        // The row's topic rises, up to 200, and each other one drops by 10: counters of 30, 15 and
        // 8 with 20 added to the first become 50, 5 and 0.
        for (int32_t i = 0; i < counters.length; ++i) {
          if (i == raised)
            counters[i] =
                clampTo(static_cast<int64_t>(counters[i]) + gd.outcomeTopicAmounts[action][row] * kOne, 0,
                        200 * kOne);
          else
            counters[i] = counters[i] > 10 * kOne ? counters[i] - 10 * kOne : 0;
        }
        int32_t after = getDominantSocialCounter(target);
        // Both tickers use text -12, so a line about a trait just exposed would be overwritten
        // here; this block is skipped in that case.
        if (after != before && !exposed) {
          tickerForCounter(target, after);
          if (after == 1 || after == 2 || after == 8) {
            completeGoal(GOAL_ANNOYZIB);
            setSocialFlag(target, 0x4000);
          }
          if (after == 2) {
            completeGoal(GOAL_INSULTZIB);
            setSocialFlag(target, 0x40);
          }
          if (after == 1) {
            completeGoal(GOAL_CREEPZIBOUT);
            setSocialFlag(target, 0x80);
          }
        }
      }
      outcomeFlags = gd.outcomeConditions[action][row];
      if (outcomeFlags & 0x8) {
        if (changeRelationshipState(target, action, outcomeFlags)) changed = true;
      } else if (action == ACTION_ASKFORRAISE) {
        int32_t c = getCareer(0);
        if (c >= 0 && getCareerLevel(0) < getCareerLevelCount(c) - 1)
          if (SceneGame* game = scene()) game->showBossMessage(c, getCareerLevel(0) + 1);
      }
      // Meeting is tried only when no threshold held, and it does nothing once the person has left
      // state 0.
      if (checkRelationshipTransitions(target))
        changed = true;
      else if (!(F & 0x400000) && action != ACTION_WATCHSLEEP && meetZib(target))
        changed = true;
      // Read after the state changes above, so the id belongs to the final state.
      if (changed) effect = gd.relStateChangeIds[relStates[target]];
      // Level 3 is the middle: sums of -5, 0 and 2 give 0, 3 and 5. An effect id other than -1
      // fixes the level at 3.
      int32_t level = effect == -1 ? clampTo(sum + 3, 0, 6) : 3;
      result |= level;
      result |= result >= 3 ? 0x10 : 0x20;
    }
  } else if (!(F & 0x100000)) {
    result = 20;
    response = ACTION_IDLE_CHAT;
  }
  // Only an action with a reaction feeds the social need. The other side becomes the recent
  // partner, whose topic changes updateRelationships reports.
  if (response != -1 && (actor == 0 || target == 0)) {
    changeNeed(NEED_SOCIAL, 20 * kOne);
    setRecentPartner(actor == 0 ? target : actor);
  }
  // Comes last because offerQuest is told whether the state stayed as it was, and changed is
  // settled only now.
  if (actor == 0 && (outcomeFlags & 0x8000)) offerQuest(target, action, !changed);
  if (out.length >= 3) {
    out[0] = result;
    out[1] = response;
    out[2] = effect;
  }
}
