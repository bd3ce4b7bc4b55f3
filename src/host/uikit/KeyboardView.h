#pragma once
// The on-screen keyboard: three rows of letter keys and a row with the delete key, the
// space bar and the return key, drawn on the keyboard's grey. A tap on a key types into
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
  // The label of the return key ("return", or "Done").
  void setReturnKeyTitle(std::string title);
  bool takesTouches() const override { return true; }
  void touchEnded(Point p, bool inside) override;
  void draw(cg::Canvas& canvas) override;

  // The keys as they are laid out for the panel's bounds now, and the one under p.
  std::vector<Key> keys() const;
  const Key* keyAt(Point p, std::vector<Key>& laidOut) const;

  // The panel's height in points for the width it spans.
  static double heightForWidth(double width) { return width > 400 ? 162 : 216; }

 private:
  std::string returnTitle_ = "return";
};

}  // namespace host::uikit
