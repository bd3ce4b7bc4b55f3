// Font styles, text drawing and word wrapping of the text manager.
#include <algorithm>

#include "game/assets/TextManager.h"
#include "render/GlyphAtlas.h"
#include "render/OutlineFont.h"
#include "runtime/Font.h"
#include "runtime/Graphics.h"

namespace midp {
namespace {

// One row of the style table: size and weight choose the system font, colour and shadow set up the
// OutlineFont around it, and cacheSize goes to the GlyphAtlas outside both.
struct TextStyleDef {
  float size;
  int32_t weight;
  int32_t colour;
  bool shadow;
  int32_t cacheSize;
};

// Style number = index.
const TextStyleDef kTextStyles[TextManager::kStyleCount] = {
    {9, Font::STYLE_PLAIN, 0xFFFFFF, false, 5},
    {12, Font::STYLE_PLAIN, 0xFFFFFF, false, 20},
    {12, Font::STYLE_PLAIN, static_cast<int32_t>(0xFF000000), false, 20},
    {12, Font::STYLE_BOLD, static_cast<int32_t>(0xFF000000), false, 30},
    {12, Font::STYLE_BOLD, 0x0C2159, false, 30},
    {12, Font::STYLE_BOLD, 0xFFFFFF, true, 5},
    {15, Font::STYLE_BOLD, 0x0C2159, false, 5},
    {15, Font::STYLE_BOLD, 0x000000, false, 5},
};

// Closes a layout after the text length; drawing reads no further than the length entry.
constexpr int32_t kLayoutTrailer = 10;
// Takes the place of the centre or bottom anchor bit once y has been moved to the top of the text
// block.
constexpr int32_t kWrapAnchorTop = 8;
// The largest value an int16_t layout entry can hold.
constexpr int32_t kWrapMaxPosition = 32767;

bool wrapIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A space or a hyphen may end a line. French sets a plain space before '?', '!', ':', ';'
// and a closing quote, after an opening one, and between the digit groups of a number: those
// spaces stay inside the line, or the mark or the number's last group would start the next.
bool wrapIsBreakCandidate(char16_t previous, char16_t c, char16_t next) {
  // A hyphen counts whatever stands around it, so well-known may break after its hyphen. For a
  // space the neighbours decide: 12 000 stays whole, while page 12 may break.
  if (c == u'-') return true;
  if (c != u' ') return false;
  if (next == u'?' || next == u'!' || next == u':' || next == u';' || next == u'\u00BB') return false;
  if (previous == u'\u00AB') return false;
  return !(wrapIsDigit(previous) && wrapIsDigit(next));
}

// Characters that drawWrappedText() leaves off at the end of a line. A hyphen is not among them,
// so it stays visible where a word was split.
bool wrapIsDroppedLineEnd(char16_t c) { return c == u'\n' || c == u'|' || c == u' '; }

}  // namespace

// styles_ holds the outermost layer, so drawing and measuring both go through the atlas. Running
// this again replaces any renderer given to setFont().
void TextManager::buildFontStyles() {
  for (int32_t i = 0; i < kStyleCount; ++i) {
    const TextStyleDef& style = kTextStyles[i];
    ReferenceCountedPointer<Font> font(Font::getFont(Font::FACE_SYSTEM, style.weight, style.size));
    ReferenceCountedPointer<OutlineFont> outline(new OutlineFont(font));
    outline->setStyle(OutlineFont::STYLE_FILLED);
    outline->setOutlineColour(static_cast<int32_t>(0xFF000000));
    outline->setShadowColour(static_cast<int32_t>(0xFF000000));
    outline->setShadowEnabled(style.shadow);
    if (style.shadow) outline->setShadowOffset(2, 2, 6);
    outline->setColor(style.colour);
    styles_[i] = new GlyphAtlas(outline, style.cacheSize);
  }
}

// Null for a number outside 0 to 7 and for a style not built yet; the drawing and measuring
// methods turn that null into no drawing or a result of 0.
TextFont* TextManager::getFont(int32_t style) const {
  if (style < 0 || style >= kStyleCount) return nullptr;
  return styles_[style].get();
}

void TextManager::setFont(int32_t style, TextFont* renderer) {
  // Held first, so that a fresh renderer is released when the style number is refused. A null
  // renderer leaves the style without a font.
  ReferenceCountedPointer<TextFont> held(renderer);
  if (style < 0 || style >= kStyleCount) return;
  styles_[style] = renderer;
}

void TextManager::drawText(Graphics* g, int32_t id, int32_t style, int32_t x, int32_t y, int32_t anchor) {
  drawString(g, getString(id), style, x, y, anchor);
}

void TextManager::drawString(Graphics* g, String* text, int32_t style, int32_t x, int32_t y, int32_t anchor) {
  ReferenceCountedPointer<String> held(text);
  TextFont* font = getFont(style);
  if (font && g && text) font->drawString(g, text, x, y, anchor);
}

void TextManager::drawStringBuffer(Graphics* g, StringBuffer* text, int32_t style, int32_t x, int32_t y,
                                   int32_t anchor) {
  ReferenceCountedPointer<StringBuffer> held(text);
  TextFont* font = getFont(style);
  if (font && g && text) font->drawString(g, text, x, y, anchor);
}

void TextManager::forgetText(int32_t style, std::u16string_view units) {
  // A renderer given to setFont() need not be a GlyphAtlas; the cast then gives null and there is
  // no cache to clear.
  if (auto* atlas = dynamic_cast<GlyphAtlas*>(getFont(style))) atlas->forget(units);
}

void TextManager::drawStringRange(Graphics* g, String* text, int32_t offset, int32_t length, int32_t style,
                                  int32_t x, int32_t y, int32_t anchor) {
  ReferenceCountedPointer<String> held(text);
  TextFont* font = getFont(style);
  if (font && g && text) font->drawSubstring(g, text, offset, length, x, y, anchor);
}

int32_t TextManager::getFontHeight(int32_t style) const {
  TextFont* font = getFont(style);
  return font ? font->getHeight() : 0;
}

int32_t TextManager::getTextWidth(int32_t id, int32_t style) { return getStringWidth(getString(id), style); }

int32_t TextManager::getStringWidth(String* text, int32_t style) const {
  ReferenceCountedPointer<String> held(text);
  TextFont* font = getFont(style);
  return font && text ? font->stringWidth(text) : 0;
}

// --- word wrapping ---

void TextManager::createWrapTables() {
  sharedLayout_ = array<int16_t>(kSharedLayoutSize);
  sharedText_ = nullptr;
  for (int32_t i = 0; i < kWrapSlots; ++i) {
    slotLayouts_[i] = array<int16_t>(kSlotLayoutSize);
    slotTexts_[i] = nullptr;
    slotIds_[i] = 0;
  }
}

// Wraps greedily in one pass, moving back to the last possible break when a line grows too wide.
// With every character 10 wide and a width of 60, "aaa bb cc" overflows at the first c, so the
// second line starts at 7 and the layout reads 2, 0, 7, 9, 10.
int32_t TextManager::wrapText(String* text, int32_t style, int32_t width,
                              const array<int16_t>& layout) const {
  ReferenceCountedPointer<String> held(text);
  // Entry 0, the first line, its end and the trailer need 4 entries.
  if (layout.length < 4) return 0;
  TextFont* font = getFont(style);
  std::u16string_view t = text ? text->units() : std::u16string_view();
  const int32_t n = static_cast<int32_t>(t.size());
  // Line starts are recorded up to entry maxStart; the length and trailer always fit after it.
  const int32_t maxStart = layout.length - 3;
  // k is the next free entry, b the last break position on the open line or -1, w the width since
  // the line's start and s the width since b. Entry 1 is filled below, so k starts at 2; an empty
  // or null text gives one line, as 1, 0, 0, 10.
  int32_t k = 2;
  int32_t b = -1;
  int32_t w = 0;
  int32_t s = 0;
  int32_t lineStart = 0;
  layout[1] = 0;
  auto startLine = [&](int32_t at) {
    // Moved even when no entry can be written, so that overflows() goes on measuring from the
    // latest break and not from the last recorded line.
    lineStart = at;
    // Full, or past what an int16 entry holds: the rest stays on the last line.
    if (k > maxStart || at > kWrapMaxPosition) return;
    layout[k++] = static_cast<int16_t>(at);
  };
  // Each character's width is rounded up on its own, so the sum w can exceed what the line
  // draws: only then is the line measured whole, as drawing measures it.
  auto overflows = [&](int32_t end) {
    // Without a font nothing overflows, and only the forced separators start new lines.
    return w > width && font && font->substringWidth(text, lineStart, end - lineStart) > width;
  };
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = t[static_cast<size_t>(i)];
    const char16_t previous = i > 0 ? t[static_cast<size_t>(i - 1)] : u'\0';
    const char16_t next = i + 1 < n ? t[static_cast<size_t>(i + 1)] : u'\0';
    if (c == u'|' || c == u'\n') {
      // The separator remains the last character of the line it ends, and drawing drops it: a|b
      // gives the line starts 0 and 2.
      startLine(i + 1);
      b = -1;
      s = 0;
      w = 0;
      continue;
    }
    const int32_t cw = font ? font->charWidth(c) : 0;
    w += cw;
    s += cw;
    const bool candidate = wrapIsBreakCandidate(previous, c, next);
    if (candidate && c == u' ') {
      // A line is drawn without the space it ends on, so a space never overflows it: it is
      // where the line may end, and the next word starts after it.
      b = i;
      // Only s restarts. w keeps the space's width, since the space is drawn if another word
      // follows on the same line.
      s = 0;
    } else if (overflows(i + 1)) {
      if (b != -1) {
        // Everything after b moves to the new line. s already includes this character, so it is
        // the new line's width so far. b was the latest break, so the moved part can hold another
        // only if this character is a hyphen.
        startLine(b + 1);
        w = s;
        b = candidate ? i : -1;
      } else {
        // A word longer than the line is cut before this character, whose width alone starts the
        // next sum.
        startLine(i);
        w = cw;
      }
      // Right for both branches: either b is this hyphen with nothing after it yet, or b is -1 and
      // the next break resets s before it is read.
      s = 0;
    } else if (candidate) {
      b = i;
      s = 0;
    }
  }
  layout[0] = static_cast<int16_t>(k - 1);
  layout[k] = static_cast<int16_t>(std::min(n, kWrapMaxPosition));
  layout[k + 1] = kLayoutTrailer;
  return k - 1;
}

void TextManager::drawWrappedText(Graphics* g, String* text, const array<int16_t>& layout, int32_t style,
                                  int32_t x, int32_t y, int32_t anchor, int32_t firstLine,
                                  int32_t lineCount) {
  ReferenceCountedPointer<String> held(text);
  TextFont* font = getFont(style);
  if (!g || !text || !font || layout.length < 1) return;
  const int32_t h = font->getHeight();
  const int32_t clipY = g->getClipY();
  const int32_t clipH = g->getClipHeight();
  // y moves to the top of a block of lineCount lines, even if the layout has fewer: three lines of
  // height 12 centred on 100 start at 100 - 18 = 82. The horizontal anchor bits are kept.
  if (anchor & Graphics::ANCHOR_VCENTER) {
    y -= (lineCount * h) >> 1;
    anchor = (anchor & ~Graphics::ANCHOR_VCENTER) | kWrapAnchorTop;
  } else if (anchor & Graphics::ANCHOR_BOTTOM) {
    y -= lineCount * h;
    anchor = (anchor & ~Graphics::ANCHOR_BOTTOM) | kWrapAnchorTop;
  }
  const int32_t lines = layout[0];
  const int32_t textLength = text->length();
  for (int32_t i = firstLine; i < firstLine + lineCount; ++i, y += h) {
    // Lines the layout does not have are skipped like lines outside the clip.
    if (i < 0 || i >= lines || i + 2 >= layout.length) continue;
    const int32_t start = layout[i + 1];
    if (start < 0) continue;
    // Line i ends where entry i + 2 says: the next line's start or, for the last line, the text
    // length. The limit keeps charAt() in range if the text is shorter than the one that was
    // wrapped.
    const int32_t end = std::min<int32_t>(layout[i + 2], textLength);
    int32_t length = end - start;
    // A trailing space would otherwise count in the width of a centred or right-aligned line. A
    // line of nothing but a separator comes to length 0 and leaves a blank row, as y still
    // advances.
    if (length > 0 && wrapIsDroppedLineEnd(text->charAt(end - 1))) --length;
    if (length >= 1 && y + h > clipY && y < clipY + clipH)
      drawStringRange(g, text, start, length, style, x, y, anchor);
  }
}

int32_t TextManager::wrapTextId(int32_t id, int32_t style, int32_t width) {
  // Text and layout are replaced together, as drawWrapped() reads both. The style is not kept, so
  // the caller has to draw with the one it wrapped for.
  sharedText_ = getString(id);
  return wrapText(sharedText_, style, width, sharedLayout_);
}

int32_t TextManager::getWrappedLineCount() const { return sharedLayout_.length > 0 ? sharedLayout_[0] : 0; }

void TextManager::drawWrapped(Graphics* g, int32_t style, int32_t x, int32_t y, int32_t anchor) {
  drawWrappedText(g, sharedText_, sharedLayout_, style, x, y, anchor, 0, getWrappedLineCount());
}

int32_t TextManager::wrapSlot(int32_t slot, int32_t id, int32_t style, int32_t width) {
  if (slot < 0 || slot >= kWrapSlots) return 0;
  slotIds_[slot] = id;
  if (id == -1) return 0;
  slotTexts_[slot] = getString(id);
  return wrapText(slotTexts_[slot], style, width, slotLayouts_[slot]);
}

int32_t TextManager::getSlotLineCount(int32_t slot) const {
  if (slot < 0 || slot >= kWrapSlots || slotLayouts_[slot].length < 1) return 0;
  return slotLayouts_[slot][0];
}

void TextManager::drawWrappedSlot(Graphics* g, int32_t slot, int32_t style, int32_t x, int32_t y,
                                  int32_t anchor) {
  if (slot < 0 || slot >= kWrapSlots) return;
  drawWrappedText(g, slotTexts_[slot], slotLayouts_[slot], style, x, y, anchor, 0, getSlotLineCount(slot));
}

void TextManager::drawTextWrapped(Graphics* g, int32_t slot, int32_t id, int32_t style, int32_t width,
                                  int32_t x, int32_t y, int32_t anchor) {
  if (slot < 0 || slot >= kWrapSlots) return;
  // Only the id is compared. A new width or style, or a new text in a runtime slot, needs a call
  // to wrapSlot() or clearWrapCache() to be wrapped again.
  if (slotIds_[slot] != id) wrapSlot(slot, id, style, width);
  drawWrappedSlot(g, slot, style, x, y, anchor);
}

void TextManager::clearWrapCache() {
  // Texts and layouts stay, so drawWrappedSlot() can still draw the old wrapping until the slot is
  // filled again.
  for (int32_t& id : slotIds_) id = -1;
}

int32_t TextManager::getSlotTextId(int32_t slot) const {
  // -1 stands both for a stale slot and for a slot number outside 0 to 19.
  return slot >= 0 && slot < kWrapSlots ? slotIds_[slot] : -1;
}

const array<int16_t>& TextManager::getSlotLayout(int32_t slot) const {
  // Static because a reference is returned: a slot number out of range needs an object that
  // outlives the call.
  static const array<int16_t> kNoLayout;
  return slot >= 0 && slot < kWrapSlots ? slotLayouts_[slot] : kNoLayout;
}

}  // namespace midp
