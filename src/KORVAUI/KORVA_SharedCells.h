#pragma once
// The small rows the friends and news screens share: the expanded friend request with
// accept, decline and profile, the blank row shown for an empty list and the row that
// says a list is loading.
#include <memory>
#include <string>

#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "host/uikit/ActivityIndicator.h"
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

class KORVA_TableLoadingCell : public KORVA_CommonUserCell {
 public:
  explicit KORVA_TableLoadingCell(std::string reuse = "CellTableLoading") : KORVA_CommonUserCell(std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_TableLoadingCell"; }
  // Above the row it stands for (y = minus its height), "loading" in the root's text
  // colour, the spinner turning; not the user row's set-up.
  void initialize() override;

  std::shared_ptr<host::uikit::Label> mStatusLblView;
  std::shared_ptr<host::uikit::ActivityIndicator> mActivityView;
};
