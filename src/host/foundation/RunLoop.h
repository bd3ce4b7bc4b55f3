#pragma once
// The main run loop: timers, work posted from other threads, delayed performs.
// On a virtual clock the loop moves time itself, to each timer's due time in turn,
// so tests run 40 s of timers without sleeping.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "host/foundation/Clock.h"

namespace host {

class RunLoop;

class Timer {
 public:
  using Callback = std::function<void(Timer&)>;

  // Stops the timer; safe from its own callback. A timer that is not valid never fires again.
  void invalidate();
  bool isValid() const { return valid_; }
  bool repeats() const { return repeats_; }
  Duration interval() const { return Duration(intervalNs_); }
  // Next due time on the clock's monotonic scale.
  int64_t fireTimeNs() const { return fireNs_; }

 private:
  friend class RunLoop;
  Timer(int64_t intervalNs, bool repeats, Callback cb)
      : intervalNs_(intervalNs), repeats_(repeats), callback_(std::move(cb)) {}
  int64_t intervalNs_;
  bool repeats_;
  Callback callback_;
  int64_t fireNs_ = 0;
  uint64_t seq_ = 0;
  std::atomic<bool> valid_{true};
};

using TimerRef = std::shared_ptr<Timer>;

class RunLoop {
 public:
  using PerformId = uint64_t;

  // The process's main loop, bound to the thread that first asks for it.
  static RunLoop& main();
  // Replaces the main loop with a fresh one bound to the calling thread, on the
  // installed clock (tests install a VirtualClock first).
  static RunLoop& resetMain();

  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // A repeating timer first fires one interval after it is scheduled.
  TimerRef scheduleTimer(Duration interval, bool repeats, Timer::Callback cb);

  // One-shot work after a delay; cancel before it is due and it never runs.
  PerformId performAfterDelay(Duration delay, std::function<void()> fn);
  bool cancelPerform(PerformId id);

  // Runs fn on the loop's thread; from that thread with wait it runs at once.
  void performOnMain(std::function<void()> fn, bool waitUntilDone = false);
  bool isMainThread() const { return std::this_thread::get_id() == thread_; }

  // Runs posted work and due timers until done() answers true, the timeout passes
  // or stop() is called. Returns done()'s last answer.
  bool runUntil(const std::function<bool()>& done, Duration timeout);
  // Runs for the given time (on a virtual clock: moves it through every timer due).
  void runFor(Duration d);
  // Runs until stop().
  void run();
  // Runs what is posted and what is due now, without waiting.
  void runPending();
  void stop();
  bool stopRequested() const { return stop_.load(); }

  size_t activeTimerCount() const;

  // Called when a virtual-clock loop has nothing due now and is about to move time.
  // A source that waits for real outside work (sockets) answers true when it needs
  // a little real time before the clock jumps. Returns an id for removeIdleHook.
  using IdleHook = std::function<bool()>;
  int addIdleHook(IdleHook hook);
  void removeIdleHook(int id);

 private:
  bool drainPosted();
  // Fires every timer due at or before now. Returns true when any fired.
  bool fireDue();
  int64_t nextDueNs();
  void insertTimer(const TimerRef& t);
  bool idleHooksWant();

  std::thread::id thread_;
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<std::function<void()>> posted_;
  std::multimap<std::pair<int64_t, uint64_t>, TimerRef> timers_;
  std::map<PerformId, TimerRef> performs_;
  std::map<int, IdleHook> idleHooks_;
  int nextHookId_ = 1;
  uint64_t nextSeq_ = 1;
  PerformId nextPerform_ = 1;
  std::atomic<bool> stop_{false};
};

}  // namespace host
