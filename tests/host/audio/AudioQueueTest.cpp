/*
 * Drives AudioQueue through its Manual, Clock and OpenAL sinks and checks playing order, time,
 * run-state announcements, stopping and disposal. With the Manual sink a test plays one buffer per
 * consumeBuffer call, with Clock it advances a virtual clock, and with OpenAL it pulls samples out
 * of a loopback device. Callbacks and listeners report into a Recorder, usually from another
 * thread, so tests wait for a number of events before comparing the whole list. A buffer is
 * allocated, given its byte size and enqueued before the queue can play it.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PcmFormats.h"
#include "host/audio/AudioQueue.h"
#include "host/audio/AudioSession.h"
#include "host/audio/OpenALDevice.h"
#include "soundgen/SoundGen.h"
#include "support/TestSupport.h"

namespace {

using host::AudioQueue;
using host::AudioQueueBufferRef;
using host::AudioQueueSink;

using pcmformats::mono16;

// What a queue told its client, in order, from whichever thread.
class Recorder {
 public:
  // The mutex guards the list because events arrive on a different thread from the one that reads
  // them. A call on the thread that built the recorder is remembered, so a test can show that
  // callbacks did not run inside its own calls.
  void add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    if (std::this_thread::get_id() == testThread_) wrongThread_ = true;
    cond_.notify_all();
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // The condition is tested before sleeping, so events that arrived earlier count and cannot be
  // missed. It answers false on timeout. The count is a minimum: callers compare the full list
  // afterwards to catch extra events.
  bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
  }
  bool calledOnTestThread() const { return wrongThread_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<std::string> events_;
  // Taken at construction, so the recorder has to be built on the thread that runs the test.
  std::thread::id testThread_ = std::this_thread::get_id();
  bool wrongThread_ = false;
};

// A queue with three 50-frame buffers named "a", "b", "c" and a recorder for callbacks
// ("a") and IsRunning changes ("run1"/"run0").
struct QueueRig {
  // The callbacks capture this, so the rig must stay where it was built for as long as the queue
  // lives. If newOutput refuses, queue stays null and the buffers are not allocated.
  explicit QueueRig(AudioQueueSink sink, double rate = 1000) {
    queue = AudioQueue::newOutput(
        mono16(rate), [this](AudioQueue&, AudioQueueBufferRef b) { recorder.add(nameOf(b)); }, sink);
    if (!queue) return;
    queue->addPropertyListener(host::kAudioQueueProperty_IsRunning,
                               [this](AudioQueue& q, host::AudioQueuePropertyID) {
                                 // 9 is neither running state, so a getIsRunning that stores
                                 // nothing shows up as "run9".
                                 uint32_t running = 9;
                                 q.getIsRunning(&running);
                                 recorder.add("run" + std::to_string(running));
                               });
    for (int i = 0; i < 3; ++i) {
      // In 16-bit mono a frame is 2 bytes, so 100 bytes hold 50 frames.
      queue->allocateBuffer(100, &buffers[i]);
      buffers[i]->mAudioDataByteSize = 100;
    }
  }
  std::string nameOf(AudioQueueBufferRef b) const {
    for (int i = 0; i < 3; ++i)
      if (buffers[i] == b) return std::string(1, static_cast<char>('a' + i));
    return "?";
  }
  void enqueueAll() {
    // A failed ASSERT leaves just this function; the calling test goes on.
    for (auto* b : buffers) ASSERT_EQ(queue->enqueueBuffer(b), 0);
  }
  Recorder recorder;
  // Declared after recorder and therefore destroyed before it, since the queue's callbacks write
  // to the recorder.
  std::unique_ptr<AudioQueue> queue;
  AudioQueueBufferRef buffers[3] = {};
};

using Events = std::vector<std::string>;

TEST(AudioQueueTest, PlaysBuffersInOrderOnItsOwnThreadAndCountsTime) {
  QueueRig rig(AudioQueueSink::Manual);
  ASSERT_TRUE(rig.queue);
  double t = -1;
  // Without a run there is no time to report; the same error comes back after the stop further
  // down.
  EXPECT_EQ(rig.queue->getCurrentTime(&t), host::kAudioQueueErr_InvalidRunState);
  rig.enqueueAll();
  EXPECT_FALSE(rig.queue->consumeBuffer()) << "nothing plays before start";
  uint32_t prepared = 0;
  EXPECT_EQ(rig.queue->prime(1, &prepared), 0);
  EXPECT_EQ(prepared, 1u);
  ASSERT_EQ(rig.queue->start(), 0);
  ASSERT_TRUE(rig.recorder.waitFor(1));
  ASSERT_EQ(rig.queue->getCurrentTime(&t), 0);
  EXPECT_EQ(t, 0);

  EXPECT_TRUE(rig.queue->consumeBuffer());
  EXPECT_TRUE(rig.queue->consumeBuffer());
  ASSERT_EQ(rig.queue->getCurrentTime(&t), 0);
  // Two buffers of 50 frames each have played.
  EXPECT_EQ(t, 100);
  // Refilled by the client and put back at the end.
  ASSERT_EQ(rig.queue->enqueueBuffer(rig.buffers[0]), 0);
  EXPECT_TRUE(rig.queue->consumeBuffer());
  // These two calls play "c" and the requeued "a", which brings the total to four buffers, or 200
  // frames.
  EXPECT_TRUE(rig.queue->consumeBuffer());
  EXPECT_FALSE(rig.queue->consumeBuffer()) << "the queue is empty";

  // Paused: still running, nothing plays, time holds; start resumes without a new run.
  ASSERT_EQ(rig.queue->enqueueBuffer(rig.buffers[1]), 0);
  ASSERT_EQ(rig.queue->pause(), 0);
  EXPECT_FALSE(rig.queue->consumeBuffer());
  ASSERT_EQ(rig.queue->getCurrentTime(&t), 0);
  EXPECT_EQ(t, 200);
  ASSERT_EQ(rig.queue->start(), 0);
  EXPECT_TRUE(rig.queue->consumeBuffer());

  ASSERT_EQ(rig.queue->stop(true), 0);
  // Five consumed buffers and two run changes make seven events. The resume after the pause must
  // not add another "run1".
  ASSERT_TRUE(rig.recorder.waitFor(7));
  EXPECT_EQ(rig.recorder.events(), (Events{"run1", "a", "b", "c", "a", "b", "run0"}));
  EXPECT_FALSE(rig.recorder.calledOnTestThread());
  EXPECT_EQ(rig.queue->getCurrentTime(&t), host::kAudioQueueErr_InvalidRunState);

  // A new run starts its time again from 0.
  rig.enqueueAll();
  ASSERT_EQ(rig.queue->start(), 0);
  EXPECT_TRUE(rig.queue->consumeBuffer());
  ASSERT_EQ(rig.queue->getCurrentTime(&t), 0);
  // The count is 50 for the one buffer of this run, not 300 with the 250 frames of the run before.
  EXPECT_EQ(t, 50);
}

TEST(AudioQueueTest, ListenerReadsEachAnnouncedValueEvenAfterLaterChanges) {
  auto queue = AudioQueue::newOutput(
      mono16(1000), [](AudioQueue&, AudioQueueBufferRef) {}, AudioQueueSink::Manual);
  ASSERT_TRUE(queue);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  Recorder recorder;
  queue->addPropertyListener(host::kAudioQueueProperty_IsRunning,
                             [&](AudioQueue& q, host::AudioQueuePropertyID) {
                               {
                                 // The first announcement waits until the test has stopped and started again.
                                 std::unique_lock<std::mutex> lock(m);
                                 // Holding the first call here lets the later stop and start
                                 // happen before any value is read.
                                 cv.wait(lock, [&] { return release; });
                               }
                               uint32_t running = 9;
                               q.getIsRunning(&running);
                               recorder.add("run" + std::to_string(running));
                             });
  // By the time the listener reads anything the queue is running again. If it saw the current
  // state it would record "run1" three times, so the expected "run1", "run0", "run1" shows that
  // each announcement carries its own value.
  ASSERT_EQ(queue->start(), 0);
  ASSERT_EQ(queue->stop(true), 0);
  ASSERT_EQ(queue->start(), 0);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(recorder.waitFor(3));
  EXPECT_EQ(recorder.events(), (Events{"run1", "run0", "run1"}));
  uint32_t running = 0;
  queue->getIsRunning(&running);  // outside a listener: the current value
  EXPECT_EQ(running, 1u);
}

TEST(AudioQueueTest, ImmediateStopDropsTheQueueAndPlayOutStopPlaysItFirst) {
  {
    QueueRig rig(AudioQueueSink::Manual);
    rig.enqueueAll();
    rig.queue->start();
    EXPECT_TRUE(rig.queue->consumeBuffer());
    ASSERT_EQ(rig.queue->stop(true), 0);
    // Only "a" was consumed, so the immediate stop had "b" and "c" to drop.
    EXPECT_EQ(rig.queue->queuedBufferCount(), 0u);
    EXPECT_FALSE(rig.queue->consumeBuffer());
    ASSERT_TRUE(rig.recorder.waitFor(3));
    // Three events are what is expected, so waiting for them cannot reveal a fourth; the pause
    // gives a wrongly sent callback time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rig.recorder.events(), (Events{"run1", "a", "run0"})) << "dropped buffers are not called back";
    // Dropped buffers belong to the client again.
    EXPECT_EQ(rig.queue->enqueueBuffer(rig.buffers[1]), 0);
  }
  {
    QueueRig rig(AudioQueueSink::Manual);
    rig.enqueueAll();
    rig.queue->start();
    ASSERT_TRUE(rig.recorder.waitFor(1));
    // False asks for a play-out: the queue goes on running, with its time readable, until the loop
    // below has consumed the three buffers.
    ASSERT_EQ(rig.queue->stop(false), 0);
    uint32_t running = 0;
    rig.queue->getIsRunning(&running);
    EXPECT_EQ(running, 1u) << "still running until the queue has played out";
    double t;
    EXPECT_EQ(rig.queue->getCurrentTime(&t), 0);
    while (rig.queue->consumeBuffer()) {
    }
    ASSERT_TRUE(rig.recorder.waitFor(5));
    EXPECT_EQ(rig.recorder.events(), (Events{"run1", "a", "b", "c", "run0"}));
    EXPECT_EQ(rig.queue->getCurrentTime(&t), host::kAudioQueueErr_InvalidRunState);
  }
}

TEST(AudioQueueTest, RefusesBadBuffersFormatsAndProperties) {
  QueueRig rig(AudioQueueSink::Manual);
  // Supplies a buffer that is valid in itself but belongs to another queue.
  QueueRig other(AudioQueueSink::Manual);
  auto* b = rig.buffers[0];
  EXPECT_EQ(rig.queue->enqueueBuffer(other.buffers[0]), host::kAudioQueueErr_InvalidBuffer);
  EXPECT_EQ(rig.queue->enqueueBuffer(nullptr), host::kAudioQueueErr_InvalidBuffer);
  b->mAudioDataByteSize = 0;
  EXPECT_EQ(rig.queue->enqueueBuffer(b), host::kAudioQueueErr_BufferEmpty);
  b->mAudioDataByteSize = 101;  // half a frame
  EXPECT_EQ(rig.queue->enqueueBuffer(b), host::kAudioQueueErr_InvalidParameter);
  // 102 bytes are 51 whole frames, so the frame check passes and the size alone is the reason for
  // refusal.
  b->mAudioDataByteSize = 102;  // beyond capacity
  EXPECT_EQ(rig.queue->enqueueBuffer(b), host::kAudioQueueErr_InvalidParameter);
  b->mAudioDataByteSize = 100;
  EXPECT_EQ(rig.queue->enqueueBuffer(b), 0);
  EXPECT_EQ(rig.queue->enqueueBuffer(b), host::kAudioQueueErr_InvalidBuffer) << "already queued";
  EXPECT_EQ(rig.queue->freeBuffer(b), host::kAudioQueueErr_BufferInQueue);
  EXPECT_EQ(rig.queue->freeBuffer(rig.buffers[1]), 0);
  // After a successful free the queue no longer knows the buffer, so the second attempt gets a
  // different error from the one for a queued buffer.
  EXPECT_EQ(rig.queue->freeBuffer(rig.buffers[1]), host::kAudioQueueErr_InvalidBuffer);
  EXPECT_EQ(
      rig.queue->addPropertyListener(host::fourCC("aqvl"), [](AudioQueue&, host::AudioQueuePropertyID) {}),
      host::kAudioQueueErr_InvalidProperty);
  // Values above full volume are clamped to 1 rather than refused.
  rig.queue->setVolume(1.5f);
  EXPECT_EQ(rig.queue->volume(), 1.0f);
  rig.queue->setVolume(0.3f);
  EXPECT_FLOAT_EQ(rig.queue->volume(), 0.3f);

  int32_t status = 0;
  auto f = mono16(22050);
  f.mFormatID = host::fourCC("aac ");
  EXPECT_FALSE(AudioQueue::newOutput(f, nullptr, AudioQueueSink::Manual, &status));
  EXPECT_EQ(status, host::kAudioQueueErr_InvalidParameter);
  f = mono16(22050);
  // Packed 24-bit mono takes 3 bytes a frame, and the frame and packet sizes are changed along
  // with the width to keep the format consistent. The limit belongs to the sink: Manual accepts
  // this format and OpenAL does not.
  f.mBitsPerChannel = 24;
  f.mBytesPerFrame = f.mBytesPerPacket = 3;
  EXPECT_TRUE(AudioQueue::newOutput(f, nullptr, AudioQueueSink::Manual));
  EXPECT_FALSE(AudioQueue::newOutput(f, nullptr, AudioQueueSink::OpenAL, &status))
      << "OpenAL takes 8 or 16 bits";
  f = mono16(22050);
  f.mBitsPerChannel = 8;
  f.mBytesPerFrame = f.mBytesPerPacket = 1;
  EXPECT_FALSE(AudioQueue::newOutput(f, nullptr, AudioQueueSink::OpenAL))
      << "OpenAL's 8-bit samples are unsigned";
  // Replacing the flags drops the signed bit and leaves the 8-bit layout otherwise the same, which
  // is enough for OpenAL to take it.
  f.mFormatFlags = host::kAudioFormatFlagIsPacked;
  EXPECT_TRUE(AudioQueue::newOutput(f, nullptr, AudioQueueSink::OpenAL));
}

TEST(AudioQueueTest, DisposingFromItsOwnCallbackIsSafe) {
  std::unique_ptr<AudioQueue> queue;
  std::atomic<int> calls{0};
  queue = AudioQueue::newOutput(
      mono16(1000),
      [&](AudioQueue& q, AudioQueueBufferRef) {
        ++calls;
        // Disposes the queue while it is still inside the callback that was handed it.
        q.dispose();
      },
      AudioQueueSink::Manual);
  AudioQueueBufferRef b;
  ASSERT_EQ(queue->allocateBuffer(100, &b), 0);
  b->mAudioDataByteSize = 100;
  queue->enqueueBuffer(b);
  queue->start();
  EXPECT_TRUE(queue->consumeBuffer());
  EXPECT_EQ(calls.load(), 1);
  // The disposed queue object still exists until the reset below, so calls on it must answer with
  // an error.
  EXPECT_EQ(queue->start(), host::kAudioQueueErr_DisposalPending);
  queue.reset();
}

class AudioQueueClockTest : public testsupport::VirtualLoopTest {};

TEST_F(AudioQueueClockTest, DisposingUnderTheAudioLockEndsACallbackThatStopsTheQueue) {
  // The closer holds the audio lock and disposes while the callback stops the queue at once
  // (which wants that lock): the dispose must end the callback's wait instead of deadlocking.
  std::atomic<bool> inCallback{false};
  // Starts at 1 so that a stop that never returned cannot be mistaken for one that succeeded with
  // 0.
  std::atomic<int32_t> stopResult{1};
  auto queue = AudioQueue::newOutput(
      mono16(1000),
      [&](AudioQueue& q, AudioQueueBufferRef) {
        // Set before stop, which is expected to block, so the test can tell that the callback has
        // been entered.
        inCallback = true;
        stopResult = q.stop(true);
      },
      AudioQueueSink::Clock);
  AudioQueueBufferRef b;
  ASSERT_EQ(queue->allocateBuffer(100, &b), 0);
  b->mAudioDataByteSize = 100;
  queue->enqueueBuffer(b);
  // Taken before start, so the callback cannot get the lock at any point. It is recursive, so this
  // thread's own calls on the queue can still take it.
  host::AudioLockGuard closer;
  queue->start();
  // 50 frames at 1000 Hz last 50 ms, so 60 ms carries playback past the end of the buffer.
  clock().advance(std::chrono::milliseconds(60));
  // Measured in real time: the virtual clock moves only when the test advances it and could not
  // end this wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!inCallback && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(inCallback);
  // Runs with the lock still held. The callback's stop must have returned by the time this does,
  // because its result is read next.
  queue.reset();
  EXPECT_EQ(stopResult.load(), host::kAudioQueueErr_DisposalPending);
}

TEST_F(AudioQueueClockTest, ClockSinkPlaysEachBufferForItsDuration) {
  QueueRig rig(AudioQueueSink::Clock);  // 50 frames at 1000 Hz: 50 ms a buffer
  rig.enqueueAll();
  rig.queue->start();
  ASSERT_TRUE(rig.recorder.waitFor(1));
  // One millisecond short of the buffer's end. The real sleep that follows gives the sink's thread
  // time to report too early if it is going to.
  clock().advance(std::chrono::milliseconds(49));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(rig.recorder.events(), (Events{"run1"}));
  clock().advance(std::chrono::milliseconds(2));
  ASSERT_TRUE(rig.recorder.waitFor(2));
  clock().advance(std::chrono::milliseconds(25));
  double t = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline && rig.queue->getCurrentTime(&t) == 0 && t < 75.5)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // 49 + 2 + 25 = 76 ms at 1000 Hz is frame 76. The time is polled because the sink may take a
  // moment to follow the advanced clock.
  EXPECT_NEAR(t, 76, 1);
  // Paused time does not count.
  rig.queue->pause();
  clock().advance(std::chrono::seconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(rig.recorder.events(), (Events{"run1", "a"}));
  rig.queue->start();
  rig.queue->stop(false);
  // The three buffers last 150 ms and 76 have passed, so 74 more reach the end exactly. If the
  // paused second had counted, the queue would have ended earlier.
  clock().advance(std::chrono::milliseconds(74));
  ASSERT_TRUE(rig.recorder.waitFor(5));
  EXPECT_EQ(rig.recorder.events(), (Events{"run1", "a", "b", "c", "run0"}));
}

TEST(AudioQueueOpenALTest, StreamsThroughTheCurrentContext) {
  // The loopback device has the queue's own rate and makes sound only when render asks for it, so
  // the test controls how fast playback goes.
  auto device = host::OpenALDevice::openLoopback(22050, 1);
  ASSERT_TRUE(device);
  Recorder recorder;
  std::vector<AudioQueueBufferRef> buffers(2);
  auto queue = AudioQueue::newOutput(
      mono16(22050), [&](AudioQueue&, AudioQueueBufferRef b) { recorder.add(b == buffers[0] ? "a" : "b"); });
  ASSERT_TRUE(queue);
  for (auto& b : buffers) {
    ASSERT_EQ(queue->allocateBuffer(4410, &b), 0);  // 2205 frames: 0.1 s
    auto* s = static_cast<int16_t*>(b->mAudioData);
    // A sine peaking at 12000; 0.125 radians a sample is about 439 Hz at this rate.
    for (int i = 0; i < 2205; ++i) s[i] = static_cast<int16_t>(12000 * std::sin(i * 0.125));
    b->mAudioDataByteSize = 4410;
    ASSERT_EQ(queue->enqueueBuffer(b), 0);
  }
  queue->start();
  int loudest = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Rendering consumes the queued samples, and the short sleep lets the queue notice the finished
  // buffers and call back. The deadline ends the loop if it does not.
  while (recorder.events().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    for (int16_t s : device->render(256)) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(recorder.events(), (Events{"a", "b"}));
  EXPECT_GT(loudest, 4000);
  double t = 0;
  ASSERT_EQ(queue->getCurrentTime(&t), 0);
  // Both buffers have played, and 2 * 2205 is 4410 frames.
  EXPECT_GE(t, 4410);
  queue->stop(true);
  int after = 0;
  // The first 512 frames after the stop are thrown away, so a short tail does not count against
  // the silence measured next.
  device->render(512);
  for (int16_t s : device->render(4410)) after = std::max(after, std::abs(static_cast<int>(s)));
  EXPECT_LE(after, 2);
  queue.reset();
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace

namespace {

// A music file streamed from disk the way a player does it: three buffers refilled from
// the queue's callback, one rewind at the end of the file, then a play-out stop.
TEST(AudioQueueOpenALTest, StreamsAFileWithOneLoopAndPlaysOut) {
  testsupport::TempDir dir;
  ASSERT_TRUE(soundgen::writeStandardSet(dir.path().string()));
  auto file = host::AudioFile::open((dir / "music_s16_stereo.caf").string());
  ASSERT_TRUE(file);
  auto device = host::OpenALDevice::openLoopback(22050, 2);
  ASSERT_TRUE(device);

  const uint32_t packetsPerBuffer = 2205;
  // The counters are atomic because fill runs on this thread before the start and from the queue's
  // callback afterwards.
  std::atomic<int64_t> nextPacket{0};
  std::atomic<int> loopsLeft{1};
  std::atomic<int64_t> packetsEnqueued{0};
  std::atomic<bool> ended{false};  // the buffers still queued then play out without refills
  Recorder recorder;
  // Fills the buffer from the file; at the end rewinds once, then lets the queue play out.
  auto fill = [&](AudioQueue& q, AudioQueueBufferRef b, bool fromCallback) {
    if (ended) return;
    // Two attempts are enough: the first may find the end of the file and rewind, and the second
    // then reads from packet 0.
    for (int attempt = 0; attempt < 2; ++attempt) {
      uint32_t bytes = 0;
      const int64_t n = file->readPackets(nextPacket, packetsPerBuffer, b->mAudioData, &bytes);
      if (n > 0) {
        // The last read of a pass may be short, so the size comes from what was read, not from the
        // capacity.
        b->mAudioDataByteSize = bytes;
        nextPacket += n;
        packetsEnqueued += n;
        EXPECT_EQ(q.enqueueBuffer(b), 0);
        return;
      }
      // The test uses the value before the decrement. At the first end it sees 1 and rewinds; at
      // the second it sees 0 and leaves the loop.
      if (loopsLeft-- <= 0) break;
      nextPacket = 0;
    }
    // The exchange lets one callback alone record "end" and stop the queue, though other buffers
    // still come back later. During the first fill the queue has not started, so nothing is
    // stopped then.
    if (fromCallback && !ended.exchange(true)) {
      recorder.add("end");
      q.flush();
      q.stop(false);
    }
  };
  auto queue = AudioQueue::newOutput(file->dataFormat(),
                                     [&](AudioQueue& q, AudioQueueBufferRef b) { fill(q, b, true); });
  ASSERT_TRUE(queue);
  queue->addPropertyListener(host::kAudioQueueProperty_IsRunning,
                             [&](AudioQueue& q, host::AudioQueuePropertyID) {
                               uint32_t running = 0;
                               q.getIsRunning(&running);
                               recorder.add("run" + std::to_string(running));
                             });
  for (int i = 0; i < 3; ++i) {
    AudioQueueBufferRef b = nullptr;
    // 2205 packets of 4 bytes, 16-bit stereo, make 8820 bytes.
    ASSERT_EQ(queue->allocateBuffer(packetsPerBuffer * file->dataFormat().mBytesPerPacket, &b), 0);
    fill(*queue, b, false);
  }
  ASSERT_EQ(queue->prime(1), 0);
  ASSERT_EQ(queue->start(), 0);
  int loudest = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (recorder.events().size() < 3 && std::chrono::steady_clock::now() < deadline) {
    for (int16_t s : device->render(1024)) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(recorder.events(), (Events{"run1", "end", "run0"}));
  // One rewind means the file is queued exactly twice; a packet lost or repeated at the seam would
  // change the sum.
  EXPECT_EQ(packetsEnqueued.load(), 2 * static_cast<int64_t>(file->audioDataPacketCount()));
  EXPECT_GT(loudest, 8000);
  queue.reset();
}

}  // namespace
