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
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (!ending) ending = [&loop] { loop.stop(); };
  waiter_ = std::thread([this, &loop, set, ending = std::move(ending)] {
    int sig = 0;
    if (sigwait(&set, &sig) != 0 || done_.load()) return;
    received_ = sig;
    ZLOG_INFO("signal %d: ending", sig);
    loop.performOnMain(ending);
  });
}

TerminationSignals::~TerminationSignals() {
  done_ = true;
  // Wakes the waiter if no signal came; the signal is blocked, so it goes nowhere else.
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
  sigset_t set = terminationSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace host
