#pragma once
// The native one-line text field and the keyboard that types into it. The keyboard is
// whatever delivers text: a test, an input script, or the window's keyboard. Text goes
// to the input (a field or an editable text view) that is first responder; with none, it
// is dropped.
#include <cstdint>
#include <functional>
#include <string>

#include "host/uikit/View.h"

namespace host::uikit {

enum class KeyboardType { Default, AsciiCapable, EmailAddress, NumbersAndPunctuation };
enum class ReturnKeyType { Default, Done };
enum class BorderStyle { None, RoundedRect, Line, Bezel };

// A range of text counted in UTF-16 units, as the platform counts (an emoji outside the
// basic plane is two).
struct TextRange {
  size_t location = 0, length = 0;
  bool operator==(const TextRange&) const = default;
};
// The UTF-16 length of UTF-8 text (invalid bytes count one unit each).
size_t utf16Length(const std::string& utf8);

// The keyboard's notices, posted on the default notification centre as the panel comes
// and goes. Their user info holds the keyboard's frame in screen points, as
// [x, y, width, height], under the end-frame key, its bounds under the bounds key, and the
// slide's duration in seconds.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardBoundsUserInfoKey = "UIKeyboardBoundsUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

class TextField;

// What the keyboard types into. One input at a time holds the keyboard: taking it ends
// the editing of the one that had it, and the keyboard's notices come only when it rises
// from none or goes to none.
class TextInput {
 public:
  virtual ~TextInput();
  virtual void insertText(const std::string& utf8) = 0;
  virtual void deleteBackward() = 0;
  // Answers whether the return key was taken.
  virtual bool pressReturn() = 0;
  // The view the keyboard serves (its window and turn place the panel).
  virtual View& inputView() = 0;
  virtual ReturnKeyType inputReturnKeyType() const { return ReturnKeyType::Default; }
  // The return key's label in the application's language; empty: the keyboard's own.
  virtual std::string inputReturnKeyTitle() const { return {}; }
  // The input with the keyboard now, or null.
  static TextInput* current();

 protected:
  // False when the input that lost the keyboard gave it to another while ending.
  bool takeKeyboard();
  // The keyboard goes down; false when this input did not hold it.
  bool releaseKeyboard();
  // Told to the input whose keyboard another input took, or that released it.
  virtual void endedEditing() = 0;
};

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // Asked when the return key is pressed; answering true lets editing end on it.
  virtual bool textFieldShouldReturn(TextField& field) = 0;
  // Asked before typed text, a deletion or the clear button changes the text: the range
  // replaced (UTF-16 units) and what replaces it. False keeps the text as it is.
  virtual bool shouldChangeCharactersInRange(TextField&, TextRange, const std::string& /*replacement*/) {
    return true;
  }
  // Asked before the field takes the keyboard; false keeps it from editing.
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual void textFieldDidEndEditing(TextField&) {}
};

class TextField : public View, public TextInput {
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
  // The label the application gives its return key (empty: "Done" or "return").
  std::string returnKeyTitle;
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
  // Sent when the field takes the keyboard / loses it (to another field, or resigning).
  void setEditingDidBegin(std::function<void()> action) { onBegin_ = std::move(action); }
  void setEditingDidEnd(std::function<void()> action) { onEnd_ = std::move(action); }
  // Whether the clear button shows now (while editing, with text).
  bool isClearButtonShown() const;

  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  // The field that takes typed text now, or null (also while a text view has it).
  static TextField* firstResponder();

  bool isReturnKeyEnabled() const { return !enablesReturnKeyAutomatically || !text_.empty(); }
  // Keyboard input. Typed text is appended as given (UTF-8); backspace removes the last
  // whole character. pressReturn answers whether editing ended on it.
  void insertText(const std::string& utf8) override;
  void deleteBackward() override;
  bool pressReturn() override;
  View& inputView() override { return *this; }
  ReturnKeyType inputReturnKeyType() const override { return returnKeyType; }
  std::string inputReturnKeyTitle() const override { return returnKeyTitle; }

  // A tap focuses the field.
  bool takesTouches() const override { return true; }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

 private:
  std::string text_;
  std::string placeholder_;
  TextFieldDelegate* delegate_ = nullptr;
  std::function<void()> onExit_, onBegin_, onEnd_;
  void endedEditing() override;
};

// The keyboard of the first responder; each answers false when no field takes it.
namespace keyboard {
bool typeText(const std::string& utf8);
bool deleteBackward();
bool pressReturn();
}  // namespace keyboard

}  // namespace host::uikit
