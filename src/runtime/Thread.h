#pragma once
// A runtime thread: runs its Runnable (or its own run) on a detached native thread. Other
// threads follow it through the running flag (isAlive, join). Thread::sleep and
// Thread::yield are the pacing and polling sleeps of the whole program.
#include <atomic>
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class ThreadImplIPhone;

class Thread : public Runnable {
 public:
  // Holds target; not running; no native thread yet.
  explicit Thread(Runnable* target);
  ~Thread() override;

  // Calls the target's run; nothing without a target. Subclasses override it.
  void run() override;
  Class* getClass() override;

  // Sets the running flag and runs run on a new detached native thread, which holds its
  // own reference to this Thread until run returns (so the owner may let go at once).
  // When the native thread cannot be made, the flag is cleared again, the failure is
  // logged and the answer is false; a Thread is started once (a second start answers false).
  bool start();
  bool isAlive() const { return running_.load(std::memory_order_acquire); }
  // Polls the running flag with yield until it is clear.
  void join();
  // Called by the thread entry after run returns.
  void clearRunning() { running_.store(false, std::memory_order_release); }

  // Sleeps the calling thread ms milliseconds (0 or less returns at once).
  static void sleep(int32_t ms);
  // A 1 ms sleep.
  static void yield();

 protected:
  // For subclasses that override run: no target.
  Thread();

 private:
  static void* entry(void* argument);

  ReferenceCountedPointer<Runnable> target_;
  std::atomic<bool> running_{false};
  std::atomic<bool> started_{false};
  ThreadImplIPhone* handle_ = nullptr;
};

// Held by code that blocks until the main thread has done something for it (a picker
// shown, a movie started). On the model whose game loop has a thread of its own, a frame
// blocked that way must not hold up the main thread's pause, which may be what it waits
// behind: the program's loop installs what the wait means for its frames. Nothing without
// a hook or on the main thread itself.
class MainThreadWaitScope {
 public:
  MainThreadWaitScope();
  ~MainThreadWaitScope();
  MainThreadWaitScope(const MainThreadWaitScope&) = delete;
  MainThreadWaitScope& operator=(const MainThreadWaitScope&) = delete;

  // Called with true as the outermost scope of a thread begins, false as it ends.
  using Hook = void (*)(bool begins);
  static void setHook(Hook hook);
};

}  // namespace midp
