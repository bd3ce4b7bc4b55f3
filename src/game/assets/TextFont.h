#pragma once
// Text fonts: fonts that draw themselves on a Graphics. TextFont is the interface the
// game's text goes through; FontStyle is its plain form (a runtime font in one colour).
#include <cstdint>
#include <string_view>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

namespace midp {

class Font;
class Graphics;
class String;
class StringBuffer;

class TextFont : public virtual Object {
 public:
  ~TextFont() override = default;

  virtual void drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) = 0;
  virtual void drawString(Graphics* g, StringBuffer* text, int32_t x, int32_t y, int32_t anchor) = 0;
  virtual void drawSubstring(Graphics* g, String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                             int32_t anchor) = 0;
  virtual int32_t charsWidth(const array<char16_t>& chars, int32_t offset, int32_t length) = 0;
  virtual int32_t charWidth(char16_t ch) = 0;
  virtual int32_t getBaselinePosition() = 0;
  virtual int32_t getHeight() = 0;
  virtual int32_t stringWidth(String* text) = 0;
  virtual int32_t substringWidth(String* text, int32_t offset, int32_t length) = 0;
  // The extra pixels drawing adds around the text box. Writes nothing unless a font draws
  // outside its box.
  virtual void getMargins(int32_t& /*left*/, int32_t& /*right*/, int32_t& /*top*/, int32_t& /*bottom*/) {}
  // Text given as UTF-16 units, drawn and measured as a String of the same units would be.
  // These forms make that String; a font that draws units as they are makes none.
  virtual void drawUnits(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor);
  virtual int32_t unitsWidth(std::u16string_view units);
};

// The name the text-drawing code uses for the interface.
using TextRenderer = TextFont;

// A runtime font drawn in one colour (0xRRGGBB, drawn opaque).
class FontStyle : public TextFont {
 public:
  // Holds a reference on the font; the colour starts white.
  explicit FontStyle(Font* font);
  ~FontStyle() override;

  Class* getClass() override;

  void drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) override;
  void drawString(Graphics* g, StringBuffer* text, int32_t x, int32_t y, int32_t anchor) override;
  void drawSubstring(Graphics* g, String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                     int32_t anchor) override;
  int32_t charsWidth(const array<char16_t>& chars, int32_t offset, int32_t length) override;
  int32_t charWidth(char16_t ch) override;
  int32_t getBaselinePosition() override;
  int32_t getHeight() override;
  int32_t stringWidth(String* text) override;
  int32_t substringWidth(String* text, int32_t offset, int32_t length) override;

  void setColor(int32_t rgb) { color_ = rgb & 0xFFFFFF; }
  int32_t getColor() const { return color_; }
  Font* getFont() const { return font_.get(); }

 protected:
  ReferenceCountedPointer<Font> font_;
  int32_t color_ = 0xFFFFFF;
};

}  // namespace midp
