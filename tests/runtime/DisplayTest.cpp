/*
 * Checks how a display hands the screen from one canvas to another, paints it and passes repaints
 * on, and how a text box borrows the screen and gives it back. Recording subclasses write show,
 * hide, size and paint calls into one shared log, so the order across canvases can be compared as
 * a whole. The threaded tests run a paint pass or a showNotify on one thread and swap the screen
 * from another, using atomic flags to bring both to the critical point before the swap. Canvases
 * log through a raw pointer, so the event log must outlive them.
 */
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/NullGraphics.h"
#include "runtime/Canvas.h"
#include "runtime/Display.h"
#include "runtime/Graphics.h"
#include "runtime/Runtime.h"
#include "runtime/String.h"
#include "runtime/TextBox.h"

namespace {

using midp::Canvas;
using midp::Display;
using midp::Displayable;
using midp::ReferenceCountedPointer;

// One log for several canvases keeps the order of calls between them, such as the hide of one
// before the show of the next.
struct DispEvents {
  std::vector<std::string> log;
};

// Records repaint requests instead of acting on them, so no painting starts behind the test's
// back.
class DispTestDisplay : public Display {
 public:
  DispTestDisplay(int32_t w, int32_t h) : Display(w, h) {}
  void serviceRepaints() override { ++services; }
  void repaint(int32_t x, int32_t y, int32_t w, int32_t h) override { repaints.push_back({x, y, w, h}); }
  int services = 0;
  std::vector<std::vector<int32_t>> repaints;
};

// Logs its callbacks and can run a hook inside showNotify or paint, which is how a test acts in
// the middle of a display operation.
class DispTestCanvas : public Canvas {
 public:
  DispTestCanvas(DispEvents* events, std::string name) : events_(events), name_(std::move(name)) {}
  midp::Class* getClass() override { return nullptr; }
  void showNotify() override {
    events_->log.push_back(name_ + ".show");
    // The hook runs after the entry is logged, so the show is on record even while the hook blocks
    // or the screen changes under it.
    if (onShow) onShow();
  }
  void hideNotify() override { events_->log.push_back(name_ + ".hide"); }
  void sizeChanged(int32_t w, int32_t h) override {
    // The base class must still see the new size, or overriding this for the log would change how
    // the canvas behaves.
    Canvas::sizeChanged(w, h);
    events_->log.push_back(name_ + ".size " + std::to_string(w) + "x" + std::to_string(h));
  }
  void paint(midp::Graphics* g) override {
    events_->log.push_back(name_ + ".paint");
    // Kept only to compare addresses; no reference is taken.
    paintedWith = g;
    if (onPaint) onPaint();
  }
  midp::Graphics* paintedWith = nullptr;
  std::function<void()> onPaint;
  std::function<void()> onShow;

 private:
  DispEvents* events_;
  std::string name_;
};

// Records what the display asks of its Graphics.
class DispTestGraphics : public testsupport::NullGraphics {
 public:
  void invalidateState() override { ++invalidations; }
  int invalidations = 0;
};

class DispTestRuntime : public midp::Runtime {
 public:
  // Registers itself as the current runtime, so it has to exist before the display code that
  // depends on the platform type runs.
  explicit DispTestRuntime(int32_t platformType) : platformType_(platformType) { setRuntime(this); }
  int64_t freeMemory() override { return 0; }
  int64_t totalMemory() override { return 0; }
  void onMediaEvent(int32_t) override {}
  bool isOtherAudioPlaying() override { return false; }
  void setAudioSessionActive(bool) override {}
  void checkOtherAudio() override {}
  void scheduleOnce(midp::Timer*, int32_t) override {}
  void schedule(midp::Timer*, int32_t, int32_t) override {}
  void scheduleAtFixedRate(midp::Timer*, int32_t, int32_t) override {}
  int32_t getPlatformType() override { return platformType_; }

 private:
  int32_t platformType_;
};

TEST(DisplaySetCurrent, AttachesSizesShowsAndDetachesTheOldOne) {
  DispEvents ev;
  ReferenceCountedPointer<DispTestDisplay> display(new DispTestDisplay(320, 480));
  ReferenceCountedPointer<DispTestCanvas> a(new DispTestCanvas(&ev, "a"));
  ReferenceCountedPointer<DispTestCanvas> b(new DispTestCanvas(&ev, "b"));

  display->setCurrent(a);  // hidden display: no show yet
  EXPECT_EQ(ev.log, (std::vector<std::string>{"a.size 320x480"}));
  EXPECT_EQ(a->getDisplay(), display.get());
  // The canvas was sized while the display was hidden; its show was held back until now.
  display->showNotify();
  display->showNotify();   // once only
  display->setCurrent(a);  // the same again: nothing
  // The old canvas must be hidden before the new one is sized and shown, as the log order proves.
  display->setCurrent(b);
  EXPECT_EQ(ev.log,
            (std::vector<std::string>{"a.size 320x480", "a.show", "a.hide", "b.size 320x480", "b.show"}));
  EXPECT_EQ(a->getDisplay(), nullptr);
  EXPECT_EQ(a->getRefCount(), 1);  // the display dropped its reference
  EXPECT_EQ(display->getCurrent(), b.get());

  ev.log.clear();
  display->hideNotify();
  display->hideNotify();
  // The swap hides b once more although the display is already hidden, which is why two hides are
  // expected.
  display->setCurrent(nullptr);
  EXPECT_EQ(ev.log,
            (std::vector<std::string>{"b.hide", "b.hide"}));  // one from the display, one from the swap
  EXPECT_EQ(display->getCurrent(), nullptr);
  EXPECT_EQ(b->getDisplay(), nullptr);
}

TEST(DisplaySetCurrent, OrientationTurnsTheSizesOfTheCurrentDisplayableOnly) {
  DispEvents ev;
  ReferenceCountedPointer<DispTestDisplay> display(new DispTestDisplay(320, 480));
  ReferenceCountedPointer<DispTestCanvas> a(new DispTestCanvas(&ev, "a"));
  display->setCurrent(a);
  // Orientation 2 swaps width and height for the canvas, 320x480 becoming 480x320.
  display->setOrientation(2);
  EXPECT_EQ(a->getWidth(), 480);
  EXPECT_EQ(a->getHeight(), 320);
  EXPECT_EQ(display->getWidth(), 320);  // the display keeps its own sizes
  // A Displayable made current later keeps orientation 0 until the next change.
  ReferenceCountedPointer<DispTestCanvas> b(new DispTestCanvas(&ev, "b"));
  display->setCurrent(b);
  EXPECT_EQ(b->getWidth(), 320);
  // Orientation 3 is also a sideways one: b goes from 320 wide to 480.
  display->setOrientation(3);
  EXPECT_EQ(b->getWidth(), 480);
  display->setCurrent(nullptr);
}

TEST(DisplayPaint, PaintsTheCurrentCanvasWithFreshGraphicsStateAndFlushesTextures) {
  // Static so that the lambda can reach it without a capture, and set to 0 below because a static
  // keeps its value if the test runs again.
  static std::atomic<int> flushes{0};
  flushes = 0;
  Display::setTextureFlushFunction([] { ++flushes; });
  DispEvents ev;
  ReferenceCountedPointer<DispTestDisplay> display(new DispTestDisplay(320, 480));
  ReferenceCountedPointer<DispTestGraphics> g(new DispTestGraphics());
  display->paint();  // nothing current: nothing happens
  EXPECT_EQ(flushes.load(), 0);

  ReferenceCountedPointer<DispTestCanvas> a(new DispTestCanvas(&ev, "a"));
  display->setCurrent(a);
  display->paint();  // no Graphics: the pass is skipped
  EXPECT_EQ(a->paintedWith, nullptr);

  display->setGraphics(g);
  bool paintingSeen = false;
  // Sampled from inside the pass, because the flag is false again once paint returns.
  a->onPaint = [&] { paintingSeen = display->isPainting(); };
  display->paint();
  EXPECT_EQ(a->paintedWith, g.get());
  EXPECT_EQ(g->invalidations, 1);
  // One flush in total: neither the pass with nothing current nor the one without a Graphics added
  // to it.
  EXPECT_EQ(flushes.load(), 1);
  EXPECT_TRUE(paintingSeen);
  EXPECT_FALSE(display->isPainting());
  display->setCurrent(nullptr);
  // The function is global to all displays, so it is removed before other tests run.
  Display::setTextureFlushFunction(nullptr);
}

// A display on the model whose loop paints on its own thread, showing canvas a, with b
// ready to swap in.
struct LoopThreadScreens {
  // Runs after the members below are built in their declared order: the runtime comes first, so
  // the platform type is in place before the display exists. The log precedes the canvases that
  // point to it and is destroyed after them.
  LoopThreadScreens() {
    display->setGraphics(g);
    display->setCurrent(a);
  }
  DispTestRuntime runtime{3};
  DispEvents ev;
  ReferenceCountedPointer<DispTestDisplay> display{new DispTestDisplay(320, 480)};
  ReferenceCountedPointer<DispTestGraphics> g{new DispTestGraphics()};
  ReferenceCountedPointer<DispTestCanvas> a{new DispTestCanvas(&ev, "a")};
  ReferenceCountedPointer<DispTestCanvas> b{new DispTestCanvas(&ev, "b")};
};

TEST(DisplayPaint, OnTheLoopThreadModelSetCurrentWaitsForARunningPaintPass) {
  LoopThreadScreens screens;
  auto& display = screens.display;
  auto& a = screens.a;
  auto& b = screens.b;

  // inPaint tells the main thread that the pass has begun, finishPaint keeps it open, and
  // swappedDuringPaint records whether the screen changed meanwhile.
  std::atomic<bool> inPaint{false};
  std::atomic<bool> finishPaint{false};
  std::atomic<bool> swappedDuringPaint{false};
  a->onPaint = [&] {
    inPaint = true;
    while (!finishPaint) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read at the very end of the hook, after the pass has been held open while the main thread
    // asks for b.
    swappedDuringPaint = display->getCurrent() != a.get();
  };
  std::thread painter([&] { display->paint(); });
  while (!inPaint) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A third thread has to end the pass, since the main thread is about to block in setCurrent and
  // could not set the flag itself. The delay gives it time to get there.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    finishPaint = true;
  });
  display->setCurrent(b);  // must wait for the pass to end
  // The flag is judged only after both threads have ended, so the painter has written it.
  painter.join();
  releaser.join();
  EXPECT_FALSE(swappedDuringPaint.load());
  EXPECT_EQ(display->getCurrent(), b.get());

  // The painter itself may swap the screen from inside its pass without waiting for itself.
  b->onPaint = [&] { display->setCurrent(a); };
  display->paint();
  EXPECT_EQ(display->getCurrent(), a.get());
  display->setCurrent(nullptr);
}

TEST(DisplayPaint, APainterSwappingInsideItsPassWhileAnotherThreadWaitsEndsForBoth) {
  LoopThreadScreens screens;
  auto& display = screens.display;
  auto& a = screens.a;
  auto& b = screens.b;
  ReferenceCountedPointer<DispTestCanvas> c(new DispTestCanvas(&screens.ev, "c"));

  std::atomic<bool> inPaint{false};
  // Set just before the call, because a thread cannot signal from inside setCurrent; the painter's
  // extra sleep covers the gap.
  std::atomic<bool> otherWaiting{false};
  a->onPaint = [&] {
    inPaint = true;
    while (!otherWaiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Give the other thread time to be inside its setCurrent, waiting for this pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The painter swaps while another thread waits for this same pass. If the waiter held a lock
    // that this call needs, neither could go on.
    display->setCurrent(c);
  };
  std::atomic<bool> painterDone{false};
  std::atomic<bool> otherDone{false};
  std::thread painter([&] {
    display->paint();
    painterDone = true;
  });
  while (!inPaint) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread other([&] {
    otherWaiting = true;
    display->setCurrent(b);
    otherDone = true;
  });
  // Both threads finish within a generous bound; a deadlock would leave them waiting for
  // ever, so the test gives up rather than hanging the suite.
  for (int i = 0; i < 5000 && !(painterDone && otherDone); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool finished = painterDone && otherDone;
  if (!finished) {
    std::fprintf(stderr, "setCurrent deadlocked: painter %d other %d\n", painterDone.load(),
                 otherDone.load());
    // Leaves without running destructors: joining a stuck thread would hang, and destroying a
    // joinable std::thread would end in std::terminate.
    std::_Exit(1);
  }
  painter.join();
  other.join();
  // The painter's swap happened inside its pass; the other thread's came after the pass.
  EXPECT_EQ(display->getCurrent(), b.get());
  display->setCurrent(nullptr);
}

TEST(DisplayPaint, AShowWaitingForAnotherThreadLetsThatThreadSwapTheScreen) {
  // A picker shown from the loop thread waits in its showNotify for the main thread, which
  // may be clearing the screen at that moment (the application closing).
  LoopThreadScreens screens;
  auto& display = screens.display;
  auto& b = screens.b;
  // The display must be visible, or setCurrent(b) would size b without calling its showNotify.
  display->showNotify();
  std::atomic<bool> inShow{false};
  std::atomic<bool> otherSwapped{false};
  std::atomic<bool> sawTheOtherSwap{false};
  b->onShow = [&] {
    inShow = true;
    // Bounded, so that a swap blocked behind this one fails the test instead of hanging it.
    for (int i = 0; i < 3000 && !otherSwapped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // True only if the main thread's swap returned while this showNotify was still running.
    sawTheOtherSwap = otherSwapped.load();
  };
  std::thread loop([&] { display->setCurrent(b); });
  while (!inShow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Must return although the loop thread is still inside b's showNotify; the flag on the next line
  // then releases that thread.
  display->setCurrent(nullptr);
  otherSwapped = true;
  loop.join();
  EXPECT_TRUE(sawTheOtherSwap.load());
  // The earlier setCurrent(b) finishes last but must not put b back over the newer choice.
  EXPECT_EQ(display->getCurrent(), nullptr);
  EXPECT_EQ(b->getDisplay(), nullptr);
  // b.show is logged before inShow is set and the main thread swaps only after seeing it, so
  // b.hide has to come last.
  EXPECT_EQ(screens.ev.log,
            (std::vector<std::string>{"a.size 320x480", "a.show", "a.hide", "b.size 320x480", "b.show", "b.hide"}));
}

TEST(CanvasKeys, GameActionAndKeyCodeTables) {
  DispEvents ev;
  ReferenceCountedPointer<DispTestCanvas> c(new DispTestCanvas(&ev, "c"));
  struct Row {
    int32_t in;
    int32_t out;
  };
  // Five key codes map to actions, such as 50 to 1 and 53 to 8; the action codes 1, 2, 5, 6 and 8
  // to 12 map to themselves; the remaining rows, negative ones included, give 0.
  const Row actions[] = {{50, 1}, {52, 2}, {53, 8}, {54, 5},  {56, 6},  {1, 1},   {2, 2},  {5, 5},
                         {6, 6},  {8, 8},  {9, 9},  {10, 10}, {11, 11}, {12, 12}, {48, 0}, {49, 0},
                         {57, 0}, {35, 0}, {42, 0}, {3, 0},   {0, 0},   {-1, 0},  {-6, 0}, {13, 0}};
  for (const Row& r : actions) EXPECT_EQ(c->getGameAction(r.in), r.out) << "getGameAction(" << r.in << ")";
  // The way back is not one to one: actions 8 to 12 all give 53, and getGameAction(53) gives 8. 47
  // and 58 lie just outside the run 48 to 57 and give 0.
  const Row keys[] = {{1, 50},  {2, 52},  {5, 54},  {6, 56},  {8, 53},  {9, 53},  {10, 53},
                      {11, 53}, {12, 53}, {35, 35}, {42, 42}, {48, 48}, {53, 53}, {57, 57},
                      {3, 0},   {0, 0},   {47, 0},  {58, 0},  {-1, 0}};
  for (const Row& r : keys) EXPECT_EQ(c->getKeyCode(r.in), r.out) << "getKeyCode(" << r.in << ")";
}

TEST(CanvasRepaint, ForwardsToItsDisplayOnlyWhileCurrent) {
  DispEvents ev;
  ReferenceCountedPointer<DispTestDisplay> display(new DispTestDisplay(320, 480));
  ReferenceCountedPointer<DispTestCanvas> c(new DispTestCanvas(&ev, "c"));
  // With no display attached, both calls must return quietly and leave nothing to be replayed
  // later.
  c->repaint();
  c->serviceRepaints();
  EXPECT_TRUE(display->repaints.empty());
  display->setCurrent(c);
  display->setOrientation(2);
  c->repaint();
  c->repaint(1, 2, 3, 4);
  c->serviceRepaints();
  ASSERT_EQ(display->repaints.size(), 2u);
  // The call without arguments covers the canvas as turned, 480x320, not the display's own
  // 320x480.
  EXPECT_EQ(display->repaints[0], (std::vector<int32_t>{0, 0, 480, 320}));
  EXPECT_EQ(display->repaints[1], (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(display->services, 1);
  display->setCurrent(nullptr);
}

// Counts in statics because the text box creates the object through the factory and the test has
// no pointer to it.
class DispTestTextField : public midp::TextBoxImplementation {
 public:
  explicit DispTestTextField(midp::TextBox* owner) : TextBoxImplementation(owner) { ++alive; }
  ~DispTestTextField() override { --alive; }
  void showNotify() override { ++shown; }
  void hideNotify() override { ++hidden; }
  static inline int alive = 0;
  static inline int shown = 0;
  static inline int hidden = 0;
};

TEST(TextBoxTest, ShowAndDismissRestoreTheEarlierScreenAndDriveTheTextField) {
  // Installed before the box is built, since the constructor asks for its text field: one is alive
  // straight afterwards.
  midp::TextBoxImplementation::setFactory(
      [](midp::TextBox* owner) -> midp::TextBoxImplementation* { return new DispTestTextField(owner); });
  DispTestTextField::shown = DispTestTextField::hidden = 0;
  DispEvents ev;
  ReferenceCountedPointer<DispTestDisplay> display(new DispTestDisplay(320, 480));
  ReferenceCountedPointer<DispTestCanvas> game(new DispTestCanvas(&ev, "game"));
  display->setCurrent(game);
  display->showNotify();
  {
    ReferenceCountedPointer<midp::TextBox> box(
        new midp::TextBox(new midp::String("Name"), nullptr, 12, 0, 0));
    EXPECT_EQ(DispTestTextField::alive, 1);
    EXPECT_TRUE(box->getTitle()->equals("Name"));
    EXPECT_EQ(box->getString(), nullptr);
    box->show(display);
    EXPECT_EQ(display->getCurrent(), box.get());
    EXPECT_EQ(DispTestTextField::shown, 1);

    ReferenceCountedPointer<midp::String> first(new midp::String("Ann"));
    box->setString(first);
    // One reference is the test's, the other the box's.
    EXPECT_EQ(first->getRefCount(), 2);
    box->setString(new midp::String("Bob"));
    EXPECT_EQ(first->getRefCount(), 1);  // the box let go of the old text
    EXPECT_TRUE(box->getString()->equals("Bob"));

    // The box has to remember which screen it replaced, because dismiss is told nothing and must
    // bring game back.
    box->dismiss();
    EXPECT_EQ(display->getCurrent(), game.get());
    EXPECT_EQ(box->getDisplay(), nullptr);
    EXPECT_EQ(DispTestTextField::hidden, 1);
    box->dismiss();  // on no display: nothing
    EXPECT_EQ(display->getCurrent(), game.get());
  }
  // The box owned its text field, so leaving the block destroys both.
  EXPECT_EQ(DispTestTextField::alive, 0);
  display->setCurrent(nullptr);
  midp::TextBoxImplementation::setFactory(nullptr);
}

}  // namespace
