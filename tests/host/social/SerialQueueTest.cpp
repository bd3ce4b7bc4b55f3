/*
 * Checks that queued jobs run one after another off the main thread, and that the results they
 * post are delivered when the main loop runs. The first test counts overlapping jobs and compares
 * the order of results. The second holds a job open while the queue is stopped, then checks that
 * waiting jobs, the late result and new jobs are all dropped.
 */
#include "host/foundation/SerialQueue.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

class SerialQueueTest : public testsupport::VirtualLoopTest {};

TEST_F(SerialQueueTest, RunsOneAtATimeInOrderAndPostsResultsToTheMainThread) {
  host::SerialQueue queue(&loop());
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  std::vector<int> results;  // touched on the main thread only
  std::vector<bool> onMain;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(queue.add([&, i] {
      const int now = ++running;
      mostAtOnce = std::max(mostAtOnce.load(), now);
      // Keeps each job open long enough for a second one to overlap it if the queue allowed that.
      std::this_thread::sleep_for(2ms);
      --running;
      queue.postToMain([&, i] {
        results.push_back(i);
        onMain.push_back(loop().isMainThread());
      });
    }));
  }
  // Nothing reaches the main thread before the loop runs.
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(loop().runUntil([&] { return results.size() == 6; }, 10s));
  EXPECT_EQ(results, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(onMain, std::vector<bool>(6, true));
  EXPECT_EQ(mostAtOnce.load(), 1);
}

TEST_F(SerialQueueTest, StopDropsWaitingWorkAndLateResultsAndRefusesMore) {
  host::SerialQueue queue(&loop());
  std::atomic<bool> release{false};
  std::atomic<int> ran{0};
  int delivered = 0;
  queue.add([&] {
    ++ran;
    while (!release) std::this_thread::sleep_for(1ms);
    queue.postToMain([&] { ++delivered; });
  });
  for (int i = 0; i < 3; ++i) queue.add([&] { ++ran; });
  while (ran == 0) std::this_thread::sleep_for(1ms);
  // stop() blocks this thread until the held job ends, so another thread has to release it.
  std::thread releaser([&] {
    std::this_thread::sleep_for(20ms);
    release = true;
  });
  queue.stop();  // waits for the running operation
  releaser.join();
  EXPECT_TRUE(queue.isStopped());
  EXPECT_FALSE(queue.add([&] { ++ran; }));
  // Gives the result posted by the held job a chance to arrive, so that a zero count means it was
  // dropped.
  loop().runPending();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(queue.pendingCount(), 0u);
  queue.stop();  // idempotent
}

}  // namespace
