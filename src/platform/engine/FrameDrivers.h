#pragma once
// The two drivers of the frame loop: a timer task on the main run loop every 16 ms, or,
// on device model 3, a thread of its own that runs frames paced to the same period.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
  void requestStop();

  // Paced by the main loop (set before start): each pass waits for grantPass instead of
  // sleeping out the period, so a run on a virtual clock has its frames at the same game
  // times as the timer's.
  void setPacedByMainLoop(bool paced) { pacedByMainLoop = paced; }
  // Main thread: lets one pass run and returns once it has ended or waits on the main
  // thread. Nothing while a pass waits on the main thread.
  void grantPass();
  // The pass in progress needs the main thread (true: the pacer serves the main loop's
  // work while it waits for the pass) or goes on again (false).
  void setWaitingOnMain(bool waiting);
  // The pass in progress waits for work it posted to the main thread.
  bool needsMain();
  // The frame in progress waits on the main thread, for its work or for input: no frame
  // ends until the main thread has done its part.
  bool waitsOnMain();
  // The pass in progress waits for input the main thread delivers later: the pacer stops
  // waiting for it, and the main loop runs on.
  void awaitInput();

 private:
  enum class PassState { Idle, Running, NeedsMain, AwaitsInput };

  int64_t lastTime;
  midp::ReferenceCountedPointer<AppEngine> engine;
  std::atomic<bool> stopRequested{false};
  bool pacedByMainLoop = false;
  std::mutex passMutex;
  std::condition_variable passChanged;
  PassState passState = PassState::Idle;
  bool passGranted = false;
};

// On the frame thread inside a pass that waits on the main thread (AppEngine::MainThreadWait):
// what it waits for now is input (a prompt shown), not the main thread's work.
void FrameThreadAwaitsInput();

// The main loop's pacer of a FrameThread: one pass a period.
class FramePacerTask : public midp::TimerTask {
 public:
  explicit FramePacerTask(FrameThread* thread);
  midp::Class* getClass() override;
  void run() override;

 private:
  midp::ReferenceCountedPointer<FrameThread> thread;
};

// The elapsed time handed to a frame: at least 1 ms, also when the clock went back.
int32_t frameElapsed(int64_t now, int64_t last);
