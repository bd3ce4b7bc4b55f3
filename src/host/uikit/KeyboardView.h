#pragma once
// The on-screen keyboard: three rows of letter keys and a row with the delete key, the
// space bar and the return key, drawn on the keyboard's grey. The letters stand as the
// keyboard of the device's language has them (AZERTY in French, QWERTY otherwise). A tap on a key types into
// the input that holds the keyboard, as the window's keyboard and input scripts do; the
// panel stops touches from reaching what lies behind it.
#include <string>
#include <vector>

#include "host/uikit/View.h"

namespace host::uikit {

class KeyboardView : public View {
 public:
  enum class KeyKind { Letter, Delete, Space, Return };
  struct Key {
    KeyKind kind;
    char letter;  // the capital shown on a letter key, else 0
    Rect frame;   // in the panel's own space
  };

  explicit KeyboardView(Rect frame = {});
  // The keyboard of a language ("fr", "fr-CA", "en-US"...): its letter rows and the
  // return key's own titles. A new keyboard takes the device's first language.
  void setLanguage(const std::string& language);
  const std::string& language() const { return language_; }
  // The label of the return key ("return", or "Done", in the keyboard's language).
  void setReturnKeyTitle(std::string title);
  std::string returnTitle(bool done) const;
  bool takesTouches() const override { return true; }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

  // The keys as they are laid out for the panel's bounds now, and the one under p.
  std::vector<Key> keys() const;
  const Key* keyAt(Point p, std::vector<Key>& laidOut) const;

  // The panel's height in points for the width it spans.
  static double heightForWidth(double width) { return width > 400 ? 162 : 216; }

 private:
  std::string language_;
  const char* const* rows_ = nullptr;
  std::string returnTitle_ = "return";
};

// The first of the device's languages (its locale's when it lists none).
std::string deviceKeyboardLanguage();

}  // namespace host::uikit
