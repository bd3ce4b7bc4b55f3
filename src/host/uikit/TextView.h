#pragma once
// A text view: text of many lines wrapped to its width on a scroll view, so a long text
// scrolls by its content offset. An editable one takes the keyboard on a tap: typed text
// goes at the end, the return key starts a new line, and the view scrolls to keep the
// caret in sight.
#include <functional>
#include <string>

#include "host/graphics2d/TextLayout.h"
#include "host/uikit/ScrollView.h"
#include "host/uikit/TextField.h"

namespace host::uikit {

class TextView : public ScrollView, public TextInput {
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

  // Asked before typing or a deletion changes the text: the range replaced (UTF-16 units)
  // and what replaces it; false keeps the text. Told after each change and when editing
  // begins and ends.
  std::function<bool(TextRange, const std::string&)> shouldChangeText;
  std::function<void()> didChange, didBeginEditing, didEndEditing;

  // False when the view is not editable or hidden.
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const { return TextInput::current() == this; }

  void insertText(const std::string& utf8) override;
  void deleteBackward() override;
  // A new line: the keyboard stays.
  bool pressReturn() override;
  View& inputView() override { return *this; }

  // Taps reach an editable view even with scrolling switched off.
  bool takesTouches() const override { return editable || isScrollEnabled(); }
  void layoutSubviews() override;
  void draw(cg::Canvas& canvas) override;

 protected:
  void didTap(Point p) override;
  void endedEditing() override;

 private:
  void updateContentSize();
  void replaceEnd(size_t bytes, const std::string& with);
  double textWidth() const;
  std::string text_;
  cg::TextStyle style_;
  uint32_t color_ = 0xFF000000;
};

}  // namespace host::uikit
