// Construction, new game, clock, money and the daily schedule, the tick, needs, moods
// and buffs of the simulation.
#include "game/life/ZibState.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/MappedIds.h"
#include "game/life/ZibStateServices.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

using namespace life;
using midp::array;

namespace {

constexpr int32_t kMaxMoney = 999999;
constexpr int32_t kSleepHungerToll = 20;  // what a night's sleep or a shift takes from hunger
// A night's end after the jump, then the way from the bed to the first bite (six or seven
// minutes in the first home): with more, a player at a hunger that only reads "could be
// better" was sent back up from bed.
constexpr int32_t kMinutesAsleepAfterJump = 15, kMinutesToFood = 10;
// Well fed spares hunger the night's toll; starving is the hunger a sleeper must not wake to.
constexpr int32_t kBuffWellFed = 0, kBuffStarving = 2;
constexpr int32_t kMoodAxes = 4;
constexpr int32_t kRecentSocials = 10;

// Traits by row.
enum {
  // These numbers are the values stored in the rows of gd.zibTraits and the indexes into
  // gd.traitOpposites, so their order is fixed by the data. An empty slot in a row holds -1, which
  // is why no trait may use that number.
  TRAIT_SHY = 0,
  TRAIT_OUTGOING,
  TRAIT_GSOH,
  TRAIT_NSOH,
  TRAIT_EASILYIMPRESSED,
  TRAIT_QUICKLYBORED,
  TRAIT_BIGEGO,
  TRAIT_MODEST,
  TRAIT_MEAN,
  TRAIT_FRIENDLY,
  TRAIT_LAZY,
  TRAIT_ACTIVE,
  TRAIT_SLOPPY,
  TRAIT_NEAT,
  TRAIT_GENIUS,
  TRAIT_AIRHEAD
};
// Turns whole units into the 16.16 fixed-point scale that needs, mood axes and rate factors share.
// A full need of 100 is stored as 6553600, the divisor seen in computeWakeUpTime.
int32_t whole(int32_t units) { return units * kOne; }

template <class T>
void fillColumn(const array<T>& a, T v) {
  for (int32_t i = 0; i < a.length; ++i) a[i] = v;
}

}  // namespace

// Reads the whole file into memory before parsing. On any failure loadError is set, loaded stays
// unset by this path and no new game starts, so a caller has to look at those before using the
// tables.
ZibState::ZibState(AppEngine* owner) {
  construct(owner, owner ? owner->getZibWorld() : nullptr);
  // The game data is a bundle resource; the resource loader of the asset layer takes
  // this over when it lands.
  std::optional<std::string> path = host::bundleResourcePath("res/zibsdata.bin");
  std::vector<char> bytes;
  if (path) {
    std::ifstream in(*path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!path || bytes.empty()) {
    loadError = "game data: res/zibsdata.bin is missing or empty";
    ZLOG_ERROR("%s", loadError.c_str());
    return;
  }
  array<signed char> data(static_cast<int32_t>(bytes.size()));
  for (int32_t i = 0; i < data.length; ++i) data[i] = static_cast<signed char>(bytes[static_cast<size_t>(i)]);
  midp::ReferenceCountedPointer<midp::DataInputStream> stream(
      new midp::DataInputStream(new midp::ByteArrayInputStream(data)));
  if (loadGameData(stream)) newGame();
  stream->close();
}

ZibState::ZibState(AppEngine* owner, midp::DataInputStream* data) {
  construct(owner, owner ? owner->getZibWorld() : nullptr);
  if (!data) {
    loadError = "game data: no stream to read";
    ZLOG_ERROR("%s", loadError.c_str());
    return;
  }
  if (loadGameData(data)) newGame();
}

ZibState::ZibState(AppEngine* owner, ZibWorld* town, midp::DataInputStream* data) {
  construct(owner, town);
  if (!data) {
    loadError = "game data: no stream to read";
    ZLOG_ERROR("%s", loadError.c_str());
    return;
  }
  if (loadGameData(data)) newGame();
}

// Gives the world back the services it had before construct wrapped them. The comparison leaves
// the world alone if other services have been installed since. The world is read here, so it must
// outlive this object.
ZibState::~ZibState() {
  if (world && townServices && world->getServices() == townServices.get()) world->setServices(townServices->getInner());
}

ZibWorld* ZibState::getWorld() const { return world; }

SceneGame* ZibState::scene() const { return owner ? owner->getSceneGame() : nullptr; }

// Puts a service object of this state in front of the world's own and keeps the former one as its
// inner services. This runs before any data is read, so the wrapper is in place even when loading
// fails later.
void ZibState::construct(AppEngine* o, ZibWorld* town) {
  owner = o;
  world = town;
  if (world) {
    townServices = std::make_unique<ZibStateServices>(this, world->getServices());
    world->setServices(townServices.get());
  }
}

// Reads in stream order: first the tables, then the town's two sections, which only make sense
// from the position where the tables end. The tables go into a local and reach gd only when
// everything was read, so a failed load never leaves gd half filled. Without a world the rest of
// the stream stays unread.
bool ZibState::loadGameData(midp::DataInputStream* in) {
  GameTables tables;
  std::string error;
  if (!readGameTables(in, tables, error)) {
    loaded = false;
    loadError = error;
    ZLOG_ERROR("zibsdata.bin: %s", error.c_str());
    return false;
  }
  // The world's catalogue and house sections follow on the same stream.
  // A town without its catalogue or houses is no game to start either.
  if (world && !(world->loadCatalogue(in) && world->loadHouses(in))) {
    loaded = false;
    loadError = "zibsdata.bin: the town's catalogue or houses could not be read";
    ZLOG_ERROR("%s", loadError.c_str());
    return false;
  }
  gd = tables;
  loaded = true;
  loadError.clear();
  return true;
}

// Takes one 16-bit index from the stream and returns the table entry it stands for. Indexes
// outside 0 to 1736 give 0 instead of reading beyond the table; the two bytes are consumed either
// way.
int32_t ZibState::readMappedId(midp::DataInputStream* in) {
  int16_t index = in->readShort();
  if (index < 0 || index >= MAPPED_ID_COUNT) return 0;
  return MAPPED_IDS[index];
}

// ---- new game ---------------------------------------------------------------------

void ZibState::newGame() {
  if (!loaded) return;
  resetClock();
  resetItems();
  resetSkills();
  resetCareers();
  lifetimeWish = 0;
  fillColumn<int8_t>(gd.zibTraits[0], -1);
  resetWishes();
  resetNeeds();
  resetBuffs();
  resetMoodAxes();
  resetQuests();
  resetPlayerTraits();
  resetRelationships();
  resetObjectData();
  fillColumn<int32_t>(gd.zibAppearance[0], 0);
}

// Time counts game minutes since the start of day 0, so 480 is eight in the morning.
void ZibState::resetClock() {
  time = 480;
  money = 700;
  moneySpent = 0;
  fastForward = 0;
  progressStage = 0;
  houseUpgradeDay = -1;
}

// Owned counts live in the item definitions of the town's catalogue.
void ZibState::resetItems() {
  if (ZibWorld* world = getWorld()) world->resetItemCounts();
}

void ZibState::resetSkills() {
  // Allocated only on the first new game; later ones reuse the array and just clear it. The other
  // resets follow the same pattern.
  if (skillPoints.length == 0) skillPoints = array<int32_t>(gd.skillNameIds.length);
  fillColumn<int32_t>(skillPoints, 0);
}

void ZibState::resetCareers() {
  gd.zibCareers[0] = -1;
  gd.zibCareerLevels[0] = 0;
  skipWorkDay = -1;
  shiftsWorked = 0;
  workStrikes = 0;
  if (lastCareerLevel.length == 0) lastCareerLevel = array<int8_t>(gd.careerNameIds.length);
  fillColumn<int8_t>(lastCareerLevel, 0);
  jobOffer = -1;
  // One day of tick time, 1440 minutes at 1000 ms each. Starting at the limit makes the first tick
  // that adds any time draw an offer instead of waiting a day.
  jobOfferTimer = 1440000;
  jobOfferDay = -1;
}

void ZibState::resetWishes() {
  offeredWish = -1;
  // The dream walk starts anywhere in the goal table, its last two records included.
  int32_t goals = gd.goalNameIds.length;
  lastWishIndex = static_cast<int16_t>(goals > 0 ? randomRange(0, goals - 1) : 0);
  wishOfferTimer = 115000;
  if (wishSlots.length == 0) {
    wishSlots = array<int8_t>(kDreamSlots);
    stayGoalSince = array<int32_t>(gd.stayGoals.length);
    recentWoohoos = array<int32_t>(kWoohooEntries);
  }
  fillColumn<int8_t>(wishSlots, -1);
  lifetimeGoalBits = 0;
  milestones = 0;
  // Each entry is the minute at which an unbroken run began, so all runs start with the new game.
  // addBuff writes -1 here to end a run and removeBuff writes the time to start one.
  fillColumn<int32_t>(stayGoalSince, time);
  fishCaught = 0;
  cropsHarvested = 0;
  fillColumn<int32_t>(recentWoohoos, -1);
  usedObjectTypes = 0;
}

void ZibState::resetNeeds() {
  int32_t n = gd.needCount;
  if (needs.length == 0) {
    needs = array<int32_t>(n);
    needBaseRate = array<int32_t>(n);
    needRateBonus = array<int32_t>(n);
    needRateFactor = array<int32_t>(n);
  }
  for (int32_t i = 0; i < needs.length; ++i) {
    needs[i] = gd.needInitialValues[i];
    needBaseRate[i] = gd.needBaseRates[i];
    needRateBonus[i] = 0;
    needRateFactor[i] = kOne;
  }
  needStepTimer = 0;
}

void ZibState::resetNeedsToHalf() { fillColumn<int32_t>(needs, whole(50)); }

void ZibState::resetBuffs() {
  if (buffIds.length == 0) {
    buffIds = array<int16_t>(kBuffSlots);
    buffTimers = array<int32_t>(kBuffSlots);
  }
  fillColumn<int16_t>(buffIds, -1);
  fillColumn<int32_t>(buffTimers, 0);
}

void ZibState::resetMoodAxes() {
  if (moodAxes.length == 0) moodAxes = array<int32_t>(kMoodAxes);
  fillColumn<int32_t>(moodAxes, whole(25));
}

void ZibState::resetQuests() {
  if (questStates.length == 0) {
    questStates = array<int8_t>(gd.questFlags.length);
    questLastMinute = array<int32_t>(gd.questFlags.length);
  }
  fillColumn<int8_t>(questStates, -1);
  fillColumn<int32_t>(questLastMinute, -1);
}

void ZibState::resetPlayerTraits() {
  if (gd.zibTraits[0].length != kPlayerTraitSlots) gd.zibTraits[0] = array<int8_t>(kPlayerTraitSlots);
  fillColumn<int8_t>(gd.zibTraits[0], -1);
}

// Row 0 belongs to the player, who has no relationship with himself, so the resets and most person
// loops start at 1. The exposure row of each other person is as long as that person's trait row,
// one entry per trait.
void ZibState::resetRelationships() {
  int32_t n = gd.zibCount;
  if (relStates.length == 0) {
    relStates = array<int8_t>(n);
    zibFlags = array<int16_t>(n);
    relValues = array<array<int32_t>>(n);
    socialCounters = array<array<int32_t>>(n);
    recentActions = array<array<int16_t>>(n);
    traitExposure = array<array<int8_t>>(n);
    // The player's rows stay empty.
    for (int32_t p = 0; p < n; ++p) {
      bool town = p > 0;
      relValues[p] = array<int32_t>(town ? gd.relValueCount : 0);
      socialCounters[p] = array<int32_t>(town ? gd.topicNameIds.length : 0);
      recentActions[p] = array<int16_t>(town ? kRecentSocials : 0);
      traitExposure[p] = array<int8_t>(town ? gd.zibTraits[p].length : 0);
    }
  }
  for (int32_t p = 1; p < n; ++p) {
    relStates[p] = 0;
    zibFlags[p] = 0;
    fillColumn<int32_t>(relValues[p], 0);
    fillColumn<int16_t>(recentActions[p], -1);
    fillColumn<int32_t>(socialCounters[p], 0);
    fillColumn<int8_t>(traitExposure[p], 0);
  }
  relTimer = 0;
  recentPartner = -1;
  recentPartnerTimer = 0;
}

void ZibState::resetObjectData() {
  if (objectDataKeys.length == 0) {
    objectDataKeys = array<int16_t>(kObjectDataEntries);
    objectDataValues = array<int32_t>(kObjectDataEntries);
    objectDataTimes = array<int32_t>(kObjectDataEntries);
  }
  fillColumn<int16_t>(objectDataKeys, -1);
  fillColumn<int32_t>(objectDataValues, 0);
  fillColumn<int32_t>(objectDataTimes, 0);
}

// ---- clock, money and schedule ----------------------------------------------------

void ZibState::addMoney(int32_t amount) {
  int64_t sum = static_cast<int64_t>(money) + amount;
  money = static_cast<int32_t>(sum > kMaxMoney ? kMaxMoney : sum);
  if (amount >= 0) {
    if (money >= 1000) completeGoal(GOAL_ACCUMULATEKRENITS);
    if (money >= 5000) completeGoal(GOAL_MATERIALISTIC_KRENITS);
  } else {
    moneySpent -= amount;
  }
}

// One second of tick time is one game minute, and the part below a minute carries over. With 400
// ms left and 2700 added, 3100 gives three minutes and leaves 100. Exactly 1000 still waits for
// the next call.
void ZibState::advanceClock(int32_t ms) {
  clockRemainderMs += ms;
  if (clockRemainderMs > 1000) {
    int32_t m = clockRemainderMs / 1000;
    clockRemainderMs -= m * 1000;
    int32_t old = time;
    time += m;
    // Both ends of the step are passed, so a jump over many hours from sleep or a shift is checked
    // as one interval.
    if (SceneGame* game = scene()) game->checkWorkAttendance(old, time);
  }
}

// Minutes of the day: nine o'clock for the lazy, seven for the active, eight otherwise.
int32_t ZibState::getWakeUpMinute(int32_t person) const {
  if (findTrait(person, TRAIT_LAZY) >= 0) return 540;
  if (findTrait(person, TRAIT_ACTIVE) >= 0) return 420;
  return 480;
}

// The player sleeps in proportion to missing energy, up to 600 minutes: at energy 50 the fraction
// f is 32768, which leaves 300 minutes. Other persons, or a call with fixedLength, get the full
// ten hours. The result is an absolute time, not a duration.
int32_t ZibState::computeWakeUpTime(int32_t person, bool fixedLength) const {
  int32_t now = time;
  int32_t wake;
  if (person != 0 || fixedLength) {
    wake = now + 600;
  } else {
    int64_t f = (static_cast<int64_t>(needs[NEED_ENERGY]) << 16) / 6553600;
    wake = now + static_cast<int32_t>(((kOne - f) * 600) >> 16);
  }
  if (getCareer(person) != -1) {
    // Nobody sleeps through the hour before the next shift.
    const int32_t start = getNextWorkStart(person, now) - 60;
    // Only a shift less than a day ahead can shorten the night. Asleep at 1320 with no energy, the
    // player would wake at 1920; a shift at 480 the next morning starts at 1920, so the wake time
    // becomes 1860.
    if (start > now && start - now < 1440 && start < wake) wake = start;
  }
  return wake;
}

// Walks the week from the weekday of t and takes the first day on which the person works. Weekday
// n is bit n + 2 of the mask. Today counts only while its start is still ahead, and the player's
// skipWorkDay is passed over.
int32_t ZibState::getNextWorkStart(int32_t person, int32_t t) const {
  int32_t c = getCareer(person);
  int32_t l = getCareerLevel(person);
  int32_t mask = getCareerWorkDays(c, l);
  int32_t start = getCareerStartTime(c, l);
  int32_t m = minuteOfDay(t);
  int32_t d0 = dayOfWeek(t);
  int32_t d = (d0 + 6) % 7;
  for (int32_t k = 0; k < 7; ++k) {
    int32_t day = (d0 + k) % 7;
    if (!(mask & (4 << day))) continue;
    if (person == 0 && day == skipWorkDay) continue;
    if (day == d0 && m >= start) continue;
    d = day;
    break;
  }
  int32_t result = startOfDay(time) + start;
  // Adding 7 keeps the distance positive across the week's end: from day 4 to day 0 it is 3 days,
  // or 4320 minutes.
  if (d != d0) result += ((d - d0 + 7) % 7) * 1440;
  return result;
}

void ZibState::doWorkShift() {
  int32_t c = getCareer(0);
  if (c < 0) return;  // only the employed go to work
  int32_t end = getCareerEndTime(c, getCareerLevel(0));
  int32_t skip = end - getMinuteOfDay();
  // A shift that ends after midnight has a smaller end minute than now. At 1320 with an end at 360
  // the difference is -960, which becomes 480 minutes.
  if (skip < 0) skip += 1440;
  advanceClock(skip * 1000);
  changeNeedUnlessBuff(NEED_ENERGY, whole(-40), 3);
  changeNeedUnlessBuff(NEED_HYGIENE, whole(-20), 8);
  changeNeed(NEED_FUN, whole(-25));
  // A bladder below 35 gains 50 during the shift instead of losing 15, so a long absence does not
  // simply run it down to empty. The changes here still go through the trait rules and limits of
  // changeNeed.
  changeNeed(NEED_BLADDER, needs[NEED_BLADDER] < whole(35) ? whole(50) : whole(-15));
  if (c != 0) changeNeedUnlessBuff(NEED_HUNGER, whole(-20), 0);
  startUpdateHold();
  if (ZibWorld* world = getWorld()) world->requestLightingUpdate();
}

// Moves the clock first and then applies the night as fixed amounts, since the skipped minutes
// never pass through updateNeeds. Adding 100 energy always fills the need, because changeNeed
// stops at 100 and has no trait rule for energy.
void ZibState::sleepUntil(int32_t wake) {
  int32_t now = time;
  if (wake > now) advanceClock((wake - now) * 1000);  // a wake time already past keeps the clock
  changeNeed(NEED_ENERGY, whole(100));
  changeNeed(NEED_BLADDER, whole(-10));
  changeNeedUnlessBuff(NEED_HUNGER, whole(-kSleepHungerToll), kBuffWellFed);
  changeNeedUnlessBuff(NEED_HYGIENE, whole(-15), 8);
  startUpdateHold();
  if (ZibWorld* world = getWorld()) world->requestLightingUpdate();
}

// ---- tick -------------------------------------------------------------------------

void ZibState::update(int32_t ms) {
  advanceClock(ms);
  updateJobOffer(ms);
  // The tutorial pauses the slow rules; the clock and the job offers still run.
  SceneGame* game = scene();
  if (!(game && game->isTutorialState())) {
    if (!isHolding()) updateNeeds(ms);
    if (!isHolding()) updateBuffs(ms);
    if (!isHolding()) updateRelationships(ms);
    if (!isHolding()) updateWishes(ms);
  }
  if (holdMs != 0) holdMs = holdMs > ms ? holdMs - ms : 0;
}

// Clears what belongs to the current scene and keeps needs, buffs and relationship values. Only
// the rate bonuses are zeroed: the rate factors carry the effect of buffs still held, and
// setBuffSlot will later undo exactly those amounts.
void ZibState::resetTransientState() {
  setFastForward(false);
  setRecentPartner(-1);
  fillColumn<int32_t>(needRateBonus, 0);
  for (int32_t p = 1; p < gd.zibCount; ++p) {
    zibFlags[p] = static_cast<int16_t>(zibFlags[p] & ~1);
    fillColumn<int32_t>(socialCounters[p], 0);
    fillColumn<int16_t>(recentActions[p], -1);
  }
  zibFlags[0] = static_cast<int16_t>(zibFlags[0] & ~1);
  startUpdateHold();
}

void ZibState::onGameStarted() {
  // A lifetime wish outside the table gives an empty mask, which matches no goal. Otherwise each
  // goal that shares a flag bit with the wish is marked as discovered.
  int32_t mask = gd.lifetimeWishGoalMasks.length > lifetimeWish && lifetimeWish >= 0
                     ? gd.lifetimeWishGoalMasks[lifetimeWish]
                     : 0;
  for (int32_t g = 0; g < getGoalCount(); ++g)
    if ((gd.goalFlags[g] & mask) && owner) owner->markDreamDiscovered(g);
  markObjectTypeUsed(140);
}

void ZibState::updateJobOffer(int32_t ms) {
  jobOfferTimer += ms;
  // The offer is the day's: a new one comes with each new day, also after a night's sleep
  // or a work shift that skipped the clock past midnight, which the tick time never saw.
  const int32_t day = time / 1440;
  // No day is known yet after a new game, so the current one is adopted rather than taken for a
  // change of day.
  if (jobOfferDay < 0) jobOfferDay = day;
  if (jobOfferTimer <= 1440000 && day == jobOfferDay) return;
  jobOfferTimer = 0;
  jobOfferDay = day;
  int32_t n = gd.careerNameIds.length;
  if (!(owner && owner->isAllDreamsRewardGiven())) n -= 1;  // the last career comes after the reward
  // Subtracting one turns a draw of 0 into -1, meaning no offer, and shifts the other draws onto
  // career indexes. With five careers and no reward n is 4, so index 4 cannot come up.
  jobOffer = static_cast<int8_t>(owner && n >= 0 ? owner->randomRange(0, n) - 1 : -1);
}

void ZibState::setRecentPartner(int32_t person) {
  recentPartner = person;
  recentPartnerTimer = 0;
}

// ---- persons -----------------------------------------------------------------------

int32_t ZibState::findTrait(int32_t person, int32_t trait) const {
  const array<int8_t>& row = gd.zibTraits[person];
  for (int32_t i = 0; i < row.length; ++i)
    if (row[i] == trait) return i;
  return -1;
}

// The opposite trait leaves before a slot is sought, so a full row can still take a trait that
// replaces its opposite. If the row is full of other traits, nothing is added.
void ZibState::addPlayerTrait(int32_t trait) {
  if (findTrait(0, trait) >= 0) return;
  int32_t opposite = gd.traitOpposites[trait];
  if (opposite != -1) removePlayerTrait(opposite);
  int32_t slot = findTrait(0, -1);
  if (slot >= 0) gd.zibTraits[0][slot] = static_cast<int8_t>(trait);
}

void ZibState::removePlayerTrait(int32_t trait) {
  int32_t slot = findTrait(0, trait);
  if (slot >= 0) gd.zibTraits[0][slot] = -1;
}

void ZibState::unlockPackAction(int32_t action, int32_t packPosition) {
  if (action < 0 || action >= gd.actionCount) return;
  gd.actionFlags[action] &= ~0x08000000;  // the locked bit
  gd.actionPackValues[action] = static_cast<int16_t>(packPosition);
}

int32_t ZibState::findZibByNameId(int32_t nameId) const {
  for (int32_t p = 1; p < gd.zibCount; ++p)
    if (gd.zibNameIds[p] == nameId) return p;
  return -1;
}

int32_t ZibState::getActionPackValue(int32_t action) const {
  if (action < 0 || action >= gd.actionPackValues.length) return -1;
  return gd.actionPackValues[action];
}

// ---- needs -------------------------------------------------------------------------

void ZibState::changeNeed(int32_t need, int32_t amount) {
  auto has = [this](int32_t trait) { return findTrait(0, trait) >= 0; };
  // Each rule: (need, applies to gains, first trait and factor, second trait and factor).
  struct Rule {
    int32_t need;
    bool gain;
    int32_t first, firstFactor, second, secondFactor;
  };
  // The factors are 1.25 (81920) and 0.75 (49152). Within a rule the first trait wins, but
  // matching rules multiply: a hygiene gain of 20 for someone neat and modest becomes 15 and then
  // 11.25.
  static const Rule rules[] = {
      {NEED_SOCIAL, true, TRAIT_SHY, 81920, TRAIT_OUTGOING, 49152},
      {NEED_FUN, true, TRAIT_EASILYIMPRESSED, 81920, TRAIT_QUICKLYBORED, 49152},
      {NEED_HUNGER, true, TRAIT_LAZY, 49152, TRAIT_ACTIVE, 81920},
      {NEED_BLADDER, false, TRAIT_LAZY, 49152, TRAIT_ACTIVE, 81920},
      {NEED_HYGIENE, true, TRAIT_NEAT, 49152, TRAIT_SLOPPY, 81920},
      {NEED_HYGIENE, true, TRAIT_MODEST, 49152, TRAIT_BIGEGO, 81920},
      {NEED_FUN, true, TRAIT_AIRHEAD, 81920, TRAIT_GENIUS, 49152},
      {NEED_SOCIAL, false, TRAIT_GSOH, 81920, TRAIT_NSOH, 49152},
      {NEED_SOCIAL, false, TRAIT_FRIENDLY, 81920, TRAIT_MEAN, 49152},
  };
  for (const Rule& r : rules) {
    if (r.need != need || (r.gain ? amount <= 0 : amount >= 0)) continue;
    if (has(r.first))
      amount = fixedMul(amount, r.firstFactor);
    else if (has(r.second))
      amount = fixedMul(amount, r.secondFactor);
  }
  int64_t v = static_cast<int64_t>(needs[need]) + amount;
  needs[need] = static_cast<int32_t>(v < 0 ? 0 : (v > whole(100) ? whole(100) : v));
}

void ZibState::changeNeedUnlessBuff(int32_t need, int32_t amount, int32_t buff) {
  if (findBuff(buff) >= 0) return;
  changeNeed(need, amount);
}

void ZibState::updateNeeds(int32_t ms) {
  needStepTimer += ms;
  if (needStepTimer <= 500) return;
  needStepTimer -= 500;  // one step per call; the rest carries over
  for (int32_t i = 0; i < needs.length; ++i) {
    // The rate is what a need changes per second of tick time, which is one game minute, so a
    // half-second step applies half of it. Buffs act through the factor; the bonus is added after
    // the scaling and is not affected by them.
    int64_t rate = ((static_cast<int64_t>(needRateFactor[i]) * needBaseRate[i]) >> 16) + needRateBonus[i];
    changeNeed(i, static_cast<int32_t>(rate >> 1));
  }
}

int32_t ZibState::getNeedWantMask() const {
  int32_t mask = 0;
  for (int32_t i = 0; i < needs.length; ++i)
    if (needs[i] < gd.needWantThresholds[i]) mask |= gd.needWantMasks[i];
  return mask;
}

// ---- moods and buffs ---------------------------------------------------------------

int32_t ZibState::findBuff(int32_t buff) const {
  for (int32_t s = 0; s < buffIds.length; ++s)
    if (buffIds[s] == buff) return s;
  return -1;
}

bool ZibState::isBuffGood(int32_t b) const {
  int32_t sum = 0;
  const array<int8_t>& amounts = gd.buffMoodAmounts[b];
  for (int32_t k = 0; k < amounts.length; ++k) sum += amounts[k];
  return sum >= 0;
}

bool ZibState::buffConditionsHold(int32_t b) const { return buffConditionsHoldWith(b, -1, 0); }

// Tests a buff's conditions as if one need had the given value; need -1 replaces none. One met
// condition is enough. The sign of a limit gives its direction: a limit of 30 means above 30, and
// -20 means below 20. A buff without conditions always qualifies, unless its successor is held,
// which rules out both cases.
bool ZibState::buffConditionsHoldWith(int32_t b, int32_t need, int32_t value) const {
  int32_t successor = gd.buffSuccessors[b];
  if (successor != -1 && findBuff(successor) >= 0) return false;
  const array<int8_t>& condNeeds = gd.buffConditionNeeds[b];
  if (condNeeds.length == 0) return true;
  const array<int32_t>& limits = gd.buffConditionValues[b];
  for (int32_t k = 0; k < condNeeds.length; ++k) {
    int32_t t = limits[k];
    int32_t v = condNeeds[k] == need ? value : needs[condNeeds[k]];
    if ((t > 0 && v > t) || (t < 0 && v < -static_cast<int64_t>(t))) return true;
  }
  return false;
}

// Hunger losses have no trait rule, so the toll counts in full. With hunger 30, a loss of 0.1 a
// minute and 5 minutes to the jump, 30 - 20 - 0.1 * 30 leaves 7, and that value is tested against
// the starving buff. A positive rate is ignored, and the result stops at 0 as changeNeed would.
bool ZibState::wouldStarveAsleep(int32_t minutesToJump) const {
  if (kBuffStarving >= gd.buffCount || findBuff(kBuffWellFed) >= 0) return false;  // well fed: no toll
  // Besides the night's toll, the minutes until the jump, those slept after it and those it
  // takes to get up and reach food: a player who would wake with no time to eat is not sent
  // to sleep.
  const int64_t perMinute = (static_cast<int64_t>(needRateFactor[NEED_HUNGER]) * needBaseRate[NEED_HUNGER]) >> 16;
  const int64_t after = static_cast<int64_t>(needs[NEED_HUNGER]) - whole(kSleepHungerToll) +
                        std::min<int64_t>(perMinute, 0) *
                            (std::max(minutesToJump, 0) + kMinutesAsleepAfterJump + kMinutesToFood);
  return buffConditionsHoldWith(kBuffStarving, NEED_HUNGER, static_cast<int32_t>(std::max<int64_t>(after, 0)));
}

bool ZibState::isStarving() const { return kBuffStarving < gd.buffCount && buffConditionsHold(kBuffStarving); }

// Every change of a held buff must pass through here, because the old buff's rate deltas are added
// back exactly as they were subtracted when it came. Writing buffIds directly would leave the need
// rates shifted for good. Passing -1 empties the slot.
void ZibState::setBuffSlot(int32_t slot, int32_t b) {
  int32_t old = buffIds[slot];
  buffIds[slot] = static_cast<int16_t>(b);
  buffTimers[slot] = 0;
  SceneGame* game = scene();
  if (MapObjectZib* active = game ? game->getActiveZib() : nullptr) {
    if (old != -1) active->removeBuffEffect(old);
    if (b != -1) active->applyBuffEffect(b);
  }
  if (old != -1) {
    const array<int8_t>& rn = gd.buffRateNeeds[old];
    for (int32_t k = 0; k < rn.length; ++k) needRateFactor[rn[k]] += gd.buffRateDeltas[old][k];
  }
  if (b != -1) {
    const array<int8_t>& rn = gd.buffRateNeeds[b];
    for (int32_t k = 0; k < rn.length; ++k) needRateFactor[rn[k]] -= gd.buffRateDeltas[b][k];
    // Some buffs exclude each other, and the newcomer wins: 3 drives out 6, and 6 drives out 3.
    // removeBuff calls back into this method with -1, which skips this block, so the recursion
    // ends there.
    if (b == 9) removeBuff(8);
    if (b == 6) {
      removeBuff(3);
      removeBuff(7);
    }
    if (b == 3) {
      removeBuff(6);
      removeBuff(7);
    }
    if (game) {
      if (b == 2) game->showMessage(2917, 2491);
      // Buffs 1, 4, 5, 10, 9, 11, 12 each explain themselves once, in hints 14 to 20.
      static constexpr int32_t kHintBuffs[] = {1, 4, 5, 10, 9, 11, 12};
      for (int32_t k = 0; k < 7; ++k)
        if (kHintBuffs[k] == b) game->queueHint(14 + k);
    }
  }
  updateMoodAxes();
}

void ZibState::addBuff(int32_t b) {
  int32_t stay = gd.buffStayGoals[b];
  if (stay != -1) stayGoalSince[stay] = -1;  // the unbroken run ends
  int32_t slot = findBuff(-1);
  if (slot < 0) return;  // no free buff slots
  setBuffSlot(slot, b);
}

void ZibState::removeBuff(int32_t b) {
  int32_t stay = gd.buffStayGoals[b];
  if (stay != -1) stayGoalSince[stay] = time;  // a new run starts now
  int32_t slot = findBuff(b);
  if (slot >= 0) setBuffSlot(slot, -1);
}

// Ages the held buffs first, then grants at most one new buff. It returns true when it stopped
// early and began a hold, so the remaining slots and grants wait for a later call.
bool ZibState::updateBuffs(int32_t ms) {
  for (int32_t s = 0; s < kBuffSlots; ++s) {
    int32_t b = buffIds[s];
    if (b == -1) continue;
    // Without flag 2 a buff has no timer and lasts just as long as its conditions hold.
    if (!(gd.buffFlags[b] & 2)) {
      if (!buffConditionsHold(b)) removeBuff(b);
      continue;
    }
    int32_t limit = gd.buffDurations[b] * 1000;
    buffTimers[s] += ms;
    if (buffTimers[s] <= limit) continue;
    // Pinned at the limit, the timer passes it again on the next tick that adds time. An expired
    // buff whose conditions still hold is therefore looked at anew each time until the need
    // recovers.
    buffTimers[s] = limit;  // stays expired
    if (gd.buffSuccessors[b] != -1) {
      // The successor takes over the same slot with a fresh timer, so it needs no free slot.
      setBuffSlot(s, gd.buffSuccessors[b]);
      continue;
    }
    if (!buffConditionsHold(b)) {
      removeBuff(b);
      continue;
    }
    SceneGame* game = scene();
    MapObjectZib* active = game ? game->getActiveZib() : nullptr;
    if (b == 10) {  // the bladder gives way
      changeNeed(NEED_BLADDER, whole(50));
      removeBuff(10);
      if (active && !game->isMacroMap()) {
        active->finishAction();
        active->startAction(4 /* BLADDERFAILURE */, nullptr, 0, 0);
      }
      startUpdateHold();
      return true;
    }
    if (b == 5) {  // exhaustion: the scene has the player pass out, who wakes groggy
      if (game) game->passOut();
      // Set straight into the slot that buff 5 held, which removes its effects and applies those
      // of buff 4 in one step.
      setBuffSlot(s, 4);
      startUpdateHold();
      return true;
    }
    if (b == 2) {  // starvation: told, and the buff stays in its slot, expired
      if (game) {
        game->trackNamedEvent("starvation");
        game->showNotice(2918);
      }
      startUpdateHold();
      return true;
    }
  }
  for (int32_t b = 0; b < gd.buffCount; ++b) {
    // Flag 8 keeps a buff from being granted by its conditions alone. Without it, a buff with an
    // empty condition list would qualify at every call. Lower indexes are tried first.
    if ((gd.buffFlags[b] & 8) || !buffConditionsHold(b)) continue;
    int32_t gained = b;
    // Coffee keeps the caffeinated buff in place of the energized one: while the active
    // person drinks (step kind 54) or while it lasts.
    if (gained == 3) {
      SceneGame* game = scene();
      MapObjectZib* active = game ? game->getActiveZib() : nullptr;
      if (findBuff(6) >= 0 || (active && active->getStepKind() == 54)) gained = 6;
    }
    int32_t slot = findBuff(gained);
    if (slot < 0) {
      addBuff(gained);
      startUpdateHold();
      return true;
    }
    // While the conditions for buff 3 hold, buff 6 starts its duration over each time, so it
    // begins to run out only once they fail.
    if (gained == 6) buffTimers[slot] = 0;
  }
  return false;
}

// Rebuilds the axes from the held buffs instead of adjusting them, so nothing can drift. Sums are
// 64-bit and are limited only at the end: amounts of 40, 40 and 30 on axis 0 give 110, stored as
// 100, and losing one brings back the true sum.
void ZibState::updateMoodAxes() {
  int64_t sums[kMoodAxes] = {0, 0, 0, 0};
  for (int32_t s = 0; s < buffIds.length; ++s) {
    int32_t b = buffIds[s];
    if (b == -1) continue;
    const array<int8_t>& axes = gd.buffMoodAxes[b];
    for (int32_t k = 0; k < axes.length; ++k) sums[axes[k]] += whole(gd.buffMoodAmounts[b][k]);
  }
  for (int32_t a = 0; a < kMoodAxes; ++a) {
    int64_t limit = a < 2 ? whole(100) : INT32_MAX;  // axes 2 and 3 are not clamped
    moodAxes[a] = static_cast<int32_t>(sums[a] > limit ? limit : (sums[a] < -limit ? -limit : sums[a]));
  }
  updateMood();
}

// A bad axis outweighs any good one: the lowest axis decides as soon as it is below -10, and on a
// tie the lower index does. It yields moods 4 to 11, two per axis, the odd one for values under
// -50. Axes of 60, -55, 0 and 0 give mood 7 with strength -55.
void ZibState::updateMood() {
  int32_t max = moodAxes[0], min = moodAxes[0], minIndex = 0;
  for (int32_t a = 1; a < moodAxes.length; ++a) {
    if (moodAxes[a] > max) max = moodAxes[a];
    if (moodAxes[a] < min) {
      min = moodAxes[a];
      minIndex = a;
    }
  }
  int32_t strength = max;
  if (min < whole(-10)) {
    mood = min >= whole(-50) ? 4 + 2 * minIndex : 5 + 2 * minIndex;
    strength = min;
  } else if (max > whole(10)) {
    // The best axis picks the good moods: above 75 is 0, above 40 is 1, above 10 is 2. Between the
    // two ranges the mood is 3, and its strength is the highest axis.
    mood = max > whole(75) ? 0 : (max <= whole(40) ? 2 : 1);
  } else {
    mood = 3;
  }
  moodStrength = strength;
}
