/*
 * Draws text through a Graphics in one or two passes to give it a shadow, an outline or both. The
 * string calls go through draw and the raw-unit call goes straight to passes, which sets font,
 * colour and shadow and then calls back once per pass with the text flags. Nothing is restored
 * afterwards, so the Graphics keeps the font and the last colour set here.
 */
#include "render/OutlineFont.h"

#include "render/FontIPhone.h"
#include "render/GraphicsCG.h"
#include "runtime/Graphics.h"
#include "runtime/String.h"

namespace midp {

OutlineFont::OutlineFont(Font* font) : FontStyle(font) {}

OutlineFont::~OutlineFont() = default;

Class* OutlineFont::getClass() { return new NamedClass("OutlineFont"); }

void OutlineFont::setStyle(int32_t style) {
  if (style >= STYLE_FILLED && style <= STYLE_FILLED_OUTLINED) style_ = style;
}

void OutlineFont::setShadowOffset(int32_t dx, int32_t dy, int32_t blur) {
  shadowDx_ = dx;
  // Flipped to an upward offset, the form passes hands to setShadow; getMargins flips it back.
  shadowDy_ = -dy;
  shadowBlur_ = blur;
}

template <class Pass>
void OutlineFont::passes(Graphics* g, Pass&& pass) {
  g->setFont(font_.get());
  g->setColor(color_);
  int32_t flags = 0;
  if (shadowEnabled_) {
    g->setShadow(shadowDx_, shadowDy_, shadowBlur_, shadowColour_);
    flags = Graphics::TEXT_SHADOW;
  }
  if (style_ == STYLE_OUTLINE) {
    pass(flags | Graphics::TEXT_OUTLINE);
  } else if (style_ == STYLE_FILLED_OUTLINED) {
    // The fill carries the shadow flag and the outline pass does not, so the shadow is cast once
    // and not over the finished fill.
    pass(flags);
    g->setColor(outlineColour_);
    pass(Graphics::TEXT_OUTLINE);
  } else {
    pass(flags);
  }
}

void OutlineFont::draw(Graphics* g, String* text, int32_t offset, int32_t length, bool substring, int32_t x,
                       int32_t y, int32_t anchor) {
  if (!g) return;
  // Keeps a reference to the text until the last pass is done, as a filled and outlined text is
  // drawn twice.
  ReferenceCountedPointer<String> hold(text);
  passes(g, [&](int32_t passFlags) {
    if (substring)
      g->drawSubstring(text, offset, length, x, y, anchor, passFlags);
    else
      g->drawString(text, x, y, anchor, passFlags);
  });
}

void OutlineFont::drawUnits(Graphics* g, std::u16string_view units, int32_t x, int32_t y, int32_t anchor) {
  auto* cg = dynamic_cast<GraphicsCG*>(g);
  if (!cg || !dynamic_cast<FontIPhone*>(font_.get())) {
    TextFont::drawUnits(g, units, x, y, anchor);
    return;
  }
  passes(g, [&](int32_t passFlags) { cg->drawUnits(units, x, y, anchor, passFlags); });
}

int32_t OutlineFont::unitsWidth(std::u16string_view units) {
  if (auto* platform = dynamic_cast<FontIPhone*>(font_.get())) return platform->unitsWidth(units);
  return TextFont::unitsWidth(units);
}

void OutlineFont::drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) {
  draw(g, text, 0, -1, false, x, y, anchor);
}

void OutlineFont::drawSubstring(Graphics* g, String* text, int32_t offset, int32_t length, int32_t x,
                                int32_t y, int32_t anchor) {
  draw(g, text, offset, length, true, x, y, anchor);
}

void OutlineFont::getMargins(int32_t& left, int32_t& right, int32_t& top, int32_t& bottom) {
  if (!shadowEnabled_) {
    left = right = top = bottom = 0;
    return;
  }
  // With dx 3, dy 2 and blur 1, left is 1 - 3 = -2 and becomes 0, right is 4, top is 1 - 2 = -1
  // and becomes 0, and bottom is 3.
  const int32_t dx = shadowDx_, dy = -shadowDy_, s = shadowBlur_;
  left = s - dx;
  right = s + dx;
  top = s - dy;
  bottom = s + dy;
  if (dx > 0) {
    if (left < 0) left = 0;
  } else if (right < 0) {
    right = 0;
  }
  if (dy >= 0) {
    if (top < 0) top = 0;
  } else if (bottom < 0) {
    bottom = 0;
  }
}

}  // namespace midp
