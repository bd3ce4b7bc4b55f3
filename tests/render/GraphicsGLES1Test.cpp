// The screen's 2D drawing on OpenGL ES 1.1: the shared scene drawn on a real headless
// context and checked by its pixels, and the GL calls of state set-up counted on the
// recording GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "GraphicsGLTestScene.h"
#include "host/gl/RecordingGL.h"
#include "render/GLES1Device.h"
#include "render/GraphicsGLES1.h"

namespace gles1_scene_test {

using namespace gl2d_test;
using midp::GraphicsGLES1;

TEST(GraphicsGLES1, DrawsTheSceneOnARealContext) {
  auto context = host::gl::Context::create(1);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->makeCurrent());
  // The device starts from the adapter's remembered viewport; earlier tests left theirs.
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES1Device> device(GLES1Device::create());
  midp::registerTextureDeleteDevice(device.get());
  makeLayer(*context, *device);
  TurnedDisplay display;
  ReferenceCountedPointer<GraphicsGLES1> g(GraphicsGLES1::create(display.get(), device.get()));
  auto image = twoColourImage();
  ReferenceCountedPointer<ImageIPhone> other(new ImageIPhone(2, 2));
  drawScene(g.get(), image.get(), other.get());
  EXPECT_EQ(device->getError(), GLenum(GL_NO_ERROR));
  checkScene(*context, "graphics-gles1-scene.png");

  g = nullptr;
  image = nullptr;
  other = nullptr;
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

// The two region forms only this back-end draws.
TEST(GraphicsGLES1, DrawsScaledAndDirectRegions) {
  auto context = host::gl::Context::create(1);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->makeCurrent());
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES1Device> device(GLES1Device::create());
  midp::registerTextureDeleteDevice(device.get());
  makeLayer(*context, *device);
  TurnedDisplay display;
  ReferenceCountedPointer<GraphicsGLES1> g(GraphicsGLES1::create(display.get(), device.get()));
  auto image = twoColourImage();
  g->invalidateState();
  // Scale 0.5 doubles the region to 8 x 8 at (10, 10); the anchor is ignored.
  g->drawRegionScaled(image.get(), 0, 0, 4, 4, 0, 10, 10, midp::Graphics::ANCHOR_RIGHT, 0.5f);
  // Transform 8 does not stretch here: the 4 x 4 region at its own size.
  g->drawRegionDirect(image.get(), 0, 0, 4, 4, midp::Graphics::TRANS_STRETCH, 30, 10, 0);
  ASSERT_TRUE(context->presentRenderbuffer());
  const auto& frame = context->frameSink().lastFrame();
  expectColour(frame, 11, 11, kSceneYellow, "scaled region, left half");
  expectColour(frame, 16, 17, kSceneBlue, "scaled region, right half");
  expectColour(frame, 18, 12, kSceneBlack, "right of the scaled region");
  expectColour(frame, 9, 12, kSceneBlack, "left of the scaled region");
  expectColour(frame, 30, 10, kSceneYellow, "direct region, left");
  expectColour(frame, 33, 13, kSceneBlue, "direct region, right");
  expectColour(frame, 34, 11, kSceneBlack, "right of the direct region");

  g = nullptr;
  image = nullptr;
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

TEST(GraphicsGLES1, SetsStateUpOnlyAfterInvalidateAndRebindsOnlyChangedImages) {
  host::gl::RecordingGL rec(1);
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES1Device> device(GLES1Device::create());
  midp::registerTextureDeleteDevice(device.get());
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kW, kH);
  TurnedDisplay display;
  ReferenceCountedPointer<GraphicsGLES1> g(GraphicsGLES1::create(display.get(), device.get()));
  auto image = twoColourImage();

  g->fillRect(0, 0, 10, 10);
  EXPECT_EQ(rec.count("glOrthof"), 1);
  const auto rotations = rec.callsTo("glRotatef");  // the adapter's own turn among them
  EXPECT_EQ(std::count(rotations.begin(), rotations.end(), "glRotatef(-90, 0, 0, 1)"), 1);
  // The full-screen clip of the set-up leaves the scissor test off.
  EXPECT_EQ(rec.callsTo("glDisable").back(), "glDisable(3089)");

  rec.clear();
  g->fillRect(0, 0, 10, 10);
  g->drawLine(0, 0, 5, 5);
  EXPECT_EQ(rec.count("glDrawArrays"), 2);
  EXPECT_EQ(rec.count("glEnable") + rec.count("glDisable") + rec.count("glBlendFunc") +
                rec.count("glOrthof") + rec.count("glMatrixMode") + rec.count("glEnableClientState"),
            0);

  g->invalidateState();
  rec.clear();
  g->fillRect(0, 0, 10, 10);
  EXPECT_EQ(rec.count("glOrthof"), 1);

  // An image binds once while unchanged; changed pixels bind and upload again; the next
  // untextured fill goes back to the plain blend.
  rec.clear();
  g->drawImage(image.get(), 0, 0, 0);
  g->drawImage(image.get(), 8, 0, 0);
  EXPECT_EQ(rec.count("glTexParameteri"), 4);
  EXPECT_EQ(rec.count("glLoadMatrixf"), 1);
  image->invalidate();
  g->drawImage(image.get(), 16, 0, 0);
  EXPECT_EQ(rec.count("glTexParameteri"), 8);
  EXPECT_EQ(rec.count("glTexSubImage2D") + rec.count("glTexImage2D"), 3);  // allocate + 2 uploads
  rec.clear();
  g->fillRect(0, 0, 1, 1);
  EXPECT_EQ(rec.callsTo("glBlendFunc"), std::vector<std::string>{"glBlendFunc(770, 771)"});

  // A null image draws nothing in any region form.
  rec.clear();
  g->drawImage(nullptr, 0, 0, 0);
  g->drawRegionDirect(nullptr, 0, 0, 4, 4, 0, 0, 0, 0);
  g->drawRegionScaled(nullptr, 0, 0, 4, 4, 0, 0, 0, 0, 2.0f);
  EXPECT_TRUE(rec.calls().empty());

  // A smaller clip switches the scissor test on with the turned box.
  g->setClip(10, 20, 30, 5);
  EXPECT_EQ(rec.callsTo("glEnable"), std::vector<std::string>{"glEnable(3089)"});
  EXPECT_EQ(g->getClipX(), 10);
  g->clipRect(0, 0, 20, 100);
  EXPECT_EQ(g->getClipWidth(), 10);
  EXPECT_EQ(g->getClipHeight(), 5);

  // The factory gives this back-end for a 1.1 device.
  ReferenceCountedPointer<midp::GraphicsGL> made(midp::GraphicsGL::create(display.get(), device.get(), 1));
  EXPECT_NE(dynamic_cast<GraphicsGLES1*>(made.get()), nullptr);

  g = nullptr;
  image = nullptr;
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
}

}  // namespace gles1_scene_test
