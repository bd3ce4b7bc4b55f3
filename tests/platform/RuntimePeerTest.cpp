/*
 * Checks model codes, memory figures, timers and audio suspension against device settings, a clock
 * and an audio session that the tests control. Timer tests move a virtual clock forward and read
 * the times at which tasks ran. Audio tests set and clear bits in a suspend mask, then compare the
 * events a MIDlet received with the session's state. Both groups work on the one RuntimeIPhone
 * instance, so timer tests compare its count with one taken earlier, and the audio fixture resets
 * the state before and after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/AudioSession.h"
#include "host/device/Device.h"
#include "platform/Manager.h"
#include "platform/RuntimeIPhone.h"
#include "platform/UIDeviceHardware.h"
#include "runtime/MIDlet.h"
#include "runtime/Timer.h"
#include "support/TestSupport.h"

namespace {

using midp::ReferenceCountedPointer;
using midp::RuntimeIPhone;

TEST(DeviceHardwareTest, ModelCodesFollowTheRulesInOrder) {
  struct Row {
    const char* machine;
    int32_t code;
  };
  // Near misses show how names are matched: "iPod3,17" still gets 6 like "iPod3,1", while
  // "iPhone1,1x" misses code 1 and gets 8, as a bare "iPhone" does. "i386x" and the lower-case
  // "iphone1,1" match nothing and give 0, as the empty name does.
  const Row rows[] = {
      {"iPhone1,1", 1},  {"iPhone1,2", 3}, {"iPhone2,1", 5}, {"iPhone3,1", 7}, {"i386", 10},
      {"iPod1,1", 2},    {"iPod2,1", 4},   {"iPod3,1", 6},   {"iPod3,17", 6},  {"iPhone4,1", 8},
      {"iPhone1,1x", 8}, {"iPhone", 8},    {"iPod4,1", 9},   {"iPod", 9},      {"iPad2,1", 0},
      {"x86_64", 0},     {"", 0},          {"i386x", 0},     {"iphone1,1", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(UIDeviceHardware::platformTypeFor(r.machine), r.code) << r.machine;
}

TEST(DeviceHardwareTest, CapabilitiesByModelAndSystemVersion) {
  struct Row {
    int32_t code;
    int32_t before4;
    int32_t from4;
  };
  // Each row is code, value before system 4, value from 4 on. Code 4 goes from 18 to 146 and code
  // 7 from 127 to 255, both gaining 128; code 5 goes from 127 to 383, gaining 256; codes 1 and 3
  // gain nothing.
  const Row rows[] = {{1, 126, 126}, {2, 0, 0},     {3, 127, 127}, {4, 18, 146}, {5, 127, 383}, {6, 0, 0},
                      {7, 127, 255}, {8, 126, 254}, {9, 0, 128},   {0, 0, 0},    {10, 0, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(UIDeviceHardware::platformCapabilitiesFor(r.code, 3), r.before4) << r.code;
    EXPECT_EQ(UIDeviceHardware::platformCapabilitiesFor(r.code, 4), r.from4) << r.code;
    // Version 12 has to answer like 4, so the limit means 4 or later and not exactly 4.
    EXPECT_EQ(UIDeviceHardware::platformCapabilitiesFor(r.code, 12), r.from4) << r.code;
  }
  host::DeviceConfig config = host::deviceConfig();
  config.machine = "iPhone4,1";
  config.systemVersion = "5.1";
  host::ScopedDeviceConfig scoped(config);
  EXPECT_EQ(UIDeviceHardware::platform(), "iPhone4,1");
  EXPECT_EQ(UIDeviceHardware::platformType(), 8);
  // "5.1" counts as major version 5, so code 8 answers from its later column: 254, not 126.
  EXPECT_EQ(UIDeviceHardware::platformCapabilities(), 254);
  config.machine = "iPad3,4";
  // This override nests inside the iPhone one. Locals are destroyed in reverse order, so it is
  // undone first and the outer one then restores the starting settings.
  host::ScopedDeviceConfig pad(config);
  EXPECT_EQ(UIDeviceHardware::platformType(), 0);
  EXPECT_EQ(UIDeviceHardware::platformCapabilities(), 0);
}

TEST(RuntimePeerTest, IsTheInstalledRuntimeAndAnswersMemoryFromTheDevice) {
  RuntimeIPhone* rt = RuntimeIPhone::getInstance();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt, RuntimeIPhone::getInstance());
  EXPECT_EQ(midp::Runtime::getRuntime(), rt);
  host::DeviceConfig config = host::deviceConfig();
  // The two figures differ, so an answer taken from the wrong one would show.
  config.userMemory = 123456789;
  config.physicalMemory = 987654321;
  host::ScopedDeviceConfig scoped(config);
  EXPECT_EQ(rt->freeMemory(), 123456789);
  EXPECT_EQ(rt->totalMemory(), 987654321);
}

// A task that counts its runs (with the virtual time of each) and cancels itself after
// a given number.
class PeerCountingTask : public midp::TimerTask {
 public:
  // The default of -1 can never equal a size, so such a task runs until something else cancels it.
  explicit PeerCountingTask(int stopAfter = -1) : stopAfter_(stopAfter) {}
  void run() override {
    // The time is stored before the count is compared, so a limit of 3 cancels inside the third
    // run and leaves exactly three entries.
    times.push_back(host::clock().nowMs());
    if (static_cast<int>(times.size()) == stopAfter_) cancel();
  }
  std::vector<int64_t> times;

 private:
  int stopAfter_;
};

class RuntimePeerTimers : public testsupport::VirtualLoopTest {
 protected:
  // The program's entry makes the platform runtime before anything schedules a timer.
  void SetUp() override {
    VirtualLoopTest::SetUp();
    RuntimeIPhone::getInstance();
  }
  RuntimeIPhone* rt() { return RuntimeIPhone::getInstance(); }
  // Looks for this very Timer by pointer, because the shared runtime may hold entries that belong
  // to others.
  bool listed(midp::Timer* t) {
    for (int32_t i = 0; i < rt()->getTimerCount(); ++i)
      if (rt()->getTimerAt(i) == t) return true;
    return false;
  }
};

TEST_F(RuntimePeerTimers, RepeatingTimerFirstRunsOnePeriodAfterSchedulingWhateverTheDelay) {
  ReferenceCountedPointer<midp::Timer> timer(new midp::Timer());
  ReferenceCountedPointer<PeerCountingTask> task(new PeerCountingTask());
  timer->schedule(task, 500, 16);
  EXPECT_TRUE(listed(timer));
  advanceMs(100);
  // The delay of 500 plays no part: with a period of 16, six firings fit into 100 ms (6 * 16 = 96)
  // and the seventh would come at 112.
  EXPECT_EQ(task->times, (std::vector<int64_t>{16, 32, 48, 64, 80, 96}));
  // Timer::cancel alone detaches the task: later firings do nothing.
  timer->cancel();
  advanceMs(100);
  EXPECT_EQ(task->times.size(), 6u);
  // A detached task does not end the platform timer: the entry stays listed and the loop timer
  // goes on firing. Cancelling the task itself, as the next test does, removes both.
  EXPECT_TRUE(listed(timer));
  EXPECT_EQ(loop().activeTimerCount(), 1u);
}

TEST_F(RuntimePeerTimers, TaskThatCancelsItselfLeavesTheRuntimesTimerList) {
  ReferenceCountedPointer<midp::Timer> timer(new midp::Timer());
  ReferenceCountedPointer<PeerCountingTask> task(new PeerCountingTask(3));
  timer->schedule(task, 0, 100);
  // Taken after scheduling, so the count includes this timer and has to drop by exactly one.
  int32_t before = rt()->getTimerCount();
  advanceMs(1000);
  EXPECT_EQ(task->times, (std::vector<int64_t>{100, 200, 300}));
  EXPECT_FALSE(listed(timer));
  EXPECT_EQ(rt()->getTimerCount(), before - 1);
  EXPECT_EQ(loop().activeTimerCount(), 0u);
  EXPECT_EQ(timer->getRefCount(), 1);  // the platform timer let go of it
}

TEST_F(RuntimePeerTimers, CancelledTaskNeverRunsAndOneShotRunsOnce) {
  ReferenceCountedPointer<midp::Timer> early(new midp::Timer());
  ReferenceCountedPointer<PeerCountingTask> never(new PeerCountingTask());
  early->schedule(never, 0, 10);
  // Cancelled before the first firing, due at 10 ms. By 50 ms the entry has gone although the task
  // never ran.
  never->cancel();
  advanceMs(50);
  EXPECT_TRUE(never->times.empty());
  EXPECT_FALSE(listed(early));

  // Timer::schedule is the only way to give a Timer its task; the one-shot path is then
  // asked of the runtime directly. The repeating side's period is far beyond the test.
  ReferenceCountedPointer<midp::Timer> shot(new midp::Timer());
  ReferenceCountedPointer<PeerCountingTask> shotTask(new PeerCountingTask());
  shot->schedule(shotTask, 0, 1000000);
  // Counts the repeating entry too. The one-shot adds a second entry for the same Timer, and only
  // that one may go after it fires.
  int32_t listedBefore = rt()->getTimerCount();
  int64_t start = clock().nowMs();
  rt()->scheduleOnce(shot, 250);
  EXPECT_EQ(rt()->getTimerCount(), listedBefore + 1);
  advanceMs(2000);
  // The clock has already moved 50 ms in this test, so the run is expected relative to start and
  // not at 250.
  EXPECT_EQ(shotTask->times, (std::vector<int64_t>{start + 250}));
  EXPECT_TRUE(shotTask->isCancelled());
  EXPECT_EQ(shot->getTask(), nullptr);
  EXPECT_EQ(rt()->getTimerCount(), listedBefore);  // the one-shot's entry is gone
}

class PeerAudioMIDlet : public midp::MIDlet {
 public:
  void destroyApp(bool) override {}
  void pauseApp() override {}
  void startApp() override {}
  void audioEvent(int32_t code) override { events.push_back(code); }
  std::vector<int32_t> events;
};

// Gives each test a fresh audio session and a MIDlet that records its audio events. After the
// reset the suspend mask is 1, so a test has to call finishStartUp() before other bits can suspend
// anything.
class RuntimePeerAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSession_ = host::AudioSession::install(std::make_shared<host::AudioSession>());
    RuntimeIPhone::resetAudioStateForTesting();
    midlet_ = new PeerAudioMIDlet();
    rt()->startMIDlet(midlet_, nullptr);
  }
  void TearDown() override {
    // The runtime outlives the test, so it has to let go of the MIDlet before the fixture drops
    // its own reference.
    rt()->removeMIDlet(midlet_);
    midlet_ = nullptr;
    RuntimeIPhone::resetAudioStateForTesting();
    host::AudioSession::install(previousSession_);
  }
  RuntimeIPhone* rt() { return RuntimeIPhone::getInstance(); }
  host::AudioSession& session() { return host::AudioSession::shared(); }
  // Start-up done: the delegate set the session up and cleared bit 1.
  void finishStartUp() {
    // Passing false selects the Ambient category; true would select SoloAmbient.
    rt()->setAudioSessionActive(false);
    midp::ClearAudioSuspendBit(1);
  }

  ReferenceCountedPointer<PeerAudioMIDlet> midlet_;

 private:
  std::shared_ptr<host::AudioSession> previousSession_;
};

TEST_F(RuntimePeerAudio, NothingIsSuspendedBeforeStartUpFinishes) {
  EXPECT_EQ(midp::GetAudioSuspendMask(), 1u);
  // Bit 1 is still set, so the mask goes 1, 3, 1 and never reaches zero. Bit 2 coming and going
  // therefore sends no event, and neither does clearing bit 1 later, as nothing was suspended.
  midp::SetAudioSuspendBit(2);
  midp::ClearAudioSuspendBit(2);
  finishStartUp();
  EXPECT_EQ(midp::GetAudioSuspendMask(), 0u);
  EXPECT_TRUE(midlet_->events.empty());
  EXPECT_FALSE(rt()->isAudioSuspended());
  EXPECT_EQ(session().category(), host::AudioCategory::Ambient);
  EXPECT_EQ(session().preferredSampleRate(), 22050);
  EXPECT_TRUE(session().isActive());
}

TEST_F(RuntimePeerAudio, ResignAndBackgroundSuspendOnceAndResumeAfterTheLastBit) {
  finishStartUp();
  rt()->pointerPressed(5, 5, 1, 1);
  midp::SetAudioSuspendBit(2);
  midp::SetAudioSuspendBit(4);
  EXPECT_EQ(midlet_->events, (std::vector<int32_t>{1}));
  EXPECT_TRUE(rt()->isAudioSuspended());
  EXPECT_FALSE(session().isActive());
  EXPECT_EQ(rt()->getTouchSlot(1).state, 0);  // touches lifted with the audio event
  midp::ClearAudioSuspendBit(8);              // not set: nothing
  // The mask drops from 6 to 2, which is not zero, so audio stays suspended and no resume event is
  // sent yet.
  midp::ClearAudioSuspendBit(4);
  EXPECT_EQ(midlet_->events, (std::vector<int32_t>{1}));
  midp::ClearAudioSuspendBit(2);
  EXPECT_EQ(midlet_->events, (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(rt()->isAudioSuspended());
  EXPECT_TRUE(session().isActive());
  EXPECT_EQ(session().deactivationCount(), 1);
}

TEST_F(RuntimePeerAudio, AudioForcedBackOnDuringAnEndlessInterruptionIsSuspendedAgainByResign) {
  finishStartUp();
  midp::SetAudioSuspendBit(8);  // a call begins and never ends
  EXPECT_TRUE(rt()->isAudioSuspended());
  rt()->resumeAudio();  // becoming active brings audio back with bit 8 still set
  ASSERT_FALSE(rt()->isAudioSuspended());
  // The mask is already 8 here, so waiting for a change from zero would miss this. What counts is
  // whether audio is suspended at the moment.
  midp::SetAudioSuspendBit(2);  // resign
  EXPECT_TRUE(rt()->isAudioSuspended());
  EXPECT_FALSE(session().isActive());
  midp::SetAudioSuspendBit(4);  // background: already suspended, once
  // One deactivation came from bit 8 and one from bit 2; bit 4 found audio already suspended.
  EXPECT_EQ(session().deactivationCount(), 2);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 8u | 2u | 4u);
}

TEST_F(RuntimePeerAudio, MusicPickerEventsDriveBit32AndOtherCodesDoNothing) {
  finishStartUp();
  rt()->onMediaEvent(5);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 0u);
  rt()->onMediaEvent(3);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 32u);
  rt()->onMediaEvent(4);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 0u);
  EXPECT_EQ(midlet_->events, (std::vector<int32_t>{1, 2}));
}

TEST_F(RuntimePeerAudio, OtherAudioChangeRestartsTheSessionAndFailuresAreLogged) {
  finishStartUp();
  rt()->checkOtherAudio();  // first call only records
  rt()->checkOtherAudio();
  EXPECT_TRUE(midlet_->events.empty());
  session().setOtherAudioPlaying(true);
  // With the category call failing, the restart still has to send both events, 1 and then 2, and
  // the failure shows only in the log.
  session().setFailure(host::AudioSessionCall::SetCategory, true);
  testsupport::LogCapture log;
  rt()->checkOtherAudio();
  EXPECT_EQ(midlet_->events, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(rt()->getOtherAudioPlaying());
  EXPECT_TRUE(log.contains("ERROR SETTING AUDIO CATEGORY!"));
  rt()->checkOtherAudio();  // no further change
  EXPECT_EQ(midlet_->events.size(), 2u);
  // Solo makes the remembered answer false.
  session().setFailure(host::AudioSessionCall::SetCategory, false);
  rt()->setAudioSessionActive(true);
  // The session still reports other audio as playing; only the runtime's remembered answer has
  // changed.
  EXPECT_FALSE(rt()->getOtherAudioPlaying());
  EXPECT_EQ(session().category(), host::AudioCategory::SoloAmbient);
}

// On the model whose loop has a thread, the frame reads the other-audio answer each tick
// and the options screen restarts the session there, while the main thread suspends and
// resumes audio. Run under ThreadSanitizer, an unguarded field or session call is a race.
TEST_F(RuntimePeerAudio, TheFrameThreadAsksAndRestartsTheSessionWhileTheMainThreadSuspends) {
  finishStartUp();
  // Lets the frame thread enter its restart branch below.
  session().setOtherAudioPlaying(true);
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  std::thread frame([&] {
    started.store(true);
    while (!done.load()) {
      midp::Manager::isOtherAudioPlaying();
      if (rt()->isOtherAudioPlaying()) {  // the music option switched on
        rt()->setAudioSessionActive(true);
        // The restart ends with false, so the category is Ambient again whenever the thread leaves
        // its loop, as the last check expects.
        rt()->setAudioSessionActive(false);
      }
    }
  });
  while (!started.load()) std::this_thread::yield();
  // Both threads at work for a while, with nothing else ordering them.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  size_t cycles = 0;
  for (; std::chrono::steady_clock::now() < end; ++cycles) {
    midp::SetAudioSuspendBit(2);
    midp::ClearAudioSuspendBit(2);
  }
  done.store(true);
  // Joining first means the events and the session are read with no other thread at work.
  frame.join();
  // Each cycle gives one suspend and one resume event, so 3 cycles would give 6. The frame's
  // restarts may add none and may cause none to be lost.
  EXPECT_EQ(midlet_->events.size(), 2 * cycles);
  EXPECT_FALSE(rt()->isAudioSuspended());
  EXPECT_TRUE(session().isActive());
  EXPECT_EQ(session().category(), host::AudioCategory::Ambient);
}

}  // namespace
