/*
 * Keeps one text with its style and colours, and measures, shrinks and draws it. The setters store
 * what they are given and ask for a redraw; they never resize the label, so a caller wanting a
 * fitting frame asks sizeThatFits and sets it. Measuring and drawing read the same style through
 * the same text layout, so they agree on line breaks.
 */
#include "host/uikit/Label.h"

#include <algorithm>
#include <cmath>

#include "host/graphics2d/Canvas.h"

namespace host::uikit {

Label::Label(Rect frame, std::string text) : View(frame), text_(std::move(text)) {
  setUserInteractionEnabled(false);
}

void Label::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  setNeedsDisplay();
}

void Label::setFont(std::string family, double size, bool bold) {
  style_.family = std::move(family);
  style_.size = size;
  style_.bold = bold;
  setNeedsDisplay();
}

cg::TextStyle fontNamed(const std::string& name, double size) {
  cg::TextStyle style;
  style.family = "DejaVu Sans";
  style.size = size;
  // The search is case-sensitive and finds the part anywhere: "Arial-BoldMT" is bold, "arial-bold"
  // is not. Nothing else of the name has an effect.
  style.bold = name.find("Bold") != std::string::npos;
  return style;
}

Size measureText(const std::string& text, const cg::TextStyle& style, Size within) {
  const cg::TextSize need = cg::measureText(text, style, within.width);
  double height = need.height;
  if (within.height > 0 && height > within.height) {
    // Whole lines that fit in the box, as the drawing shows them.
    const cg::TextSize line = cg::measureText("X", style, 0);
    const double lines = line.height > 0 ? std::floor(within.height / line.height) : 0;
    height = std::max(lines, 1.0) * line.height;
    if (height > within.height && lines >= 1) height = within.height;
  }
  return {std::min(need.width, within.width > 0 ? within.width : need.width), height};
}

// Only family, size and weight are copied, so an alignment, line-break mode or line limit set
// earlier survives a change of font.
void Label::setFontNamed(const std::string& name, double size) {
  const cg::TextStyle named = fontNamed(name, size);
  style_.family = named.family;
  style_.size = named.size;
  style_.bold = named.bold;
  setNeedsDisplay();
}

void Label::setFontSize(double size) {
  style_.size = size;
  setNeedsDisplay();
}

void Label::setBold(bool bold) {
  style_.bold = bold;
  setNeedsDisplay();
}

void Label::setTextColor(uint32_t argb) {
  color_ = argb;
  setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<uint32_t> argb) {
  highlightedColor_ = argb;
  setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void Label::setTextAlignment(cg::TextAlignment alignment) {
  style_.alignment = alignment;
  setNeedsDisplay();
}

void Label::setLineBreakMode(cg::LineBreakMode mode) {
  style_.lineBreak = mode;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  style_.numberOfLines = lines < 0 ? 0 : lines;
  setNeedsDisplay();
}

void Label::setShadow(uint32_t argb, Point offset) {
  shadowColor_ = argb;
  shadowOffset_ = offset;
  setNeedsDisplay();
}

cg::TextSize Label::sizeThatFits(double width) const { return cg::measureText(text_, style_, width); }

std::optional<Point> Label::pointForAccessibilityLabel(const std::string& text) const {
  if (auto p = View::pointForAccessibilityLabel(text)) return p;
  // A label with an accessibility label of its own answers to that one only, through the base
  // class. Otherwise the whole text must match exactly.
  if (!accessibilityLabel().empty() || text.empty() || text_ != text) return std::nullopt;
  const Rect b = bounds();
  return Point{b.x + b.width / 2, b.y + b.height / 2};
}

double Label::fontSizeFittingWidth(const std::string& text, const cg::TextStyle& style, double width,
                                   double minimum) {
  double size = style.size;
  const double floor = std::clamp(minimum, 1.0, size);
  cg::TextStyle trial = style;
  trial.numberOfLines = 0;  // the width the whole text takes on one line
  // From 17 with a minimum of 12.3 the trials run 17, 16.5 and so on to 12.5; the next step stops
  // at 12.3, which is returned unmeasured.
  while (size > floor) {
    trial.size = size;
    if (cg::measureText(text, trial, 0).width <= width) break;
    size = std::max(floor, size - 0.5);
  }
  return size;
}

double Label::fittedFontSize() const {
  if (!adjustsFontSizeToFitWidth || style_.numberOfLines != 1 || text_.empty()) return style_.size;
  return fontSizeFittingWidth(text_, style_, frame().width, minimumFontSize);
}

void Label::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  cg::TextStyle style = style_;
  // The fitted size goes into a copy: style_ keeps the size asked for, so a wider frame or shorter
  // text grows back to it.
  style.size = fittedFontSize();
  // The text block is centred vertically, as the platform's labels place it.
  const cg::TextSize need = cg::measureText(text_, style, b.width);
  const double h = std::min(need.height, b.height);
  const cg::Rect box{0, (b.height - h) / 2, b.width, h};
  // The top byte is the alpha. The shadow is drawn first so that the text covers it.
  if (shadowColor_ >> 24) {
    cg::Rect s = box;
    s.x += shadowOffset_.x;
    s.y += shadowOffset_.y;
    canvas.drawText(text_, style, s, cg::colorFromARGB(shadowColor_));
  }
  canvas.drawText(text_, style, box, cg::colorFromARGB(shownTextColor()));
}

}  // namespace host::uikit
