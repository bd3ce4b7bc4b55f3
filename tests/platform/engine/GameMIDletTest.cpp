// The application's MIDlet over a fully built engine: start, pause, resume, audio
// interruptions and destroy, with the analytics events they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "EngineTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "bridges/MediaPicker.h"
#include "bridges/PickerScreens.h"
#include "bridges/QZSpywareManager.h"
#include "game/assets/BGMusic.h"
#include "game/ui/SceneMenu.h"
#include "host/foundation/RunLoop.h"
#include "platform/RuntimeIPhone.h"
#include "platform/engine/GameMIDlet.h"
#include "runtime/TextBox.h"
#include "runtime/Thread.h"

using midp::ReferenceCountedPointer;

namespace {

class GameMIDletTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    midp::RuntimeIPhone::getInstance();
    MTXStoreManager::getInstance()->resetForTesting();
    MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0.0");
    QZSpywareManager::getInstance()->setLoggingEnabled(true);
    QZSpywareManager::getInstance()->clearSentRecords();
    midlet = GameMIDlet::create();
    display = new enginetest::PaintingDisplay(480, 320);
    midlet->setDisplay(display);
  }
  void TearDown() override {
    midlet = nullptr;
    display = nullptr;
    VirtualLoopTest::TearDown();
  }
  std::vector<int32_t> events() const {
    std::vector<int32_t> ids;
    for (const auto& r : QZSpywareManager::getInstance()->getSentRecords()) ids.push_back(r.eventId);
    return ids;
  }

  enginetest::Folders folders;
  ReferenceCountedPointer<GameMIDlet> midlet;
  ReferenceCountedPointer<enginetest::PaintingDisplay> display;
};

TEST_F(GameMIDletTest, StartPauseResumeAndDestroy) {
  AppEngine* engine = midlet->getEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(AppEngine::getInstance(), engine);
  EXPECT_EQ(engine->getMIDlet(), midlet.get());
  EXPECT_TRUE(engine->isPaused()) << "nothing runs before the first start";
  // A fresh home: the session start reports the first start alone.
  EXPECT_EQ(events(), (std::vector<int32_t>{10002})) << "the start-up report";

  midlet->startApp();
  EXPECT_TRUE(midlet->isStarted());
  EXPECT_TRUE(engine->isLoopRunning());
  EXPECT_FALSE(engine->isPaused());
  EXPECT_EQ(display->getCurrent(), engine);
  EXPECT_EQ(engine->getNextSceneId(), 1);
  advanceMs(16);
  EXPECT_NE(engine->getSceneMenu(), nullptr) << "the first frame builds the menu";

  midlet->pauseApp();
  EXPECT_TRUE(engine->isPaused());
  EXPECT_TRUE(engine->getSceneMenu()->isPaused());
  midlet->startApp();
  EXPECT_FALSE(engine->isPaused());
  EXPECT_FALSE(engine->getSceneMenu()->isPaused());

  // The music option reads as off while another application plays audio.
  engine->getBGMusic()->setOtherAudioPlaying(true);
  EXPECT_EQ(engine->getOption(AppEngine::OPTION_MUSIC), 0);
  engine->getBGMusic()->setOtherAudioPlaying(false);
  EXPECT_EQ(engine->getOption(AppEngine::OPTION_MUSIC), 1);

  // An interruption that ends while the player's own music plays keeps the game's music off.
  midlet->audioEvent(1);
  EXPECT_TRUE(engine->getBGMusic()->isSuspended());
  engine->getMediaPicker()->show();
  midlet->audioEvent(2);
  EXPECT_TRUE(engine->getBGMusic()->isSuspended());

  midlet->destroyApp(true);
  EXPECT_EQ(midlet->getEngine(), nullptr);
  EXPECT_EQ(display->getCurrent(), nullptr);
  EXPECT_FALSE(engine->isLoopRunning());
  EXPECT_EQ(events().back(), GameMIDlet::kDestroyedEvent);
  EXPECT_TRUE(MTXStoreManager::getInstance()->isShutDown());

  // The stopped loop's next timer run destroys once more (finding nothing to stop) and
  // lets the engine go.
  advanceMs(16);
  EXPECT_EQ(AppEngine::getInstance(), nullptr);
  std::vector<int32_t> ids = events();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), GameMIDlet::kDestroyedEvent), 2);
  midlet->audioEvent(1);  // no engine: nothing happens
  advanceMs(64);
  EXPECT_EQ(events().size(), ids.size()) << "no further frame runs";
}

TEST_F(GameMIDletTest, AStoppedLoopEndsTheApplicationAtTheNextTimerRun) {
  midlet->startApp();
  advanceMs(16);
  midlet->getEngine()->requestStopLoop();
  EXPECT_EQ(events(), (std::vector<int32_t>{10002}));
  advanceMs(16);
  EXPECT_TRUE(midlet->isDestroying());
  EXPECT_EQ(midlet->getEngine(), nullptr);
  EXPECT_EQ(events().back(), GameMIDlet::kDestroyedEvent);
}

// When the runtime holds the only reference, the MIDlet's end must take the engine and its
// frame timer with it: no leaked engine, and no later frame reaching the freed MIDlet.
class RuntimeOwnedMIDletTest : public GameMIDletTest {
 protected:
  void startOwnedByRuntime() {
    runtime()->pushMIDlet(midlet.get());
    midlet->startApp();
    advanceMs(16);
    ASSERT_NE(AppEngine::getInstance(), nullptr);
    midlet = nullptr;
  }
  void expectEverythingGone() {
    EXPECT_EQ(runtime()->getMIDletCount(), 0);
    EXPECT_EQ(AppEngine::getInstance(), nullptr);
    advanceMs(64);
    std::vector<int32_t> ids = events();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), GameMIDlet::kDestroyedEvent), 1);
  }
  static midp::RuntimeIPhone* runtime() { return midp::RuntimeIPhone::getInstance(); }
};

TEST_F(RuntimeOwnedMIDletTest, DestroyingTheCurrentMIDletFreesTheEngineAtOnce) {
  startOwnedByRuntime();
  runtime()->destroyCurrent(true);
  expectEverythingGone();
}

TEST_F(RuntimeOwnedMIDletTest, AStoppedLoopEndsTheMIDletAndTheEngine) {
  startOwnedByRuntime();
  AppEngine::getInstance()->requestStopLoop();
  advanceMs(16);
  expectEverythingGone();
}

TEST_F(GameMIDletTest, NoAnalyticsWhileTheStoreBridgeIsNotConfigured) {
  MTXStoreManager::getInstance()->resetForTesting();
  QZSpywareManager::getInstance()->clearSentRecords();
  midlet->destroyApp(true);
  EXPECT_TRUE(events().empty());
  advanceMs(16);
}

TEST_F(GameMIDletTest, TakeTextInputAnswersOnceThePlayerConfirmed) {
  midlet->startApp();
  midlet->showTextInput(midp::String::fromUtf8("Name"), 50);
  EXPECT_TRUE(midlet->isTextEntryActive());
  EXPECT_EQ(midlet->takeTextInput(), nullptr) << "nothing entered yet";
  auto* box = dynamic_cast<midp::TextBox*>(display->getCurrent());
  ASSERT_NE(box, nullptr);
  box->setString(midp::String::fromUtf8("Zed"));
  ReferenceCountedPointer<midp::String> text(midlet->takeTextInput());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toUtf8(), "Zed");
  EXPECT_FALSE(midlet->isTextEntryActive());
  midlet->destroyApp(true);
  advanceMs(16);
}

// Device model 3: the frame loop runs on a thread of its own.
class GameMIDletThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    midlet->setDisplay(display);
    midlet->startApp();
  }
  enginetest::Folders folders;
  enginetest::ThreadedModelRuntime runtime;
  ReferenceCountedPointer<GameMIDlet> midlet{GameMIDlet::create()};
  ReferenceCountedPointer<enginetest::PaintingDisplay> display{new enginetest::PaintingDisplay(480, 320)};
};

// Text is taken on the frame thread with a waiting prompt; destroying the application ends
// the wait.
TEST_F(GameMIDletThreaded, DestroyEndsAWaitingTextPrompt) {
  ReferenceCountedPointer<AppEngine> engine(midlet->getEngine());
  midlet->pauseApp();  // the frame thread leaves the display alone

  midp::String* answer = reinterpret_cast<midp::String*>(1);
  std::thread prompt([&] { answer = midlet->runTextInput(midp::String::fromUtf8(" "), 50); });
  while (!midlet->isTextEntryActive()) midp::Thread::yield();
  while (!dynamic_cast<midp::TextBox*>(display->getCurrent())) midp::Thread::yield();
  midlet->destroyApp(true);
  prompt.join();
  EXPECT_EQ(answer, nullptr) << "nothing was typed";
  EXPECT_EQ(display->getCurrent(), nullptr);
  EXPECT_FALSE(midlet->isTextEntryActive());
  engine->stopFrameThread();
}

// A scene asks for a name inside its frame on the frame thread. A resign while the prompt
// waits returns at once, the text confirmed on the main thread reaches the scene only after
// the resume, and the frame thread lets go of the box only once its dismissal is over.
// A resign on another thread, as the main thread's: true when pauseApp returned within 3 s.
// Otherwise unblock() lets the frame go so that the test ends instead of hanging.
bool resignReturnsWhileTheFrameWaits(GameMIDlet* midlet, const std::function<void()>& unblock) {
  std::atomic<bool> pauseReturned{false};
  std::thread resign([&] {
    midlet->pauseApp();
    pauseReturned.store(true);
  });
  for (int waited = 0; waited < 3000 && !pauseReturned.load(); ++waited) midp::Thread::sleep(1);
  const bool returned = pauseReturned.load();
  if (!returned) unblock();
  resign.join();
  return returned;
}

TEST(GameMIDletPrompt, AResignWhileTheFrameWaitsForTextReturnsAndTheTextArrivesAfterTheResume) {
  enginetest::Folders folders;
  enginetest::ThreadedModelRuntime runtime;
  ReferenceCountedPointer<GameMIDlet> midlet(GameMIDlet::create());
  ReferenceCountedPointer<enginetest::PaintingDisplay> display(new enginetest::PaintingDisplay(480, 320));
  ReferenceCountedPointer<AppEngine> engine(midlet->getEngine());
  std::vector<std::string> sceneLog;  // the frame thread's, read once it is stopped
  std::atomic<int> asked{0};
  std::atomic<bool> answered{false};
  std::string answer;
  engine->setSceneFactory([&](AppEngine* app, int32_t id) -> Scene* {
    auto* scene = new enginetest::RecordingScene(app, id, &sceneLog);
    scene->onUpdate = [&](int32_t) {
      if (asked.fetch_add(1) != 0) return;
      midp::String* text = midlet->runTextInput(midp::String::fromUtf8(" "), 50);
      ReferenceCountedPointer<midp::String> held(text);
      answer = text ? text->toUtf8() : "(null)";
      answered.store(true);
    };
    return scene;
  });
  midlet->setDisplay(display);
  midlet->startApp();
  midp::TextBox* box = nullptr;
  while (!(box = dynamic_cast<midp::TextBox*>(display->getCurrent()))) midp::Thread::yield();

  EXPECT_TRUE(resignReturnsWhileTheFrameWaits(midlet.get(), [box] {
    box->setString(midp::String::fromUtf8("x"));
    box->dismiss();
  })) << "the resign waits for the frame that waits for the text";
  ASSERT_TRUE(engine->isPaused());

  // The confirmation, as the text field's end of editing makes it on the main thread.
  {
    ReferenceCountedPointer<midp::TextBox> held(box);
    held->setString(midp::String::fromUtf8("Ann"));
    held->dismiss();
  }
  midp::Thread::sleep(60);
  EXPECT_FALSE(answered.load()) << "the frame went on while the engine was paused";
  midlet->startApp();  // the resume
  for (int waited = 0; waited < 3000 && !answered.load(); ++waited) midp::Thread::sleep(1);
  ASSERT_TRUE(answered.load());
  midlet->destroyApp(true);
  engine->stopFrameThread();
  EXPECT_EQ(answer, "Ann");
  EXPECT_EQ(display->getCurrent(), nullptr);
  EXPECT_FALSE(midlet->isTextEntryActive());
}

// A resign and then a destroy while the frame waits for text: the prompt ends, the frame
// goes on with its tick, and the scene is ended only once that tick has left it.
TEST(GameMIDletPrompt, ADestroyAfterAResignEndsTheSceneOnlyAfterTheTickThatAskedForText) {
  struct EndWatchingScene : enginetest::RecordingScene {
    using RecordingScene::RecordingScene;
    void end(int32_t next, int32_t p) override {
      ended.store(true);
      RecordingScene::end(next, p);
    }
    std::atomic<bool> ended{false};
  };
  enginetest::Folders folders;
  enginetest::ThreadedModelRuntime runtime;
  ReferenceCountedPointer<GameMIDlet> midlet(GameMIDlet::create());
  ReferenceCountedPointer<enginetest::PaintingDisplay> display(new enginetest::PaintingDisplay(480, 320));
  ReferenceCountedPointer<AppEngine> engine(midlet->getEngine());
  std::vector<std::string> sceneLog;
  std::atomic<int> asked{0};
  std::atomic<bool> tickLeft{false}, tickSawTheEnd{false};
  engine->setSceneFactory([&](AppEngine* app, int32_t id) -> Scene* {
    auto* scene = new EndWatchingScene(app, id, &sceneLog);
    scene->onUpdate = [&, scene](int32_t) {
      if (asked.fetch_add(1) != 0) return;
      ReferenceCountedPointer<midp::String> text(midlet->runTextInput(midp::String::fromUtf8(" "), 50));
      midp::Thread::sleep(50);  // the rest of the tick works on the scene
      tickSawTheEnd.store(scene->ended.load());
      tickLeft.store(true);
    };
    return scene;
  });
  midlet->setDisplay(display);
  midlet->startApp();
  midp::TextBox* box = nullptr;
  while (!(box = dynamic_cast<midp::TextBox*>(display->getCurrent()))) midp::Thread::yield();
  ASSERT_TRUE(resignReturnsWhileTheFrameWaits(midlet.get(), [box] { box->dismiss(); }));

  midlet->destroyApp(true);
  EXPECT_TRUE(tickLeft.load()) << "the scene was ended while a tick was still inside it";
  engine->stopFrameThread();
  EXPECT_TRUE(tickLeft.load());
  EXPECT_FALSE(tickSawTheEnd.load());
  EXPECT_EQ(display->getCurrent(), nullptr);
}

// The music picker shown from a frame waits for the main thread to present it. A resign
// meanwhile returns at once, and the frame goes on only after the resume.
TEST(GameMIDletPrompt, AResignWhileTheFrameWaitsForThePickerReturnsAndTheFrameGoesOnAfterTheResume) {
  host::RunLoop& mainLoop = host::RunLoop::resetMain();  // this thread is the main one
  enginetest::Folders folders;
  enginetest::ThreadedModelRuntime runtime;
  ReferenceCountedPointer<GameMIDlet> midlet(GameMIDlet::create());
  ReferenceCountedPointer<enginetest::PaintingDisplay> display(new enginetest::PaintingDisplay(480, 320));
  ReferenceCountedPointer<AppEngine> engine(midlet->getEngine());
  std::vector<std::string> sceneLog;
  std::atomic<int> updates{0};
  std::atomic<bool> go{false}, showing{false}, shown{false};
  engine->setSceneFactory([&](AppEngine* app, int32_t id) -> Scene* {
    auto* scene = new enginetest::RecordingScene(app, id, &sceneLog);
    scene->onUpdate = [&](int32_t) {
      if (updates.fetch_add(1) != 0) return;
      while (!go.load()) midp::Thread::yield();
      showing.store(true);
      engine->getMediaPicker()->show(display.get());
      shown.store(true);
    };
    return scene;
  });
  midlet->setDisplay(display);
  midlet->startApp();
  display->showNotify();  // in the foreground: a displayable made current is shown
  go.store(true);
  while (!showing.load()) midp::Thread::yield();
  midp::Thread::sleep(20);  // into the picker's wait for the main thread
  EXPECT_TRUE(resignReturnsWhileTheFrameWaits(midlet.get(), [&] { mainLoop.runPending(); }))
      << "the resign waits for the frame that waits for the picker";
  ASSERT_TRUE(engine->isPaused());

  for (int waited = 0; waited < 3000 && engine->getMediaPicker()->companionForTesting().shows == 0; ++waited) {
    mainLoop.runPending();
    midp::Thread::sleep(1);
  }
  EXPECT_EQ(engine->getMediaPicker()->companionForTesting().shows, 1);
  midp::Thread::sleep(60);
  EXPECT_FALSE(shown.load()) << "the frame went on while the engine was paused";
  EXPECT_EQ(updates.load(), 1);
  midlet->startApp();
  for (int waited = 0; waited < 3000 && !shown.load(); ++waited) midp::Thread::sleep(1);
  EXPECT_TRUE(shown.load());
  EXPECT_EQ(display->getCurrent(), engine->getMediaPicker());
  midlet->destroyApp(true);
  engine->stopFrameThread();
  mainLoop.runPending();
}

// On device model 3 the frame thread holds the engine; the MIDlet's end stops the thread.
TEST_F(GameMIDletThreaded, TheMIDletsEndStopsTheFrameThreadAndFreesTheEngine) {
  midlet->destroyApp(true);
  midlet = nullptr;
  EXPECT_EQ(AppEngine::getInstance(), nullptr);
}

}  // namespace
