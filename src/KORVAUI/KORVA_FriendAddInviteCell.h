#pragma once
// One friend-search result: its picture and name with an add, invite, pending or
// already-added state.
#include <any>
#include <memory>
#include <string>

#include "KORVAUI/KORVA_PictureRequest.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_SocialUserSearchResult.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "host/uikit/Button.h"

class KORVA_FriendAddInviteCell : public KORVA_TableViewCell,
                                  public KORVA_SocialUserSearchResultPictureDelegate,
                                  public KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  ~KORVA_FriendAddInviteCell() override;
  static std::string getNibName() { return "KORVA_FriendAddInviteCell"; }
  void initialize() override;
  // 0 add, 1 invite, 2 pending, 3 already a friend, any other nothing to do.
  void setType(int type);
  int type() const { return mType; }
  void setName(const std::string& name);
  void setMessage(const std::string& message);
  // A text address, or a record holding one under "url"; anything else is logged and
  // leaves the picture as it is.
  void setIconUrl(const std::any& url);
  void setCellUser(const std::shared_ptr<KORVA_SocialUserSearchResult>& user);
  const std::shared_ptr<KORVA_SocialUserSearchResult>& cellUser() const { return cellUser_; }
  void userDidChangePicture(KORVA_SocialUserSearchResult& result) override;
  void addInviteBtnPressed();
  // The error pop-up's answer: its second button adds the friend; it closes in any case.
  void errorPopupClickedButtonAtIndex(int index) override;

  std::shared_ptr<host::uikit::ImageView> mIconImgView;
  std::shared_ptr<host::uikit::Label> mUserNameLblView, mMessageLblView;
  std::shared_ptr<host::uikit::Button> mAddInviteBtnView, mPendingBtnView;

 private:
  int mType = 0;
  std::shared_ptr<KORVA_SocialUserSearchResult> cellUser_;
  KORVA_PictureRequest pictures_;
};
