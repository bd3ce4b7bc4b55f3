#pragma once
// The text-entry overlay: while a TextBox is current, a native text field lies over the
// GL view (in a grey bar turned a quarter turn, so that it lies across the landscape
// picture); the return key stores the trimmed text in the TextBox and dismisses it.
// The runtime-side object may be used from any thread; every view step runs on the main
// thread (creation waits for it, showing, hiding and removal do not).
#include <memory>
#include <string>

#include "host/uikit/TextField.h"
#include "runtime/TextBox.h"

class TextBoxImplementationIPhone;

// The main-thread side: builds, shows, slides and removes the field.
class TextBoxDelegate : public host::uikit::TextFieldDelegate,
                        public std::enable_shared_from_this<TextBoxDelegate> {
 public:
  static constexpr double kSlideSeconds = 0.3;
  static constexpr double kBarHeight = 84;

  explicit TextBoxDelegate(TextBoxImplementationIPhone* implementation);

  void createTextField();
  void showNotify(const std::shared_ptr<host::uikit::TextField>& field);
  void hideNotify(const std::shared_ptr<host::uikit::TextField>& field);
  void viewWillAppear(host::uikit::View& container);
  void viewWillDisappear(host::uikit::View& container);
  void animationDidStop() { m_animating = false; }
  void remove(const std::shared_ptr<host::uikit::TextField>& field);
  void removeActual(const std::shared_ptr<host::uikit::TextField>& field);
  void endEditing();
  bool textFieldShouldReturn(host::uikit::TextField&) override { return true; }
  // The implementation is going: nothing may call back into it.
  void detach() { m_implementation = nullptr; }
  bool isAnimating() const { return m_animating; }
  const std::shared_ptr<host::uikit::View>& container() const { return m_container; }

 private:
  TextBoxImplementationIPhone* m_implementation;
  bool m_animating = true;
  std::shared_ptr<host::uikit::View> m_container;  // the grey bar holding the field
};

class TextBoxImplementationIPhone : public midp::TextBoxImplementation {
 public:
  explicit TextBoxImplementationIPhone(midp::TextBox* owner);
  ~TextBoxImplementationIPhone() override;

  void showNotify() override;
  void hideNotify() override;
  // Stores the field's text, without leading and trailing spaces and tabs, in the TextBox
  // and dismisses it.
  void endEditing();

  const std::shared_ptr<host::uikit::TextField>& getTextField() const { return textField; }
  void setTextField(std::shared_ptr<host::uikit::TextField> field) { textField = std::move(field); }

  // Installs the overlay as the TextBox's platform implementation.
  static void install();
  // Spaces and tabs trimmed from both ends (line breaks stay).
  static std::string trimmed(const std::string& text);
  // The overlay's width: the long side of the screen when the program was loaded.
  static double overlayWidth();

 private:
  std::shared_ptr<TextBoxDelegate> delegate;
  std::shared_ptr<host::uikit::TextField> textField;
};
