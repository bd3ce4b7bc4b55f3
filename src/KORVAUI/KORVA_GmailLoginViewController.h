#pragma once
// The small form in which the user types a Gmail account and password for the contacts
// search: it completes the account name, moves out of the keyboard's way and hands the
// two texts, or the cancellation, to its delegate. It neither keeps nor logs the password.
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/TextField.h"

class KORVA_GmailLoginDelegate {
 public:
  virtual ~KORVA_GmailLoginDelegate() = default;
  virtual void gmailLoginCancelSelected() {}
  // False for a delegate that does not take the texts: done then only hides the keyboard.
  virtual bool respondsToGmailLoginDone() const { return true; }
  virtual void gmailLoginDoneSelected(const std::string& userName, const std::string& password) = 0;
};

class KORVA_GmailLoginViewController : public KORVAUIViewController, public host::uikit::TextFieldDelegate {
 public:
  // The at sign and Gmail's mail domain.
  static constexpr const char* kGmailSuffix = "@gmail.com";
  // The name as typed, with the suffix added when it is 4 or more characters long and
  // holds no suffix yet.
  static std::string completedAccountName(const std::string& typed);
  static constexpr double kRaise = 55;

  KORVA_GmailLoginViewController() : KORVAUIViewController("KORVA_GoogleLoginViewController") {}
  ~KORVA_GmailLoginViewController() override;
  void viewDidLoad() override;
  void setMessage(const std::string& message);
  void cancelPressed();
  void donePressed();
  void hideKeyBoard();
  bool textFieldShouldBeginEditing(host::uikit::TextField& field) override;
  bool textFieldShouldReturn(host::uikit::TextField& field) override;
  void moveUp(bool force);
  void moveDown(bool force);
  bool isRaised() const { return mViewMovedUp; }

  std::shared_ptr<KORVA_GmailLoginDelegate> delegate;
  std::shared_ptr<host::uikit::Label> mMessageLblView, mUsernameLblView, mPasswordLblView;
  std::shared_ptr<host::uikit::TextField> mUsernameTxfView, mPasswordTxfView;
  std::shared_ptr<host::uikit::Button> mCancelBtnView, mDoneBtnView;

 private:
  bool mViewMovedUp = false;
};
