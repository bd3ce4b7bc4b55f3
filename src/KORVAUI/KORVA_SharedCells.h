#pragma once
// The small rows the friends and news screens share: the expanded friend request with
// accept, decline and profile, and the blank row shown for an empty list.
#include <memory>
#include <string>

#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"

class KORVA_FriendReqAcceptCell : public KORVA_TwoBtnUserDescriptionCell,
                                  public KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  explicit KORVA_FriendReqAcceptCell(std::string reuse = "CellFriendReqAcceptCell")
      : KORVA_TwoBtnUserDescriptionCell(std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_FriendReqAcceptCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void firstBtnPressed() override;
  void secondBtnPressed() override;
  void profilePressed();
  // The second button accepts; every button closes the pop-up.
  void errorPopupClickedButtonAtIndex(int index) override;

  std::shared_ptr<host::uikit::Button> mProfileButton;
};

class KORVA_FriendsBlankCell : public KORVA_TableViewCell {
 public:
  explicit KORVA_FriendsBlankCell(std::string reuse = "CellFriendsBlank")
      : KORVA_TableViewCell(std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_FriendsBlankCell"; }
  // Nothing: the row never highlights.
  void initialize() override {}
  void goPressed();
  // Hides the go button; the name and description then end 10 points before the edge.
  void hideGoButton();

  std::shared_ptr<host::uikit::Button> mGoBtnView;
  std::shared_ptr<host::uikit::Label> mNameLblView, mNameLongLblView, mDescriptionLblView;
  std::shared_ptr<host::uikit::ImageView> mImageView;
};
