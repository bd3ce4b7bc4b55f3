#pragma once
// The overlay's small pop-ups that the screens and the root create themselves (the message
// pop-up, registration success, sign-in required, report user, block user, contacts
// permission) and the dialog shown instead of any screen while the server keeps the
// overlay switched off. Each answers its creator through a delegate it does not own (the
// creators own the pop-ups, so owning them back would keep both alive); an operation the
// delegate leaves as it is counts as not answered. A pop-up closes by telling itself it
// will disappear and taking its view off; its creator keeps it.
#include <functional>
#include <memory>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "host/foundation/NotificationCenter.h"
#include "host/uikit/ActivityIndicator.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/TextView.h"
#include "host/uikit/WebView.h"

class KORVA_PopupMessageDelegate {
 public:
  virtual ~KORVA_PopupMessageDelegate() = default;
  virtual void popupMessageClosePressed() {}
};
class KORVA_PopupRegSuccessViewControllerDelegate {
 public:
  virtual ~KORVA_PopupRegSuccessViewControllerDelegate() = default;
  virtual void regSuccessPopupDismissed() {}
};
class KORVA_PopupRequiredSignInViewControllerDelegate {
 public:
  virtual ~KORVA_PopupRequiredSignInViewControllerDelegate() = default;
  virtual void signInButtonPressed() {}
  virtual void popupDismissed() {}
};
class KORVA_PopupReportUserViewControllerDelegate {
 public:
  virtual ~KORVA_PopupReportUserViewControllerDelegate() = default;
  virtual void reportUserWithMessage(const std::string& /*message*/) {}
};
class KORVA_PopupBlockUserViewControllerDelegate {
 public:
  virtual ~KORVA_PopupBlockUserViewControllerDelegate() = default;
  virtual void blockUser() {}
};
class KORVA_HalvexDisabledDialogDelegate {
 public:
  virtual ~KORVA_HalvexDisabledDialogDelegate() = default;
  virtual void backToGamePressed() {}
};

// What the small pop-ups share: a view from the factory named like the class, a title and
// a message, and closing.
class KORVA_Popup : public KORVAUIViewController {
 public:
  using KORVAUIViewController::KORVAUIViewController;
  void loadView() override;
  void setTitle(const std::string& title);
  virtual void setMessage(const std::string& message);
  // viewWillDisappear, then the view leaves its superview; then `onClosed`, when set.
  void closePopup();
  // Told after the pop-up closed itself (its creator may let it go then).
  std::function<void()> onClosed;
  std::shared_ptr<host::uikit::Label> mTitleLblView, mMessageLblView;

 protected:
  // Sets a button's title for the normal and highlighted states.
  static void setButtonTitle(const std::shared_ptr<host::uikit::Button>& button, const std::string& title);
};

// The report, block and contacts-permission pop-ups over a tablet's overlay: the
// navigation bar shows its disabled look, and the pop-up takes the column's height.
class KORVA_ColumnPopup : public KORVA_Popup {
 public:
  using KORVA_Popup::KORVA_Popup;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
};

class KORVA_PopupMessageViewController : public KORVA_Popup {
 public:
  KORVA_PopupMessageViewController() : KORVA_Popup("KORVA_PopupMessageViewController") {}
  // Sets the text and starts the indicator.
  void setMessage(const std::string& message) override;
  void closePressed();
  KORVA_PopupMessageDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::ActivityIndicator> mActivityIndicatorView;
  std::shared_ptr<host::uikit::Button> mCloseBtnView;
};

class KORVA_PopupRegSuccessViewController : public KORVA_Popup {
 public:
  KORVA_PopupRegSuccessViewController() : KORVA_Popup("KORVA_PopupRegSuccessViewController") {}
  void viewDidLoad() override;
  void setButton1Title(const std::string& title) { setButtonTitle(mButton1View, title); }
  void button1Pressed();
  void dismissPopup();
  KORVA_PopupRegSuccessViewControllerDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Button> mButton1View, mCloseView;
};

class KORVA_PopupRequiredSignInViewController : public KORVA_Popup {
 public:
  KORVA_PopupRequiredSignInViewController() : KORVA_Popup("KORVA_PopupRequiredSignInViewController") {}
  void setButton1Title(const std::string& title) { setButtonTitle(mButton1View, title); }
  void button1Pressed();
  void dismissPopup();
  KORVA_PopupRequiredSignInViewControllerDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Button> mButton1View, mCloseView;
};

class KORVA_PopupReportUserViewController : public KORVA_ColumnPopup {
 public:
  // How far the pop-up moves up while the keyboard shows (none on a tablet's overlay).
  static constexpr double kKeyboardLift = 120;
  KORVA_PopupReportUserViewController() : KORVA_ColumnPopup("KORVA_PopupReportUserViewController") {}
  ~KORVA_PopupReportUserViewController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void setUserName(const std::string& name);
  void reportPressed();
  void cancelPressed();
  void hideKeyboard();
  void keyboardWillShow();
  void keyboardWillHide();
  KORVA_PopupReportUserViewControllerDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Button> mReportView, mCancelView, mCloseView;
  std::shared_ptr<host::uikit::TextView> mReportText;
  bool mMovedUp = false;

 private:
  double lift() const;
};

class KORVA_PopupBlockUserViewController : public KORVA_ColumnPopup {
 public:
  KORVA_PopupBlockUserViewController() : KORVA_ColumnPopup("KORVA_PopupBlockUserViewController") {}
  void viewDidLoad() override;
  void setUserName(const std::string& name);
  void blockPressed();
  void cancelPressed();
  KORVA_PopupBlockUserViewControllerDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Button> mBlockView, mCancelView, mCloseView;
};

class KORVA_PopupContactsPermissionViewController : public KORVA_ColumnPopup {
 public:
  KORVA_PopupContactsPermissionViewController()
      : KORVA_ColumnPopup("KORVA_PopupContactsPermissionViewController") {}
  void viewDidLoad() override;
  void yesPressed();
  void noPressed();
  KORVA_PopupContactsPermissionViewControllerDelegate* mDelegate = nullptr;  // not owned: the screen that asked
  std::shared_ptr<host::uikit::Button> mYesView, mNoView, mCloseView;
};

class KORVA_HalvexDisabledDialog : public KORVAUIViewController {
 public:
  // The dialog with its view loaded at once; the delegate (the overlay root) is not owned.
  static std::shared_ptr<KORVA_HalvexDisabledDialog> initFromNib(
      KORVA_HalvexDisabledDialogDelegate* delegate);
  KORVA_HalvexDisabledDialog() : KORVAUIViewController("KORVA_HalvexDisabledDialog") {}
  ~KORVA_HalvexDisabledDialog() override;
  void loadView() override;
  // Titles the button, starts observing the data manager's message and asks for it.
  void viewWillAppear(bool animated) override;
  void handleMessageReceived(const host::Notification& notification);
  void removeDataManagerObservers();
  void closingView() override;
  void resetDialogContent();
  void backToGamePressed();
  bool isObservingMessage() const { return observing_; }

  std::shared_ptr<host::uikit::WebView> mUserFeedbackText;
  std::shared_ptr<host::uikit::Button> mBackToGame;
  KORVA_HalvexDisabledDialogDelegate* mDelegate = nullptr;  // not owned

 private:
  bool observing_ = false;
};
