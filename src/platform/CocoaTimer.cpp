/*
 * Drives a Timer's task from a main run-loop timer. Scheduling stores the Timer first and then
 * starts the run-loop timer, whose callback runs the task and ends everything once the task is
 * cancelled.
 */
#include "platform/CocoaTimer.h"

#include <chrono>

#include "runtime/Runtime.h"

namespace midp {

CocoaTimer::~CocoaTimer() {
  setTimer(nullptr);
  if (auto t = runTimer_.lock()) t->invalidate();
}

void CocoaTimer::setTimer(Timer* t) {
  // Held before the old Timer is let go, so passing the Timer already held does not lose it.
  ReferenceCountedPointer<Timer> next(t);
  if (timer_) {
    if (Runtime* runtime = Runtime::getRuntime()) runtime->removeTimer(timer_);
    timer_ = nullptr;
  }
  timer_ = next;
}

void CocoaTimer::schedule(Timer* t, int32_t /*delay*/, int32_t period) {
  setTimer(t);
  onceOnly_ = false;
  runInterval_ = period / 1000.0;
  start(true);
}

void CocoaTimer::scheduleOnce(Timer* t, int32_t delay) {
  setTimer(t);
  onceOnly_ = true;
  runInterval_ = delay / 1000.0;
  start(false);
}

void CocoaTimer::start(bool repeats) {
  // Rescheduling ends the earlier run-loop timer, so one object never fires from two.
  if (auto old = runTimer_.lock()) old->invalidate();
  auto interval = std::chrono::duration_cast<host::Duration>(std::chrono::duration<double>(runInterval_));
  // The run-loop timer's callback holds this object for as long as the timer is scheduled.
  std::shared_ptr<CocoaTimer> self = shared_from_this();
  runTimer_ = host::RunLoop::main().scheduleTimer(interval, repeats, [self](host::Timer&) { self->run(); });
}

void CocoaTimer::run() {
  // The task may replace or drop timer_ while it runs; this local hold keeps the Timer usable
  // until the firing ends.
  ReferenceCountedPointer<Timer> timer = timer_;
  if (!timer) return;
  ReferenceCountedPointer<TimerTask> task(timer->getTask());
  if (!task) return;
  if (!task->isCancelled()) {
    task->run();
    if (onceOnly_) timer->cancel();
    if (task->isCancelled()) finish();
  } else {
    finish();
  }
}

void CocoaTimer::finish() {
  setTimer(nullptr);
  if (auto t = runTimer_.lock()) t->invalidate();
}

}  // namespace midp
