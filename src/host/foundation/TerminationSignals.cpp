#include "host/foundation/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

#include "host/foundation/Log.h"

namespace host {
namespace {

sigset_t terminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

TerminationSignals::TerminationSignals(RunLoop& loop, std::function<void()> ending) {
  sigset_t set = terminationSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
  if (!ending) ending = [&loop] { loop.stop(); };
  waiter_ = std::thread([this, &loop, set, ending = std::move(ending)] {
    // The first signal starts the ending; later ones find it under way (a save being
    // written) and are taken here too, so none reaches its default action and kills the
    // process half way or after it has ended well.
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0 || done_.load()) return;
      if (received_.load() != 0) {
        ZLOG_INFO("signal %d: already ending", sig);
        continue;
      }
      received_ = sig;
      ZLOG_INFO("signal %d: ending", sig);
      loop.performOnMain(ending);
    }
  });
}

TerminationSignals::~TerminationSignals() {
  done_ = true;
  // Wakes the waiter; the signal is blocked, so it goes nowhere else.
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
  // Signals that came while the waiter was leaving are the same request to end, and it has
  // been met: they are dropped rather than delivered once the mask is put back.
  sigset_t set = terminationSignalSet();
  const timespec now{0, 0};
  while (sigtimedwait(&set, nullptr, &now) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace host
