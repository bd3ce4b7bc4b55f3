#pragma once
// Runs a runtime Timer's task on the main run loop. Lives while its run-loop timer is
// scheduled: the run-loop timer holds it, and it lets the Timer go (and out of the
// runtime's timer list) when the task ends or the run loop drops the timer.
#include <cstdint>
#include <memory>

#include "host/foundation/RunLoop.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/Timer.h"

namespace midp {

class CocoaTimer : public std::enable_shared_from_this<CocoaTimer> {
 public:
  CocoaTimer() = default;
  ~CocoaTimer();
  CocoaTimer(const CocoaTimer&) = delete;
  CocoaTimer& operator=(const CocoaTimer&) = delete;

  // Drops the held Timer (and takes it out of the runtime's list), then holds t (may be null).
  void setTimer(Timer* t);
  // Repeats every period ms; the first run comes one period after scheduling (the delay is
  // not used).
  void schedule(Timer* t, int32_t delay, int32_t period);
  // Runs once after delay ms, then cancels the Timer.
  void scheduleOnce(Timer* t, int32_t delay);
  // One firing: runs the task unless it is cancelled; a task that is (or becomes)
  // cancelled ends the timer. A Timer without a task does nothing and keeps firing.
  void run();

  double getRunInterval() const { return runInterval_; }
  bool isOnceOnly() const { return onceOnly_; }
  Timer* getTimer() const { return timer_.get(); }

 private:
  void start(bool repeats);
  void finish();

  std::weak_ptr<host::Timer> runTimer_;
  double runInterval_ = 1.0 / 60.0;
  ReferenceCountedPointer<Timer> timer_;
  bool onceOnly_ = false;
};

}  // namespace midp
