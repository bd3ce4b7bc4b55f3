// Landing on the overlay's own links, and inviting by mail or text message through the
// system composers presented over the overlay.
#include "App/CoreIdentity.h"
#include "App/ServiceFunctions.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/uikit/Application.h"

namespace uu = KORVA_UniversalUtilities;

namespace {
// Percent escapes decoded to their bytes; a "%" not followed by two hex digits stays.
std::string percentDecoded(const std::string& text) {
  // Returns -1 for a character that is no hex digit, which the caller uses to leave the "%" as
  // written.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the "%", so "%4" at the end of the text is copied unchanged and
    // nothing past the end is read.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For "%2F", hi is 2 and lo is 15, giving 2 * 16 + 15 = 47, the byte for "/".
        out.push_back(char(hi * 16 + lo));
        // Together with the loop's own step this passes the whole escape. Decoded bytes aren't
        // looked at again, so "%2541" becomes "%41" and not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}
// The composers show the status bar; the overlay hides it again when they go.
void showStatusBar(bool shown) {
  if (host::uikit::Application* app = host::uikit::Application::shared()) app->setStatusBarHidden(!shown);
}

}  // namespace

void KORVAUIMainViewController::landOnKORVAScreen(const std::optional<std::string>& link) {
  // The overlay has to be on display before a screen is chosen. If it already is, a mail or text
  // composer lying over it is taken down first, or the new screen would open behind it.
  if (isKORVAUIShowing()) {
    if (composingMailorSMS) closeMailOrSMSViewcontroller();
  } else {
    showKORVAUI();
  }
  // No link at all is a valid request and leads to adding friends.
  if (!link) {
    goToAddFriends();
    return;
  }
  // While a sign-in is running and no screen is open yet, the link is put aside.
  // handleAutoLoginDone lands on it after success, and closePopupMessage discards it if the user
  // cancels. With a screen already open the jump is made at once.
  if (IsLoginInProgress() && !mCurrentViewController) {
    mLandingPageURL = link;
    return;
  }
  handleLandOnKORVAScreen(*link);
}

void KORVAUIMainViewController::handleLandOnKORVAScreen(const std::string& link) {
  // Decoded once and then compared whole and case-sensitively, so "qzhalvex%3A%2F%2Flogin" reaches
  // the login branch. A trailing slash or an added parameter matches none of the links and falls
  // through to adding friends.
  const std::string l = percentDecoded(link);
  if (l == "qzhalvex://feeds/updates")
    goToNewsFeed();
  else if (l == "qzhalvex://feeds/invites")
    goToNewsFeedInvites();
  else if (l == "qzhalvex://friends/myfriends")
    goToFriendsWithForceToMyFriends(true);
  else if (l == "qzhalvex://friends/addfriends")
    goToAddFriends();
  else if (l == "qzhalvex://profile/myprofile")
    goToProfile();
  else if (l == "qzhalvex://profile/settings")
    goToProfileSettings(nullptr);
  else if (l == "qzhalvex://login") {
    // The login link doesn't ask a signed-in user to sign in again; it opens the friends screen
    // instead.
    if (IsIdentityServiceLoggedInForUI())
      goToFriends();
    else
      showRegistrationUI();
  } else {
    goToAddFriends();
  }
}

std::string KORVAUIMainViewController::defaultInvitationBody() {
  // The logo's server is the overlay's own picture host on this machine; the path and the
  // document's shape are the invitation's.
  return " <!DOCTYPE html><html><head><title></title></head><body><h1>" +
         KORVA_Text(KorvaText::KORVA_STRING_JOIN_KORVA_TITLE_STR) + "</h1><p>" +
         KORVA_Text(KorvaText::KORVA_STRING_JOIN_KORVA_STR) +
         "</p><p><img src=\"http://127.0.0.1/prodsearch/images/logo.gif\" alt=\"Halvex\"></p></body> ";
}

void KORVAUIMainViewController::openEmailClient(const std::string& recipient,
                                                const std::optional<std::string>& message) {
  using host::uikit::MailComposeViewController;
  // A device may have the composer but no mail account set up. Either lack ends in an error pop-up
  // here, before a composer is built or the composing flag is set.
  if (!MailComposeViewController::isAvailable() || !MailComposeViewController::canSendMail()) {
    KORVA_PopupMessageManager::getSharedInstance().showPopupErrorMessage(
        KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR),
        KORVA_Text(KorvaText::KORVA_FRIENDS_EMAIL_ACCOUNT_NOT_SETUP_ON_DEVICE_STR), this,
        KORVA_Text(KorvaText::KORVA_NEWS_DISMISS_STR), std::nullopt, 1);
    return;
  }
  auto composer = std::make_shared<MailComposeViewController>();
  composer->setMailComposeDelegate(this);
  composer->setSubject(KORVA_Text(KorvaText::KORVA_EMAIL_INVITE_SUBJECT_STR));
  // An empty recipient leaves the address field for the user to fill in.
  if (!recipient.empty()) composer->setToRecipients({recipient});
  composer->setMessageBody(message ? *message : defaultInvitationBody(), true);
  // Tells landOnKORVAScreen that a composer is up and has to be closed before it moves to another
  // screen. The finish callbacks and closeMailOrSMSViewcontroller clear it.
  composingMailorSMS = true;
  showStatusBar(true);
  if (mContainerViewController) {
    mContainerViewController->presentViewController(composer, true);
    // The container's frame is set again after presenting: the main rect in mode 2, the root
    // view's frame otherwise. The same choice is repeated when the mail composer finishes.
    if (mContainerViewController->view())
      mContainerViewController->view()->setFrame(mKORVAUIMode == 2 ? getMainRect() : loadViewIfNeeded()->frame());
  }
}

void KORVAUIMainViewController::openSMSClient(const std::optional<std::string>& phoneNumber,
                                              const std::optional<std::string>& message) {
  using host::uikit::MessageComposeViewController;
  if (!MessageComposeViewController::isAvailable() || !MessageComposeViewController::canSendText()) {
    KORVA_PopupMessageManager::getSharedInstance().showPopupErrorMessage(
        KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR),
        KORVA_Text(KorvaText::KORVA_FRIENDS_DEVICE_DOESNT_SUPPORT_TEXT_MSG_STR), this,
        KORVA_Text(KorvaText::KORVA_NEWS_DISMISS_STR), std::nullopt, 1);
    return;
  }
  auto composer = std::make_shared<MessageComposeViewController>();
  composer->setMessageComposeDelegate(this);
  // Tests for presence, not for content: an empty number is still passed on, whereas
  // openEmailClient skips an empty address.
  if (phoneNumber) composer->setRecipients({*phoneNumber});
  composer->setBody(message ? *message : defaultInvitationBody());
  composingMailorSMS = true;
  showStatusBar(true);
  if (mContainerViewController) {
    mContainerViewController->presentViewController(composer, true);
    if (mContainerViewController->view())
      mContainerViewController->view()->setFrame(mKORVAUIMode == 2 ? getMainRect() : loadViewIfNeeded()->frame());
  }
}

void KORVAUIMainViewController::mailComposeControllerDidFinish(host::uikit::MailComposeViewController&, int result,
                                                               const std::string&) {
  // Undoes what openEmailClient set up: the flag, the status bar, then the presented composer. The
  // error pop-up waits until the composer has been told to go, since it belongs to the overlay
  // underneath. A cancelled or saved mail shows no message.
  composingMailorSMS = false;
  showStatusBar(false);
  if (mContainerViewController) mContainerViewController->dismissViewController(true);
  if (result == host::uikit::kMailFailed) showGenericErrorPopup();
  if (mContainerViewController && mContainerViewController->view())
    mContainerViewController->view()->setFrame(mKORVAUIMode == 2 ? getMainRect() : loadViewIfNeeded()->frame());
  // The device may have been turned while the composer was up, so the overlay is laid out again
  // for the current orientation.
  autoRotateToOrientation(statusBarOrientation());
}

void KORVAUIMainViewController::messageComposeViewControllerDidFinish(host::uikit::MessageComposeViewController&,
                                                                      int result) {
  composingMailorSMS = false;
  if (mContainerViewController) mContainerViewController->dismissViewController(true);
  if (result == host::uikit::kMessageFailed) showGenericErrorPopup();
  // Leaves the status bar, frame and rotation to the shared close. That one dismisses again just
  // if something is still presented, so the call above doesn't lead to a blind second dismissal.
  closeMailOrSMSViewcontroller();
}

void KORVAUIMainViewController::closeMailOrSMSViewcontroller() {
  composingMailorSMS = false;
  showStatusBar(false);
  if (mContainerViewController) {
    if (mContainerViewController->presentedViewController()) mContainerViewController->dismissViewController(true);
    if (const auto& v = mContainerViewController->view()) {
      // Modes 0 and 2, and mode 3 in portrait, use the main rect. The rest go by the container's
      // present shape: a view 480 wide and 320 high gets the main rect, while one 320 by 480 gets
      // the full screen bounds.
      if (mKORVAUIMode == 0 || mKORVAUIMode == 2 || (mKORVAUIMode == 3 && uu::isPortrait()))
        v->setFrame(getMainRect());
      else
        v->setFrame(v->frame().width > v->frame().height ? getMainRect() : host::uikit::mainScreenBounds());
    }
  }
  autoRotateToOrientation(statusBarOrientation());
}
