#include "runtime/Thread.h"

#include <chrono>
#include <thread>

#include "host/foundation/Log.h"
#include "runtime/ThreadImplIPhone.h"

namespace midp {

Thread::Thread(Runnable* target) : target_(target) {}

Thread::Thread() = default;

Thread::~Thread() { delete handle_; }

Class* Thread::getClass() { return new NamedClass("java.util.Thread"); }

void Thread::run() {
  if (target_) target_->run();
}

bool Thread::start() {
  if (started_.exchange(true)) return false;
  running_.store(true, std::memory_order_release);
  if (!handle_) handle_ = new ThreadImplIPhone();
  // The entry's reference is taken here, before the thread exists, so that an owner that
  // drops the Thread right after start cannot free it under the new thread.
  addReference(this);
  // And one for start itself: create still writes into the handle after the new thread is
  // running, and a short run would otherwise drop the last reference of an unheld Thread
  // under it.
  addReference(this);
  if (!handle_->create(&Thread::entry, this)) {
    ZLOG_ERROR("Thread: could not create a native thread");
    clearRunning();
    // Gives back both references without deleting: the owner still has the object.
    release();
    release();
    return false;
  }
  // The thread may have finished already: then this was the last reference.
  releaseReference(this);
  return true;
}

void* Thread::entry(void* argument) {
  auto* self = static_cast<Thread*>(argument);
  self->run();
  self->clearRunning();
  releaseReference(self);
  return nullptr;
}

void Thread::join() {
  while (isAlive()) yield();
}

void Thread::sleep(int32_t ms) {
  if (ms <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Thread::yield() { sleep(1); }

namespace {
std::atomic<MainThreadWaitScope::Hook> gMainThreadWaitHook{nullptr};
thread_local int tMainThreadWaitDepth = 0;
}  // namespace

MainThreadWaitScope::MainThreadWaitScope() {
  if (tMainThreadWaitDepth++ != 0) return;
  if (Hook hook = gMainThreadWaitHook.load()) hook(true);
}

MainThreadWaitScope::~MainThreadWaitScope() {
  if (--tMainThreadWaitDepth != 0) return;
  if (Hook hook = gMainThreadWaitHook.load()) hook(false);
}

void MainThreadWaitScope::setHook(Hook hook) { gMainThreadWaitHook.store(hook); }

}  // namespace midp
