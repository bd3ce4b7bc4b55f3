// zibs-soak: a new game of the sample bundle lived headless for many game days. The
// engine runs as the program runs it (its frame tick with the sound manager, the music
// and the scene), with the player's autonomy on, the house's music playing and the
// simulation in the game's own fast-forward (x16) every frame; the frames are drawn on a
// headless GL context. Whatever asks the player (a popup, an offer) is answered with its
// default. Each game day's end is logged with the resident memory; --rss also prints
// "day D rss KB" on standard output.
//
//   zibs-soak --bundle DIR [--days N] [--gles 1|2] [--draw-every K] [--frame-ms MS] [--rss]
//
// Exits 0 when the days passed with music playing on each of them, 1 when the game stalled,
// a day passed without music or autonomy was off, 2 on a bad command line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "game/assets/BGMusic.h"
#include "game/assets/ModelManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "host/device/Device.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/gl/Context.h"
#include "platform/Manager.h"
#include "platform/PlayerIPhoneOpenAL.h"
#include "platform/RuntimeIPhone.h"
#include "platform/engine/AppEngine.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/ScreenAdapter.h"

namespace {

using midp::ReferenceCountedPointer;

constexpr int kFbW = 320, kFbH = 568;
constexpr int32_t kMinutesPerDay = 1440;
constexpr int32_t kOptionAutonomy = 2105;
constexpr int32_t kMusicOption = 2102;

class SoakDisplay : public midp::Display {
 public:
  SoakDisplay() : Display(kFbW, kFbH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Args {
  std::string bundle;
  int days = 30;
  int gles = 2;
  int drawEvery = 1;
  int frameMs = 16;
  bool rss = false;
};

bool parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto number = [&](int& out, int low, int high) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < low || v > high) return false;
      out = static_cast<int>(v);
      return true;
    };
    bool ok = true;
    if (flag == "--bundle" && i + 1 < argc)
      a.bundle = argv[++i];
    else if (flag == "--days")
      ok = number(a.days, 1, 10000);
    else if (flag == "--gles")
      ok = number(a.gles, 1, 2);
    else if (flag == "--draw-every")
      ok = number(a.drawEvery, 1, 1000000);
    else if (flag == "--frame-ms")
      ok = number(a.frameMs, 1, static_cast<int>(AppEngine::kMaxSceneStepMs));
    else if (flag == "--rss")
      a.rss = true;
    else
      ok = false;
    if (!ok) return false;
  }
  return !a.bundle.empty();
}

// Answers whatever the scene asks the player, as a player tapping its buttons would: a
// popup's OK, the action menu closed; a screen that has waited a while gets the yes, OK,
// no and back buttons in turn (a wish or a career offered is taken, a message read, a
// question declined). A screen that none of them closes is left for play after two rounds
// (counted in `forced`, and logged).
class Player {
 public:
  void keepPlaying(SceneGame* game) {
    if (game->isPopupShowing()) game->acknowledgePopup();
    game->closeActionMenuIfOpen();
    const int32_t state = game->getGameState();
    if (state == SceneGame::STATE_PLAY || game->isTransitionRunning() || state != waitedState) {
      waited = 0;
      pressed = 0;
      waitedState = state;
      return;
    }
    if (++waited % kPatienceFrames != 0) return;
    static constexpr int32_t kButtons[] = {32, 4, 64, 128};
    if (pressed == 2 * std::size(kButtons)) {
      ZLOG_WARN("zibs-soak: scene state %d takes none of the buttons; back to play", state);
      game->setGameState(SceneGame::STATE_PLAY);
      ++forced;
      return;
    }
    game->onButtonClicked(kButtons[pressed++ % std::size(kButtons)]);
  }
  int32_t forced = 0;

 private:
  static constexpr int32_t kPatienceFrames = 30;
  int32_t waited = 0, waitedState = -1;
  size_t pressed = 0;
};

int soak(const Args& args) {
  auto context = host::gl::Context::create(args.gles);
  if (!context) {
    ZLOG_ERROR("zibs-soak: no headless GL context");
    return 1;
  }
  context->setLayer({kFbW, kFbH, host::gl::ColorFormat::RGBA8});
  if (!context->makeCurrent() || !context->makeLayerFramebuffer(true)) {
    ZLOG_ERROR("zibs-soak: no headless GL framebuffer");
    return 1;
  }
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES> device(args.gles == 1 ? static_cast<GLES*>(GLES1Device::create())
                                              : static_cast<GLES*>(GLES2Device::create()));
  midp::registerTextureDeleteDevice(device.get());
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kFbW, kFbH);
  // The audio the application delegate opens at launch: the sound players' OpenAL context.
  midp::ClearAudioSuspendBit(1);
  PlayerIPhoneOpenAL::initAudio();
  // The runtime asks the audio session whether another application plays (it assumes so
  // until asked); the music waits while it does.
  midp::RuntimeIPhone::getInstance()->isOtherAudioPlaying();
  int status = 0;
  {
    ReferenceCountedPointer<SoakDisplay> display(new SoakDisplay());
    ReferenceCountedPointer<midp::GraphicsGL> graphics(
        midp::GraphicsGL::create(display.get(), device.get(), args.gles));
    std::optional<AppEngine> engine(std::in_place, nullptr);
    AppEngine* app = &*engine;
    app->setRandomSeed(7);
    app->selectSlot(0);
    app->newGame();
    app->setTutorialDone(true);
    app->startGameInCurrentSlot();
    app->setOption(kOptionAutonomy, 1);
    app->setOption(kMusicOption, 1);
    ZibState* sim = app->getZibState();
    SceneGame* game = sim && sim->isLoaded() && app->performSceneChange(2, -1) ? app->getSceneGame() : nullptr;
    {
      // The load on a clock held at this moment, as a scripted run loads: the loader hands
      // its steps over as it ends them instead of each tick sleeping 50 ms beside it. The
      // days after run on the system clock again.
      const std::shared_ptr<host::Clock> system = host::setClock(host::VirtualClock::heldAtSystemNow());
      for (int32_t i = 0; game && i < 3000 && !game->isLoaded(); ++i) {
        app->tick(16);
        game->paint(graphics.get());
        app->paint(graphics.get());
      }
      host::setClock(system);
    }
    if (!game || !game->isLoaded()) {
      ZLOG_ERROR("zibs-soak: the game scene did not load");
      status = 1;
    } else {
      const auto started = std::chrono::steady_clock::now();
      const int32_t firstDay = sim->getTime() / kMinutesPerDay;
      int32_t day = firstDay, stalledFrames = 0, lastTime = sim->getTime();
      int64_t frames = 0, framesInPlay = 0;
      midp::BGMusic* music = app->getBGMusic();
      bool musicToday = false;
      Player player;
      while (day - firstDay < args.days) {
        player.keepPlaying(game);
        framesInPlay += game->getGameState() == SceneGame::STATE_PLAY && !game->isPlayPaused();
        sim->setFastForward(true);
        // The players report their ends, as the program's run loop lets them each turn.
        midp::Manager::pollPlayers();
        host::RunLoop::main().runPending();
        app->tick(args.frameMs);
        // The engine's paint adds the fade (and finishes it); the scene's own draws the
        // game, which the engine leaves to it while no run loop runs.
        if (++frames % args.drawEvery == 0) game->paint(graphics.get());
        app->paint(graphics.get());
        if (frames % args.drawEvery == 0) host::gl::api().glFinish();
        musicToday = musicToday || (music && music->getState() == midp::BGMusic::STATE_PLAYING);
        const int32_t now = sim->getTime();
        // The clock stands still only while something waits for the player: a few game
        // minutes' worth of frames is far more than any screen needs to be answered.
        stalledFrames = now == lastTime ? stalledFrames + 1 : 0;
        lastTime = now;
        if (stalledFrames > 20000) {
          ZLOG_ERROR("zibs-soak: the game clock stopped at minute %d (scene state %d)", now, game->getGameState());
          status = 1;
          break;
        }
        if (now / kMinutesPerDay != day) {
          day = now / kMinutesPerDay;
          const double seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
          const long rss = residentKb();
          ZLOG_INFO("zibs-soak: day %d over after %lld frames (%lld in play, %d screens closed by force), %.1f s, "
                    "resident %ld KB",
                    day - firstDay, static_cast<long long>(frames), static_cast<long long>(framesInPlay),
                    player.forced, seconds, rss);
          if (args.rss) std::printf("day %d rss %ld KB\n", day - firstDay, rss), std::fflush(stdout);
          if (!musicToday) {
            ZLOG_ERROR("zibs-soak: no music played on day %d (music state %d, track %d, on %d, waiting %d, "
                       "suspended %d)",
                       day - firstDay, music ? music->getState() : -1, music ? music->getCurrentTrack() : -1,
                       music && music->isMusicOn(), music && music->isWaitingForOtherAudio(),
                       music && music->isSuspended());
            status = 1;
            break;
          }
          musicToday = false;
        }
      }
      if (status == 0 && !app->isAutonomyEnabled()) {
        ZLOG_ERROR("zibs-soak: autonomy was switched off");
        status = 1;
      }
      app->performSceneChange(1, -1);
    }
    midp::ModelManager::getInstance()->releaseResources();
    midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
    graphics = nullptr;
    engine.reset();
  }
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse(argc, argv, args)) {
    std::fprintf(stderr,
                 "usage: zibs-soak --bundle DIR [--days N] [--gles 1|2] [--draw-every K] [--frame-ms MS] [--rss]\n");
    return 2;
  }
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("zibs-soak-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  host::setDirectoryRoots({args.bundle, home.string()});
  std::filesystem::create_directories(host::documentsDirectory());
  int status = host::setupDevice({}) ? soak(args) : 1;
  std::filesystem::remove_all(home);
  return status;
}
