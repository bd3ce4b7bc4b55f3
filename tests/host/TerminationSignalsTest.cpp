#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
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

// A second signal while the ending is under way (the game writing its save) is the same
// request: the ending runs once and the process ends as for one signal, not killed by the
// second once the waiter has gone. Both orders of the two signals, in a process of its own.
TEST(TerminationSignals, ASecondSignalDuringTheEndingLeavesTheProcessToEndWell) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& [first, second] : {std::pair{SIGTERM, SIGTERM}, std::pair{SIGTERM, SIGINT}, std::pair{SIGINT, SIGTERM}}) {
    SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
    EXPECT_EXIT(
        {
          host::RunLoop& loop = host::RunLoop::resetMain();
          int endings = 0;
          {
            host::TerminationSignals signals(loop, [&, second = second] {
              ++endings;
              ::kill(::getpid(), second);
              // The save takes a while; the second signal comes in its middle.
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
              loop.stop();
            });
            loop.scheduleTimer(std::chrono::milliseconds(5), false,
                               [first = first](host::Timer&) { ::kill(::getpid(), first); });
            loop.runUntil(nullptr, std::chrono::seconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          std::exit(endings == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
  }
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
