#include "host/uikit/TextView.h"

#include <algorithm>

#include "host/graphics2d/Canvas.h"

namespace host::uikit {

TextView::TextView(Rect frame, std::string text) : ScrollView(frame), text_(std::move(text)) {
  setBackgroundColor(0xFFFFFFFF);
  style_.lineBreak = cg::LineBreakMode::WordWrap;
  style_.numberOfLines = 0;
  updateContentSize();
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setFont(double size, bool bold) {
  style_.size = size;
  style_.bold = bold;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setTextColor(uint32_t argb) {
  color_ = argb;
  setNeedsDisplay();
}

void TextView::setTextAlignment(cg::TextAlignment alignment) {
  style_.alignment = alignment;
  setNeedsDisplay();
}

void TextView::updateContentSize() {
  const double w = frame().width;
  const cg::TextSize need = cg::measureText(text_, style_, std::max(1.0, w - 2 * kInset));
  setContentSize({w, need.height + 2 * kInset});
  // A shorter text keeps the offset inside it.
  const Point max = maxContentOffset();
  if (contentOffset().y > max.y) setContentOffset({0, max.y});
}

void TextView::layoutSubviews() { updateContentSize(); }

void TextView::draw(cg::Canvas& canvas) {
  const double w = std::max(1.0, frame().width - 2 * kInset);
  canvas.drawText(text_, style_, {kInset, kInset, w, contentSize().height - 2 * kInset},
                  cg::colorFromARGB(color_));
}

}  // namespace host::uikit
