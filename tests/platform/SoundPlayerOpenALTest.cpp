#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/audio/AudioFile.h"
#include "host/audio/AudioSession.h"
#include "host/audio/OpenALDevice.h"
#include "platform/PlayerIPhoneOpenAL.h"
#include "platform/RuntimeIPhone.h"
#include "soundgen/SoundGen.h"
#include "support/TestSupport.h"

namespace {

using midp::Player;
using Ptr = midp::ReferenceCountedPointer<PlayerIPhoneOpenAL>;

constexpr int kRate = 22050;
constexpr int kFrames = 5512;  // a quarter of a second

// The mixer dithers: silence reads back as +-1.
constexpr int kSilence = 2;

int peak(const std::vector<int16_t>& s) {
  int m = 0;
  for (int16_t v : s) m = std::max(m, std::abs(static_cast<int>(v)));
  return m;
}

class SoundPlayerOpenAL : public ::testing::Test {
 protected:
  void SetUp() override {
    auto device = host::OpenALDevice::openLoopback(kRate, 2);
    ASSERT_NE(device, nullptr) << "no loopback OpenAL device";
    PlayerIPhoneOpenAL::useDevice(std::move(device));
  }
  void TearDown() override { PlayerIPhoneOpenAL::useDevice(nullptr); }

  std::string writeTone(const std::string& name, soundgen::Tone tone) {
    std::string path = (dir_ / name).string();
    std::string error;
    EXPECT_TRUE(soundgen::writeTone(path, tone, &error)) << error;
    return path;
  }
  std::unique_ptr<host::AudioFile> openTone(const std::string& name, soundgen::Tone tone = {}) {
    return host::AudioFile::open(writeTone(name, tone));
  }
  Ptr newPlayer(soundgen::Tone tone = {}) {
    auto file = openTone("tone" + std::to_string(counter_++) + ".wav", tone);
    EXPECT_NE(file, nullptr);
    return Ptr(PlayerIPhoneOpenAL::create(std::move(file)));
  }
  std::vector<int16_t> render(int frames) { return PlayerIPhoneOpenAL::getDevice()->render(frames); }
  // A stopped source fades out over the next mix; skip that short ramp.
  void settle() { render(256); }
  ALint sourceState(const Ptr& p) {
    ALint st = 0;
    alGetSourcei(p->getSource(), AL_SOURCE_STATE, &st);
    return st;
  }

  testsupport::TempDir dir_;
  int counter_ = 0;
};

TEST_F(SoundPlayerOpenAL, PlaysToTheEndThroughTheStates) {
  Ptr p = newPlayer();
  ASSERT_NE(p.get(), nullptr);
  EXPECT_EQ(p->getState(), Player::UNREALIZED);
  p->realize();
  EXPECT_EQ(p->getState(), Player::REALIZED);
  ASSERT_NE(p->getContentType(), nullptr);
  EXPECT_TRUE(p->getContentType()->equals("audio/x-wav"));
  EXPECT_EQ(p->getSound()->getFormat(), AL_FORMAT_MONO16);
  EXPECT_EQ(p->getSound()->getByteCount(), static_cast<uint64_t>(kFrames * 2));
  EXPECT_EQ(p->getSource(), 0u);
  p->prefetch();
  EXPECT_EQ(p->getState(), Player::PREFETCHED);
  EXPECT_NE(p->getSource(), 0u);
  EXPECT_LE(peak(render(1000)), kSilence);  // nothing before start

  p->start();
  EXPECT_EQ(p->getState(), Player::STARTED);
  EXPECT_GT(peak(render(2000)), 3000);
  p->update(false);
  EXPECT_EQ(p->getState(), Player::STARTED);  // still playing
  render(kFrames);                            // past the end
  EXPECT_EQ(sourceState(p), AL_STOPPED);
  EXPECT_EQ(p->getState(), Player::STARTED);  // until the poll sees it
  p->update(false);
  EXPECT_EQ(p->getState(), Player::REALIZED);
  EXPECT_LE(peak(render(1000)), kSilence);

  // again, stopped early: silence right after stop
  p->start();
  EXPECT_EQ(p->getState(), Player::STARTED);
  EXPECT_GT(peak(render(1000)), 3000);
  p->stop();
  EXPECT_EQ(p->getState(), Player::REALIZED);
  settle();
  EXPECT_LE(peak(render(2000)), kSilence);

  p->close();
  EXPECT_EQ(p->getSource(), 0u);
  EXPECT_EQ(p->getSound(), nullptr);
  p->start();  // closed: nothing plays
  EXPECT_LE(peak(render(1000)), kSilence);
}

TEST_F(SoundPlayerOpenAL, LoopCounts) {
  struct Case {
    int32_t count;
    bool stillPlaying;  // well after one pass
  };
  for (const Case& c : {Case{0, false}, Case{3, false}, Case{-1, true}}) {
    SCOPED_TRACE(c.count);
    Ptr p = newPlayer();
    p->prefetch();
    p->setLoopCount(c.count);
    EXPECT_EQ(p->getLoopCount(), 0);  // the source loops; the count is not kept
    p->start();
    render(kFrames + 3000);
    EXPECT_EQ(peak(render(1000)) > 3000, c.stillPlaying);
    p->update(false);
    EXPECT_EQ(p->getState(), c.stillPlaying ? Player::STARTED : Player::REALIZED);
    p->stop();
    settle();
    EXPECT_LE(peak(render(500)), kSilence);
    // the next prefetch turns looping off again
    p->prefetch();
    p->start();
    render(kFrames + 500);
    EXPECT_LE(peak(render(500)), kSilence);
  }
}

TEST_F(SoundPlayerOpenAL, VolumeAndPitchReachTheSource) {
  Ptr p = newPlayer();
  auto* volume = dynamic_cast<midp::VolumeControl*>(p->getControl(new midp::String("VolumeControl")));
  auto* pitch = dynamic_cast<midp::PitchControl*>(p->getControl(new midp::String("PitchControl")));
  auto* position = dynamic_cast<midp::PositionControl*>(p->getControl(new midp::String("PositionControl")));
  ASSERT_TRUE(volume && pitch && position);
  EXPECT_EQ(p->getControl(new midp::String("RateControl")), nullptr);
  EXPECT_EQ(pitch->getPitch(), 1.0f);  // no source yet
  volume->setLevel(50);                // no source: no effect
  EXPECT_EQ(volume->getLevel(), 0);

  p->prefetch();
  EXPECT_EQ(volume->getLevel(), 100);
  p->start();
  const int full = peak(render(1500));
  p->stop();
  settle();
  p->prefetch();
  volume->setLevel(50);
  EXPECT_EQ(volume->getLevel(), 50);
  volume->setLevel(29);
  EXPECT_EQ(volume->getLevel(), 29);
  volume->setLevel(50);
  p->start();
  const int half = peak(render(1500));
  EXPECT_NEAR(half, full / 2, full / 20);
  p->stop();
  settle();

  // double pitch: the sound ends in half the time
  p->prefetch();
  pitch->setPitch(2.0f);
  EXPECT_FLOAT_EQ(pitch->getPitch(), 2.0f);
  p->start();
  render(kFrames / 2 + 300);
  p->update(false);
  EXPECT_EQ(p->getState(), Player::REALIZED);

  // a source far away on the right is quieter
  p->prefetch();
  position->setRolloffFactor(1.0f);
  position->setPosition(40.0f, 0, 0);
  p->start();
  EXPECT_LT(peak(render(1500)), full / 2);
}

TEST_F(SoundPlayerOpenAL, SampleFormatsPlayAsTheToneNotAsNoise) {
  struct Case {
    soundgen::Sample sample;
    int channels;
    ALenum format;
  };
  soundgen::Tone reference;
  Ptr ref = newPlayer(reference);
  ref->start();
  const int expected = peak(render(2000));
  ref->close();
  ASSERT_GT(expected, 3000);

  for (const Case& c :
       {Case{soundgen::Sample::U8, 1, AL_FORMAT_MONO8}, Case{soundgen::Sample::S16, 2, AL_FORMAT_STEREO16},
        Case{soundgen::Sample::S24, 1, AL_FORMAT_MONO16}, Case{soundgen::Sample::S24, 2, AL_FORMAT_STEREO16},
        Case{soundgen::Sample::S32, 1, AL_FORMAT_MONO16},
        Case{soundgen::Sample::Float, 1, AL_FORMAT_MONO16}}) {
    SCOPED_TRACE(static_cast<int>(c.sample) * 10 + c.channels);
    soundgen::Tone tone;
    tone.sample = c.sample;
    tone.channels = c.channels;
    Ptr p = newPlayer(tone);
    ASSERT_NE(p.get(), nullptr);
    p->start();
    EXPECT_EQ(p->getSound()->getFormat(), c.format);
    const int bytesPerSample = c.sample == soundgen::Sample::U8 ? 1 : 2;
    EXPECT_EQ(p->getSound()->getByteCount(), static_cast<uint64_t>(kFrames * c.channels * bytesPerSample));
    const int got = peak(render(2000));
    if (c.channels == 1)
      EXPECT_NEAR(got, expected, expected / 20);
    else
      EXPECT_GT(got, expected / 2);
    render(kFrames);  // and it lasts as long as the tone
    p->update(false);
    EXPECT_EQ(p->getState(), Player::REALIZED);
  }

  // more than two channels: refused
  soundgen::Tone surround;
  surround.channels = 4;
  auto file = openTone("quad.wav", surround);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PlayerIPhoneOpenAL::create(std::move(file)), nullptr);
}

// A file that delivers only part of the data it announces, in small reads, and then 0
// (or a failure) for ever.
class ShortSound : public SoundBufferOpenAL {
 public:
  ShortSound(std::unique_ptr<host::AudioFile> file, uint64_t delivers, int64_t atEnd)
      : SoundBufferOpenAL(std::move(file)), delivers_(delivers), atEnd_(atEnd) {}
  int reads = 0;

 protected:
  int64_t readData(uint64_t offset, uint32_t count, uint8_t* out) override {
    ++reads;
    if (offset >= delivers_) return atEnd_;
    return SoundBufferOpenAL::readData(
        offset, static_cast<uint32_t>(std::min<uint64_t>({count, 1000, delivers_ - offset})), out);
  }

 private:
  uint64_t delivers_;
  int64_t atEnd_;
};

TEST_F(SoundPlayerOpenAL, FileShorterThanAnnouncedKeepsTheWholeFramesItDelivered) {
  for (int64_t atEnd : {int64_t{0}, int64_t{-1}}) {
    SCOPED_TRACE(atEnd);
    soundgen::Tone stereo;
    stereo.channels = 2;  // 4-byte frames
    auto file = openTone("short.wav", stereo);
    ASSERT_NE(file, nullptr);
    const uint64_t announced = file->audioDataByteCount();
    ASSERT_EQ(announced, static_cast<uint64_t>(kFrames * 4));
    auto* sound = new ShortSound(std::move(file), 8002, atEnd);  // 2000 frames and half of one
    Ptr p(new PlayerIPhoneOpenAL(sound));
    p->realize();  // ends, whatever the file delivers
    EXPECT_TRUE(sound->isLoaded());
    EXPECT_EQ(sound->getByteCount(), 8000u);
    EXPECT_EQ(sound->reads, 10);  // nine reads of data, one that answered the end
    p->start();
    EXPECT_GT(peak(render(1500)), 3000);
    render(600);  // the 2000 frames are over
    p->update(false);
    EXPECT_EQ(p->getState(), Player::REALIZED);
  }
}

TEST_F(SoundPlayerOpenAL, DuplicatesShareTheSoundAndPlayAtOnce) {
  Ptr a = newPlayer();
  a->realize();
  const uint32_t bufferName = a->getSound()->getBuffer();
  ASSERT_NE(bufferName, 0u);
  Ptr b(static_cast<PlayerIPhoneOpenAL*>(a->duplicate()));
  ASSERT_NE(b.get(), nullptr);
  EXPECT_EQ(b->getState(), Player::UNREALIZED);
  EXPECT_EQ(b->getSound(), a->getSound());
  b->realize();
  EXPECT_EQ(b->getState(), Player::REALIZED);
  EXPECT_EQ(b->getSound()->getBuffer(), bufferName);  // nothing loaded again
  EXPECT_TRUE(b->getContentType()->equals("audio/x-wav"));

  a->start();
  const int one = peak(render(1000));
  a->stop();
  settle();
  a->start();
  b->start();
  EXPECT_NE(a->getSource(), b->getSource());
  EXPECT_EQ(sourceState(a), AL_PLAYING);
  EXPECT_EQ(sourceState(b), AL_PLAYING);
  EXPECT_NEAR(peak(render(1000)), 2 * one, one / 10);  // two in phase: twice as loud

  a->close();  // the other player still holds the sound
  EXPECT_EQ(sourceState(b), AL_PLAYING);
  EXPECT_GT(peak(render(500)), 3000);
}

TEST_F(SoundPlayerOpenAL, StartWhilePlayingChangesNothingAndRestartsWhenFinished) {
  Ptr p = newPlayer();
  p->start();
  render(kFrames - 1000);
  p->start();  // still playing: not rewound
  render(1200);
  EXPECT_EQ(sourceState(p), AL_STOPPED);
  EXPECT_EQ(p->getState(), Player::STARTED);
  p->start();  // finished but not yet polled: plays again from the start
  EXPECT_EQ(sourceState(p), AL_PLAYING);
  render(kFrames - 1000);
  EXPECT_GT(peak(render(500)), 3000);
}

TEST_F(SoundPlayerOpenAL, RebuildsAfterTheContextWasReplaced) {
  Ptr p = newPlayer();
  Ptr q = newPlayer();
  p->prefetch();
  q->prefetch();
  PlayerIPhoneOpenAL::useDevice(host::OpenALDevice::openLoopback(kRate, 2));
  p->start();  // rebuilds buffer and source in the new context, then plays
  EXPECT_EQ(p->getState(), Player::STARTED);
  EXPECT_GT(peak(render(1000)), 3000);
  q->start();  // a second sound rebuilt after the first must not disturb it
  EXPECT_GT(peak(render(1000)), 3000);
  EXPECT_EQ(sourceState(p), AL_PLAYING);
  EXPECT_EQ(sourceState(q), AL_PLAYING);

  PlayerIPhoneOpenAL::useDevice(nullptr);
  EXPECT_FALSE(PlayerIPhoneOpenAL::hasContext());
  PlayerIPhoneOpenAL::setListenerPosition(1, 2, 3);  // no context: nothing to do
  PlayerIPhoneOpenAL::setListenerOrientation(0, 0, -1, 0, 1, 0);
}

TEST_F(SoundPlayerOpenAL, ShutdownAndLazyReopenOfTheDefaultDevice) {
  Ptr p = newPlayer();
  p->prefetch();
  PlayerIPhoneOpenAL::shutdownAudio();
  EXPECT_FALSE(PlayerIPhoneOpenAL::hasContext());
  EXPECT_EQ(PlayerIPhoneOpenAL::getCurrentContext(), nullptr);
  PlayerIPhoneOpenAL::initAudio();
  if (!PlayerIPhoneOpenAL::hasContext()) GTEST_SKIP() << "no default OpenAL device (set ALSOFT_DRIVERS=null)";
  EXPECT_FALSE(PlayerIPhoneOpenAL::getDevice()->isLoopback());
  void* first = PlayerIPhoneOpenAL::getCurrentContext();
  PlayerIPhoneOpenAL::initAudio();  // already open: kept
  EXPECT_EQ(PlayerIPhoneOpenAL::getCurrentContext(), first);

  p->start();  // rebuilt on the new device
  EXPECT_EQ(p->getState(), Player::STARTED);
  EXPECT_EQ(sourceState(p), AL_PLAYING);
  PlayerIPhoneOpenAL::shutdownAudio();  // as while a movie plays
  EXPECT_FALSE(PlayerIPhoneOpenAL::hasContext());
  p->update(false);  // nothing to ask: stays as it was
  p->stop();         // the first check opens the audio again
  EXPECT_TRUE(PlayerIPhoneOpenAL::hasContext());
  EXPECT_EQ(p->getState(), Player::REALIZED);
  p->start();
  EXPECT_EQ(sourceState(p), AL_PLAYING);
  p->stop();
  EXPECT_EQ(p->getState(), Player::REALIZED);
}

TEST_F(SoundPlayerOpenAL, InterruptionParksTheContextAndItsEndRestoresIt) {
  auto previous = host::AudioSession::install(std::make_shared<host::AudioSession>());
  midp::RuntimeIPhone::resetAudioStateForTesting();
  midp::RuntimeIPhone::getInstance()->setAudioSessionActive(false);
  midp::ClearAudioSuspendBit(1);  // start-up done
  Ptr p = newPlayer();
  p->prefetch();

  midp::SetAudioSuspendBit(8);
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  testing::internal::CaptureStdout();
  p->start();  // no current context: reported, not played
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "AL_INVALID_OPERATION: NON-FATAL - There is no current context."),
            std::string::npos);
  EXPECT_LE(peak(render(1000)), kSilence);

  midp::ClearAudioSuspendBit(8);
  EXPECT_EQ(alcGetCurrentContext(), PlayerIPhoneOpenAL::getCurrentContext());
  p->start();  // the same source, in the restored context
  EXPECT_GT(peak(render(1000)), 3000);
  midp::RuntimeIPhone::resetAudioStateForTesting();
  host::AudioSession::install(previous);
}

TEST_F(SoundPlayerOpenAL, ControlsOfAPlayerFromAClosedContextLeaveTheNewOnesAlone) {
  Ptr old = newPlayer();
  old->prefetch();
  const uint32_t oldName = old->getSource();
  PlayerIPhoneOpenAL::useDevice(host::OpenALDevice::openLoopback(kRate, 2));
  Ptr fresh = newPlayer();
  fresh->prefetch();
  EXPECT_EQ(fresh->getSource(), oldName);  // names start over in the new context
  old->setLevel(10);
  old->setPitch(0.5f);
  old->setLoopCount(-1);
  EXPECT_EQ(fresh->getLevel(), 100);
  EXPECT_FLOAT_EQ(fresh->getPitch(), 1.0f);
  EXPECT_EQ(old->getLevel(), 0);  // the old source is gone
  fresh->start();
  old->update(false);  // must not read the other player's source
  EXPECT_EQ(old->getState(), Player::PREFETCHED);
  render(kFrames + 300);
  fresh->update(false);
  EXPECT_EQ(fresh->getState(), Player::REALIZED);  // played once: looping was not set on it
}

}  // namespace

// Without an output device the sounds stay silent and the log says so once: the first
// sound tells it, the next ones (each asks for the device again) add nothing.
TEST(SoundPlayerOpenALWithoutDevice, TheMissingDeviceIsToldOnceAndTheSoundsStaySilent) {
  // Before the first call into OpenAL in this process: no output driver to open.
  ::setenv("ALSOFT_DRIVERS", "zibs-no-such-driver", 1);
  PlayerIPhoneOpenAL::useDevice(nullptr);
  std::vector<std::string> warnings;
  auto old = host::setLogSink([&](host::LogLevel level, const std::string& line) {
    if (level == host::LogLevel::Warning) warnings.push_back(line);
  });
  testsupport::TempDir dir;
  std::vector<Ptr> players;
  for (int i = 0; i < 3; ++i) {
    const std::string path = (dir / ("tone" + std::to_string(i) + ".wav")).string();
    std::string error;
    ASSERT_TRUE(soundgen::writeTone(path, soundgen::Tone{}, &error)) << error;
    Ptr p(PlayerIPhoneOpenAL::create(host::AudioFile::open(path)));
    ASSERT_NE(p.get(), nullptr);
    p->start();
    players.push_back(p);
  }
  host::setLogSink(old);
  if (PlayerIPhoneOpenAL::hasContext()) GTEST_SKIP() << "a default OpenAL device opened after all";
  for (const Ptr& p : players) EXPECT_EQ(p->getSource(), 0u) << "no source without a device";
  ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? std::string("no warning") : warnings.back());
  EXPECT_NE(warnings[0].find("audio: the default OpenAL device did not open"), std::string::npos) << warnings[0];
}
