#pragma once
// Headless pictures of the UI through the game's own path: the UI renderer through
// Graphics3D on the M3G renderer of a GL version, texts through the GL 2D back-end, on the
// sample bundle's atlas and strings. Pictures are compared with each other across the GL
// versions and with golden PNGs under tests/game/ui/golden; a picture that differs writes
// itself and its difference next to the test (ZIBS_UPDATE_GOLDEN=1 rewrites the goldens).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "M3GSceneHarness.h"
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

// The screens pictured: the phone's, a wide phone's (568 x 320, the size the game's own
// runs take), and a tablet's (1024 x 768 across a 768 x 1024 framebuffer), where the UI
// keeps the phone's sizes.
struct Screen {
  int fbW, fbH, idiom;
};
constexpr Screen kPhone{kFbW, kFbH, 0}, kWide{320, 568, 0}, kTablet{768, 1024, 1};

class PictureDisplay : public midp::Display {
 public:
  PictureDisplay(int w, int h) : Display(w, h) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

// A headless GL context of one version with the 2D back-end drawing for the turned display,
// the screen adapter, and an engine on the sample bundle with its atlas and texts loaded.
struct UiTarget : m3g_scene::HeadlessTarget {
  ReferenceCountedPointer<AppEngine> engine;
  host::DirectoryRoots previousRoots;
  std::filesystem::path home;
  Screen screen;

  // The display turned a quarter, as the game runs it: the landscape screen across the
  // portrait framebuffer.
  static midp::Display* turnedDisplay(const Screen& screen) {
    auto* display = new PictureDisplay(screen.fbW, screen.fbH);
    display->setCurrent(new midp::Displayable());
    display->setOrientation(2);
    return display;
  }

  // running: the engine is the application's running one, with its game data and a new game.
  explicit UiTarget(int version, bool running = false, const Screen& size = kPhone)
      : HeadlessTarget(version, size.fbW, size.fbH, turnedDisplay(size), size.idiom), screen(size) {
    previousRoots = host::directoryRoots();
    // A home of this target's own: saves and settings of one picture never reach another,
    // also when ctest runs pictures side by side.
    home = std::filesystem::temp_directory_path() / ("zibs-ui-home-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.string()});
    if (!HeadlessTarget::ok()) return;
    midp::ImageIPhone::installPlatform();
    midp::FontIPhone::installPlatform();
    // The languages are those of the bundle installed now, not of an earlier test.
    midp::LocalizationManager::resetInstance();
    engine = running ? AppEngine::create(nullptr) : new AppEngine();
    engine->sizeChanged(screen.fbH, screen.fbW);
    if (!running) engine->getUiRenderer()->loadData();
    engine->loadResourceGroupTable();
    engine->loadResourceGroupFully(7);
    if (!running) engine->getTextManager()->init();
    graphics->setClip(0, 0, screen.fbH, screen.fbW);
  }

  ~UiTarget() {
    engine = nullptr;
    display->setCurrent(nullptr);
    host::setDirectoryRoots(previousRoots);
    midp::LocalizationManager::resetInstance();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  bool ok() const { return HeadlessTarget::ok() && engine; }

  void clear(int32_t rgb) {
    graphics->setClip(0, 0, screen.fbH, screen.fbW);
    graphics->setColor(rgb);
    graphics->fillRect(0, 0, screen.fbH, screen.fbW);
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
