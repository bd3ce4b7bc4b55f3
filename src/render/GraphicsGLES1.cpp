/*
 * Carries out the shared 2D drawing with the fixed-function pipeline of OpenGL ES 1.1. Both
 * drawing hooks call prepare first, which does the full GL setup only while needsSetup_ is set,
 * then switch texturing off or bind the image, and draw from client arrays. Setup starts with no
 * translation and a clip of the whole Displayable, so neither carries over from before it. The
 * last image and the texture state are remembered to spare repeated GL calls, and setup forgets
 * them because other code may have changed the GL state.
 */
#include "render/GraphicsGLES1.h"

#include "host/gl/GL.h"
#include "render/GLES.h"
#include "render/ImageIPhone.h"
#include "render/Renderer3DGLES1.h"
#include "runtime/Display.h"
#include "runtime/ScreenAdapter.h"

namespace midp {

GraphicsGLES1* GraphicsGLES1::create(Display* display, GLES1* device) {
  // The device is stored unchecked; GraphicsGL::create calls this only after its cast has
  // succeeded.
  return new GraphicsGLES1(display, device);
}

GraphicsGLES1::GraphicsGLES1(Display* display, GLES1* device) : GraphicsGL(display), device_(device) {}

GraphicsGLES1::~GraphicsGLES1() = default;

bool GraphicsGLES1::prepare() {
  if (!needsSetup_) return false;
  // Cleared before the work, because the setClip near the end calls prepare again and would
  // otherwise recurse without end.
  needsSetup_ = false;
  const auto& gl = host::gl::api();
  int32_t W = 0, H = 0;
  framebufferSides(W, H);
  device_->viewport(0, 0, W, H);
  device_->disableClientState(GL_NORMAL_ARRAY);
  device_->disableClientState(GL_COLOR_ARRAY);
  device_->enableClientState(GL_VERTEX_ARRAY);
  // Forces the next bindImage to bind and set everything anew, whatever texture is bound now.
  lastImage_ = nullptr;
  textureStateSet_ = false;
  // Claims that texturing is on so that texturingOff does not return early but really switches
  // both texture units off.
  texturing_ = true;
  texturingOff();
  device_->disable(GL_LIGHTING);
  device_->disable(GL_CULL_FACE);
  device_->disable(GL_DEPTH_TEST);
  // Flat drawing follows the order of the calls, so depth is neither tested nor written.
  device_->depthMask(GL_FALSE);
  device_->colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  device_->disable(GL_ALPHA_TEST);
  device_->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  device_->enable(GL_BLEND);
  device_->disable(GL_POLYGON_OFFSET_FILL);

  auto* adapter = ScreenAdapter::getInstance();
  auto loadIdentity = [&] {
    if (adapter) {
      adapter->loadIdentity();
    } else {
      gl.glLoadIdentity();
    }
  };
  const float w = float(W), h = float(H);
  device_->matrixMode(GL_PROJECTION);
  loadIdentity();
  gl.glOrthof(0, w, 0, h, -1, 1);
  if (orientation() == 2) {
    // A quarter turn: 2D (x, y) with y down lands on framebuffer (W - y, H - x).
    gl.glTranslatef(w / 2, h / 2, 0);
    gl.glRotatef(-90, 0, 0, 1);
    gl.glScalef(1, -1, 1);
    // GL applies these four calls to a point from the last to the first. With W = 320 and H = 480,
    // the point (10, 20) becomes (-230, -140), flips to (-230, 140), turns to (140, 230) and ends
    // at (300, 470), which is (W - 20, H - 10).
    gl.glTranslatef(-h / 2, -w / 2, 0);
  }
  device_->matrixMode(GL_TEXTURE);
  loadIdentity();
  // The modelview matrix stays the current one from here on, as translate() multiplies whichever
  // matrix is current. Being the identity, it holds no translation, so only the base class's
  // numbers need resetting below.
  device_->matrixMode(GL_MODELVIEW);
  loadIdentity();
  // A translation left over from the last frame is dropped, not carried into this one.
  Graphics::translate(-getTranslateX(), -getTranslateY());
  // The GL colour may have been changed by 3D rendering.
  gl.glColor4ub(GLubyte(getRedComponent()), GLubyte(getGreenComponent()), GLubyte(getBlueComponent()),
                GLubyte(getAlphaComponent()));

  device_->enable(GL_SCISSOR_TEST);
  int32_t dw = 0, dh = 0;
  displayableSize(dw, dh);
  // Covers the whole Displayable, so setClip stores it and turns the scissor test off again.
  setClip(0, 0, dw, dh);
  return true;
}

void GraphicsGLES1::texturingOff() {
  // Untextured drawing blends the plain colour by its alpha.
  device_->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Shapes drawn one after another stop here and skip the unit switching.
  if (!texturing_) return;
  // Unit 0 comes last and so is left as the active unit.
  for (GLenum unit : {GLenum(GL_TEXTURE1), GLenum(GL_TEXTURE0)}) {
    device_->activeTexture(unit);
    device_->clientActiveTexture(unit);
    device_->disableClientState(GL_TEXTURE_COORD_ARRAY);
    device_->disable(GL_TEXTURE_2D);
  }
  texturing_ = false;
}

void GraphicsGLES1::bindImage(ImageIPhone* image) {
  const auto& gl = host::gl::api();
  device_->activeTexture(GL_TEXTURE0);
  device_->clientActiveTexture(GL_TEXTURE0);
  device_->enable(GL_TEXTURE_2D);
  device_->blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  texturing_ = true;
  // Read before bindTexture, so that the test further down goes by the mark as it stood, whatever
  // the bind does to it.
  const bool dirty = image->isDirty();
  // The same clean image is still bound with its matrix loaded. This holds only if code that binds
  // textures elsewhere is followed by a new setup, which clears lastImage_.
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
  // Replace takes the texel of an RGBA texture as it is, so the current colour does not tint
  // images.
  device_->texEnvMode(GL_REPLACE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Filters and wrap modes belong to the bound texture object, so they are set again on a change
  // of texture. Clamping keeps samples at an edge from picking up the opposite one.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Only the texture's size: the quad's texture coordinates are already the texture's pixels.
  const float texture[16] = {1 / float(tw), 0, 0, 0, 0, 1 / float(th), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The matrix scales pixels to GL's 0 to 1 range: with a texture 256 wide, s = 64 becomes 0.25.
  device_->matrixMode(GL_TEXTURE);
  if (auto* adapter = ScreenAdapter::getInstance()) {
    adapter->loadMatrix(texture);
  } else {
    gl.glLoadMatrixf(texture);
  }
  // Back to the matrix that translate() expects to be current.
  device_->matrixMode(GL_MODELVIEW);
}

void GraphicsGLES1::drawShape(unsigned mode, const float* xy, int count) {
  // Must precede texturingOff, since a pending setup rewrites the texturing state, and it enables
  // the vertex array used below.
  prepare();
  texturingOff();
  const auto& gl = host::gl::api();
  // GL keeps just the pointer and reads xy during glDrawArrays, so the caller's array need not
  // outlive this call.
  gl.glVertexPointer(2, GL_FLOAT, 0, xy);
  gl.glDrawArrays(mode, 0, count);
}

void GraphicsGLES1::drawTexturedQuad(ImageIPhone* image, const int16_t vertices[16]) {
  prepare();
  bindImage(image);
  int16_t quad[16];
  toTexturePixels(image, vertices, quad);
  const auto& gl = host::gl::api();
  // Eight bytes are the four 16-bit values of one vertex; texture coordinates start two values in.
  gl.glVertexPointer(2, GL_SHORT, 8, quad);
  gl.glTexCoordPointer(2, GL_SHORT, 8, quad + 2);
  device_->enableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GraphicsGLES1::drawRegionDirect(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h,
                                     int32_t transform, int32_t xDest, int32_t yDest, int32_t anchor) {
  if (!image) return;
  if (anchor & ANCHOR_HCENTER) {
    xDest -= w >> 1;
  } else if (anchor & ANCHOR_RIGHT) {
    xDest -= w;
  }
  if (anchor & ANCHOR_VCENTER) {
    yDest -= h >> 1;
  } else if (anchor & ANCHOR_BOTTOM) {
    yDest -= h;
  }
  // Unlike drawRegion this passes false for stretch, so under TRANS_STRETCH too the source stays
  // the given region and not the whole image.
  drawRegionQuad(image, xSrc, ySrc, w, h, transform, xDest, yDest, xDest + w, yDest + h, false);
}

void GraphicsGLES1::drawRegionScaled(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h,
                                     int32_t transform, int32_t xDest, int32_t yDest, int32_t /*anchor*/,
                                     float scale) {
  if (!image) return;
  // The scale divides: at scale 2 a region 25 wide placed at 10 ends at 22.5, cut to 22. It must
  // not be 0. The anchor is not used, so (xDest, yDest) is the top-left corner.
  const auto x1 = int32_t(float(xDest) + float(w) / scale);
  const auto y1 = int32_t(float(yDest) + float(h) / scale);
  drawRegionQuad(image, xSrc, ySrc, w, h, transform, xDest, yDest, x1, y1, true);
}

void GraphicsGLES1::setClip(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Before storeClip, because a pending setup stores the full clip and would overwrite the new
  // one.
  prepare();
  storeClip(x, y, w, h);
  int32_t dw = 0, dh = 0;
  displayableSize(dw, dh);
  // A clip from the origin over the whole Displayable cuts nothing, so the test is switched off;
  // the getters still answer the stored values.
  if (x < 1 && y < 1 && w >= dw && h >= dh) {
    device_->disable(GL_SCISSOR_TEST);
    return;
  }
  device_->enable(GL_SCISSOR_TEST);
  int32_t box[4];
  scissorBox(x, y, w, h, box);
  device_->scissor(box[0], box[1], box[2], box[3]);
}

void GraphicsGLES1::translate(int32_t dx, int32_t dy) {
  const auto& gl = host::gl::api();
  // Takes the old translation out of the matrix and puts the new total in, so the matrix and the
  // base class's numbers agree. From (5, 5), a move by (3, 0) applies (-5, -5) and then (8, 5).
  gl.glTranslatef(float(-getTranslateX()), float(-getTranslateY()), 0);
  Graphics::translate(dx, dy);
  gl.glTranslatef(float(getTranslateX()), float(getTranslateY()), 0);
}

void GraphicsGLES1::setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  // The base class keeps the colour too, which lets prepare send it to GL again after 3D
  // rendering.
  Graphics::setColorRGBA(red, green, blue, alpha);
  host::gl::api().glColor4ub(GLubyte(getRedComponent()), GLubyte(getGreenComponent()),
                             GLubyte(getBlueComponent()), GLubyte(getAlphaComponent()));
}

// The renderer works on the same device as the 2D code, so its state changes show up here until
// the next setup.
Renderer* GraphicsGLES1::createRenderer3D() { return new Renderer3DGLES1(2, device_); }

}  // namespace midp
