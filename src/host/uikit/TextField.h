#pragma once
// The native one-line text field and the keyboard that types into it. The keyboard is
// whatever delivers text: a test, an input script, or the window's keyboard. Text goes
// to the field that is first responder; with none, it is dropped.
#include <cstdint>
#include <functional>
#include <string>

#include "host/uikit/View.h"

namespace host::uikit {

enum class KeyboardType { Default, EmailAddress };
enum class ReturnKeyType { Default, Done };
enum class BorderStyle { None, RoundedRect };

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // Asked when the return key is pressed; answering true lets editing end on it.
  virtual bool textFieldShouldReturn(TextField& field) = 0;
};

class TextField : public View {
 public:
  explicit TextField(Rect frame = {});
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string text);
  // What the field shows for its text: bullets, one per character, when secure.
  std::string displayedText() const;

  // Input traits.
  KeyboardType keyboardType = KeyboardType::Default;
  ReturnKeyType returnKeyType = ReturnKeyType::Default;
  BorderStyle borderStyle = BorderStyle::None;
  bool secureTextEntry = false;
  bool autocorrection = true;
  bool autocapitalization = true;
  bool enablesReturnKeyAutomatically = false;  // return key only while the field holds text
  bool adjustsFontSizeToFitWidth = false;
  bool clearButtonWhileEditing = false;
  bool clearsOnBeginEditing = false;
  uint32_t textColor = 0xFF000000;
  uint32_t placeholderColor = 0xFFB3B3B8;
  double fontSize = 17;

  // Not owned: the delegate outlives its use or clears itself.
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  TextFieldDelegate* delegate() const { return delegate_; }
  // The editing-did-end-on-exit action: sent when editing ends on the return key.
  void setEditingDidEndOnExit(std::function<void()> action) { onExit_ = std::move(action); }

  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  // The field that takes typed text now, or null.
  static TextField* firstResponder();

  bool isReturnKeyEnabled() const { return !enablesReturnKeyAutomatically || !text_.empty(); }
  // Keyboard input. Typed text is appended as given (UTF-8); backspace removes the last
  // whole character. pressReturn answers whether editing ended on it.
  void insertText(const std::string& utf8);
  void deleteBackward();
  bool pressReturn();

  // A tap focuses the field.
  bool takesTouches() const override { return true; }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

 private:
  std::string text_;
  std::string placeholder_;
  TextFieldDelegate* delegate_ = nullptr;
  std::function<void()> onExit_;
};

// The keyboard of the first responder; each answers false when no field takes it.
namespace keyboard {
bool typeText(const std::string& utf8);
bool deleteBackward();
bool pressReturn();
}  // namespace keyboard

}  // namespace host::uikit
