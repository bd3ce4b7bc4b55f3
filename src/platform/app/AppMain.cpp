#include "platform/app/AppMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/SceneMenu.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/gl/Context.h"
#include "host/gl/TiltInput.h"
#include "host/net/Digest.h"
#include "host/uikit/Application.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/ScreenWindow.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/RuntimeIPhone.h"
#include "platform/app/RuntimeAppDelegate.h"
#include "platform/app/SaveFailedAlert.h"
#include "platform/app/TextBoxImplementationIPhone.h"
#include "platform/engine/AppEngine.h"
#include "platform/view/DisplayIPhone.h"
#include "platform/view/EAGLView.h"
#include "render/FontIPhone.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"

namespace {

constexpr auto kFramePeriod = std::chrono::milliseconds(16);
// A run that keeps pictures but shows no window draws only the frames shortly before each
// picture it keeps (a script's shots, the last frame): those of this many ticks before it,
// so that the last frame shown is a drawn one where the game skips a few frames...
constexpr int64_t kDrawnTicksBeforeAPicture = 10;
// ...and, when it comes within this many ticks of the last input line before it, those from
// as many ticks before that line on: a tap may open a text prompt that holds the game's
// frames from the next frame on, and the picture is then of the game's frame before it.
constexpr int64_t kDrawnTicksAfterInput = 120;
// The end of a run that keeps its last frame waits at most this many ticks for a drawn one.
constexpr int64_t kMostTicksWaitedForTheLastPicture = 600;

midp::Graphics* makeGraphics(DisplayIPhone* display, GLES* device, int glesMajorVersion) {
  return midp::GraphicsGL::create(display, device, glesMajorVersion);
}

// What the frame clock drives while the application runs.
struct FrameDriver {
  AppRunOptions options;
  InputScriptPlayer player;
  std::unique_ptr<host::uikit::ScreenLayer> layer;
  std::unique_ptr<host::uikit::ScreenWindow> window;
  host::TimerRef timer;
  int64_t frame = 0;
  uint64_t framesAtLastTick = 0;
  uint64_t gameFramesAtLastStep = 0;
  std::string digest;  // --print-digest: the state's digest as the engine last stopped or ended

  bool seedPending = false;
  // The engine's frames run when drawing was last switched on, and the ticks the end has
  // waited for a drawn last frame.
  uint64_t framesRunAtDrawingOn = 0;
  int64_t ticksWaitedForLastPicture = 0;

  explicit FrameDriver(const AppRunOptions& o) : options(o), player(o.script), seedPending(o.seed.has_value()) {}

  // The seed is given again once the engine exists, so the draws of play start from it
  // whatever the engine's making drew (it started from the seed too: see RuntimeMain).
  void applySeed() {
    if (!seedPending) return;
    if (AppEngine* engine = AppEngine::getInstance()) {
      engine->setRandomSeed(*options.seed);
      seedPending = false;
    }
  }

  // The wait-loaded line: no scene change pending and the current scene past its loading.
  static bool currentSceneLoaded() {
    AppEngine* engine = AppEngine::getInstance();
    if (!engine || engine->getNextSceneId() != -1) return false;
    Scene* scene = engine->getCurrentScene();
    if (!scene) return false;
    // A scene on its way out (a leaving state, or one waiting for its fade) is not settled.
    if (auto* game = dynamic_cast<SceneGame*>(scene))
      return game->isLoaded() && game->getState() != SceneGame::STATE_LEAVE && game->getStateAfterFade() == 0;
    // The menu settles once its usage-reports question takes taps, when it will show one.
    if (auto* menu = dynamic_cast<SceneMenu*>(scene))
      return menu->getMenuState() != SceneMenu::STATE_LOADING && menu->getMenuState() != SceneMenu::STATE_LEAVING &&
             menu->getPendingState() == 0 && !menu->usageQuestionPending();
    return true;
  }

  host::gl::FrameSink* sink() const {
    EAGLViewHost* view = GetEAGLView();
    return view && view->glView() && view->glView()->getContext() ? &view->glView()->getContext()->frameSink()
                                                                  : nullptr;
  }

  // Right after start-up: the window, the capture, frame 0 of the script, the clock.
  void begin() {
    host::uikit::Application* app = host::uikit::Application::shared();
    if (!app || app->exitRequested()) return;
    if (EAGLViewHost* view = GetEAGLView(); view && view->glView() && view->glView()->getContext()) {
      // The platform views are drawn over every frame the GL view presents, and take the
      // touches that land on them before the GL view does.
      EAGLView* gl = view->glView();
      layer = std::make_unique<host::uikit::ScreenLayer>(host::uikit::mainScreenBounds(), gl->getWidth(),
                                                         gl->getHeight());
      layer->attach(*gl->getContext());
      layer->setShowsUpright(!options.rawPortrait);
      layer->setGLTouchHandler([gl](const std::vector<host::gl::TouchEvent>& t) { gl->handleTouches(t); });
    }
    if (options.window) {
      if (EAGLViewHost* view = GetEAGLView(); view && view->glView()) {
        window = host::uikit::ScreenWindow::open(view->glView()->getWidth(), view->glView()->getHeight());
        if (window) {
          if (host::gl::FrameSink* s = sink()) window->attach(*s);
          host::uikit::ScreenLayer* screen = layer.get();
          EAGLView* gl = view->glView();
          window->setTouchHandler([screen, gl](const std::vector<host::gl::TouchEvent>& t) {
            if (screen)
              screen->handleTouches(t);
            else
              gl->handleTouches(t);
          });
        } else {
          ZLOG_WARN("zibs: no window could be opened; running without one");
        }
      }
    }
    if (!options.screenshot.empty())
      if (host::gl::FrameSink* s = sink()) s->setCapture(true);
    applySeed();
    player.setLoadedProbe(&FrameDriver::currentSceneLoaded);
    player.setShotWriter([this](const std::string& name) { return writeShot(name); });
    player.setGameClockReader([]() -> std::optional<int64_t> {
      AppEngine* engine = AppEngine::getInstance();
      ZibState* state = engine ? engine->getZibState() : nullptr;
      if (!state) return std::nullopt;
      return int64_t{state->getTime()} * 1000 + state->getClockRemainder();
    });
    player.deliverUpTo(0, *app);
    chooseDrawing();
    if (options.frames && *options.frames <= 0) {
      app->exitProcess(0);
      return;
    }
    if (!options.frames && !window && player.finished()) {
      ZLOG_INFO("zibs: no frame count, no window and no script left; ending");
      app->exitProcess(0);
      return;
    }
    timer = host::RunLoop::main().scheduleTimer(kFramePeriod, true, [this](host::Timer&) { tick(); });
  }

  void tick() {
    host::uikit::Application* app = host::uikit::Application::shared();
    if (!app) return;
    applySeed();
    // Past the frame count (the end waiting for its picture) the script plays no further.
    if (scriptSteps() && !(options.frames && frame >= *options.frames)) {
      ++frame;
      player.deliverUpTo(frame, *app);
    }
    chooseDrawing();
    FeedTiltKeysToAccelerometer(static_cast<int32_t>(kFramePeriod.count()));
    // While the game presents nothing (a text prompt holds it), the views still move and
    // change on screen: the last frame is shown again under them.
    if (host::gl::FrameSink* s = sink(); s && layer) {
      if (s->frameCount() == framesAtLastTick && layer->hasPendingChange()) layer->presentAgain();
      framesAtLastTick = s->frameCount();
    }
    if (window && !window->pump()) {
      if (window->displayLost())
        ZLOG_WARN("zibs: the window's display went away; ending as for a closed window");
      else
        ZLOG_INFO("zibs: window closed");
      // Closing the window is the system ending the app: the game saves as it ends. A
      // display that went away ends the run the same way.
      app->terminate();
    }
    const bool framesDone = options.frames ? frame >= *options.frames : !window && player.finished();
    if (framesDone && lastPictureReady()) app->exitProcess(0);
    if (app->exitRequested()) end();
  }

  // A script's frames are the game's: on a virtual clock each tick falls between two of
  // the game's frames, but on the real clock the game's frames come as fast as the machine
  // runs them (on a thread of their own, or each as late as the last took), and a busy
  // machine would have the script's taps come while a fade still drops them. There the
  // script steps on a tick only once the game has run a frame since its last step, or while
  // the game runs none (not started, paused, or its frame waiting for a prompt's text).
  bool scriptSteps() {
    if (options.script.empty() || host::virtualClock()) return true;
    AppEngine* engine = AppEngine::getInstance();
    if (!engine || !engine->runsFrames()) return true;
    const uint64_t run = engine->framesRun();
    if (run == gameFramesAtLastStep) return false;
    gameFramesAtLastStep = run;
    return true;
  }

  // Frames nobody sees are not drawn: with no window and no screenshot none is, with a
  // screenshot only those shortly before a picture is kept. The frames still run and present
  // (the game reads nothing back from GL), which keeps a scripted run's state the same as
  // with pictures; a picture asked of an undrawn frame is missing, never an older one.
  void chooseDrawing() {
    if (window) return;
    EAGLViewHost* view = GetEAGLView();
    host::gl::Context* context = view && view->glView() ? view->glView()->getContext() : nullptr;
    if (!context) return;
    const bool drawing = !options.screenshot.empty() && pictureKeptSoon();
    if (context->drawing() == drawing) return;
    // Switching waits for a frame under way on the frame thread to end (it holds the context).
    context->setDrawing(drawing);
    if (drawing)
      if (AppEngine* engine = AppEngine::getInstance()) framesRunAtDrawingOn = engine->framesRun();
  }

  // Whether the run may end with the picture it keeps. Frames on a thread of their own
  // (device model 3) come at the thread's pace, not the ticks': the last ticks may pass
  // without a drawn frame. The end then waits for the thread to paint one begun after
  // drawing was switched on (the second from then: a frame waiting on this thread could
  // have begun before), unless the engine runs no frames or the wait grows too long.
  bool lastPictureReady() {
    if (options.screenshot.empty() || window) return true;
    AppEngine* engine = AppEngine::getInstance();
    host::gl::FrameSink* s = sink();
    if (!engine || !s || !engine->runsFrames()) return true;
    if (engine->framesRun() >= framesRunAtDrawingOn + 2 && !s->lastFrame().empty()) return true;
    if (++ticksWaitedForLastPicture <= kMostTicksWaitedForTheLastPicture) return false;
    ZLOG_WARN("zibs: no drawn frame came within %lld ticks of the end", static_cast<long long>(kMostTicksWaitedForTheLastPicture));
    return true;
  }

  bool pictureKeptSoon() const {
    std::optional<int64_t> ticks = player.framesUntilPictureRead(frame, !options.frames);
    if (options.frames) ticks = std::min(ticks.value_or(*options.frames - frame), *options.frames - frame);
    // Without a frame count the run ends once the script has: its last frame is kept.
    if (!ticks || *ticks <= kDrawnTicksBeforeAPicture) return true;
    const std::optional<int64_t> input = player.ticksToLastInputBefore(frame, *ticks);
    return input && *input <= kDrawnTicksBeforeAPicture && *ticks - *input <= kDrawnTicksAfterInput;
  }

  void end() {
    if (timer) timer->invalidate();
    timer.reset();
  }

  // A script's named picture of the last frame, beside the screenshot (none without one).
  bool writeShot(const std::string& name) {
    host::gl::FrameSink* s = sink();
    if (options.screenshot.empty() || !s || s->lastFrame().empty()) return false;
    const std::string path = (std::filesystem::path(options.screenshot).parent_path() / (name + ".png")).string();
    if (!s->writeLastFramePng(path)) return false;
    ZLOG_INFO("zibs: frame %llu written to %s", static_cast<unsigned long long>(s->frameCount()), path.c_str());
    return true;
  }

  // Answers false when a screenshot was asked for and none could be written.
  bool writeScreenshot() {
    if (options.screenshot.empty()) return true;
    host::gl::FrameSink* s = sink();
    if (!s || s->lastFrame().empty()) {
      ZLOG_ERROR("zibs: no frame was presented, or the last one was not drawn; no screenshot written");
      return false;
    }
    if (!s->writeLastFramePng(options.screenshot)) {
      ZLOG_ERROR("zibs: could not write %s", options.screenshot.c_str());
      return false;
    }
    ZLOG_INFO("zibs: frame %llu written to %s", static_cast<unsigned long long>(s->frameCount()),
              options.screenshot.c_str());
    return true;
  }
};

}  // namespace

void InstallApplicationPlatform() {
  DisplayIPhone::setGraphicsFactory(&makeGraphics);
  midp::ImageIPhone::installPlatform();
  midp::FontIPhone::installPlatform();
  TextBoxImplementationIPhone::install();
  InstallSaveFailedAlertPresenter();
  host::uikit::registerDelegateClass("RuntimeAppDelegate",
                                     [] { return std::make_shared<RuntimeAppDelegate>(); });
  host::uikit::setMainInterfaceDelegateClass("RuntimeAppDelegate");
}

void FeedTiltKeysToAccelerometer(int32_t ms) {
  float reading[3];
  int shakes = 0;
  if (!host::gl::TiltInput::shared().advance(ms, reading, &shakes)) return;
  iPhoneAccelerometer* acc = iPhoneAccelerometer::sharedDelegate();
  if (!acc) return;
  if (shakes == 0) {
    acc->didAccelerate(reading[0], reading[1], reading[2]);
    return;
  }
  // Every press is a shake the game sees, however slow its frames.
  for (int i = 0; i < shakes; ++i) acc->didJolt(reading[0], reading[1], reading[2]);
}

std::string LaunchDelegateClassName() {
  return host::uikit::systemVersionAtLeast("8.3") ? std::string() : std::string("RuntimeAppDelegate");
}

std::string SimulationStateDigest(AppEngine& engine) {
  const midp::array<signed char> payload = engine.buildGamePayload();
  return host::net::sha256Hex(
      std::string_view(reinterpret_cast<const char*>(payload.getData()), static_cast<size_t>(payload.length)));
}

int RuntimeMain(const AppRunOptions& options) {
  InstallApplicationPlatform();
  // The runtime lives for the whole process; this reference stands for the program's own.
  midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance();
  midp::addReference(runtime);

  // The engine's generator starts from the seed: its first draws come while it is made.
  if (options.seed) {
    AppEngine::setStartRandomSeed(options.seed);
    ZLOG_INFO("zibs: random numbers seeded with %lld", static_cast<long long>(*options.seed));
  }
  FrameDriver driver(options);
  // A terminated run's engine is gone by the end of the run: its stop (the scene ended and
  // saved) is the last state there is.
  if (options.printDigest)
    AppEngine::setStopObserver([&driver](AppEngine& engine) { driver.digest = SimulationStateDigest(engine); });
  host::RunLoop::main().performOnMain([&driver] { driver.begin(); });
  const nlohmann::json* launch = options.launchOptions.is_null() ? nullptr : &options.launchOptions;
  bool shot = true;
  int status =
      host::uikit::applicationMain(LaunchDelegateClassName(), launch, [&](host::uikit::Application&) {
        driver.end();
        // Nothing the game started may run on into the program's exit.
        if (AppEngine* engine = AppEngine::getInstance()) engine->haltForExit();
        if (options.printDigest)
          if (AppEngine* engine = AppEngine::getInstance()) driver.digest = SimulationStateDigest(*engine);
        shot = driver.writeScreenshot();  // while the GL view is still there
        // The window and the layer hold the GL view's frame sink and context: both go
        // before the delegate frees the view.
        driver.window.reset();
        driver.layer.reset();
      });
  driver.end();
  if (!shot && status == 0) status = 1;
  if (options.printDigest) {
    AppEngine::setStopObserver(nullptr);
    if (driver.digest.empty()) {
      ZLOG_ERROR("zibs: the run ended before the engine existed; no digest");
      if (status == 0) status = 1;
    } else {
      std::printf("%s\n", driver.digest.c_str());
      std::fflush(stdout);
    }
  }
  midp::releaseReference(runtime);
  return status;
}
