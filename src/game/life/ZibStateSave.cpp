// The simulation's block of a game slot: written for versions 139 and 140, read for
// versions 130 and 138 to 140. Counts that the game data or the catalogue give are not
// stored, so a block is read with the same game data it was written with. The readers
// refuse a block that ends early or holds a value outside its table: such values would
// later index the tables.
#include "game/life/LifeRules.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "runtime/DataInputStream.h"
#include "runtime/DataOutputStream.h"

using namespace life;
using midp::array;

namespace {

constexpr int32_t kAppearanceSlots = 13;
constexpr int32_t kOldAppearanceSlots = 11;
constexpr int32_t kBuffRestartingTimer = 2;  // starvation: its timer restarts on load

// Reads one field at a time and remembers the first one that was wrong.
class BlockReader {
 public:
  explicit BlockReader(midp::DataInputStream* in) : in_(in) {}
  int32_t i8() { return in_->readByte(); }
  int32_t i16() { return in_->readShort(); }
  int32_t i32() { return in_->readInt(); }
  // A value that must lie in [lo, hi].
  int32_t i8In(const char* field, int32_t lo, int32_t hi) { return check(field, i8(), lo, hi); }
  int32_t i16In(const char* field, int32_t lo, int32_t hi) { return check(field, i16(), lo, hi); }
  int32_t i32In(const char* field, int32_t lo, int32_t hi) { return check(field, i32(), lo, hi); }
  int32_t check(const char* field, int32_t v, int32_t lo, int32_t hi) {
    if (v < lo || v > hi) refuse(field, v);
    return v;
  }
  void refuse(const char* field, int32_t v) {
    if (bad_) return;
    bad_ = field;
    value_ = v;
  }
  bool ok() {
    if (!bad_ && in_->isEOF()) bad_ = "the end of the data";
    return bad_ == nullptr;
  }
  const char* bad() const { return bad_; }
  int32_t value() const { return value_; }

 private:
  midp::DataInputStream* in_;
  const char* bad_ = nullptr;
  int32_t value_ = 0;
};

}  // namespace

void ZibState::save(midp::DataOutputStream* out) const {
  if (!loaded || !out) return;  // without game data there is no simulation to keep
  for (int32_t s = 0; s < kAppearanceSlots; ++s) out->writeInt(gd.zibAppearance[0][s]);
  for (int32_t s = 0; s < kPlayerTraitSlots; ++s)
    out->writeByte(s < gd.zibTraits[0].length ? gd.zibTraits[0][s] : -1);
  out->writeInt(clockRemainderMs);
  out->writeInt(time);
  out->writeInt(money);
  out->writeInt(moneySpent);
  out->writeByte(progressStage);
  out->writeShort(houseUpgradeDay);
  ZibWorld* town = getWorld();
  int32_t items = town ? town->getItemDefCount() : 0;
  out->writeShort(items);
  for (int32_t i = 0; i < items; ++i) {
    out->writeShort(i);
    out->writeByte(getItemCount(i));
  }
  for (int32_t k = 0; k < skillPoints.length; ++k) out->writeInt(skillPoints[k]);
  out->writeByte(gd.zibCareers[0]);
  out->writeByte(gd.zibCareerLevels[0]);
  out->writeByte(skipWorkDay);
  out->writeShort(shiftsWorked);
  out->writeShort(workStrikes);
  for (int32_t c = 0; c < lastCareerLevel.length; ++c) out->writeByte(lastCareerLevel[c]);
  out->writeByte(jobOffer);
  out->writeInt(jobOfferTimer);
  out->writeByte(lifetimeWish);
  out->writeByte(offeredWish);
  out->writeShort(lastWishIndex);
  out->writeInt(wishOfferTimer);
  for (int32_t s = 0; s < kDreamSlots; ++s) out->writeByte(wishSlots[s]);
  out->writeInt(lifetimeGoalBits);
  out->writeInt(milestones);
  for (int32_t i = 0; i < stayGoalSince.length; ++i) out->writeInt(stayGoalSince[i]);
  out->writeShort(fishCaught);
  out->writeShort(cropsHarvested);
  for (int32_t i = 0; i < kWoohooEntries; ++i) out->writeInt(recentWoohoos[i]);
  out->writeInt(usedObjectTypes);
  for (int32_t i = 0; i < needs.length; ++i) out->writeInt(needs[i]);
  for (int32_t s = 0; s < kBuffSlots; ++s) {
    out->writeShort(buffIds[s]);
    out->writeInt(buffTimers[s]);
  }
  for (int32_t p = 1; p < gd.zibCount; ++p) {
    out->writeByte(relStates[p]);
    out->writeShort(zibFlags[p]);
    for (int32_t k = 0; k < relValues[p].length; ++k) out->writeInt(relValues[p][k]);
    for (int32_t k = 0; k < traitExposure[p].length; ++k) out->writeByte(traitExposure[p][k]);
  }
  for (int32_t i = 0; i < kObjectDataEntries; ++i) {
    out->writeShort(objectDataKeys[i]);
    out->writeInt(objectDataValues[i]);
    out->writeInt(objectDataTimes[i]);
  }
  for (int32_t q = 0; q < questStates.length; ++q) {
    out->writeByte(questStates[q]);
    out->writeInt(questLastMinute[q]);
  }
}

bool ZibState::loadSave(midp::DataInputStream* in, int32_t version) {
  if (version != 138 && version != 139 && version != 140) {
    ZLOG_WARN("simulation block: no reader for version %d", version);
    return false;
  }
  return readBlock(in, version);
}

bool ZibState::loadOldSave(midp::DataInputStream* in) { return readBlock(in, 130); }

bool ZibState::readBlock(midp::DataInputStream* in, int32_t version) {
  if (!in) return false;
  if (!loaded) return true;  // nothing was written without game data
  BlockReader r(in);
  ZibWorld* town = getWorld();
  // 1: the player's look (values, or option indices before version 139).
  if (version >= 139) {
    for (int32_t s = 0; s < kAppearanceSlots; ++s) {
      int32_t v = s == 0 ? r.i32In("gender", 0, 1) : r.i32();
      setPlayerAppearanceValue(s, v);
    }
  } else {
    int32_t slots = version == 130 ? kOldAppearanceSlots : kAppearanceSlots;
    for (int32_t s = 0; s < kAppearanceSlots; ++s) {
      if (s >= slots) {
        setPlayerAppearanceValue(s, 0);
        continue;
      }
      int32_t index = s == 0 ? r.i8In("gender", 0, 1) : r.i8In("appearance option", 0, 127);
      setPlayerAppearanceOption(s, index);
    }
  }
  // 2: trait slots.
  if (gd.zibTraits[0].length != kPlayerTraitSlots) gd.zibTraits[0] = array<int8_t>(kPlayerTraitSlots);
  for (int32_t s = 0; s < kPlayerTraitSlots; ++s)
    gd.zibTraits[0][s] = static_cast<int8_t>(r.i8In("trait", -1, gd.traitNameIds.length - 1));
  // 3-5: clock and money.
  clockRemainderMs = r.i32In("clock remainder", 0, 1000);
  time = r.i32In("time", 0, INT32_MAX / 2);
  money = r.i32();
  moneySpent = r.i32();
  progressStage = static_cast<int8_t>(r.i8In("progress stage", 0, 2));
  houseUpgradeDay = static_cast<int16_t>(r.i16In("house upgrade day", -1, INT16_MAX));
  // 6-7: owned items; those the block does not name end unowned.
  if (town) town->resetItemCounts();
  int32_t catalogueItems = town ? town->getItemDefCount() : 0;
  if (version == 130) {
    for (int32_t pos = 0; pos < ZibWorld::getOldItemCount(); ++pos) {
      int32_t count = r.i8In("item count", 0, 127);
      int32_t item = town ? town->mapOldItemIndex(pos) : -1;
      if (item >= 0 && item < catalogueItems) setItemCount(item, count);
    }
  } else {
    int32_t n = r.i16In("item count", 0, INT16_MAX);
    for (int32_t i = 0; i < n && r.ok(); ++i) {
      int32_t id = r.i16();
      int32_t count = r.i8In("item count", 0, 127);
      // An item of a content pack removed since the save is skipped.
      if (id >= 0 && id < catalogueItems) setItemCount(id, count);
    }
  }
  // 8-14: skills and the career.
  for (int32_t k = 0; k < skillPoints.length; ++k) skillPoints[k] = r.i32In("skill points", 0, 5 * kOne);
  int32_t careers = gd.careerNameIds.length;
  int32_t career = r.i8In("career", -1, careers - 1);
  int32_t levels = career >= 0 && career < careers ? getCareerLevelCount(career) : 1;
  int32_t level = r.i8In("career level", 0, levels - 1);
  if (r.ok()) {
    gd.zibCareers[0] = static_cast<int8_t>(career);
    gd.zibCareerLevels[0] = static_cast<int8_t>(level);
  }
  skipWorkDay = static_cast<int8_t>(r.i8In("hire weekday", -1, 6));
  shiftsWorked = static_cast<int16_t>(r.i16In("shifts", 0, INT16_MAX));
  workStrikes = static_cast<int16_t>(r.i16In("strikes", 0, INT16_MAX));
  for (int32_t c = 0; c < lastCareerLevel.length; ++c)
    lastCareerLevel[c] = static_cast<int8_t>(r.i8In("last career level", 0, getCareerLevelCount(c) - 1));
  jobOffer = static_cast<int8_t>(r.i8In("job offer", -1, careers - 1));
  jobOfferTimer = r.i32();
  jobOfferDay = -1;  // the saved offer is the loaded day's
  // 15-23: dreams and goals.
  int32_t goals = getGoalCount();
  lifetimeWish = static_cast<int8_t>(r.i8In("lifetime wish", 0, getLifetimeWishCount() - 1));
  offeredWish = static_cast<int8_t>(r.i8In("offered dream", -1, goals - 1));
  lastWishIndex = static_cast<int16_t>(r.i16In("dream walk", 0, 256));
  wishOfferTimer = r.i32();
  for (int32_t s = 0; s < kDreamSlots; ++s) wishSlots[s] = static_cast<int8_t>(r.i8In("dream slot", -1, goals - 1));
  lifetimeGoalBits = r.i32();
  milestones = r.i32();
  for (int32_t i = 0; i < stayGoalSince.length; ++i) stayGoalSince[i] = r.i32In("stay goal", -1, INT32_MAX);
  fishCaught = static_cast<int16_t>(r.i16());
  cropsHarvested = static_cast<int16_t>(r.i16());
  for (int32_t i = 0; i < kWoohooEntries; ++i) recentWoohoos[i] = r.i32In("woohoo time", -1, INT32_MAX);
  usedObjectTypes = r.i32();
  // 24-25: needs and buffs, then the rate factors and the mood the buffs give.
  for (int32_t i = 0; i < needs.length; ++i) needs[i] = r.i32In("need", 0, 100 * kOne);
  for (int32_t s = 0; s < kBuffSlots; ++s) {
    buffIds[s] = static_cast<int16_t>(r.i16In("buff", -1, gd.buffCount - 1));
    buffTimers[s] = r.i32In("buff timer", 0, INT32_MAX);
  }
  if (!r.ok()) {
    ZLOG_WARN("simulation block (version %d): %s %d is not readable", version, r.bad(), r.value());
    return false;
  }
  for (int32_t i = 0; i < needRateFactor.length; ++i) needRateFactor[i] = kOne;
  for (int32_t s = 0; s < kBuffSlots; ++s) {
    int32_t b = buffIds[s];
    if (b == -1) continue;
    const array<int8_t>& rn = gd.buffRateNeeds[b];
    for (int32_t k = 0; k < rn.length; ++k) needRateFactor[rn[k]] -= gd.buffRateDeltas[b][k];
  }
  updateMoodAxes();
  // 26: the town's characters.
  int32_t states = gd.relStateNameIds.length;
  for (int32_t p = 1; p < gd.zibCount; ++p) {
    relStates[p] = static_cast<int8_t>(r.i8In("relationship state", 0, states - 1));
    zibFlags[p] = static_cast<int16_t>(r.i16());
    for (int32_t k = 0; k < relValues[p].length; ++k) relValues[p][k] = r.i32();
    for (int32_t k = 0; k < traitExposure[p].length; ++k)
      traitExposure[p][k] = static_cast<int8_t>(r.i8In("trait exposure", 0, 3));
  }
  // 27: object data; a key is free (-1) or names a house and slot.
  for (int32_t i = 0; i < kObjectDataEntries; ++i) {
    objectDataKeys[i] = static_cast<int16_t>(r.i16In("object data key", -1, INT16_MAX));
    objectDataValues[i] = r.i32();
    objectDataTimes[i] = r.i32();
  }
  // 28: quests: free, done for good, or running with a town character.
  for (int32_t q = 0; q < questStates.length; ++q) {
    questStates[q] = static_cast<int8_t>(r.i8In("quest state", -2, gd.zibCount - 1));
    if (questStates[q] == 0) r.refuse("quest state", 0);  // the player gives no quest
    questLastMinute[q] = r.i32In("quest minute", -1, INT32_MAX);
  }
  if (!r.ok()) {
    ZLOG_WARN("simulation block (version %d): %s %d is not readable", version, r.bad(), r.value());
    return false;
  }
  int32_t starving = findBuff(kBuffRestartingTimer);
  if (starving >= 0) buffTimers[starving] = 0;
  return true;
}
