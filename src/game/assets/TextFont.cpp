/*
 * Gives text fonts their default UTF-16 forms and implements the plain one-colour font. The unit
 * forms build a temporary String and pass it to the virtual drawString and stringWidth, so a
 * subclass that overrides only those gets matching unit forms. FontStyle sets its font and colour
 * on the Graphics before each draw and does not restore the earlier ones; its measurements go
 * straight to the font and give 0 when there is none.
 */
#include "game/assets/TextFont.h"

#include "runtime/Font.h"
#include "runtime/Graphics.h"
#include "runtime/String.h"

namespace midp {

void TextFont::drawUnits(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor) {
  ReferenceCountedPointer<String> text(String::fromUtf16(units));
  drawString(g, text.get(), x, y, anchor);
}

int32_t TextFont::unitsWidth(std::u16string_view units) {
  ReferenceCountedPointer<String> text(String::fromUtf16(units));
  return stringWidth(text.get());
}

FontStyle::FontStyle(Font* font) : font_(font) {}

FontStyle::~FontStyle() = default;

Class* FontStyle::getClass() { return new NamedClass("FontStyle"); }

void FontStyle::drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) {
  if (!g) return;
  g->setFont(font_.get());
  g->setColor(color_);
  g->drawString(text, x, y, anchor, 0);
}

void FontStyle::drawString(Graphics* g, StringBuffer* text, int32_t x, int32_t y, int32_t anchor) {
  // Tested here because toString() is called on the buffer; a null String is handed on to the
  // Graphics as it is.
  if (!text) return;
  ReferenceCountedPointer<String> s(text->toString());
  drawString(g, s.get(), x, y, anchor);
}

void FontStyle::drawSubstring(Graphics* g, String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                              int32_t anchor) {
  if (!g) return;
  g->setFont(font_.get());
  g->setColor(color_);
  g->drawSubstring(text, offset, length, x, y, anchor, 0);
}

int32_t FontStyle::charsWidth(const array<char16_t>& chars, int32_t offset, int32_t length) {
  return font_ ? font_->charsWidth(chars, offset, length) : 0;
}
int32_t FontStyle::charWidth(char16_t ch) { return font_ ? font_->charWidth(ch) : 0; }
int32_t FontStyle::getBaselinePosition() { return font_ ? font_->getBaselinePosition() : 0; }
int32_t FontStyle::getHeight() { return font_ ? font_->getHeight() : 0; }
int32_t FontStyle::stringWidth(String* text) { return font_ ? font_->stringWidth(text) : 0; }
int32_t FontStyle::substringWidth(String* text, int32_t offset, int32_t length) {
  return font_ ? font_->substringWidth(text, offset, length) : 0;
}

}  // namespace midp
