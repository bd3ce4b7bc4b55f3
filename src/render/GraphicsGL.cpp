/*
 * Turns the 2D drawing calls into short vertex lists and passes them to two hooks that each GL
 * back-end supplies: drawShape for plain primitives and drawTexturedQuad for images. The image
 * calls narrow step by step, from drawImage or drawImageScaled through drawRegion to
 * drawRegionQuad. The clip is kept here as four numbers, while the back-end's setClip stores them
 * and sets the scissor with the help of scissorBox. The code also picks the back-end for a device
 * and installs the factory through which 3D rendering gets its renderer.
 */
#include "render/GraphicsGL.h"

#include <algorithm>
#include <cmath>

#include "host/gl/GL.h"
#include "m3g/Graphics3D.h"
#include "render/GLES.h"
#include "render/GraphicsGLES1.h"
#include "render/GraphicsGLES2.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/ScreenAdapter.h"

namespace midp {

namespace {

void applyRegionAnchor(int32_t anchor, int32_t w, int32_t h, int32_t& x, int32_t& y) {
  // Centre is tested first and wins over right or bottom when both bits are set. A region 5 wide,
  // centred at x = 10, starts at 8.
  if (anchor & Graphics::ANCHOR_HCENTER) {
    x -= w >> 1;
  } else if (anchor & Graphics::ANCHOR_RIGHT) {
    x -= w;
  }
  if (anchor & Graphics::ANCHOR_VCENTER) {
    y -= h >> 1;
  } else if (anchor & Graphics::ANCHOR_BOTTOM) {
    y -= h;
  }
}

}  // namespace

GraphicsGL* GraphicsGL::create(Display* display, GLES* device, int glesMajorVersion) {
  GraphicsGL* graphics = nullptr;
  // The version and the device's class must agree: version 2 with a device that is not a GLES2
  // fails the cast and answers null, and the flush function is then left as it was.
  if (glesMajorVersion == 2) {
    if (auto* gles2 = dynamic_cast<GLES2*>(device)) graphics = GraphicsGLES2::create(display, gles2);
  } else if (glesMajorVersion == 1) {
    if (auto* gles1 = dynamic_cast<GLES1*>(device)) graphics = GraphicsGLES1::create(display, gles1);
  }
  if (graphics) Display::setTextureFlushFunction(&FlushTextureDeletes);
  return graphics;
}

namespace {

Renderer* createRendererForTarget(Graphics* target) {
  // A target that does not draw with GL, such as GraphicsCG on an image, gets no renderer.
  auto* gl = dynamic_cast<GraphicsGL*>(target);
  return gl ? gl->createRenderer3D() : nullptr;
}

}  // namespace

// The factory holds no display or device: it asks the target it is given each time, so a further
// back-end installs the same function again without disturbing the first.
GraphicsGL::GraphicsGL(Display* display) : display_(display) {
  // The 3D renderer of a target follows the target's GL version.
  Graphics3D::setRendererFactory(&createRendererForTarget);
}

GraphicsGL::~GraphicsGL() = default;

int32_t GraphicsGL::orientation() const { return display_ ? display_->getOrientation() : 0; }

void GraphicsGL::displayableSize(int32_t& w, int32_t& h) const {
  // The current Displayable's size is taken as it stands, and only the display's own size is
  // swapped here: with no Displayable, a 320 by 480 display in orientation 2 answers 480 by 320.
  // Without a display both are 0.
  if (display_ && display_->getCurrent()) {
    w = display_->getCurrent()->getWidth();
    h = display_->getCurrent()->getHeight();
    return;
  }
  w = display_ ? display_->getWidth() : 0;
  h = display_ ? display_->getHeight() : 0;
  if (orientation() == 2 || orientation() == 3) std::swap(w, h);
}

void GraphicsGL::framebufferSides(int32_t& W, int32_t& H) const {
  int32_t a = 0, b = 0;
  if (auto* adapter = ScreenAdapter::getInstance()) {
    a = adapter->getFramebufferWidth();
    b = adapter->getFramebufferHeight();
  } else if (display_) {
    a = display_->getWidth();
    b = display_->getHeight();
  }
  // Sorting makes the answer independent of the order in which the sides are reported: 480 by 320
  // and 320 by 480 both give W = 320, H = 480.
  W = std::min(a, b);
  H = std::max(a, b);
}

void GraphicsGL::scissorBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t box[4]) const {
  if (orientation() == 2) {
    // The clip's far edges become the box's near ones, because both axes run backwards on the
    // framebuffer, and width and height trade places. In a 480 by 320 space the clip (10, 20, 100,
    // 50) becomes the box (250, 370, 50, 100).
    int32_t dw = 0, dh = 0;
    displayableSize(dw, dh);
    box[0] = dh - (y + h);
    box[1] = dw - (x + w);
    box[2] = h;
    box[3] = w;
    return;
  }
  // The other orientations add nothing to the projection: the 2D space is the framebuffer's.
  box[0] = x;
  box[1] = y;
  box[2] = w;
  box[3] = h;
}

void GraphicsGL::storeClip(int32_t x, int32_t y, int32_t w, int32_t h) {
  clip_[0] = x;
  clip_[1] = y;
  clip_[2] = w;
  clip_[3] = h;
}

void GraphicsGL::clipRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Intersects with the stored clip, in 64 bits so that x + w cannot overflow. A clip of (0, 0,
  // 100, 100) cut with (50, 60, 100, 100) gives (50, 60, 50, 40), which goes through the
  // back-end's setClip so that the scissor follows the stored numbers.
  const int64_t left = std::max<int64_t>(clip_[0], x);
  const int64_t top = std::max<int64_t>(clip_[1], y);
  const int64_t right = std::min<int64_t>(int64_t{clip_[0]} + clip_[2], int64_t{x} + w);
  const int64_t bottom = std::min<int64_t>(int64_t{clip_[1]} + clip_[3], int64_t{y} + h);
  setClip(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}

void GraphicsGL::drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t /*startAngle*/,
                         int32_t arcAngle) {
  if (arcAngle < 360) return;
  // For a 9 by 9 box at the origin the cuts fall at 3 and 6: the top edge runs from (3, 0) to (6,
  // 0), the next one to (9, 3), and so on round to the start. The start angle makes no difference
  // to a full turn.
  const int32_t x3 = x + w / 3, x6 = x + 2 * w / 3, y3 = y + h / 3, y6 = y + 2 * h / 3;
  drawLine(x3, y, x6, y);
  drawLine(x6, y, x + w, y3);
  drawLine(x + w, y3, x + w, y6);
  drawLine(x + w, y6, x6, y + h);
  drawLine(x6, y + h, x3, y + h);
  drawLine(x3, y + h, x, y6);
  drawLine(x, y6, x, y3);
  drawLine(x, y3, x3, y);
}

void GraphicsGL::drawImage(Image* image, int32_t x, int32_t y, int32_t anchor) {
  if (!image) return;
  drawRegion(image, 0, 0, image->getWidth(), image->getHeight(), TRANS_NONE, x, y, anchor);
}

void GraphicsGL::drawImageScaled(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor) {
  if (!image) return;
  // Here w and h are the destination's size. TRANS_STRETCH makes drawRegionQuad take the whole
  // image as the source, so a 32 by 32 image can fill 64 by 48.
  drawRegion(image, 0, 0, w, h, TRANS_STRETCH, x, y, anchor);
}

void GraphicsGL::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  float ax = float(x1), ay = float(y1), bx = float(x2), by = float(y2);
  // Ordered left to right so that the extra pixel always goes to the right end; the lower end, or
  // both ends of a level line, gets one in y. From (10, 0) to (0, 5) the line is drawn from (0, 6)
  // to (11, 0).
  if (bx < ax) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  bx += 1.0f;
  if (by > ay) {
    by += 1.0f;
  } else if (ay > by) {
    ay += 1.0f;
  } else {
    ay += 1.0f;
    by += 1.0f;
  }
  const float xy[4] = {ax, ay, bx, by};
  drawShape(GL_LINES, xy, 2);
}

void GraphicsGL::drawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  const float x0 = float(x) + 0.375f, y0 = float(y) + 0.375f;
  // The corners go round the outline, as GL_LINE_LOOP joins them in order and adds the closing
  // side.
  const float xy[8] = {x0, y0, x0, y0 + float(h), x0 + float(w), y0 + float(h), x0 + float(w), y0};
  drawShape(GL_LINE_LOOP, xy, 4);
}

void GraphicsGL::fillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The offset keeps the edges off pixel centres and boundaries. A width of 10 at 0 spans 0.375 to
  // 10.375 and covers the centres 0.5 to 9.5, ten pixels.
  const float x0 = float(x) + 0.375f, y0 = float(y) + 0.375f;
  // A strip needs its corners in zigzag order, left pair first; drawRect's order would not fill
  // the rectangle.
  const float xy[8] = {x0, y0, x0, y0 + float(h), x0 + float(w), y0, x0 + float(w), y0 + float(h)};
  drawShape(GL_TRIANGLE_STRIP, xy, 4);
}

void GraphicsGL::fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const float xy[6] = {float(x1), float(y1), float(x2), float(y2), float(x3), float(y3)};
  drawShape(GL_TRIANGLE_STRIP, xy, 3);
}

int GraphicsGL::arcFan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle,
                       float out[2 * kMaxArcVertices]) {
  // One turn at most either way: the fan's size follows the angle.
  arcAngle = std::clamp(arcAngle, -360, 360);
  // Radii drop their fraction: a width of 15 gives 7.
  const float rx = float(int32_t(float(w) * 0.5f)), ry = float(int32_t(float(h) * 0.5f));
  int32_t n = arcAngle < 0 ? -arcAngle : arcAngle;
  int32_t step = 1;
  // From 8 degrees up the arc goes in steps of 8, below that in steps of 1. A sweep of 360 makes
  // 45 steps, and with the centre and the end point the 47 vertices that out has room for, which
  // is why the clamp above matters.
  if (n >= 8) {
    step = 8;
    n /= 8;
  }
  if (arcAngle < 0) step = -step;
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  int count = 0;
  auto put = [&](float px, float py) {
    out[2 * count] = px;
    out[2 * count + 1] = py;
    ++count;
  };
  put(float(x), float(y));
  for (int32_t i = 0; i < n; ++i) {
    const double a = double(startAngle + i * step) * kRadians;
    put(float(x + std::cos(a) * rx), float(y + std::sin(a) * ry));
  }
  // The end point comes from the exact angle and takes up the remainder: a sweep of 100 has steps
  // at 0 to 88 degrees, then 100. A sweep of 0 leaves two vertices, which draw nothing.
  const double end = double(startAngle + arcAngle) * kRadians;
  put(float(x + std::cos(end) * rx), float(y + std::sin(end) * ry));
  return count;
}

void GraphicsGL::fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) {
  // This array lives only for the call, so a back-end's drawShape must be done with the vertices
  // when it returns.
  float xy[2 * kMaxArcVertices];
  const int count = arcFan(x, y, w, h, startAngle, arcAngle, xy);
  drawShape(GL_TRIANGLE_FAN, xy, count);
}

void GraphicsGL::drawRegion(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                            int32_t xDest, int32_t yDest, int32_t anchor) {
  if (!image) return;
  applyRegionAnchor(anchor, w, h, xDest, yDest);
  drawRegionQuad(image, xSrc, ySrc, w, h, transform, xDest, yDest, xDest + w, yDest + h, true);
}

void GraphicsGL::drawRegionQuad(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h,
                                int32_t transform, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                bool stretch) {
  auto* native = dynamic_cast<ImageIPhone*>(image);
  if (!native || !native->getPixels()) return;
  int32_t s0 = xSrc, t0 = ySrc, s1 = xSrc + w, t1 = ySrc + h;
  // Swapping the destination's sides puts the left texture edge on the right. It also reverses the
  // quad's winding, so face culling must be off.
  if (transform == TRANS_MIRROR) std::swap(x0, x1);
  if (stretch && transform == TRANS_STRETCH) {
    s1 = native->getWidth();
    t1 = native->getHeight();
  }
  // Vertices are x, y, s, t in strip order. Each value must fit 16 bits, -32768 to 32767.
  const int16_t vertices[16] = {
      int16_t(x0), int16_t(y0), int16_t(s0), int16_t(t0), int16_t(x0), int16_t(y1), int16_t(s0), int16_t(t1),
      int16_t(x1), int16_t(y0), int16_t(s1), int16_t(t0), int16_t(x1), int16_t(y1), int16_t(s1), int16_t(t1),
  };
  drawTexturedQuad(native, vertices);
}

void GraphicsGL::toTexturePixels(const ImageIPhone* image, const int16_t in[16], int16_t out[16]) {
  const int32_t ox = image->getTexBaseX(), oy = image->getTexBaseY();
  // Four vertices of four values; positions are copied, and only s and t move. With a base of 32,
  // s = 40 becomes 8.
  for (int k = 0; k < 16; k += 4) {
    out[k] = in[k];
    out[k + 1] = in[k + 1];
    out[k + 2] = int16_t(in[k + 2] - ox);
    out[k + 3] = int16_t(in[k + 3] - oy);
  }
}

int32_t GraphicsGL::getGrayScale() {
  return (getRedComponent() + getGreenComponent() + getBlueComponent()) / 3;
}

}  // namespace midp
