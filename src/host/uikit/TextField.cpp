#include "host/uikit/TextField.h"

namespace host::uikit {
namespace {
TextField* gFirstResponder = nullptr;
}

TextField::TextField(Rect frame) : View(frame) {}

TextField::~TextField() {
  if (gFirstResponder == this) gFirstResponder = nullptr;
}

bool TextField::becomeFirstResponder() {
  if (isHidden()) return false;
  gFirstResponder = this;
  return true;
}

bool TextField::resignFirstResponder() {
  if (gFirstResponder == this) gFirstResponder = nullptr;
  return true;
}

bool TextField::isFirstResponder() const { return gFirstResponder == this; }

TextField* TextField::firstResponder() { return gFirstResponder; }

void TextField::insertText(const std::string& utf8) { text_ += utf8; }

void TextField::deleteBackward() {
  if (text_.empty()) return;
  size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;  // continuation bytes
  text_.erase(end);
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
