#include "render/GraphicsGLES2.h"

#include <cstring>

#include "host/gl/GL.h"
#include "render/GLES.h"
#include "render/ImageIPhone.h"
#include "render/Renderer3DGLES2.h"
#include "render/ShaderCache.h"
#include "runtime/Display.h"
#include "runtime/ScreenAdapter.h"

namespace midp {

namespace {

bool gRenderer3DActive = false;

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

GraphicsGLES2::GraphicsGLES2(Display* display, GLES2* device) : GraphicsGL(display), device_(device) {
  ShaderCache::getInstance()->setDevice(device);
}

// The programs belong to the shader cache.
GraphicsGLES2::~GraphicsGLES2() = default;

void GraphicsGLES2::setRenderer3DActive() { gRenderer3DActive = true; }

void GraphicsGLES2::buildPrograms() {
  // The untextured program (2D program 4) and the image program (5) of the shader cache.
  ShaderCache* cache = ShaderCache::getInstance();
  cache->setDevice(device_);
  const ShaderProgram* colour = cache->get2DProgram(4);
  colorProgram_.name = colour->program;
  colorProgram_.matrix = colour->worldViewProjection;
  colorProgram_.color = colour->uniformColour;
  const ShaderProgram* image = cache->get2DProgram(5);
  imageProgram_.name = image->program;
  imageProgram_.matrix = image->worldViewProjection;
  imageProgram_.sampler = image->sampler(0);
  imageProgram_.textureMatrix = image->textureTransform(0);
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

  // glOrthof(0, W, 0, H, -1, 1), column-major, behind the screen adapter's scale and turn as
  // OpenGL ES 1.1 loads them: inside the adapter's UI transform the 2D drawing shrinks about
  // the screen's centre with the sprites.
  const float w = float(W), h = float(H);
  const float projection[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  std::memcpy(base_, projection, sizeof base_);
  if (const ScreenAdapter* adapter = ScreenAdapter::getInstance()) {
    float screen[16];
    adapter->identityProjection(screen);
    multiply2D(screen, base_, base_);
  }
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
  textureStateSet_ = false;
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
  const bool dirty = image->isDirty();
  if (image == lastImage_.get() && !dirty) return;
  lastImage_ = image;
  image->bindTexture();
  // Another clean image of the texture whose state is set (a glyph atlas page) needs none.
  const uint32_t name = image->getTextureName();
  const int32_t tw = image->getTexWidth(), th = image->getTexHeightNeg();
  if (!dirty && textureStateSet_ && name == stateTexture_ && tw == stateTexWidth_ && th == stateTexHeightNeg_) return;
  textureStateSet_ = true;
  stateTexture_ = name;
  stateTexWidth_ = tw;
  stateTexHeightNeg_ = th;
  const auto& gl = host::gl::api();
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  device_->uniform1i(imageProgram_.sampler, 0);
  // Only the texture's size: the quad's texture coordinates are already the texture's pixels.
  const float texture[16] = {1 / float(tw), 0, 0, 0, 0, 1 / float(th), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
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
  int16_t quad[16];
  toTexturePixels(image, vertices, quad);
  const auto& gl = host::gl::api();
  gl.glVertexAttribPointer(0, 2, GL_SHORT, GL_FALSE, 8, quad);
  gl.glVertexAttribPointer(5, 2, GL_SHORT, GL_FALSE, 8, quad + 2);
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
  // Inside the screen adapter's UI transform the rectangle shrinks with the drawing, as the
  // adapter's scissor does it on OpenGL ES 1.1; a clip of the whole display stays whole (there
  // OpenGL ES 1.1 switches the test off).
  int32_t dw = 0, dh = 0;
  displayableSize(dw, dh);
  const ScreenAdapter* adapter = ScreenAdapter::getInstance();
  if (adapter && !(x < 1 && y < 1 && w >= dw && h >= dh)) adapter->scissorRect(box[0], box[1], box[2], box[3]);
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

Renderer* GraphicsGLES2::createRenderer3D() { return new Renderer3DGLES2(4, device_); }

}  // namespace midp
