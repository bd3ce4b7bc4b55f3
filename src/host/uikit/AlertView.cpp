#include "host/uikit/AlertView.h"

#include <algorithm>

#include "host/foundation/Log.h"

namespace host::uikit {
namespace {
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
  static std::vector<std::shared_ptr<AlertView>> alerts;
  return alerts;
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
                     std::string cancelButton, std::vector<std::string> otherButtons)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  if (!cancelButton.empty()) buttons_.push_back(std::move(cancelButton));
  for (auto& b : otherButtons) buttons_.push_back(std::move(b));
}

void AlertView::show() {
  if (visible_) return;
  visible_ = true;
  shownAlerts().push_back(shared_from_this());
  ZLOG_INFO("alert: \"%s\" - \"%s\"", title_.c_str(), message_.c_str());
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool /*animated*/) {
  std::shared_ptr<AlertView> keep = shared_from_this();
  auto& alerts = shownAlerts();
  alerts.erase(std::remove(alerts.begin(), alerts.end(), keep), alerts.end());
  visible_ = false;
  if (delegate_) delegate_->alertViewClickedButtonAtIndex(*this, buttonIndex);
}

bool AlertView::tapButton(int buttonIndex) {
  if (!visible_ || buttonIndex < 0 || buttonIndex >= static_cast<int>(buttons_.size())) return false;
  dismissWithClickedButtonIndex(buttonIndex, true);
  return true;
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return shownAlerts(); }

std::shared_ptr<AlertView> AlertView::frontAlert() {
  auto& alerts = shownAlerts();
  return alerts.empty() ? nullptr : alerts.back();
}

void AlertView::resetForTesting() {
  for (auto& a : shownAlerts()) a->visible_ = false;
  shownAlerts().clear();
}

}  // namespace host::uikit
