#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "host/gl/Context.h"
#include "host/gl/GL.h"

namespace {

using host::gl::ColorFormat;
using host::gl::Context;

// Gives the current context a framebuffer over the layer, clears it to a colour and
// presents it.
void clearLayerAndPresent(Context& context, float r, float g, float b) {
  const auto& gl = host::gl::api();
  GLuint fb = 0, rb = 0;
  if (context.clientVersion() == 1) {
    gl.glGenFramebuffersOES(1, &fb);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, fb);
    gl.glGenRenderbuffersOES(1, &rb);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, rb);
    ASSERT_TRUE(context.renderbufferStorageFromLayer());
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, rb);
    ASSERT_EQ(gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
  } else {
    gl.glGenFramebuffers(1, &fb);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
    gl.glGenRenderbuffers(1, &rb);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    ASSERT_TRUE(context.renderbufferStorageFromLayer());
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  }
  gl.glViewport(0, 0, context.layer().width, context.layer().height);
  gl.glClearColor(r, g, b, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(context.presentRenderbuffer());
}

TEST(EglContext, GivesBothVersionsWithTheirTables) {
  auto es1 = Context::create(1);
  auto es2 = Context::create(2);
  ASSERT_TRUE(es1 && es2);

  ASSERT_TRUE(es1->makeCurrent());
  EXPECT_EQ(Context::current(), es1.get());
  const auto& gl1 = host::gl::api();
  EXPECT_EQ(gl1.version, 1);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(gl1.glGetString(GL_VERSION))).rfind("OpenGL ES-CM 1.1", 0),
      0u);
  EXPECT_TRUE(gl1.OES_framebuffer_object);
  EXPECT_NE(gl1.glBindFramebufferOES, nullptr);
  EXPECT_NE(gl1.glMatrixMode, nullptr);
  EXPECT_EQ(gl1.glUseProgram, nullptr);
  // What Mesa lacks stays null rather than a pointer to nothing.
  EXPECT_EQ(gl1.APPLE_framebuffer_multisample, gl1.glRenderbufferStorageMultisampleAPPLE != nullptr);
  EXPECT_EQ(gl1.OES_matrix_palette, gl1.glCurrentPaletteMatrixOES != nullptr);
  EXPECT_EQ(gl1.EXT_discard_framebuffer, gl1.glDiscardFramebufferEXT != nullptr);

  ASSERT_TRUE(es2->makeCurrent());
  const auto& gl2 = host::gl::api();
  EXPECT_EQ(gl2.version, 2);
  EXPECT_NE(gl2.glUseProgram, nullptr);
  EXPECT_EQ(gl2.glMatrixMode, nullptr);
  EXPECT_EQ(gl2.glBindFramebufferOES, nullptr);
  Context::clearCurrent();
  EXPECT_EQ(Context::current(), nullptr);
}

TEST(EglContext, RefusedVersionGivesNoContext) {
  Context::refuseClientVersion(2);
  EXPECT_EQ(Context::create(2), nullptr);
  EXPECT_NE(Context::create(1), nullptr);
  Context::refuseClientVersion(0);
  EXPECT_NE(Context::create(2), nullptr);
  EXPECT_EQ(Context::create(3), nullptr);
}

struct LayerCase {
  int version;
  std::optional<ColorFormat> format;
};

class EglLayer : public ::testing::TestWithParam<LayerCase> {};

TEST_P(EglLayer, PresentedFramesAreCountedAndReadBack) {
  auto context = Context::create(GetParam().version);
  ASSERT_TRUE(context);
  context->setLayer({40, 60, GetParam().format});
  ASSERT_TRUE(context->makeCurrent());
  context->frameSink().setCapture(true);
  clearLayerAndPresent(*context, 1, 0, 0);
  EXPECT_EQ(context->frameSink().frameCount(), 1u);
  const auto& frame = context->frameSink().lastFrame();
  ASSERT_EQ(frame.width, 40);
  ASSERT_EQ(frame.height, 60);
  EXPECT_EQ(frame.pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(frame.pixel(39, 59), 0xFF0000FFu);
  // Presenting again without capture only counts.
  context->frameSink().setCapture(false);
  host::gl::api().glClearColor(0, 1, 0, 1);
  host::gl::api().glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(context->presentRenderbuffer());
  EXPECT_EQ(context->frameSink().frameCount(), 2u);
  EXPECT_EQ(context->frameSink().lastFrame().pixel(0, 0), 0xFF0000FFu);
  Context::clearCurrent();
}

// A blue quad over the whole layer, drawn with glDrawArrays and again with glDrawElements.
void drawBlueQuad(Context& context) {
  const auto& gl = host::gl::api();
  static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  static const GLubyte order[] = {0, 1, 2, 3};
  if (context.clientVersion() == 1) {
    gl.glDisable(GL_TEXTURE_2D);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(2, GL_FLOAT, 0, quad);
    gl.glColor4f(0, 0, 1, 1);
  } else {
    const char* vs = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fs = "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }";
    const GLuint program = gl.glCreateProgram();
    for (auto [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, std::pair{GLenum(GL_FRAGMENT_SHADER), fs}}) {
      const GLuint shader = gl.glCreateShader(type);
      gl.glShaderSource(shader, 1, &source, nullptr);
      gl.glCompileShader(shader);
      gl.glAttachShader(program, shader);
    }
    gl.glBindAttribLocation(program, 0, "p");
    gl.glLinkProgram(program);
    gl.glUseProgram(program);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
  }
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl.glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, order);
}

// With drawing off the clears and draws leave the layer as it was, while the other calls
// still reach GL (the clear colour set meanwhile is the one the next clear uses) and the
// frames are still counted; turned off before the context is first current, it holds too.
// A frame presented undrawn leaves the capture without a last frame (never an older one);
// the layer shows what it held at the next frame presented with drawing on.
TEST_P(EglLayer, WithDrawingOffClearsAndDrawsLeaveTheLayerAndTheStateStillChanges) {
  constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF;
  auto context = Context::create(GetParam().version);
  ASSERT_TRUE(context);
  context->setLayer({40, 60, GetParam().format});
  context->setDrawing(false);
  ASSERT_TRUE(context->makeCurrent());
  context->frameSink().setCapture(true);
  clearLayerAndPresent(*context, 1, 0, 0);
  EXPECT_TRUE(context->frameSink().lastFrame().empty()) << "an undrawn frame was kept";

  context->setDrawing(true);
  ASSERT_TRUE(context->presentRenderbuffer());
  ASSERT_EQ(context->frameSink().lastFrame().width, 40);
  EXPECT_NE(context->frameSink().lastFrame().pixel(20, 30), kRed) << "cleared before the context was current";
  const auto& gl = host::gl::api();
  gl.glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(context->presentRenderbuffer());
  ASSERT_EQ(context->frameSink().lastFrame().pixel(20, 30), kRed);

  context->setDrawing(false);
  host::gl::api().glClearColor(0, 1, 0, 1);
  host::gl::api().glClear(GL_COLOR_BUFFER_BIT);
  drawBlueQuad(*context);
  ASSERT_TRUE(context->presentRenderbuffer());
  EXPECT_EQ(context->frameSink().frameCount(), 4u);
  EXPECT_TRUE(context->frameSink().lastFrame().empty()) << "an undrawn frame was kept";

  context->setDrawing(true);
  ASSERT_TRUE(context->presentRenderbuffer());
  EXPECT_EQ(context->frameSink().lastFrame().pixel(0, 0), kRed);
  EXPECT_EQ(context->frameSink().lastFrame().pixel(20, 30), kRed);

  host::gl::api().glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(context->presentRenderbuffer());
  EXPECT_EQ(context->frameSink().lastFrame().pixel(20, 30), kGreen);
  drawBlueQuad(*context);
  ASSERT_TRUE(context->presentRenderbuffer());
  EXPECT_EQ(context->frameSink().lastFrame().pixel(20, 30), kBlue);
  Context::clearCurrent();
}

INSTANTIATE_TEST_SUITE_P(VersionsAndFormats, EglLayer,
                         ::testing::Values(LayerCase{1, std::nullopt}, LayerCase{1, ColorFormat::RGB565},
                                           LayerCase{2, ColorFormat::RGBA8},
                                           LayerCase{2, ColorFormat::RGB565}));

TEST(EglLayer, PresentWithoutStorageFails) {
  auto context = Context::create(2);
  ASSERT_TRUE(context && context->makeCurrent());
  EXPECT_FALSE(context->presentRenderbuffer());
  EXPECT_EQ(context->frameSink().frameCount(), 0u);
  GLuint rb = 0;
  EXPECT_FALSE(context->renderbufferStorageFromLayer());  // nothing bound
  host::gl::api().glGenRenderbuffers(1, &rb);
  EXPECT_NE(rb, 0u);
  Context::clearCurrent();
}

TEST(FrameSink, WritesAPngThatReadsBack) {
  host::gl::FrameImage image;
  image.width = 3;
  image.height = 2;
  image.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto path = std::filesystem::temp_directory_path() / "zibs-framesink-test.png";
  ASSERT_TRUE(host::gl::writePng(image, path.string()));
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  read.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(read.width, 3u);
  EXPECT_EQ(read.height, 2u);
  EXPECT_EQ(pixels, image.rgba);
  std::filesystem::remove(path);

  host::gl::FrameImage none;
  EXPECT_FALSE(host::gl::writePng(none, path.string()));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A picture turned for showing, and a point of the shown picture carried back: the point
// at the centre of each shown pixel lands in the raw pixel that the shown one came from.
TEST(FrameSink, TurnedPicturesAndTheirPointsAgreeForEveryQuarterTurn) {
  host::gl::FrameImage raw;
  raw.width = 3;
  raw.height = 2;
  for (int i = 0; i < 6; ++i) raw.rgba.insert(raw.rgba.end(), {uint8_t(i), 0, 0, 255});
  struct Row {
    int turns;
    int width, height;
    int topLeft;  // the raw pixel (index) shown at the top-left corner
  } rows[] = {{0, 3, 2, 0}, {1, 2, 3, 3}, {2, 3, 2, 5}, {3, 2, 3, 2}, {-1, 2, 3, 2}, {7, 2, 3, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.turns);
    const host::gl::FrameImage shown = host::gl::turnedImage(raw, r.turns);
    ASSERT_EQ(shown.width, r.width);
    ASSERT_EQ(shown.height, r.height);
    EXPECT_EQ(shown.pixel(0, 0) >> 24, uint32_t(r.topLeft));
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        double px = x + 0.5, py = y + 0.5;
        host::gl::unturnPoint(r.turns, raw.width, raw.height, px, py);
        EXPECT_EQ(shown.pixel(x, y), raw.pixel(int(px), int(py))) << x << "," << y;
      }
  }
  // The sink keeps the turned picture and hands it on.
  host::gl::FrameSink sink;
  host::gl::FrameImage heard;
  sink.setListener([&](const host::gl::FrameImage& f) { heard = f; });
  sink.setQuarterTurns(3);
  sink.deliver(host::gl::FrameImage(raw));
  EXPECT_EQ(sink.lastFrame().width, 2);
  EXPECT_EQ(heard.width, 2);
  EXPECT_EQ(heard.pixel(0, 0) >> 24, 2u) << "landscape right: the raw top-right corner is shown top-left";

  // Without a listener the sink turns only the frame asked for: always the last one
  // delivered, by the turns in force when it was delivered.
  host::gl::FrameSink quiet;
  host::gl::FrameImage second = raw;
  second.rgba[0] = 9;  // raw pixel 0, shown bottom-left after three turns
  quiet.setQuarterTurns(3);
  quiet.deliver(host::gl::FrameImage(raw));
  quiet.deliver(host::gl::FrameImage(second));
  quiet.setQuarterTurns(1);
  EXPECT_EQ(quiet.lastFrame().rgba, host::gl::turnedImage(second, 3).rgba);
  EXPECT_EQ(quiet.lastFrame().pixel(0, 2) >> 24, 9u);
  quiet.deliver(host::gl::FrameImage(raw));
  EXPECT_EQ(quiet.lastFrame().rgba, host::gl::turnedImage(raw, 1).rgba);
  quiet.setQuarterTurns(0);
  quiet.deliver(host::gl::FrameImage(second));
  EXPECT_EQ(quiet.lastFrame().rgba, second.rgba) << "an unturned frame after a turned one";

  // A frame as GL reads it back (bottom row first, alpha as drawn) is shown upright and
  // opaque, turned or not, with a listener or without.
  host::gl::FrameImage glRows = raw;  // the raw picture's rows swapped, alpha 0x20
  for (int x = 0; x < 3; ++x) std::swap(glRows.rgba[x * 4], glRows.rgba[12 + x * 4]);
  for (size_t i = 3; i < glRows.rgba.size(); i += 4) glRows.rgba[i] = 0x20;
  for (int turns : {0, 3}) {
    SCOPED_TRACE(turns);
    quiet.setQuarterTurns(turns);
    quiet.readImage() = glRows;
    quiet.deliverLayerRead();
    EXPECT_EQ(quiet.lastFrame().rgba, host::gl::turnedImage(raw, turns).rgba);
    sink.setQuarterTurns(turns);
    sink.readImage() = glRows;
    sink.deliverLayerRead();
    EXPECT_EQ(heard.rgba, host::gl::turnedImage(raw, turns).rgba);
  }
}

}  // namespace
