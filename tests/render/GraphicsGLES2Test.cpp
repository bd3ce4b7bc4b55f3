// The screen's 2D drawing on OpenGL ES 2.0: the shared scene drawn on a real headless
// context and checked by its pixels, and the GL calls of state set-up counted on the
// recording GL.
#include <gtest/gtest.h>

#include <memory>

#include "GraphicsGLTestScene.h"
#include "host/gl/RecordingGL.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGLES2.h"

namespace gles2_scene_test {

using namespace gl2d_test;
using midp::GraphicsGLES2;

TEST(GraphicsGLES2, DrawsTheSceneOnARealContext) {
  auto context = host::gl::Context::create(2);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->makeCurrent());
  std::unique_ptr<GLES2Device> device(GLES2Device::create());
  midp::registerTextureDeleteDevice(device.get());
  makeLayer(*context, *device);
  TurnedDisplay display;
  ReferenceCountedPointer<GraphicsGLES2> g(GraphicsGLES2::create(display.get(), device.get()));
  auto image = twoColourImage();
  ReferenceCountedPointer<ImageIPhone> other(new ImageIPhone(2, 2));
  drawScene(g.get(), image.get(), other.get());
  EXPECT_EQ(device->getError(), GLenum(GL_NO_ERROR));
  checkScene(*context, "graphics-gles2-scene.png");

  g = nullptr;
  image = nullptr;
  other = nullptr;
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

TEST(GraphicsGLES2, SetsStateUpOnlyAfterInvalidateAndRebindsOnlyChangedImages) {
  host::gl::RecordingGL rec(2);
  // The uniforms of the shader cache's 2D programs.
  rec.setLocation("g_WorldViewProjection", 1);
  rec.setLocation("g_UniformColour", 2);
  rec.setLocation("g_Texture0", 3);
  rec.setLocation("g_TextureTransform0", 4);
  std::unique_ptr<GLES2Device> device(GLES2Device::create());
  midp::registerTextureDeleteDevice(device.get());
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kW, kH);
  TurnedDisplay display;
  ReferenceCountedPointer<GraphicsGLES2> g(GraphicsGLES2::create(display.get(), device.get()));
  auto image = twoColourImage();

  g->fillRect(0, 0, 10, 10);
  EXPECT_EQ(rec.count("glEnable"), 2);  // blend and scissor
  EXPECT_EQ(rec.count("glUseProgram"), 1);
  EXPECT_EQ(rec.callsTo("glViewport"), std::vector<std::string>{"glViewport(0, 0, 64, 96)"});
  EXPECT_EQ(rec.callsTo("glScissor"), std::vector<std::string>{"glScissor(0, 0, 64, 96)"});

  // Same state again: only the draw reaches GL.
  rec.clear();
  g->fillRect(0, 0, 10, 10);
  g->drawLine(0, 0, 5, 5);
  EXPECT_EQ(rec.count("glDrawArrays"), 2);
  EXPECT_EQ(rec.count("glEnable") + rec.count("glUseProgram") + rec.count("glBlendFunc") +
                rec.count("glUniformMatrix4fv") + rec.count("glScissor"),
            0);

  // After invalidateState the next draw sets the 2D state up again.
  g->invalidateState();
  rec.clear();
  g->fillRect(0, 0, 10, 10);
  EXPECT_EQ(rec.count("glScissor"), 1);
  EXPECT_EQ(rec.count("glUniformMatrix4fv"), 1);
  EXPECT_EQ(rec.count("glUniform4fv"), 1);

  // An image binds once while unchanged; changed pixels bind and upload again; the next
  // untextured fill goes back to the plain blend.
  rec.clear();
  g->drawImage(image.get(), 0, 0, 0);
  g->drawImage(image.get(), 8, 0, 0);
  EXPECT_EQ(rec.count("glTexParameteri"), 4);
  image->invalidate();
  g->drawImage(image.get(), 16, 0, 0);
  EXPECT_EQ(rec.count("glTexParameteri"), 8);
  EXPECT_EQ(rec.count("glTexSubImage2D") + rec.count("glTexImage2D"), 3);  // allocate + 2 uploads
  rec.clear();
  g->fillRect(0, 0, 1, 1);
  EXPECT_EQ(rec.callsTo("glBlendFunc"), std::vector<std::string>{"glBlendFunc(770, 771)"});

  // A null image draws nothing at all.
  rec.clear();
  g->drawImage(nullptr, 0, 0, 0);
  g->drawImageScaled(nullptr, 0, 0, 5, 5, 0);
  g->drawRegion(nullptr, 0, 0, 4, 4, 0, 0, 0, 0);
  EXPECT_TRUE(rec.calls().empty());

  // Colours: stored unmasked as floats and sent to the plain program; held back while the
  // 3D renderer owns the program, until the next set-up.
  g->setColorRGBA(255, 0, 0, 128);
  EXPECT_FLOAT_EQ(g->getColorVector()[3], 128 * 0.003921569f);
  g->setGrayScale(300);
  EXPECT_EQ(g->getRedComponent(), 44);
  EXPECT_NEAR(g->getColorVector()[0], 1.17647f, 1e-4f);
  EXPECT_EQ(rec.count("glUniform4fv"), 2);
  GraphicsGLES2::setRenderer3DActive();
  rec.clear();
  g->setColor(0x123456);
  EXPECT_EQ(rec.count("glUniform4fv"), 0);
  g->invalidateState();
  g->fillRect(0, 0, 1, 1);
  EXPECT_EQ(rec.count("glUniform4fv"), 1);

  g = nullptr;
  image = nullptr;
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
}

TEST(GraphicsGL, CreatePicksTheBackEndOfTheDevice) {
  host::gl::RecordingGL rec(2);
  std::unique_ptr<GLES2Device> gles2(GLES2Device::create());
  TurnedDisplay display;
  ReferenceCountedPointer<midp::GraphicsGL> g(midp::GraphicsGL::create(display.get(), gles2.get(), 2));
  EXPECT_NE(dynamic_cast<GraphicsGLES2*>(g.get()), nullptr);
  // A device of the other version is refused rather than misused.
  EXPECT_EQ(midp::GraphicsGL::create(display.get(), gles2.get(), 1), nullptr);
  EXPECT_EQ(midp::GraphicsGL::create(display.get(), gles2.get(), 3), nullptr);
}

TEST(GraphicsGL, ArcFanStepsAndLimitsTheAngle) {
  struct Case {
    int32_t angle;
    int vertices;
  };
  const Case cases[] = {{7, 9}, {90, 13}, {-90, 13}, {360, 47}, {720, 47}, {-100000, 47}, {0, 2}};
  float xy[2 * midp::GraphicsGL::kMaxArcVertices];
  for (const auto& c : cases) {
    EXPECT_EQ(midp::GraphicsGL::arcFan(100, 100, 20, 10, 0, c.angle, xy), c.vertices) << c.angle;
    EXPECT_FLOAT_EQ(xy[0], 100.0f);
    EXPECT_FLOAT_EQ(xy[2], 110.0f);  // the first rim point at the start angle, radius w / 2
  }
  // 90 degrees ends straight below the centre (y grows down); -90 runs the other way.
  int n = midp::GraphicsGL::arcFan(100, 100, 20, 10, 0, 90, xy);
  EXPECT_NEAR(xy[2 * n - 1], 105.0f, 1e-4f);
  EXPECT_GT(xy[5], 100.0f);
  n = midp::GraphicsGL::arcFan(100, 100, 20, 10, 0, -90, xy);
  EXPECT_NEAR(xy[2 * n - 1], 95.0f, 1e-4f);
  EXPECT_LT(xy[5], 100.0f);
}

}  // namespace gles2_scene_test
