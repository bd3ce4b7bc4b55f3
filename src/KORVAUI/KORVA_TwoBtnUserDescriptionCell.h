#pragma once
// A user row with a name, a message and two buttons, and the challenge row built on it.
#include <memory>
#include <string>

#include "KORVAUI/KORVA_TableViewCell.h"
#include "host/uikit/Button.h"

class KORVA_TwoBtnUserDescriptionCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  // The name label takes the text's width; the message and decoration labels after it
  // keep their gap to it (the message narrowing by what it moves).
  void setUserName(const std::string& name);
  void setMessage(const std::string& message);
  void setFirstBtnTitle(const std::string& title);
  void setSecondBtnTitle(const std::string& title);
  virtual void firstBtnPressed() {}
  virtual void secondBtnPressed() {}
  // The close button, and the answers of the block-user and report-user pop-ups: each
  // tells the delegate with the cell's row.
  void closeBtnPressed();
  void blockUser();
  void reportUserWithMessage(const std::string& message);

  std::shared_ptr<host::uikit::ImageView> mIconImgView;
  std::shared_ptr<host::uikit::Label> mNameLblView, mMessageLblView, mDecorationLblView;
  std::shared_ptr<host::uikit::Button> mFirstBtnView, mSecondBtnView, mCloseBtnView;
};

class KORVA_FriendChallengeAcceptCell : public KORVA_TwoBtnUserDescriptionCell {
 public:
  using KORVA_TwoBtnUserDescriptionCell::KORVA_TwoBtnUserDescriptionCell;
  static std::string getNibName() { return "KORVA_FriendChallengeAcceptCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  // "Get it" on the first button for a game the user lacks, else "Accept".
  void showGetIt(bool getIt);
  void firstBtnPressed() override;
  void secondBtnPressed() override;
};
