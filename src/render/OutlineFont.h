#pragma once
// A text font that draws with a drop shadow, as glyph outlines only, or filled and then
// outlined in a second colour. Shadows and outlines are drawn by the image back-end
// (GraphicsCG); other back-ends draw the plain text or nothing.
#include <cstdint>

#include "game/assets/TextFont.h"

namespace midp {

class OutlineFont : public FontStyle {
 public:
  static constexpr int32_t STYLE_FILLED = 1;
  static constexpr int32_t STYLE_OUTLINE = 2;
  static constexpr int32_t STYLE_FILLED_OUTLINED = 3;

  // Filled, no shadow; outline colour white, shadow colour 0x30000000.
  explicit OutlineFont(Font* font);
  ~OutlineFont() override;

  Class* getClass() override;

  using FontStyle::drawString;
  void drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) override;
  void drawSubstring(Graphics* g, String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                     int32_t anchor) override;
  // On an image's Graphics and with the platform font, the units are drawn and measured
  // as they are; elsewhere through a String of them.
  void drawUnits(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor) override;
  int32_t unitsWidth(std::u16string_view units) override;
  // All 0 without a shadow; otherwise how far the blurred, offset shadow reaches past the
  // text box on each side (the side away from the offset is kept at 0 or more).
  void getMargins(int32_t& left, int32_t& right, int32_t& top, int32_t& bottom) override;

  // 1, 2 or 3; any other value keeps the current style.
  void setStyle(int32_t style);
  void setShadowEnabled(bool on) { shadowEnabled_ = on; }
  // dx to the right, dy downward, blur the shadow's spread.
  void setShadowOffset(int32_t dx, int32_t dy, int32_t blur);
  void setShadowColour(int32_t argb) { shadowColour_ = argb; }
  void setOutlineColour(int32_t rgb) { outlineColour_ = rgb; }

  int32_t getStyle() const { return style_; }
  bool isShadowEnabled() const { return shadowEnabled_; }

 private:
  // One or two passes of g's drawString (length < 0) or drawSubstring.
  void draw(Graphics* g, String* text, int32_t offset, int32_t length, bool substring, int32_t x, int32_t y,
            int32_t anchor);
  // Sets g's font and colours and makes the style's passes, each through pass(flags).
  template <class Pass>
  void passes(Graphics* g, Pass&& pass);

  int32_t style_ = STYLE_FILLED;
  int32_t shadowDx_ = 0;
  // Stored negated: the shadow's upward offset.
  int32_t shadowDy_ = 0;
  int32_t shadowBlur_ = 0;
  int32_t outlineColour_ = 0xFFFFFF;
  int32_t shadowColour_ = 0x30000000;
  bool shadowEnabled_ = false;
};

}  // namespace midp
