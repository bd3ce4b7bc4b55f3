/*
 * Measures and draws text with a host system font, and supplies the factories that make the
 * runtime's platform fonts. Widths of characters, strings and substrings come from widthOf, which
 * takes UTF-8, so UTF-16 text is encoded first, on the stack when its worst case fits. An object
 * may hold no host font; then its widths and height are 0 and drawing does nothing.
 */
#include "render/FontIPhone.h"

#include <algorithm>

#include "host/graphics2d/BitmapContext.h"
#include "host/graphics2d/Font.h"
#include "runtime/SharedText.h"
#include "runtime/String.h"

namespace midp {

namespace {

// One UTF-16 unit as UTF-8; a lone surrogate becomes U+FFFD.
std::string unitToUtf8(char16_t unit) {
  uint32_t c = unit;
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// Answers null for a face other than FACE_SYSTEM; of the style bits, just bold has an effect.
Font* nativeGetFont(int32_t face, int32_t style, float size) {
  if (face != Font::FACE_SYSTEM) return nullptr;
  return new FontIPhone(size, (style & Font::STYLE_BOLD) != 0);
}

Font* nativeDefaultFont() { return new FontIPhone(host::cg::Font::systemFontSize(), false); }

}  // namespace

FontIPhone::FontIPhone(double size, bool bold) : font_(host::cg::Font::system(size, bold)) {}

int32_t FontIPhone::widthOf(std::string_view utf8) const {
  if (!font_ || utf8.empty()) return 0;
  return static_cast<int32_t>(font_->measure(utf8).width);
}

int32_t FontIPhone::charsWidth(const array<char16_t>&, int32_t, int32_t) { return 0; }

// Each result is truncated, so two characters of 7.6 give 7 + 7 = 14 here, while a text 15.2 wide
// measures 15.
int32_t FontIPhone::charWidth(char16_t ch) { return widthOf(unitToUtf8(ch)); }

int32_t FontIPhone::getBaselinePosition() { return 0; }

int32_t FontIPhone::getHeight() {
  if (!font_) return 0;
  return static_cast<int32_t>(font_->measure("dy").height);
}

int32_t FontIPhone::stringWidth(String* text) { return text ? unitsWidth(text->units()) : 0; }

int32_t FontIPhone::unitsWidth(std::u16string_view units) const {
  if (units.empty()) return 0;
  // The HUD measures its labels every frame: a short text is encoded on the stack.
  uint8_t buffer[256];
  // A unit takes at most 3 bytes (a surrogate pair takes 4 for two units). 84 units still use the
  // stack (84 * 3 + 4 = 256); 85 go to the heap.
  if (units.size() * 3 + 4 > sizeof buffer) return widthOf(textcodec::toUtf8(units));
  const size_t n = textcodec::encodeUtf8(units, buffer, sizeof buffer);
  return widthOf(std::string_view(reinterpret_cast<const char*>(buffer), n));
}

int32_t FontIPhone::substringWidth(String* text, int32_t offset, int32_t length) {
  if (!text) return 0;
  const int32_t begin = std::clamp(offset, 0, text->length());
  // Summed in 64 bits, as offset + length can exceed int32_t. A negative offset uses up part of
  // the length: offset -2 and length 5 on a text of 10 give begin 0 and end 3.
  const int32_t end = std::clamp(int64_t{offset} + std::max(length, 0), int64_t{begin}, int64_t{text->length()});
  if (end <= begin) return 0;
  const auto units = text->units().substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
  // Wrapping measures many pieces of a text: a piece that fits is encoded on the stack.
  char stack[256];
  std::string heap;
  const bool onStack = units.size() * 3 <= sizeof stack;
  if (!onStack) heap.reserve(units.size() * 3);
  size_t n = 0;
  auto put = [&](char byte) {
    if (onStack)
      stack[n++] = byte;
    else
      heap.push_back(byte);
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. A
      // pair split by the substring's edge takes the other branch, where the half becomes U+FFFD.
      const uint32_t c = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
      put(static_cast<char>(0xF0 | (c >> 18)));
      put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      put(static_cast<char>(0x80 | (c & 0x3F)));
      ++i;
    } else {
      for (char byte : unitToUtf8(u)) put(byte);
    }
  }
  return widthOf(onStack ? std::string_view(stack, n) : std::string_view(heap));
}

void FontIPhone::drawString(host::cg::BitmapContext& context, std::string_view utf8, double x, double y) {
  if (!font_ || utf8.empty()) return;
  context.drawText(*font_, utf8, x, y);
}

NativeFont* FontIPhone::deriveFont(float size) {
  // With no host font to resize, tries the system font again, in plain.
  if (!font_) return new FontIPhone(size, false);
  return new FontIPhone(font_->withSize(size));
}

void FontIPhone::installPlatform() {
  Font::Platform platform;
  platform.getFont = nativeGetFont;
  platform.getDefaultFont = nativeDefaultFont;
  Font::installPlatform(platform);
}

}  // namespace midp
