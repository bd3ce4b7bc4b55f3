#pragma once
// The on-screen keyboard as a picture: three rows of letter keys and a row with the
// space bar and the return key, drawn on the keyboard's grey. Its keys take no taps
// (typing comes from the window's keyboard and input scripts), but the panel stops
// touches from reaching what lies behind it.
#include <string>

#include "host/uikit/View.h"

namespace host::uikit {

class KeyboardView : public View {
 public:
  explicit KeyboardView(Rect frame = {});
  // The label of the return key ("return", or "Done").
  void setReturnKeyTitle(std::string title);
  bool takesTouches() const override { return true; }
  void draw(cg::Canvas& canvas) override;

  // The panel's height in points for the width it spans.
  static double heightForWidth(double width) { return width > 400 ? 162 : 216; }

 private:
  std::string returnTitle_ = "return";
};

}  // namespace host::uikit
