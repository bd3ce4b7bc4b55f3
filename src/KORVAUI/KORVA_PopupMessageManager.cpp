#include "KORVAUI/KORVA_PopupMessageManager.h"

#include <algorithm>

KORVA_PopupMessageManager& KORVA_PopupMessageManager::getSharedInstance() {
  static KORVA_PopupMessageManager instance;
  return instance;
}

void KORVA_PopupMessageManager::showPopupLoadingMessage(const std::string& text, const void* delegate) {
  loading_ = text;
  loadingDelegate_ = delegate;
}

void KORVA_PopupMessageManager::closePopupMessage() {
  loading_.reset();
  loadingDelegate_ = nullptr;
}

void KORVA_PopupMessageManager::showPopupErrorMessage(const std::string& title,
                                                      const std::optional<std::string>& message,
                                                      const void* delegate, const std::string& cancelButton,
                                                      const std::optional<std::string>& otherButton,
                                                      int priority, bool forceFullScreen) {
  ErrorPopup popup{title, message, delegate, cancelButton, otherButton, priority, forceFullScreen};
  // The one shown stays first; the waiting ones are ordered by priority, first come first
  // among equals.
  auto begin = queue_.empty() ? queue_.begin() : queue_.begin() + 1;
  auto at = std::find_if(begin, queue_.end(), [&](const ErrorPopup& p) { return p.priority < priority; });
  queue_.insert(at, std::move(popup));
}

void KORVA_PopupMessageManager::closePopupErrorMessage() {
  if (!queue_.empty()) queue_.erase(queue_.begin());
}

void KORVA_PopupMessageManager::resetForTesting() {
  closePopupMessage();
  queue_.clear();
}
