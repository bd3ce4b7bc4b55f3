// The buy catalogue's page turn on a headless ES 2.0 context: the list loads the object
// models of the items that come into view while it paints (on the main thread, as the game
// does). Each iteration turns between two pages far enough apart that no preview is kept,
// so every visible item loads its model; "warm_ms" paints the same page again with its
// previews loaded, "ratio" is the turn over the warm paint and "loads" the model files
// opened per turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "game/assets/LocalizationManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/ListWidget.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/gl/Context.h"
#include "platform/engine/AppEngine.h"
#include "render/FontIPhone.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/ScreenAdapter.h"

#ifndef ZIBS_SAMPLE_BUNDLE
#define ZIBS_SAMPLE_BUNDLE "bundle"
#endif

namespace catalogue_bench {

using midp::ReferenceCountedPointer;

constexpr int kFbW = 320, kFbH = 480;
constexpr int32_t kItemWidth = 180;

class BenchDisplay : public midp::Display {
 public:
  BenchDisplay() : Display(kFbW, kFbH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

void BM_CataloguePageTurn(benchmark::State& state) {
  const host::DirectoryRoots previousRoots = host::directoryRoots();
  host::setDirectoryRoots(
      {ZIBS_SAMPLE_BUNDLE, (std::filesystem::temp_directory_path() / "zibs-bench-catalogue").string()});
  auto context = host::gl::Context::create(2);
  if (!context || (context->setLayer({kFbW, kFbH, host::gl::ColorFormat::RGBA8}), !context->makeCurrent()) ||
      !context->makeLayerFramebuffer(true)) {
    state.SkipWithError("no headless GL context");
    return;
  }
  {
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    std::unique_ptr<GLES> device(GLES2Device::create());
    midp::registerTextureDeleteDevice(device.get());
    midp::ScreenAdapter::setMainScreen(1.0f, 0);
    midp::ScreenAdapter::create(kFbW, kFbH);
    midp::ImageIPhone::installPlatform();
    midp::FontIPhone::installPlatform();
    ReferenceCountedPointer<BenchDisplay> display(new BenchDisplay());
    display->setCurrent(new midp::Displayable());
    display->setOrientation(2);
    ReferenceCountedPointer<midp::GraphicsGL> g(midp::GraphicsGL::create(display.get(), device.get(), 2));
    midp::LocalizationManager::resetInstance();
    ReferenceCountedPointer<AppEngine> engine(AppEngine::create(nullptr));
    engine->sizeChanged(kFbH, kFbW);
    engine->loadResourceGroupTable();
    engine->loadResourceGroupFully(7);
    ZibWorld* world = engine->getZibWorld();
    // The bathroom: the sample bundle has the models of the objects both pages show.
    const int32_t category = 4, count = world ? world->countCatalogueObjects(category) : 0;
    // Two pages with no kept preview between them: the cache keeps items within three of
    // the page.
    const int32_t far = count - 3;
    if (far < 5) {
      state.SkipWithError("the bathroom has fewer than eight objects");
    } else {
      ReferenceCountedPointer<SceneGame> game(new SceneGame(engine.get()));
      game->setBuyCategory(category);
      ListWidget* list = game->getList(ListWidget::BUY_CATALOGUE);
      list->open(0, 50, 480, 220, true);
      const auto& gl = host::gl::api();
      auto paintAt = [&](int32_t page) {
        list->setHorizontalOffset(static_cast<float>(-kItemWidth * page));
        g->setClip(0, 0, kFbH, kFbW);
        g->setColor(0x203040);
        g->fillRect(0, 0, kFbH, kFbW);
        list->paint(g.get());
        gl.glFinish();
      };
      for (int i = 0; i < 2; ++i) paintAt(i % 2 ? far : 0);  // programs, atlas, glyphs
      midp::ResourceLoader* loader = engine->getResourceLoader();
      const int32_t opensBefore = loader ? loader->getModelFileOpenCount() : 0;
      int64_t turns = 0;
      int32_t page = 0;
      for (auto _ : state) {
        page = page == 0 ? far : 0;
        paintAt(page);
        ++turns;
      }
      const int32_t opens = (loader ? loader->getModelFileOpenCount() : 0) - opensBefore;
      // The same page again: every visible item finds its preview.
      constexpr int kWarm = 20;
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kWarm; ++i) paintAt(page);
      const double warmSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // The turns once more, timed here for the ratio.
      t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kWarm; ++i) paintAt(i % 2 ? page : (page == 0 ? far : 0));
      const double coldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      state.counters["warm_ms"] = warmSeconds / kWarm * 1e3;
      state.counters["ratio"] = warmSeconds > 0 ? coldSeconds / warmSeconds : 0;
      state.counters["loads"] = turns ? static_cast<double>(opens) / static_cast<double>(turns) : 0;
      game = nullptr;
    }
    engine = nullptr;
    g = nullptr;
    display->setCurrent(nullptr);
    midp::FlushTextureDeletes();
    midp::registerTextureDeleteDevice(nullptr);
  }
  host::gl::Context::clearCurrent();
  host::setDirectoryRoots(previousRoots);
  midp::LocalizationManager::resetInstance();
}

BENCHMARK(BM_CataloguePageTurn)->Unit(benchmark::kMillisecond);

}  // namespace catalogue_bench
