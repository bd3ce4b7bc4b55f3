/*
 * Shows one person from a friend search and passes the button presses on to mDelegate. setCellUser
 * is the main way in: it makes the cell the picture delegate of the new user, then copies name,
 * friend status and picture into the views. setIconUrl is a second route to the picture, by a
 * fetch. The fetch callback and the user's pictureDelegate both hold a raw pointer to the cell, so
 * the destructor cuts both ties.
 */
#include "KORVAUI/KORVA_FriendAddInviteCell.h"

#include <map>

#include <nlohmann/json.hpp>

#include "App/CoreEvents.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"

namespace {

// How an argument that is not text shows in the log.
std::string describeArgument(const std::any& value) {
  if (!value.has_value()) return "(null)";
  if (const auto* j = std::any_cast<nlohmann::json>(&value)) return j->dump();
  return std::string("<") + value.type().name() + ">";
}

}  // namespace

KORVA_FriendAddInviteCell::~KORVA_FriendAddInviteCell() {
  pictures_.cancel(this);
  // The user can outlive the cell, and another cell may since have become its picture delegate, so
  // the pointer is cleared only while it still names this one.
  if (cellUser_ && cellUser_->pictureDelegate == this) cellUser_->pictureDelegate = nullptr;
}

void KORVA_FriendAddInviteCell::initialize() {
  mIsSelectable = false;
  setType(0);
}

void KORVA_FriendAddInviteCell::setType(int type) {
  mType = type;
  // The pending button is hidden first, so just case 2 has to show it again. A type outside 0 to 3
  // leaves both buttons and the message hidden.
  if (mPendingBtnView) mPendingBtnView->setHidden(true);
  auto show = [](const std::shared_ptr<host::uikit::View>& v, bool on) {
    if (v) v->setHidden(!on);
  };
  switch (type) {
    case 0:
    case 1:
      show(mAddInviteBtnView, true);
      show(mMessageLblView, false);
      if (mAddInviteBtnView)
        mAddInviteBtnView->setTitle(KORVA_Text(type == 0 ? KorvaText::KORVA_FRIENDS_ADD_STR : KorvaText::KORVA_FRIENDS_INVITE_STR));
      break;
    case 2:
      show(mAddInviteBtnView, false);
      show(mMessageLblView, false);
      show(mPendingBtnView, true);
      if (mPendingBtnView) mPendingBtnView->setTitle(KORVA_Text(KorvaText::KORVA_FRIENDS_PENDING_STR));
      break;
    case 3:
      show(mAddInviteBtnView, false);
      show(mMessageLblView, true);
      setMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_ALREADY_ADDED_STR));
      break;
    default:
      show(mAddInviteBtnView, false);
      setMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_ALREADY_ADDED_STR));
      show(mMessageLblView, false);
      break;
  }
}

void KORVA_FriendAddInviteCell::setName(const std::string& name) {
  if (mUserNameLblView) mUserNameLblView->setText(name);
}

void KORVA_FriendAddInviteCell::setMessage(const std::string& message) {
  if (mMessageLblView) mMessageLblView->setText(message);
}

void KORVA_FriendAddInviteCell::setIconUrl(const std::any& url) {
  std::string address;
  // any_cast matches the exact type: a string literal stored as const char* counts as non-text
  // here, is logged and leaves the picture alone.
  if (const auto* s = std::any_cast<std::string>(&url)) {
    address = *s;
  } else {
    DebugLog("FriendAddInviteCell setting iconURL to NON-string!");
    DebugLog("urlStr:(" + describeArgument(url) + ")");
    const auto* j = std::any_cast<nlohmann::json>(&url);
    if (!j || !j->is_object() || !j->contains("url") || !(*j)["url"].is_string()) return;
    DebugLog("FriendAddInviteCell urlStr is dictionary with key \"url\". Setting iconUrl to value of \"url\".");
    address = (*j)["url"].get<std::string>();
  }
  pictures_.fetch(address, this, weak_from_this(), [this](const PictureInfo& info) {
    if (info.image && mIconImgView) mIconImgView->setImage(info.image);
  });
}

void KORVA_FriendAddInviteCell::setCellUser(const std::shared_ptr<KORVA_SocialUserSearchResult>& user) {
  std::shared_ptr<KORVA_SocialUserSearchResult> old = cellUser_;
  if (old && old->pictureDelegate == this) old->pictureDelegate = nullptr;
  cellUser_ = user;
  // A null user leaves name, type and picture as they were.
  if (!cellUser_) return;
  cellUser_->pictureDelegate = this;
  setName(cellUser_->mDisplayName.value_or(""));
  setType(cellUser_->mFriendStatus);
  if (mIconImgView) mIconImgView->setImage(cellUser_->mPicture());
}

void KORVA_FriendAddInviteCell::userDidChangePicture(KORVA_SocialUserSearchResult& result) {
  // The result is not compared with cellUser_; this relies on setCellUser having withdrawn from
  // the previous user.
  if (mIconImgView) mIconImgView->setImage(result.mPicture());
  setNeedsDisplay();
}

void KORVA_FriendAddInviteCell::addInviteBtnPressed() {
  if (!mDelegate) return;
  // Types other than 0 and 1 have no action, so a press then reports nothing.
  if (mType == 0)
    mDelegate->addFriend(mIndexPath, cellUser_);
  else if (mType == 1)
    mDelegate->inviteFriend(mIndexPath, cellUser_);
}

void KORVA_FriendAddInviteCell::errorPopupClickedButtonAtIndex(int index) {
  if (index == 1 && mDelegate) mDelegate->addFriend(mIndexPath, cellUser_);
  KORVA_PopupMessageManager::getSharedInstance().closePopupErrorMessage();
}
