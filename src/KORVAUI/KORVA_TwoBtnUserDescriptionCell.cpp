/*
 * Fills a user row and passes its taps to the delegate. Each setter checks for its view and each
 * call out checks for a delegate, so a row without them does nothing there. The base row handles
 * texts, layout and the close, block and report answers; the challenge row titles the two buttons
 * and sends their presses on with the row's index path.
 */
#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"

#include <cmath>

using host::uikit::Rect;

void KORVA_TwoBtnUserDescriptionCell::setUserName(const std::string& name) {
  if (!mNameLblView) return;
  const Rect before = mNameLblView->frame();
  const double oldMessageX = mMessageLblView ? mMessageLblView->frame().x : 0;
  // Taken before the name's frame changes. With the name at x 10, 50 wide, and the message at x
  // 70.6, gap is 10; a new width of 80.4 then gives a delta of 29 (29.8 cut), and the message
  // moves to 99.6.
  const double gap = std::trunc(oldMessageX - (before.x + before.width));
  mNameLblView->setText(name);
  host::cg::TextStyle oneLine = mNameLblView->style();
  oneLine.numberOfLines = 1;
  const double width = host::cg::measureText(name, oneLine, 0).width;
  mNameLblView->setFrame({before.x, before.y, width, before.height});
  if (!mMessageLblView) return;
  const double delta = std::trunc(gap + before.x + width - oldMessageX);
  Rect m = mMessageLblView->frame();
  // A shorter name makes delta negative: the message moves left and widens, its right edge staying
  // put.
  m.x += delta;
  m.width -= delta;
  mMessageLblView->setFrame(m);
  if (mDecorationLblView) korvanib::setX(mDecorationLblView, mDecorationLblView->frame().x + delta);
}

void KORVA_TwoBtnUserDescriptionCell::closeBtnPressed() {
  if (mDelegate) mDelegate->twoBtnCellClosed(mIndexPath);
}

void KORVA_TwoBtnUserDescriptionCell::blockUser() {
  if (mDelegate) mDelegate->blockUserAtIndex(mIndexPath);
}

void KORVA_TwoBtnUserDescriptionCell::reportUserWithMessage(const std::string& message) {
  if (mDelegate) mDelegate->reportUserAtIndex(mIndexPath, message);
}

void KORVA_TwoBtnUserDescriptionCell::setMessage(const std::string& message) {
  if (mMessageLblView) mMessageLblView->setText(message);
}

void KORVA_TwoBtnUserDescriptionCell::setFirstBtnTitle(const std::string& title) {
  if (mFirstBtnView) mFirstBtnView->setTitle(title);
}

void KORVA_TwoBtnUserDescriptionCell::setSecondBtnTitle(const std::string& title) {
  if (mSecondBtnView) mSecondBtnView->setTitle(title);
}

void KORVA_FriendChallengeAcceptCell::initialize() {
  KORVA_TwoBtnUserDescriptionCell::initialize();
  setFirstBtnTitle(KORVA_Text(KorvaText::KORVA_NEWS_ACCEPT_STR));
  setSecondBtnTitle(KORVA_Text(KorvaText::KORVA_NEWS_IGNORE_STR));
}

// Only the second title is set again; the first keeps what showGetIt last chose.
void KORVA_FriendChallengeAcceptCell::viewWillAppear(bool) { setSecondBtnTitle(KORVA_Text(KorvaText::KORVA_NEWS_IGNORE_STR)); }

void KORVA_FriendChallengeAcceptCell::showGetIt(bool getIt) {
  setFirstBtnTitle(KORVA_Text(getIt ? KorvaText::KORVA_NEWS_GET_IT_STR : KorvaText::KORVA_NEWS_ACCEPT_STR));
}

void KORVA_FriendChallengeAcceptCell::firstBtnPressed() {
  if (mDelegate) mDelegate->launchFriendChallenge(mIndexPath);
}

void KORVA_FriendChallengeAcceptCell::secondBtnPressed() {
  if (mDelegate) mDelegate->ignoreFriendChallenge(mIndexPath);
}
