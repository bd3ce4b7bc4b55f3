// One game frame in the sample home as a new game loads it (the furnished rooms, the player
// and the residents): SceneGame::update (16 ms: the simulation tick, the map objects, the
// camera) plus its paint (the world, the HUD) on a headless GL ES 1.1 or 2.0 context,
// portrait framebuffer 320 x 568, set up as the game runs: the display turned, the
// engine sized, the UI's data, texts and resource group loaded, the world on the
// application's services and the menu loader's models, appearances and textures made.
// Beside it a bare GL program draws the triangles of the meshes the frame shows through the
// world's camera (one colour, no texture, depth-tested) on the same context; "ratio" is
// the game's frame over the bare frame. A second baseline draws what one game frame drew
// (the 3D scene and the HUD) in the same state: its draws as the frame handed them to GL,
// with its textures, blending, depth, culling, matrices or programs and vertex data,
// issued again with raw GL calls and no game or scene work; "same_state_ratio" is the
// game's frame over it, "same_state_diff" the pixels where it differs from the frame it
// was taken from (any fails the benchmark). "allocs" counts the heap allocations per warm frame on the thread
// that draws. All frames end with glFinish; any lighting no pixel fails the benchmark ("lit", "bare_lit" and
// "same_state_lit" are their pixel counts). With ZIBS_BENCH_PICTURES set to a folder, the game frame and its
// same-state draw are written there as PNGs. The set-up's loading work is timed once per run (the counters
// ending in "_ms"): each scene's with the loading bar's pacing ("_load_ms") and up to its loader's last step
// ("_work_ms"): the house, the trip to the town, then save and quit (the save, "save_ms", and the menu).
#include "game/scenegame/SceneGame.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BareDraw.h"
#include "FramePixels.h"
#include "FrameReplay.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/ModelManager.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/gl/Context.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/AppWorldServices.h"
#include "render/FontIPhone.h"
#include "render/GLES.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/ScreenAdapter.h"

namespace scenegame_bench {

using midp::ReferenceCountedPointer;

constexpr int kFbW = 320, kFbH = 568;
// Frames the same-state draw keeps (the persons move and animate from frame to frame).
constexpr int kSameStateFrames = 30;

class SceneBenchDisplay : public midp::Display {
 public:
  SceneBenchDisplay() : Display(kFbW, kFbH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

// A scene's loading runs until the scene says it is done, however long its loader thread
// takes on a loaded machine; a load still running after this long is taken as stuck.
constexpr std::chrono::seconds kLoadDeadline{300};

// Runs frames of a loading scene (its update, the fade, its paint) until loaded() holds or
// the deadline passes. While the loader thread works, each frame sleeps in the scene's own
// pause for it, so a slow loader is waited for, not outrun by a count of frames. workMs is set when the
// loader reaches its last step (step() == 5); frames counts the frames run. Returns whether the scene loaded.
template <class Scene, class Loaded, class Step>
bool runLoading(Scene* scene, AppEngine* app, midp::Graphics* g, Loaded loaded, Step step, double& workMs,
                int32_t& frames) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + kLoadDeadline;
  workMs = -1;
  frames = 0;
  while (!loaded()) {
    if (Clock::now() >= deadline) return false;
    scene->update(16);
    app->advanceFade(16);
    scene->paint(g);
    ++frames;
    if (workMs < 0 && step() == 5)
      workMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  return true;
}

std::vector<uint8_t> fileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void sceneGameFrame(benchmark::State& st, int version) {
  std::vector<uint8_t> data = fileBytes(ZIBS_SCENEGAME_GAMEDATA_FILE);
  if (data.empty()) {
    st.SkipWithError("the sample bundle is not built");
    return;
  }
  auto context = host::gl::Context::create(version);
  if (!context) {
    st.SkipWithError("no headless GL context");
    return;
  }
  context->setLayer({kFbW, kFbH, host::gl::ColorFormat::RGBA8});
  if (!context->makeCurrent() || !context->makeLayerFramebuffer(true)) {
    st.SkipWithError("no headless GL context");
    return;
  }
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("zibs-bench-scenegame-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  const host::DirectoryRoots previousRoots = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SCENEGAME_BUNDLE, home.string()});
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES> device(version == 1 ? static_cast<GLES*>(GLES1Device::create())
                                            : static_cast<GLES*>(GLES2Device::create()));
  midp::registerTextureDeleteDevice(device.get());
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kFbW, kFbH);
  midp::ImageIPhone::installPlatform();
  midp::FontIPhone::installPlatform();
  midp::LocalizationManager::resetInstance();
  {
    // The landscape screen across the portrait framebuffer, as the game runs it.
    ReferenceCountedPointer<SceneBenchDisplay> display(new SceneBenchDisplay());
    display->setCurrent(new midp::Displayable());
    display->setOrientation(2);
    ReferenceCountedPointer<midp::GraphicsGL> graphics(
        midp::GraphicsGL::create(display.get(), device.get(), version));
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point start) {
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const Clock::time_point uiStart = Clock::now();
    ReferenceCountedPointer<AppEngine> app(new AppEngine());
    app->setRandomSeed(7);
    app->sizeChanged(kFbH, kFbW);
    app->getUiRenderer()->loadData();
    app->loadResourceGroupTable();
    app->loadResourceGroupFully(7);
    app->getTextManager()->init();
    graphics->setClip(0, 0, kFbH, kFbW);
    ZibWorld world(app.get());
    world.setServices(AppWorldServices::getInstance());
    ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(
        new midp::ByteArrayInputStream(data.data(), static_cast<int32_t>(data.size()))));
    ZibState sim(app.get(), &world, in.get());
    const double uiMs = msSince(uiStart);
    midp::ModelManager* models = midp::ModelManager::getInstance();
    models->setGameSources(&sim, &world);
    // What the menu's loader makes before a game starts.
    const Clock::time_point assetsStart = Clock::now();
    models->preloadZibAssets();
    models->createAppearances();
    models->createPackAppearances();
    models->loadWorldTextures(1);
    const double assetsMs = msSince(assetsStart);
    world.resetForNewGame();
    app->setTutorialDone(true);
    // The new game's house: the scene's loading steps, one per frame, with their paints.
    const Clock::time_point houseStart = Clock::now();
    int32_t houseFrames = 0;
    // The loader's work ends when it reaches its last step; the frames after it wait for
    // the loading bar's pacing.
    double houseWorkMs = -1;
    SceneGame* game = sim.isLoaded() && app->performSceneChange(2, -1) ? app->getSceneGame() : nullptr;
    if (game) {
      game->setSimulation(&sim);
      runLoading(
          game, app.get(), graphics.get(), [&] { return game->isLoaded(); },
          [&] { return game->getLoadStep(); }, houseWorkMs, houseFrames);
    }
    const double houseMs = msSince(houseStart);
    if (!game || !game->isLoaded()) {
      st.SkipWithError(!game ? "the game scene did not start" : "the game scene did not load in 300 s");
    } else {
      // The scene's own paint: the engine's adds the fade only while its loop runs.
      auto frame = [&] {
        game->update(16);
        app->advanceFade(16);
        game->paint(graphics.get());
        host::gl::api().glFinish();
      };
      for (int32_t i = 0; i < 300; ++i) frame();  // warm: the fade over, the persons about
      const int64_t lit = benchpixels::litPixels(kFbW, kFbH);
      midp::World* scene = world.getWorld();
      benchbare::CameraMatrices camera;
      const bool active = benchbare::cameraMatrices(scene, camera);
      std::vector<benchbare::BareMesh> meshes;
      int64_t triangles = 0;
      benchbare::collectMeshes(scene, camera, meshes, triangles);
      benchbare::BareGL bare;
      bare.build(version);
      bare.draw(version, device.get(), meshes, kFbW, kFbH);
      const int64_t bareLit = benchpixels::litPixels(kFbW, kFbH);
      // The same-state draw, taken from a frame that follows a bare draw as each timed one does.
      benchreplay::SameStateDraw same;
      same.take(frame, kSameStateFrames, kFbW, kFbH, "house-es" + std::to_string(version));
      if (!same.taken) {
        st.SkipWithError(("the same-state draw could not be taken: " + same.error).c_str());
      } else if (same.diff != 0) {
        st.SkipWithError(
            ("the same-state draw differs from its frame in " + std::to_string(same.diff) + " pixels")
                .c_str());
      } else if (lit == 0 || bareLit == 0 || same.lit == 0 || !active) {
        st.SkipWithError(lit == 0       ? "the game frame drew nothing"
                         : bareLit == 0 ? "the bare frame drew nothing"
                                        : "the same-state frame drew nothing");
      } else {
        double gameSeconds = 0, bareSeconds = 0, sameSeconds = 0;
        int64_t allocs = 0;
        for (auto _ : st) {
          const int64_t allocsBefore = alloccount::threadAllocations();
          const auto start = std::chrono::steady_clock::now();
          frame();
          gameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          allocs += alloccount::threadAllocations() - allocsBefore;
          st.PauseTiming();
          // Right after a frame: the same-state draw starts from the state a frame leaves.
          const auto sameStart = std::chrono::steady_clock::now();
          same.run();
          sameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - sameStart).count();
          const auto bareStart = std::chrono::steady_clock::now();
          bare.draw(version, device.get(), meshes, kFbW, kFbH);
          bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
          st.ResumeTiming();
        }
        const double iterations = st.iterations() > 0 ? static_cast<double>(st.iterations()) : 1.0;
        st.counters["objects"] = game->getMapObjects()->size();
        st.counters["triangles"] = static_cast<double>(triangles);
        st.counters["lit"] = static_cast<double>(lit);
        st.counters["bare_lit"] = static_cast<double>(bareLit);
        st.counters["allocs"] = static_cast<double>(allocs) / iterations;
        st.counters["bare_us"] = bareSeconds / iterations * 1e6;
        st.counters["ratio"] = bareSeconds > 0 ? gameSeconds / bareSeconds : 0;
        same.report(st, gameSeconds, sameSeconds);
        // The set-up's loading work, once per run: the UI's data and groups, the menu
        // loader's models and textures, the house's loading frames.
        st.counters["ui_load_ms"] = uiMs;
        st.counters["menu_assets_ms"] = assetsMs;
        st.counters["house_load_ms"] = houseMs;
        st.counters["house_work_ms"] = houseWorkMs;
        st.counters["house_load_frames"] = houseFrames;
        // The trip to the town: the game scene again, on the town's map.
        const Clock::time_point townStart = Clock::now();
        double townWorkMs = -1;
        int32_t townFrames = 0;
        SceneGame* town = app->performSceneChange(2, 98) ? app->getSceneGame() : nullptr;
        game = nullptr;  // the house's scene ended with the change
        if (town) {
          town->setSimulation(&sim);
          runLoading(
              town, app.get(), graphics.get(), [&] { return town->isLoaded(); },
              [&] { return town->getLoadStep(); }, townWorkMs, townFrames);
        }
        const double townMs = msSince(townStart);
        // The menu's scene change below ends the town's scene and lets it go: what is read
        // of it is read now, and the pointer is not kept past the change.
        const bool townStarted = town != nullptr;
        const bool townLoaded = town && town->isLoaded();
        town = nullptr;
        // Save and quit: the game written to its slot, then the menu's loading.
        const Clock::time_point saveStart = Clock::now();
        const bool saved = app->saveGame();
        const double saveMs = msSince(saveStart);
        const Clock::time_point menuStart = Clock::now();
        double menuWorkMs = -1;
        int32_t menuFrames = 0;
        auto* menu =
            app->performSceneChange(1, -1) ? dynamic_cast<SceneMenu*>(app->getCurrentScene()) : nullptr;
        if (menu) {
          runLoading(
              menu, app.get(), graphics.get(),
              [&] { return menu->getMenuState() != SceneMenu::STATE_LOADING; },
              [&] { return menu->getLoadingStep(); }, menuWorkMs, menuFrames);
        }
        const double menuMs = msSince(menuStart);
        if (!townLoaded || !saved || !menu || menu->getMenuState() == SceneMenu::STATE_LOADING) {
          st.SkipWithError(!townStarted  ? "the town scene did not start"
                           : !townLoaded ? "the town did not load in 300 s"
                           : !saved      ? "the game was not saved"
                           : !menu       ? "the menu scene did not start"
                                         : "the menu did not load in 300 s");
        } else {
          st.counters["town_load_ms"] = townMs;
          st.counters["town_work_ms"] = townWorkMs;
          st.counters["town_load_frames"] = townFrames;
          st.counters["save_ms"] = saveMs;
          st.counters["menu_load_ms"] = menuMs;
          st.counters["menu_work_ms"] = menuWorkMs;
          st.counters["menu_load_frames"] = menuFrames;
        }
      }
      if (bare.program) host::gl::api().glDeleteProgram(bare.program);
      if (dynamic_cast<SceneMenu*>(app->getCurrentScene()) == nullptr) app->performSceneChange(1, -1);
    }
    models->releaseResources();
    models->setGameSources(nullptr, nullptr);
    graphics = nullptr;
    display->setCurrent(nullptr);
  }
  midp::LocalizationManager::resetInstance();
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
  host::setDirectoryRoots(previousRoots);
  std::filesystem::remove_all(home);
}

void BM_SceneGameFrameES1(benchmark::State& st) { sceneGameFrame(st, 1); }
void BM_SceneGameFrameES2(benchmark::State& st) { sceneGameFrame(st, 2); }
BENCHMARK(BM_SceneGameFrameES1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneGameFrameES2)->Unit(benchmark::kMillisecond);

}  // namespace scenegame_bench
