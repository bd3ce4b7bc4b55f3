#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/Sanitizers.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

class RunLoopTest : public testsupport::VirtualLoopTest {
 protected:
  // Waits in real time (at most a minute) until another thread has set the flag.
  static void waitForWorker(const std::atomic<bool>& flag) {
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!flag.load() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(flag.load()) << "the worker thread never ran";
  }
};

TEST_F(RunLoopTest, RepeatingTimerFiresOnePeriodAfterSchedulingAndEveryPeriod) {
  std::vector<int64_t> fired;
  loop().scheduleTimer(16ms, true, [&](host::Timer&) { fired.push_back(clock().nowMs()); });
  advanceMs(1000);
  ASSERT_EQ(fired.size(), 62u);
  EXPECT_EQ(fired.front(), 16);
  EXPECT_EQ(fired.back(), 992);
  for (size_t i = 1; i < fired.size(); ++i) EXPECT_EQ(fired[i] - fired[i - 1], 16);
}

TEST_F(RunLoopTest, TimerInvalidatedFromItsCallbackDoesNotFireAgain) {
  int count = 0;
  auto t = loop().scheduleTimer(10ms, true, [&](host::Timer& self) {
    if (++count == 3) self.invalidate();
  });
  advanceMs(500);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(t->isValid());
  EXPECT_EQ(loop().activeTimerCount(), 0u);
}

TEST_F(RunLoopTest, OneShotFiresOnceAtItsTimeAndNeverBefore) {
  int count = 0;
  int64_t at = -1;
  loop().scheduleTimer(40s, false, [&](host::Timer&) {
    ++count;
    at = clock().nowMs();
  });
  advanceMs(39999);
  EXPECT_EQ(count, 0);
  advanceMs(1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(at, 40000);
  advanceMs(100000);
  EXPECT_EQ(count, 1);
}

TEST_F(RunLoopTest, TimersDueTogetherFireInTimeThenSchedulingOrder) {
  std::vector<std::string> order;
  loop().scheduleTimer(30ms, false, [&](host::Timer&) { order.push_back("c30"); });
  loop().scheduleTimer(20ms, false, [&](host::Timer&) { order.push_back("a20"); });
  loop().scheduleTimer(20ms, false, [&](host::Timer&) { order.push_back("b20"); });
  advanceMs(100);
  EXPECT_EQ(order, (std::vector<std::string>{"a20", "b20", "c30"}));
}

TEST_F(RunLoopTest, PerformOnMainFromAnotherThreadRunsOnTheLoopThread) {
  std::thread::id ranOn;
  std::atomic<bool> done{false}, posted{false};
  std::thread worker([&] {
    loop().performOnMain([&] {
      ranOn = std::this_thread::get_id();
      done = true;
    });
    posted = true;
  });
  // A virtual loop waits only a second of real quiet for other threads before its clock
  // jumps; on a busy machine the worker may not even have started by then.
  waitForWorker(posted);
  EXPECT_TRUE(loop().runUntil([&] { return done.load(); }, 10s));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(loop().isMainThread());
}

TEST_F(RunLoopTest, PerformOnMainWaitingBlocksTheCallerUntilDone) {
  std::atomic<int> value{0};
  std::atomic<bool> workerSaw{false}, posting{false};
  std::thread worker([&] {
    posting = true;
    loop().performOnMain([&] { value = 7; }, true);
    workerSaw = value.load() == 7;
  });
  waitForWorker(posting);
  EXPECT_TRUE(loop().runUntil([&] { return value.load() == 7; }, 10s));
  worker.join();
  EXPECT_TRUE(workerSaw);
}

TEST_F(RunLoopTest, CancelledPerformAfterDelayNeverRuns) {
  int ran = 0, kept = 0;
  auto id = loop().performAfterDelay(100ms, [&] { ++ran; });
  loop().performAfterDelay(100ms, [&] { ++kept; });
  advanceMs(50);
  EXPECT_TRUE(loop().cancelPerform(id));
  EXPECT_FALSE(loop().cancelPerform(id));
  advanceMs(1000);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(kept, 1);
}

TEST_F(RunLoopTest, RunUntilStopsAtPredicateOrDeadline) {
  int ticks = 0;
  loop().scheduleTimer(100ms, true, [&](host::Timer&) { ++ticks; });
  EXPECT_TRUE(loop().runUntil([&] { return ticks == 5; }, 10s));
  EXPECT_EQ(clock().nowMs(), 500);
  EXPECT_FALSE(loop().runUntil([&] { return ticks == 100; }, 250ms));
  EXPECT_EQ(clock().nowMs(), 750);
  EXPECT_EQ(ticks, 7);
}

TEST(RunLoopRealClock, TimerFiresOnTheSystemClock) {
  host::RunLoop loop;
  int fired = 0;
  loop.scheduleTimer(5ms, true, [&](host::Timer& t) {
    if (++fired == 3) t.invalidate();
  });
  EXPECT_TRUE(loop.runUntil([&] { return fired == 3; }, 5s));
}

// Worker threads may still read the process clock while the program exits (an audio
// queue's worker started just before the end, which nothing joins): the clock outlives
// the statics' destruction. Each child exits with a thread taking the clock over and
// over; a child whose exit read a destroyed clock fails (the sanitizer's report) or hangs
// (that report waiting for the leak check's lock), and is ended after a minute.
TEST(ProcessClock, AThreadReadingTheClockWhileTheProcessExitsFindsItWhole) {
#if defined(ZIBS_THREAD_SANITIZER)
  GTEST_SKIP() << "the thread sanitizer does not support threads started after a fork of a process with threads; "
                  "the freed clock is the address sanitizer's to find";
#endif
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    if (child == 0) {
      static std::atomic<bool> reading{false};
      std::thread([] {
        for (;;) {
          const std::shared_ptr<host::Clock> clock = host::clockPtr();
          if (clock->nowNs() < 0) ::_exit(3);
          reading.store(true);
        }
      }).detach();
      while (!reading.load()) std::this_thread::yield();
      std::exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the exit hung";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
  }
}

}  // namespace
