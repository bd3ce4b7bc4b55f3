#include "render/GraphicsGLES2.h"

#include <cstring>

#include "host/gl/GL.h"
#include "render/GLES.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"

namespace midp {

namespace {

bool gRenderer3DActive = false;

const char* const kColorVertex =
    "attribute vec2 a_position;\n"
    "uniform mat4 u_matrix;\n"
    "void main() { gl_Position = u_matrix * vec4(a_position, 0.0, 1.0); }\n";
const char* const kColorFragment =
    "precision mediump float;\n"
    "uniform vec4 u_color;\n"
    "void main() { gl_FragColor = u_color; }\n";
const char* const kImageVertex =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_matrix;\n"
    "uniform mat4 u_texMatrix;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  gl_Position = u_matrix * vec4(a_position, 0.0, 1.0);\n"
    "  v_texCoord = (u_texMatrix * vec4(a_texCoord, 0.0, 1.0)).xy;\n"
    "}\n";
const char* const kImageFragment =
    "precision mediump float;\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";

GLuint compile2DStage(GLenum type, const char* source) {
  const auto& gl = host::gl::api();
  const GLuint shader = gl.glCreateShader(type);
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  return shader;
}

GLuint link2DProgram(const char* vertex, const char* fragment) {
  const auto& gl = host::gl::api();
  const GLuint program = gl.glCreateProgram();
  const GLuint vs = compile2DStage(GL_VERTEX_SHADER, vertex);
  const GLuint fs = compile2DStage(GL_FRAGMENT_SHADER, fragment);
  gl.glAttachShader(program, vs);
  gl.glAttachShader(program, fs);
  gl.glBindAttribLocation(program, 0, "a_position");
  gl.glBindAttribLocation(program, 5, "a_texCoord");
  gl.glLinkProgram(program);
  gl.glDeleteShader(vs);
  gl.glDeleteShader(fs);
  return program;
}

// out = a * b, all column-major 4 x 4.
void multiply2D(const float* a, const float* b, float* out) {
  float r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = sum;
    }
  std::memcpy(out, r, sizeof r);
}

void postTranslate2D(float* m, float x, float y) {
  const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  multiply2D(m, t, m);
}

}  // namespace

GraphicsGLES2* GraphicsGLES2::create(Display* display, GLES2* device) {
  return new GraphicsGLES2(display, device);
}

GraphicsGLES2::GraphicsGLES2(Display* display, GLES2* device) : GraphicsGL(display), device_(device) {}

GraphicsGLES2::~GraphicsGLES2() {
  const auto& gl = host::gl::api();
  if (colorProgram_.name) gl.glDeleteProgram(colorProgram_.name);
  if (imageProgram_.name) gl.glDeleteProgram(imageProgram_.name);
}

void GraphicsGLES2::setRenderer3DActive() { gRenderer3DActive = true; }

void GraphicsGLES2::buildPrograms() {
  if (colorProgram_.name) return;
  const auto& gl = host::gl::api();
  colorProgram_.name = link2DProgram(kColorVertex, kColorFragment);
  colorProgram_.matrix = gl.glGetUniformLocation(colorProgram_.name, "u_matrix");
  colorProgram_.color = gl.glGetUniformLocation(colorProgram_.name, "u_color");
  imageProgram_.name = link2DProgram(kImageVertex, kImageFragment);
  imageProgram_.matrix = gl.glGetUniformLocation(imageProgram_.name, "u_matrix");
  imageProgram_.sampler = gl.glGetUniformLocation(imageProgram_.name, "u_texture");
  imageProgram_.textureMatrix = gl.glGetUniformLocation(imageProgram_.name, "u_texMatrix");
}

bool GraphicsGLES2::prepare() {
  if (!needsSetup_) return false;
  needsSetup_ = false;
  gRenderer3DActive = false;
  int32_t W = 0, H = 0;
  framebufferSides(W, H);
  device_->viewport(0, 0, W, H);
  buildPrograms();

  device_->disable(GL_CULL_FACE);
  device_->disable(GL_DEPTH_TEST);
  device_->depthMask(GL_FALSE);
  device_->colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  device_->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  device_->enable(GL_BLEND);
  device_->disable(GL_POLYGON_OFFSET_FILL);

  // glOrthof(0, W, 0, H, -1, 1), column-major.
  const float w = float(W), h = float(H);
  const float projection[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  std::memcpy(base_, projection, sizeof base_);
  if (orientation() == 2) {
    // A quarter turn: 2D (x, y) with y down lands on framebuffer (W - y, H - x).
    postTranslate2D(base_, w / 2, h / 2);
    const float rotate[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // -90 degrees about z
    multiply2D(base_, rotate, base_);
    const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    multiply2D(base_, flip, base_);
    postTranslate2D(base_, -h / 2, -w / 2);
  }
  // A translation left over from the last frame is dropped, not carried into this one.
  Graphics::translate(-getTranslateX(), -getTranslateY());
  computeMatrix();

  lastImage_ = nullptr;
  program_ = nullptr;
  colorProgramDirty_ = true;
  useColorProgram();

  device_->enable(GL_SCISSOR_TEST);
  int32_t dw = 0, dh = 0;
  displayableSize(dw, dh);
  setClip(0, 0, dw, dh);
  return true;
}

void GraphicsGLES2::computeMatrix() {
  std::memcpy(matrix_, base_, sizeof matrix_);
  postTranslate2D(matrix_, float(getTranslateX()), float(getTranslateY()));
}

void GraphicsGLES2::useColorProgram() {
  device_->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (!colorProgramDirty_) return;
  program_ = &colorProgram_;
  device_->useProgram(colorProgram_.name);
  device_->uniformMatrix4fv(colorProgram_.matrix, 1, GL_FALSE, matrix_);
  device_->uniform4fv(colorProgram_.color, 1, color_);
  colorProgramDirty_ = false;
}

void GraphicsGLES2::useImageProgram(ImageIPhone* image) {
  if (program_ != &imageProgram_) {
    program_ = &imageProgram_;
    device_->useProgram(imageProgram_.name);
    device_->uniformMatrix4fv(imageProgram_.matrix, 1, GL_FALSE, matrix_);
  }
  device_->activeTexture(GL_TEXTURE0);
  device_->blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  colorProgramDirty_ = true;
  // The same image stays bound unless its pixels changed since it was uploaded.
  if (image == lastImage_.get() && !image->isDirty()) return;
  lastImage_ = image;
  image->bindTexture();
  const auto& gl = host::gl::api();
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  device_->uniform1i(imageProgram_.sampler, 0);
  const float tw = float(image->getTexWidth()), th = float(image->getTexHeightNeg());
  const float ox = float(image->getTexBaseX()), oy = float(image->getTexBaseY());
  const float texture[16] = {1 / tw, 0, 0, 0, 0, 1 / th, 0, 0, 0, 0, 1, 0, -ox / tw, -oy / th, 0, 1};
  device_->uniformMatrix4fv(imageProgram_.textureMatrix, 1, GL_FALSE, texture);
}

void GraphicsGLES2::drawShape(unsigned mode, const float* xy, int count) {
  prepare();
  useColorProgram();
  host::gl::api().glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, xy);
  device_->enableVertexAttribArray(0);
  host::gl::api().glDrawArrays(mode, 0, count);
}

void GraphicsGLES2::drawTexturedQuad(ImageIPhone* image, const int16_t vertices[16]) {
  prepare();
  useImageProgram(image);
  const auto& gl = host::gl::api();
  gl.glVertexAttribPointer(0, 2, GL_SHORT, GL_FALSE, 8, vertices);
  gl.glVertexAttribPointer(5, 2, GL_SHORT, GL_FALSE, 8, vertices + 2);
  device_->enableVertexAttribArray(0);
  device_->enableVertexAttribArray(5);
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  device_->disableVertexAttribArray(5);
}

void GraphicsGLES2::setClip(int32_t x, int32_t y, int32_t w, int32_t h) {
  prepare();
  storeClip(x, y, w, h);
  int32_t box[4];
  scissorBox(x, y, w, h, box);
  device_->scissor(box[0], box[1], box[2], box[3]);
}

void GraphicsGLES2::translate(int32_t dx, int32_t dy) {
  Graphics::translate(dx, dy);
  computeMatrix();
  if (program_) device_->uniformMatrix4fv(program_->matrix, 1, GL_FALSE, matrix_);
}

void GraphicsGLES2::setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  Graphics::setColorRGBA(red, green, blue, alpha);
  constexpr float kScale = 0.003921569f;
  color_[0] = float(red) * kScale;
  color_[1] = float(green) * kScale;
  color_[2] = float(blue) * kScale;
  color_[3] = float(alpha) * kScale;
  if (!gRenderer3DActive && program_ && program_->color != -1)
    device_->uniform4fv(program_->color, 1, color_);
}

}  // namespace midp
