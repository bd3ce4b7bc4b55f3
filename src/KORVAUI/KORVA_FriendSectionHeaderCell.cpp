/*
 * Fills a section header in which a counter and a network icon exclude each other: setCounterValue
 * and setIconImg each show one and hide the other, so the last call decides which is seen.
 */
#include "KORVAUI/KORVA_FriendSectionHeaderCell.h"

#include <numbers>

#include "host/graphics2d/Png.h"

const char* KORVA_FriendSectionHeaderCell::networkIconName(int network) {
  // The position is the network number, so the order must stay.
  static const char* const names[] = {"icon_mini_contact.png", "icon_mini_korva.png", "icon_mini_facebook.png",
                                      "btn_gmail.png", "icon_mini_twitter.png"};
  return network >= 0 && network < 5 ? names[network] : nullptr;
}

void KORVA_FriendSectionHeaderCell::setTitle(const std::string& title) {
  if (mTitleLblView) mTitleLblView->setText(title);
}

void KORVA_FriendSectionHeaderCell::setCounterValue(int value) {
  if (mCounterView) mCounterView->setHidden(false);
  if (mIconImgView) mIconImgView->setHidden(true);
  if (mCounterView) mCounterView->setLblValue(value);
}

void KORVA_FriendSectionHeaderCell::setIconImg(int network) {
  if (mCounterView) mCounterView->setHidden(true);
  if (!mIconImgView) return;
  mIconImgView->setHidden(false);
  // An unknown network, such as 5 or -1, gives no name: the image view is shown with whatever
  // picture it held before.
  if (const char* name = networkIconName(network)) mIconImgView->setImage(host::cg::loadNamedImage(name));
}

void KORVA_FriendSectionHeaderCell::setIsCollapsed(bool collapsed) {
  if (mArrowImgView)
    mArrowImgView->setTransform(collapsed ? host::uikit::AffineTransform::rotation(-std::numbers::pi / 2)
                                          : host::uikit::AffineTransform::identity());
}
