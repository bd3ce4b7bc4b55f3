#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "AppTestSupport.h"
#include "host/audio/AudioSession.h"
#include "host/gl/TiltInput.h"
#include "host/uikit/ScreenWindow.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/app/InputScript.h"
#include "platform/engine/AppEngine.h"

namespace {

using apptest::AppTest;

std::vector<std::string> telemetry() {
  std::vector<std::string> out;
  for (const auto& r : appbridges::records())
    if (r.kind == "telemetry") out.push_back(r.value);
  return out;
}

TEST_F(AppTest, LifecycleScriptFollowsAudioBitsAndPausesTheMIDlet) {
  host::uikit::Application& app = makeApp();
  app.launch();
  ASSERT_TRUE(midlet() && midlet()->isStarted());
  AppEngine* engine = midlet()->getEngine();
  ParsedScript script = parseInputScript(
      "# a trip to the background and back\n"
      "1 resign\n2 background\n3 foreground\n4 active\n"
      "5 interruption begin\n6 resign\n7 active\n8 interruption end\n9 terminate\n");
  ASSERT_TRUE(script.ok()) << script.error;
  InputScriptPlayer player(script.events);
  midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance();

  player.deliverUpTo(1, app);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 2u);
  EXPECT_TRUE(engine->isPaused());
  EXPECT_TRUE(runtime->isAudioSuspended());

  player.deliverUpTo(2, app);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 2u | 4u);
  EXPECT_EQ(telemetry(), std::vector<std::string>{"20003"});

  player.deliverUpTo(3, app);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 2u);
  EXPECT_EQ(telemetry().back(), "10004");
  EXPECT_TRUE(engine->isPaused());

  player.deliverUpTo(4, app);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 0u);
  EXPECT_FALSE(engine->isPaused());
  EXPECT_FALSE(runtime->isAudioSuspended());

  // An interruption still marked when the application becomes active: audio comes back
  // although the mask is not 0.
  player.deliverUpTo(7, app);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 8u);
  EXPECT_FALSE(runtime->isAudioSuspended());
  player.deliverUpTo(8, app);
  EXPECT_EQ(midp::GetAudioSuspendMask(), 0u);

  player.deliverUpTo(9, app);
  EXPECT_EQ(telemetry().back(), "20003");
  EXPECT_EQ(runtime->getMIDletCount(), 0);
  EXPECT_TRUE(app.exitRequested());
  EXPECT_EQ(app.exitStatus(), 0);
}

void pushWindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

// The window stands for the phone: another window focused is the lock button's resign,
// minimised is the home button (resign, then background), and each way back returns the
// game. The window's own doubles (shown and focused, restored and focused) act once.
TEST_F(AppTest, WindowFocusAndMinimisingAreThePhonesResignAndBackground) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  host::uikit::Application& app = makeApp();
  app.launch();
  ASSERT_TRUE(midlet() && midlet()->isStarted());
  AppEngine* engine = midlet()->getEngine();
  auto window = host::uikit::ScreenWindow::open(32, 48);
  ASSERT_TRUE(window) << "SDL video unavailable";
  using host::uikit::ApplicationState;
  struct Step {
    const char* what;
    std::vector<Uint8> events;
    ApplicationState state;
    unsigned audioMask;
    std::vector<std::string> telemetry;
  };
  const std::vector<Step> steps = {
      {"opened: shown and focused", {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_FOCUS_GAINED},
       ApplicationState::Active, 0u, {}},
      {"another window focused", {SDL_WINDOWEVENT_FOCUS_LOST}, ApplicationState::Inactive, 2u, {}},
      {"focused again", {SDL_WINDOWEVENT_FOCUS_GAINED}, ApplicationState::Active, 0u, {}},
      {"minimised", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED},
       ApplicationState::Background, 2u | 4u, {"20003"}},
      {"restored", {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
       ApplicationState::Active, 0u, {"20003", "10004"}},
      {"minimised while another window has the focus",
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}, ApplicationState::Background, 2u | 4u,
       {"20003", "10004", "20003"}},
  };
  for (const Step& step : steps) {
    for (Uint8 e : step.events) pushWindowEvent(e);
    ASSERT_TRUE(window->pump()) << step.what;
    EXPECT_EQ(app.state(), step.state) << step.what;
    EXPECT_EQ(engine->isPaused(), step.state != ApplicationState::Active) << step.what;
    EXPECT_EQ(midp::GetAudioSuspendMask(), step.audioMask) << step.what;
    EXPECT_EQ(telemetry(), step.telemetry) << step.what;
  }
}

TEST_F(AppTest, MemoryWarningOnlyLogs) {
  host::uikit::Application& app = makeApp();
  testsupport::LogCapture log;
  app.receiveMemoryWarning();
  EXPECT_TRUE(log.contains("*** Low Memory Warning! ***"));
  EXPECT_EQ(midp::RuntimeIPhone::getInstance()->getMIDletCount(), 0);
}

}  // namespace

namespace {

TEST_F(AppTest, ScriptTouchesAndReadingsReachTheRuntime) {
  host::uikit::Application& app = makeApp();
  app.launch();
  EXPECT_FLOAT_EQ(AccelerometerIPhone::getInstance()->getFilterFactor(), 0.12f);
  ParsedScript script = parseInputScript("1 touch down 100 200\n1 accel 0.5 0 -1\n2 touch up 100 200\n");
  ASSERT_TRUE(script.ok()) << script.error;
  InputScriptPlayer player(script.events);
  midp::Runtime* runtime = midp::RuntimeIPhone::getInstance();

  player.deliverUpTo(1, app);
  EXPECT_EQ(runtime->getTouchSlot(0).state, 1);
  float x = 0, y = 0, z = 0;
  AccelerometerIPhone::getInstance()->getAcceleration(x, y, z);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(z, -1.0f);
  player.deliverUpTo(2, app);
  EXPECT_EQ(runtime->getTouchSlot(0).state, 0);
  EXPECT_TRUE(player.finished());

  // The window's tilt keys, pressed by a script, hold the phone's tilt between readings.
  host::gl::TiltInput& tilt = host::gl::TiltInput::shared();
  tilt.reset();
  ParsedScript keys = parseInputScript("1 key down up\n2 key up up\n");
  ASSERT_TRUE(keys.ok()) << keys.error;
  InputScriptPlayer keyPlayer(keys.events);
  float r[3];
  keyPlayer.deliverUpTo(1, app);
  ASSERT_TRUE(tilt.advance(500, r));
  keyPlayer.deliverUpTo(2, app);
  tilt.advance(500, r);
  EXPECT_FLOAT_EQ(tilt.tiltY(), host::gl::TiltInput::kDegreesPerSecond / 2);
  tilt.reset();
}

// The space bar in a window is one shake a press, whatever the game's frame rate: presses
// that come while a slow frame runs (several of the window's ticks, each a new reading)
// each reach the game's raw reading once, in the frames that follow. A press that a whole
// frame leaves unread is gone, not kept for a later game; one that comes during a frame,
// after its reading, waits for the next.
TEST_F(AppTest, EverySpaceBarPressIsOneShakeHoweverSlowTheGamesFrames) {
  AccelerometerIPhone* acc = AccelerometerIPhone::getInstance();
  host::gl::TiltInput& tilt = host::gl::TiltInput::shared();
  tilt.reset();
  midp::ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  bool reads = true;
  std::function<void()> duringFrame;
  std::vector<float> seen;  // the strength of each frame's raw reading, in g
  AppEngine::setFrameObserver([&](AppEngine&, bool ended) {
    if (ended) return;
    if (reads) {
      float x = 0, y = 0, z = 0;
      acc->getAcceleration(x, y, z);
      seen.push_back(std::round(std::sqrt(x * x + y * y + z * z) * 10) / 10);
    }
    if (duringFrame) duringFrame();
  });
  const auto press = [&] {
    tilt.press(host::gl::TiltKey::Shake, true);
    tilt.press(host::gl::TiltKey::Shake, false);
  };
  const auto tick = [] { FeedTiltKeysToAccelerometer(16); };
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) engine->tick(16);
  };
  const float g = host::gl::TiltInput::kShakeG;

  // Two presses during one slow frame, three ticks apart; then two within one tick.
  press();
  tick();
  press();
  tick();
  tick();
  frames(3);
  press();
  press();
  tick();
  frames(3);
  EXPECT_EQ(seen, (std::vector<float>{g, g, 1.0f, g, g, 1.0f}));

  // Nothing reads during a frame: its press is gone after it.
  seen.clear();
  reads = false;
  press();
  tick();
  frames(1);
  reads = true;
  frames(1);
  // A press after the frame's reading waits for the next frame.
  duringFrame = [&] {
    press();
    tick();
    duringFrame = nullptr;
  };
  frames(2);
  EXPECT_EQ(seen, (std::vector<float>{1.0f, 1.0f, g}));
  AppEngine::setFrameObserver(nullptr);
  tilt.reset();
}

}  // namespace
