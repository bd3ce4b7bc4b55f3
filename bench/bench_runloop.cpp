// Cost of the run loop's timer machinery: scheduling and firing on a virtual clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"

static void BM_RunLoopFireRepeatingTimers(benchmark::State& state) {
  auto clock = std::make_shared<host::VirtualClock>();
  auto previous = host::setClock(clock);
  host::RunLoop& loop = host::RunLoop::resetMain();
  int64_t fired = 0;
  // Periods run from 16 to 22 ms, so 32 timers share seven periods and some fall due together.
  for (int i = 0; i < state.range(0); ++i)
    loop.scheduleTimer(std::chrono::milliseconds(16 + i % 7), true, [&](host::Timer&) { ++fired; });
  for (auto _ : state) loop.runFor(std::chrono::milliseconds(1000));
  state.SetItemsProcessed(fired);
  // The callbacks hold fired by reference, so the loop is reset while that local still exists;
  // then the earlier clock goes back.
  host::RunLoop::resetMain();
  host::setClock(previous);
}
BENCHMARK(BM_RunLoopFireRepeatingTimers)->Arg(1)->Arg(32);
