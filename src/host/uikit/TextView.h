#pragma once
// A text view: text of many lines wrapped to its width on a scroll view, so a long text
// scrolls by its content offset. Editing is a switch the screens read; typing goes to
// text fields only.
#include <string>

#include "host/graphics2d/TextLayout.h"
#include "host/uikit/ScrollView.h"

namespace host::uikit {

class TextView : public ScrollView {
 public:
  explicit TextView(Rect frame = {}, std::string text = {});
  const std::string& text() const { return text_; }
  void setText(std::string text);
  void setFont(double size, bool bold);
  void setTextColor(uint32_t argb);
  void setTextAlignment(cg::TextAlignment alignment);
  const cg::TextStyle& style() const { return style_; }
  bool editable = true;
  static constexpr double kInset = 8;

  void layoutSubviews() override;
  void draw(cg::Canvas& canvas) override;

 private:
  void updateContentSize();
  std::string text_;
  cg::TextStyle style_;
  uint32_t color_ = 0xFF000000;
};

}  // namespace host::uikit
