/*
 * Fits a fixed landscape layout to the framebuffer by scaling about the screen centre and, on a
 * landscape framebuffer, turning by 90 degrees. The constructor derives the layout scale from the
 * values given to setMainScreen, so that call has to come before create. pushMatrix makes this
 * scale current and popMatrix puts 1.0 back; the projection and scissor wrappers use whichever is
 * current at the time. The singleton pointer, main screen values and viewport cache are shared by
 * all adapters.
 */
#include "runtime/ScreenAdapter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/Font.h"

namespace midp {

namespace {

ScreenAdapter* gScreenAdapter = nullptr;
float gMainScreenScale = 1.0f;
int gMainScreenIdiom = 0;
ScreenAdapter::DisplaySizeSource gDisplaySizeSource = nullptr;
GLint gViewportCache[4] = {0, 0, 0, 0};
std::atomic<uint32_t> gMatrixModeSelections{0};

// GL calls go to the current dispatch table; without a context there is nothing to do.
// An entry of the other OpenGL ES version is null and skipped the same way.
template <class Fn, class... A>
void screenGL(Fn host::gl::Api::*entry, A... args) {
  if (const host::gl::Api* gl = host::gl::currentApi())
    if (auto fn = gl->*entry) fn(args...);
}

int32_t screenFontHeight(float points) {
  Font* font = Font::getFont(Font::FACE_SYSTEM, Font::STYLE_PLAIN, points);
  if (!font) return 0;
  // Taking and dropping a reference deletes a font that nobody else holds and leaves a held one
  // alone. The height must be read in between.
  addReference(font);
  const int32_t height = font->getHeight();
  releaseReference(font);
  return height;
}

// Height of the larger size over that of 12 points. Without a platform font the heights
// are taken as proportional to the point size.
float screenFontRatio(float points) {
  const int32_t base = screenFontHeight(12.0f);
  const int32_t large = screenFontHeight(points);
  // The fallback gives 24 / 12 = 2.0 for 24 points and 1.5 for 18, and it also avoids a division
  // by zero.
  if (base <= 0 || large <= 0) return points / 12.0f;
  return static_cast<float>(large) / static_cast<float>(base);
}

}  // namespace

void ScreenAdapter::setMainScreen(float screenScale, int userInterfaceIdiom) {
  gMainScreenScale = screenScale;
  gMainScreenIdiom = userInterfaceIdiom;
}

void ScreenAdapter::setDisplaySizeSource(DisplaySizeSource source) { gDisplaySizeSource = source; }

ScreenAdapter* ScreenAdapter::create(int32_t framebufferWidth, int32_t framebufferHeight) {
  // Earlier adapters stay alive (callers may still hold them) but are never used again.
  static std::vector<std::unique_ptr<ScreenAdapter>> adapters;
  // The vector owns the adapters through pointers, so its growth never moves an adapter that a
  // caller holds.
  adapters.emplace_back(new ScreenAdapter(framebufferWidth, framebufferHeight));
  gScreenAdapter = adapters.back().get();
  return gScreenAdapter;
}

ScreenAdapter* ScreenAdapter::getInstance() { return gScreenAdapter; }

ScreenAdapter::ScreenAdapter(int32_t framebufferWidth, int32_t framebufferHeight)
    : framebufferWidth_(framebufferWidth), framebufferHeight_(framebufferHeight) {
  // A reported scale of zero or less is ignored and 1.0 stays, which keeps the divisions by s
  // below valid.
  if (gMainScreenScale > 0.0f) screenScale_ = gMainScreenScale;
  idiom_ = gMainScreenIdiom;

  const float s = screenScale_;
  const float dpi = s * (idiom_ == 1 ? 132.0f : idiom_ == 0 ? 163.0f : 160.0f);
  if (dpi < 0.0f)
    densityClass_ = -1;
  else if (dpi <= 120.0f)
    densityClass_ = 0;
  else if (dpi <= 160.0f)
    densityClass_ = 1;
  else if (dpi <= 240.0f)
    densityClass_ = 2;
  else if (dpi <= 320.0f)
    densityClass_ = 3;
  else
    densityClass_ = 4;

  // The layout scale only ever shrinks. Idiom 0 with s = 4 gives a dpi of 652, class 4 and 3 / 4 =
  // 0.75. Idiom 1 with s = 2.4 gives 316.8 and class 3; with a short side of 320, 320 * 2.4 = 768
  // is under 800, so the scale is 2.27 / 2.4, about 0.95.
  switch (densityClass_) {
    case 3:
      if (s > 2.27f && static_cast<float>(getScreenHeight()) * s < 800.0f)
        scale_ = 2.27f / s;
      else if (s > 3.0f)
        scale_ = 3.0f / s;
      break;
    case 2:
      if (s > 2.4f) scale_ = 2.4f / s;
      break;
    case 1:
      if (s > 2.0f) scale_ = 1.95f / s;
      break;
    default:
      if (s > 3.0f) scale_ = 3.0f / s;
      break;
  }

  if (isHighResolution()) uiScale_ = screenScale_ <= 1.0f ? screenFontRatio(24.0f) : screenFontRatio(18.0f);
}

int32_t ScreenAdapter::getDisplayWidth() const {
  int32_t w = getLogicalWidth(), h = getLogicalHeight();
  // The source gets both values already filled in, so one it leaves alone keeps its logical size.
  if (gDisplaySizeSource) gDisplaySizeSource(&w, &h);
  return w;
}

int32_t ScreenAdapter::getDisplayHeight() const {
  int32_t w = getLogicalWidth(), h = getLogicalHeight();
  if (gDisplaySizeSource) gDisplaySizeSource(&w, &h);
  return h;
}

// Width is the long side whatever the framebuffer's orientation: 320 x 480 and 480 x 320 both give
// 480 here.
int32_t ScreenAdapter::getScreenWidth() const { return std::max(framebufferWidth_, framebufferHeight_); }
int32_t ScreenAdapter::getScreenHeight() const { return std::min(framebufferWidth_, framebufferHeight_); }

int32_t ScreenAdapter::scale(int32_t v) const { return static_cast<int32_t>(static_cast<float>(v) * scale_); }
int32_t ScreenAdapter::unscale(int32_t v) const {
  return static_cast<int32_t>(static_cast<float>(v) / scale_);
}
int32_t ScreenAdapter::getMargin(int32_t v) const {
  // Equals v - v / scale_, so it is 0 at scale 1 and negative below it: 240 at 0.75 gives 320 *
  // -0.25 = -80.
  return static_cast<int32_t>(static_cast<float>(v) / scale_ * (scale_ - 1.0f));
}

int32_t ScreenAdapter::scaleX(int32_t x) const {
  const int32_t hx = getScreenWidth() / 2;
  // The centre stays fixed. With a width of 480 and scale 0.75, x = 0 becomes 240 - 180 = 60.
  return static_cast<int32_t>(static_cast<float>(hx) + static_cast<float>(x - hx) * scale_);
}

int32_t ScreenAdapter::scaleY(int32_t y) const {
  const int32_t hy = getScreenHeight() / 2;
  return static_cast<int32_t>(static_cast<float>(hy) + static_cast<float>(y - hy) * scale_);
}

void ScreenAdapter::logicalToDevice(int32_t& x, int32_t& y) const {
  x = scaleX(x);
  y = scaleY(y);
}

void ScreenAdapter::deviceToLogical(int32_t& x, int32_t& y) const {
  const int32_t hx = getScreenWidth() / 2, hy = getScreenHeight() / 2;
  // Inverse of scaleX and scaleY: 60 goes back to 240 - 180 / 0.75 = 0. Truncation can leave a
  // round trip slightly off.
  x = static_cast<int32_t>(static_cast<float>(hx) + static_cast<float>(x - hx) / scale_);
  y = static_cast<int32_t>(static_cast<float>(hy) + static_cast<float>(y - hy) / scale_);
}

// Shifts a coordinate so that scaling about the centre brings it back to its screen edge. With
// width 480 and scale 0.75, x = 0 with anchor 1 becomes -80, which scaleX maps to 0; x = 480 with
// another anchor value such as 0 becomes 560, which maps to 480. Anchor 2 picks the side from the
// half that x lies in.
int32_t ScreenAdapter::alignX(int32_t x, int32_t anchor) const {
  const int32_t hx = getScreenWidth() / 2;
  const int32_t margin = getMargin(hx);
  if (anchor == 1 || (anchor == 2 && x < hx)) return x + margin;
  return x - margin;
}

int32_t ScreenAdapter::alignY(int32_t y, int32_t anchor, int32_t height) const {
  const int32_t hy = getScreenHeight() / 2;
  const int32_t margin = getMargin(hy);
  if (anchor == 0 || (anchor == 2 && y < hy)) return y + margin;
  // Centres a block of the given height in the unscaled screen height less 60. For a short side of
  // 320, scale 0.75 and height 100, the added term is (426.67 - 160) / 2, truncated to 133.
  if (anchor == 3)
    return y + margin +
           static_cast<int32_t>(
               (static_cast<float>(getScreenHeight()) / scale_ - static_cast<float>(height) - 60.0f) / 2.0f);
  return y - margin;
}

void ScreenAdapter::rotateRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
  if (!isFramebufferLandscape()) return;
  // Turns a portrait rectangle into the landscape framebuffer. At 480 x 320, (10, 20, 30, 40)
  // becomes (420, 10, 40, 30).
  const int32_t nx = getScreenWidth() - y - h, ny = x, nw = h, nh = w;
  x = nx;
  y = ny;
  w = nw;
  h = nh;
}

uint32_t ScreenAdapter::matrixModeSelections() { return gMatrixModeSelections.load(); }

void ScreenAdapter::matrixMode(GLenum mode) {
  gMatrixModeSelections.fetch_add(1);
  // Kept even without a GL context, because loadIdentity and loadMatrix choose their branch by it.
  projectionMode_ = mode == GL_PROJECTION;
  screenGL(&host::gl::Api::glMatrixMode, mode);
}

void ScreenAdapter::pushMatrix() {
  matrixMode(GL_MODELVIEW);
  screenGL(&host::gl::Api::glPushMatrix);
  // One value rather than a stack: popMatrix sets 1.0 at any nesting depth. Both calls leave
  // modelview mode selected.
  currentScale_ = scale_;
  screenGL(&host::gl::Api::glScalef, currentScale_, currentScale_, currentScale_);
}

void ScreenAdapter::popMatrix() {
  matrixMode(GL_MODELVIEW);
  screenGL(&host::gl::Api::glPopMatrix);
  currentScale_ = 1.0f;
}

void ScreenAdapter::loadIdentity() {
  screenGL(&host::gl::Api::glLoadIdentity);
  if (!projectionMode_) return;
  // A high-resolution screen keeps x and y unscaled here, while loadMatrix scales all three axes
  // on every screen.
  if (isHighResolution())
    screenGL(&host::gl::Api::glScalef, 1.0f, 1.0f, currentScale_);
  else
    screenGL(&host::gl::Api::glScalef, currentScale_, currentScale_, currentScale_);
  screenGL(&host::gl::Api::glRotatef, getRotation(), 0.0f, 0.0f, 1.0f);
}

void ScreenAdapter::loadMatrix(const float* m) {
  if (!projectionMode_) {
    screenGL(&host::gl::Api::glLoadMatrixf, m);
    return;
  }
  screenGL(&host::gl::Api::glLoadIdentity);
  screenGL(&host::gl::Api::glScalef, currentScale_, currentScale_, currentScale_);
  screenGL(&host::gl::Api::glRotatef, getRotation(), 0.0f, 0.0f, 1.0f);
  // Multiplied last, so m acts on a vertex first, then the turn, then the scale.
  screenGL(&host::gl::Api::glMultMatrixf, m);
}

namespace {

// scale(sx, sy, sz) then a turn by `degrees` about z, as glScalef then glRotatef leave it.
void scaleThenTurn(float sx, float sy, float sz, float degrees, float out[16]) {
  const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
  // Column-major product of scale and turn. At 90 degrees and scale 1 the first column is about
  // (0, 1, 0, 0), taking the x axis to y.
  const float m[16] = {sx * c, sy * s, 0, 0, -sx * s, sy * c, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1};
  std::copy(m, m + 16, out);
}

}  // namespace

void ScreenAdapter::identityProjection(float out[16]) const {
  if (isHighResolution())
    scaleThenTurn(1.0f, 1.0f, currentScale_, getRotation(), out);
  else
    scaleThenTurn(currentScale_, currentScale_, currentScale_, getRotation(), out);
}

void ScreenAdapter::projectionPrefix(float out[16]) const {
  scaleThenTurn(currentScale_, currentScale_, currentScale_, getRotation(), out);
}

void ScreenAdapter::viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Matches the full screen in either orientation by comparing sums: 480 x 320 asked of a 320 x
  // 480 framebuffer becomes 320 x 480. The cache below then holds what GL is given.
  if (x == 0 && y == 0 && w + h == framebufferWidth_ + framebufferHeight_) {
    w = framebufferWidth_;
    h = framebufferHeight_;
  }
  setViewportCache(x, y, w, h);
  screenGL(&host::gl::Api::glViewport, x, y, w, h);
}

void ScreenAdapter::scissorRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
  // The centres are swapped because the rectangle is in portrait coordinates until rotateRect. On
  // a 480 x 320 framebuffer at 0.75, (0, 0, 320, 480) scales to (40, 60, 240, 360) and turns into
  // (60, 40, 360, 240).
  const int32_t hx = getScreenWidth() / 2, hy = getScreenHeight() / 2;
  int32_t sx = hy + static_cast<int32_t>(std::ceil(static_cast<float>(x - hy) * currentScale_));
  int32_t sy = hx + static_cast<int32_t>(std::ceil(static_cast<float>(y - hx) * currentScale_));
  int32_t sw = static_cast<int32_t>(static_cast<float>(w) * currentScale_);
  int32_t sh = static_cast<int32_t>(static_cast<float>(h) * currentScale_);
  rotateRect(sx, sy, sw, sh);
  x = sx;
  y = sy;
  w = sw;
  h = sh;
}

void ScreenAdapter::scissor(int32_t x, int32_t y, int32_t w, int32_t h) {
  scissorRect(x, y, w, h);
  screenGL(&host::gl::Api::glScissor, x, y, w, h);
}

void ScreenAdapter::getIntegerv(GLenum name, GLint* out) {
  if (!out) return;
  // Answered from the cache, so it works without a context but reflects only viewports recorded
  // there. Other queries leave out untouched when there is no context.
  if (name == GL_VIEWPORT) {
    std::copy(gViewportCache, gViewportCache + 4, out);
    return;
  }
  screenGL(&host::gl::Api::glGetIntegerv, name, out);
}

void ScreenAdapter::setViewportCache(int32_t x, int32_t y, int32_t w, int32_t h) {
  gViewportCache[0] = x;
  gViewportCache[1] = y;
  gViewportCache[2] = w;
  gViewportCache[3] = h;
}

void ScreenAdapter::getViewportCache(int32_t* out) {
  if (out) std::copy(gViewportCache, gViewportCache + 4, out);
}

}  // namespace midp
