#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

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
