#pragma once
// A label with a thin line under its text, in the text colour, 3 points above its
// bottom (a link-like button).
#include "host/uikit/Label.h"

class UnderlinedLabel : public host::uikit::Label {
 public:
  using Label::Label;
  void draw(host::cg::Canvas& canvas) override;
};
