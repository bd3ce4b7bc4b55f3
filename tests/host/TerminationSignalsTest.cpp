#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/foundation/RunLoop.h"
#include "host/foundation/TerminationSignals.h"

namespace {

TEST(TerminationSignals, SigtermStopsTheLoopOnItsThread) {
  host::RunLoop& loop = host::RunLoop::resetMain();
  host::TerminationSignals signals(loop);
  bool ticked = false;
  loop.scheduleTimer(std::chrono::milliseconds(5), false, [&](host::Timer&) {
    ticked = true;
    ::kill(::getpid(), SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  loop.runUntil(nullptr, std::chrono::seconds(10));
  EXPECT_TRUE(ticked);
  EXPECT_EQ(signals.received(), SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A program's own ending (the game saves before the loop stops) runs in place of the
// plain stop, on the loop's thread.
TEST(TerminationSignals, ASignalRunsTheProgramsOwnEndingOnTheLoopsThread) {
  host::RunLoop& loop = host::RunLoop::resetMain();
  std::thread::id endedOn;
  int endings = 0;
  host::TerminationSignals signals(loop, [&] {
    ++endings;
    endedOn = std::this_thread::get_id();
    loop.stop();
  });
  loop.scheduleTimer(std::chrono::milliseconds(5), false, [&](host::Timer&) { ::kill(::getpid(), SIGINT); });
  loop.runUntil(nullptr, std::chrono::seconds(10));
  EXPECT_EQ(signals.received(), SIGINT);
  EXPECT_EQ(endings, 1);
  EXPECT_EQ(endedOn, std::this_thread::get_id());
}

TEST(TerminationSignals, EndsQuietlyWithoutASignal) {
  host::RunLoop& loop = host::RunLoop::resetMain();
  // The destructor wakes its waiter with a SIGTERM of its own: the process must live on.
  {
    host::TerminationSignals signals(loop);
    loop.runFor(std::chrono::milliseconds(10));
    EXPECT_EQ(signals.received(), 0);
  }
  bool ran = false;
  loop.performOnMain([&] { ran = true; });
  loop.runPending();
  EXPECT_TRUE(ran);
}

}  // namespace
