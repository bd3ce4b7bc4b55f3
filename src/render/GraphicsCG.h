#pragma once
// 2D drawing into a native image's bitmap context: the Graphics that Image::getGraphics
// answers. Coordinates are image pixels, x to the right and y down from the top row.
//
// Shapes are drawn without anti-aliasing and images sampled at the nearest pixel; text is
// anti-aliased. Colours are 0xAARRGGBB (setColorRGBA for translucency). The translation is
// applied to drawing and to clip rectangles. The drawing clip can only shrink while the
// Graphics lives; destroying it restores the context as it was.
//
// Not drawn on this back-end: region transforms other than TRANS_NONE, drawRGB, round
// rectangles, drawChar(s), copyArea and the extra drawRegion forms.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/Graphics.h"

namespace host::cg {
class BitmapContext;
}

namespace midp {

class ImageIPhone;
class NativeFont;
struct NativeBitmap;

class GraphicsCG : public Graphics {
 public:
  // A new Graphics (count 0) drawing into the image's bitmap; null for an image without
  // pixels. It keeps the image's bitmap (not the image) alive.
  static GraphicsCG* create(ImageIPhone* image);
  ~GraphicsCG() override;

  // Kept for drawString's TEXT_SHADOW: offset (dx right, dy up: a positive dy casts the shadow
  // upward), blur radius, colour.
  void setShadow(int32_t dx, int32_t dy, int32_t blur, int32_t argb) override;
  void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) override;
  void drawImage(Image* image, int32_t x, int32_t y, int32_t anchor) override;
  void drawImageScaled(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor) override;
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void drawRegion(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                  int32_t xDest, int32_t yDest, int32_t anchor) override;
  void drawString(String* text, int32_t x, int32_t y, int32_t anchor, int32_t flags) override;
  // drawString of the units, without a String of them.
  void drawUnits(std::u16string_view units, int32_t x, int32_t y, int32_t anchor, int32_t flags);
  // Angles in degrees, clockwise on the image from the positive x axis; the sweep is
  // limited to one turn either way. Below a full turn the fill is a pie slice.
  void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) override;
  void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override;
  int32_t getClipHeight() override { return clipHeight_; }
  int32_t getClipWidth() override { return clipWidth_; }
  int32_t getClipX() override { return clipX_; }
  int32_t getClipY() override { return clipY_; }
  int32_t getGrayScale() override;
  int32_t getStrokeStyle() override { return 0; }
  // Stores the clip (0, 0, 0, 0 until the first call, though nothing is clipped then) and
  // intersects the drawing clip with it.
  void setClip(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha) override;
  void invalidateState() override {}

  // Makes the rectangle's pixels transparent black.
  void clearRect(int32_t x, int32_t y, int32_t w, int32_t h);

 private:
  explicit GraphicsCG(ImageIPhone* image);
  // The target's pixels changed: its cached picture is stale.
  void changed();
  void arcPath(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle, bool toCentre);

  std::shared_ptr<NativeBitmap> bitmap_;
  host::cg::BitmapContext* context_;
  int32_t clipX_ = 0;
  int32_t clipY_ = 0;
  int32_t clipWidth_ = 0;
  int32_t clipHeight_ = 0;
  int32_t shadowOffsetX_ = 0;
  int32_t shadowOffsetY_ = 0;
  int32_t shadowBlur_ = 0;
  int32_t shadowColor_ = 0;
  // Draws utf8_ (the units' UTF-8) whose width is given.
  void drawEncoded(NativeFont* font, int32_t width, int32_t x, int32_t y, int32_t anchor, int32_t flags);

  // The drawn text's UTF-8, its storage kept from text to text.
  std::string utf8_;
};

}  // namespace midp
