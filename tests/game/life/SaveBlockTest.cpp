// The simulation's block of a game slot: a played day saved by the engine and loaded by a
// fresh one, the older versions' blocks, catalogue changes, the buffs' rate factors and
// timers, and damaged or cut blocks that must be refused.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LifeTestSupport.h"
#include "support/TestSupport.h"
#include "game/assets/DLCHandler.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataOutputStream.h"
#include "savedump/SimulationBlock.h"

using namespace lifetest;
using Bytes = std::vector<uint8_t>;
using midp::ReferenceCountedPointer;

// Named, not anonymous: in a unity build the tests outside it derive from its fixture.
namespace saveblocktest {

// Converts element by element because the engine's arrays hold signed chars while the tests index
// and compare unsigned bytes: -1 comes out as 255. toArray is the exact inverse, so a payload can
// go both ways without changing.
Bytes toBytes(const midp::array<signed char>& a) {
  Bytes out(static_cast<size_t>(a.length));
  for (int32_t i = 0; i < a.length; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(a[i]);
  return out;
}

// The size is narrowed to int32_t, the length type of the engine's arrays, so the bytes must
// number fewer than 2^31. Empty input gives an array of length 0.
midp::array<signed char> toArray(const Bytes& b) {
  midp::array<signed char> out(static_cast<int32_t>(b.size()));
  for (size_t i = 0; i < b.size(); ++i) out[static_cast<int32_t>(i)] = static_cast<signed char>(b[i]);
  return out;
}

// Yields the bare simulation block, without the slot header or the town's block around it, so
// offsets from Layout apply to it directly. The stream is closed before the bytes are taken, so
// that whatever it still held has reached them.
Bytes blockOf(const ZibState& s) {
  ReferenceCountedPointer<midp::ByteArrayOutputStream> bytes(new midp::ByteArrayOutputStream());
  ReferenceCountedPointer<midp::DataOutputStream> out(new midp::DataOutputStream(bytes));
  s.save(out);
  out->close();
  return toBytes(bytes->toByteArray());
}

// Version 130 has a reader of its own; other numbers go to loadSave, which is told the version and
// answers false for one it has no reader for, such as 137.
bool readBlock(ZibState& s, const Bytes& b, int32_t version) {
  ReferenceCountedPointer<midp::DataInputStream> in(streamOver(b));
  return version == 130 ? s.loadOldSave(in) : s.loadSave(in, version);
}

// Overwrites four bytes in place, highest first, the order in which Java-style data streams store
// an int. For 139 the shifts 24, 16, 8 and 0 give 0, 0, 0, 139. The caller must leave room for at
// + 3.
void putInt(Bytes& b, size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (24 - 8 * k));
}
// The two-byte form of putInt. The casts keep the low 16 bits, so -1 is written as 255, 255 and
// reads back as a signed short of -1.
void putShort(Bytes& b, size_t at, int32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// Where the fields of a version-140 block start, from the game data's and catalogue's counts.
struct Layout {
  // Each offset is built on the one before it, so a change in the width of one section moves the
  // later ones by itself. Offsets count from the start of the simulation block; add kSlotHeader to
  // index a whole payload. The test of older versions checks the sum against the size of a real
  // block.
  explicit Layout(const ZibState& s, int32_t items) {
    const GameTables& t = s.getTables();
    this->items = items;
    // The 78 bytes are 13 four-byte look values (52), five one-byte traits, 16 bytes from the
    // clock remainder on, the progress stage (1), the house upgrade day (2) and the number of item
    // entries (2). Each entry then takes three: a two-byte item index and a one-byte count.
    skills = 78 + 3 * static_cast<size_t>(items);
    career = skills + 4 * static_cast<size_t>(t.skillNameIds.length);
    lastLevels = career + 7;
    jobOffer = lastLevels + static_cast<size_t>(t.careerNameIds.length);
    wish = jobOffer + 5;
    stay = wish + 20;
    // After the stay goals, four bytes each, come 48 more: a four-byte part, the ten recent woohoo
    // entries at four bytes each, and another four-byte part.
    needs = stay + 4 * static_cast<size_t>(t.stayGoals.length) + 4 + 40 + 4;
    buffs = needs + 4 * static_cast<size_t>(t.needCount);
    // Six buff slots of six bytes: a two-byte buff index and a four-byte timer.
    persons = buffs + 36;
    size_t p = persons;
    // Starts at 1 because the player has no record here. Records differ in length, since the trait
    // exposures take one byte for each trait of that person, so the offsets have to be summed and
    // cannot be multiplied out.
    for (int32_t q = 1; q < t.zibCount; ++q) {
      if (q == 1) person1 = p;
      p += 3 + 4 * static_cast<size_t>(t.relValueCount) + static_cast<size_t>(t.zibTraits[q].length);
    }
    objectData = p;
    // The 100 object data entries take ten bytes each, and each quest after them five: a one-byte
    // state and a four-byte minute.
    quests = objectData + 1000;
    end = quests + 5 * static_cast<size_t>(t.questFlags.length);
  }
  int32_t items;
  size_t skills, career, lastLevels, jobOffer, wish, stay, needs, buffs, persons, person1, objectData, quests, end;
};

// Every saved member of the simulation, as its public questions give it. Buff timers are
// left out (the readers restart one of them) and compared on their own.
std::vector<int64_t> snapshot(const ZibState& s, const ZibWorld& w) {
  // The values are appended in a set order without labels, so two snapshots can be compared only
  // when both games use the same tables and catalogue; a longer catalogue would shift everything
  // after the item counts.
  std::vector<int64_t> v;
  const GameTables& t = s.getTables();
  for (int32_t k = 0; k < 13; ++k) v.push_back(s.getAppearanceValue(0, k));
  for (int32_t k = 0; k < 5; ++k) v.push_back(s.getTrait(0, k));
  for (int64_t x : {s.getClockRemainder(), s.getTime(), s.getMoney(), s.getMoneySpent(), s.getStoredProgressStage(),
                    s.getHouseUpgradeDay()})
    v.push_back(x);
  for (int32_t i = 0; i < w.getItemDefCount(); ++i) v.push_back(s.getItemCount(i));
  for (int32_t k = 0; k < s.getSkillCount(); ++k) v.push_back(s.getSkillPoints(k));
  for (int64_t x : {s.getCareer(0), s.getCareerLevel(0), s.getSkipWorkDay(), s.getShiftsWorked(), s.getWorkStrikes()})
    v.push_back(x);
  for (int32_t c = 0; c < s.getCareerCount(); ++c) v.push_back(s.getLastCareerLevel(c));
  for (int64_t x : {s.getJobOffer(), s.getJobOfferTimer(), s.getLifetimeWish(), s.getOfferedWish(),
                    s.getLastWishIndex(), s.getWishOfferTimer()})
    v.push_back(x);
  for (int32_t k = 0; k < 4; ++k) v.push_back(s.getWishSlot(k));
  v.push_back(s.getLifetimeGoalBits());
  v.push_back(s.getMilestones());
  for (int32_t k = 0; k < t.stayGoals.length; ++k) v.push_back(s.getStayGoalSince(k));
  v.push_back(s.getFishCaught());
  v.push_back(s.getCropsHarvested());
  for (int32_t k = 0; k < 10; ++k) v.push_back(s.getRecentWoohoo(k));
  v.push_back(s.getUsedObjectTypes());
  for (int32_t k = 0; k < s.getNeedCount(); ++k) v.push_back(s.getNeed(k));
  // The rate factors, like the mood axes below, follow from the active buffs. Taking them in means
  // a load that brought back the buffs but not their effects would show as a difference.
  for (int32_t k = 0; k < s.getNeedCount(); ++k) v.push_back(s.getNeedRateFactor(k));
  for (int32_t k = 0; k < 6; ++k) v.push_back(s.getBuffAt(k));
  for (int32_t a = 0; a < 4; ++a) v.push_back(s.getMoodAxis(a));
  // Person 0 is the player, who has no relationship with himself; his look and traits were taken
  // at the top.
  for (int32_t p = 1; p < s.getZibCount(); ++p) {
    v.push_back(s.getRelationship(p));
    v.push_back(s.getZibFlags(p));
    for (int32_t k = 0; k < t.relValueCount; ++k) v.push_back(s.getRelationshipValue(p, k));
    for (int32_t k = 0; k < t.zibTraits[p].length; ++k) v.push_back(s.getTraitExposure(p, k));
  }
  for (int32_t i = 0; i < 100; ++i) {
    v.push_back(s.getObjectDataKey(i));
    v.push_back(s.getObjectDataValue(i));
    v.push_back(s.getObjectDataMinute(i));
  }
  for (int32_t q = 0; q < s.getQuestCount(); ++q) {
    v.push_back(s.getQuestState(q));
    v.push_back(s.getQuestLastMinute(q));
  }
  return v;
}

// A day of play: a job, items, a relationship, an accepted dream and one on offer, a
// timed buff, a running quest, object data, goals and counters.
void playADay(ZibState& s, ZibWorld& w, ScriptedRandom& random) {
  // The scripted numbers have to be in place before the calls below that draw from them, or the
  // day would differ between runs and the tests could not expect set values such as dream 68.
  random.attach(s);
  w.resetForNewGame();
  s.setPlayerAppearanceValue(1, 3);
  s.setPlayerAppearanceValue(11, 2);
  s.addPlayerTrait(2);
  s.setLifetimeWish(3);
  s.advanceClock(700 * 1000 + 1500);
  s.setCareer(0, 1);
  s.payShift();
  s.addWorkStrike();
  s.setItemCount(9, 3);
  s.addItems(1, 1);
  s.setSkillPoints(0, ONE + 5);
  s.setRelationshipState(RUTH, 1);
  s.changeRelationshipValues(RUTH, 5, 2);
  s.setSocialFlag(2, 0x1000);
  s.exposeTrait(RUTH, s.getTrait(RUTH, 0));
  // Fixes the draw that picks the dreams. The first offer is accepted and moves into a dream slot,
  // and the second stays on offer, so the save holds one of each.
  random.values = {0};
  s.resetWishes();
  s.offerNewWish();
  s.acceptOfferedWish();
  s.offerNewWish();
  s.completeGoal(4);
  s.setMilestone(16);
  s.checkProgressStageUp();
  s.markHouseUpgraded();
  for (int i = 0; i < 3; ++i) s.completeGoal(21);
  s.addHarvest(3);
  s.recordWoohoo();
  s.markObjectTypeUsed(129);
  s.setNeed(NEED_FUN, fx(33.5));
  const GameTables& t = s.getTables();
  // Takes the first buff that has flag 2 and changes a need's rate. Buff 2 is passed over because
  // loading restarts its timer, and the timers could then not be compared before and after.
  for (int32_t b = 0; b < t.buffCount; ++b)
    if ((t.buffFlags[b] & 2) && t.buffRateNeeds[b].length > 0 && b != 2) {
      s.addBuff(b);
      break;
    }
  // Moves the buff timers on by 1234, so that a timer lost in the save would not look the same as
  // one that had just started.
  s.updateBuffs(1234);
  random.values = {0};
  s.offerQuest(RUTH, 62, true);
  s.setObjectData(0, 4, 77);
  s.setObjectData(3, 9, -5);
  random.values = {2};
  s.updateJobOffer(1440001);
  s.addMoney(-123);
}

// A fresh simulation over the bundle's data with a town of its own.
struct Fresh {
  Fresh() {
    // The stream lives just for the constructor's body, which is enough because ZibState reads its
    // tables from it while being built. The world already exists by then, as member initializers
    // run before the body.
    ReferenceCountedPointer<midp::DataInputStream> in(streamOver(bundleBytes()));
    state = std::make_unique<ZibState>(&app, world.get(), in.get());
    world->resetForNewGame();
  }
  // The order of these members matters: the world and the state are given the address of the
  // engine, and members are destroyed in reverse, so the state goes first, then the world, then
  // the engine they point to.
  AppEngine app;
  std::unique_ptr<ZibWorld> world = std::make_unique<ZibWorld>(&app);
  std::unique_ptr<ZibState> state;
};

// The engine over a bundle and home of its own.
class EngineSlotTest : public ::testing::Test {
 protected:
  // The directory roots are shared by the whole process. They are remembered here and put back in
  // TearDown, so that later tests do not read from or write to this test's temporary folder.
  void SetUp() override {
    const Bytes& data = bundleBytes();
    tmp.write("bundle/res/zibsdata.bin", std::string(data.begin(), data.end()));
    before = host::directoryRoots();
    host::setDirectoryRoots({(tmp / "bundle").string(), (tmp / "home").string()});
  }
  void TearDown() override { host::setDirectoryRoots(before); }
  // Gives the slot's bytes as they lie on disk, still packed; unpackSaveFile turns them into the
  // payload. A file that cannot be read comes back empty, which is why callers check for that.
  Bytes slotFile(int32_t slot) {
    std::string s = host::readWholeFile((tmp / "home" / "Documents" / ("vroxdat" + std::to_string(slot))).string())
                        .value_or("");
    return Bytes(s.begin(), s.end());
  }
  testsupport::TempDir tmp;
  host::DirectoryRoots before;
};

// 4 bytes of version, 2 * 4 bytes of hint words and 1 byte of tutorial flag make 13, so the flag
// is at kSlotHeader - 1 and the simulation block starts right after it.
constexpr size_t kSlotHeader = 13;

// An engine started as the program starts it: it reads the bundle's game data.
AppEngine* newEngine() { return new AppEngine(static_cast<GameMIDlet*>(nullptr)); }  // version, two hint words, the tutorial flag

}  // namespace saveblocktest

using namespace saveblocktest;

TEST_F(EngineSlotTest, APlayedDaySavedAndLoadedByAFreshEngineIsTheSameGame) {
  ScriptedRandom random;
  std::vector<int64_t> saved;
  std::vector<int32_t> timers;
  {
    // Held in a scope of its own so that this engine is released before the next one starts; what
    // the second engine knows of the day then has to come from the slot file.
    ReferenceCountedPointer<AppEngine> engine(newEngine());
    ZibState* s = engine->getZibState();
    ASSERT_TRUE(s && s->isLoaded());
    playADay(*s, *engine->getZibWorld(), random);
    // These checks make sure the day really filled the fields. If the dreams or the quest had
    // failed to start, the comparison below would still pass, but with little in it to compare.
    ASSERT_EQ(s->getWishSlot(0), 68);
    ASSERT_NE(s->getOfferedWish(), -1);
    ASSERT_EQ(s->getQuestState(0), RUTH);
    ASSERT_EQ(s->getCareer(0), 0);
    engine->selectSlot(2);
    ASSERT_TRUE(engine->saveGame());
    saved = snapshot(*s, *engine->getZibWorld());
    for (int32_t k = 0; k < 6; ++k) timers.push_back(s->getBuffTimer(k));
  }
  Bytes file = slotFile(2);
  ASSERT_FALSE(file.empty());

  ReferenceCountedPointer<AppEngine> again(newEngine());
  ZibState* s = again->getZibState();
  again->selectSlot(2);
  ASSERT_TRUE(again->loadGame());
  EXPECT_EQ(snapshot(*s, *again->getZibWorld()), saved);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(s->getBuffTimer(k), timers[static_cast<size_t>(k)]) << "slot " << k;
  // A snapshot covers just what the getters show. Saving once more and comparing whole files also
  // covers the town's block and the rest of the payload.
  EXPECT_TRUE(again->saveGame());
  EXPECT_EQ(slotFile(2), file) << "saving again gives the same bytes";
}

// The program loads its content packs before the slots: a played game owning an item of
// a pack, with a bought chair, is loaded and saved again to the same bytes. (A reader
// without the packs has a shorter catalogue: it drops the pack's items and its payload is
// not the file's.)
TEST(SaveBlock, AGameWithContentPacksLoadsAndSavesToTheSameBytes) {
  testsupport::TempDir tmp;
  const host::DirectoryRoots before = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, (tmp / "home").string()});
  const std::string slotPath = (tmp / "home" / "Documents" / "vroxdat2").string();
  auto slotFile = [&slotPath] { return host::readWholeFile(slotPath).value_or(""); };
  std::string file;
  int32_t packItem = -1;
  {
    // This engine is asked just for the size of the catalogue without packs and is let go before
    // the next one is created. The count is the baseline that shows the packs added something.
    ReferenceCountedPointer<AppEngine> withoutPacks(newEngine());
    const int32_t baseItems = withoutPacks->getZibWorld()->getItemDefCount();
    withoutPacks = nullptr;
    ReferenceCountedPointer<AppEngine> engine(AppEngine::create(nullptr));
    midp::DLCHandler::getInstance()->autoInstallPacks();
    ZibState* s = engine->getZibState();
    ZibWorld* w = engine->getZibWorld();
    ASSERT_TRUE(s && s->isLoaded());
    ScriptedRandom random;
    playADay(*s, *w, random);
    ASSERT_GT(w->getItemDefCount(), baseItems) << "the sample packs bring items";
    // The highest index in the longer catalogue. Its count is set after playADay, and so is the
    // purchase below, because the day begins by resetting the world for a new game.
    packItem = w->getItemDefCount() - 1;
    s->setItemCount(packItem, 2);
    ASSERT_GE(w->buyObject(w->getCatalogueObjectAt(0, 0), 2, 2, 1), 0);
    engine->selectSlot(2);
    ASSERT_TRUE(engine->saveGame());
    file = slotFile();
    ASSERT_FALSE(file.empty());
  }
  {
    ReferenceCountedPointer<AppEngine> again(AppEngine::create(nullptr));
    // The packs have to be in before loadGame, since the item index saved above is one that the
    // shorter catalogue does not contain.
    midp::DLCHandler::getInstance()->autoInstallPacks();
    again->selectSlot(2);
    ASSERT_TRUE(again->loadGame());
    EXPECT_EQ(again->getZibState()->getItemCount(packItem), 2);
    ASSERT_TRUE(again->saveGame());
    EXPECT_EQ(slotFile(), file) << "saving again gives the same bytes";
  }
  host::setDirectoryRoots(before);
}

TEST_F(EngineSlotTest, EachDamagedFieldMakesTheSlotUnreadableAndTheGameANewOne) {
  ScriptedRandom random;
  Bytes payload;
  {
    ReferenceCountedPointer<AppEngine> engine(newEngine());
    playADay(*engine->getZibState(), *engine->getZibWorld(), random);
    engine->selectSlot(1);
    ASSERT_TRUE(engine->saveGame());
    // Damage is done to the unpacked payload, which is packed again for each row. The container
    // around it is then sound, and a refusal comes from the check on the field itself.
    payload = toBytes(AppEngine::unpackSaveFile(toArray(slotFile(1))));
  }
  // Used just for its tables and catalogue size, from which the offsets and the first value past
  // each table are worked out.
  ReferenceCountedPointer<AppEngine> probe(newEngine());
  const ZibState& ps = *probe->getZibState();
  const GameTables& t = ps.getTables();
  Layout at(ps, probe->getZibWorld()->getItemDefCount());
  const size_t h = kSlotHeader;
  // The width chooses how the value is written: 4 through putInt, 2 through putShort, 1 as a
  // single byte. Many values lie just past a limit: with n careers the valid indices end at n - 1,
  // so n itself is written.
  struct Row {
    const char* field;
    size_t offset;
    int32_t width, value;
  } rows[] = {
      {"tutorial flag 2", h - 1, 1, 2},
      {"tutorial flag 255", h - 1, 1, -1},
      {"gender", h + 0, 4, 2},
      {"trait", h + 52, 1, t.traitNameIds.length},
      {"trait below -1", h + 53, 1, -2},
      {"clock remainder", h + 57, 4, -1},
      {"time", h + 61, 4, -5},
      {"progress stage", h + 73, 1, 3},
      {"house upgrade day", h + 74, 2, -2},
      {"item count", h + 76, 2, -1},
      {"owned count", h + 80, 1, -1},
      {"skill points", h + at.skills, 4, 6 * ONE},
      {"career", h + at.career, 1, t.careerNameIds.length},
      {"career level", h + at.career + 1, 1, 9},
      {"hire weekday", h + at.career + 2, 1, 7},
      {"strikes", h + at.career + 5, 2, -1},
      {"last career level", h + at.lastLevels, 1, 9},
      {"job offer", h + at.jobOffer, 1, t.careerNameIds.length},
      {"lifetime wish", h + at.wish, 1, 6},
      {"offered dream", h + at.wish + 1, 1, 73},
      {"dream walk", h + at.wish + 2, 2, -1},
      {"dream slot", h + at.wish + 8, 1, 100},
      {"stay goal", h + at.stay, 4, -2},
      {"need", h + at.needs, 4, 101 * ONE},
      {"buff", h + at.buffs, 2, t.buffCount},
      {"buff timer", h + at.buffs + 2, 4, -1},
      {"relationship state", h + at.person1, 1, t.relStateNameIds.length},
      {"trait exposure", h + at.person1 + 3 + 4 * static_cast<size_t>(t.relValueCount), 1, 4},
      {"object data key", h + at.objectData, 2, -2},
      {"quest state: the player", h + at.quests, 1, 0},
      {"quest state: no person", h + at.quests, 1, t.zibCount},
      {"quest minute", h + at.quests + 1, 4, -2},
  };
  ASSERT_LT(h + at.end, payload.size()) << "the town's block and the trailer follow";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    // Each row starts from the good payload again, so exactly one field is wrong at a time and a
    // refusal can be put down to it.
    Bytes damaged = payload;
    if (r.width == 4)
      putInt(damaged, r.offset, r.value);
    else if (r.width == 2)
      putShort(damaged, r.offset, r.value);
    else
      damaged[r.offset] = static_cast<uint8_t>(r.value);
    ReferenceCountedPointer<AppEngine> engine(newEngine());
    ASSERT_TRUE(engine->writeSaveFile(midp::String::fromUtf8("vroxdat1"), toArray(damaged)));
    engine->selectSlot(1);
    // Makes the money differ from a new game's 700. Finding 700 after the failed load then proves
    // that the game in memory was reset and not simply left alone.
    engine->getZibState()->addMoney(5);  // a game in memory before the load
    EXPECT_FALSE(engine->loadGame());
    EXPECT_EQ(engine->getZibState()->getTime(), 480) << "a new game";
    EXPECT_EQ(engine->getZibState()->getMoney(), 700);
    EXPECT_EQ(engine->getZibState()->getCareer(0), -1);
  }
  // The undamaged payload written the same way loads.
  ReferenceCountedPointer<AppEngine> engine(newEngine());
  // The control for the rows above: without it, a fault in repacking would make every row pass for
  // the wrong reason.
  ASSERT_TRUE(engine->writeSaveFile(midp::String::fromUtf8("vroxdat1"), toArray(payload)));
  engine->selectSlot(1);
  EXPECT_TRUE(engine->loadGame());
}

// A game at the extremes the simulation produces loads again: the readers' range checks
// must never refuse a game the game itself saved (a refused slot stops the player's game).
TEST_F(EngineSlotTest, AGameAtEveryFieldsExtremesLoadsAndSavesToTheSameBytes) {
  ScriptedRandom random;
  Bytes file;
  std::vector<int64_t> saved;
  {
    ReferenceCountedPointer<AppEngine> engine(newEngine());
    ZibState& s = *engine->getZibState();
    ZibWorld& w = *engine->getZibWorld();
    playADay(s, w, random);
    const GameTables& t = s.getTables();
    // The highest accepted value; the damage test has 101 * ONE refused. The skills below pair up
    // the same way, with 5 * ONE kept and 6 * ONE refused.
    for (int32_t k = 0; k < s.getNeedCount(); ++k) s.setNeed(k, 100 * ONE);
    for (int32_t k = 0; k < s.getSkillCount(); ++k) s.setSkillPoints(k, 5 * ONE);
    const int32_t topCareer = t.careerNameIds.length - 1;
    s.setCareer(topCareer, s.getCareerLevelCount(topCareer) - 1);
    // Exposes the same trait more often than it can count. The value stops at 3, and 4 is what the
    // damage test expects to be refused.
    for (int32_t k = 0; k < 5; ++k) s.exposeTrait(RUTH, s.getTrait(RUTH, 0));
    ASSERT_EQ(s.getTraitExposure(RUTH, 0), 3);
    s.setLifetimeWish(s.getLifetimeWishCount() - 1);
    // 127 is the largest count that fits the signed byte of an item entry; one more would read
    // back as negative and be refused.
    s.setItemCount(9, 127);
    for (int32_t k = 0; k < 3; ++k) s.checkProgressStageUp();
    // A whole second not yet turned into a minute.
    s.advanceClock(1000 - s.getClockRemainder());
    ASSERT_EQ(s.getClockRemainder(), 1000);
    // Every woohoo entry taken at once.
    for (int32_t k = 0; k < 10; ++k) s.recordWoohoo();
    // The tenth entry being used shows that the whole list is full, with none left at -1.
    ASSERT_NE(s.getRecentWoohoo(9), -1);
    // A stay goal's run broken by its buff (-1), beside the runs still counting.
    int32_t brokenStay = -1;
    // Looks for a buff that is tied to a stay goal and not yet active, because it is the adding of
    // the buff that breaks the run and sets its start to -1.
    for (int32_t b = 0; b < t.buffCount && brokenStay < 0; ++b)
      if (t.buffStayGoals[b] != -1 && s.findBuff(b) < 0) {
        brokenStay = t.buffStayGoals[b];
        s.addBuff(b);
      }
    ASSERT_GE(brokenStay, 0);
    ASSERT_EQ(s.getStayGoalSince(brokenStay), -1);
    // A quest done for good (-2) and one running with the town's last character.
    int32_t doneForGood = -1, lastGiver = -1;
    // Takes only quests still at -1. The first one with flag 1 is started and completed, which
    // leaves it at -2; another free quest is given to the last person. Flagged quests after the
    // first may also fill that second place.
    for (int32_t q = 0; q < s.getQuestCount(); ++q) {
      if (s.getQuestState(q) != -1) continue;
      if (doneForGood < 0 && (s.getQuestFlags(q) & 0x1)) {
        doneForGood = q;
        s.startQuest(q, RUTH);
        s.completeQuest(q);
      } else if (lastGiver < 0) {
        lastGiver = q;
        // The highest person index there is. The damage test writes the count itself, one higher,
        // and expects it to be refused.
        s.startQuest(q, s.getZibCount() - 1);
      }
    }
    ASSERT_GE(doneForGood, 0);
    ASSERT_GE(lastGiver, 0);
    ASSERT_EQ(s.getQuestState(doneForGood), -2);
    ASSERT_EQ(s.getQuestState(lastGiver), s.getZibCount() - 1);
    engine->selectSlot(3);
    ASSERT_TRUE(engine->saveGame());
    file = slotFile(3);
    saved = snapshot(s, w);
  }
  ReferenceCountedPointer<AppEngine> again(newEngine());
  again->selectSlot(3);
  ASSERT_TRUE(again->loadGame());
  EXPECT_EQ(snapshot(*again->getZibState(), *again->getZibWorld()), saved);
  ASSERT_TRUE(again->saveGame());
  EXPECT_EQ(slotFile(3), file);
}

TEST(SaveBlock, EveryCutOfABlockIsRefused) {
  Fresh played;
  ScriptedRandom random;
  playADay(*played.state, *played.world, random);
  Bytes block = blockOf(*played.state);
  Fresh reader;
  // Tries each length from 0 to one byte short, so the data ends at each field boundary and inside
  // each wider field. The same reader is used throughout, which also shows that many failed reads
  // do not stop it from loading the full block afterwards.
  for (size_t n = 0; n < block.size(); ++n) {
    Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_FALSE(readBlock(*reader.state, cut, 140)) << n << " of " << block.size() << " bytes";
  }
  EXPECT_TRUE(readBlock(*reader.state, block, 140));
  EXPECT_FALSE(readBlock(*reader.state, block, 137)) << "no reader for 137";
}

TEST(SaveBlock, BuffRatesAndTimersAreRestoredAndStarvationRestarts) {
  Fresh played;
  ZibState& s = *played.state;
  const GameTables& t = s.getTables();
  int32_t rated = -1;
  // Wants a buff whose first rate change is positive, as that is the kind that pushes the need's
  // factor below ONE, checked further down. Buff 2 is left out because it plays the other part in
  // this test.
  for (int32_t b = 0; b < t.buffCount && rated < 0; ++b)
    if ((t.buffFlags[b] & 2) && t.buffRateNeeds[b].length > 0 && t.buffRateDeltas[b][0] > 0 && b != 2) rated = b;
  ASSERT_GE(rated, 0);
  int32_t need = t.buffRateNeeds[rated][0];
  s.addBuff(rated);
  // Hunger has to be low before buff 2 is added, or the update below would take the buff away
  // again.
  s.setNeed(0, 5 * ONE);  // starving: it lasts while hunger is below the line
  s.addBuff(2);
  ASSERT_LT(s.getNeedRateFactor(need), ONE);
  s.updateBuffs(700);
  int32_t ratedSlot = s.findBuff(rated), starvingSlot = s.findBuff(2);
  ASSERT_GE(ratedSlot, 0);
  ASSERT_GE(starvingSlot, 0);
  // The timer must have moved, or finding 0 after the load would not show a restart.
  ASSERT_GT(s.getBuffTimer(starvingSlot), 0);
  int32_t ratedTimer = s.getBuffTimer(ratedSlot), factor = s.getNeedRateFactor(need);
  int32_t mood = s.getMoodTextId(), axis = s.getMoodAxis(0);

  Fresh loaded;
  // The block has four bytes for each need and six for each buff slot, with no room for a rate
  // factor. The factors checked below therefore have to be worked out again from the buffs while
  // loading.
  ASSERT_TRUE(readBlock(*loaded.state, blockOf(s), 140));
  ZibState& l = *loaded.state;
  EXPECT_EQ(l.getNeedRateFactor(need), factor);
  EXPECT_EQ(l.getBuffTimer(ratedSlot), ratedTimer);
  EXPECT_EQ(l.getBuffTimer(starvingSlot), 0) << "buff 2's timer restarts";
  EXPECT_EQ(l.getMoodTextId(), mood);
  EXPECT_EQ(l.getMoodAxis(0), axis);
  // Removing the buff must bring the factor back to exactly ONE. If loading had applied the buff
  // twice or not at all, this would end at some other value.
  l.removeBuff(rated);
  EXPECT_EQ(l.getNeedRateFactor(need), ONE);
}

// Fainting from hunger ends the game scene, which saves the slot: the starving buff is kept
// expired and hunger as it was; the loaded game starts its minute again.
TEST(SaveBlock, AFaintFromHungerIsSavedStarvingAndComesBackWithAFullMinute) {
  Fresh played;
  ZibState& s = *played.state;
  s.setNeed(NEED_HUNGER, fx(5));
  // The updates pass no time, so the buff appears with its timer still at 0. The limit of eight
  // passes ends the loop if starving never begins, and the next check then fails.
  for (int32_t pass = 0; pass < 8 && s.findBuff(2) < 0; ++pass) s.updateBuffs(0);
  ASSERT_GE(s.findBuff(2), 0);
  // One past the 60000 that starving lasts. The call answers true for the faint, and the timer is
  // held at 60000 instead of keeping the extra 1.
  ASSERT_TRUE(s.updateBuffs(60001));  // the faint
  ASSERT_GE(s.findBuff(2), 0) << "the faint ended the starving";
  EXPECT_EQ(s.getBuffTimer(s.findBuff(2)), 60000);

  Fresh loaded;
  ASSERT_TRUE(readBlock(*loaded.state, blockOf(s), 140));
  ZibState& l = *loaded.state;
  const int32_t slot = l.findBuff(2);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(l.getBuffTimer(slot), 0);
  EXPECT_EQ(l.getNeed(NEED_HUNGER), fx(5));
}

TEST(SaveBlock, OlderVersionsAndChangedCatalogues) {
  Fresh played;
  ZibState& s = *played.state;
  ZibWorld& w = *played.world;
  // Counts run from 1 to 5 and are never 0, so an item dropped while reading can be told from one
  // that was kept: item 7 gets 1 + 7 % 5 = 3.
  for (int32_t i = 0; i < w.getItemDefCount(); ++i) s.setItemCount(i, 1 + i % 5);
  Bytes b140 = blockOf(s);
  Layout at(s, w.getItemDefCount());
  ASSERT_EQ(b140.size(), at.end);
  // The older blocks are pieced together from this version-140 block: the parts that changed are
  // written by hand and the rest is copied from a given offset to the end.
  auto tail = [&](size_t from) { return Bytes(b140.begin() + static_cast<std::ptrdiff_t>(from), b140.end()); };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // The 24 bytes between the look and the item count: five traits, 16 bytes from the clock
  // remainder on, the stage and the upgrade day. They are the same in version 130.
  Bytes fields2to5(b140.begin() + 52, b140.begin() + 76);

  // Version 138: option indices; index 3 of slot 1 is the catalogue's value at 3.
  Bytes options{0, 3, 1, 2, 0, 1, 0, 2, 0, 1, 0, 2, 1};
  Fresh v138;
  // Thirteen one-byte options stand in for the 52 bytes of look values, and everything from offset
  // 52 on is unchanged.
  ASSERT_TRUE(readBlock(*v138.state, join({options, tail(52)}), 138));
  EXPECT_EQ(v138.state->getAppearanceValue(0, 1), w.getAppearanceValueAt(ZibState::slotToCategory(true, 1), 3));
  EXPECT_EQ(v138.state->getAppearanceValue(0, 12), 1) << "a colour slot keeps its index";
  EXPECT_EQ(v138.state->getItemCount(7), s.getItemCount(7));

  // Version 130: eleven options, slots 11 and 12 at 0, the 52 old items by position.
  Bytes counts(52);
  for (size_t p = 0; p < 52; ++p) counts[p] = static_cast<uint8_t>(p % 7);
  Fresh v130;
  // Given a value beforehand so that the 0 expected below has to come from the reader, since
  // version 130 carries nothing for this slot.
  v130.state->setPlayerAppearanceValue(11, 9);
  // The old block has 52 bare counts in place of the item number and its three-byte entries, so
  // the copied tail starts behind the last entry, at the skills.
  ASSERT_TRUE(readBlock(*v130.state, join({Bytes(options.begin(), options.begin() + 11), fields2to5, counts,
                                           tail(78 + 3 * static_cast<size_t>(at.items))}),
                        130));
  EXPECT_EQ(v130.state->getAppearanceValue(0, 11), 0);
  EXPECT_EQ(v130.state->getAppearanceValue(0, 12), 0);
  for (int32_t p = 0; p < 52; ++p) {
    // A negative result means the old position has no item in today's catalogue, and its count has
    // nowhere to go. Otherwise position 9, for example, must give 9 % 7 = 2.
    int32_t item = w.mapOldItemIndex(p);
    if (item >= 0) {
      EXPECT_EQ(v130.state->getItemCount(item), p % 7) << "old position " << p;
    }
  }
  EXPECT_EQ(v130.state->getMoney(), s.getMoney());

  // Written with one item fewer than the catalogue holds: the last item ends unowned.
  Bytes fewer = b140;
  size_t last = 78 + 3 * static_cast<size_t>(at.items - 1);
  // The entry's three bytes and the number at offset 76 have to change together; otherwise the
  // reader would take the skills for an item entry, or the reverse, and all later fields would be
  // shifted.
  fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(last), fewer.begin() + static_cast<std::ptrdiff_t>(last + 3));
  putShort(fewer, 76, at.items - 1);
  Fresh grown;
  // Owned before the load, so the 0 below shows that reading clears items the block does not
  // mention.
  grown.state->setItemCount(at.items - 1, 4);
  ASSERT_TRUE(readBlock(*grown.state, fewer, 140));
  EXPECT_EQ(grown.state->getItemCount(at.items - 1), 0);
  EXPECT_EQ(grown.state->getItemCount(at.items - 2), s.getItemCount(at.items - 2));

  // An entry naming an item the catalogue no longer has is skipped.
  Bytes removed = b140;
  // Changes the index in the first entry, which belonged to item 0. Its count is read and thrown
  // away, which keeps the next entries in step: item 1 still gets its 2.
  putShort(removed, 78, 999);
  Fresh shrunk;
  ASSERT_TRUE(readBlock(*shrunk.state, removed, 140));
  EXPECT_EQ(shrunk.state->getItemCount(0), 0);
  EXPECT_EQ(shrunk.state->getItemCount(1), s.getItemCount(1));
}

// Writes version 130, 138, 139 and 140 slots of a played day into the folder named by
// ZIBS_WRITE_SAVE_SEEDS (the save-file fuzzer's seeds); run on request only.
TEST_F(EngineSlotTest, DISABLED_WriteFuzzSeeds) {
  // GoogleTest skips tests whose names start with DISABLED_ unless told to run them, so the
  // variable is needed only then.
  const char* dir = std::getenv("ZIBS_WRITE_SAVE_SEEDS");
  ASSERT_NE(dir, nullptr);
  ScriptedRandom random;
  ReferenceCountedPointer<AppEngine> engine(newEngine());
  playADay(*engine->getZibState(), *engine->getZibWorld(), random);
  engine->selectSlot(0);
  ASSERT_TRUE(engine->saveGame());
  Bytes file = slotFile(0);
  Bytes payload = toBytes(AppEngine::unpackSaveFile(toArray(file)));
  Layout at(*engine->getZibState(), engine->getZibWorld()->getItemDefCount());
  auto write = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // This seed is the slot file just as the engine packed it; the older versions below are written
  // as bare payloads.
  write("slot140_played", file);
  Bytes p139 = payload;
  putInt(p139, 0, 139);
  // The version stands at both ends of the payload from 139 on, so both copies have to be changed.
  putInt(p139, p139.size() - 4, 139);
  write("slot139_played", p139);
  // Version 138: option indices for the look, no trailing version.
  Bytes p138(payload.begin(), payload.begin() + 13);
  putInt(p138, 0, 138);
  for (int k = 0; k < 13; ++k) p138.push_back(static_cast<uint8_t>(k % 3));
  // Skips the 13 header bytes and the 52 bytes of look values already replaced by options, and
  // leaves off the four bytes of the trailing version. The town's block stays in.
  p138.insert(p138.end(), payload.begin() + 13 + 52, payload.end() - 4);
  write("slot138_played", p138);
  // Version 130: one hint word, eleven options, the 52 old item counts.
  Bytes p130{0, 0, 0, 130, 0, 0, 0, 1, 1};
  for (int k = 0; k < 11; ++k) p130.push_back(static_cast<uint8_t>(k % 2));
  p130.insert(p130.end(), payload.begin() + 13 + 52, payload.begin() + 13 + 76);
  for (int k = 0; k < 52; ++k) p130.push_back(static_cast<uint8_t>(k % 3));
  // Resumes at the skills, behind the item entries that the 52 old counts replace.
  p130.insert(p130.end(), payload.begin() + 13 + 78 + 3 * at.items, payload.end() - 4);
  write("slot130_played", p130);
}

TEST_F(EngineSlotTest, SavedumpExplainsTheSimulationBlockWithTheGameData) {
  ScriptedRandom random;
  ReferenceCountedPointer<AppEngine> engine(newEngine());
  ZibState& s = *engine->getZibState();
  playADay(s, *engine->getZibWorld(), random);
  engine->selectSlot(4);
  ASSERT_TRUE(engine->saveGame());
  Bytes payload = toBytes(AppEngine::unpackSaveFile(toArray(slotFile(4))));
  bool ok = false;
  std::vector<std::string> lines = savefile::describeSimulationBlock(bundleBytes(), payload, ok);
  EXPECT_TRUE(ok);
  // Compares whole lines, so the wording and spacing of the dump are part of what is tested.
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("money: " + std::to_string(s.getMoney())));
  EXPECT_TRUE(has("career, level: 0, 1"));
  EXPECT_TRUE(has("dream slots: 68 -1 -1 -1"));
  EXPECT_TRUE(has("object data 0: house 0 slot 4 = 77 at minute " + std::to_string(s.getObjectDataMinute(0))));
  // State 1 is the index of the person who gave the quest, RUTH in playADay, and not a step in its
  // progress.
  EXPECT_TRUE(has("quest 0: state 1, last minute " + std::to_string(s.getQuestLastMinute(0))));
  EXPECT_EQ(lines.back(), "verdict: the simulation block reads");

  // The first trait byte, at 13 + 52 = 65. The dump has to reach the same verdict as the game,
  // which refuses a trait index beyond its table.
  payload[kSlotHeader + 52] = 99;  // a trait outside the table
  lines = savefile::describeSimulationBlock(bundleBytes(), payload, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(lines.back(), "verdict: the simulation block is damaged; the game starts a new game");
}
