#include "host/uikit/TextField.h"

#include "host/graphics2d/Canvas.h"

namespace host::uikit {
namespace {
TextField* gFirstResponder = nullptr;
}

TextField::TextField(Rect frame) : View(frame) {}

TextField::~TextField() {
  if (gFirstResponder == this) gFirstResponder = nullptr;
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string text) {
  placeholder_ = std::move(text);
  setNeedsDisplay();
}

std::string TextField::displayedText() const {
  if (!secureTextEntry) return text_;
  std::string bullets;
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) bullets += "\u2022";  // one per character, whatever its bytes
  return bullets;
}

bool TextField::becomeFirstResponder() {
  if (isHidden()) return false;
  if (gFirstResponder == this) return true;
  if (gFirstResponder) gFirstResponder->setNeedsDisplay();
  gFirstResponder = this;
  if (clearsOnBeginEditing) text_.clear();
  setNeedsDisplay();
  return true;
}

bool TextField::resignFirstResponder() {
  if (gFirstResponder == this) {
    gFirstResponder = nullptr;
    setNeedsDisplay();
  }
  return true;
}

void TextField::touchEnded(Point, bool inside) {
  if (inside) becomeFirstResponder();
}

void TextField::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  if (borderStyle == BorderStyle::RoundedRect) {
    canvas.fillRoundedRect({0, 0, b.width, b.height}, 5, cg::colorFromARGB(0xFFFFFFFF));
    canvas.strokeRoundedRect({0, 0, b.width, b.height}, 5, 1, cg::colorFromARGB(0xFFC7C7CC));
  }
  const double inset = borderStyle == BorderStyle::RoundedRect ? 7 : 0;
  cg::TextStyle style;
  style.size = fontSize;
  style.lineBreak = cg::LineBreakMode::TruncateHead;  // the end of what is typed stays in view
  const std::string shown = displayedText();
  const bool placeholder = shown.empty();
  const cg::TextSize need = cg::measureText(placeholder ? placeholder_ : shown, style, 0);
  const double h = std::min(need.height > 0 ? need.height : fontSize * 1.2, b.height);
  const double top = (b.height - h) / 2;
  const double width = b.width - 2 * inset;
  if (placeholder)
    canvas.drawText(placeholder_, style, {inset, top, width, h}, cg::colorFromARGB(placeholderColor));
  else
    canvas.drawText(shown, style, {inset, top, width, h}, cg::colorFromARGB(textColor));
  if (isFirstResponder()) {
    // The caret after the text (no blinking: pictures of a run stay the same).
    const double x = inset + (placeholder ? 0 : std::min(need.width, width)) + 1;
    canvas.fillRect({x, top, 2, h}, cg::colorFromARGB(0xFF007AFF));
  }
}

bool TextField::isFirstResponder() const { return gFirstResponder == this; }

TextField* TextField::firstResponder() { return gFirstResponder; }

void TextField::insertText(const std::string& utf8) {
  text_ += utf8;
  setNeedsDisplay();
}

void TextField::deleteBackward() {
  if (text_.empty()) return;
  size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;  // continuation bytes
  text_.erase(end);
  setNeedsDisplay();
}

bool TextField::pressReturn() {
  if (!isReturnKeyEnabled()) return false;
  if (delegate_ && !delegate_->textFieldShouldReturn(*this)) return false;
  // The action may dismiss and free the field's owner: keep the field while it runs.
  std::shared_ptr<View> keep = weak_from_this().lock();
  resignFirstResponder();
  if (onExit_) {
    auto action = onExit_;
    action();
  }
  return true;
}

namespace keyboard {

bool typeText(const std::string& utf8) {
  TextField* field = TextField::firstResponder();
  if (!field) return false;
  field->insertText(utf8);
  return true;
}

bool deleteBackward() {
  TextField* field = TextField::firstResponder();
  if (!field) return false;
  field->deleteBackward();
  return true;
}

bool pressReturn() {
  TextField* field = TextField::firstResponder();
  return field && field->pressReturn();
}

}  // namespace keyboard
}  // namespace host::uikit
