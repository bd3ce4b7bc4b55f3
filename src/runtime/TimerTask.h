#pragma once
// A task run by a Timer on the main run loop. A task ends its repetition by cancelling
// itself during run.
#include "runtime/Object.h"

namespace midp {

class TimerTask : public Runnable {
 public:
  TimerTask() = default;
  ~TimerTask() override = default;

  // The default marks the task as executed; subclasses do their work here.
  void run() override { executed_ = true; }
  Class* getClass() override;

  // False when already cancelled; otherwise cancels and answers true unless the task
  // has run (the default run).
  bool cancel();
  bool isCancelled() const { return cancelled_; }

 private:
  bool executed_ = false;
  bool cancelled_ = false;
};

}  // namespace midp
