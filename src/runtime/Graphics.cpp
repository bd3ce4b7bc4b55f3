/*
 * Reduces the shared drawing operations to a few virtual primitives: clipping ends in setClip,
 * whole images in drawRegion, substrings in drawString. Colour is kept as four components and
 * packed on request.
 */
#include "runtime/Graphics.h"

#include <algorithm>

#include "runtime/Font.h"
#include "runtime/Image.h"
#include "runtime/String.h"

namespace midp {

// Without an installed font platform the font stays null.
Graphics::Graphics() { setFont(nullptr); }

Graphics::~Graphics() = default;

Class* Graphics::getClass() { return new NamedClass("javax.microedition.lcdui.Graphics"); }

void Graphics::clipRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t cx = getClipX();
  int32_t cy = getClipY();
  // A clip spanning 0..100 cut by x = 80, w = 50 gives left 80, right 100, so width 20.
  int32_t left = std::max(cx, x);
  int32_t right = std::min(cx + getClipWidth(), x + w);
  int32_t top = std::max(cy, y);
  int32_t bottom = std::min(cy + getClipHeight(), y + h);
  setClip(left, top, right - left, bottom - top);
}

void Graphics::drawImage(Image* image, int32_t x, int32_t y, int32_t anchor) {
  if (!image) return;
  drawRegion(image, 0, 0, image->getWidth(), image->getHeight(), TRANS_NONE, x, y, anchor);
}

void Graphics::drawImageScaled(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor) {
  if (!image) return;
  drawRegion(image, 0, 0, w, h, TRANS_STRETCH, x, y, anchor);
}

void Graphics::drawSubstring(String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                             int32_t anchor, int32_t flags) {
  // Taken before anything else, so that a count-0 string is freed on return.
  ReferenceCountedPointer<String> held(text);
  if (!text) return;
  // substring takes an end position: offset 3 and length 4 ask for 3 to 7.
  ReferenceCountedPointer<String> part(text->substring(offset, offset + length));
  drawString(part, x, y, anchor, flags);
}

int32_t Graphics::getColor() {
  // Shifted as unsigned because an alpha of 255 would reach the sign bit of an int.
  return static_cast<int32_t>((static_cast<uint32_t>(alpha_) << 24) | (static_cast<uint32_t>(red_) << 16) |
                              (static_cast<uint32_t>(green_) << 8) | static_cast<uint32_t>(blue_));
}

void Graphics::setColor(int32_t rgb) { setColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void Graphics::setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  // Masking wraps, it does not clamp: 256 becomes 0 and -1 becomes 255.
  red_ = red & 0xFF;
  green_ = green & 0xFF;
  blue_ = blue & 0xFF;
  alpha_ = alpha & 0xFF;
}

void Graphics::setFont(Font* font) {
  if (font) {
    font_ = font;
  } else {
    font_ = Font::getDefaultFont();
  }
}

}  // namespace midp
