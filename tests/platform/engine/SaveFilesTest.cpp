// The settings file and the game slots: every version the reader accepts, damaged files,
// the container, byte-exact round trips, and writes that fail at any step.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <limits>
#include <filesystem>
#include <cmath>
#include <fstream>

#include "EngineTestSupport.h"
#include "bridges/SpywareEventTracker.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/SoundManager.h"
#include "game/assets/TextManager.h"
#include "host/device/Device.h"
#include "host/foundation/FileIO.h"
#include "platform/File.h"
#include "platform/Files.h"
#include "support/FileSizeLimit.h"

using enginetest::PayloadWriter;
using midp::ReferenceCountedPointer;

namespace {

// Runs the engine's settings and game-slot code against files built by hand in a test's own
// documents folder. A fixture is turned into payload bytes for a given version, version 140 is put
// into its container, and a fresh engine loads the result. Tests that save go the other way and
// compare the bytes on disk. The tracking switch, the save alert, the language list and the device
// settings belong to the whole process, so tests that touch them set them up first or put them
// back.
struct SettingsFixture {
  float master = 0.5f;
  // Zero makes OPTION_SOUND read 0 after a load, which shows that the volume came from the file
  // even where the other fields fall back to defaults.
  float effects = 0.0f;
  bool music = true;
  // Vibration and hints are 1 by default, so false here tells a value read from the file from a
  // default.
  bool vibration = false, hints = false, autonomy = false, reserved = false;
  bool tracking = false, reward = true, reservedFlag = true, answered = true;
  // Each word holds 64 dream bits. The second has bits 33 and 37 set and the last only bit 63, so
  // cutting a word to 32 bits or mishandling the sign would show.
  int64_t dreams[4] = {0x11, 0x2200000000LL, 0x4, static_cast<int64_t>(0x8000000000000000ULL)};
  int32_t language = 0;
  const char* names[7] = {"Ann", nullptr, "Bob", nullptr, nullptr, "Cy", nullptr};
  // Slots 0, 2 and 5 are used. Version 130 stores the first three entries only, so slot 5 shows
  // whether the reader keeps to the shorter table.
  bool used[7] = {true, false, true, false, false, true, false};
  // Version 140 ends with its own version number again; a test puts 139 here to have the file
  // refused.
  int32_t trailer = 140;
};

// A settings payload laid out as the given version has it (no container).
std::string settingsPayload(int32_t version, const SettingsFixture& f) {
  // The order of the writes is the format: fields carry no tags, so one left out for a version
  // moves everything behind it. Versions other than 130 and 140 get the layout of 138 and 139,
  // which is how a file of the unknown version 137 is made.
  PayloadWriter w;
  w->writeInt(version);
  w->writeInt(7);
  w->writeFloat(f.master);
  w->writeFloat(f.effects);
  w->writeBoolean(f.music);
  w->writeBoolean(f.vibration);
  w->writeBoolean(f.hints);
  w->writeBoolean(f.autonomy);
  w->writeBoolean(f.reserved);
  if (version != 130) w->writeBoolean(f.tracking);
  w->writeBoolean(f.reward);
  if (version != 130) w->writeBoolean(f.reservedFlag);
  for (int64_t d : f.dreams) w->writeLong(d);
  // Only version 140 records that the tracking question was answered; after loading an older file
  // the choice counts as not made.
  if (version == 140) w->writeBoolean(f.answered);
  w->writeByte(f.language);
  for (int i = 0; i < (version == 130 ? 3 : 7); ++i) {
    w.utf(f.names[i]);
    w->writeBoolean(f.used[i]);
  }
  if (version == 140) w->writeInt(f.trailer);
  return w.str();
}

// The file as the game keeps it: version 140 in its checksummed container, older ones bare.
std::string settingsFile(int32_t version, const SettingsFixture& f) {
  std::string payload = settingsPayload(version, f);
  // The container is built by the test helper, not by the engine, so a load checks the reader
  // against bytes it did not write itself.
  return version == 140 ? enginetest::framed(payload) : payload;
}

// Gives a missing name a text of its own, so a null pointer compares unequal to an empty name and
// the tests need no null checks.
std::string nameOf(midp::String* s) { return s ? s->toUtf8() : std::string("(null)"); }

// Each test gets its own folders and an empty list of alerts. Save failures reach the test through
// the presenter, which records only the title.
class SaveFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switch lives in a singleton that outlasts a test, and loading settings changes it, so
    // each test starts from the same value.
    SpywareEventTracker::getInstance()->setTrackingEnabled(true);
    // The alert is shown once and then held back until this reset, so a failure in an earlier test
    // would otherwise hide the one expected here.
    midp::ResetSaveFailedAlertForTesting();
    midp::SetSaveFailedAlertPresenter([this](const std::string& title, const std::string&,
                                             const std::string&) { alerts.push_back(title); });
  }
  // The presenter captures this fixture, so it must be taken away before the fixture is destroyed.
  void TearDown() override { midp::SetSaveFailedAlertPresenter(nullptr); }

  void writeDoc(const std::string& name, const std::string& bytes) {
    // A failed ASSERT leaves only this helper; the test itself runs on with the failure recorded.
    ASSERT_TRUE(host::writeFileReplacing((folders.documents() / name).string(), bytes));
  }
  std::string readDoc(const std::string& name) {
    // The marker keeps a file that does not exist apart from one that is empty, and tests compare
    // against it to prove a deletion.
    return host::readWholeFile((folders.documents() / name).string()).value_or("<missing>");
  }
  // The payload of a settings file the engine wrote, after its container was checked.
  std::string settingsPayloadOnDisk() {
    // Unpacking gives an empty result for a container that fails its check, so a comparison with a
    // real payload also proves the container.
    return enginetest::toString(AppEngine::unpackSaveFile(enginetest::toArray(readDoc("vroxset"))));
  }

  enginetest::Folders folders;
  std::vector<std::string> alerts;
};

TEST_F(SaveFilesTest, SettingsOfEveryVersionLoad) {
  SettingsFixture f;
  for (int32_t version : {130, 138, 139, 140}) {
    SCOPED_TRACE(version);
    // Version 130 stores no switch, so after the load the engine reports what was set here.
    // Without this line the false read from another version's file would remain.
    SpywareEventTracker::getInstance()->setTrackingEnabled(true);
    std::string file = settingsFile(version, f);
    writeDoc("vroxset", file);
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();

    EXPECT_EQ(engine->getOption(AppEngine::OPTION_SOUND), 0) << "sound-effect volume 0 from the file";
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_VIBRATION), 0);
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_HINTS), 0);
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_AUTONOMY), 0);
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_RESERVED), 0);
    EXPECT_TRUE(engine->isAllDreamsRewardGiven());
    EXPECT_EQ(engine->getLifetimeDreamWord(1), 0x2200000000ULL);
    EXPECT_EQ(engine->getLifetimeDreamWord(3), 0x8000000000000000ULL);
    EXPECT_EQ(nameOf(engine->getSlotName(0)), "Ann");
    EXPECT_EQ(nameOf(engine->getSlotName(1)), "(null)") << "an empty name is no name";
    EXPECT_EQ(nameOf(engine->getSlotName(2)), "Bob");
    EXPECT_TRUE(engine->isSlotUsed(2));

    // Version 130 knows three slots, no tracking switch and no reserved flag.
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_ANALYTICS), version == 130 ? 1 : 0);
    // Version 130 has no such field and loads as false, while the later layouts carry the
    // fixture's true.
    EXPECT_EQ(engine->getSavedFlagB(), version != 130);
    EXPECT_EQ(nameOf(engine->getSlotName(5)), version == 130 ? "(null)" : "Cy");
    // Version 130 lists Ann in slot 0 and Bob in slot 2, which makes 2; the longer table adds Cy
    // in slot 5, which makes 3.
    EXPECT_EQ(engine->countUsedSlots(), version == 130 ? 2 : 3);
    EXPECT_EQ(engine->isTelemetryChoiceMade(), version == 140);

    // Version 139 is written again at once as 140; the others stay as they were.
    if (version == 139) {
      SettingsFixture expected = f;
      // A version 139 file holds no answer, so the upgraded file must say that none was given,
      // although the fixture says true.
      expected.answered = false;
      EXPECT_EQ(settingsPayloadOnDisk(), settingsPayload(140, expected));
    } else {
      EXPECT_EQ(readDoc("vroxset"), file);
    }
  }
}

TEST_F(SaveFilesTest, DamagedSettingsGiveDefaultsWrittenBackAsVersion140) {
  SettingsFixture f;
  SettingsFixture wrongTrailer = f;
  wrongTrailer.trailer = 139;
  std::string brokenSum = settingsFile(140, f);
  // Offset 4 lies inside the checksummed part, so flipping one bit there is enough to have the
  // file refused.
  brokenSum[4] ^= 1;
  struct Case {
    const char* what;
    std::string file;
  };
  // Taken as a variable because the last case cuts three bytes off its end, which leaves a known
  // version with its last fields missing.
  std::string v138 = settingsFile(138, f);
  // The cases fail at different points: size, version number, closing version, leftover bytes,
  // checksum and a read past the end. Each must end in the same defaults, so a new check in the
  // reader belongs in this list.
  for (const Case& c :
       {Case{"eight bytes", std::string(8, '\0')}, Case{"unknown version", settingsFile(137, f)},
        Case{"trailing version 139", settingsFile(140, wrongTrailer)},
        Case{"bytes after the fields", enginetest::framed(settingsPayload(140, f) + "x")},
        Case{"version 130 with a byte more", settingsFile(130, f) + "x"}, Case{"checksum broken", brokenSum},
        Case{"cut short", v138.substr(0, v138.size() - 3)}}) {
    SCOPED_TRACE(c.what);
    writeDoc("vroxset", c.file);
    // No last good copy: each write refreshes it, so the previous case's is removed.
    std::filesystem::remove(folders.documents() / AppEngine::kSettingsBackupName);
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_VIBRATION), 1);
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_HINTS), 1);
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_ANALYTICS), 1);
    EXPECT_FALSE(engine->isAllDreamsRewardGiven());
    EXPECT_EQ(engine->countUsedSlots(), 0);
    EXPECT_EQ(engine->getLifetimeDreamWord(0), 0u);
    std::string payload = settingsPayloadOnDisk();
    // Guards the substr below and fails when the rewritten file did not unpack, since that gives
    // an empty string.
    ASSERT_GE(payload.size(), 4u) << "rewritten in a valid container";
    // Integers are stored with the high byte first, and 0x8c is 140.
    EXPECT_EQ(payload.substr(0, 4), std::string("\0\0\0\x8c", 4));
  }
  // Defaults do not cover the volumes: the file's stay (checked on the wrong trailer).
  writeDoc("vroxset", settingsFile(140, wrongTrailer));
  std::filesystem::remove(folders.documents() / AppEngine::kSettingsBackupName);
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadSettings();
  // The fixture's effects volume is 0. The volumes are read before the closing version is found
  // wrong, and falling back to defaults leaves them as read.
  EXPECT_EQ(engine->getOption(AppEngine::OPTION_SOUND), 0);
}

TEST(SaveContainer, FormatsChecksumCoverageAndLengths) {
  auto unpack = [](const std::string& file) {
    return enginetest::toString(AppEngine::unpackSaveFile(enginetest::toArray(file)));
  };
  PayloadWriter w;
  // Six integers make 24 bytes, so after the last 8, which the sum leaves out, 16 bytes of payload
  // remain under it.
  for (int i = 0; i < 6; ++i) w->writeInt(140 + i);
  std::string payload = w.str();
  std::string file = enginetest::framed(payload);
  EXPECT_EQ(unpack(file), payload);
  std::string front = file;
  front[4] ^= 0x40;
  EXPECT_EQ(unpack(front), "") << "offset 4 is inside the sum";
  std::string back = file;
  back[file.size() - 5] ^= 0x40;  // inside the payload's last 8 bytes: outside the sum
  // Only the size is compared: the container is accepted, but the flipped bit is still in the
  // payload that comes back.
  EXPECT_EQ(unpack(back).size(), payload.size());

  // Builds the older container: the number 1, a byte count, then the bytes. The count and the
  // bytes really present are set apart so that they can disagree.
  auto format1 = [](int32_t n, int32_t bytesAfter) {
    PayloadWriter f;
    f->writeInt(1);
    f->writeInt(n);
    for (int i = 0; i < bytesAfter; ++i) f->writeByte(i);
    return f.str();
  };
  // Count and content agree here: 4 + 4 + 5 makes a 13-byte file, and the five bytes come back
  // without the header.
  EXPECT_EQ(unpack(format1(5, 5)), std::string("\0\1\2\3\4", 5));
  // A count of 4 is refused even though the file holds enough bytes, and so is the very large
  // count below.
  EXPECT_EQ(unpack(format1(4, 5)), "");
  EXPECT_EQ(unpack(format1(0x80000, 5)), "");
  EXPECT_EQ(unpack(format1(64, 5)), "") << "a count beyond the file gives an empty payload";
  // Four version bytes and four letters make exactly 8, which is still too short. One letter more
  // makes 9, and the whole file comes back, version included.
  EXPECT_EQ(unpack(std::string("\0\0\0\x8a", 4) + "abcd"), "") << "eight bytes or fewer";
  EXPECT_EQ(unpack(std::string("\0\0\0\x8a", 4) + "abcde").size(), 9u) << "older files are bare payloads";
}

TEST_F(SaveFilesTest, SettingsAndSlotRoundTripsAreByteExact) {
  SettingsFixture f;
  f.effects = 1.0f;
  f.tracking = true;
  std::string file = settingsFile(140, f);
  writeDoc("vroxset", file);
  {
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    EXPECT_TRUE(engine->saveSettings());
    // Loading and saving without a change must give the same bytes, which covers the field order,
    // the names and the container together.
    EXPECT_EQ(readDoc("vroxset"), file);

    engine->selectSlot(3);
    engine->newGame();
    // Hint 40 is bit 8 of the second 32-bit word, since 40 - 32 = 8. Hint 8 is checked as unset
    // after the load, so mixing up the two words would show.
    engine->setHintShown(40);
    engine->setHintShown(3);
    engine->setTutorialDone(true);
    engine->markDreamDiscovered(70);
    EXPECT_TRUE(engine->saveGame());
    // Dream 70 is bit 6 of word 1, since 70 = 64 + 6. The fixture sets only bits 33 and 37 of that
    // word, so this bit can only come from the game.
    EXPECT_TRUE(engine->getLifetimeDreamWord(1) & (1u << 6)) << "game dreams join the lifetime ones";
  }
  std::string slot = readDoc("vroxdat3");
  ReferenceCountedPointer<AppEngine> again(new AppEngine());
  again->loadSettings();
  // No slot is loaded yet, so the dream comes from the settings file: saving a game must store the
  // lifetime dreams there too.
  EXPECT_TRUE(again->isDreamDiscovered(70));
  again->selectSlot(3);
  EXPECT_TRUE(again->loadGame());
  EXPECT_TRUE(again->isHintShown(40));
  EXPECT_FALSE(again->isHintShown(8));
  EXPECT_TRUE(again->isTutorialDone());
  EXPECT_TRUE(again->saveGame());
  // A game loaded and saved again without a change must give the same slot file.
  EXPECT_EQ(readDoc("vroxdat3"), slot);
}

TEST_F(SaveFilesTest, GameSlotsOfEveryVersion) {
  struct Case {
    int32_t version;
    bool trailer;
    int32_t trailerValue;
    bool loads;
  };
  // Versions 139 and 140 must close with their own number, so each has one case with the right
  // trailer and one with a wrong one. Versions 130 and 138 have no trailer, and 137 is unknown.
  for (Case c : {Case{130, false, 0, true}, Case{138, false, 0, true}, Case{139, true, 139, true},
                 Case{139, true, 138, false}, Case{140, true, 140, true}, Case{140, true, 139, false},
                 Case{137, false, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.version << " trailer " << c.trailerValue);
    PayloadWriter w;
    w->writeInt(c.version);
    w->writeInt(1 << 5);                        // hint 5
    // Hint 34 lies in the second word, as 34 - 32 = 2. Version 130 stores one word only, so it
    // cannot hold this hint and the load must leave it unset.
    if (c.version != 130) w->writeInt(1 << 2);  // hint 34
    w->writeBoolean(true);                      // tutorial done
    if (c.trailer) w->writeInt(c.trailerValue);
    writeDoc("vroxdat1", c.version == 140 ? enginetest::framed(w.str()) : w.str());

    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->setSlotName(midp::String::fromUtf8("Dee"), 1);
    engine->selectSlot(1);
    // Hint 60 is in none of the files. It must be gone after a successful load as well, because
    // loading replaces the game in memory and does not merge with it.
    engine->setHintShown(60);  // a game in memory before the load
    EXPECT_EQ(engine->loadGame(), c.loads);
    EXPECT_EQ(engine->isHintShown(5), c.loads);
    EXPECT_EQ(engine->isHintShown(34), c.loads && c.version != 130);
    EXPECT_EQ(engine->isTutorialDone(), c.loads);
    EXPECT_FALSE(engine->isHintShown(60)) << "a failed load starts a new game";
  }
}

// A used slot without its file is cleared (nothing is lost); one whose file is there but
// does not load stays listed, and no save writes over it until the player gives it up.
TEST_F(SaveFilesTest, AnUnreadableSlotIsKeptAndNotWrittenOverWithoutThePlayersYes) {
  SettingsFixture f;
  // Slots 4 and 6 join the used slots 0, 2 and 5. Slot 4 gets a file that does not load and slot 6
  // gets none, which are the two cases to be told apart.
  f.names[4] = "Eve";
  f.used[4] = true;
  f.names[6] = "Gus";
  f.used[6] = true;
  writeDoc("vroxset", settingsFile(140, f));
  // 0x89 is 137, a version the reader does not know, so the file exists but cannot be loaded.
  const std::string unreadable("\0\0\0\x89garbage!", 11);
  writeDoc("vroxdat4", unreadable);
  // A smallest valid slot of version 138: version, two hint words and the tutorial flag, 4 + 4 + 4
  // + 1 = 13 bytes.
  writeDoc("vroxdat0", std::string("\0\0\0\x8a\0\0\0\0\0\0\0\0\1", 13));
  writeDoc("vroxdat2", std::string("\0\0\0\x8a\0\0\0\0\0\0\0\0\0", 13));
  writeDoc("vroxdat5", std::string("\0\0\0\x8a\0\0\0\0\0\0\0\0\0", 13));
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadSettings();
  // Settings only say which slots are used; this call compares them with the files. It must run
  // before a slot is chosen, or slot 4 would not yet be known as unreadable.
  engine->checkSaveSlots();
  EXPECT_FALSE(engine->isSlotUsed(6)) << "no file: cleared";
  EXPECT_TRUE(engine->isSlotUsed(4));
  EXPECT_EQ(nameOf(engine->getSlotName(4)), "Eve");
  EXPECT_TRUE(engine->isSlotUnreadable(4));
  EXPECT_FALSE(engine->isSlotUnreadable(5));

  engine->selectSlot(4);
  EXPECT_TRUE(engine->isCurrentSlotUnreadable());
  // The refusal is what keeps the player's file: a save that went through would replace the
  // damaged bytes with an empty game.
  EXPECT_FALSE(engine->saveGame());
  EXPECT_EQ(readDoc("vroxdat4"), unreadable);
  ReferenceCountedPointer<AppEngine> later(new AppEngine());
  later->loadSettings();
  EXPECT_TRUE(later->isSlotUsed(4)) << "still listed after a restart";
  EXPECT_FALSE(later->isSlotUsed(6)) << "the clearing was saved";

  // Giving the slot up must come before starting the game. While the slot still counts as
  // unreadable, saves to it are refused.
  engine->discardUnreadableCurrentSlot();
  engine->startGameInCurrentSlot();
  EXPECT_NE(readDoc("vroxdat4"), unreadable) << "the player's yes lets the new game be saved";
  EXPECT_TRUE(engine->loadGame());
}

// A damaged settings file takes the last good copy (names and all); with none, every
// slot file is listed again. Neither leaves a saved game unlisted.
TEST_F(SaveFilesTest, DamagedSettingsKeepTheSavedGamesListed) {
  SettingsFixture f;
  writeDoc("vroxset", settingsFile(140, f));
  writeDoc("vroxdat0", std::string("\0\0\0\x8a\0\0\0\0\0\0\0\0\0", 13));
  // Slot 3 has a file although the settings list only 0, 2 and 5, so finding it proves that the
  // files themselves were looked at.
  writeDoc("vroxdat3", std::string("\0\0\0\x8a\0\0\0\0\0\0\0\0\0", 13));
  {
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();  // a good file: its copy is kept beside it
  }
  EXPECT_EQ(readDoc(AppEngine::kSettingsBackupName), settingsFile(140, f));
  std::string damaged = settingsFile(140, f);
  // Byte 40 is well ahead of the last 8 bytes, which the sum leaves out, so the checksum fails.
  damaged[40] ^= 1;
  // The copy must be tried first: loading writes the repaired settings and a new copy, and the
  // second pass removes that copy to reach the recovery from slot files.
  for (const bool withCopy : {true, false}) {
    SCOPED_TRACE(withCopy ? "with the last good copy" : "without a copy");
    if (!withCopy) {
      ASSERT_TRUE(std::filesystem::remove(folders.documents() / AppEngine::kSettingsBackupName));
    }
    writeDoc("vroxset", damaged);
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    engine->checkSaveSlots();
    EXPECT_TRUE(engine->isSlotUsed(0));
    EXPECT_TRUE(engine->isSlotUsed(3)) << "its file is there, whatever the settings said";
    EXPECT_FALSE(engine->isSlotUsed(1));
    // Slot files hold no names, so a name survives only through the copy. Vibration below follows
    // the same split: 0 from the copy, 1 by default.
    EXPECT_EQ(nameOf(engine->getSlotName(0)), withCopy ? "Ann" : "(null)");
    EXPECT_EQ(engine->getOption(AppEngine::OPTION_VIBRATION), withCopy ? 0 : 1);
    ReferenceCountedPointer<AppEngine> later(new AppEngine());
    later->loadSettings();
    EXPECT_TRUE(later->isSlotUsed(3)) << "written back";
  }
}

// The last good copy follows each settings write: a game started after the start keeps its
// name when the settings are damaged later.
TEST_F(SaveFilesTest, AGameStartedDuringTheSessionKeepsItsNameAfterADamage) {
  SettingsFixture f;
  writeDoc("vroxset", settingsFile(140, f));
  {
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    engine->selectSlot(3);
    engine->setCurrentSlotName(new midp::String("Dee"));
    // Starting the game must itself save the settings and refresh the copy, since nothing else is
    // saved before the engine goes away. The slot and its name have to be set before this call.
    engine->startGameInCurrentSlot();
  }
  EXPECT_EQ(readDoc(AppEngine::kSettingsBackupName), readDoc("vroxset"));
  std::string damaged = readDoc("vroxset");
  damaged[40] ^= 1;
  writeDoc("vroxset", damaged);
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadSettings();
  EXPECT_TRUE(engine->isSlotUsed(3));
  EXPECT_EQ(nameOf(engine->getSlotName(3)), "Dee");
  EXPECT_EQ(nameOf(engine->getSlotName(0)), "Ann");
}

// A game the player deleted (or a reset cleared) has no file left: no later recovery of
// the slots from their files lists it again.
TEST_F(SaveFilesTest, ADeletedGameStaysDeletedAfterASettingsDamage) {
  const std::string slotFile("\0\0\0\x8a\0\0\0\0\0\0\0\0\0", 13);
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "progress reset" : "one game deleted");
    SettingsFixture f;
    writeDoc("vroxset", settingsFile(140, f));
    // Written again in each pass, because the first pass deletes one of these files.
    for (const char* name : {"vroxdat0", "vroxdat2", "vroxdat5"}) writeDoc(name, slotFile);
    {
      ReferenceCountedPointer<AppEngine> engine(new AppEngine());
      engine->loadSettings();
      if (reset)
        engine->resetProgress();
      else
        engine->deleteSlot(2);
      EXPECT_FALSE(engine->isSlotUsed(2));
    }
    EXPECT_EQ(readDoc("vroxdat2"), "<missing>");
    EXPECT_EQ(readDoc("vroxdat0"), reset ? "<missing>" : slotFile);
    std::string damaged = readDoc("vroxset");
    damaged[20] ^= 1;
    writeDoc("vroxset", damaged);
    // With the copy gone, the slot list can only be rebuilt from the files on disk, so a file left
    // behind by the deletion would bring its game back.
    std::filesystem::remove(folders.documents() / AppEngine::kSettingsBackupName);
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    EXPECT_FALSE(engine->isSlotUsed(2));
    // After one deletion the files of slots 0 and 5 are still there and are listed again; a reset
    // removes all three.
    EXPECT_EQ(engine->isSlotUsed(0), !reset);
    EXPECT_EQ(engine->isSlotUsed(5), !reset);
  }
}

// Volumes come from the file as factors of 0 to 1, whatever a damaged or foreign file says.
TEST_F(SaveFilesTest, VolumesOutOfRangeAreTakenWithinIt) {
  // Infinity, a value that is not a number and 1e30 all become 1, a negative value becomes 0, and
  // 0.25 passes unchanged. These results are exact in a float, so they can be compared with
  // EXPECT_EQ.
  struct Case {
    float stored, taken;
  } cases[] = {{std::numeric_limits<float>::infinity(), 1.0f}, {std::nanf(""), 1.0f}, {1e30f, 1.0f},
               {-0.5f, 0.0f}, {0.25f, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsFixture f;
    f.master = c.stored;
    f.effects = c.stored;
    writeDoc("vroxset", settingsFile(140, f));
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    EXPECT_EQ(engine->getSoundManager()->getMasterVolume(), c.taken);
    EXPECT_EQ(engine->getSoundManager()->getEffectsVolume(), c.taken);
  }
}

// ---- writes that fail ------------------------------------------------------------------

TEST_F(SaveFilesTest, AWriteFailingAtAnyByteKeepsTheOldFileAndReportsFailure) {
  SettingsFixture f;
  std::string oldSettings = settingsFile(140, f);
  writeDoc("vroxset", oldSettings);
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadSettings();
  engine->setOption(AppEngine::OPTION_HINTS, 1);  // the next save would change the file
  // Changing the option has already written the file, so this holds the bytes that a full save
  // must produce. The old file is then put back for the failing saves.
  std::string good = readDoc("vroxset");
  ASSERT_NE(good, oldSettings);
  writeDoc("vroxset", oldSettings);

  // Each limit is shorter than the new file, so each write stops part of the way, from the first
  // byte up to the last.
  for (size_t limit = 0; limit < good.size(); ++limit) {
    SCOPED_TRACE(limit);
    // The alert shows once until it is reset, so each pass has to reset it to see its own.
    midp::ResetSaveFailedAlertForTesting();
    alerts.clear();
    bool saved;
    {
      // The cap ends with this block, so it does not touch the reading, the checks or the writes
      // that follow.
      testsupport::FileSizeLimit cap(limit);
      saved = engine->saveSettings();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(alerts, (std::vector<std::string>{"Save Failed"}));
    EXPECT_EQ(readDoc("vroxset"), oldSettings);
  }
  // The failed saves must leave the settings in memory intact: once the cap is gone, the same call
  // writes the full file.
  EXPECT_TRUE(engine->saveSettings());
  EXPECT_EQ(readDoc("vroxset"), good);

  // The same for a game slot: the previous game stays loadable.
  engine->selectSlot(2);
  engine->setHintShown(1);
  ASSERT_TRUE(engine->saveGame());
  std::string oldSlot = readDoc("vroxdat2");
  // This hint makes the new game differ from the saved one, so a file that had been replaced would
  // show it.
  engine->setHintShown(2);
  for (size_t limit : {size_t{0}, size_t{1}, size_t{5}, oldSlot.size() - 1}) {
    bool saved;
    {
      testsupport::FileSizeLimit cap(limit);
      saved = engine->saveGame();
    }
    EXPECT_FALSE(saved) << limit;
    EXPECT_EQ(readDoc("vroxdat2"), oldSlot) << limit;
  }
  ReferenceCountedPointer<AppEngine> reader(new AppEngine());
  reader->selectSlot(2);
  EXPECT_TRUE(reader->loadGame());
  EXPECT_TRUE(reader->isHintShown(1));
  EXPECT_FALSE(reader->isHintShown(2));
}

TEST_F(SaveFilesTest, AFileThatCannotBeOpenedReportsFailure) {
  writeDoc("vroxset", settingsFile(140, SettingsFixture()));
  std::string before = readDoc("vroxset");
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadSettings();
  std::string missingFolder = (folders.tmp().path() / "no" / "such" / "folder" / "vroxset").string();
  // The opener stands between the engine and the disk, so each save gets a stream to a path whose
  // folder does not exist and fails before a byte is written.
  engine->setSaveStreamOpener([&](midp::String*) -> midp::OutputStream* {
    return new midp::FileOutputStreamIPhone(midp::String::fromUtf8(missingFolder));
  });
  EXPECT_FALSE(engine->saveSettings());
  EXPECT_FALSE(engine->saveGame());
  // Two saves failed, but the player is told once.
  EXPECT_EQ(alerts, (std::vector<std::string>{"Save Failed"}));
  EXPECT_EQ(readDoc("vroxset"), before);
}

// ---- options, language, hints and dreams ------------------------------------------------

TEST_F(SaveFilesTest, AnalyticsOptionMarksTheChoiceAndSavesTwice) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  int writes = 0;
  engine->setSaveStreamOpener([&](midp::String* path) -> midp::OutputStream* {
    ++writes;
    return new midp::FileOutputStreamIPhone(path);
  });
  // The switch starts off, so the 1 read back below comes from the option and not from SetUp.
  SpywareEventTracker::getInstance()->setTrackingEnabled(false);
  engine->setOption(AppEngine::OPTION_ANALYTICS, 1);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(engine->getOption(AppEngine::OPTION_ANALYTICS), 1);
  EXPECT_TRUE(engine->isTelemetryChoiceMade());
  EXPECT_EQ(engine->getOption(9999), -1);
}

TEST_F(SaveFilesTest, LanguageIndexIsClampedToTheLanguagesPresent) {
  folders.tmp().write("bundle/en.lproj/.keep", "");
  folders.tmp().write("bundle/fr.lproj/.keep", "");
  // The manager is shared and keeps its list of languages, so it has to be made anew after the
  // folders are there, and again at the end so that later tests do not see these two.
  midp::LocalizationManager::resetInstance();
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  ASSERT_EQ(engine->getTextManager()->getLanguageCount(), 2);
  engine->setLanguage(1);
  EXPECT_EQ(engine->getLanguageIndex(), 1);
  engine->setLanguage(-1);
  EXPECT_EQ(engine->getLanguageIndex(), 0);
  testsupport::LogCapture logs;
  // The -1 before moved the index to 0, so 1 is chosen again to tell keeping the current language
  // from falling back to the first.
  engine->setLanguage(1);
  engine->setLanguage(77);
  EXPECT_EQ(engine->getLanguageIndex(), 1) << "an unknown index keeps the current language";
  EXPECT_TRUE(logs.contains("language index 77"));

  SettingsFixture f;
  // 120 fits the signed byte the file uses but is far past the two languages present.
  f.language = 120;
  writeDoc("vroxset", settingsFile(140, f));
  engine->loadSettings();
  EXPECT_GE(engine->getLanguageIndex(), 0);
  EXPECT_LT(engine->getLanguageIndex(), 2);
  midp::LocalizationManager::resetInstance();
}

// A home first started on a device in one language, started again on a device in the
// other: the texts follow the device until the player picks a language in the options,
// and a picked language stays whatever the device says.
TEST_F(SaveFilesTest, TheLanguageFollowsTheDeviceUntilThePlayerPicksOne) {
  folders.tmp().write("bundle/en.lproj/.keep", "");
  folders.tmp().write("bundle/fr.lproj/.keep", "");
  // Plays one start of the game on a device with the given language. The device has to be set and
  // the manager reset before the engine is made, or the engine would still see the language of the
  // start before.
  auto startOn = [](const char* deviceLanguage) {
    host::DeviceConfig device = host::deviceConfig();
    device.preferredLanguages = {deviceLanguage};
    host::setDeviceConfig(device);
    midp::LocalizationManager::resetInstance();
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    midp::String* code = engine->getTextManager()->getLanguageCode();
    return std::pair{engine, code ? code->toUtf8() : std::string("(none)")};
  };
  const host::DeviceConfig before = host::deviceConfig();
  struct Case {
    const char* first;
    int32_t picked;  // the language list's row picked in the first run, -1 none
    const char* then;
    const char* shown;
  };
  // Rows are en = 0 and fr = 1. Without a pick the second device decides; with one the pick wins,
  // even where both devices say en-US and row 1 gives fr.
  for (const Case& c : {Case{"en-US", -1, "fr-FR", "fr"}, Case{"fr-FR", -1, "en-GB", "en"},
                        Case{"en-US", 0, "fr-FR", "en"}, Case{"en-US", 1, "en-US", "fr"}}) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.then + ", picked " + std::to_string(c.picked));
    // Both files must go, since a choice kept in the copy would make the next case no first start.
    std::filesystem::remove(folders.documents() / "vroxset");
    std::filesystem::remove(folders.documents() / AppEngine::kSettingsBackupName);
    {
      auto [engine, shown] = startOn(c.first);
      EXPECT_EQ(shown, std::string(c.first).substr(0, 2)) << "a first start speaks the device's language";
      // -1 means that the player has not picked a language, and it must stay so although a text
      // language is already in use.
      EXPECT_EQ(engine->getLanguageIndex(), -1);
      if (c.picked >= 0) {
        engine->setLanguage(c.picked);
        engine->saveSettings();
      }
    }
    auto [engine, shown] = startOn(c.then);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(engine->getLanguageIndex(), c.picked);
  }
  // The device settings are shared by the whole process and would otherwise reach later tests.
  host::setDeviceConfig(before);
  midp::LocalizationManager::resetInstance();
}

TEST(EngineBits, HintAndDreamBits) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->setHintShown(40);
  EXPECT_TRUE(engine->isHintShown(40));
  EXPECT_FALSE(engine->isHintShown(8));
  engine->markDreamDiscovered(70);
  engine->markDreamDiscovered(3);
  // Fulfilled and discovered dreams are separate sets: 127 raises only the fulfilled count, so the
  // discovered count stays at 2.
  engine->markDreamFulfilled(127);
  EXPECT_TRUE(engine->isDreamDiscovered(70));
  EXPECT_FALSE(engine->isDreamFulfilled(70));
  EXPECT_TRUE(engine->isDreamFulfilled(127));
  EXPECT_EQ(engine->countDiscoveredDreams(), 2);
  EXPECT_EQ(engine->countFulfilledDreams(), 1);
  engine->clearGameDreamBits();
  EXPECT_EQ(engine->countDiscoveredDreams(), 0);
}

}  // namespace
