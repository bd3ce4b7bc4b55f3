#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"


void KORVA_TwoBtnUserDescriptionCell::setUserName(const std::string& name) {
  if (mNameLblView) mNameLblView->setText(name);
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
