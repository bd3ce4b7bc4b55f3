// The music controller over the sound manager and stand-in music players: the stop and
// close sequence between tracks, backing off for other audio, the track list, and player
// events taken up on the game thread.
#include <gtest/gtest.h>

#include <thread>

#include "SoundTestFakes.h"
#include "assetc/AssetFormats.h"
#include "game/assets/BGMusic.h"
#include "game/assets/SoundManager.h"
#include "runtime/ByteArrayInputStream.h"

using namespace midp;
using soundtest::FakeMedia;
using soundtest::FakePlayer;

namespace {

// Sound ids 0-11 are the twelve music files, one player each, in the music group.
std::string bgmTable() {
  assetc::SoundEventTable t;
  t.groupFlags = {1, 2};
  for (int i = 0; i < 12; ++i) t.events.push_back({i, 0, 1, true});
  return assetc::writeSoundEvents(t);
}

int32_t bgmRandomFour(int32_t, int32_t) { return 4; }

class BGMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bytes = bgmTable();
    ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(sounds.readSoundEvents(in.get()));
    music = new BGMusic(&sounds);
  }
  void TearDown() override { BGMusic::setRandomRange(nullptr); }

  // The player of the track now loaded.
  FakePlayer* current() { return dynamic_cast<FakePlayer*>(sounds.getPlayer(music->getCurrentTrack(), 0)); }
  void frames(int n, int ms = 16) {
    for (int i = 0; i < n; ++i) music->update(ms);
  }
  // Runs frames until the state is reached (at most two seconds of them).
  bool until(BGMusic::State state) {
    for (int i = 0; i < 125 && music->getState() != state; ++i) music->update(16);
    return music->getState() == state;
  }
  bool audible() const { return sounds.getMusicVolume() == 1.0f; }

  FakeMedia media;
  SoundManager sounds{&media};
  ReferenceCountedPointer<BGMusic> music;
};

TEST_F(BGMusicTest, FirstRequestStartsAtTheNextUpdate) {
  EXPECT_TRUE(music->isWaitingForOtherAudio());
  music->play(3, BGMusic::FLAG_KEEP);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STARTING);
  music->update(16);
  EXPECT_FALSE(music->isWaitingForOtherAudio());
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_EQ(music->getCurrentTrack(), 3);
  EXPECT_EQ(SoundManager::handleSound(music->getHandle()), 3);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->getState(), Player::STARTED);
  EXPECT_TRUE(audible());
  ReferenceCountedPointer<Class> cls(music->getClass());
  ReferenceCountedPointer<String> name(cls->getName());
  EXPECT_TRUE(name->equals("game.BGMusic"));
}

TEST_F(BGMusicTest, SwitchingGoesThroughStopCloseAndTheDelay) {
  music->play(3, BGMusic::FLAG_KEEP);
  music->update(16);
  ReferenceCountedPointer<FakePlayer> first(current());

  music->play(5, BGMusic::FLAG_KEEP);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STOPPING);
  EXPECT_EQ(first->getState(), Player::REALIZED);
  // The player's "stopped" waits for the game thread's update; that update also unloads
  // the track, and its "closed" opens the 250 ms delay.
  music->update(16);
  EXPECT_EQ(first->getState(), Player::CLOSED);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STARTING);
  EXPECT_EQ(music->getStartDelay(), 250 - 16);
  frames(15);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STARTING);
  frames(1);
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_EQ(music->getCurrentTrack(), 5);
  EXPECT_TRUE(audible());
}

TEST_F(BGMusicTest, TrackThatEndsRepeatsSilentlyUnlessKept) {
  for (int32_t flags : {0, BGMusic::FLAG_KEEP}) {
    music->play(flags ? 2 : 1, flags);
    ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
    EXPECT_TRUE(audible());
    const int32_t track = music->getCurrentTrack();
    current()->finish();
    music->update(16);  // endOfMedia: stopped, unloaded, closed
    ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
    EXPECT_EQ(music->getCurrentTrack(), track);
    EXPECT_EQ(audible(), flags != 0) << flags;
  }
}

TEST_F(BGMusicTest, ReplayFlagRestartsTheSameTrackAudiblyOnce) {
  music->play(4, 0);
  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  music->play(4, BGMusic::FLAG_REPLAY);
  ASSERT_TRUE(until(BGMusic::STATE_STARTING));
  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  EXPECT_TRUE(audible());
  current()->finish();
  music->update(16);
  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  EXPECT_FALSE(audible());
}

TEST_F(BGMusicTest, TrackListCyclesFromTheRandomStart) {
  BGMusic::setRandomRange(bgmRandomFour);
  music->playRandom();
  std::vector<int32_t> played;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
    played.push_back(music->getCurrentTrack());
    EXPECT_TRUE(audible());
    current()->finish();
    music->update(16);
  }
  EXPECT_EQ(played, (std::vector<int32_t>{10, 11, 6, 7}));

  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  EXPECT_EQ(music->getCurrentTrack(), 8);
  music->cycle();  // skips to the next listed track
  EXPECT_EQ(music->getState(), BGMusic::STATE_STOPPING);
  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  EXPECT_EQ(music->getCurrentTrack(), 9);

  music->disable();  // keeps running, silent; the list is off
  EXPECT_FALSE(audible());
  EXPECT_EQ(music->getListPosition(), -1);
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  music->cycle();  // with the list off it starts it again
  EXPECT_EQ(music->getListPosition(), 4);
  ASSERT_TRUE(until(BGMusic::STATE_STARTING));
  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  EXPECT_EQ(music->getCurrentTrack(), 10);
  EXPECT_TRUE(audible());
}

TEST_F(BGMusicTest, OtherAudioAtStartUpDecidesWhetherTheTrackIsHeard) {
  for (int32_t flags : {0, BGMusic::FLAG_KEEP}) {
    FakeMedia otherMedia;
    SoundManager otherSounds(&otherMedia);
    const std::string bytes = bgmTable();
    ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(otherSounds.readSoundEvents(in.get()));
    ReferenceCountedPointer<BGMusic> bgm(new BGMusic(&otherSounds));

    otherMedia.otherAudio = true;
    bgm->play(2, flags);
    bgm->update(16);
    EXPECT_TRUE(bgm->isWaitingForOtherAudio());
    EXPECT_EQ(bgm->isActive(), flags != 0);
    EXPECT_EQ(bgm->getState(), BGMusic::STATE_STARTING);
    for (int i = 0; i < 20; ++i) bgm->update(16);
    EXPECT_EQ(bgm->getState(), BGMusic::STATE_STARTING);  // still waiting

    otherMedia.otherAudio = false;
    for (int i = 0; i < 20 && bgm->getState() != BGMusic::STATE_PLAYING; ++i) bgm->update(16);
    EXPECT_EQ(bgm->getState(), BGMusic::STATE_PLAYING);
    EXPECT_EQ(otherSounds.getMusicVolume() == 1.0f, flags != 0) << flags;
    otherSounds.unloadSound(2);
  }
}

TEST_F(BGMusicTest, OtherAudioWhilePlayingStopsAndLaterRestartsTheTrack) {
  music->play(3, BGMusic::FLAG_KEEP);
  music->update(16);
  ReferenceCountedPointer<FakePlayer> first(current());
  media.otherAudio = true;
  frames(16);  // the next poll falls within 250 ms
  EXPECT_EQ(first->getState(), Player::CLOSED);
  EXPECT_EQ(music->getCurrentTrack(), -1);
  EXPECT_TRUE(music->isWaitingForOtherAudio());
  frames(40);
  EXPECT_NE(music->getState(), BGMusic::STATE_PLAYING);

  media.otherAudio = false;
  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  EXPECT_EQ(music->getCurrentTrack(), 3);
  EXPECT_NE(current(), first.get());
  EXPECT_TRUE(audible());
}

TEST_F(BGMusicTest, StartDelayRunsOutBeforeTheNextUpdateStarts) {
  music->play(3, BGMusic::FLAG_KEEP);
  music->update(16);
  music->play(4, BGMusic::FLAG_KEEP);
  music->update(0);  // stopped, closed: delay 250
  ASSERT_EQ(music->getState(), BGMusic::STATE_STARTING);
  ASSERT_EQ(music->getStartDelay(), 250);
  music->update(300);
  EXPECT_EQ(music->getStartDelay(), -50);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STARTING);
  music->update(16);
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);
}

TEST_F(BGMusicTest, PlayerEventsFromAnotherThreadWaitForTheUpdate) {
  music->play(3, BGMusic::FLAG_KEEP);
  music->update(16);
  FakePlayer* player = current();
  std::thread audioQueue([player] { player->finish(); });
  audioQueue.join();
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);  // untouched off the game thread
  music->update(16);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STARTING);

  // A stray event from the track's own player that does not fit the state changes nothing.
  ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
  ASSERT_NE(current(), nullptr);
  music->playerUpdate(current(), PlayerListener::STOPPED, nullptr);
  music->playerUpdate(current(), "volumeChanged", nullptr);
  music->update(16);
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);
}

TEST_F(BGMusicTest, TrackThatCannotStartLeavesTheWayFreeForTheNextRequest) {
  media.missing.insert("bgm_home_1.caf");  // sound 4
  music->play(4, BGMusic::FLAG_KEEP);
  music->update(16);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STOPPED);
  EXPECT_EQ(music->getCurrentTrack(), -1);
  frames(30);  // not retried on its own
  EXPECT_EQ(music->getState(), BGMusic::STATE_STOPPED);
  EXPECT_EQ(std::count(media.log.begin(), media.log.end(), "create bgm_home_1.caf"), 1);

  music->play(5, BGMusic::FLAG_KEEP);
  music->update(16);
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_EQ(music->getCurrentTrack(), 5);
}

}  // namespace

// A switch still under way when an interruption comes, or when the poll finds another
// application's audio: the old track is closed and the requested one starts afterwards.
TEST_F(BGMusicTest, SwitchCrossedByAnInterruptionStartsTheRequestedTrackAfterIt) {
  for (bool interruption : {true, false}) {
    SCOPED_TRACE(interruption ? "interruption" : "other audio");
    music->play(3, BGMusic::FLAG_KEEP);
    ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
    ReferenceCountedPointer<FakePlayer> old(current());

    music->play(5, BGMusic::FLAG_KEEP);
    ASSERT_EQ(music->getState(), BGMusic::STATE_STOPPING);
    if (interruption) {
      music->suspend();
      music->resumeAfterSuspend();
      frames(1);
    } else {
      media.otherAudio = true;
      music->update(BGMusic::kPollMs);  // polls before the player's "stopped" is taken up
      frames(40);
      EXPECT_NE(music->getState(), BGMusic::STATE_PLAYING) << "nothing plays over the other audio";
      media.otherAudio = false;
    }
    EXPECT_EQ(old->getState(), Player::CLOSED);
    EXPECT_EQ(sounds.getPlayer(3, 0), nullptr) << "the old track is unloaded";
    ASSERT_TRUE(until(BGMusic::STATE_PLAYING));
    EXPECT_EQ(music->getCurrentTrack(), 5);
    EXPECT_TRUE(audible());
  }
}

// A player that never reports "stopped" or "closed" (one without an audio output) holds the
// next track back for a bounded time only, and once that track plays, a late event of the
// old player does not disturb it.
TEST_F(BGMusicTest, SilentPlayerHoldsTheNextTrackBackForABoundedTime) {
  media.musicReportsEvents = false;
  music->play(3, BGMusic::FLAG_KEEP);
  music->update(16);
  ReferenceCountedPointer<FakePlayer> silent(current());
  ASSERT_NE(silent, nullptr);
  media.musicReportsEvents = true;

  music->play(5, BGMusic::FLAG_KEEP);
  frames(BGMusic::kEventWaitMs / 16 - 1);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STOPPING) << "waits for the event first";
  int waited = 0;
  while (music->getState() != BGMusic::STATE_PLAYING && waited < 3000) {
    music->update(16);
    waited += 16;
  }
  ASSERT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_EQ(music->getCurrentTrack(), 5);
  EXPECT_EQ(silent->getState(), Player::CLOSED) << "the silent track was unloaded";

  silent->notifyListeners(PlayerListener::CLOSED, nullptr);
  silent->notifyListeners(PlayerListener::END_OF_MEDIA, nullptr);
  frames(2);
  EXPECT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_EQ(music->getCurrentTrack(), 5);
}
