/*
 * Draws a centred rule as wide as the text, at most the label's width, and then the label over it.
 */
#include "KORVAUI/UnderlinedLabel.h"

#include <algorithm>

#include "host/graphics2d/Canvas.h"
#include "host/graphics2d/TextLayout.h"

void UnderlinedLabel::draw(host::cg::Canvas& canvas) {
  const host::uikit::Rect b = bounds();
  host::cg::TextStyle clipped = style();
  clipped.lineBreak = host::cg::LineBreakMode::Clip;
  const double w = std::min(host::cg::measureText(text(), clipped, b.width).width, b.width);
  // A label 100 wide with text of 60 gets its line from 20 to 80.
  const double x = (b.width - w) / 2, y = b.height - 3;
  canvas.strokeLine(x, y, x + w, y, 0.4, host::cg::colorFromARGB(shownTextColor()));
  Label::draw(canvas);
}
