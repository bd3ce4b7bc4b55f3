/*
 * Passes a timer and its clamped times to the runtime, while the fields keep the full 64-bit
 * values.
 */
#include "runtime/Timer.h"

#include <algorithm>
#include <limits>

#include "host/foundation/Log.h"
#include "runtime/Runtime.h"

namespace midp {
namespace {
// Clamps instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int32_t timerMillis(int64_t ms) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

Class* Timer::getClass() {
  return new NamedClass("java.util.Timer", []() -> Object* { return new Timer(); });
}

void Timer::schedule(TimerTask* task, int64_t delay, int64_t period) {
  task_ = task;
  delay_ = delay;
  period_ = period;
  Runtime* runtime = Runtime::getRuntime();
  if (!runtime) {
    ZLOG_WARN("Timer: no runtime to schedule on");
    return;
  }
  runtime->schedule(this, timerMillis(delay), timerMillis(period));
}

void Timer::cancel() {
  // The field may hold the last reference, so this one keeps the task alive through its cancel.
  ReferenceCountedPointer<TimerTask> task = task_;
  task_ = nullptr;
  if (task) task->cancel();
}

}  // namespace midp
