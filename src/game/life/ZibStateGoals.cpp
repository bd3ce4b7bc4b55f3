// Dreams (offers, the four dream slots, the lifetime wish and its goals), goal
// completion with its milestones, the progress stage, the house-upgrade hints, the small
// counters behind some goals, and the first-use object types.
#include "bridges/SpywareEventTracker.h"
#include "game/life/LifeRules.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

using namespace life;

namespace {

constexpr int32_t kKindBath = 5, kKindSofa = 13, kKindStove = 27, kKindTelevision = 31;
constexpr int32_t kWishNiceGuy = 1;
constexpr int32_t kNeverOffered = 8;  // a goal's wish bit that keeps it out of the offers
constexpr int32_t kOfferSlot = 4;     // the HUD button of the pending offer

}  // namespace

// An injected randomSource wins over the owner's generator. With neither set the result is simply
// low, so the call still returns a value in range but no longer varies.
int32_t ZibState::randomRange(int32_t low, int32_t high) {
  if (randomSource) return randomSource(randomContext, low, high);
  return owner ? owner->randomRange(low, high) : low;
}

// ---- dreams ------------------------------------------------------------------------

void ZibState::updateWishes(int32_t ms) {
  // One timer serves both phases: it counts up to an offer while offeredWish is -1, and up to the
  // lapse while an offer is pending. Every change between the two sets it back to 0, otherwise a
  // new offer would inherit the waiting time.
  wishOfferTimer += ms;
  if (offeredWish == -1) {
    if (wishOfferTimer > 120000) {
      // The result may be -1 when no goal qualifies. The timer restarts all the same, so the next
      // attempt comes after another 120000 ms.
      offeredWish = static_cast<int8_t>(chooseNewWish());
      wishOfferTimer = 0;
      if (SceneGame* game = scene()) game->notifyWishChanged(offeredWish);
    }
  } else if (wishOfferTimer > 240000) {
    if (SceneGame* game = scene()) game->showDreamLapsed(offeredWish);
    offeredWish = -1;
    wishOfferTimer = 0;
  }
  for (int32_t i = 0; i < stayGoalSince.length; ++i) {
    // Entries run parallel to gd.stayGoals, and -1 means that stay is not being counted. A stay
    // begun at time 1000 completes its goal at 5321; the stamp then moves to the current time, so
    // the same stay needs another 4321 before it completes the goal again.
    if (stayGoalSince[i] == -1 || time - stayGoalSince[i] < 4321) continue;
    stayGoalSince[i] = time;
    completeGoal(gd.stayGoals[i]);
  }
}

// Walks the goal ids in a fixed scrambled order that continues from the last offered one, and
// returns the first that passes all filters, or -1. A successful pick also resets the progress
// behind the goal, so call this only when the result will be offered.
int32_t ZibState::chooseNewWish() {
  int32_t n = gd.goalNameIds.length;  // the demo goals included
  int32_t x = lastWishIndex;
  for (int32_t tries = 0; tries < n; ++tries) {
    // Each step adds 230 modulo 257, so the walk passes through every value below 257.
    do {
      // Values at or above n are stepped over. With n = 60 and x = 50 the next value is 23; from
      // there the walk runs 253, 226, 199 and on down by 27 to 64, all skipped, and stops at 37.
      // So n tries meet each goal id once, as long as n is at most 257.
      x = ((1543 * x + 3571) % 257 + 257) % 257;
    } while (x >= n);
    if (findWishSlot(x) >= 0 || x == GOAL_DEMO_MYSTERY || x == GOAL_DEMO_EXPLORE_WORLD) continue;
    if (gd.goalFlags[x] & kNeverOffered) continue;
    if (!isWishValid(x)) continue;
    // A dream fulfilled before is passed over when the roll is below 70, so it can come back but
    // less often than a new one. If this drops the last candidate, the search ends with -1.
    if (owner && owner->isDreamFulfilled(x) && randomPercent() < 70) continue;
    lastWishIndex = static_cast<int16_t>(x);
    // Progress made before the offer must not count towards it: the two 0x600 bits are cleared for
    // everybody but the player, who is entry 0, and the harvest and fish counters below restart at
    // 0.
    if (x == GOAL_SLEEPINBEDS)
      for (int32_t p = 1; p < gd.zibCount; ++p) zibFlags[p] = static_cast<int16_t>(zibFlags[p] & ~0x600);
    if (x == GOAL_HARVESTCROPS) cropsHarvested = 0;
    if (x == GOAL_CATCHFISH) fishCaught = 0;
    for (int32_t i = 0; i < gd.stayGoals.length; ++i)
      if (gd.stayGoals[i] == x && stayGoalSince[i] != -1) stayGoalSince[i] = time;  // counting starts now
    if (owner) owner->markDreamDiscovered(x);
    ZLOG_INFO("ZibState: dream %d offered", x);
    return x;
  }
  ZLOG_DEBUG("couldn't find a new dream");
  return -1;
}

void ZibState::offerNewWish() {
  // Replaces a pending offer, if there is one, and gives the new one a full period before
  // updateWishes lets it lapse. The first text id depends on whether a slot is free to accept the
  // dream.
  offeredWish = static_cast<int8_t>(chooseNewWish());
  wishOfferTimer = 0;
  if (SceneGame* game = scene()) game->showDreamOffer(offeredWish, hasFreeWishSlot() ? 2634 : 2635, 2629);
}

// Keeps dreams out of the offers that are already achieved or cannot be worked on now, for example
// buying a stove when the home has one. A goal without a case here is always allowed.
bool ZibState::isWishValid(int32_t g) const {
  ZibWorld* town = getWorld();
  // While the catalogue is not loaded both lookups answer false. The buy goals then count as open,
  // while the upgrade goals, which need an existing sofa or television, are refused.
  auto homeHasKind = [town](int32_t kind) { return town && town->isCatalogueLoaded() && town->homeHasObjectKind(kind); };
  auto homeHasType = [town](int32_t type) { return town && town->isCatalogueLoaded() && town->homeHasObjectType(type); };
  auto someoneLacks = [this](int32_t flag) {
    for (int32_t p = 1; p < gd.zibCount; ++p)
      if (!(getRelStateFlags(relStates[p]) & flag)) return true;
    return false;
  };
  switch (g) {
    case GOAL_BUYFISHING:
      return getItemCount(1) == 0;
    case GOAL_BUYGARDENING:
      return getItemCount(2) == 0;
    case GOAL_BUYTOOLKIT:
      return getItemCount(0) == 0;
    case GOAL_BUYSTOVE:
      return !homeHasKind(kKindStove);
    case GOAL_BUYBATH:
      return !homeHasKind(kKindBath);
    case GOAL_COOKING:
    case GOAL_FISHING:
    case GOAL_REPAIRING: {
      // The skill index comes from the distance between goal ids, so the cooking, fishing and
      // repairing goals must stay consecutive and in the order of skillPoints. A skill at rank 5
      // has nothing left to gain.
      int32_t skill = g - GOAL_COOKING;
      return skill >= skillPoints.length || getSkillRank(skill) < 5;
    }
    case GOAL_MEETZIB:
    case GOAL_MEETEVERYZIB: {
      // The player's own entry is 0 (stranger), so one more means a stranger in town.
      int32_t strangers = 0;
      for (int32_t p = 0; p < relStates.length; ++p)
        if (relStates[p] == 0) ++strangers;
      return strangers > 1;
    }
    case GOAL_BEFRIENDZIB:
      return someoneLacks(16);
    case GOAL_HAVEROMANTIC:
      return someoneLacks(4);
    case GOAL_MAKEENEMY:
      return someoneLacks(8);
    case GOAL_GETAJOB:
      return getCareer(0) == -1;
    case GOAL_NEWRECIPE: {
      int32_t items = town ? town->getItemDefCount() : 0;
      for (int32_t i = 0; i < items; ++i)
        if (getItemCount(i) == 0 && (town->getItemCategories(i) & 4)) return true;
      return false;
    }
    case GOAL_UPGRADECOUCH:
      // Needs a sofa to replace and none of the types 109 to 112 at home. Type 108 is the sofa
      // that onObjectBought does not count as an upgrade either; 129 plays that part for
      // televisions.
      return homeHasKind(kKindSofa) && !homeHasType(109) && !homeHasType(110) && !homeHasType(111) &&
             !homeHasType(112);
    case GOAL_UPGRADETV:
      return homeHasKind(kKindTelevision) && !homeHasType(130) && !homeHasType(131);
    case GOAL_ACCUMULATEKRENITS:
      return money < 500;
    case GOAL_GETPROMOTED:
    case GOAL_CAREER:
      return getCareer(0) != -1;
    default:
      return true;
  }
}

// Empty slots hold -1, so searching for -1 finds the first free slot, which acceptOfferedWish
// relies on.
int32_t ZibState::findWishSlot(int32_t goal) const {
  for (int32_t s = 0; s < wishSlots.length; ++s)
    if (wishSlots[s] == goal) return s;
  return -1;
}

void ZibState::acceptOfferedWish() {
  int32_t s = findWishSlot(-1);
  // With all slots taken the offer stays pending and its timer keeps running, so the player can
  // still accept it once a slot is free.
  if (s < 0 || offeredWish == -1) return;
  if (owner) owner->markDreamDiscovered(offeredWish);
  wishSlots[s] = offeredWish;
  offeredWish = -1;
  wishOfferTimer = 0;
  if (SceneGame* game = scene()) game->highlightWishSlot(s);
}

int32_t ZibState::getLifetimeWishNameId(int32_t wish) const {
  if (wish == kWishNiceGuy && !isMale(0)) return 2624;
  return gd.lifetimeWishNameIds[wish];
}

// A wish outside the table gives the mask 0, which matches no goal; this spares the callers a
// range check of their own.
int32_t ZibState::getLifetimeWishMask() const {
  return lifetimeWish >= 0 && lifetimeWish < gd.lifetimeWishGoalMasks.length ? gd.lifetimeWishGoalMasks[lifetimeWish]
                                                                              : 0;
}

int32_t ZibState::countWishGoals() const {
  int32_t mask = getLifetimeWishMask(), n = 0;
  for (int32_t g = 0; g < gd.goalFlags.length; ++g)
    if (gd.goalFlags[g] & mask) ++n;
  return n;
}

int32_t ZibState::getWishGoalAt(int32_t n) const {
  int32_t mask = getLifetimeWishMask();
  // n is lowered only on goals that belong to the wish. If those are 3, 7 and 12, n = 1 skips 3
  // and returns 7. The order is the one in which completeGoal assigns bits, so position n here is
  // bit n of lifetimeGoalBits.
  for (int32_t g = 0; g < gd.goalFlags.length; ++g)
    if ((gd.goalFlags[g] & mask) && n-- == 0) return g;
  return -1;
}

bool ZibState::takeLifetimeWishDone() {
  // Bit 1 says the lifetime wish is done and bit 2 that this was reported, so the method answers
  // true a single time. Both bits are saved, so loading a game does not repeat the report.
  if (!(milestones & 1) || (milestones & 2)) return false;
  milestones |= 2;
  return true;
}

// ---- goals -------------------------------------------------------------------------

void ZibState::completeGoal(int32_t g) {
  if (g < 0 || g >= getGoalCount()) return;  // the demo goals and unknown ids count nowhere
  bool counted = false;
  int32_t highlight = -1;
  // The slots are searched before the pending offer. Finishing a goal found in neither place is
  // rewarded only if it also sets a new lifetime bit further down.
  int32_t s = findWishSlot(g);
  if (s >= 0) {
    wishSlots[s] = -1;
    counted = true;
    highlight = s;
  } else if (offeredWish == g) {
    offeredWish = -1;
    wishOfferTimer = 0;
    counted = true;
    highlight = kOfferSlot;
  }
  if (g == GOAL_TRYFISHING) milestones |= 4;
  if (g == GOAL_TRYCOOKING) milestones |= 8;
  int32_t mask = getLifetimeWishMask();
  int32_t k = 0, done = 0;
  for (int32_t i = 0; i < getGoalCount(); ++i) {
    if (!(gd.goalFlags[i] & mask)) continue;
    // The bit number k is the goal's position among the wish's goals, not its id, and
    // lifetimeGoalBits has room for 32. For wish goals 3, 7 and 12 with bit 0 set, completing 7
    // sets bit 1 and ends with done = 2 and k = 3. Reordering the goal flags would change what
    // saved bits mean.
    if (k < 32) {
      if (i == g && !(lifetimeGoalBits & (1 << k))) {
        lifetimeGoalBits |= 1 << k;
        counted = true;
      }
      if (lifetimeGoalBits & (1 << k)) done += 1;
    }
    k += 1;
  }
  if (counted) {
    ZLOG_INFO("ZibState: dream %d fulfilled", g);
    if (owner) owner->markDreamFulfilled(g);
    if (SceneGame* game = scene()) game->showGoalComplete(g, highlight);
    SpywareEventTracker::getInstance()->trackDreamFulfilled(g);
  }
  if (done == k) milestones |= 1;
  if (owner && !owner->isAllDreamsRewardGiven() && owner->countFulfilledDreams() == getGoalCount())
    if (SceneGame* game = scene()) game->giveAllDreamsReward();
  if (g == GOAL_CATCHAFISH) {
    // The counter stops at INT16_MAX instead of wrapping. From the 16th fish on, every catch
    // completes the larger goal through one nested call, which does not reach this branch again
    // because its id differs.
    fishCaught = static_cast<int16_t>(fishCaught < INT16_MAX ? fishCaught + 1 : fishCaught);
    if (fishCaught > 15) completeGoal(GOAL_CATCHFISH);
  }
}

int32_t ZibState::getProgressStage() const {
  // Days and skill ranks weigh the same: day 3 with two skills at rank 1 gives 5 and so stage 1,
  // and a sum of 15 gives stage 2.
  int32_t s = getDayNumber();
  for (int32_t i = 0; i < skillPoints.length; ++i) s += getSkillRank(i);
  return s < 5 ? 0 : (s < 15 ? 1 : 2);
}

bool ZibState::checkProgressStageUp() {
  int32_t stage = getProgressStage();
  // The stored stage only rises, and a jump from 0 to 2 is reported as one step up.
  if (stage <= progressStage) return false;
  progressStage = static_cast<int8_t>(stage);
  return true;
}

int32_t ZibState::getHouseUpgradeHint() {
  int32_t d = getDayNumber();
  ZibWorld* town = getWorld();
  int32_t level = town ? town->getHomeLevel() : 0;
  // The milestone bits 16 and 32 make each hint appear once per game. The second one counts from
  // the upgrade: with houseUpgradeDay 4 it is due from day 9.
  if (level == 0 && d >= 3 && !(milestones & 16)) {
    milestones |= 16;
    return 2892;
  }
  if (level == 1 && d - houseUpgradeDay >= 5 && !(milestones & 32)) {
    milestones |= 32;
    return 2893;
  }
  return -1;
}

void ZibState::onObjectBought(int32_t type) {
  ZibWorld* town = getWorld();
  if (!town || !town->isCatalogueLoaded() || type < 0 || type >= town->getObjectTypeCount()) return;
  switch (town->getObjectKind(type)) {
    case kKindBath:
      completeGoal(GOAL_BUYBATH);
      break;
    case kKindSofa:
      // The plain type is no upgrade, but buying it still completes the general purchase goal at
      // the end.
      if (type != 108) completeGoal(GOAL_UPGRADECOUCH);
      break;
    case kKindStove:
      completeGoal(GOAL_BUYSTOVE);
      break;
    case kKindTelevision:
      if (type != 129) completeGoal(GOAL_UPGRADETV);
      break;
    default:
      break;
  }
  if (town->hasFurnitureSet()) completeGoal(GOAL_MATERIALISTIC_FURNITURE);
  completeGoal(GOAL_BUYSOMETHING);
}

void ZibState::onKitBought(int32_t kit) {
  completeGoal(GOAL_BUYSOMETHING);
  if (kit == 0) completeGoal(GOAL_BUYTOOLKIT);
  if (kit == 1) completeGoal(GOAL_BUYFISHING);
  if (kit == 2) completeGoal(GOAL_BUYGARDENING);
}

void ZibState::addHarvest(int32_t n) {
  // The sum is formed in 32 bits and then limited to 0 to INT16_MAX, so a large harvest cannot
  // wrap the 16-bit counter. The goal is reached with the 31st crop since the dream was offered.
  int32_t sum = cropsHarvested + n;
  cropsHarvested = static_cast<int16_t>(sum > INT16_MAX ? INT16_MAX : (sum < 0 ? 0 : sum));
  if (cropsHarvested > 30) completeGoal(GOAL_HARVESTCROPS);
}

bool ZibState::recordWoohoo() {
  int32_t now = time;
  bool taken = false;
  int32_t count = 0;
  for (int32_t i = 0; i < kWoohooEntries; ++i) {
    // Entries older than 1440 are freed in the same pass that looks for a place, so an expired
    // entry can take the new time at once. Only the first free entry is used.
    if (recentWoohoos[i] != -1 && now - recentWoohoos[i] > 1440) recentWoohoos[i] = -1;
    if (recentWoohoos[i] == -1 && !taken) {
      recentWoohoos[i] = now;
      taken = true;
    }
    if (recentWoohoos[i] != -1) ++count;
  }
  // True means the table is full, either before this call or through it. In the second case the
  // new time stays recorded, but no goal is completed.
  if (!taken || count >= kWoohooEntries) return true;
  if (count >= 8) completeGoal(GOAL_PROMISCUOUS_WOOHOO);
  completeGoal(GOAL_WOOHOO);
  return false;
}

bool ZibState::hasUsedObjectType(int32_t type) const {
  ZibWorld* town = getWorld();
  if (!town || !town->isCatalogueLoaded()) return false;
  int32_t bit = town->getFirstUseIndex(type);
  // The world maps a type to one of 32 bits. A type whose index lies outside 0 to 31 always reads
  // as unused, and markObjectTypeUsed ignores it.
  return bit >= 0 && bit < 32 && (usedObjectTypes & (1 << bit)) != 0;
}

void ZibState::markObjectTypeUsed(int32_t type) {
  ZibWorld* town = getWorld();
  if (!town || !town->isCatalogueLoaded()) return;
  int32_t bit = town->getFirstUseIndex(type);
  if (bit >= 0 && bit < 32) usedObjectTypes |= 1 << bit;
}
