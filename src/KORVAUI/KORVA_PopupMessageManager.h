#pragma once
// The overlay's pop-ups: one loading pop-up at a time, and error pop-ups queued and shown
// one at a time, the highest priority first. Until the pop-up views are built the manager
// keeps the queue for its owner to show.
#include <optional>
#include <string>
#include <vector>

// The loading pop-up's cancel.
class KORVA_PopupResultsLoadingDelegate {
 public:
  virtual ~KORVA_PopupResultsLoadingDelegate() = default;
  virtual void resultsLoadingCancelled() = 0;
};

// An error pop-up's buttons: 0 the first, 1 the second, 2 the close control.
class KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  virtual ~KORVA_PopupErrorMessageViewControllerDelegate() = default;
  virtual void errorPopupClickedButtonAtIndex(int /*index*/) {}
};

// The contacts-permission pop-up's two answers.
class KORVA_PopupContactsPermissionViewControllerDelegate {
 public:
  virtual ~KORVA_PopupContactsPermissionViewControllerDelegate() = default;
  virtual void continueContactsPermission() = 0;
  virtual void cancelContactsPermission() = 0;
};

class KORVA_PopupMessageManager {
 public:
  struct ErrorPopup {
    std::string title;
    std::optional<std::string> message;
    KORVA_PopupErrorMessageViewControllerDelegate* delegate = nullptr;  // not owned
    std::string cancelButton;
    std::optional<std::string> otherButton;
    int priority = 0;
    bool forceFullScreen = false;
    int serial = 0;
  };

  static KORVA_PopupMessageManager& getSharedInstance();

  void showPopupLoadingMessage(const std::string& text,
                               KORVA_PopupResultsLoadingDelegate* delegate = nullptr);
  void closePopupMessage();
  const std::optional<std::string>& loadingMessage() const { return loading_; }
  // The loading pop-up's cancel button: the pop-up goes and its delegate hears it.
  void cancelLoadingPopup();

  void showPopupErrorMessage(const std::string& title, const std::optional<std::string>& message,
                             KORVA_PopupErrorMessageViewControllerDelegate* delegate,
                             const std::string& cancelButton, const std::optional<std::string>& otherButton,
                             int priority, bool forceFullScreen = false);
  // The generic error: something went wrong, one OK button, no delegate.
  void showPopupErrorMessage(int priority, bool forceFullScreen = false);
  // A button of the error pop-up shown (0 first, 1 second, 2 close): its delegate hears
  // the index, then the pop-up goes.
  void clickErrorPopupButton(int index);
  // Closes the error pop-up shown; the next in the queue shows.
  void closePopupErrorMessage();
  // Error pop-ups opened since the last reset, closed ones included (tests).
  int errorPopupsShown() const { return shownCount_; }
  // The pop-up shown (the first of the queue), null when none.
  const ErrorPopup* shownErrorPopup() const { return queue_.empty() ? nullptr : &queue_.front(); }
  const std::vector<ErrorPopup>& errorQueue() const { return queue_; }

  void resetForTesting();

 private:
  std::optional<std::string> loading_;
  KORVA_PopupResultsLoadingDelegate* loadingDelegate_ = nullptr;  // not owned
  std::vector<ErrorPopup> queue_;
  int shownCount_ = 0;
};
