/*
 * Checks how midp::Runtime drives a stack of MIDlets, keeps touch records and owns timers, by
 * giving it small subclasses that log what reaches them. A runtime installs itself as the current
 * one when built, so each case builds its RtTestRuntime before it schedules a timer. Calls go from
 * the runtime to the topmost MIDlet, or through that MIDlet's display to the current canvas, and
 * the expected log fixes both what is called and in which order. Reference counts are checked
 * along the way to show when the runtime lets an object go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Canvas.h"
#include "runtime/Display.h"
#include "runtime/MIDlet.h"
#include "runtime/Runtime.h"
#include "runtime/Timer.h"

namespace {

using midp::ReferenceCountedPointer;

class RtTestRuntime : public midp::Runtime {
 public:
  // Code that asks midp::Runtime::getRuntime(), such as audioEvent below, finds this object only
  // because of this call.
  RtTestRuntime() { setRuntime(this); }
  int64_t freeMemory() override { return 1; }
  int64_t totalMemory() override { return 2; }
  void onMediaEvent(int32_t) override {}
  bool isOtherAudioPlaying() override { return false; }
  void setAudioSessionActive(bool) override {}
  void checkOtherAudio() override {}
  void scheduleOnce(midp::Timer*, int32_t) override {}
  // addTimer puts the timer among those the runtime counts and cancels at shutdown, so the
  // shutdown case depends on it. The delay and period are only recorded: no clock runs here, and
  // no task is ever fired by this class.
  void schedule(midp::Timer* t, int32_t delay, int32_t period) override {
    addTimer(t);
    scheduled.push_back({delay, period});
  }
  void scheduleAtFixedRate(midp::Timer* t, int32_t delay, int32_t period) override {
    schedule(t, delay, period);
  }
  std::vector<std::vector<int32_t>> scheduled;
};

class RtTestMIDlet : public midp::MIDlet {
 public:
  // The log is borrowed, not owned. It must outlive the MIDlet, which is why the cases declare it
  // first.
  RtTestMIDlet(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void destroyApp(bool unconditional) override {
    // The "!" marks an unconditional destroy, so the log shows which flag the runtime passed.
    log_->push_back(name_ + ".destroy" + (unconditional ? "!" : ""));
  }
  void pauseApp() override { log_->push_back(name_ + ".pause"); }
  void startApp() override { log_->push_back(name_ + ".start"); }
  // Reads the three touch states while the event is being delivered, not afterwards. The logged
  // digits therefore show whether the runtime had already lifted the touches when it called the
  // MIDlet.
  void audioEvent(int32_t code) override {
    std::string touches;
    auto* rt = midp::Runtime::getRuntime();
    for (int i = 0; i < 3; ++i) touches += std::to_string(rt->getTouchSlot(i).state);
    log_->push_back(name_ + ".audio" + std::to_string(code) + " touches " + touches);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class RtTestDisplay : public midp::Display {
 public:
  RtTestDisplay() : Display(320, 480) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

class RtTestCanvas : public midp::Canvas {
 public:
  midp::Class* getClass() override { return nullptr; }
  void paint(midp::Graphics*) override {}
  // The index is logged as it arrives, so the log shows that index 3 reaches the canvas as 3 even
  // though it shares record 0 in the runtime.
  void pointerPressed(int32_t x, int32_t y, int32_t index, int32_t taps) override {
    log.push_back("press " + std::to_string(x) + "," + std::to_string(y) + " #" + std::to_string(index) +
                  " x" + std::to_string(taps));
  }
  void pointerDragged(int32_t x, int32_t y, int32_t index) override {
    log.push_back("drag " + std::to_string(x) + "," + std::to_string(y) + " #" + std::to_string(index));
  }
  void pointerReleased(int32_t x, int32_t y, int32_t index) override {
    log.push_back("release " + std::to_string(x) + "," + std::to_string(y) + " #" + std::to_string(index));
  }
  std::vector<std::string> log;
};

TEST(RuntimeMIDlets, EmptyStackIgnoresEveryCall) {
  RtTestRuntime rt;
  EXPECT_EQ(midp::Runtime::getRuntime(), &rt);
  EXPECT_FALSE(rt.hasMIDlets());
  EXPECT_EQ(rt.getCurrentMIDlet(), nullptr);
  EXPECT_EQ(rt.getCurrentDisplayable(), nullptr);
  rt.resume();
  rt.pause();
  rt.destroyCurrent(true);
  rt.notifyAudioEvent(1);
  rt.pointerPressed(1, 2, 0, 1);
  rt.pointerDragged(3, 4, 0);
  rt.pointerReleased(5, 6, 0);
  EXPECT_EQ(rt.getTouchSlot(0).x, 5);  // the record still follows the touch
}

// Startup and startApp are separate steps: startMIDlet makes a MIDlet current, and startApp
// follows only on resume. That is why "second" never appears in the expected log, although it is
// current twice.
TEST(RuntimeMIDlets, StartPauseResumeDestroyFollowTheStack) {
  std::vector<std::string> log;
  RtTestRuntime rt;
  ReferenceCountedPointer<RtTestDisplay> display(new RtTestDisplay());
  ReferenceCountedPointer<RtTestMIDlet> first(new RtTestMIDlet(&log, "first"));
  ReferenceCountedPointer<RtTestMIDlet> second(new RtTestMIDlet(&log, "second"));
  rt.startMIDlet(first, display);
  EXPECT_EQ(first->getDisplay(), display.get());
  EXPECT_EQ(midp::Display::getDisplay(first), display.get());
  rt.resume();
  rt.pause();
  // This gives the second "first.pause" of the log; the one before came from rt.pause(). The
  // runtime pauses the old MIDlet without checking whether it is paused already.
  rt.startMIDlet(second, display);  // pauses the first
  EXPECT_EQ(rt.getCurrentMIDlet(), second.get());
  rt.removeMIDlet(second);  // the first is current again, without startApp
  EXPECT_EQ(rt.getCurrentMIDlet(), first.get());
  // Unlike startMIDlet, pushing does not pause the MIDlet below, so no third "first.pause" is
  // logged.
  rt.pushMIDlet(second);
  // The MIDlet reports its own end here, so it is taken off the stack without a destroyApp call.
  second->notifyDestroyed();
  EXPECT_EQ(rt.getCurrentMIDlet(), first.get());
  // Only the local pointer is left, so the stack has released its reference.
  EXPECT_EQ(second->getRefCount(), 1);
  rt.destroyCurrent(true);
  EXPECT_FALSE(rt.hasMIDlets());
  EXPECT_EQ(first->getRefCount(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first.start", "first.pause", "first.pause", "first.destroy!"}));
}

TEST(RuntimeTouches, ThreeRecordsWithOtherIndexesSharingTheFirst) {
  std::vector<std::string> log;
  RtTestRuntime rt;
  ReferenceCountedPointer<RtTestDisplay> display(new RtTestDisplay());
  ReferenceCountedPointer<RtTestMIDlet> m(new RtTestMIDlet(&log, "m"));
  ReferenceCountedPointer<RtTestCanvas> canvas(new RtTestCanvas());
  rt.startMIDlet(m, display);
  display->setCurrent(canvas);
  EXPECT_EQ(rt.getCurrentDisplayable(), canvas.get());

  // Index 1 has a record of its own and is tapped twice; the count 2 is read back from the record
  // below.
  rt.pointerPressed(10, 20, 1, 2);
  rt.pointerPressed(30, 40, 2, 1);
  rt.pointerPressed(50, 60, 3, 1);  // index 3 shares record 0
  const midp::Runtime::TouchRecord& r0 = rt.getTouchSlot(0);
  EXPECT_EQ(&rt.getTouchSlot(3), &r0);
  EXPECT_EQ(&rt.getTouchSlot(-1), &r0);
  EXPECT_EQ(&rt.getTouchSlot(7), &r0);
  EXPECT_NE(&rt.getTouchSlot(1), &r0);
  EXPECT_NE(&rt.getTouchSlot(2), &rt.getTouchSlot(1));
  // Record 0 holds the values of index 3, since index 0 itself was never pressed.
  EXPECT_EQ(r0.state, 1);
  EXPECT_EQ(r0.x, 50);
  EXPECT_EQ(rt.getTouchSlot(1).tapCount, 2);
  rt.pointerDragged(11, 21, 1);
  EXPECT_EQ(rt.getTouchSlot(1).state, 1);
  EXPECT_EQ(rt.getTouchSlot(1).x, 11);
  // A release still stores its position: the state falls to 0 while y becomes 22.
  rt.pointerReleased(12, 22, 1);
  EXPECT_EQ(rt.getTouchSlot(1).state, 0);
  EXPECT_EQ(rt.getTouchSlot(1).y, 22);
  EXPECT_EQ(canvas->log,
            (std::vector<std::string>{"press 10,20 #1 x2", "press 30,40 #2 x1", "press 50,60 #3 x1",
                                      "drag 11,21 #1", "release 12,22 #1"}));

  // An audio event lifts every touch before the MIDlet hears of it; tap counts stay.
  rt.notifyAudioEvent(1);
  // Records 0 and 2 were still pressed before the event, so "000" can only come from the runtime
  // clearing them first.
  EXPECT_EQ(log.back(), "m.audio1 touches 000");
  EXPECT_EQ(rt.getTouchSlot(2).x, 0);
  EXPECT_EQ(rt.getTouchSlot(2).tapCount, 1);
  display->setCurrent(nullptr);
}

// cancel() answers true only if it stopped a task that could still run. The second call on the
// same task, and a call after the default run(), both answer false.
TEST(TimerTaskTest, CancelAnswersOnceAndFalseAfterTheDefaultRun) {
  ReferenceCountedPointer<midp::TimerTask> fresh(new midp::TimerTask());
  EXPECT_FALSE(fresh->isCancelled());
  EXPECT_TRUE(fresh->cancel());
  EXPECT_FALSE(fresh->cancel());
  EXPECT_TRUE(fresh->isCancelled());
  ReferenceCountedPointer<midp::TimerTask> ran(new midp::TimerTask());
  ran->run();
  EXPECT_FALSE(ran->cancel());
  EXPECT_TRUE(ran->isCancelled());
}

TEST(TimerTest, ScheduleHoldsTheTaskAndHandsTheTimerToTheRuntime) {
  RtTestRuntime rt;
  ReferenceCountedPointer<midp::Timer> timer(new midp::Timer());
  timer->cancel();  // no task: nothing
  ReferenceCountedPointer<midp::TimerTask> a(new midp::TimerTask());
  ReferenceCountedPointer<midp::TimerTask> b(new midp::TimerTask());
  timer->schedule(a, 0, 16);
  EXPECT_EQ(timer->getTask(), a.get());
  // One reference is the local pointer's and one the timer's.
  EXPECT_EQ(a->getRefCount(), 2);
  timer->schedule(b, 500, 100);
  EXPECT_EQ(a->getRefCount(), 1);  // the first task was let go
  // Both calls pass through the same timer, and the runtime gets one delay and period pair for
  // each.
  EXPECT_EQ(rt.scheduled, (std::vector<std::vector<int32_t>>{{0, 16}, {500, 100}}));
  EXPECT_EQ(timer->getDelay(), 500);
  EXPECT_EQ(timer->getPeriod(), 100);
  timer->cancel();
  EXPECT_EQ(timer->getTask(), nullptr);
  EXPECT_TRUE(b->isCancelled());
  // Replacing a task only drops the timer's reference. The replaced task is not cancelled;
  // cancel() touches just the task held at that moment, which is b.
  EXPECT_FALSE(a->isCancelled());
  ReferenceCountedPointer<midp::Class> c(timer->getClass());
  ReferenceCountedPointer<midp::Object> made(c->newInstance());
  EXPECT_NE(dynamic_cast<midp::Timer*>(made.get()), nullptr);
}

TEST(RuntimeShutdown, DestroysEveryMIDletAndCancelsEveryTimer) {
  std::vector<std::string> log;
  ReferenceCountedPointer<RtTestMIDlet> first(new RtTestMIDlet(&log, "first"));
  ReferenceCountedPointer<RtTestMIDlet> second(new RtTestMIDlet(&log, "second"));
  ReferenceCountedPointer<midp::TimerTask> ta(new midp::TimerTask());
  ReferenceCountedPointer<midp::TimerTask> tb(new midp::TimerTask());
  ReferenceCountedPointer<midp::Timer> a(new midp::Timer());
  ReferenceCountedPointer<midp::Timer> b(new midp::Timer());
  {
    RtTestRuntime rt;
    // A MIDlet can be started without a display.
    rt.startMIDlet(first, nullptr);
    rt.startMIDlet(second, nullptr);
    a->schedule(ta, 0, 16);
    b->schedule(tb, 0, 100);
    EXPECT_EQ(rt.getTimerCount(), 2);
    // Capturing starts as the last step of the block, so the text holds only what the runtime's
    // destructor prints when rt goes out of scope.
    testing::internal::CaptureStdout();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "~Runtime\n");
  EXPECT_EQ(midp::Runtime::getRuntime(), nullptr);
  EXPECT_TRUE(ta->isCancelled());
  EXPECT_TRUE(tb->isCancelled());
  EXPECT_EQ(a->getTask(), nullptr);
  // The timer has lost both its task and the runtime's hold on it, leaving the local pointer.
  EXPECT_EQ(a->getRefCount(), 1);
  // MIDlets are destroyed from the top of the stack down, each unconditionally. The pause comes
  // earlier, from starting the second over the first.
  EXPECT_EQ(log, (std::vector<std::string>{"first.pause", "second.destroy!", "first.destroy!"}));
}

}  // namespace
