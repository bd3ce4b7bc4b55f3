// Draws through the GL devices on real OpenGL ES 1.1 and 2.0 contexts (EGL, Mesa's
// software renderer, no window) and checks the pixels read back from the layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "host/gl/Context.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "runtime/ScreenAdapter.h"

namespace {

using host::gl::Context;

constexpr int kWidth = 64, kHeight = 96;
constexpr uint32_t kBlue = 0x0000FFFFu, kRed = 0xFF0000FFu;

// The view's framebuffer, made through the device as the GL view makes it.
void makeLayerFramebuffer(Context& context, GLES& device) {
  GLuint fb = 0, rb = 0;
  device.genFramebuffers(1, &fb);
  device.bindFramebuffer(GL_FRAMEBUFFER, fb);
  device.genRenderbuffers(1, &rb);
  // The storage call and the attachment below work on the objects bound here, so both binds come
  // first.
  device.bindRenderbuffer(GL_RENDERBUFFER, rb);
  ASSERT_TRUE(context.renderbufferStorageFromLayer());
  device.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  // Checked after the attachment, since a framebuffer with nothing attached is never complete.
  ASSERT_EQ(device.checkFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kWidth, kHeight);
  device.viewport(0, 0, kWidth, kHeight);
}

void expectClearAndQuad(Context& context, const char* pngName) {
  const auto& frame = context.frameSink().lastFrame();
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  // Two pixels near opposite corners show that the clear reached the whole layer.
  EXPECT_EQ(frame.pixel(1, 1), kBlue);
  EXPECT_EQ(frame.pixel(kWidth - 2, kHeight - 2), kBlue);
  // The quad covers x 16..47 and y 24..71, so x 15 and y 23 are the last blue pixels before its
  // left and lower-numbered edges. It is centred in the layer, so these checks hold whichever row
  // the frame stores first: row 23 mirrors to 72, also outside.
  EXPECT_EQ(frame.pixel(15, 48), kBlue);
  EXPECT_EQ(frame.pixel(32, 23), kBlue);
  EXPECT_EQ(frame.pixel(32, 48), kRed);
  // One pixel in from two opposite corners of the quad, which leaves room for rounding at the
  // edges themselves.
  EXPECT_EQ(frame.pixel(17, 25), kRed);
  EXPECT_EQ(frame.pixel(46, 70), kRed);
  const auto path = std::filesystem::absolute(pngName);
  // The EXPECT checks above do not stop the test, so a frame with wrong pixels is still written
  // out to look at.
  ASSERT_TRUE(context.frameSink().writeLastFramePng(path.string()));
  std::cout << "frame written to " << path.string() << "\n";
}

TEST(GLESRender, ClearAndQuadOnOpenGLES11) {
  auto context = Context::create(1);
  ASSERT_TRUE(context);
  context->setLayer({kWidth, kHeight, host::gl::ColorFormat::RGBA8});
  ASSERT_TRUE(context->makeCurrent());
  context->frameSink().setCapture(true);
  // The 1.1 device starts from the screen adapter's remembered viewport, which a process
  // sees only once at start-up; earlier tests have left theirs.
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES1Device> device(GLES1Device::create());
  makeLayerFramebuffer(*context, *device);
  const auto& gl = host::gl::api();

  gl.glClearColor(0, 0, 1, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  auto* adapter = midp::ScreenAdapter::getInstance();
  device->matrixMode(GL_PROJECTION);
  adapter->loadIdentity();
  // One unit is one pixel under this projection, so the vertices below are pixel positions in the
  // layer.
  gl.glOrthof(0, kWidth, 0, kHeight, -1, 1);
  device->matrixMode(GL_MODELVIEW);
  adapter->loadIdentity();
  device->disable(GL_TEXTURE_2D);
  device->disable(GL_BLEND);
  device->enableClientState(GL_VERTEX_ARRAY);
  // Strip order: two corners of one horizontal edge, then the two of the other, giving two
  // triangles that share a diagonal. GL reads this client array at the draw call, so it has to
  // outlive glDrawArrays.
  const GLfloat quad[] = {16, 24, 48, 24, 16, 72, 48, 72};
  gl.glVertexPointer(2, GL_FLOAT, 0, quad);
  gl.glColor4f(1, 0, 0, 1);
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  EXPECT_EQ(device->getError(), GLenum(GL_NO_ERROR));
  ASSERT_TRUE(context->presentRenderbuffer());
  expectClearAndQuad(*context, "gles1-clear-and-quad.png");
  Context::clearCurrent();
}

GLuint compileShader(GLenum type, const char* source) {
  const auto& gl = host::gl::api();
  GLuint shader = gl.glCreateShader(type);
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  GLint ok = 0;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. After a
  // failed compile the shader is still returned, and the link check in the caller stops the test.
  EXPECT_EQ(ok, GL_TRUE);
  return shader;
}

TEST(GLESRender, ClearAndQuadOnOpenGLES20) {
  auto context = Context::create(2);
  ASSERT_TRUE(context);
  // A 16-bit layer, unlike the 1.1 test. Pure red and pure blue have each channel at zero or full,
  // so they come back exact after the reduction to 5, 6 and 5 bits.
  context->setLayer({kWidth, kHeight, host::gl::ColorFormat::RGB565});
  ASSERT_TRUE(context->makeCurrent());
  context->frameSink().setCapture(true);
  std::unique_ptr<GLES2Device> device(GLES2Device::create());
  makeLayerFramebuffer(*context, *device);
  const auto& gl = host::gl::api();

  GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, compileShader(GL_VERTEX_SHADER,
                                           "attribute vec2 a_position;\n"
                                           "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n"));
  gl.glAttachShader(program, compileShader(GL_FRAGMENT_SHADER,
                                           "precision mediump float;\n"
                                           "uniform vec4 u_color;\n"
                                           "void main() { gl_FragColor = u_color; }\n"));
  // An attribute binding takes effect at the next link, so it has to come before glLinkProgram. It
  // fixes the position at index 0, the index enabled and pointed at the quad below.
  gl.glBindAttribLocation(program, 0, "a_position");
  gl.glLinkProgram(program);
  GLint linked = 0;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_EQ(linked, GL_TRUE);

  gl.glClearColor(0, 0, 1, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  device->useProgram(program);
  // A uniform is set on the program in use, hence useProgram first.
  device->uniform4f(gl.glGetUniformLocation(program, "u_color"), 1, 0, 0, 1);
  device->enableVertexAttribArray(0);
  // (16..48, 24..72) of the 64 x 96 layer in clip coordinates.
  const GLfloat quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  EXPECT_EQ(device->getError(), GLenum(GL_NO_ERROR));
  ASSERT_TRUE(context->presentRenderbuffer());
  expectClearAndQuad(*context, "gles2-clear-and-quad.png");

  // GL keeps a program alive while it is in use, so it is released before the delete.
  device->useProgram(0);
  gl.glDeleteProgram(program);
  Context::clearCurrent();
}

}  // namespace
