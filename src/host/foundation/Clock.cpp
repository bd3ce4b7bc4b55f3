#include "host/foundation/Clock.h"

#include <mutex>

namespace host {

int64_t SystemClock::nowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t SystemClock::wallNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

VirtualClock::VirtualClock(int64_t wallStartMs) : wallOrigin_(wallStartMs * 1000000) {}

std::shared_ptr<VirtualClock> VirtualClock::heldAtSystemNow() {
  auto held = std::make_shared<VirtualClock>(SystemClock().wallNs() / 1000000);
  held->advanceTo(SystemClock().nowNs());
  return held;
}

void VirtualClock::advanceTo(int64_t tNs) {
  int64_t cur = now_.load();
  while (tNs > cur && !now_.compare_exchange_weak(cur, tNs)) {
  }
}

void VirtualClock::setWallMs(int64_t wallMs) { wallOrigin_.store(wallMs * 1000000 - now_.load()); }

namespace {
// Never destroyed, as the main run loop: worker threads (an audio queue started just before
// the end) may still read the clock while the process exits and its statics go.
std::mutex& clockMutex() {
  static auto* m = new std::mutex();
  return *m;
}
std::shared_ptr<Clock>& slot() {
  static auto* c = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *c;
}
std::atomic<Clock*>& fast() {
  static std::atomic<Clock*> p{slot().get()};
  return p;
}
}  // namespace

Clock& clock() { return *fast().load(); }

std::shared_ptr<Clock> clockPtr() {
  std::lock_guard<std::mutex> lock(clockMutex());
  return slot();
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> c) {
  std::lock_guard<std::mutex> lock(clockMutex());
  if (!c) c = std::make_shared<SystemClock>();
  std::shared_ptr<Clock> old = slot();
  slot() = c;
  fast().store(c.get());
  // The old clock stays alive as long as anyone holds it; keep the previous one
  // around so that a stale reference taken through clock() stays valid.
  static auto* previous = new std::shared_ptr<Clock>();
  *previous = old;
  return old;
}

VirtualClock* virtualClock() { return dynamic_cast<VirtualClock*>(&clock()); }

}  // namespace host
