#pragma once
// The text-entry screen: while current on the Display it shows a native text field over the
// game and collects one line of text. The showing and hiding are the platform
// implementation's, made by the factory that the text-entry overlay installs.
#include <atomic>
#include <cstdint>

#include "runtime/Displayable.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

class Display;
class TextBox;

class TextBoxImplementation {
 public:
  explicit TextBoxImplementation(TextBox* owner) : owner_(owner) {}
  virtual ~TextBoxImplementation() = default;
  TextBoxImplementation(const TextBoxImplementation&) = delete;
  TextBoxImplementation& operator=(const TextBoxImplementation&) = delete;

  virtual void showNotify() = 0;
  virtual void hideNotify() = 0;

  TextBox* getOwner() const { return owner_; }

  // Makes the platform object for a new text box; installed by the text-entry overlay.
  using Factory = TextBoxImplementation* (*)(TextBox* owner);
  static void setFactory(Factory factory);
  static TextBoxImplementation* create(TextBox* owner);

 private:
  TextBox* owner_;  // plain pointer: the text box owns this object
};

class TextBox : public Displayable {
 public:
  // inputFlags bits read by the overlay.
  static constexpr int32_t INPUT_SECURE = 1;
  static constexpr int32_t INPUT_EMAIL = 2;
  static constexpr int32_t INPUT_RETURN_ON_EMPTY = 4;

  TextBox(String* title, String* text, int32_t maxSize, int32_t constraints, int32_t inputFlags);
  ~TextBox() override;

  Class* getClass() override { return nullptr; }

  void showNotify() override;
  void hideNotify() override;

  String* getTitle() const { return title_.get(); }
  String* getString() const { return text_.get(); }
  int32_t getMaxSize() const { return maxSize_; }
  int32_t getConstraints() const { return constraints_; }
  int32_t getInputFlags() const { return inputFlags_; }
  void setTitle(String* title) { title_ = title; }
  void setString(String* text) { text_ = text; }
  void setMaxSize(int32_t maxSize) { maxSize_ = maxSize; }
  void setConstraints(int32_t constraints) { constraints_ = constraints; }
  void setInputFlags(int32_t inputFlags) { inputFlags_ = inputFlags; }

  // Remembers d's current screen and makes the text box current on d.
  void show(Display* d);
  // Makes the remembered screen current again on the text box's display; nothing while
  // the text box is on no display. Either way the box counts as dismissed after it.
  void dismiss();
  // Set once dismiss has ended: a caller waiting on another thread may then read the text
  // and let go of the box, which the dismissing thread no longer touches.
  bool isDismissed() const { return dismissed_.load(); }

  TextBoxImplementation* getImplementation() const { return implementation_; }

 private:
  ReferenceCountedPointer<String> title_;
  ReferenceCountedPointer<String> text_;
  int32_t maxSize_ = 0;
  int32_t constraints_ = 0;
  int32_t inputFlags_ = 0;
  TextBoxImplementation* implementation_ = nullptr;
  ReferenceCountedPointer<Displayable> previous_;
  std::atomic<bool> dismissed_{false};
};

}  // namespace midp
