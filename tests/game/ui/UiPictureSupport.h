#pragma once
// Headless pictures of the UI through the game's own path: the UI renderer through
// Graphics3D on the M3G renderer of a GL version, texts through the GL 2D back-end, on the
// sample bundle's atlas and strings. Pictures are compared with each other across the GL
// versions and with golden PNGs under tests/game/ui/golden; a picture that differs writes
// itself and its difference next to the test (ZIBS_UPDATE_GOLDEN=1 rewrites the goldens).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Directories.h"
#include "host/gl/Context.h"
#include "host/gl/FrameSink.h"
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
#include "support/PictureCompare.h"

#ifndef ZIBS_UI_GOLDEN_DIR
#define ZIBS_UI_GOLDEN_DIR "golden"
#endif
#ifndef ZIBS_SAMPLE_BUNDLE
#define ZIBS_SAMPLE_BUNDLE "bundle"
#endif

namespace uipic {

using host::gl::FrameImage;
using midp::ReferenceCountedPointer;

// A portrait framebuffer; the game's screen is 480 x 320 across it.
constexpr int kFbW = 320, kFbH = 480;
constexpr int kTolerance = 12;
constexpr int kSlack = 1;

class PictureDisplay : public midp::Display {
 public:
  PictureDisplay() : Display(kFbW, kFbH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

// A headless GL context of one version with the 2D back-end, the screen adapter, and an
// engine on the sample bundle with its atlas and texts loaded.
struct UiTarget {
  std::unique_ptr<host::gl::Context> context;
  std::unique_ptr<GLES> device;
  ReferenceCountedPointer<PictureDisplay> display{new PictureDisplay()};
  ReferenceCountedPointer<midp::GraphicsGL> graphics;
  ReferenceCountedPointer<AppEngine> engine;
  host::DirectoryRoots previousRoots;

  // running: the engine is the application's running one, with its game data and a new game.
  explicit UiTarget(int version, bool running = false) {
    previousRoots = host::directoryRoots();
    host::setDirectoryRoots(
        {ZIBS_SAMPLE_BUNDLE, (std::filesystem::temp_directory_path() / "zibs-ui-home").string()});
    context = host::gl::Context::create(version);
    if (!context) return;
    context->setLayer({kFbW, kFbH, host::gl::ColorFormat::RGBA8});
    if (!context->makeCurrent()) return;
    context->frameSink().setCapture(true);
    EXPECT_TRUE(context->makeLayerFramebuffer(true));
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    if (version == 1)
      device.reset(GLES1Device::create());
    else
      device.reset(GLES2Device::create());
    midp::registerTextureDeleteDevice(device.get());
    midp::ScreenAdapter::setMainScreen(1.0f, 0);
    midp::ScreenAdapter::create(kFbW, kFbH);
    midp::ImageIPhone::installPlatform();
    midp::FontIPhone::installPlatform();
    // The display turned a quarter, as the game runs it: the landscape screen across the
    // portrait framebuffer.
    display->setCurrent(new midp::Displayable());
    display->setOrientation(2);
    graphics = midp::GraphicsGL::create(display.get(), device.get(), version);
    // The languages are those of the bundle installed now, not of an earlier test.
    midp::LocalizationManager::resetInstance();
    engine = running ? AppEngine::create(nullptr) : new AppEngine();
    engine->sizeChanged(kFbH, kFbW);
    if (!running) engine->getUiRenderer()->loadData();
    engine->loadResourceGroupTable();
    engine->loadResourceGroupFully(7);
    if (!running) engine->getTextManager()->init();
    graphics->setClip(0, 0, kFbH, kFbW);
  }

  ~UiTarget() {
    engine = nullptr;
    display->setCurrent(nullptr);
    graphics = nullptr;
    midp::FlushTextureDeletes();
    midp::registerTextureDeleteDevice(nullptr);
    device.reset();
    host::gl::Context::clearCurrent();
    host::setDirectoryRoots(previousRoots);
    midp::LocalizationManager::resetInstance();
  }

  bool ok() const { return context && device && graphics && engine; }

  void clear(int32_t rgb) {
    graphics->setClip(0, 0, kFbH, kFbW);
    graphics->setColor(rgb);
    graphics->fillRect(0, 0, kFbH, kFbW);
  }

  FrameImage present() {
    host::gl::api().glFinish();
    EXPECT_TRUE(context->presentRenderbuffer());
    return context->frameSink().lastFrame();
  }
};

constexpr picture::Match kMatch{kTolerance, kSlack};

inline int disagreements(const FrameImage& a, const FrameImage& b, FrameImage* diff) {
  return picture::disagreements(a, b, diff, kMatch);
}

using picture::writeBeside;

inline void expectGolden(const FrameImage& image, const std::string& name) {
  picture::expectGolden(image, ZIBS_UI_GOLDEN_DIR, name, kMatch);
}

}  // namespace uipic
