// The sound manager over stand-in media: the event table from the compiler's file, player
// pools and handles, the order of player calls, volume levels and the listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SoundTestFakes.h"
#include "assetc/AssetFormats.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/SoundManager.h"
#include "runtime/ByteArrayInputStream.h"

using namespace midp;
using soundtest::FakeMedia;
using soundtest::FakePlayer;

namespace {

// Groups: 0 music, 1 effects, 2 both, 3 none. Events:
//   0 bgm_menu_1.caf, music, 1 player, non-positional
//   1 sfx_ui_navigate.wav, effects, 2 players, non-positional
//   2 sfx_placeitem.wav, effects, 3 players
//   3 sfx_cash.wav, both groups, 1 player
//   4 sfx_Slap.wav, no group flags, no player
//   5, 6 sfx_ui_back.wav, effects, 1 player; 7 sfx_ui_click.wav, effects, 2 players
assetc::SoundEventTable smTable() {
  assetc::SoundEventTable t;
  // Each entry is a bit mask: bit 1 makes the group follow the music factor and bit 2 the effects
  // factor. So 3 follows both and 0 follows neither.
  t.groupFlags = {1, 2, 3, 0};
  auto ev = [](const char* file, int group, int pool, bool nonPositional) {
    return assetc::SoundEvent{assetc::soundFileNumber(file), group, pool, nonPositional};
  };
  // Position in this list is the event id the tests pass to the manager, so inserting or
  // reordering entries shifts the ids, handles and expected logs below. Events 5 and 6 share one
  // file, which lets a test load one and find the other still unloaded.
  t.events = {ev("bgm_menu_1.caf", 0, 1, true),     ev("sfx_ui_navigate.wav", 1, 2, true),
              ev("sfx_placeitem.wav", 1, 3, false), ev("sfx_cash.wav", 2, 1, false),
              ev("sfx_Slap.wav", 3, 0, false),      ev("sfx_ui_back.wav", 1, 1, false),
              ev("sfx_ui_back.wav", 1, 1, false),   ev("sfx_ui_click.wav", 1, 2, false)};
  return t;
}

// The size is passed explicitly because the table is binary and may contain zero bytes, and so
// that a shortened string really ends the stream early.
bool smRead(SoundManager& sounds, const std::string& bytes) {
  ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(
      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
  return sounds.readSoundEvents(in.get());
}

// The log lines from index from on.
soundtest::Log smAfter(const soundtest::Log& log, size_t from) {
  // The start is clamped to the log's size, so an index past the end gives an empty log instead of
  // an invalid iterator range.
  return soundtest::Log(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end());
}

class SoundManagerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs against a half-read
  // table.
  void SetUp() override { ASSERT_TRUE(smRead(sounds, assetc::writeSoundEvents(smTable()))); }
  // Declared before the manager, which is given its address: members are destroyed in reverse
  // order, so the media outlives the manager.
  FakeMedia media;
  SoundManager sounds{&media};
};

TEST_F(SoundManagerTest, ReadsTheEventTable) {
  EXPECT_EQ(sounds.getGroupCount(), 4);
  EXPECT_EQ(sounds.getEventCount(), 8);
  EXPECT_EQ(sounds.getResourceId(0), 585);
  EXPECT_EQ(sounds.getResourceId(2), 661);
  EXPECT_EQ(sounds.getPoolSize(2), 0);  // nothing is loaded yet
}

TEST(SoundManagerTableTest, FileTableNamesTheGameFiles) {
  const auto& names = assetc::soundFileNames();
  ASSERT_EQ(names.size(), static_cast<size_t>(SoundManager::kSoundFileCount));
  for (int i = 0; i < SoundManager::kSoundFileCount; ++i) {
    // Events store a file as its index in the compiler's list, so both lists must agree entry by
    // entry. A matching set of names in another order would play the wrong files.
    const char* name = ResourceLoader::getResourceName(SoundManager::kSoundFiles[i]);
    ASSERT_NE(name, nullptr) << i;
    EXPECT_EQ(names[static_cast<size_t>(i)], name) << i;
  }
}

TEST(SoundManagerTableTest, DamagedTablesKeepWhatWasWholeAndNeverIndexOutside) {
  FakeMedia media;
  SoundManager sounds(&media);
  std::string bytes = assetc::writeSoundEvents(smTable());
  // Only the eighth event is cut short. The read reports failure, yet the seven complete events
  // before it stay in the table.
  bytes.resize(bytes.size() - 2);  // inside the last event
  EXPECT_FALSE(smRead(sounds, bytes));
  EXPECT_EQ(sounds.getEventCount(), 7);

  // A file number past the file table and a group past the group table.
  assetc::SoundEventTable odd;
  odd.groupFlags = {1};
  // The first event has a valid group but no such file, the second a valid file but group 9 where
  // only group 0 exists.
  odd.events = {{200, 0, 1, false}, {22, 9, 1, false}};
  ASSERT_TRUE(smRead(sounds, assetc::writeSoundEvents(odd)));
  EXPECT_EQ(sounds.getResourceId(0), -1);
  sounds.loadSound(0);
  EXPECT_EQ(sounds.play(0), -1);
  sounds.loadSound(1);
  sounds.setGroup1Volume(0.0f);
  // An unknown group follows no factor, so the level stays at 100 even with the music factor at 0.
  EXPECT_EQ(sounds.computeLevel(1, 0), 100);
  EXPECT_NE(sounds.play(1), -1);

  // Ids outside the table are ignored.
  sounds.loadSound(40);
  EXPECT_EQ(sounds.play(40), -1);
  // A failed read still replaces the old table: the two events from before are gone, not kept.
  EXPECT_FALSE(smRead(sounds, std::string()));
  EXPECT_EQ(sounds.getEventCount(), 0);
}

TEST_F(SoundManagerTest, PoolsHandOutHandlesUntilEveryPlayerIsStarted) {
  sounds.loadSound(7);
  ASSERT_EQ(sounds.getPoolSize(7), 2);
  EXPECT_EQ(sounds.play(7), 7);
  // A handle is the pool slot times 65536 plus the event id: slot 1 of event 7 gives 65536 + 7 =
  // 65543. For slot 0 the handle equals the event id.
  EXPECT_EQ(sounds.play(7), 65543);
  EXPECT_EQ(sounds.play(7), -1);
  EXPECT_EQ(SoundManager::handleSound(65543), 7);
  EXPECT_EQ(SoundManager::handleIndex(65543), 1);
  EXPECT_TRUE(sounds.isPlaying(7));
  EXPECT_EQ(sounds.findStartedPlayer(7), 0);

  // As a handle, 7 means slot 0 alone, so the copy in slot 1 keeps playing and becomes the first
  // started one.
  sounds.stop(7);
  EXPECT_EQ(sounds.findStartedPlayer(7), 1);
  EXPECT_EQ(sounds.play(7), 7);  // the stopped slot is free again
  // -1 is what play returns when it fails, so passing it on must leave the started players
  // untouched.
  sounds.stop(-1);
  sounds.setLoopCount(-1, 3);
  EXPECT_EQ(sounds.findStartedPlayer(7), 0);

  sounds.loadSound(4);  // pool size 0
  EXPECT_EQ(sounds.play(4), -1);
  EXPECT_EQ(sounds.play(6), -1);  // not loaded
}

TEST_F(SoundManagerTest, LoadingBuildsThePoolFromOneFile) {
  sounds.loadSound(0);
  sounds.loadSound(2);
  // Only the first slot is created from the file, the others are duplicated from it, and levels
  // are set once the whole pool exists. The music track is realized while loading, the effect not
  // until it is played.
  const soundtest::Log expected = {
      "create bgm_menu_1.caf",        "bgm_menu_1.caf: realize",      "bgm_menu_1.caf: level 100",
      "create sfx_placeitem.wav",     "duplicate sfx_placeitem.wav",  "duplicate sfx_placeitem.wav",
      "sfx_placeitem.wav: level 100", "sfx_placeitem.wav: level 100", "sfx_placeitem.wav: level 100"};
  EXPECT_EQ(media.log, expected);

  // A missing file leaves the pool empty of players, and no duplicate is asked for.
  media.missing.insert("sfx_ui_navigate.wav");
  media.log.clear();
  sounds.loadSound(1);
  EXPECT_EQ(media.log, soundtest::Log{"create sfx_ui_navigate.wav"});
  // The pool keeps its two slots, but they hold null, so a pool size above zero does not mean
  // there is a player to use.
  EXPECT_EQ(sounds.getPoolSize(1), 2);
  EXPECT_EQ(sounds.getPlayer(1, 0), nullptr);
  EXPECT_EQ(sounds.play(1), -1);
}

TEST_F(SoundManagerTest, PlayPreparesThePlayerThenStartsIt) {
  sounds.loadSound(2);
  sounds.loadSound(1);
  size_t mark = media.log.size();
  ASSERT_EQ(sounds.playAt(2, 5.0f, 6.0f, 7.0f), 2);
  // Level and distance settings come before the start, position and velocity after it. The
  // velocity is zero because playAt takes none.
  EXPECT_EQ(smAfter(media.log, mark),
            (soundtest::Log{"sfx_placeitem.wav: realize", "sfx_placeitem.wav: loop 0",
                            "sfx_placeitem.wav: level 100", "sfx_placeitem.wav: reference 100",
                            "sfx_placeitem.wav: rolloff 2", "sfx_placeitem.wav: start",
                            "sfx_placeitem.wav: position 5 6 7", "sfx_placeitem.wav: velocity 0 0 0"}));

  mark = media.log.size();
  ASSERT_EQ(sounds.play(1), 1);
  // A non-positional event gets rolloff 0, which switches off distance attenuation, and no
  // position or velocity calls.
  EXPECT_EQ(smAfter(media.log, mark),
            (soundtest::Log{"sfx_ui_navigate.wav: realize", "sfx_ui_navigate.wav: loop 0",
                            "sfx_ui_navigate.wav: level 100", "sfx_ui_navigate.wav: rolloff 0",
                            "sfx_ui_navigate.wav: reference 100000", "sfx_ui_navigate.wav: start"}));

  mark = media.log.size();
  sounds.setLoopCount(1, -1);
  sounds.stop(1);
  // Stopping also sets the level again and rewinds to 0, so the slot's next play begins at the
  // start of the sound.
  EXPECT_EQ(smAfter(media.log, mark),
            (soundtest::Log{"sfx_ui_navigate.wav: loop -1", "sfx_ui_navigate.wav: stop",
                            "sfx_ui_navigate.wav: level 100", "sfx_ui_navigate.wav: setMediaTime 0"}));

  // A player without a position control plays all the same.
  sounds.loadSound(5);
  // Event 5 was loaded last with a pool of one, so the newest player is its only one.
  media.players.back()->positional = false;
  EXPECT_EQ(sounds.playAt(5, 1, 2, 3), 5);
}

TEST_F(SoundManagerTest, LevelsFollowMasterAndGroupFactors) {
  for (int s : {0, 1, 2, 3}) sounds.loadSound(s);
  struct Case {
    float master, music, effects;
    int sound, level;
  };
  // The level is 100 times the master and each factor the group follows, cut to a whole number:
  // 0.999 gives 99, not 100. Event 3 follows both factors, so 0.5 and 0.5 give 25, and either one
  // at 0 silences it.
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 0, 100}, {0.5f, 1.0f, 1.0f, 2, 50},  {0.999f, 1.0f, 1.0f, 2, 99},
      {1.0f, 0.0f, 1.0f, 3, 0},   {1.0f, 1.0f, 0.0f, 3, 0},   {1.0f, 0.5f, 0.5f, 3, 25},
      {1.0f, 0.0f, 1.0f, 2, 100}, {1.0f, 1.0f, 0.3f, 0, 100}, {0.8f, 0.5f, 1.0f, 0, 40},
  };
  for (const Case& c : cases) {
    sounds.setMasterVolume(c.master);
    sounds.setGroup1Volume(c.music);
    sounds.setGroup2Volume(c.effects);
    EXPECT_EQ(sounds.computeLevel(c.sound, 0), c.level) << c.master << " " << c.music << " " << c.effects;
    auto* player = dynamic_cast<FakePlayer*>(sounds.getPlayer(c.sound, 0));
    // The setters push the new level to players already loaded, without another play.
    EXPECT_EQ(player->level, c.level);
  }

  // The music factor re-applies only the groups that follow it.
  auto* effect = dynamic_cast<FakePlayer*>(sounds.getPlayer(2, 1));
  auto* music = dynamic_cast<FakePlayer*>(sounds.getPlayer(0, 0));
  const int effectCalls = effect->levelCalls;
  const int musicCalls = music->levelCalls;
  sounds.setGroup1Volume(0.25f);
  EXPECT_EQ(effect->levelCalls, effectCalls);
  EXPECT_EQ(music->levelCalls, musicCalls + 1);
  // The last case left the master at 0.8, so 0.8 * 0.25 * 100 = 20.
  EXPECT_EQ(music->level, 20);
}

TEST_F(SoundManagerTest, UnloadingStopsStartedPlayersAndClosesAll) {
  sounds.unloadSound(2);  // never loaded: nothing happens
  EXPECT_TRUE(media.log.empty());

  sounds.loadSound(2);
  ASSERT_EQ(sounds.play(2), 2);
  // Holding a reference keeps the old player's address from being reused, so the pointer
  // comparison below is meaningful.
  ReferenceCountedPointer<FakePlayer> first(media.players[0]);
  size_t mark = media.log.size();
  sounds.loadSound(2);  // a loaded event is rebuilt: old players go first
  const soundtest::Log after = smAfter(media.log, mark);
  ASSERT_GE(after.size(), 6u);
  // Only slot 0 was started, so there is one stop and rewind but three closes, all before the new
  // file is created.
  EXPECT_EQ(soundtest::Log(after.begin(), after.begin() + 6),
            (soundtest::Log{"sfx_placeitem.wav: stop", "sfx_placeitem.wav: setMediaTime 0",
                            "sfx_placeitem.wav: close", "sfx_placeitem.wav: close",
                            "sfx_placeitem.wav: close", "create sfx_placeitem.wav"}));
  EXPECT_EQ(first->getRefCount(), 2);  // ours and the fake media's list; the pool let go
  EXPECT_NE(sounds.getPlayer(2, 0), first.get());

  sounds.unloadSound(2);
  EXPECT_EQ(sounds.getPoolSize(2), 0);
  EXPECT_EQ(sounds.play(2), -1);
}

TEST_F(SoundManagerTest, ListenerGoesToTheMediaInOrder) {
  sounds.setListener(1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 1, 0);
  // The log shows the first number of each vector, and these differ (1, 2, 3), so swapped
  // arguments would show up.
  EXPECT_EQ(media.log,
            (soundtest::Log{"listener position 1", "listener velocity 2", "listener orientation 3"}));
}

}  // namespace
