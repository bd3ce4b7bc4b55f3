#pragma once
// The overlay's pictures as the player sees them: the views' layer composited by GL over a
// white frame, on GL ES 1.1 and 2.0, written into the test's build folder and compared
// with the golden next to the sources.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScreenGolden.h"
#include "host/gl/Context.h"
#include "host/gl/GL.h"
#include "host/uikit/ScreenLayer.h"

namespace overlaypicture {

// Brings a layer to the state drawn (a keyboard slid up, say) before the picture is taken.
using Settle = std::function<void(host::uikit::ScreenLayer&)>;
// Draws with GL what lies under the views (a game's frame) on a w x h framebuffer.
using Background = std::function<void(const host::gl::Api&, int w, int h)>;

// The root composited over white, or over the background drawn, on that GL version; empty
// when no context can be made.
inline host::gl::FrameImage onGL(int version, const std::shared_ptr<host::uikit::View>& root,
                                 const Settle& settle = {}, const Background& background = {}) {
  const host::uikit::Rect f = root->frame();
  const int w = int(f.width), h = int(f.height);
  auto context = host::gl::Context::create(version);
  if (!context || !context->makeCurrent()) return {};
  context->setLayer({w, h, host::gl::ColorFormat::RGBA8});
  if (!context->makeLayerFramebuffer(false)) return {};
  context->frameSink().setCapture(true);
  const host::gl::Api& gl = host::gl::api();
  gl.glViewport(0, 0, w, h);
  gl.glClearColor(1, 1, 1, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  if (background) background(gl, w, h);
  host::uikit::ScreenLayer layer({0, 0, f.width, f.height}, w, h);
  layer.setRoot(root);
  if (settle) settle(layer);
  layer.attach(*context);
  if (!context->presentRenderbuffer()) return {};
  host::gl::FrameImage picture = context->frameSink().lastFrame();
  host::gl::Context::clearCurrent();
  return picture;
}

// Draws the root on both versions: the GL ES 2.0 picture is written as <name>.png in the
// test's folder, and each version's picture must match the golden. Answers the 2.0 one.
inline host::gl::FrameImage drawAndCompare(const std::string& name,
                                           const std::shared_ptr<host::uikit::View>& root,
                                           const Settle& settle = {}, const Background& background = {}) {
  host::gl::FrameImage second;
  for (int version : {1, 2}) {
    SCOPED_TRACE(name + " on GL ES " + std::to_string(version));
    host::gl::FrameImage picture = onGL(version, root, settle, background);
    EXPECT_FALSE(picture.empty());
    if (picture.empty()) continue;
    EXPECT_TRUE(screentest::matchesGolden(name, picture));
    if (version == 2) {
      EXPECT_TRUE(host::gl::writePng(picture, std::string(ZIBS_KORVA_OUTPUT) + "/" + name + ".png"));
      second = std::move(picture);
    }
  }
  return second;
}

inline int red(uint32_t rgba) { return int(rgba >> 24); }
inline int green(uint32_t rgba) { return int((rgba >> 16) & 0xFF); }
inline int blue(uint32_t rgba) { return int((rgba >> 8) & 0xFF); }
inline bool near(uint32_t rgba, uint32_t rgb, int tolerance = 16) {
  return std::abs(red(rgba) - int(rgb >> 16)) <= tolerance && std::abs(green(rgba) - int((rgb >> 8) & 0xFF)) <= tolerance &&
         std::abs(blue(rgba) - int(rgb & 0xFF)) <= tolerance;
}

}  // namespace overlaypicture
