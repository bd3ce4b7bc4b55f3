// Sound events through the real media manager and OpenAL (loopback device): a bundle with
// the compiler's event table and generated tones, pools of shared OpenAL players, volume
// levels and 3D positions heard in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "assetc/AssetFormats.h"
#include "game/assets/BGMusic.h"
#include "game/assets/SoundManager.h"
#include "platform/Manager.h"
#include "platform/PlayerIPhoneCoreAudio.h"
#include "platform/PlayerIPhoneOpenAL.h"
#include "platform/RuntimeIPhone.h"
#include "soundgen/SoundGen.h"
#include "support/TestSupport.h"

#include "../../platform/MediaTestSupport.h"

using namespace midp;

namespace {

constexpr int kAlRate = 22050;

class SoundManagerOpenALTest : public mediatest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    if (HasFatalFailure()) return;

    // Events: 0 sfx_placeitem.wav (effects, 3 players, positional),
    //         1 sfx_ui_click.wav (effects, 1 player, non-positional),
    //         2 bgm_menu_1.caf and 3 bgm_home_1.caf (music, streamed).
    assetc::SoundEventTable table;
    table.groupFlags = {1, 2};
    table.events = {{assetc::soundFileNumber("sfx_placeitem.wav"), 1, 3, false},
                    {assetc::soundFileNumber("sfx_ui_click.wav"), 1, 1, true},
                    {assetc::soundFileNumber("bgm_menu_1.caf"), 0, 1, true},
                    {assetc::soundFileNumber("bgm_home_1.caf"), 0, 1, true}};
    dir_.write("bundle/res/soundevents.bin", assetc::writeSoundEvents(table));
    soundgen::Tone tone;
    tone.rate = kAlRate;
    tone.frames = 4 * kAlRate;  // long enough to outlast every mix below
    for (const char* name : {"sfx_placeitem.wav", "sfx_ui_click.wav"}) addSound(name, tone);
    for (const char* name : {"bgm_menu_1.caf", "bgm_home_1.caf"})
      addSound(name, music(6000));  // a buffer and a half
  }

  // Loudest sample of the next mix, after the gain ramps of whatever changed last.
  int peakOfMix() {
    PlayerIPhoneOpenAL::getDevice()->render(4096);
    int peak = 0;
    for (int16_t v : PlayerIPhoneOpenAL::getDevice()->render(2048)) peak = std::max(peak, std::abs(int(v)));
    return peak;
  }
};

TEST_F(SoundManagerOpenALTest, EventsPlayFromPoolsOfSharedPlayers) {
  SoundManager sounds;
  sounds.loadSoundEvents();
  ASSERT_EQ(sounds.getEventCount(), 4);
  sounds.loadSound(0);
  ASSERT_EQ(sounds.getPoolSize(0), 3);
  for (int i = 0; i < 3; ++i) ASSERT_NE(sounds.getPlayer(0, i), nullptr) << i;
  EXPECT_EQ(Manager::registeredPlayerCount(), 3);

  EXPECT_LE(peakOfMix(), 2);
  EXPECT_EQ(sounds.play(0), 0);
  const int one = peakOfMix();
  EXPECT_GT(one, 1000);
  EXPECT_EQ(sounds.play(0), 65536);
  EXPECT_EQ(sounds.play(0), 131072);
  EXPECT_EQ(sounds.play(0), -1);
  EXPECT_GT(peakOfMix(), one);  // three copies at once

  sounds.setGroup2Volume(0.0f);
  EXPECT_LE(peakOfMix(), 2);
  sounds.setGroup2Volume(1.0f);
  sounds.setMasterVolume(0.25f);
  const int quarter = peakOfMix();
  EXPECT_GT(quarter, 2);
  EXPECT_LT(quarter, one);

  sounds.unloadSound(0);
  EXPECT_LE(peakOfMix(), 2);
}

TEST_F(SoundManagerOpenALTest, DistanceSoftensPositionalEventsOnly) {
  SoundManager sounds;
  sounds.loadSoundEvents();
  sounds.loadSound(0);
  sounds.loadSound(1);
  sounds.setListener(0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0);

  int near = 0, far = 0, flatNear = 0, flatFar = 0;
  int32_t h = sounds.playAt(0, 0, 0, -1);
  near = peakOfMix();
  sounds.setSoundPosition(h, 0, 0, -2000, 0, 0, 0);
  far = peakOfMix();
  sounds.stop(h);

  h = sounds.playAt(1, 0, 0, -1);
  flatNear = peakOfMix();
  sounds.setSoundPosition(h, 0, 0, -2000, 0, 0, 0);
  flatFar = peakOfMix();

  EXPECT_GT(near, 1000);
  EXPECT_LT(far * 4, near);               // reference distance 100, rolloff 2: far away is faint
  EXPECT_GT(flatFar * 10, flatNear * 9);  // the non-positional event keeps its loudness
}

TEST_F(SoundManagerOpenALTest, MusicSwitchesTracksThroughTheStreamedPlayersEvents) {
  SoundManager sounds;
  sounds.loadSoundEvents();
  ReferenceCountedPointer<BGMusic> music(new BGMusic(&sounds));
  ASSERT_FALSE(RuntimeIPhone::getInstance()->isOtherAudioPlaying());  // the platform is asked once
  // One frame: the player's events are delivered on the main loop, then the game's update.
  auto frame = [&](int ms = 16) {
    loop().runPending();
    music->update(ms);
  };
  auto streamed = [&](int32_t sound) {
    return dynamic_cast<PlayerIPhoneCoreAudio*>(sounds.getPlayer(sound, 0));
  };

  music->play(2, BGMusic::FLAG_KEEP);
  frame();
  ASSERT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  ReferenceCountedPointer<PlayerIPhoneCoreAudio> first(streamed(2));
  ASSERT_NE(first.get(), nullptr);
  EXPECT_EQ(first->getState(), Player::STARTED);

  music->play(3, BGMusic::FLAG_KEEP);
  EXPECT_EQ(music->getState(), BGMusic::STATE_STOPPING);
  for (int i = 0; i < 40 && music->getState() != BGMusic::STATE_PLAYING; ++i) frame();
  ASSERT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_EQ(first->getState(), Player::CLOSED);
  EXPECT_EQ(sounds.getPoolSize(2), 0);
  ReferenceCountedPointer<PlayerIPhoneCoreAudio> second(streamed(3));
  ASSERT_NE(second.get(), nullptr);
  EXPECT_EQ(second->getState(), Player::STARTED);

  // The track plays out: it is closed and started again from its beginning.
  while (second->getQueue()->consumeBuffer()) {
  }
  for (int i = 0; i < 40 && music->getState() == BGMusic::STATE_PLAYING; ++i) frame();
  for (int i = 0; i < 40 && music->getState() != BGMusic::STATE_PLAYING; ++i) frame();
  ASSERT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_EQ(second->getState(), Player::CLOSED);
  ASSERT_NE(streamed(3), nullptr);
  EXPECT_NE(streamed(3), second.get());
  EXPECT_EQ(streamed(3)->getState(), Player::STARTED);
  EXPECT_EQ(sounds.getMusicVolume(), 1.0f);
  sounds.unloadSound(3);
}

// A track in a format the audio output refuses (24-bit samples) gets a player without an
// output queue, which reports neither "stopped" nor "closed": the next track still starts.
TEST_F(SoundManagerOpenALTest, MusicGoesOnPastATrackTheAudioOutputRefuses) {
  soundgen::Tone refused = music(6000);
  refused.sample = soundgen::Sample::S24;
  addSound("bgm_menu_1.caf", refused);
  PlayerIPhoneCoreAudio::setQueueSink(host::AudioQueueSink::OpenAL);  // the game's own output
  SoundManager sounds;
  sounds.loadSoundEvents();
  ReferenceCountedPointer<BGMusic> music(new BGMusic(&sounds));
  ASSERT_FALSE(RuntimeIPhone::getInstance()->isOtherAudioPlaying());
  auto frame = [&] {
    loop().runPending();
    music->update(16);
  };

  music->play(2, BGMusic::FLAG_KEEP);
  frame();
  ASSERT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  auto* silent = dynamic_cast<PlayerIPhoneCoreAudio*>(sounds.getPlayer(2, 0));
  ASSERT_NE(silent, nullptr);
  ASSERT_EQ(silent->getQueue(), nullptr) << "the output refuses the file";

  music->play(3, BGMusic::FLAG_KEEP);
  int frames = 0;
  for (; frames < 400 && music->getState() != BGMusic::STATE_PLAYING; ++frames) frame();
  ASSERT_EQ(music->getState(), BGMusic::STATE_PLAYING);
  EXPECT_LE(frames * 16, 2 * BGMusic::kEventWaitMs + BGMusic::kStartDelayMs + 4 * 16);
  EXPECT_EQ(music->getCurrentTrack(), 3);
  EXPECT_EQ(sounds.getPoolSize(2), 0);
  auto* next = dynamic_cast<PlayerIPhoneCoreAudio*>(sounds.getPlayer(3, 0));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->getState(), Player::STARTED);
  sounds.unloadSound(3);
}

}  // namespace
