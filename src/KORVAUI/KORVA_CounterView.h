#pragma once
// A round number badge (a background picture and a label) that hides itself at zero;
// orange when highlighted.
#include <memory>

#include "host/uikit/Label.h"

class KORVA_CounterView : public host::uikit::View {
 public:
  explicit KORVA_CounterView(host::uikit::Rect frame = {}) : View(frame) {}
  // The first badge of the nib "KORVA_CounterView", or null.
  static std::shared_ptr<KORVA_CounterView> counterViewFromNib();
  // Below 1 hides the badge; the label shows the number in any case.
  void setLblValue(int value);
  void hilightNumberCounter(bool highlight);

  std::shared_ptr<host::uikit::ImageView> mCounterImg;
  std::shared_ptr<host::uikit::Label> mCounterLbl;
};
