#include "host/uikit/KeyboardView.h"

#include <algorithm>

#include "host/graphics2d/Canvas.h"

namespace host::uikit {

KeyboardView::KeyboardView(Rect frame) : View(frame) {
  setName("Keyboard");
  setBackgroundColor(0xFFD1D5DB);
}

void KeyboardView::setReturnKeyTitle(std::string title) {
  returnTitle_ = std::move(title);
  setNeedsDisplay();
}

void KeyboardView::draw(cg::Canvas& canvas) {
  static const char* const kRows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const Rect b = bounds();
  const double gap = std::max(3.0, b.width / 80);
  const double rowHeight = (b.height - 5 * gap) / 4;
  const double keyWidth = (b.width - 11 * gap) / 10;
  const cg::Color keyColor = cg::colorFromARGB(0xFFFFFFFF);
  const cg::Color darkKey = cg::colorFromARGB(0xFFADB3BC);
  const cg::Color ink = cg::colorFromARGB(0xFF000000);
  cg::TextStyle style;
  style.size = std::max(8.0, rowHeight * 0.5);
  style.alignment = cg::TextAlignment::Center;
  const cg::TextSize letter = cg::measureText("W", style, 0);
  for (int row = 0; row < 3; ++row) {
    const std::string keys = kRows[row];
    const double rowWidth = keys.size() * keyWidth + (keys.size() - 1) * gap;
    double x = (b.width - rowWidth) / 2;
    const double y = gap + row * (rowHeight + gap);
    for (char key : keys) {
      canvas.fillRoundedRect({x, y, keyWidth, rowHeight}, 5, keyColor);
      canvas.drawText(std::string(1, key), style, {x, y + (rowHeight - letter.height) / 2, keyWidth, letter.height},
                      ink);
      x += keyWidth + gap;
    }
  }
  // The bottom row: the space bar and the return key.
  const double y = gap + 3 * (rowHeight + gap);
  const double returnWidth = keyWidth * 2.5;
  const double spaceWidth = b.width - 3 * gap - returnWidth - keyWidth * 2.5 - gap;
  canvas.fillRoundedRect({gap, y, keyWidth * 2.5, rowHeight}, 5, darkKey);
  canvas.fillRoundedRect({2 * gap + keyWidth * 2.5, y, spaceWidth, rowHeight}, 5, keyColor);
  const double rx = b.width - gap - returnWidth;
  canvas.fillRoundedRect({rx, y, returnWidth, rowHeight}, 5, darkKey);
  cg::TextStyle small = style;
  small.size = std::max(7.0, rowHeight * 0.38);
  const cg::TextSize label = cg::measureText(returnTitle_, small, returnWidth);
  canvas.drawText(returnTitle_, small, {rx, y + (rowHeight - label.height) / 2, returnWidth, label.height}, ink);
}

}  // namespace host::uikit
