/*
 * Turns the simulation part of a saved slot into readable lines by running the game's own loader
 * on it and then asking the loaded state for its values. The game data goes in first, because the
 * state is built from it and its tables set the length of several lists. The world is then reset,
 * the payload's header is read past, and the version found there picks one of two loaders. Either
 * failure ends early with a verdict line and ok false; after a good load the verdict comes last.
 */
#include "savedump/SimulationBlock.h"

#include <functional>
#include <memory>

#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace savefile {

namespace {

// The new stream has no owner yet, so both callers hand it straight to a ReferenceCountedPointer.
midp::DataInputStream* streamOf(const std::vector<uint8_t>& bytes) {
  return new midp::DataInputStream(new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size())));
}

// Asks at for indices 0 to n - 1 and puts one space between the numbers; n = 0 gives an empty
// string.
std::string list(int32_t n, const std::function<int32_t(int32_t)>& at) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(at(i));
  return s;
}

}  // namespace

std::vector<std::string> describeSimulationBlock(const std::vector<uint8_t>& gameData,
                                                 const std::vector<uint8_t>& slotPayload, bool& ok) {
  std::vector<std::string> out;
  auto line = [&](const std::string& name, const std::string& value) { out.push_back(name + ": " + value); };
  // Set before any work, so both early returns report failure without touching it again.
  ok = false;
  ZibWorld world(nullptr);
  midp::ReferenceCountedPointer<midp::DataInputStream> data(streamOf(gameData));
  auto state = std::make_unique<ZibState>(nullptr, &world, data.get());
  if (!state->isLoaded()) {
    out.push_back("verdict: the game data cannot be read (" + state->getLoadError() + ")");
    return out;
  }
  world.resetForNewGame();
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOf(slotPayload));
  // The header is the version, a second int, a third int unless the version is 130, and a byte: 9
  // bytes for version 130, 13 for the others. It must be consumed exactly, since the loaders go on
  // from where the stream stands.
  int32_t version = in->readInt();
  in->readInt();
  if (version != 130) in->readInt();
  in->readByte();
  bool read = version == 130 ? state->loadOldSave(in) : state->loadSave(in, version);
  if (!read) {
    out.push_back("verdict: the simulation block is damaged; the game starts a new game");
    // The state was built with a pointer to world, so it goes while world still exists.
    state.reset();
    return out;
  }
  const ZibState& s = *state;
  const GameTables& t = s.getTables();
  line("appearance", list(13, [&](int32_t k) { return s.getAppearanceValue(0, k); }));
  line("traits", list(5, [&](int32_t k) { return s.getTrait(0, k); }));
  line("clock remainder ms", std::to_string(s.getClockRemainder()));
  // Minute 545 of the day prints as 9:05: 545 / 60 is 9, 545 % 60 / 10 is 0 and 545 % 10 is 5. The
  // last digit needs no % 60, because 60 is a multiple of 10.
  line("time", std::to_string(s.getTime()) + " (day " + std::to_string(s.getDayNumber()) + ", " +
                   std::to_string(s.getMinuteOfDay() / 60) + ":" + std::to_string(s.getMinuteOfDay() % 60 / 10) +
                   std::to_string(s.getMinuteOfDay() % 10) + ")");
  line("money", std::to_string(s.getMoney()));
  line("money spent", std::to_string(s.getMoneySpent()));
  line("progress stage", std::to_string(s.getStoredProgressStage()));
  line("house upgrade day", std::to_string(s.getHouseUpgradeDay()));
  std::string items;
  // Only items with a nonzero count are listed; two of item 3 print as "3x2".
  for (int32_t i = 0; i < world.getItemDefCount(); ++i)
    if (s.getItemCount(i) != 0) items += (items.empty() ? "" : " ") + std::to_string(i) + "x" + std::to_string(s.getItemCount(i));
  line("owned items (id x count)", items.empty() ? "none" : items);
  // The raw fixed-point integers are printed, so 65536 means 1.0.
  line("skill points (16.16)", list(s.getSkillCount(), [&](int32_t k) { return s.getSkillPoints(k); }));
  line("career, level", std::to_string(s.getCareer(0)) + ", " + std::to_string(s.getCareerLevel(0)));
  line("hire weekday", std::to_string(s.getSkipWorkDay()));
  line("shifts worked, strikes", std::to_string(s.getShiftsWorked()) + ", " + std::to_string(s.getWorkStrikes()));
  line("last career levels", list(s.getCareerCount(), [&](int32_t c) { return s.getLastCareerLevel(c); }));
  line("job offer, timer ms", std::to_string(s.getJobOffer()) + ", " + std::to_string(s.getJobOfferTimer()));
  line("lifetime wish, offered dream",
       std::to_string(s.getLifetimeWish()) + ", " + std::to_string(s.getOfferedWish()));
  line("dream walk", std::to_string(s.getLastWishIndex()));
  line("dream offer timer ms", std::to_string(s.getWishOfferTimer()));
  line("dream slots", list(4, [&](int32_t k) { return s.getWishSlot(k); }));
  line("lifetime goal bits", std::to_string(s.getLifetimeGoalBits()));
  line("milestones", std::to_string(s.getMilestones()));
  line("stay goals since", list(t.stayGoals.length, [&](int32_t k) { return s.getStayGoalSince(k); }));
  line("fish caught, crops harvested",
       std::to_string(s.getFishCaught()) + ", " + std::to_string(s.getCropsHarvested()));
  line("recent woohoos", list(10, [&](int32_t k) { return s.getRecentWoohoo(k); }));
  line("used object types", std::to_string(s.getUsedObjectTypes()));
  line("needs (16.16)", list(s.getNeedCount(), [&](int32_t k) { return s.getNeed(k); }));
  for (int32_t k = 0; k < 6; ++k)
    line("buff slot " + std::to_string(k),
         std::to_string(s.getBuffAt(k)) + ", timer " + std::to_string(s.getBuffTimer(k)) + " ms");
  // Starts at 1 because index 0 is the one whose traits, career and level are printed above.
  for (int32_t p = 1; p < s.getZibCount(); ++p)
    line("person " + std::to_string(p),
         "state " + std::to_string(s.getRelationship(p)) + ", flags " + std::to_string(s.getZibFlags(p)) +
             ", values " + list(t.relValueCount, [&](int32_t k) { return s.getRelationshipValue(p, k); }) +
             ", trait exposure " + list(t.zibTraits[p].length, [&](int32_t k) { return s.getTraitExposure(p, k); }));
  int32_t used = 0;
  for (int32_t i = 0; i < 100; ++i) {
    // A key of -1 marks a free entry. Otherwise the low byte is the slot and the bits above it the
    // house: key 515 is house 2, slot 3.
    if (s.getObjectDataKey(i) == -1) continue;
    ++used;
    int32_t key = s.getObjectDataKey(i);
    line("object data " + std::to_string(i), "house " + std::to_string(key >> 8) + " slot " +
                                                 std::to_string(key & 0xFF) + " = " +
                                                 std::to_string(s.getObjectDataValue(i)) + " at minute " +
                                                 std::to_string(s.getObjectDataMinute(i)));
  }
  line("object data entries used", std::to_string(used) + " of 100");
  // A quest is left out only when both its state and its last minute are -1.
  for (int32_t q = 0; q < s.getQuestCount(); ++q)
    if (s.getQuestState(q) != -1 || s.getQuestLastMinute(q) != -1)
      line("quest " + std::to_string(q),
           "state " + std::to_string(s.getQuestState(q)) + ", last minute " + std::to_string(s.getQuestLastMinute(q)));
  out.push_back("verdict: the simulation block reads");
  ok = true;
  state.reset();
  return out;
}

}  // namespace savefile
