#pragma once
// The social overlay's root. Nothing in the game creates one yet; until the overlay's
// screens exist, the root keeps the requests it was given, in order, for its owner to
// act on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KORVA_GmailLoginDelegate;
class KORVA_PopupContactsPermissionViewControllerDelegate;
class SocialUser;
namespace host::uikit {
class View;
}

class KORVAUIMainViewController {
 public:
  // Closes the overlay and returns to the game.
  void exitAndGoToGamePlay() { calls_.push_back("exitAndGoToGamePlay"); }
  // The next opening shows the overlay fully expanded.
  void setShowUIFullExpand(bool expand) {
    calls_.push_back(expand ? "setShowUIFullExpand:1" : "setShowUIFullExpand:0");
  }
  // Opens the overlay as the floating logo button does (the sender may be null).
  void korvaLogoPressed(const void* /*sender*/) { calls_.push_back("korvaLogoPressed"); }
  // Opens the overlay on the screen an overlay link names.
  void landOnKORVAScreen(const std::string& link) { calls_.push_back("landOnKORVAScreen:" + link); }
  void hideLogoButton() { calls_.push_back("hideLogoButton"); }
  bool isLogoButtonShowing() const { return logoShowing_; }
  bool isOverlayShowing() const { return overlayShowing_; }
  void setShowing(bool logo, bool overlay) {
    logoShowing_ = logo;
    overlayShowing_ = overlay;
  }
  void fetchInvites() { calls_.push_back("fetchInvites"); }
  // The application goes to the background and comes back while the overlay shows.
  void pause() { calls_.push_back("pause"); }
  void resume() { calls_.push_back("resume"); }

  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
  bool logoShowing_ = false;
  bool overlayShowing_ = false;

  // --- What the friends and news screens call on the root (least bodies in
  // KORVAUIRootScreenCalls.cpp; the root's own definitions replace these). Requests that
  // open something are kept in calls() in order.
 public:
  // 0 on a phone, 2 on a tablet (the device's idiom).
  int getKORVAUIMode() const;
  // The navigation bar's height; 0 in mode 1.
  float getNavBarHeight() const;
  // Mode 2: the background's new height for a content height (425 at least, at most the
  // screen's limit); other modes 0.
  float resizeBGImage(float height);
  uint32_t getCustomTextColor() const { return 0xFF333333; }
  void addSubview(const std::shared_ptr<host::uikit::View>& view);
  void showPopupRequiredSignIn() { calls_.push_back("showPopupRequiredSignIn"); }
  void goToFriendProfile(const SocialUser& user);
  void showContactsPermissionView(KORVA_PopupContactsPermissionViewControllerDelegate* delegate);
  void setContactsPermissionViewTitle(const std::string& title);
  void setContactsPermissionViewMessage(const std::string& message);
  void showGmailLoginView(std::shared_ptr<KORVA_GmailLoginDelegate> delegate);
  void closeGmailLoginView() { calls_.push_back("closeGmailLoginView"); }
  void enableButtonsAfterLoading() { calls_.push_back("enableButtonsAfterLoading"); }
  // The system composers; they open only when the device can send.
  bool canSendMail() const { return mCanSendMail; }
  bool canSendText() const { return mCanSendText; }
  void openEmailClient(const std::string& recipient, const std::string& message);
  void openSMSClient(const std::string& recipient, const std::string& message);
  bool mCanSendMail = true, mCanSendText = true;
  KORVA_PopupContactsPermissionViewControllerDelegate* mContactsPermissionDelegate = nullptr;  // not owned
  std::shared_ptr<KORVA_GmailLoginDelegate> mGmailLoginDelegate;
  std::vector<std::shared_ptr<host::uikit::View>> mAddedSubviews;
};
