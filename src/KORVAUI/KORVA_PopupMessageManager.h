#pragma once
// The overlay's pop-ups: one loading pop-up at a time, and error pop-ups queued and shown
// one at a time, the highest priority first. Until the pop-up views are built the manager
// keeps the queue for its owner to show.
#include <optional>
#include <string>
#include <vector>

class KORVA_PopupMessageManager {
 public:
  struct ErrorPopup {
    std::string title;
    std::optional<std::string> message;
    const void* delegate = nullptr;
    std::string cancelButton;
    std::optional<std::string> otherButton;
    int priority = 0;
    bool forceFullScreen = false;
  };

  static KORVA_PopupMessageManager& getSharedInstance();

  void showPopupLoadingMessage(const std::string& text, const void* delegate);
  void closePopupMessage();
  const std::optional<std::string>& loadingMessage() const { return loading_; }

  void showPopupErrorMessage(const std::string& title, const std::optional<std::string>& message,
                             const void* delegate, const std::string& cancelButton,
                             const std::optional<std::string>& otherButton, int priority,
                             bool forceFullScreen = false);
  // Closes the error pop-up shown; the next in the queue shows.
  void closePopupErrorMessage();
  // The pop-up shown (the first of the queue), null when none.
  const ErrorPopup* shownErrorPopup() const { return queue_.empty() ? nullptr : &queue_.front(); }
  const std::vector<ErrorPopup>& errorQueue() const { return queue_; }

  void resetForTesting();

 private:
  std::optional<std::string> loading_;
  const void* loadingDelegate_ = nullptr;
  std::vector<ErrorPopup> queue_;
};
