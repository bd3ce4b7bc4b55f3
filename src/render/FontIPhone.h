#pragma once
// The platform font: every runtime Font is a FontIPhone over a system font (plain or bold
// at a size), measured and drawn with the platform's text placement (the line box's
// top-left corner at the drawing point).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/Font.h"

namespace host::cg {
class BitmapContext;
class Font;
}  // namespace host::cg

namespace midp {

// A font that can also draw text into a bitmap context and make itself at another size.
class NativeFont : public Font {
 public:
  // Draws one line of UTF-8 text with the line box's top-left corner at (x, y), in the
  // context's current colours and text mode.
  virtual void drawString(host::cg::BitmapContext& context, std::string_view utf8, double x, double y) = 0;
  // A new font (count 0) of the same face at the size.
  virtual NativeFont* deriveFont(float size) = 0;
};

class FontIPhone : public NativeFont {
 public:
  // Over the system font of the size (the system size for a size <= 0), bold or plain.
  FontIPhone(double size, bool bold);
  explicit FontIPhone(std::shared_ptr<const host::cg::Font> font) : font_(std::move(font)) {}
  ~FontIPhone() override = default;

  // 0.
  int32_t charsWidth(const array<char16_t>& chars, int32_t offset, int32_t length) override;
  // The width of the one-character text, truncated.
  int32_t charWidth(char16_t ch) override;
  // 0.
  int32_t getBaselinePosition() override;
  // The height of the text "dy", truncated: one height per font whatever the text.
  int32_t getHeight() override;
  // The width of the text, truncated (0 for null or empty).
  int32_t stringWidth(String* text) override;
  // The width of units offset .. offset + length - 1, clamped to the text.
  int32_t substringWidth(String* text, int32_t offset, int32_t length) override;

  void drawString(host::cg::BitmapContext& context, std::string_view utf8, double x, double y) override;
  NativeFont* deriveFont(float size) override;

  // The width of UTF-8 text, truncated; measured through the font's cache.
  int32_t widthOf(std::string_view utf8) const;
  // The width of UTF-16 text, as stringWidth measures a String of the units.
  int32_t unitsWidth(std::u16string_view units) const;
  // Null when the system font files could not be loaded.
  const host::cg::Font* platformFont() const { return font_.get(); }

  // Installs the Font factories (getFont, getDefaultFont).
  static void installPlatform();

 private:
  std::shared_ptr<const host::cg::Font> font_;
};

}  // namespace midp
