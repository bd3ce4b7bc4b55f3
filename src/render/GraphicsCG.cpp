/*
 * Draws shapes, images and text into an image's bitmap through the bitmap context that the image
 * hands over. The drawing methods add the translation to the coordinates themselves, then stroke,
 * fill or place a picture and finish with changed(), which drops the target's cached picture.
 * Clip, colours and blend mode stay in the context between calls, inside the state that the
 * constructor saves and the destructor restores. Both text entry points encode into the one buffer
 * utf8_ and meet in drawEncoded, so it holds a single text at a time.
 */
#include "render/GraphicsCG.h"

#include <algorithm>
#include <cmath>

#include "host/graphics2d/BitmapContext.h"
#include "host/graphics2d/Image.h"
#include "render/FontIPhone.h"
#include "render/ImageIPhone.h"
#include "runtime/String.h"

namespace midp {

namespace {

// This is 3.141592 / 180, so 360 degrees become 6.283184 radians, about a millionth of a radian
// short of a full turn.
constexpr double kDegreesToRadians = 0.01745328888888889;

host::cg::Color colorFromArgb(int32_t argb) {
  // Unsigned, so that shifting a colour whose alpha is 128 or more brings in no sign bits.
  // 0x80FF0000 gives red 1, green and blue 0, and alpha 128 / 255, about 0.5.
  const uint32_t c = static_cast<uint32_t>(argb);
  return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, ((c >> 24) & 255) / 255.0};
}

// The anchored top-left corner of a w by h box at (x, y).
void anchorBox(int32_t anchor, int32_t w, int32_t h, int32_t& x, int32_t& y) {
  // With no bit set, (x, y) already is the top-left corner. A 20 by 10 box anchored right and
  // bottom at (100, 50) starts at (80, 40); a width of 5 is centred by moving 2.
  if (anchor & Graphics::ANCHOR_RIGHT) x -= w;
  if (anchor & Graphics::ANCHOR_HCENTER) x -= w / 2;
  if (anchor & Graphics::ANCHOR_BOTTOM) y -= h;
  if (anchor & Graphics::ANCHOR_VCENTER) y -= h / 2;
}

}  // namespace

GraphicsCG* GraphicsCG::create(ImageIPhone* image) {
  // The constructor uses the image and its context at once, so both are checked before it runs.
  if (!image || !image->getContext()) return nullptr;
  return new GraphicsCG(image);
}

GraphicsCG::GraphicsCG(ImageIPhone* image) : bitmap_(image->getBitmap()), context_(image->getContext()) {
  // Pairs with the restoreGState in the destructor; without it the clip, colours and modes set
  // through this object would stay on the context after it is gone.
  context_->saveGState();
  context_->setBlendMode(host::cg::BlendMode::Normal);
  context_->setInterpolation(false);
  context_->setShouldAntialias(false);
  const host::cg::Color white{1, 1, 1, 1};
  context_->setFillColor(white);
  context_->setStrokeColor(white);
}

GraphicsCG::~GraphicsCG() { context_->restoreGState(); }

void GraphicsCG::changed() {
  // Drops the picture only; the texture's dirty mark is the caller's (set when this
  // Graphics was made, or the changed rectangle uploaded by the caller).
  bitmap_->cachedImage.reset();
}

void GraphicsCG::setShadow(int32_t dx, int32_t dy, int32_t blur, int32_t argb) {
  // Nothing reaches the context here: drawEncoded applies these values inside its own saved state,
  // so shapes and images cast no shadow.
  shadowOffsetX_ = dx;
  shadowOffsetY_ = dy;
  shadowBlur_ = blur;
  shadowColor_ = argb;
}

void GraphicsCG::setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  Graphics::setColorRGBA(red, green, blue, alpha);
  // Read back from the base class, so the context gets the components as the base keeps them.
  // Outlines stroke and shapes fill with the same current colour, hence both are set.
  const host::cg::Color c{getRedComponent() / 255.0, getGreenComponent() / 255.0, getBlueComponent() / 255.0,
                          getAlphaComponent() / 255.0};
  context_->setFillColor(c);
  context_->setStrokeColor(c);
}

// A plain mean, rounded down and without alpha: pure red (255, 0, 0) gives 85.
int32_t GraphicsCG::getGrayScale() { return (getRedComponent() + getGreenComponent() + getBlueComponent()) / 3; }

void GraphicsCG::setClip(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The getters answer these values as passed in, untranslated. After a clip of 10 by 10 at the
  // origin, a second one of 50 by 50 makes getClipWidth answer 50 while drawing stays within the
  // first.
  clipX_ = x;
  clipY_ = y;
  clipWidth_ = w;
  clipHeight_ = h;
  // A negative size clips everything away (never a rectangle reaching the other way).
  context_->clipToRect({double(x) + getTranslateX(), double(y) + getTranslateY(), double(std::max(w, 0)),
                        double(std::max(h, 0))});
}

void GraphicsCG::arcPath(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle,
                         bool toCentre) {
  // One turn at most either way: the piece count stays small whatever the caller passes.
  arcAngle = std::clamp(arcAngle, -360, 360);
  // The ellipse's centre and radii are halved as doubles, so an odd size keeps its half pixel: w =
  // 5 gives a radius of 2.5.
  const double cx = x + getTranslateX() + w / 2.0, cy = y + getTranslateY() + h / 2.0;
  const double rx = w / 2.0, ry = h / 2.0;
  const double a0 = startAngle * kDegreesToRadians;
  const double a1 = (double(startAngle) + arcAngle) * kDegreesToRadians;
  auto px = [&](double a) { return cx + rx * std::cos(a); };
  auto py = [&](double a) { return cy + ry * std::sin(a); };
  context_->beginPath();
  context_->moveTo(px(a0), py(a0));
  // For a positive sweep this keeps every piece at 45 degrees or less: 90 gives 3 pieces of 30
  // degrees, 360 gives 9 of 40.
  const int32_t n = arcAngle / 45 + 1;
  double prev = a0;
  for (int32_t i = 1; i <= n; ++i) {
    const double t = double(i) / n;
    // Interpolated from both ends rather than summed up, so the last piece, with t = 1, ends at a1
    // itself.
    const double a = a0 * (1 - t) + a1 * t;
    // Both control points lie on the tangents at the piece's ends, a quarter of the radius away.
    // For a 40 degree piece the usual circle fit, 4/3 of tan(10 degrees), is about 0.235, close to
    // that quarter.
    context_->curveTo(px(prev) - std::sin(prev) * rx / 4, py(prev) + std::cos(prev) * ry / 4,
                      px(a) + std::sin(a) * rx / 4, py(a) - std::cos(a) * ry / 4, px(a), py(a));
    prev = a;
  }
  // Filling closes the path from the centre back to the arc's start, which makes the slice's
  // second straight edge.
  if (toCentre) context_->lineTo(cx, cy);
}

void GraphicsCG::drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) {
  arcPath(x, y, w, h, startAngle, arcAngle, false);
  context_->strokePath();
  changed();
}

void GraphicsCG::fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) {
  // A sweep of 360 or more skips the centre, since the outline already closes on itself. The test
  // uses the caller's angle, and arcPath then limits 400 to 360.
  arcPath(x, y, w, h, startAngle, arcAngle, arcAngle < 360);
  context_->fillPath();
  changed();
}

void GraphicsCG::drawImage(Image* image, int32_t x, int32_t y, int32_t anchor) {
  if (!image) return;
  drawImageScaled(image, x, y, image->getWidth(), image->getHeight(), anchor);
}

void GraphicsCG::drawImageScaled(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor) {
  auto* native = dynamic_cast<ImageIPhone*>(image);
  // The cast gives null for a null image as well as for another kind of image, so one test covers
  // both.
  if (!native) return;
  auto picture = native->getCGImage();
  if (!picture || w <= 0 || h <= 0) return;
  anchorBox(anchor, w, h, x, y);
  // The picture's top row is the image's bottom row, and the context puts a picture's top
  // row at the high-y side, which is down on the image: it lands upright.
  context_->drawImage({double(x) + getTranslateX(), double(y) + getTranslateY(), double(w), double(h)}, *picture);
  changed();
}

void GraphicsCG::drawRegion(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                            int32_t xDest, int32_t yDest, int32_t anchor) {
  auto* native = dynamic_cast<ImageIPhone*>(image);
  if (!native || transform != TRANS_NONE || w <= 0 || h <= 0) return;
  // Anchored by the full region size before any trimming, so the part inside the image lands where
  // it would in an untrimmed region.
  anchorBox(anchor, w, h, xDest, yDest);
  // The part of the region inside the image, in image coordinates.
  const int32_t x0 = std::max(xSrc, 0), y0 = std::max(ySrc, 0);
  // Summed in 64 bits because xSrc + w may pass the int32_t range; the smaller of that and the
  // image's width fits again.
  const int32_t x1 = std::min(int64_t{xSrc} + w, int64_t{native->getWidth()});
  const int32_t y1 = std::min(int64_t{ySrc} + h, int64_t{native->getHeight()});
  if (x1 <= x0 || y1 <= y0) return;
  auto picture = native->getCGImage();
  if (!picture) return;
  // Picture rows are storage rows: image rows y0 .. y1 - 1 are picture rows from H - y1.
  auto part = picture->subImage(x0, native->getHeight() - y1, x1 - x0, y1 - y0);
  if (!part) return;
  // Moves the destination by what was trimmed on the left and top. With xSrc = -5 and w = 20, x0
  // is 0, and the 15 remaining columns are drawn 5 pixels further right.
  const double dx = double(xDest) + (x0 - xSrc) + getTranslateX();
  const double dy = double(yDest) + (y0 - ySrc) + getTranslateY();
  context_->drawImage({dx, dy, double(x1 - x0), double(y1 - y0)}, *part);
  changed();
}

void GraphicsCG::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double tx = getTranslateX(), ty = getTranslateY();
  context_->beginPath();
  context_->moveTo(x1 + tx, y1 + ty);
  context_->lineTo(x2 + tx, y2 + ty);
  context_->strokePath();
  changed();
}

void GraphicsCG::drawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  context_->strokeRect({double(x) + getTranslateX(), double(y) + getTranslateY(), double(w), double(h)});
  changed();
}

void GraphicsCG::fillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Converted before adding, so a large coordinate plus the translation cannot overflow an
  // integer.
  const double l = double(x) + getTranslateX(), t = double(y) + getTranslateY();
  context_->beginPath();
  context_->moveTo(l, t);
  context_->lineTo(l, t + h);
  context_->lineTo(l + w, t + h);
  context_->lineTo(l + w, t);
  context_->closePath();
  context_->fillPath();
  changed();
}

void GraphicsCG::clearRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Borrows fillRect's path, translation and cache handling. Normal must come back afterwards, as
  // the other drawing methods count on the mode set in the constructor.
  context_->setBlendMode(host::cg::BlendMode::Clear);
  fillRect(x, y, w, h);
  context_->setBlendMode(host::cg::BlendMode::Normal);
}

void GraphicsCG::fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const double tx = getTranslateX(), ty = getTranslateY();
  context_->beginPath();
  context_->moveTo(x1 + tx, y1 + ty);
  context_->lineTo(x2 + tx, y2 + ty);
  context_->lineTo(x3 + tx, y3 + ty);
  context_->closePath();
  context_->fillPath();
  changed();
}

void GraphicsCG::drawString(String* text, int32_t x, int32_t y, int32_t anchor, int32_t flags) {
  if (!text || text->length() == 0) return;
  auto* font = dynamic_cast<NativeFont*>(getFont());
  if (!font) return;
  const std::u16string_view units = text->units();
  // Room for the worst case: one UTF-16 unit takes up to 3 bytes, and a surrogate pair 4 bytes for
  // its two units. The second resize cuts the buffer to the bytes written.
  utf8_.resize(units.size() * 3);
  utf8_.resize(textcodec::encodeUtf8(units, reinterpret_cast<uint8_t*>(utf8_.data()), utf8_.size()));
  drawEncoded(font, font->stringWidth(text), x, y, anchor, flags);
}

void GraphicsCG::drawUnits(std::u16string_view units, int32_t x, int32_t y, int32_t anchor, int32_t flags) {
  if (units.empty()) return;
  auto* font = dynamic_cast<NativeFont*>(getFont());
  if (!font) return;
  auto* platform = dynamic_cast<FontIPhone*>(font);
  if (!platform) {
    // unitsWidth is called on FontIPhone only, so with another native font the units become a
    // String, which the counted pointer holds until drawString is done.
    ReferenceCountedPointer<String> text(String::fromUtf16(units));
    drawString(text.get(), x, y, anchor, flags);
    return;
  }
  utf8_.resize(units.size() * 3);
  utf8_.resize(textcodec::encodeUtf8(units, reinterpret_cast<uint8_t*>(utf8_.data()), utf8_.size()));
  drawEncoded(platform, platform->unitsWidth(units), x, y, anchor, flags);
}

void GraphicsCG::drawEncoded(NativeFont* font, int32_t width, int32_t x, int32_t y, int32_t anchor, int32_t flags) {
  const std::string& utf8 = utf8_;
  int32_t shift = 0;
  // Only the horizontal anchor bits are looked at, and y goes to the font as given. Right wins
  // over centre; a centred width of 7 moves the text 3 pixels left.
  if (anchor & ANCHOR_RIGHT)
    shift = -width;
  else if (anchor & ANCHOR_HCENTER)
    shift = -(width >> 1);
  // Shadow and text mode hold for this text only.
  context_->saveGState();
  // The restore below turns this off again for the shapes that follow.
  context_->setShouldAntialias(true);
  if (flags & TEXT_SHADOW) {
    // The context's shadow offsets grow downward on the image, against this class's, whose
    // positive y casts the shadow up (a text style that wants it below gives a negative y).
    context_->setShadow(shadowOffsetX_, -shadowOffsetY_, shadowBlur_, colorFromArgb(shadowColor_));
  }
  context_->setTextDrawingMode((flags & TEXT_OUTLINE) ? host::cg::TextDrawingMode::Stroke
                                                      : host::cg::TextDrawingMode::Fill);
  font->drawString(*context_, utf8, double(x) + shift + getTranslateX(), double(y) + getTranslateY());
  context_->restoreGState();
  changed();
}

}  // namespace midp
