#include "runtime/Display.h"

#include "runtime/Canvas.h"
#include "runtime/Displayable.h"
#include "runtime/Graphics.h"
#include "runtime/MIDlet.h"
#include "runtime/Runtime.h"
#include "runtime/Thread.h"

namespace midp {
namespace {
std::atomic<Display::TextureFlushFunction> gTextureFlush{nullptr};
}  // namespace

void Display::setTextureFlushFunction(TextureFlushFunction fn) { gTextureFlush.store(fn); }

Display::Display(int32_t width, int32_t height) : width_(width), height_(height) {}

Display::~Display() = default;

Class* Display::getClass() { return new NamedClass("javax.microedition.lcdui.Display"); }

Display* Display::getDisplay(MIDlet* midlet) { return midlet ? midlet->getDisplay() : nullptr; }

Displayable* Display::getCurrent() const {
  std::lock_guard<std::mutex> lock(currentMutex_);
  return current_.get();
}

ReferenceCountedPointer<Displayable> Display::currentHeld() const {
  std::lock_guard<std::mutex> lock(currentMutex_);
  return current_;
}

void Display::showNotify() {
  ReferenceCountedPointer<Displayable> current = currentHeld();
  if (!shown_.load() && current) current->showNotify();
  shown_.store(true);
}

void Display::hideNotify() {
  ReferenceCountedPointer<Displayable> current = currentHeld();
  if (shown_.load() && current) current->hideNotify();
  shown_.store(false);
}

void Display::setCurrent(Displayable* d) {
  // On the model whose loop paints on its own thread, the swap waits for a running paint
  // pass (unless this very thread is the painter: it would wait for itself). The wait
  // happens outside the swap lock: a painter swapping from inside its pass needs that lock,
  // so waiting while holding it would leave each thread waiting for the other.
  Runtime* runtime = Runtime::getRuntime();
  const bool waitsForPaint = runtime && runtime->getPlatformType() == 3;
  auto anotherThreadPaints = [this] {
    return painting_.load() && paintingThread_.load() != std::this_thread::get_id();
  };
  std::unique_lock<std::recursive_mutex> swapping(swapMutex_, std::defer_lock);
  auto lockForSwap = [&] {
    for (;;) {
      if (waitsForPaint) {
        while (anotherThreadPaints()) Thread::yield();
      }
      swapping.lock();
      if (!waitsForPaint || !anotherThreadPaints()) return;
      swapping.unlock();  // a pass began between the wait and the lock: wait for it again
    }
  };
  // Notifications run without the swap lock: a picker's show or hide waits for the main
  // thread, which may itself be swapping the screen (closing the application) meanwhile.
  ReferenceCountedPointer<Displayable> previous;
  for (;;) {
    lockForSwap();
    if (previous && currentHeld().get() == previous.get()) break;  // hidden, and still ours to replace
    previous = currentHeld();
    if (d == previous.get()) return;
    if (!previous) break;
    swapping.unlock();
    previous->hideNotify();
  }
  ReferenceCountedPointer<Displayable> next(d);
  if (previous) previous->setDisplay(nullptr);
  // The displayable knows its display before another thread can find it as the current one.
  if (d) d->setDisplay(this);
  {
    std::lock_guard<std::mutex> lock(currentMutex_);
    current_ = d;
  }
  if (!d) return;
  d->sizeChanged(width_, height_);
  const bool show = shown_.load();
  swapping.unlock();
  // A swap made by another thread in the meantime has replaced d already: do not show it.
  if (show && currentHeld().get() == d) d->showNotify();
}

void Display::setGraphics(Graphics* graphics) { graphics_ = graphics; }

void Display::setOrientation(int32_t orientation) {
  ReferenceCountedPointer<Displayable> current = currentHeld();
  if (current && orientation != orientation_.load()) current->setOrientation(orientation);
  orientation_.store(orientation);
}

void Display::paint() {
  paintingThread_.store(std::this_thread::get_id());
  painting_.store(true);
  ReferenceCountedPointer<Displayable> current = currentHeld();
  ReferenceCountedPointer<Graphics> graphics(graphics_.get());
  // Only canvases paint; without a Graphics there is nothing to paint with.
  auto* canvas = dynamic_cast<Canvas*>(current.get());
  if (canvas && graphics) {
    if (TextureFlushFunction flush = gTextureFlush.load()) flush();
    graphics->invalidateState();
    canvas->paint(graphics);
  }
  painting_.store(false);
  paintingThread_.store(std::thread::id());
}

namespace SplitScreen {
void beginPass(int32_t /*pass*/) {}
void beginPassRect(int32_t /*pass*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}
void configure(int32_t /*width*/, float /*a*/, float /*b*/) {}
}  // namespace SplitScreen

}  // namespace midp
