#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "MediaTestSupport.h"

namespace {

using namespace mediatest;

// 8000 Hz stereo 16-bit: half a second is 4000 packets, one queue buffer.
constexpr uint32_t kMusicPacketsPerBuffer = 4000;

class MusicPlayerTest : public mediatest::MediaTest {
 protected:
  Ref<PlayerIPhoneCoreAudio> track(const std::string& name, int frames) {
    addSound(name, music(frames));
    auto p = mediatest::adopt<PlayerIPhoneCoreAudio>(Manager::createPlayer(new midp::String(name.c_str())));
    EXPECT_NE(p.get(), nullptr);
    if (p) p->addPlayerListener(recorder_.get());
    return p;
  }
  // Plays buffers by hand until the queue stops taking them; answers how many played.
  int playOut(PlayerIPhoneCoreAudio& p, int limit = 100) {
    int n = 0;
    while (n < limit && p.getQueue()->consumeBuffer()) ++n;
    return n;
  }
  Ref<EventRecorder> recorder_{new EventRecorder()};
};

TEST_F(MusicPlayerTest, StreamsWithLoopsAndReportsOnTheMainLoopInOrder) {
  // 10000 frames: buffers of 4000, 4000 and 2000 packets per pass.
  struct Case {
    int32_t loops;
    int buffers;
  };
  for (const Case c : {Case{0, 3}, Case{1, 6}, Case{2, 9}}) {
    SCOPED_TRACE(c.loops);
    recorder_->events.clear();
    auto p = track("bgm_" + std::to_string(c.loops) + ".caf", 10000);
    ASSERT_TRUE(p);
    p->realize();
    EXPECT_TRUE(p->getContentType()->equals("audio/x-caf"));
    EXPECT_EQ(p->getMediaTime(), -1);  // the queue never ran
    EXPECT_EQ(p->getDuration(), 1250000);
    p->prefetch();
    EXPECT_EQ(p->getState(), Player::PREFETCHED);
    EXPECT_EQ(p->getPacketsToRead(), kMusicPacketsPerBuffer);
    p->setLoopCount(c.loops);
    p->start();
    EXPECT_EQ(p->getState(), Player::STARTED);
    EXPECT_EQ(p->getQueue()->queuedBufferCount(), 3u);
    EXPECT_EQ(p->getCurrentPacket(), 10000);

    EXPECT_EQ(playOut(*p, c.buffers - 1), c.buffers - 1);
    // Every pass played whole: the time counts the rewound passes too.
    EXPECT_EQ(p->getMediaTime(), (c.buffers / 3) * 1250000 - 250000);
    EXPECT_EQ(playOut(*p), 1);
    ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 3; }));
    EXPECT_EQ(p->getState(), Player::REALIZED);
    EXPECT_EQ(p->getLoopCount(), 0);

    p->close();
    EXPECT_EQ(p->getState(), Player::CLOSED);
    ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 4; }));
    settle();
    EXPECT_EQ(recorder_->events, (Events{"started", "endOfMedia", "stopped", "closed"}));
    EXPECT_TRUE(recorder_->allOnMain);
  }
}

TEST_F(MusicPlayerTest, SoundsThroughOpenALUntilTheEndAndIsSilentAfterwards) {
  PlayerIPhoneCoreAudio::setQueueSink(host::AudioQueueSink::OpenAL);
  auto p = track("heard.caf", 6000);  // one full buffer and a half one
  auto peakOf = [](const std::vector<int16_t>& samples) {
    int m = 0;
    for (int16_t v : samples) m = std::max(m, std::abs(static_cast<int>(v)));
    return m;
  };
  host::OpenALDevice* device = PlayerIPhoneOpenAL::getDevice();
  p->start();
  int loudest = 0;
  // Mix in small steps so the queue's thread can hand OpenAL the next buffer.
  ASSERT_TRUE(waitFor([&] {
    loudest = std::max(loudest, peakOf(device->render(256)));
    return recorder_->events.size() >= 3;
  }));
  EXPECT_GT(loudest, 8000);  // the tone at half scale
  EXPECT_EQ(recorder_->events, (Events{"started", "endOfMedia", "stopped"}));
  device->render(512);  // the source's last ramp
  EXPECT_LE(peakOf(device->render(4096)), 2);
  p->close();
}

TEST_F(MusicPlayerTest, EndlessLoopPlaysUntilStopped) {
  auto p = track("loop.caf", 6000);
  p->setLoopCount(-1);
  p->start();
  EXPECT_EQ(playOut(*p, 20), 20);
  EXPECT_EQ(p->getState(), Player::STARTED);
  p->stop();
  EXPECT_EQ(p->getState(), Player::REALIZED);
  EXPECT_FALSE(p->getQueue()->consumeBuffer());  // paused
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 2; }));
  settle();
  EXPECT_EQ(recorder_->events, (Events{"started", "stopped"}));
  EXPECT_GT(recorder_->times.back(), 0);  // stop reports where it stopped
  p->close();
}

TEST_F(MusicPlayerTest, FileWithoutPacketsEndsAtOnceWhateverTheLoopCount) {
  for (int32_t loops : {0, -1, 3}) {
    SCOPED_TRACE(loops);
    recorder_->events.clear();
    auto p = track("empty" + std::to_string(loops) + ".caf", 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getDuration(), 0);
    p->prefetch();
    p->setLoopCount(loops);
    p->start();  // used to rewind for ever with an endless loop count
    EXPECT_EQ(p->getState(), Player::REALIZED);
    EXPECT_EQ(p->getQueue()->queuedBufferCount(), 0u);
    settle();
    EXPECT_EQ(recorder_->events, (Events{"endOfMedia", "stopped"}));
    p->close();
    settle();
  }
}

TEST_F(MusicPlayerTest, StopThenStartContinuesAndRewindingStartsOver) {
  auto p = track("long.caf", 20000);
  p->start();
  EXPECT_EQ(p->getCurrentPacket(), 12000);
  EXPECT_EQ(playOut(*p, 1), 1);
  EXPECT_EQ(p->getCurrentPacket(), 16000);
  p->stop();
  EXPECT_EQ(p->getCurrentPacket(), 16000);

  // The buffers still queued hold what comes next: nothing is read again.
  p->start();
  EXPECT_EQ(p->getCurrentPacket(), 16000);
  EXPECT_EQ(p->getQueue()->queuedBufferCount(), 3u);
  EXPECT_EQ(playOut(*p, 1), 1);
  EXPECT_EQ(p->getCurrentPacket(), 20000);

  p->stop();
  p->setMediaTime(0);
  EXPECT_EQ(p->getCurrentPacket(), 0);
  p->start();
  EXPECT_EQ(p->getCurrentPacket(), 12000);
  EXPECT_EQ(p->getQueue()->queuedBufferCount(), 3u);
  EXPECT_EQ(p->getMediaTime(), 0);
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 4; }));
  settle();
  // One "stopped" per stop: the dropped queue of the rewind does not add another.
  EXPECT_EQ(recorder_->events, (Events{"started", "stopped", "stopped", "started"}));
  p->close();
}

TEST_F(MusicPlayerTest, VolumeIsStoredSentAndReachesTheQueue) {
  auto p = track("vol.caf", 4000);
  p->realize();
  p->setLevel(30);
  EXPECT_EQ(p->getLevel(), 30);
  EXPECT_FLOAT_EQ(p->getQueue()->volume(), 0.3f);
  midp::VolumeControl* vc =
      dynamic_cast<midp::VolumeControl*>(p->getControl(new midp::String("VolumeControl")));
  ASSERT_NE(vc, nullptr);
  EXPECT_EQ(vc->getLevel(), 30);
  EXPECT_EQ(p->getControl(new midp::String("PitchControl")), nullptr);
  EXPECT_EQ(p->duplicate(), nullptr);

  // OpenAL cannot stream 24-bit samples: no queue, and the level is only stored.
  PlayerIPhoneCoreAudio::setQueueSink(host::AudioQueueSink::OpenAL);
  soundgen::Tone wide = music(4000);
  wide.sample = soundgen::Sample::S24;
  addSound("wide.caf", wide);
  auto q = mediatest::adopt<PlayerIPhoneCoreAudio>(Manager::createPlayer(new midp::String("wide.caf")));
  ASSERT_TRUE(q);
  q->addPlayerListener(recorder_.get());
  q->realize();
  EXPECT_EQ(q->getQueue(), nullptr);
  q->setLevel(30);
  EXPECT_EQ(q->getLevel(), 30);
  q->start();
  EXPECT_EQ(q->getState(), Player::STARTED);
  settle();
  EXPECT_EQ(recorder_->events, (Events{"volumeChanged", "volumeChanged"}));
}

TEST_F(MusicPlayerTest, OnlyAPrefetchedPlayerHoldsTheQueueListenersReference) {
  auto realized = track("a.caf", 4000);
  realized->realize();
  const int32_t before = realized->getRefCount();
  realized->close();
  settle();  // the posted "closed" holds the player until it is delivered
  EXPECT_EQ(realized->getRefCount(), before);

  auto prefetched = track("b.caf", 4000);
  const int32_t owners = prefetched->getRefCount();
  prefetched->prefetch();
  EXPECT_EQ(prefetched->getRefCount(), owners + 1);
  prefetched->close();
  settle();
  EXPECT_EQ(prefetched->getRefCount(), owners);
  EXPECT_EQ(recorder_->events, (Events{"closed", "closed"}));
}

}  // namespace
