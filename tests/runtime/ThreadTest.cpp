#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/Thread.h"
#include "runtime/ThreadImplIPhone.h"

namespace {

using midp::ReferenceCountedPointer;
using midp::Runnable;
using midp::Thread;

// Blocks its run until released, and records the thread it ran on.
class GateRunnable : public Runnable {
 public:
  midp::Class* getClass() override { return nullptr; }
  void run() override {
    ranOn = std::this_thread::get_id();
    started = true;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    ++runs;
  }
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  std::thread::id ranOn;
};

bool waitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag.load();
}

TEST(ThreadTest, RunsTargetOnAnotherThreadAndJoinReturnsWhenRunEnds) {
  ReferenceCountedPointer<GateRunnable> target(new GateRunnable());
  ReferenceCountedPointer<Thread> t(new Thread(target));
  EXPECT_FALSE(t->isAlive());
  ASSERT_TRUE(t->start());
  EXPECT_TRUE(t->isAlive());
  ASSERT_TRUE(waitFor(target->started));
  EXPECT_NE(target->ranOn, std::this_thread::get_id());
  EXPECT_TRUE(t->isAlive());  // still inside run

  target->release = true;
  auto before = std::chrono::steady_clock::now();
  t->join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_FALSE(t->isAlive());
  EXPECT_EQ(target->runs.load(), 1);
  // A finished thread joins at once, and is not started twice.
  t->join();
  EXPECT_FALSE(t->start());
  EXPECT_EQ(target->runs.load(), 1);
}

TEST(ThreadTest, OwnerMayDropTheThreadRightAfterStart) {
  ReferenceCountedPointer<GateRunnable> target(new GateRunnable());
  {
    ReferenceCountedPointer<Thread> t(new Thread(target));
    ASSERT_TRUE(t->start());
  }  // the thread's own reference keeps it alive
  ASSERT_TRUE(waitFor(target->started));
  int before = target->getRefCount();
  target->release = true;
  // The Thread goes when run returns and drops the target's reference with it.
  for (int i = 0; i < 5000 && target->getRefCount() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(target->runs.load(), 1);
  EXPECT_EQ(target->getRefCount(), 1);
}

// Counts its runs; the Threads that run it are held by nobody.
class CountingRunnable : public Runnable {
 public:
  midp::Class* getClass() override { return nullptr; }
  void run() override { runs.fetch_add(1); }
  std::atomic<int> runs{0};
};

TEST(ThreadTest, AThreadNobodyHoldsRunsAndGoesWithoutTouchingFreedMemory) {
  ReferenceCountedPointer<CountingRunnable> target(new CountingRunnable());
  constexpr int kThreads = 2000;
  for (int i = 0; i < kThreads; ++i) ASSERT_TRUE((new Thread(target))->start());
  // Each finished Thread is deleted and gives back its reference to the target.
  for (int i = 0; i < 10000 && (target->runs.load() < kThreads || target->getRefCount() > 1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(target->runs.load(), kThreads);
  EXPECT_EQ(target->getRefCount(), 1);
}

class CountingThread : public Thread {
 public:
  CountingThread() = default;
  void run() override { count.fetch_add(7); }
  std::atomic<int> count{0};
};

TEST(ThreadTest, SubclassRunsItsOwnRun) {
  ReferenceCountedPointer<CountingThread> t(new CountingThread());
  ASSERT_TRUE(t->start());
  t->join();
  EXPECT_EQ(t->count.load(), 7);
}

TEST(ThreadTest, FailedNativeCreationIsReportedAndJoinReturns) {
  ReferenceCountedPointer<GateRunnable> target(new GateRunnable());
  ReferenceCountedPointer<Thread> t(new Thread(target));
  midp::ThreadImplIPhone::setCreationFailsForTesting(true);
  bool started = t->start();
  midp::ThreadImplIPhone::setCreationFailsForTesting(false);
  EXPECT_FALSE(started);
  EXPECT_FALSE(t->isAlive());
  auto before = std::chrono::steady_clock::now();
  t->join();  // must not wait for a thread that never existed
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_FALSE(target->started.load());
  EXPECT_EQ(t->getRefCount(), 1);  // the entry's reference was given back
}

TEST(ThreadTest, SleepAndYieldSleepInMilliseconds) {
  auto t0 = std::chrono::steady_clock::now();
  Thread::sleep(0);
  Thread::sleep(-5);
  auto t1 = std::chrono::steady_clock::now();
  Thread::yield();
  auto t2 = std::chrono::steady_clock::now();
  Thread::sleep(20);
  auto t3 = std::chrono::steady_clock::now();
  EXPECT_LT(t1 - t0, std::chrono::milliseconds(50));  // no sleep at all (generous for loaded machines)
  EXPECT_GE(t2 - t1, std::chrono::milliseconds(1));
  EXPECT_GE(t3 - t2, std::chrono::milliseconds(20));
}

}  // namespace
