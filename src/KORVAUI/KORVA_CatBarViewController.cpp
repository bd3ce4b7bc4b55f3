/*
 * Drives the category bar: it fills in the titles, passes taps to the delegate and shows which
 * category is current. A tap does not move the highlight by itself; that changes only through
 * selectCat, so whoever handles the tap has to call it. Outlets are checked before use because a
 * layout may leave some unbound. The mirrored layout relies on positions recorded in viewDidLoad,
 * so the view must be loaded before flipNavImage is called.
 */
#include "KORVAUI/KORVA_CatBarViewController.h"

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"


void KORVA_CatBarViewController::viewDidLoad() {
  setTitles();
  if (mNewsBadgeCounter) mNewsBadgeCounter->hilightNumberCounter(false);
  // One arrow and one button stand for their whole column: flipNavImage places the other arrows
  // and buttons from these two values, so they must be read before anything is moved.
  if (mProfileImgView) arrowImgXPos = float(mProfileImgView->frame().x);
  if (mNewsBtnView) buttonsXPos = float(mNewsBtnView->frame().x);
  setNewsBadgeCounter(0);
}

// Fetching the titles again at each appearance picks up strings that changed since the view was
// loaded.
void KORVA_CatBarViewController::viewWillAppear(bool) { setTitles(); }

void KORVA_CatBarViewController::setTitles() {
  const KORVA_StringManager& texts = KORVA_StringManager::getSharedInstance();
  if (mNewsBtnView) mNewsBtnView->setTitle(texts.getStringWithKey(KorvaText::KORVA_CAT_NEWS_STR));
  if (mFriendsBtnView) mFriendsBtnView->setTitle(texts.getStringWithKey(KorvaText::KORVA_CAT_FRIENDS_STR));
  if (mProfileBtnView) mProfileBtnView->setTitle(texts.getStringWithKey(KorvaText::KORVA_CAT_PROFILE_STR));
  if (mCloseImgView) mCloseImgView->setTitle(texts.getStringWithKey(KorvaText::KORVA_RETURN_EXIT_STR) + "  ");
}

void KORVA_CatBarViewController::newsFeedPressed() {
  if (mDelegate) mDelegate->goToNewsFeed();
}
void KORVA_CatBarViewController::friendsPressed() {
  if (mDelegate) mDelegate->goToFriends();
}
void KORVA_CatBarViewController::profilePressed() {
  if (mDelegate) mDelegate->goToProfile();
}
void KORVA_CatBarViewController::logoPressed() {
  if (mDelegate) mDelegate->logoPressed();
}

// Each outlet is compared with the category separately, so choosing one clears the others in the
// same pass, and a value such as 0 clears them all.
void KORVA_CatBarViewController::selectCat(int category) {
  mHighlightedCat = category;
  if (mNewsImgView) mNewsImgView->setHighlighted(category == 1);
  if (mFriendsImgView) mFriendsImgView->setHighlighted(category == 2);
  if (mProfileImgView) mProfileImgView->setHighlighted(category == 3);
  if (mNewsBtnView) mNewsBtnView->setSelected(category == 1);
  if (mFriendsBtnView) mFriendsBtnView->setSelected(category == 2);
  if (mProfileBtnView) mProfileBtnView->setSelected(category == 3);
  if (mNewsBadgeCounter) mNewsBadgeCounter->hilightNumberCounter(category == 1);
}

void KORVA_CatBarViewController::setNewsBadgeCounter(int count) {
  if (mNewsBadgeCounter) mNewsBadgeCounter->setLblValue(count);
}

void KORVA_CatBarViewController::flipNavImage(bool flip) {
  if (flip) {
    if (mNavImgView) mNavImgView->setTransform(host::uikit::AffineTransform::scale(-1, 1));
    // Offsets are added to the recorded positions and not to the current frames, so flipping twice
    // does not shift anything further. With buttonsXPos at 10, news and friends go to 12, the
    // badge to 27, and profile and close to 14.
    korvanib::setX(mProfileImgView, arrowImgXPos + 1);
    korvanib::setX(mNewsImgView, arrowImgXPos + 1);
    korvanib::setX(mFriendsImgView, arrowImgXPos + 1);
    korvanib::setX(mNewsBtnView, buttonsXPos + 2);
    korvanib::setX(mFriendsBtnView, buttonsXPos + 2);
    korvanib::setX(mNewsBadgeCounter, buttonsXPos + 2 + 15);
    korvanib::setX(mProfileBtnView, buttonsXPos + 4);
    korvanib::setX(mCloseImgView, buttonsXPos + 4);
  } else {
    if (mNavImgView) mNavImgView->setTransform(host::uikit::AffineTransform::scale(1, 1));
    korvanib::setX(mNewsBadgeCounter, buttonsXPos + 15);
  }
}

// The default string is returned before the first selectCat and after one with a category outside
// 1 to 3, as no button is selected then.
std::string KORVA_CatBarViewController::getCurrCatString() const {
  if (mNewsBtnView && mNewsBtnView->isSelected()) return "Newsfeed";
  if (mFriendsBtnView && mFriendsBtnView->isSelected()) return "Friends";
  if (mProfileBtnView && mProfileBtnView->isSelected()) return "Profile";
  return "Default At Entrance";
}
