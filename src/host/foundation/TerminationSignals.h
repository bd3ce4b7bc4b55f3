#pragma once
// Ends a run loop cleanly on SIGINT or SIGTERM: the signals are blocked in every thread
// and a small thread waits for them, then runs the ending on the loop's own thread (by
// default the loop stops; a program may end its own way, saving first). The ending runs
// once: later signals are taken and logged while it goes on.
// Make it on the main thread before any other thread starts, so they inherit the mask.
#include <signal.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "host/foundation/RunLoop.h"

namespace host {

class TerminationSignals {
 public:
  explicit TerminationSignals(RunLoop& loop, std::function<void()> ending = {});
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The signal that stopped the loop, or 0.
  int received() const { return received_.load(); }

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> received_{0};
  sigset_t previousMask_;
  std::thread waiter_;
};

}  // namespace host
