/*
 * Forwards life-cycle, audio and pointer events to whichever MIDlet is last in midlets_, looked up
 * afresh for each event. Pointer events first update a touch record, then go through the MIDlet's
 * Display to its current Displayable; a missing link ends the route quietly. The installed
 * instance is one atomic pointer, which setRuntime writes and the destructor clears.
 */
#include "runtime/Runtime.h"

#include <atomic>
#include <cstdio>

#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/MIDlet.h"
#include "runtime/Timer.h"

namespace midp {
namespace {
std::atomic<Runtime*> gInstalledRuntime{nullptr};
}  // namespace

Runtime* Runtime::getRuntime() { return gInstalledRuntime.load(); }

void Runtime::setRuntime(Runtime* runtime) { gInstalledRuntime.store(runtime); }

Runtime::Runtime() = default;

Runtime::~Runtime() {
  std::puts("~Runtime");
  // Inside the destructor hasMIDlets and removeMIDlet run Runtime's own versions, since the
  // derived part is already gone. A null on top makes destroyCurrent return early, and the size
  // check then drops it.
  while (hasMIDlets()) {
    int32_t before = midlets_.size();
    destroyCurrent(true);
    // A MIDlet that put itself back would keep this loop going: drop it.
    if (midlets_.size() >= before) midlets_.removeElementAt(midlets_.size() - 1);
  }
  // Working from a copy, with timers_ already emptied, keeps the loop steady if a cancel calls
  // removeTimer.
  VectorSE<Timer> copy(timers_.size());
  for (int32_t i = 0; i < timers_.size(); ++i) copy.addElement(timers_.elementAt(i));
  timers_.removeAllElements();
  for (int32_t i = 0; i < copy.size(); ++i)
    if (Timer* t = copy.elementAt(i)) t->cancel();
  Runtime* self = this;
  // Clears the pointer only if it still names this object, so a runtime installed since then
  // stays.
  gInstalledRuntime.compare_exchange_strong(self, nullptr);
}

Class* Runtime::getClass() { return new NamedClass("java.lang.Runtime"); }

void Runtime::startMIDlet(MIDlet* m, Display* d) {
  // Runs before the push, while the old MIDlet is still current. Nothing here calls startApp on m.
  if (MIDlet* current = getCurrentMIDlet()) current->pauseApp();
  if (m) m->setDisplay(d);
  pushMIDlet(m);
}

MIDlet* Runtime::getCurrentMIDlet() const {
  int32_t n = midlets_.size();
  return n > 0 ? midlets_.elementAt(n - 1) : nullptr;
}

Displayable* Runtime::getCurrentDisplayable() const {
  MIDlet* m = getCurrentMIDlet();
  if (!m) return nullptr;
  Display* d = m->getDisplay();
  return d ? d->getCurrent() : nullptr;
}

void Runtime::resume() {
  if (MIDlet* m = getCurrentMIDlet()) m->startApp();
}

void Runtime::pause() {
  if (MIDlet* m = getCurrentMIDlet()) m->pauseApp();
}

void Runtime::destroyCurrent(bool unconditional) {
  MIDlet* m = getCurrentMIDlet();
  if (!m) return;
  // Keeps m alive if destroyApp itself leads to midletDestroyed, so the removal below still has a
  // valid pointer.
  ReferenceCountedPointer<MIDlet> held(m);
  m->destroyApp(unconditional);
  removeMIDlet(m);
}

void Runtime::midletDestroyed(MIDlet* m) {
  if (m) removeMIDlet(m);
}

void Runtime::notifyAudioEvent(int32_t code) {
  clearTouches();
  if (MIDlet* m = getCurrentMIDlet()) m->audioEvent(code);
}

void Runtime::clearTouches() {
  for (TouchRecord& t : touches_) {
    t.state = 0;
    t.x = 0;
    t.y = 0;
  }
}

Runtime::TouchRecord& Runtime::getTouchSlot(int32_t index) {
  return (index == 1 || index == 2) ? touches_[index] : touches_[0];
}

void Runtime::pointerPressed(int32_t x, int32_t y, int32_t index, int32_t tapCount) {
  TouchRecord& t = getTouchSlot(index);
  t.state = 1;
  t.x = x;
  t.y = y;
  t.tapCount = tapCount;
  if (Displayable* d = getCurrentDisplayable()) d->pointerPressed(x, y, index, tapCount);
}

void Runtime::pointerDragged(int32_t x, int32_t y, int32_t index) {
  TouchRecord& t = getTouchSlot(index);
  t.x = x;
  t.y = y;
  if (Displayable* d = getCurrentDisplayable()) d->pointerDragged(x, y, index);
}

void Runtime::pointerReleased(int32_t x, int32_t y, int32_t index) {
  TouchRecord& t = getTouchSlot(index);
  t.state = 0;
  t.x = x;
  t.y = y;
  if (Displayable* d = getCurrentDisplayable()) d->pointerReleased(x, y, index);
}

void Runtime::addTimer(Timer* t) { timers_.addElement(t); }

void Runtime::removeTimer(Timer* t) { timers_.removeElement(t); }

}  // namespace midp
