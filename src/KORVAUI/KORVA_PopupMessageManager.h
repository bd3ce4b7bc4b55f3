#pragma once
// The overlay's two shared pop-ups and their manager: the error pop-up, of which one shows
// at a time, the most urgent first (a smaller priority is more urgent), the others waiting
// hidden behind it; and the loading pop-up, of which there is at most one. The pop-ups
// frame and show themselves through the overlay root that GetKorvaUIMainViewController
// finds; without one they are made and queued, but nothing frames, shows or disables.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KORVAUI/KORVAUIViewController.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"

namespace host::cg {
class Image;
}
class KORVA_PopupErrorMessageViewController;
class KORVA_PopupResultsLoadingViewController;

// Registers the view factories of every pop-up once (the pop-ups call it themselves).
void KORVA_RegisterPopupNibs();

// The loading pop-up's cancel.
class KORVA_PopupResultsLoadingDelegate {
 public:
  virtual ~KORVA_PopupResultsLoadingDelegate() = default;
  virtual void resultsLoadingCancelled() = 0;
};

// An error pop-up's buttons: 0 the first, 1 the second, 2 the close control. The first
// button and the close control ask the two-argument form, which by default passes the
// index on to the one-argument form; the second button asks only the one-argument form.
class KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  virtual ~KORVA_PopupErrorMessageViewControllerDelegate() = default;
  virtual void errorPopupClickedButtonAtIndex(int /*index*/) {}
  virtual void errorPopupClickedButtonAtIndexPopupViewController(int index,
                                                                 KORVA_PopupErrorMessageViewController&) {
    errorPopupClickedButtonAtIndex(index);
  }
};

// The contacts-permission pop-up's two answers.
class KORVA_PopupContactsPermissionViewControllerDelegate {
 public:
  virtual ~KORVA_PopupContactsPermissionViewControllerDelegate() = default;
  virtual void continueContactsPermission() = 0;
  virtual void cancelContactsPermission() = 0;
};

class KORVA_PopupErrorMessageViewController : public KORVAUIViewController {
 public:
  static const char* getNibName() { return "KORVA_PopupErrorMessageViewController"; }
  // The view is loaded at once; the priority starts at 1.
  KORVA_PopupErrorMessageViewController();
  ~KORVA_PopupErrorMessageViewController() override;
  void loadView() override;
  void viewDidLoad() override;

  void setGenericError();
  // Lays the title out centred with the error sign before it; the message goes under both.
  void setTitle(const std::string& title);
  std::string getPopupTitle() const;
  void setMessage(const std::string& message);
  void setButton1Title(const std::string& title);
  // With a title two buttons show side by side; without, the first button alone, centred.
  void setButton2Title(const std::string& title);
  void setFrame(const host::uikit::Rect& frame);
  void hideErrorImage();
  void setButton1Img(std::shared_ptr<host::cg::Image> image);
  void button1Pressed();
  void button2Pressed();
  void dismissPopup();

  KORVA_PopupErrorMessageViewControllerDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Label> mTitleLblView, mMessageLblView;
  std::shared_ptr<host::uikit::Button> mButton1View, mButton2View;
  std::shared_ptr<host::uikit::ImageView> mErrorImgView;
  std::shared_ptr<host::uikit::View> mBGView;
  host::uikit::Rect originalRect;       // button 1's frame from the nib
  host::uikit::Rect originalFrameRect;  // the view's frame from the nib
  int mErrorPriority = 1;
  // The title fits its label down to this size before it is cut.
  static constexpr double kTitleMinimumFontSize = 11;

 private:
  void buttonPressed(int index, bool askPopupForm);
};

class KORVA_PopupResultsLoadingViewController : public KORVAUIViewController {
 public:
  KORVA_PopupResultsLoadingViewController();
  ~KORVA_PopupResultsLoadingViewController() override;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;

  // Grows the middle by d, moves the bottom and the dots down by d, then everything up by
  // d / 2 so that the pop-up stays centred.
  void moveBottomElements(int d);
  void setTitle(const std::string& title);
  void setMessage(const std::string& message);
  void cancelPressed();
  // The three dots' current images (tests): 0 grey, 1 blue, left to right.
  int animationPhase() const { return phase_; }

  KORVA_PopupResultsLoadingDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Label> mTitleLblView, mMessageLblView;
  std::shared_ptr<host::uikit::ImageView> mActivityIndicatorLeftView, mActivityIndicatorMiddleView,
      mActivityIndicatorRightView;
  std::shared_ptr<host::uikit::Button> mCancelBtn;
  std::shared_ptr<host::uikit::ImageView> mBackgroundMiddle, mBackgroundBottom;
  int mMessageTextPadding = 0;
  // One cycle of the three dots.
  static constexpr double kCycleSeconds = 1.5;

 private:
  void startAnimating();
  void stopAnimating();
  void showPhase(int phase);
  host::TimerRef dots_;
  int phase_ = 0;
  std::shared_ptr<host::cg::Image> blue_, grey_;
};

class KORVA_PopupMessageManager {
 public:
  // What an error pop-up was asked to show, and the pop-up itself.
  struct ErrorPopup {
    std::string title;
    std::optional<std::string> message;
    KORVA_PopupErrorMessageViewControllerDelegate* delegate = nullptr;  // not owned
    std::string cancelButton;
    std::optional<std::string> otherButton;
    int priority = 0;
    bool forceFullScreen = false;
    int serial = 0;
    std::shared_ptr<KORVA_PopupErrorMessageViewController> popup;
    bool hidden() const;
  };

  static KORVA_PopupMessageManager& getSharedInstance();
  static void freeSharedInstance();

  // ---- Error pop-ups ----
  void showPopupErrorMessage(const std::string& title, const std::optional<std::string>& message,
                             KORVA_PopupErrorMessageViewControllerDelegate* delegate,
                             const std::string& cancelButton, const std::optional<std::string>& otherButton,
                             int priority, bool forceFullScreen = false);
  // The same, then the pop-up at the head of the queue loses its error sign and its first
  // button takes the image (whatever the flag says).
  void showPopupErrorMessage(const std::string& title, const std::optional<std::string>& message,
                             KORVA_PopupErrorMessageViewControllerDelegate* delegate,
                             const std::string& cancelButton, const std::optional<std::string>& otherButton,
                             bool hideErrorImg, std::shared_ptr<host::cg::Image> cancelImage, int priority,
                             bool forceFullScreen = false);
  // The generic error: something went wrong, one OK button, the overlay root as delegate.
  void showPopupErrorMessage(int priority, bool forceFullScreen = false);
  // The server's own text (user info "notifyCustomServerErrorMessage" → "userMessage"),
  // priority 0.
  void queueError(const host::Notification& notification);
  // Tells the root, then drops every queued pop-up.
  void closePopupErrorMessage();
  void removeCurrentError();
  KORVA_PopupErrorMessageViewController* current() const;
  bool hasErrors() const { return !queue_.empty(); }
  // Whether a new pop-up of this priority must start hidden; when it is more urgent than
  // the one shown, that one is hidden now.
  bool prioritizePopupErrorMessage(int priority);
  void queueErrorViewController(const std::shared_ptr<KORVA_PopupErrorMessageViewController>& popup);
  void displayFirstError();
  // A button of the error pop-up shown (0 first, 1 second, 2 close), as a tap on it.
  void clickErrorPopupButton(int index);
  // Error pop-ups opened since the last reset, closed ones included (tests).
  int errorPopupsShown() const { return shownCount_; }
  // The pop-up at the head of the queue (the one shown), null when none.
  const ErrorPopup* shownErrorPopup() const { return queue_.empty() ? nullptr : &queue_.front(); }
  const std::vector<ErrorPopup>& errorQueue() const { return queue_; }

  // ---- The loading pop-up ----
  // Nothing at all while the logo is switched off; otherwise an earlier one goes first.
  void showPopupLoadingMessage(const std::string& title,
                               KORVA_PopupResultsLoadingDelegate* delegate = nullptr,
                               bool forceFullScreen = false);
  void closePopupMessage();
  // The title of the loading pop-up on display.
  const std::optional<std::string>& loadingMessage() const { return loading_; }
  const std::shared_ptr<KORVA_PopupResultsLoadingViewController>& mPopupMessageViewController() const {
    return loadingPopup_;
  }
  // The loading pop-up's cancel button, as a tap on it.
  void cancelLoadingPopup();

  void resetForTesting();

 private:
  friend class KORVA_PopupErrorMessageViewController;
  std::shared_ptr<KORVA_PopupErrorMessageViewController> makeErrorPopup(int priority, bool& hidden);
  // Puts the record into the queue by priority and shows the head.
  void insertRecord(ErrorPopup record);
  ErrorPopup* recordOf(const KORVA_PopupErrorMessageViewController* popup);

  std::optional<std::string> loading_;
  std::shared_ptr<KORVA_PopupResultsLoadingViewController> loadingPopup_;
  std::vector<ErrorPopup> queue_;
  int shownCount_ = 0;
};
