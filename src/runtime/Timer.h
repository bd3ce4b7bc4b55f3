#pragma once
// A timer holds one task and hands itself to the runtime, which runs the task on the main
// run loop every period; the first run comes one period after scheduling.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/TimerTask.h"

namespace midp {

class Timer : public Object {
 public:
  Timer() = default;
  ~Timer() override = default;

  Class* getClass() override;

  // Holds task in place of the previous one and asks the runtime to run it every period.
  // Without a runtime nothing is scheduled (logged).
  void schedule(TimerTask* task, int64_t delay, int64_t period);
  // Detaches the task (later firings do nothing) and cancels it.
  void cancel();
  // The task, no reference taken; read at each firing.
  TimerTask* getTask() const { return task_.get(); }
  int64_t getDelay() const { return delay_; }
  int64_t getPeriod() const { return period_; }

 private:
  ReferenceCountedPointer<TimerTask> task_;
  int64_t delay_ = 0;
  int64_t period_ = 0;
};

}  // namespace midp
