#pragma once
// The overlay root's own pop-ups in their least forms: a panel with a title, a message
// and a first button whose taps reach the delegate; and the dialog shown instead of any
// screen while the overlay is switched off. The full pop-ups replace them.
#include <functional>
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"

class KORVA_RootPopup : public KORVAUIViewController {
 public:
  void loadView() override;
  void setTitle(const std::string& title);
  void setMessage(const std::string& message);
  void setFirstButtonTitle(const std::string& title);
  // What the first button and the close button run (the delegate's operations).
  std::function<void()> onFirstButton, onDismiss;
  std::shared_ptr<host::uikit::Label> mTitleLbl, mMessageLbl;
  std::shared_ptr<host::uikit::Button> mButton1, mCloseBtn;
};

class KORVA_PopupRequiredSignInViewController : public KORVA_RootPopup {};
class KORVA_PopupRegSuccessViewController : public KORVA_RootPopup {};
class KORVA_PopupContactsPermissionViewController : public KORVA_RootPopup {
 public:
  KORVA_PopupContactsPermissionViewControllerDelegate* mDelegate = nullptr;  // not owned: the screen that asked
};

class KORVA_HalvexDisabledDialog : public KORVAUIViewController {
 public:
  // Made with the root as its delegate: the back-to-game button runs the action.
  static std::shared_ptr<KORVA_HalvexDisabledDialog> initFromNib(std::function<void()> backToGame);
  void loadView() override;
  void resetDialogContent();
  std::function<void()> backToGamePressed;
  std::shared_ptr<host::uikit::Label> mMessageLbl;
  int contentResets = 0;
};
