#pragma once
// Headless pictures of the UI through the game's own path: the UI renderer through
// Graphics3D on the M3G renderer of a GL version, texts through the GL 2D back-end, on the
// sample bundle's atlas and strings. Pictures are compared with each other across the GL
// versions and with golden PNGs under tests/game/ui/golden; a picture that differs writes
// itself and its difference next to the test (ZIBS_UPDATE_GOLDEN=1 rewrites the goldens).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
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

  explicit UiTarget(int version) {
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
    engine = new AppEngine();
    engine->sizeChanged(kFbH, kFbW);
    engine->getUiRenderer()->loadData();
    engine->loadResourceGroupTable();
    engine->loadResourceGroupFully(7);
    engine->getTextManager()->init();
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

inline bool closeColour(uint32_t a, uint32_t b) {
  for (int shift = 8; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > kTolerance) return false;
  return true;
}

// Pixels of either picture with no pixel of the other within the slack in tolerance.
inline int disagreements(const FrameImage& a, const FrameImage& b, FrameImage* diff) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int bad = 0;
  if (diff) {
    diff->width = a.width, diff->height = a.height;
    diff->rgba.assign(size_t(a.width) * a.height * 4, 0);
  }
  for (const auto& [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}})
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const uint32_t c = first->pixel(x, y);
        bool matched = false;
        for (int dy = -kSlack; dy <= kSlack && !matched; ++dy)
          for (int dx = -kSlack; dx <= kSlack && !matched; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < a.width && ny < a.height && closeColour(c, second->pixel(nx, ny)))
              matched = true;
          }
        if (matched) continue;
        ++bad;
        if (diff) {
          uint8_t* out = &diff->rgba[(size_t(y) * a.width + x) * 4];
          const uint32_t o = second->pixel(x, y);
          for (int k = 0; k < 3; ++k)
            out[k] = uint8_t(
                std::min(255, 4 * std::abs(int((c >> (24 - 8 * k)) & 255) - int((o >> (24 - 8 * k)) & 255))));
          out[3] = 255;
        }
      }
  return bad;
}

inline void writeBeside(const FrameImage& image, const std::string& name) {
  const auto path = std::filesystem::absolute(name);
  if (host::gl::writePng(image, path.string())) std::cout << "picture written to " << path.string() << "\n";
}

inline void expectGolden(const FrameImage& picture, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(ZIBS_UI_GOLDEN_DIR) / (name + ".png");
  const char* update = std::getenv("ZIBS_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(host::gl::writePng(picture, golden.string()));
    return;
  }
  FrameImage expected;
  if (!host::gl::readPng(golden.string(), expected)) {
    writeBeside(picture, name + "-actual.png");
    FAIL() << "no golden picture " << golden.string() << " (run with ZIBS_UPDATE_GOLDEN=1 to write it)";
  }
  FrameImage diff;
  const int bad = disagreements(picture, expected, &diff);
  if (bad) {
    writeBeside(picture, name + "-actual.png");
    writeBeside(diff, name + "-diff.png");
  }
  EXPECT_EQ(bad, 0) << name << " differs from " << golden.string() << " in " << bad << " pixels";
}

}  // namespace uipic
