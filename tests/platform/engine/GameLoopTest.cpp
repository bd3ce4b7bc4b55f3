// The real frame loop on the virtual run loop: a timer task every 16 ms driving a recording
// scene through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "host/audio/AudioSession.h"
#include "host/foundation/RunLoop.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/Thread.h"

using enginetest::RecordingScene;
using midp::ReferenceCountedPointer;

namespace {

class GameLoopTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    midp::RuntimeIPhone::getInstance();  // the platform runtime schedules the frame timer
    engine = new AppEngine();
    engine->setSceneFactory(enginetest::recordingScenes(&log));
    display = new enginetest::PaintingDisplay(480, 320);
    display->setCurrent(engine);
  }
  void TearDown() override {
    // A stopped loop lets go of the engine at its next timer run.
    engine->stop();
    advanceMs(16);
    display->setCurrent(nullptr);
    display = nullptr;
    engine = nullptr;
    VirtualLoopTest::TearDown();
  }
  // The log lines written since the last call.
  std::vector<std::string> frame() {
    std::vector<std::string> out(log.begin() + static_cast<long>(seen), log.end());
    seen = log.size();
    return out;
  }
  void startLoop() {
    engine->start();
    engine->startGameLoop();
  }
  void moveWallClock(int64_t ms) { clock().setWallMs(clock().wallMs() + ms); }

  std::vector<std::string> log;
  size_t seen = 0;
  ReferenceCountedPointer<AppEngine> engine;
  ReferenceCountedPointer<enginetest::PaintingDisplay> display;
};

TEST_F(GameLoopTest, FramesRunInTickOrderWithInputOneFrameLateAndKeypadBits) {
  startLoop();
  // A touch at the middle of the keypad area, before the first frame: the '5' key.
  engine->pointerPressed(240, 145, 0, 1);
  advanceMs(15);
  EXPECT_TRUE(frame().empty()) << "the first frame comes one period after the loop starts";

  advanceMs(1);
  // The scene change is carried out at the start of the frame, so the new scene gets the
  // queued pointer event, the key event and the update of that same frame; the change
  // clears the held keys.
  EXPECT_EQ(frame(),
            (std::vector<std::string>{"start 1 -1", "ptr 0 0 1240 145", "key 0 0 -1", "update 16", "paint"}));
  EXPECT_EQ(AppEngine::lastPointerX, 240) << "the pointer position before the scene maps it";

  // Dragged onto '6' between frames: delivered in the next frame, '6' held there.
  engine->pointerDragged(400, 145, 0);
  advanceMs(16);
  EXPECT_EQ(frame(), (std::vector<std::string>{"ptr 1 0 1400 145", "key 0 64 -1", "update 16", "paint"}));
  engine->pointerReleased(400, 145, 0);
  advanceMs(16);
  EXPECT_EQ(frame(), (std::vector<std::string>{"ptr 2 0 1400 145", "key 0 0 -1", "update 16", "paint"}));

  // A second finger queues pointer events but no keys; a tap at '1' pressed and released
  // within one frame is held for exactly that frame.
  engine->pointerPressed(100, 100, 1, 1);
  engine->pointerPressed(0, 0, 0, 1);
  engine->pointerReleased(0, 0, 0);
  advanceMs(16);
  EXPECT_EQ(frame(), (std::vector<std::string>{"ptr 0 1 1100 100", "ptr 0 0 1000 0", "ptr 2 0 1000 0",
                                               "key 0 2 -1", "update 16", "paint"}));
  EXPECT_EQ(engine->getHeldKeys(), 0);

  // Key event 11 arrives in every frame, also with nothing held.
  advanceMs(16);
  EXPECT_EQ(frame(), (std::vector<std::string>{"key 0 0 -1", "update 16", "paint"}));
}

TEST_F(GameLoopTest, ElapsedTimeIsAtLeastOneAndTheSceneSeesAtMost135) {
  startLoop();
  advanceMs(16);
  frame();
  moveWallClock(500);  // a stall of the wall clock: 516 ms since the last frame
  advanceMs(16);
  EXPECT_EQ(frame(), (std::vector<std::string>{"key 0 0 -1", "update 135", "paint"}));
  moveWallClock(-1000);  // the clock goes back
  advanceMs(16);
  EXPECT_EQ(frame(), (std::vector<std::string>{"key 0 0 -1", "update 1", "paint"}));
}

TEST_F(GameLoopTest, FadeStepsPerEightMillisecondsAndFinishesAtThePaintAfterItsEnd) {
  startLoop();
  advanceMs(16);
  engine->setFadeSpeed(0x030303);
  engine->startFadeIn();
  EXPECT_TRUE(engine->isFadingIn());
  advanceMs(16 * 42);
  EXPECT_EQ(engine->getFadeLevel(), 0x030303);
  EXPECT_FALSE(engine->isFadeFinished());
  advanceMs(16);
  EXPECT_EQ(engine->getFadeLevel(), 0);
  EXPECT_TRUE(engine->isFadeFinished()) << "the paint of the final frame marks the fade finished";
  EXPECT_FALSE(engine->isFadingIn());

  // A long frame moves the fade by 16 steps only; a 7 ms frame does not move it.
  engine->startFadeOut();
  engine->advanceFade(7);
  EXPECT_EQ(engine->getFadeLevel(), 0);
  engine->advanceFade(200);
  EXPECT_EQ(engine->getFadeLevel(), 16 * 0x030303);
  EXPECT_FALSE(engine->isFadingIn());

  // A scene change puts the picture back to full brightness.
  engine->requestSceneChange(2, 7);
  advanceMs(16);
  EXPECT_EQ(engine->getFadeLevel(), 0xffffff);
  EXPECT_FALSE(engine->isFading());
}

// A scene that leaves as the menu does (once its fade to black is finished it asks for the
// next scene and starts the fade back up) shows the fade's black picture once: the next
// frame is the next scene's, started and painted in it.
TEST_F(GameLoopTest, ASceneLeavingAfterItsFadeToBlackShowsOneBlackFrameBeforeTheNextScene) {
  startLoop();
  advanceMs(16);
  auto* leaving = static_cast<RecordingScene*>(engine->getCurrentScene());
  AppEngine* app = engine.get();
  bool asked = false;
  leaving->onEvent = [app, &asked](int32_t) {
    if (asked || !app->isFadeFinished()) return;
    asked = true;
    app->requestSceneChange(2, -1);
    app->startFadeOut();
  };
  engine->setFadeSpeed(0x030303);
  engine->startFadeIn();
  frame();
  int blackFrames = 0;
  std::vector<std::string> changeFrame;
  for (int i = 0; i < 100 && changeFrame.empty(); ++i) {
    advanceMs(16);
    std::vector<std::string> lines = frame();
    if (std::find(lines.begin(), lines.end(), "start 2 -1") != lines.end())
      changeFrame = lines;
    else if (engine->getFadeLevel() == 0)
      ++blackFrames;  // the leaving scene painted under a black fade
  }
  EXPECT_EQ(blackFrames, 1);
  ASSERT_FALSE(changeFrame.empty());
  EXPECT_EQ(changeFrame.back(), "paint") << "the next scene paints in the frame it starts";
  EXPECT_EQ(engine->getFadeLevel(), 0xffffff);
}

// A scene that starts a fade up from black and asks for the next scene in the same update
// has shown no black picture yet: the change waits for the start of the next frame, as any
// other does.
TEST_F(GameLoopTest, AChangeAskedForAsAFadeStartsWaitsForTheNextFrame) {
  startLoop();
  advanceMs(16);
  frame();
  auto* leaving = static_cast<RecordingScene*>(engine->getCurrentScene());
  AppEngine* app = engine.get();
  bool asked = false;
  leaving->onEvent = [app, &asked](int32_t) {
    if (asked) return;
    asked = true;
    app->startFadeOut();
    app->requestSceneChange(2, -1);
  };
  advanceMs(16);
  std::vector<std::string> lines = frame();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "start 2 -1"), lines.end())
      << "changed in the frame it was asked";
  EXPECT_EQ(engine->getSceneId(), 1);
  advanceMs(16);
  lines = frame();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "start 2 -1") << "the change is made at the start of the next frame";
  EXPECT_EQ(engine->getSceneId(), 2);
}

TEST_F(GameLoopTest, RequestedChangesHappenAtFrameStartAndUnknownIdsKeepTheScene) {
  startLoop();
  advanceMs(16);
  frame();
  engine->requestSceneChange(2, 5);
  engine->requestSceneChange(1, 9);  // replaces the first request
  EXPECT_EQ(engine->getNextSceneId(), 1);
  advanceMs(16);
  std::vector<std::string> lines = frame();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "end 1 9");
  EXPECT_EQ(lines[1], "start 1 9");
  EXPECT_EQ(engine->getSceneId(), 1);

  Scene* before = engine->getCurrentScene();
  testsupport::LogCapture logs;
  engine->requestSceneChange(3, 0);
  advanceMs(16);
  EXPECT_EQ(engine->getCurrentScene(), before);
  EXPECT_EQ(engine->getSceneId(), 1);
  EXPECT_TRUE(logs.contains("no scene with id 3"));
  EXPECT_EQ(frame(), (std::vector<std::string>{"key 0 0 -1", "update 16", "paint"}));
  EXPECT_EQ(engine->getNextSceneId(), -1);
}

TEST_F(GameLoopTest, PausedFramesAreSkippedAndResumeResetsTouchOnce) {
  startLoop();
  advanceMs(16);
  frame();
  engine->pause();
  engine->pause();
  advanceMs(64);
  EXPECT_EQ(frame(), (std::vector<std::string>{"pause", "pause"}));
  engine->showNotify();
  EXPECT_EQ(frame(), (std::vector<std::string>{"resume"}));
  engine->showNotify();  // not paused: nothing
  EXPECT_TRUE(frame().empty());
  advanceMs(16);
  // The first frame after the pause is timed from the last one before it.
  EXPECT_EQ(frame(), (std::vector<std::string>{"key 0 0 -1", "update 80", "paint"}));
}

// Keys pressed while paused are dropped by resume: the first frame after it holds none.
TEST_F(GameLoopTest, ResumeDropsTheKeysQueuedWhilePaused) {
  startLoop();
  advanceMs(16);
  frame();
  engine->pause();
  engine->keyPressed(50);   // '2'
  engine->keyPressed(-7);   // the right soft key
  EXPECT_GT(engine->getKeyQueueCount(), 0);
  advanceMs(32);
  engine->showNotify();
  EXPECT_EQ(engine->getKeyQueueCount(), 0);
  frame();
  advanceMs(16);
  EXPECT_EQ(frame(), (std::vector<std::string>{"key 0 0 -1", "update 48", "paint"}));
}

// The frame timer asks about other audio before each frame: a change between two frames
// reaches the runtime at the next one, also while the engine is paused.
TEST_F(GameLoopTest, EveryTimerFrameRefreshesWhetherOtherAudioPlays) {
  host::AudioSession& session = host::AudioSession::shared();
  midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance();
  startLoop();
  session.setOtherAudioPlaying(false);
  advanceMs(16);
  EXPECT_FALSE(runtime->getOtherAudioPlaying());
  session.setOtherAudioPlaying(true);
  advanceMs(16);
  EXPECT_TRUE(runtime->getOtherAudioPlaying());
  engine->pause();
  session.setOtherAudioPlaying(false);
  advanceMs(16);
  EXPECT_FALSE(runtime->getOtherAudioPlaying());
}

TEST_F(GameLoopTest, AStoppedLoopRunsNoFurtherFrame) {
  startLoop();
  advanceMs(16);
  frame();
  engine->requestStopLoop();
  advanceMs(64);
  EXPECT_TRUE(frame().empty());
  EXPECT_FALSE(engine->isLoopRunning());
}

// ---- device model 3: the loop on a thread of its own ----------------------------------

// The checks hold however busy the machine is: a load only makes frames later, never
// sooner. So the frames' spacing on the steady clock has a floor that a loop without its
// sleep (a spinning loop) falls far below, and every wait for progress is on a condition,
// with a deadline far beyond any load.
TEST(FrameThreadLoop, RunsFramesPacedToThePeriodAndStopsCleanly) {
  using Clock = std::chrono::steady_clock;
  constexpr int kFrames = 12;
  const auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < deadline) midp::Thread::sleep(1);
    return done();
  };
  enginetest::ThreadedModelRuntime runtime;
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  std::atomic<int> updates{0};
  std::vector<Clock::time_point> frameTimes;  // written by the frame thread until kFrames
  std::vector<std::string> sceneLog;          // written by the frame thread only
  frameTimes.reserve(kFrames);
  engine->setSceneFactory([&](AppEngine* app, int32_t id) -> Scene* {
    auto* scene = new RecordingScene(app, id, &sceneLog);
    scene->onUpdate = [&](int32_t) {
      if (frameTimes.size() < kFrames) frameTimes.push_back(Clock::now());
      ++updates;
    };
    return scene;
  });
  engine->start();
  engine->startGameLoop();
  ASSERT_TRUE(waitFor([&] { return updates.load() >= kFrames; })) << "the loop ran " << updates.load() << " frames";
  engine->stop();
  EXPECT_FALSE(engine->isTicking());
  EXPECT_FALSE(engine->isPaintingFrame());
  const int ran = updates.load();

  // One frame per 16 ms period: each pass sleeps what is left of its period, measured in
  // whole milliseconds of the wall clock, so a pass lasts at least 15 ms. 12 ms a pass is
  // the floor checked; a spinning loop runs its frames well under a millisecond apart.
  ASSERT_EQ(frameTimes.size(), static_cast<size_t>(kFrames));
  const auto spanMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(frameTimes.back() - frameTimes.front()).count();
  EXPECT_GE(spanMs, (kFrames - 1) * 12) << kFrames << " frames came within " << spanMs << " ms";

  // Stopped, the thread polls on (it asks about other audio each pass) but runs no frame.
  const int checks = runtime.audioChecks.load();
  EXPECT_TRUE(waitFor([&] { return runtime.audioChecks.load() >= checks + 2; })) << "the thread stopped polling";
  EXPECT_EQ(updates.load(), ran) << "a stopped loop runs no frame";
  EXPECT_GE(runtime.audioChecks.load(), ran) << "every frame is preceded by an audio check";
  engine->stopFrameThread();
}

// pause() on the main thread returns only once the frame thread's running frame is over,
// and no frame starts until resume: the scene and the keys are the main thread's then.
TEST(FrameThreadLoop, PauseWaitsForTheRunningFrameAndNoneStartsUntilResume) {
  enginetest::ThreadedModelRuntime runtime;
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  std::atomic<int> updates{0};
  std::atomic<bool> inUpdate{false};
  std::vector<std::string> sceneLog;
  engine->setSceneFactory([&](AppEngine* app, int32_t id) -> Scene* {
    auto* scene = new RecordingScene(app, id, &sceneLog);
    scene->onUpdate = [&](int32_t) {
      inUpdate.store(true);
      midp::Thread::sleep(20);  // a long frame: pause() arrives in its middle
      ++updates;
      inUpdate.store(false);
    };
    return scene;
  });
  engine->start();
  engine->startGameLoop();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    while (!inUpdate.load()) midp::Thread::yield();
    engine->pause();
    EXPECT_FALSE(inUpdate.load()) << "pause returned inside a frame";
    EXPECT_FALSE(engine->isTicking());
    EXPECT_FALSE(engine->isPaintingFrame());
    const int paused = updates.load();
    EXPECT_EQ(sceneLog.back(), "pause");
    midp::Thread::sleep(60);
    EXPECT_EQ(updates.load(), paused);
    engine->resume();
  }
  engine->stop();
  engine->stopFrameThread();
}

// The threaded model on a virtual clock: the frame thread's passes are handed out by a
// pacer on the run loop (the platform runtime's timers), one a period.
class PacedThreadedRuntime : public enginetest::ThreadedModelRuntime {
 public:
  void schedule(midp::Timer* t, int32_t delay, int32_t period) override {
    midp::RuntimeIPhone::getInstance()->schedule(t, delay, period);
  }
};

// A paced frame thread whose scene runs onFrame (frame number) in each update. A watchdog
// ends a stuck test (the main loop waiting for a frame that waits for it) after 90 s
// instead of leaving it to hang.
class PacedFrameThread : public testsupport::VirtualLoopTest {
 protected:
  struct Watchdog {
    std::atomic<bool> finished{false};
    std::thread thread{[this] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
      while (!finished.load() && std::chrono::steady_clock::now() < deadline) midp::Thread::sleep(10);
      if (finished.load()) return;
      std::fprintf(stderr, "the main loop is stuck behind a frame of the frame thread\n");
      std::_Exit(1);
    }};
    ~Watchdog() {
      finished.store(true);
      thread.join();
    }
  };
  void SetUp() override {
    VirtualLoopTest::SetUp();
    watchdog = std::make_unique<Watchdog>();
    // As the program makes it: a frame's waits for the main thread are then known as such.
    engine = AppEngine::create(nullptr);
    engine->setSceneFactory([this](AppEngine* app, int32_t id) -> Scene* {
      auto* scene = new RecordingScene(app, id, &sceneLog);
      scene->onUpdate = [this](int32_t) {
        const int frame = ++updates;
        if (onFrame) onFrame(frame);
      };
      return scene;
    });
    engine->start();
    engine->startGameLoop();
  }
  void TearDown() override {
    engine->stop();
    engine->stopFrameThread();
    engine = nullptr;
    watchdog.reset();
    VirtualLoopTest::TearDown();
  }

  PacedThreadedRuntime runtime;
  std::unique_ptr<Watchdog> watchdog;
  ReferenceCountedPointer<AppEngine> engine;
  std::vector<std::string> sceneLog;
  std::atomic<int> updates{0};
  std::function<void(int)> onFrame;
};

// The main menu asks the store for its banner from the game's frame, and the request is
// made on the main thread, which the frame waits for: the main thread does it while it
// hands out the frame, and the frames go on.
TEST_F(PacedFrameThread, AStoreRequestMadeFromAFrameIsDoneByTheMainThreadAndTheFramesGoOn) {
  MTXStoreManager& store = *MTXStoreManager::getInstance();
  store.resetForTesting();
  store.setConfiguration(1, 2, 3, "1.0.0");
  ASSERT_TRUE(store.isListening());
  std::atomic<int> asked{0};
  onFrame = [&](int frame) {
    if (frame != 3) return;
    store.getBannerImage();
    ++asked;
  };
  advanceMs(400);
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(store.getBannerRequestCount(), 1);
  EXPECT_GT(updates.load(), 15);
  store.resetForTesting();
}

// ---- input queues ---------------------------------------------------------------------

TEST(EngineKeys, KeyCodesMapToTheirBits) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  struct Case {
    int32_t code;
    int32_t bit;
  };
  // Digits, '#', '*', the directly mapped actions and soft keys; codes without a bit go
  // through the canvas's game actions (keypad '2' is UP on the default canvas).
  for (Case c : {Case{50, 4}, Case{48, 1}, Case{57, 512}, Case{35, 0x400}, Case{42, 0x800}, Case{-7, 0x40000},
                 Case{-6, 0x20000}, Case{-8, 0x80000}, Case{8, 0x1000}, Case{1, 0x2000}, Case{6, 0x4000},
                 Case{2, 0x8000}, Case{5, 0x10000}, Case{3, 0}, Case{-5, 0}, Case{100, 0}})
    EXPECT_EQ(engine->mapKey(c.code), c.bit) << "key code " << c.code;
}

TEST(EngineKeys, SoftKeyCommandsStayUntilASoftKeyIsReleasedAndTheQueueHoldsEight) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->setSoftKeyPair(0x100, 0x200);
  engine->keyPressed(-8);  // clear key: command 2
  engine->clearKeyBits(engine->processKeys());
  EXPECT_EQ(engine->getSoftKeyCommands(), 2);
  EXPECT_EQ(engine->getHeldKeys(), 0x80000);
  engine->clearKeyBits(engine->processKeys());
  EXPECT_EQ(engine->getSoftKeyCommands(), 2) << "commands outlive the frame";
  engine->keyPressed(-7);
  engine->clearKeyBits(engine->processKeys());
  EXPECT_EQ(engine->getSoftKeyCommands(), 2 | 0x200);
  engine->keyReleased(-7);
  engine->clearKeyBits(engine->processKeys());
  EXPECT_EQ(engine->getSoftKeyCommands(), 0);
  engine->clearSoftKeys();
  EXPECT_EQ(engine->getHeldKeys(), 0) << "clearSoftKeys also drops the clear key";

  for (int i = 0; i < 9; ++i) engine->keyPressed(48 + i);
  EXPECT_EQ(engine->getKeyQueueCount(), 8);
  engine->processKeys();
  EXPECT_EQ(engine->getHeldKeys(), 0xFF) << "the ninth press is dropped";
}

TEST(EngineKeys, KeypadEmulationFollowsTheFirstFinger) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->sizeChanged(480, 320);
  struct Case {
    int32_t x, y, key;
  };
  // y = H - 30 still belongs to the keypad (row 3: no key); the band below holds the soft
  // keys, '*', '0' and '#'.
  for (Case c : {Case{0, 0, 49}, Case{479, 289, 57}, Case{0, 194, 55}, Case{0, 290, -1}, Case{0, 291, -6},
                 Case{100, 300, 42}, Case{200, 300, 48}, Case{300, 300, 35}, Case{479, 300, -7}}) {
    engine->pointerPressed(c.x, c.y, 0, 1);
    EXPECT_EQ(engine->getEmulatedKey(), c.key) << c.x << "," << c.y;
    engine->pointerReleased(c.x, c.y, 0);
    EXPECT_EQ(engine->getEmulatedKey(), -1);
    engine->clearKeyBits(engine->processKeys());
    engine->clearPointerQueue();
  }
  // Dragged from '1' to '2': '1' released, '2' pressed; lifting releases '2'.
  engine->pointerPressed(10, 10, 0, 1);
  engine->pointerDragged(200, 10, 0);
  engine->pointerReleased(200, 10, 0);
  int32_t released = engine->processKeys();
  EXPECT_EQ(released, 2 | 4);
  EXPECT_EQ(engine->getHeldKeys(), 2 | 4) << "both were held during this frame";
}

TEST(EnginePointerQueue, FiftyEventsPerFrameTheRestDropped) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  std::vector<std::string> log;
  engine->setSceneFactory(enginetest::recordingScenes(&log));
  engine->performSceneChange(1, -1);
  for (int i = 0; i < 51; ++i) engine->pointerDragged(i, 0, 2);
  EXPECT_EQ(engine->getPointerCount(0), 50);
  log.clear();
  engine->dispatchPointerEvents();
  ASSERT_EQ(log.size(), 50u);
  EXPECT_EQ(log.back(), "ptr 1 2 1049 0");
  // Events that arrive while a buffer is delivered wait for the next frame.
  engine->pointerDragged(7, 7, 2);
  EXPECT_EQ(engine->getPointerCount(1), 1);
}

TEST(EnginePointerQueue, ResetTouchDuringDeliveryDropsTheRestOfTheFrame) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  std::vector<std::string> log;
  engine->setSceneFactory([&log](AppEngine* app, int32_t id) -> Scene* {
    auto* s = new RecordingScene(app, id, &log);
    s->onEvent = [s](int32_t type) {
      if (type == 0) s->resetTouch();
    };
    return s;
  });
  engine->performSceneChange(2, -1);
  engine->pointerPressed(1, 1, 1, 1);
  engine->pointerDragged(2, 2, 1);
  log.clear();
  engine->dispatchPointerEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"ptr 0 1 1001 1"}));
}

// Input arrives on the thread that owns the window while the frame thread delivers it:
// every pointer event reaches the scene whole and in order, and keys pressed meanwhile
// come through the key queue.
TEST(EnginePointerQueue, EventsFromTheInputThreadArriveWholeAndInOrder) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  std::vector<std::string> log;  // written by the delivering thread only
  std::atomic<int> received{0};
  engine->setSceneFactory([&](AppEngine* app, int32_t id) -> Scene* {
    auto* s = new RecordingScene(app, id, &log);
    s->onEvent = [&received](int32_t) { ++received; };
    return s;
  });
  engine->performSceneChange(1, -1);
  log.clear();
  constexpr int kEvents = 3000;
  std::thread input([&] {
    for (int i = 0; i < kEvents; ++i) {
      // Never more than a buffer's worth waits, so nothing is dropped.
      while (i - received.load() >= 40) std::this_thread::yield();
      engine->pointerDragged(i, -i, 1);
      if (i % 10 == 0) {
        engine->keyPressed(53);
        engine->keyReleased(53);
      }
    }
  });
  int32_t released = 0;
  while (received.load() < kEvents) {
    engine->dispatchPointerEvents();
    released |= engine->processKeys();
    std::this_thread::yield();
  }
  input.join();
  released |= engine->processKeys();
  ASSERT_EQ(log.size(), size_t(kEvents));
  for (int i = 0; i < kEvents; ++i)
    ASSERT_EQ(log[size_t(i)], "ptr 1 1 " + std::to_string(1000 + i) + " " + std::to_string(-i)) << i;
  EXPECT_EQ(released & 32, 32) << "the '5' key came through";
}

}  // namespace
