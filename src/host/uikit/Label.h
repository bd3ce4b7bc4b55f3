#pragma once
// A label: text in one font and colour, aligned in its bounds, broken into lines or
// truncated with an ellipsis, with an optional shadow. The text is drawn as text only.
#include <cstdint>
#include <optional>
#include <string>

#include "host/graphics2d/TextLayout.h"
#include "host/uikit/View.h"

namespace host::uikit {

// The style of a font the platform names ("Arial", "Helvetica", "Helvetica-Bold",
// "Arial-BoldMT") at a size: the names map to the views' sans face, a "Bold" part to its
// bold weight. Unknown names give the sans face too.
cg::TextStyle fontNamed(const std::string& name, double size);

// The size text takes in a box of the given width and height, wrapped or cut by the
// style's line-break mode, measured by the layout that draws it: at most the box's
// height (whole lines only when the line limit allows several).
Size measureText(const std::string& text, const cg::TextStyle& style, Size within);

class Label : public View {
 public:
  explicit Label(Rect frame = {}, std::string text = {});

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // Family of the DejaVu set, size in points, bold or not.
  void setFont(std::string family, double size, bool bold);
  const cg::TextStyle& style() const { return style_; }
  void setFontSize(double size);
  void setFontNamed(const std::string& name, double size);
  void setBold(bool bold);
  uint32_t textColor() const { return color_; }
  void setTextColor(uint32_t argb);
  // The colour of the text while the label is highlighted (its row touched); a label
  // without one keeps its text colour.
  std::optional<uint32_t> highlightedTextColor() const { return highlightedColor_; }
  void setHighlightedTextColor(std::optional<uint32_t> argb);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // The colour the text is drawn in now.
  uint32_t shownTextColor() const { return highlighted_ && highlightedColor_ ? *highlightedColor_ : color_; }
  void setTextAlignment(cg::TextAlignment alignment);
  void setLineBreakMode(cg::LineBreakMode mode);
  int numberOfLines() const { return style_.numberOfLines; }
  void setNumberOfLines(int lines);  // 0: as many as the text needs
  // A shadow colour with alpha 0 draws none.
  void setShadow(uint32_t argb, Point offset);

  // The size the text needs within a width (<= 0: unbounded).
  cg::TextSize sizeThatFits(double width) const;

  // A one-line label whose text is wider than its bounds draws it smaller, in half-point
  // steps down to minimumFontSize (then truncated as usual).
  bool adjustsFontSizeToFitWidth = false;
  double minimumFontSize = 0;
  // The size the text is drawn at now (the font's size unless fitted down).
  double fittedFontSize() const;
  // The size, in half-point steps down from the style's own to the minimum (at least 1), at
  // which the text fits the width on one line; the minimum when it never does.
  static double fontSizeFittingWidth(const std::string& text, const cg::TextStyle& style, double width,
                                     double minimum);
  void draw(cg::Canvas& canvas) override;
  std::optional<Point> pointForAccessibilityLabel(const std::string& text) const override;

 private:
  std::string text_;
  cg::TextStyle style_;
  uint32_t color_ = 0xFF000000;
  std::optional<uint32_t> highlightedColor_;
  bool highlighted_ = false;
  uint32_t shadowColor_ = 0;
  Point shadowOffset_{0, -1};
};

}  // namespace host::uikit
