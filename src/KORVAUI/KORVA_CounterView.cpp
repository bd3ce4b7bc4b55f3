/*
 * Loads the number badge from its nib and sets its count and colour, hiding picture and label
 * together when the count is below 1.
 */
#include "KORVAUI/KORVA_CounterView.h"

#include "KORVAUI/KORVAUIViewController.h"
#include "host/graphics2d/Png.h"

std::shared_ptr<KORVA_CounterView> KORVA_CounterView::counterViewFromNib() {
  return host::uikit::firstNibObject<KORVA_CounterView>(KORVA_LoadNib("KORVA_CounterView", nullptr));
}

void KORVA_CounterView::setLblValue(int value) {
  const bool hide = value < 1;
  if (mCounterImg) mCounterImg->setHidden(hide);
  if (mCounterLbl) {
    mCounterLbl->setHidden(hide);
    mCounterLbl->setText(std::to_string(value));
  }
}

// Changes the picture alone; whether the badge is hidden stays as setLblValue left it.
void KORVA_CounterView::hilightNumberCounter(bool highlight) {
  if (mCounterImg)
    mCounterImg->setImage(host::cg::loadNamedImage(highlight ? "number_count_placeholder_orange.png"
                                                             : "number_count_placeholder.png"));
}
