#pragma once
// The 2D drawing interface. The base keeps the colour, translation and font and does the
// colour and translation operations; the drawing itself is done by the graphics back-ends
// (into images, and on the screen with OpenGL ES 1.1 or 2.0).
//
// Colours are 0xAARRGGBB. Anchors: 2 centres horizontally (wins over 4, right), 16 centres
// vertically (wins over 32, bottom); anything else is left and top. Region transforms: 0
// unchanged, 2 mirrored left to right, 8 the whole image stretched to the given size.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

namespace midp {

class Font;
class Image;
class String;

class Graphics : public Object {
 public:
  static constexpr int32_t ANCHOR_HCENTER = 2;
  static constexpr int32_t ANCHOR_RIGHT = 4;
  static constexpr int32_t ANCHOR_VCENTER = 16;
  static constexpr int32_t ANCHOR_BOTTOM = 32;
  static constexpr int32_t TRANS_NONE = 0;
  static constexpr int32_t TRANS_MIRROR = 2;
  static constexpr int32_t TRANS_STRETCH = 8;
  // drawString flags.
  static constexpr int32_t TEXT_SHADOW = 1;
  static constexpr int32_t TEXT_OUTLINE = 2;

  // Opaque white, no translation, the default font.
  Graphics();
  ~Graphics() override;

  Class* getClass() override;

  // Kept by a back-end that draws text shadows (drawString flag 1).
  virtual void setShadow(int32_t /*dx*/, int32_t /*dy*/, int32_t /*blur*/, int32_t /*argb*/) {}
  // Intersects with the current clip and sets the result through setClip; the width and
  // height may come out negative when the rectangles do not overlap.
  virtual void clipRect(int32_t x, int32_t y, int32_t w, int32_t h);
  virtual void copyArea(int32_t /*xSrc*/, int32_t /*ySrc*/, int32_t /*w*/, int32_t /*h*/, int32_t /*xDest*/,
                        int32_t /*yDest*/, int32_t /*anchor*/) {}
  virtual void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) = 0;
  virtual void drawChar(char16_t /*ch*/, int32_t /*x*/, int32_t /*y*/, int32_t /*anchor*/) {}
  virtual void drawChars(const array<char16_t>& /*chars*/, int32_t /*offset*/, int32_t /*length*/,
                         int32_t /*x*/, int32_t /*y*/, int32_t /*anchor*/) {}
  // The whole image at its own size; nothing for a null image.
  virtual void drawImage(Image* image, int32_t x, int32_t y, int32_t anchor);
  // The whole image stretched to w by h (region transform 8); nothing for a null image.
  virtual void drawImageScaled(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor);
  void drawImage(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor) {
    drawImageScaled(image, x, y, w, h, anchor);
  }
  virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  virtual void drawRegion(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                          int32_t xDest, int32_t yDest, int32_t anchor) = 0;
  // drawRegion without the stretch transform (OpenGL ES 1.1; nothing elsewhere).
  virtual void drawRegionDirect(Image* /*image*/, int32_t /*xSrc*/, int32_t /*ySrc*/, int32_t /*w*/,
                                int32_t /*h*/, int32_t /*transform*/, int32_t /*xDest*/, int32_t /*yDest*/,
                                int32_t /*anchor*/) {}
  // Destination w / scale by h / scale at (xDest, yDest), anchor ignored (OpenGL ES 1.1;
  // nothing elsewhere).
  virtual void drawRegionScaled(Image* /*image*/, int32_t /*xSrc*/, int32_t /*ySrc*/, int32_t /*w*/,
                                int32_t /*h*/, int32_t /*transform*/, int32_t /*xDest*/, int32_t /*yDest*/,
                                int32_t /*anchor*/, float /*scale*/) {}
  virtual void drawRGB(const array<int32_t>& /*rgb*/, int32_t /*offset*/, int32_t /*scanLength*/,
                       int32_t /*x*/, int32_t /*y*/, int32_t /*w*/, int32_t /*h*/, bool /*processAlpha*/) {}
  virtual void drawRoundRect(int32_t /*x*/, int32_t /*y*/, int32_t /*w*/, int32_t /*h*/, int32_t /*arcW*/,
                             int32_t /*arcH*/) {}
  // Text in the current font and colour; flags TEXT_SHADOW and TEXT_OUTLINE.
  virtual void drawString(String* text, int32_t x, int32_t y, int32_t anchor, int32_t flags) = 0;
  // drawString of text's units offset .. offset + length - 1.
  virtual void drawSubstring(String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                             int32_t anchor, int32_t flags);
  virtual void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) = 0;
  virtual void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  virtual void fillRoundRect(int32_t /*x*/, int32_t /*y*/, int32_t /*w*/, int32_t /*h*/, int32_t /*arcW*/,
                             int32_t /*arcH*/) {}
  virtual void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) = 0;
  virtual int32_t getAlphaComponent() { return alpha_; }
  virtual int32_t getBlueComponent() { return blue_; }
  virtual int32_t getClipHeight() = 0;
  virtual int32_t getClipWidth() = 0;
  virtual int32_t getClipX() = 0;
  virtual int32_t getClipY() = 0;
  virtual int32_t getColor();
  virtual int32_t getDisplayColor(int32_t color) { return color; }
  virtual int32_t getGrayScale() = 0;
  virtual int32_t getGreenComponent() { return green_; }
  virtual int32_t getRedComponent() { return red_; }
  virtual int32_t getStrokeStyle() = 0;
  virtual int32_t getTranslateX() { return translateX_; }
  virtual int32_t getTranslateY() { return translateY_; }
  virtual void setClip(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  // 0xRRGGBB; the top byte is ignored, so alpha becomes 255.
  virtual void setColor(int32_t rgb);
  virtual void setColor(int32_t red, int32_t green, int32_t blue) { setColorRGBA(red, green, blue, 255); }
  virtual void setGrayScale(int32_t value) { setColorRGBA(value, value, value, 255); }
  virtual void setStrokeStyle(int32_t /*style*/) {}
  virtual void translate(int32_t dx, int32_t dy) {
    translateX_ += dx;
    translateY_ += dy;
  }
  // Each component masked to 8 bits; the only way to set a translucent colour.
  virtual void setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha);
  // Before each paint pass: a back-end that caches drawing state sets it again next time.
  virtual void invalidateState() = 0;

  // Null installs the default font again. Takes the new reference before dropping the old.
  void setFont(Font* font);
  Font* getFont() const { return font_.get(); }

 private:
  int32_t red_ = 255;
  int32_t green_ = 255;
  int32_t blue_ = 255;
  int32_t alpha_ = 255;
  int32_t translateX_ = 0;
  int32_t translateY_ = 0;
  ReferenceCountedPointer<Font> font_;
};

}  // namespace midp
