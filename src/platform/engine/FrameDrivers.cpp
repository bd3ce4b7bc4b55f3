#include "platform/engine/FrameDrivers.h"

#include <chrono>
#include <limits>

#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/GameMIDlet.h"
#include "runtime/System.h"

namespace {
// The frame thread running on this thread, if any.
thread_local FrameThread* tFrameThread = nullptr;
}  // namespace

int32_t frameElapsed(int64_t now, int64_t last) {
  int64_t elapsed = now - last;
  if (elapsed < 1) return 1;
  if (elapsed > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(elapsed);
}

FrameTimerTask::FrameTimerTask(AppEngine* e) : lastTime(midp::System::currentTimeMillis()), engine(e) {}

midp::Class* FrameTimerTask::getClass() { return new midp::NamedClass("AppEngine$FrameTimerTask"); }

void FrameTimerTask::run() {
  AppEngine::refreshOtherAudio();
  midp::ReferenceCountedPointer<AppEngine> e = engine;
  if (!e) return;
  if (!e->isLoopRunning()) {
    cancel();
    // The engine and this task hold each other; the task lets go once it has ended.
    engine = nullptr;
    // destroyApp tells the runtime, which may drop the MIDlet's last reference meanwhile.
    midp::ReferenceCountedPointer<GameMIDlet> midlet(e->getMIDlet());
    if (midlet) midlet->destroyApp(true);
    return;
  }
  if (e->isPaused()) return;
  int64_t now = midp::System::currentTimeMillis();
  e->tick(frameElapsed(now, lastTime));
  lastTime = now;
  e->paintFrame();
}

FrameThread::FrameThread(AppEngine* e) : lastTime(midp::System::currentTimeMillis()), engine(e) {}

midp::Class* FrameThread::getClass() { return new midp::NamedClass("AppEngine$FrameThread"); }

void FrameThread::run() {
  midp::ReferenceCountedPointer<FrameThread> self(this);
  AppEngine::markFrameThread();
  tFrameThread = this;
  while (!stopRequested.load()) {
    if (pacedByMainLoop) {
      std::unique_lock<std::mutex> lock(passMutex);
      if (!passGranted) {
        passState = PassState::Idle;
        passChanged.notify_all();
      }
      passChanged.wait(lock, [this] { return passGranted || stopRequested.load(); });
      if (stopRequested.load()) break;
      passGranted = false;
    }
    AppEngine::refreshOtherAudio();
    engine->applyPendingAudioEvents();
    int64_t now = midp::System::currentTimeMillis();
    int32_t elapsed = frameElapsed(now, lastTime);
    lastTime = now;
    if (engine->isLoopRunning() && !engine->isPaused()) engine->runThreadFrame(elapsed);
    if (pacedByMainLoop) continue;
    // Paced to the frame period instead of spinning a core: sleep what is left of it.
    int64_t spent = midp::System::currentTimeMillis() - now;
    int32_t rest = AppEngine::kFramePeriodMs - static_cast<int32_t>(spent < 0 ? 0 : spent);
    midp::Thread::sleep(rest < 1 ? 1 : rest);
  }
  std::lock_guard<std::mutex> lock(passMutex);
  passState = PassState::Idle;
  passChanged.notify_all();
}

void FrameThread::requestStop() {
  std::lock_guard<std::mutex> lock(passMutex);
  stopRequested.store(true);
  passChanged.notify_all();
}

void FrameThread::grantPass() {
  std::unique_lock<std::mutex> lock(passMutex);
  const auto passOver = [this] {
    return passState == PassState::Idle || passState == PassState::AwaitsInput || stopRequested.load();
  };
  const auto waitForPass = [&] {
    // A pass that keeps the main thread waiting this long is said once, with what it is
    // in: a run that hangs there shows where.
    const auto since = std::chrono::steady_clock::now();
    bool told = false;
    while (!passOver()) {
      if (!told && std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) {
        told = true;
        ZLOG_WARN("AppEngine: the frame thread's pass has kept the main thread waiting for 60 s (%s)",
                  passState == PassState::NeedsMain ? "it waits for the main thread's work" : "it runs");
      }
      if (passState == PassState::NeedsMain) {
        // The pass waits for work it posted to this thread (a prompt being made).
        lock.unlock();
        host::RunLoop::main().runPending();
        lock.lock();
      }
      passChanged.wait_for(lock, std::chrono::milliseconds(1));
    }
  };
  // A pass that waited for input and goes on again ends first.
  waitForPass();
  if (passState == PassState::AwaitsInput || stopRequested.load()) return;
  passGranted = true;
  passState = PassState::Running;
  passChanged.notify_all();
  waitForPass();
}

void FrameThread::setWaitingOnMain(bool waiting) {
  std::lock_guard<std::mutex> lock(passMutex);
  passState = waiting ? PassState::NeedsMain : PassState::Running;
  passChanged.notify_all();
}

bool FrameThread::needsMain() {
  std::lock_guard<std::mutex> lock(passMutex);
  return passState == PassState::NeedsMain;
}

bool FrameThread::waitsOnMain() {
  std::lock_guard<std::mutex> lock(passMutex);
  return passState == PassState::NeedsMain || passState == PassState::AwaitsInput;
}

void FrameThread::awaitInput() {
  std::lock_guard<std::mutex> lock(passMutex);
  passState = PassState::AwaitsInput;
  passChanged.notify_all();
}

void FrameThreadAwaitsInput() {
  if (tFrameThread) tFrameThread->awaitInput();
}

FramePacerTask::FramePacerTask(FrameThread* t) : thread(t) {}

midp::Class* FramePacerTask::getClass() { return new midp::NamedClass("AppEngine$FramePacerTask"); }

void FramePacerTask::run() {
  midp::ReferenceCountedPointer<FrameThread> t = thread;
  if (t) t->grantPass();
}
