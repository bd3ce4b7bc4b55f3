// A music stream as the players run it: three buffers refilled from the queue's callback
// and streamed through OpenAL. Once the queue is warm, its thread's steady polls and
// callbacks allocate nothing.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "../host/audio/PcmFormats.h"
#include "AllocationCounter.h"
#include "host/audio/AudioQueue.h"
#include "host/audio/OpenALDevice.h"

namespace {

using host::AudioQueue;
using host::AudioQueueBufferRef;

TEST(AudioQueueAllocation, AWarmStreamAllocatesNothingOnTheQueuesThread) {
  auto device = host::OpenALDevice::openLoopback(22050, 1);
  ASSERT_TRUE(device);
  const host::AudioStreamBasicDescription f = pcmformats::mono16(22050);

  // The queue's thread reads its own count at the callbacks it makes.
  constexpr int kWarm = 100, kLast = 700;
  std::atomic<int> callbacks{0};
  std::atomic<int64_t> atWarm{-1}, atLast{-1};
  auto queue = AudioQueue::newOutput(f, [&](AudioQueue& q, AudioQueueBufferRef b) {
    const int n = ++callbacks;
    if (n == kWarm) atWarm = alloccount::threadAllocations();
    if (n == kLast) atLast = alloccount::threadAllocations();
    b->mAudioDataByteSize = 220;  // 110 frames: 5 ms
    q.enqueueBuffer(b);
  });
  ASSERT_TRUE(queue);
  std::array<AudioQueueBufferRef, 3> buffers{};
  for (auto& b : buffers) {
    ASSERT_EQ(queue->allocateBuffer(220, &b), 0);
    b->mAudioDataByteSize = 220;
    ASSERT_EQ(queue->enqueueBuffer(b), 0);
  }
  queue->start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (atLast < 0 && std::chrono::steady_clock::now() < deadline) {
    device->render(110);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  queue->stop(true);
  ASSERT_GE(atLast.load(), 0) << callbacks << " callbacks in a minute";
  EXPECT_EQ(atLast - atWarm, 0) << "allocations on the queue's thread over " << kLast - kWarm << " buffers";
}

}  // namespace
