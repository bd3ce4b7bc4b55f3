#include "KORVAUI/KORVA_PopupMessageManager.h"

#include <algorithm>

#include "KORVAUI/KORVA_StringManager.h"

KORVA_PopupMessageManager& KORVA_PopupMessageManager::getSharedInstance() {
  static KORVA_PopupMessageManager instance;
  return instance;
}

void KORVA_PopupMessageManager::showPopupLoadingMessage(const std::string& text,
                                                        KORVA_PopupResultsLoadingDelegate* delegate) {
  loading_ = text;
  loadingDelegate_ = delegate;
}

void KORVA_PopupMessageManager::closePopupMessage() {
  loading_.reset();
  loadingDelegate_ = nullptr;
}

void KORVA_PopupMessageManager::showPopupErrorMessage(const std::string& title,
                                                      const std::optional<std::string>& message,
                                                      KORVA_PopupErrorMessageViewControllerDelegate* delegate,
                                                      const std::string& cancelButton,
                                                      const std::optional<std::string>& otherButton,
                                                      int priority, bool forceFullScreen) {
  ErrorPopup popup{title,       message,  delegate,        cancelButton,
                   otherButton, priority, forceFullScreen, ++shownCount_};
  // The one shown stays first; the waiting ones are ordered by priority, first come first
  // among equals.
  auto begin = queue_.empty() ? queue_.begin() : queue_.begin() + 1;
  auto at = std::find_if(begin, queue_.end(), [&](const ErrorPopup& p) { return p.priority < priority; });
  queue_.insert(at, std::move(popup));
}

void KORVA_PopupMessageManager::showPopupErrorMessage(int priority, bool forceFullScreen) {
  const KORVA_StringManager& texts = KORVA_StringManager::getSharedInstance();
  showPopupErrorMessage(texts.getStringWithKey(KorvaText::KORVA_LOGIN_SOMETHING_WENT_WRONG_STR),
                        texts.getStringWithKey(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR), nullptr,
                        texts.getStringWithKey(KorvaText::KORVA_LOGIN_OK_STR), std::nullopt, priority,
                        forceFullScreen);
}

void KORVA_PopupMessageManager::cancelLoadingPopup() {
  if (!loading_) return;
  // The pop-up leaves first; the delegate then closes it again through the manager.
  KORVA_PopupResultsLoadingDelegate* delegate = loadingDelegate_;
  loading_.reset();
  loadingDelegate_ = nullptr;
  if (delegate) delegate->resultsLoadingCancelled();
}

void KORVA_PopupMessageManager::clickErrorPopupButton(int index) {
  if (queue_.empty()) return;
  const int clicked = queue_.front().serial;
  if (auto* delegate = queue_.front().delegate) delegate->errorPopupClickedButtonAtIndex(index);
  // The pop-up goes after its answer, unless the delegate closed it already.
  auto it =
      std::find_if(queue_.begin(), queue_.end(), [&](const ErrorPopup& p) { return p.serial == clicked; });
  if (it != queue_.end()) queue_.erase(it);
}

void KORVA_PopupMessageManager::closePopupErrorMessage() {
  if (!queue_.empty()) queue_.erase(queue_.begin());
}

void KORVA_PopupMessageManager::resetForTesting() {
  closePopupMessage();
  queue_.clear();
  shownCount_ = 0;
}
