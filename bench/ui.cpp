// One UI frame at 480 x 320 (portrait framebuffer 320 x 480) on a headless EGL context, on
// each GL version: the shared options page, an open confirm box over the page, and the
// loading screen, painted the game's way (sprites queued and rendered through Graphics3D,
// texts through the GL 2D back-end). Counters: "static_us", the same frame's quads rendered
// as one static group (no queueing, no texts), and "ratio", the frame over that;
// "sprites_us", the frame without its texts, and "texts", the text draws per frame. Each
// frame ends with glFinish so the GL's share is counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Directories.h"
#include "FramePixels.h"
#include "host/gl/Context.h"
#include "m3g/Graphics3D.h"
#include "platform/engine/AppEngine.h"
#include "render/FontIPhone.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/ScreenAdapter.h"

#ifndef ZIBS_SAMPLE_BUNDLE
// Paints a UI page through the game's engine, scene and renderer, and splits its cost into parts.
// uiFrame builds the whole stack on a fresh context, wraps the fonts to count or mute texts, warms
// up, and lets the benchmark loop time full frames. Two hand-timed loops follow, one without texts
// and one that renders the held quads alone. Setup order matters: directories, context, device,
// graphics, engine, then scene. Teardown releases the GL users before the context is cleared.
#define ZIBS_SAMPLE_BUNDLE "bundle"
#endif

namespace ui_bench {

using midp::ReferenceCountedPointer;

// The framebuffer is portrait, while the UI is laid out as 480 x 320. That is why the engine size,
// clip, fill and viewport below pass kFbH as the width.
constexpr int kFbW = 320, kFbH = 480;

// Repaint requests do nothing, because the benchmark paints each frame itself and no extra frame
// may slip into the timing.
class BenchDisplay : public midp::Display {
 public:
  BenchDisplay() : Display(kFbW, kFbH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

// A scene that only paints what it is told to.
class BenchScene : public Scene {
 public:
  explicit BenchScene(AppEngine* app) : Scene(app) {}
  midp::Class* getClass() override { return nullptr; }
  int32_t getSceneId() override { return 1; }
  void start(int32_t) override {}
  void pause() override {}
  void resume() override {}
  void end(int32_t, int32_t) override {}
  // Stays empty: paintPage calls the inherited page painters directly, so the page choice does not
  // go through the scene.
  void paint(midp::Graphics*) override {}
  void transformPointer(int32_t&, int32_t&) override {}
};

// Draws nothing but counts the texts: the same frame without its text draws.
class CountingFont : public midp::TextFont {
 public:
  explicit CountingFont(midp::TextFont* real) : real(real) {}
  midp::Class* getClass() override { return nullptr; }
  void drawString(midp::Graphics* g, midp::String* s, int32_t x, int32_t y, int32_t a) override {
    // Counted before the drawing test, so the count also rises while drawing is off.
    ++draws;
    if (drawing) real->drawString(g, s, x, y, a);
  }
  void drawString(midp::Graphics* g, midp::StringBuffer* s, int32_t x, int32_t y, int32_t a) override {
    ++draws;
    if (drawing) real->drawString(g, s, x, y, a);
  }
  void drawSubstring(midp::Graphics* g, midp::String* s, int32_t o, int32_t n, int32_t x, int32_t y,
                     int32_t a) override {
    ++draws;
    if (drawing) real->drawSubstring(g, s, o, n, x, y, a);
  }
  int32_t charsWidth(const midp::array<char16_t>& c, int32_t o, int32_t n) override {
    // Measuring calls always reach the real font, so the layout is the same with texts on or off.
    return real->charsWidth(c, o, n);
  }
  void getMargins(int32_t& l, int32_t& r, int32_t& t, int32_t& b) override { real->getMargins(l, r, t, b); }
  int32_t stringWidth(midp::String* s) override { return real->stringWidth(s); }
  int32_t substringWidth(midp::String* s, int32_t o, int32_t n) override {
    return real->substringWidth(s, o, n);
  }
  int32_t charWidth(char16_t c) override { return real->charWidth(c); }
  int32_t getHeight() override { return real->getHeight(); }
  int32_t getBaselinePosition() override { return real->getBaselinePosition(); }

  // Holds a reference, so the real font stays alive after the wrapper takes its place in the text
  // manager.
  ReferenceCountedPointer<midp::TextFont> real;
  bool drawing = true;
  int64_t draws = 0;
};

enum class Page { Options, Confirm, Loading };

void paintPage(Page page, BenchScene& scene, midp::Graphics* g) {
  switch (page) {
    case Page::Options:
      scene.paintSharedMenu(g);
      break;
    case Page::Confirm:
      // The page goes first, because the dialog is painted over it.
      scene.paintSharedMenu(g);
      scene.paintDialog(g);
      break;
    case Page::Loading:
      scene.paintLoadingScreen(g);
      break;
  }
}

void uiFrame(benchmark::State& state, int version, Page page) {
  const host::DirectoryRoots previousRoots = host::directoryRoots();
  host::setDirectoryRoots(
      {ZIBS_SAMPLE_BUNDLE, (std::filesystem::temp_directory_path() / "zibs-bench-home").string()});
  auto context = host::gl::Context::create(version);
  // The order inside this condition is needed: the layer is set only once the context is known to
  // exist, then the context is made current, and the framebuffer is made last. The comma operator
  // lets setLayer run in the middle of the test.
  if (!context || (context->setLayer({kFbW, kFbH, host::gl::ColorFormat::RGBA8}), !context->makeCurrent()) ||
      !context->makeLayerFramebuffer(true)) {
    state.SkipWithError("no headless GL context");
    return;
  }
  {
    // The viewport cache is static and outlives a run, so it is zeroed before a new context is
    // used.
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    std::unique_ptr<GLES> device(version == 1 ? static_cast<GLES*>(GLES1Device::create())
                                              : static_cast<GLES*>(GLES2Device::create()));
    midp::registerTextureDeleteDevice(device.get());
    midp::ScreenAdapter::setMainScreen(1.0f, 0);
    midp::ScreenAdapter::create(kFbW, kFbH);
    midp::ImageIPhone::installPlatform();
    midp::FontIPhone::installPlatform();
    ReferenceCountedPointer<BenchDisplay> display(new BenchDisplay());
    display->setCurrent(new midp::Displayable());
    display->setOrientation(2);
    ReferenceCountedPointer<midp::GraphicsGL> g(
        midp::GraphicsGL::create(display.get(), device.get(), version));
    // Dropped after the directory roots change and before the engine is made, so an instance from
    // an earlier run is not reused with the new roots.
    midp::LocalizationManager::resetInstance();
    ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->sizeChanged(kFbH, kFbW);
    UiRenderer* ui = engine->getUiRenderer();
    ui->loadData();
    engine->loadResourceGroupTable();
    engine->loadResourceGroupFully(7);
    midp::TextManager* tm = engine->getTextManager();
    tm->init();
    std::vector<ReferenceCountedPointer<CountingFont>> fonts;
    for (int32_t style = 0; style < midp::TextManager::kStyleCount; ++style) {
      // The wrapper takes the current font before setFont replaces it, so this must follow
      // tm->init(). The vector keeps the wrappers reachable for counting and muting.
      fonts.emplace_back(new CountingFont(tm->getFont(style)));
      tm->setFont(style, fonts.back().get());
    }
    auto setDrawing = [&](bool on) {
      for (auto& f : fonts) f->drawing = on;
    };
    ReferenceCountedPointer<BenchScene> scene(new BenchScene(engine.get()));
    scene->initSharedMenus();
    scene->openSharedMenuPage(1);
    if (page == Page::Confirm) {
      scene->showConfirm(2109, 2108);
      // The frames never update the dialog, so this one step fixes the state that each of them
      // paints.
      scene->getDialogPanel()->update(600);
    }
    // Also set once, outside the frame, so each loading frame paints the same progress.
    scene->updateLoadingScreen(2500, 100);
    const auto& gl = host::gl::api();
    // One complete frame. The clip and backdrop are set each time, so a frame does not rely on the
    // one before it, and the finish puts the GL's work inside the measured time.
    auto frame = [&] {
      g->setClip(0, 0, kFbH, kFbW);
      g->setColor(0x203040);
      g->fillRect(0, 0, kFbH, kFbW);
      paintPage(page, *scene, g.get());
      gl.glFinish();
    };
    for (int i = 0; i < 3; ++i) frame();  // warm: pools, glyph caches, programs
    // An empty clip (an engine given no size) would leave even the backdrop undrawn.
    const int64_t lit = benchpixels::litPixels(kFbW, kFbH);
    // After SkipWithError the benchmark loop does not run its body, but the function goes on, so
    // the teardown below still happens.
    if (lit == 0) state.SkipWithError("the frame drew nothing");

    int64_t textDraws = 0;
    for (auto _ : state) {
      int64_t all = 0;
      for (auto& f : fonts) all += f->draws;
      frame();
      int64_t after = 0;
      for (auto& f : fonts) after += f->draws;
      // Overwritten on each pass, so it ends as the text draws of the last frame, not a total. If
      // the wrappers counted 36 before a frame and 48 after it, the result is 12.
      textDraws = after - all;
    }
    // The passes of the two hand-timed loops, separate from the benchmark's own iteration count.
    // It is a double so that the averages below keep their fractions.
    const double iterations = 20;
    // The same frame without its texts.
    setDrawing(false);
    // Timed with a clock after the benchmark loop, so these passes do not enter the reported frame
    // time.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) frame();
    const double spritesSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    setDrawing(true);
    // The frame's quads as one static group: queued once (held across the frame's passes),
    // rendered again and again without the queue's work and without texts.
    setDrawing(false);
    ui->setHoldQueue(true);
    frame();
    ui->setHoldQueue(false);
    setDrawing(true);
    // Read after the held frame, while its quads are still queued, and before the ui->render call
    // that follows the measurement.
    const int32_t quads = ui->getQueuedCount();
    midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
      // Binding and releasing the target belong to each pass, so their cost is part of the static
      // figure.
      g3d->bindTarget(g.get());
      g3d->setViewport(0, 0, kFbH, kFbW);
      g3d->render(ui->getWorld());
      g3d->releaseTarget();
      gl.glFinish();
    }
    const double staticSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ui->render(nullptr);
    state.counters["texts"] = static_cast<double>(textDraws);
    state.counters["lit"] = static_cast<double>(lit);
    state.counters["quads"] = quads;
    // Seconds for all passes become microseconds per frame: 0.004 s over 20 passes is 200.
    state.counters["sprites_us"] = spritesSeconds / iterations * 1e6;
    state.counters["static_us"] = staticSeconds / iterations * 1e6;
    // The frame without texts divided by the static group: 300 us against 100 us gives 3. A static
    // time of zero yields 0 rather than a division by zero.
    state.counters["ratio"] = staticSeconds > 0 ? spritesSeconds / staticSeconds : 0;
    // The scene, engine and graphics are let go before the flush, so texture deletes they cause
    // can be carried out while the device is registered and the context is current.
    scene = nullptr;
    engine = nullptr;
    g = nullptr;
    display->setCurrent(nullptr);
    midp::FlushTextureDeletes();
    // The registration is a plain pointer, so it is cleared before the unique_ptr destroys the
    // device at the end of this block.
    midp::registerTextureDeleteDevice(nullptr);
  }
  // Comes after the block, so the device's destructor has already run with the context current.
  host::gl::Context::clearCurrent();
  host::setDirectoryRoots(previousRoots);
  // Drops the instance used with the bundle's directories, now that the earlier roots are back.
  midp::LocalizationManager::resetInstance();
}

void BM_UiFrame_Options_GLES1(benchmark::State& s) { uiFrame(s, 1, Page::Options); }
void BM_UiFrame_Options_GLES2(benchmark::State& s) { uiFrame(s, 2, Page::Options); }
void BM_UiFrame_Confirm_GLES1(benchmark::State& s) { uiFrame(s, 1, Page::Confirm); }
void BM_UiFrame_Confirm_GLES2(benchmark::State& s) { uiFrame(s, 2, Page::Confirm); }
void BM_UiFrame_Loading_GLES1(benchmark::State& s) { uiFrame(s, 1, Page::Loading); }
void BM_UiFrame_Loading_GLES2(benchmark::State& s) { uiFrame(s, 2, Page::Loading); }
BENCHMARK(BM_UiFrame_Options_GLES1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiFrame_Options_GLES2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiFrame_Confirm_GLES1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiFrame_Confirm_GLES2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiFrame_Loading_GLES1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiFrame_Loading_GLES2)->Unit(benchmark::kMillisecond);

}  // namespace ui_bench
