#pragma once
// The two drivers of the frame loop: a timer task on the main run loop every 16 ms, or,
// on device model 3, a thread of its own that runs frames paced to the same period.
#include <atomic>
#include <cstdint>

#include "runtime/ReferenceCountedPointer.h"
#include "runtime/Thread.h"
#include "runtime/TimerTask.h"

class AppEngine;

class FrameTimerTask : public midp::TimerTask {
 public:
  explicit FrameTimerTask(AppEngine* engine);
  midp::Class* getClass() override;
  void run() override;

 private:
  int64_t lastTime;
  midp::ReferenceCountedPointer<AppEngine> engine;
};

class FrameThread : public midp::Thread {
 public:
  explicit FrameThread(AppEngine* engine);
  midp::Class* getClass() override;
  void run() override;
  void requestStop() { stopRequested.store(true); }

 private:
  int64_t lastTime;
  midp::ReferenceCountedPointer<AppEngine> engine;
  std::atomic<bool> stopRequested{false};
};

// The elapsed time handed to a frame: at least 1 ms, also when the clock went back.
int32_t frameElapsed(int64_t now, int64_t last);
