// The least of the root's answers to the friends and news screens: the layout mode from
// the device, the background's height, and the pop-ups, forms and composers kept as
// requests in order.
#include <algorithm>

#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_GmailLoginViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "host/device/Device.h"
#include "host/uikit/View.h"
#include "online/social/SocialUser.h"

int KORVAUIMainViewController::getKORVAUIMode() const {
  return host::deviceConfig().idiom == host::DeviceIdiom::Tablet ? 2 : 0;
}

float KORVAUIMainViewController::getNavBarHeight() const { return getKORVAUIMode() == 1 ? 0.0f : 44.0f; }

float KORVAUIMainViewController::resizeBGImage(float height) {
  if (getKORVAUIMode() != 2) return 0;
  // The background may grow to the screen's height less the status bar.
  const float limit = float(host::deviceConfig().screenHeight) - 20;
  return height < 425 ? 425 : std::min(height, limit);
}

void KORVAUIMainViewController::addSubview(const std::shared_ptr<host::uikit::View>& view) {
  mAddedSubviews.push_back(view);
  calls_.push_back("addSubview");
}

void KORVAUIMainViewController::goToFriendProfile(const SocialUser& user) {
  calls_.push_back("goToFriendProfile:" + user.displayname().value_or(""));
}

void KORVAUIMainViewController::showContactsPermissionView(
    KORVA_PopupContactsPermissionViewControllerDelegate* delegate) {
  mContactsPermissionDelegate = delegate;
  calls_.push_back("showContactsPermissionView");
}

void KORVAUIMainViewController::setContactsPermissionViewTitle(const std::string& title) {
  calls_.push_back("setContactsPermissionViewTitle:" + title);
}

void KORVAUIMainViewController::setContactsPermissionViewMessage(const std::string& message) {
  calls_.push_back("setContactsPermissionViewMessage:" + message);
}

void KORVAUIMainViewController::showGmailLoginView(std::shared_ptr<KORVA_GmailLoginDelegate> delegate) {
  mGmailLoginDelegate = std::move(delegate);
  calls_.push_back("showGmailLoginView");
}

void KORVAUIMainViewController::openEmailClient(const std::string& recipient, const std::string& message) {
  if (canSendMail()) calls_.push_back("openEmailClient:" + recipient + ":" + message);
}

void KORVAUIMainViewController::openSMSClient(const std::string& recipient, const std::string& message) {
  if (canSendText()) calls_.push_back("openSMSClient:" + recipient + ":" + message);
}
