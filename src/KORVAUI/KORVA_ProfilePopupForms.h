#pragma once
// Least forms of the block-user and report-user pop-ups that a friend's expanded profile
// card opens (the pop-ups' own file replaces them): a panel from the nib of the class's
// name with the user's name in its title, and the answer its delegate hears.
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"

class KORVA_PopupBlockUserViewControllerDelegate {
 public:
  virtual ~KORVA_PopupBlockUserViewControllerDelegate() = default;
  virtual void blockUser() = 0;
};

class KORVA_PopupReportUserViewControllerDelegate {
 public:
  virtual ~KORVA_PopupReportUserViewControllerDelegate() = default;
  virtual void reportUserWithMessage(const std::string& message) = 0;
};

// What both pop-ups share: a title naming the user, a message, an action and a cancel.
class KORVA_ProfileUserPopupForm : public KORVAUIViewController {
 public:
  using KORVAUIViewController::KORVAUIViewController;
  void setUserName(const std::string& name);
  // Closes: its own viewWillDisappear, then the view leaves its superview.
  void close();
  virtual void actionPressed() = 0;
  std::shared_ptr<host::uikit::Label> mTitleLblView, mMessageLblView;
  std::shared_ptr<host::uikit::Button> mActionView, mCancelView;

 protected:
  virtual int titleKey() const = 0;
};

class KORVA_PopupBlockUserViewController : public KORVA_ProfileUserPopupForm {
 public:
  KORVA_PopupBlockUserViewController() : KORVA_ProfileUserPopupForm("KORVA_PopupBlockUserViewController") {}
  void actionPressed() override;
  KORVA_PopupBlockUserViewControllerDelegate* mDelegate = nullptr;  // not owned

 protected:
  int titleKey() const override;
};

class KORVA_PopupReportUserViewController : public KORVA_ProfileUserPopupForm {
 public:
  KORVA_PopupReportUserViewController() : KORVA_ProfileUserPopupForm("KORVA_PopupReportUserViewController") {}
  void actionPressed() override;
  KORVA_PopupReportUserViewControllerDelegate* mDelegate = nullptr;  // not owned
  std::string mReportText;  // the typed comment

 protected:
  int titleKey() const override;
};
