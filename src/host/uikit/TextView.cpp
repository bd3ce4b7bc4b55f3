/*
 * Shows wrapped text inside a scroll view and edits it only at its end. Typing, return and
 * backspace all go through replaceEnd, which asks shouldChangeText, changes text_, measures again,
 * scrolls to the end and then tells didChange. The content height follows from the text, the font
 * and the frame width, so a change to one of these has to reach updateContentSize. The keyboard is
 * taken through the TextInput base, and endedEditing runs when it is lost.
 */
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

// The floor of 1 keeps the wrapping width positive in a narrow frame: a width of 10 less two
// insets of 8 would give -6.
double TextView::textWidth() const { return std::max(1.0, frame().width - 2 * kInset); }

void TextView::updateContentSize() {
  const double w = frame().width;
  const cg::TextSize need = cg::measureText(text_, style_, textWidth());
  setContentSize({w, need.height + 2 * kInset});
  // A shorter text keeps the offset inside it.
  const Point max = maxContentOffset();
  if (contentOffset().y > max.y) setContentOffset({0, max.y});
}

// A new width wraps the text differently, so the height is measured again when View::setFrame
// reports a change of size.
void TextView::layoutSubviews() { updateContentSize(); }

bool TextView::becomeFirstResponder() {
  if (!editable || isHidden()) return false;
  if (isFirstResponder()) return true;
  // Taking the keyboard ends another input's editing and runs its callbacks, which may drop this
  // view; the reference holds it until the return.
  std::shared_ptr<View> keep = weak_from_this().lock();
  if (!takeKeyboard()) return false;
  setNeedsDisplay();
  if (didBeginEditing) {
    // The copy is called because the callback may assign didBeginEditing anew, which would destroy
    // the function while it runs.
    auto told = didBeginEditing;
    told();
  }
  return true;
}

bool TextView::resignFirstResponder() {
  std::shared_ptr<View> keep = weak_from_this().lock();
  releaseKeyboard();
  return true;
}

void TextView::endedEditing() {
  setNeedsDisplay();
  if (didEndEditing) {
    auto told = didEndEditing;
    told();
  }
}

void TextView::didTap(Point) { becomeFirstResponder(); }

// Replaces the last bytes of the text; zero bytes appends. Bytes cut the UTF-8 string, while the
// question is put in UTF-16 units: deleting the end of "aé" passes 2 bytes and asks about the
// range {1, 1}.
void TextView::replaceEnd(size_t bytes, const std::string& with) {
  const std::string gone = text_.substr(text_.size() - bytes);
  const size_t units = utf16Length(gone);
  if (shouldChangeText && !shouldChangeText({utf16Length(text_) - units, units}, with)) return;
  std::shared_ptr<View> keep = weak_from_this().lock();
  text_.erase(text_.size() - bytes);
  text_ += with;
  updateContentSize();
  // The caret sits after the text: the end stays in sight as lines are added.
  const Point max = maxContentOffset();
  if (contentOffset().y < max.y) setContentOffset({0, max.y});
  setNeedsDisplay();
  if (didChange) {
    auto told = didChange;
    told();
  }
}

void TextView::insertText(const std::string& utf8) {
  if (!utf8.empty()) replaceEnd(0, utf8);
}

void TextView::deleteBackward() {
  if (text_.empty()) return;
  size_t start = text_.size() - 1;
  // Steps back to the lead byte, so a whole code point goes: for "é" (C3 A9) it starts on A9 and
  // stops on C3.
  while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80)
    --start;  // continuation bytes
  replaceEnd(text_.size() - start, {});
}

bool TextView::pressReturn() {
  // The new line can be refused by shouldChangeText like typed text, yet the key still counts as
  // taken.
  replaceEnd(0, "\n");
  return true;
}

void TextView::draw(cg::Canvas& canvas) {
  const double w = textWidth();
  canvas.drawText(text_, style_, {kInset, kInset, w, contentSize().height - 2 * kInset},
                  cg::colorFromARGB(color_));
  if (isFirstResponder()) {
    // The caret after the text (no blinking: pictures of a run stay the same).
    const cg::Rect at = cg::caretAtEnd(text_, style_, w);
    const double h = at.height > 0 ? at.height : style_.size * 1.2;
    // The caret is 2 wide and stays inside the text width: with a width of 100, x is held to 98.
    canvas.fillRect({kInset + std::min(at.x, w - 2), kInset + at.y, 2, h}, cg::colorFromARGB(0xFF007AFF));
  }
}

}  // namespace host::uikit
