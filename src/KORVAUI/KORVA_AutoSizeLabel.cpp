#include "KORVAUI/KORVA_AutoSizeLabel.h"

#include <algorithm>

#include "host/graphics2d/TextLayout.h"

KORVA_AutoSizeLabel::KORVA_AutoSizeLabel(host::uikit::Rect frame) : Label(frame), initialFrame(frame) {}

void KORVA_AutoSizeLabel::setText(const std::optional<std::string>& text) {
  const host::uikit::Rect current = frame();
  host::uikit::Rect next = initialFrame;
  int lines = 1;
  if (text) {
    const double w0 = initialFrame.width, h0 = initialFrame.height;
    host::cg::TextStyle all = style();
    all.numberOfLines = 0;
    const host::cg::TextSize need = host::cg::measureText(*text, all, w0);
    double h = need.height;
    // One line of the text fitted to the width, its font shrunk as far as the label's
    // minimum font size allows; a label without a minimum keeps its font.
    host::cg::TextStyle one = style();
    one.numberOfLines = 1;
    if (minimumFontSize > 0) one.size = fontSizeFittingWidth(*text, one, w0, minimumFontSize);
    const double lineHeight = host::cg::measureText(*text, one, w0).height;
    if (lineHeight > 0) {
      lines = std::max(1, static_cast<int>(h / lineHeight));
      if (mMaxNumLines >= 1 && lines > mMaxNumLines) {
        lines = mMaxNumLines;
        h = lineHeight * mMaxNumLines;
      }
    }
    next = host::uikit::Rect{current.x, current.y,
                             mPreserveOriginalWidth || need.width < w0 ? w0 : need.width, std::max(h, h0)};
  }
  setNumberOfLines(lines);
  setFrame(next);
  if (autoSizeDelegate) autoSizeDelegate->autoLabelChangedSize(*this);
  Label::setText(text.value_or(std::string()));
}
