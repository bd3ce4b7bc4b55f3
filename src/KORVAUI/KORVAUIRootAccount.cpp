// The overlay root hosting the account screens, following the automatic sign-in, its own
// pop-ups and the data layer's server errors.
#include "App/CoreIdentity.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "App/CoreEvents.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_GmailLoginViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "online/account/RegistrationController.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"

using host::uikit::Rect;

// Names a screen for the server log; handleServerError passes the current screen through here.
// Screens 3 and 5 both report "Profile", so the log can't tell them apart, and a number not
// listed, kNone included if it isn't 1 to 5, gives an empty string.
std::string KORVAUIMainViewController::screenName(int screen) {
  switch (screen) {
    case 1:
      return "Newsfeed";
    case 2:
      return "Friends";
    case 3:
    case 5:
      return "Profile";
    case 4:
      return "Friend Profile";
    default:
      return "";
  }
}

namespace {
// Empties the caller's member before the pop-up is told to go. Code that runs during
// viewWillDisappear and looks at the member finds it null, and a nested close returns at the first
// test. The local pointer keeps the pop-up alive until its view has left the root.
template <typename Popup>
void closePopup(std::shared_ptr<Popup>& popup) {
  if (!popup) return;
  auto closing = std::move(popup);
  closing->viewWillDisappear(false);
  if (closing->view()) closing->view()->removeFromSuperview();
}
}  // namespace

void KORVAUIMainViewController::showRegistrationUI() {
  // Both tests matter: a controller may exist while its view is detached, and isRegUIShowing then
  // answers false, so the reuse branch below runs instead of a second controller being built.
  if (IsHalvexUIDisabled() || isRegUIShowing()) return;
  KORVA_PopupMessageManager::getSharedInstance().closePopupErrorMessage();
  if (mCatBar) mCatBar->setNewsBadgeCounter(0);
  if (mRegViewController) {
    gotoScreen(kNone, nullptr);
    if (mCatBar) mCatBar->selectCat(0);
    mRegViewController->viewWillAppear(false);
  } else {
    const auto& root = loadViewIfNeeded();
    mRegViewController = std::make_shared<RegistrationController>();
    const auto& v = mRegViewController->getView();
    const double n = getNavBarHeight();
    // Three layouts. Landscape takes a 320 by 320 square from the top of the root, mode 2 a fixed
    // 320 by 367 panel under the navigation bar, and the rest fills what the two bars leave. In a
    // main rect 480 high with a 44 high navigation bar and a 49 high category bar, the form gets
    // 480 - 44 - 49 = 387.
    if (isLandscapeLayout()) {
      v->setFrame({getContentXOffset(), 0, 320, 320});
    } else if (mKORVAUIMode == 2) {
      resizeBGImage(367);
      v->setFrame({getContentXOffset(), n, 320, 367});
    } else {
      const Rect r = getMainRect();
      v->setFrame({0, n, r.width, r.height - n - getCatBarHeight()});
    }
    // The delegate is set and the view attached before start, so the root can already be called
    // back when the form begins to work.
    mRegViewController->setDelegate(this);
    root->addSubview(v);
    mRegViewController->start(mKORVASource);
    gotoScreen(kNone, nullptr);
    if (mCatBar) mCatBar->selectCat(0);
  }
  setNavTitle(KORVA_Text(KorvaText::KORVA_NAV_WELCOME_STR));
}

// Detaches the view before dropping the controller, since the superview holds the view
// independently. With the member empty, the next showRegistrationUI builds a fresh form rather
// than resuming this one.
void KORVAUIMainViewController::closeRegistrationUI() {
  if (mRegViewController && mRegViewController->view()) mRegViewController->view()->removeFromSuperview();
  mRegViewController.reset();
}

// True just when controller, view and superview all exist; a form kept in memory but off the
// screen counts as not showing.
bool KORVAUIMainViewController::isRegUIShowing() const {
  return mRegViewController && mRegViewController->view() && mRegViewController->view()->superview();
}

// The form and the loading pop-up go first, so the screen chosen below isn't opened beneath them.
// The friend id list then picks the landing screen: the news feed when there is one, adding
// friends otherwise.
void KORVAUIMainViewController::authenticationDone(bool newAccount) {
  closeRegistrationUI();
  KORVA_PopupMessageManager::getSharedInstance().closePopupMessage();
  if (mFriendsViewController) mFriendsViewController->resetInfoForPrivacy();
  fetchPermissionTemplates();
  if (HasFriendIdList())
    goToNewsFeed();
  else
    goToAddFriends();
  // A new account sees the success pop-up in place of an immediate invitations request. The timer
  // started next still asks for invitations after its interval, provided none are counted yet.
  if (newAccount)
    showPopupRegSuccess();
  else
    fetchInvites();
  startUpdateInvitesBadgeCountTimer();
  korvaExited = false;
  // Requests the running app's own game record, with the data manager's listener id as the
  // receiver, so the answer goes to the data layer and not to this root.
  GetGameInfoForListener(SocialIdList(std::vector<std::string>{std::to_string(GetAppSellId())}),
                         KORVA_DataManager::kListenerId);
}

void KORVAUIMainViewController::signInButtonPressed() {
  // The pop-up closes first because closing it turns the buttons back on, and that has to happen
  // before the registration form takes over.
  closePopupRequiredSignIn();
  showRegistrationUI();
}

void KORVAUIMainViewController::exitFromHalvex() {
  if (isKORVAUIShowing()) exitAndGoToGamePlay();
}

// ---- Pop-ups ------------------------------------------------------------------------

void KORVAUIMainViewController::showPopupRequiredSignIn() {
  // An earlier copy is closed before a new one is built, so the member and the root hold one
  // sign-in pop-up at a time. The same pattern opens the other pop-ups below.
  closePopup(mPopupRequiredSignViewController);
  auto popup = std::make_shared<KORVA_PopupRequiredSignInViewController>();
  loadViewIfNeeded()->addSubview(popup->getView());
  popup->setTitle(KORVA_Text(KorvaText::KORVA_ERROR_SIGN_IN_TO_CONTINUE_STR));
  popup->setMessage(KORVA_Text(KorvaText::KORVA_ERROR_SIGN_IN_REQUIRED_MESSAGE_STR));
  popup->setButton1Title(KORVA_Text(KorvaText::KORVA_ERROR_SIGN_IN_STR));
  popup->delegate = this;
  // The frame is worked out from the view's present size, so this has to follow getView and the
  // attaching above.
  popup->view()->setFrame(getLoadingPopupRect(popup->view()->frame()));
  mPopupRequiredSignViewController = popup;
  // Buttons stay off while the pop-up is open; closePopupRequiredSignIn turns them on again.
  // Another way of closing it must do the same or the overlay stays unresponsive.
  disableButtonsWhileLoading();
}

void KORVAUIMainViewController::closePopupRequiredSignIn() {
  closePopup(mPopupRequiredSignViewController);
  enableButtonsAfterLoading();
}

void KORVAUIMainViewController::showPopupRegSuccess() {
  closePopup(mPopupRegSuccessViewController);
  auto popup = std::make_shared<KORVA_PopupRegSuccessViewController>();
  loadViewIfNeeded()->addSubview(popup->getView());
  popup->setTitle(KORVA_Text(KorvaText::KORVA_LOGIN_CONGRATULATIONS_STR));
  popup->setMessage(KORVA_Text(KorvaText::KORVA_LOGIN_ACCOUNT_SUCCESFULLY_CREATED_STR));
  popup->setButton1Title(KORVA_Text(KorvaText::KORVA_STRING_START_NOW_STR));
  popup->delegate = this;
  popup->view()->setFrame(getLoadingPopupRect(popup->view()->frame()));
  mPopupRegSuccessViewController = popup;
  // Paired with enableButtonsAfterLoading in closePopupRegSuccess.
  disableButtonsWhileLoading();
}

void KORVAUIMainViewController::closePopupRegSuccess() {
  closePopup(mPopupRegSuccessViewController);
  enableButtonsAfterLoading();
}

void KORVAUIMainViewController::showContactsPermissionView(KORVA_PopupContactsPermissionViewControllerDelegate* delegate) {
  closePopup(mPopupContactsPermissionViewController);
  auto popup = std::make_shared<KORVA_PopupContactsPermissionViewController>();
  loadViewIfNeeded()->addSubview(popup->getView());
  // Set before viewWillAppear, so the pop-up knows whom to answer by the time it starts appearing.
  popup->mDelegate = delegate;
  popup->viewWillAppear(false);
  // The answer goes to the screen that asked, then the pop-up closes itself and the root
  // lets it go; the screen decides the buttons (a Gmail form keeps them off, a cancel
  // turns them on).
  popup->onClosed = [this, raw = popup.get()] {
    // The pointer comparison protects a newer pop-up: if this one reports its closing after being
    // replaced, the member no longer matches and is left alone. The raw pointer is compared and
    // not dereferenced, and capturing it instead of the shared one keeps the pop-up from owning
    // itself through its own callback.
    if (mPopupContactsPermissionViewController.get() == raw) mPopupContactsPermissionViewController.reset();
  };
  popup->view()->setFrame(getLoadingPopupRect(popup->view()->frame(), true));
  mPopupContactsPermissionViewController = popup;
  disableButtonsWhileLoading();
}

void KORVAUIMainViewController::setContactsPermissionViewTitle(const std::string& title) {
  // Has an effect just while the pop-up is open, so callers set the title after
  // showContactsPermissionView; a title given earlier is dropped.
  if (mPopupContactsPermissionViewController) mPopupContactsPermissionViewController->setTitle(title);
}

void KORVAUIMainViewController::setContactsPermissionViewMessage(const std::string& message) {
  if (mPopupContactsPermissionViewController) mPopupContactsPermissionViewController->setMessage(message);
}

void KORVAUIMainViewController::closeContactsPermissionView() {
  closePopup(mPopupContactsPermissionViewController);
  enableButtonsAfterLoading();
}

void KORVAUIMainViewController::showGmailLoginView(std::shared_ptr<KORVA_GmailLoginDelegate> delegate) {
  closePopup(mGmailLoginView);
  auto popup = std::make_shared<KORVA_GmailLoginViewController>();
  loadViewIfNeeded()->addSubview(popup->getView());
  // The delegate arrives as a shared pointer and is moved on to the form, unlike the contacts
  // pop-up, which takes a raw one.
  popup->delegate = std::move(delegate);
  popup->view()->setFrame(getLoadingPopupRect(popup->view()->frame()));
  mGmailLoginView = popup;
  disableButtonsWhileLoading();
}

void KORVAUIMainViewController::closeGmailLoginView() {
  closePopup(mGmailLoginView);
  enableButtonsAfterLoading();
}

void KORVAUIMainViewController::closeAllPopupMessages() {
  // The root's own pop-ups are closed when present, but the two calls at the end run regardless.
  // Whatever was open, the error flag ends up cleared and the buttons enabled.
  if (mPopupContactsPermissionViewController) closeContactsPermissionView();
  if (mGmailLoginView) closeGmailLoginView();
  if (mPopupRegSuccessViewController) closePopupRegSuccess();
  if (mPopupRequiredSignViewController) closePopupRequiredSignIn();
  KORVA_PopupMessageManager::getSharedInstance().closePopupErrorMessage();
  closePopupErrorMessage();
}

void KORVAUIMainViewController::closePopupMessage() {
  // Closing the loading pop-up while the automatic sign-in is still running counts as the user
  // giving up. The cancel is recorded for resultsLoadingCancelled, and the waiting link is dropped
  // so that a late answer doesn't jump to it. After the sign-in is done the same close is an
  // ordinary one.
  if (KORVA_PopupMessageManager::getSharedInstance().loadingMessage() && mAutoLoggingIn && !mAutoLoggingDone) {
    mAutoLoggingCancelled = true;
    mLandingPageURL.reset();
  }
  // Cleared after the test above, which needs the old value.
  mAutoLoggingIn = false;
  enableButtonsAfterLoading();
}

void KORVAUIMainViewController::closePopupErrorMessage() {
  // Lets handleServerError show its pop-up again; until this runs, further server errors are
  // swallowed.
  serverError = false;
  enableButtonsAfterLoading();
}

void KORVAUIMainViewController::errorPopupClickedButtonAtIndex(int) {
  // The button index is ignored, so whichever button is tapped dismisses. The manager removes its
  // pop-up, then the root clears its own flag and restores the buttons.
  KORVA_PopupMessageManager::getSharedInstance().closePopupErrorMessage();
  closePopupErrorMessage();
}

void KORVAUIMainViewController::addSubview(const std::shared_ptr<host::uikit::View>& v) {
  const auto& root = loadViewIfNeeded();
  // Below the pop-up manager's pop-up on display; else below the front-most pop-up of the
  // root's own; else on top.
  std::shared_ptr<host::uikit::View> popup;
  // The manager's pop-up counts when it hangs directly on this root. One shown elsewhere has an
  // index that means nothing among the root's children.
  if (KORVA_PopupErrorMessageViewController* error = KORVA_PopupMessageManager::getSharedInstance().current())
    if (error->view() && error->view()->superview() == root.get()) popup = error->view();
  if (!popup)
    for (const auto& p :
         {mPopupContactsPermissionViewController ? mPopupContactsPermissionViewController->view() : nullptr,
          mGmailLoginView ? mGmailLoginView->view() : nullptr,
          mPopupRegSuccessViewController ? mPopupRegSuccessViewController->view() : nullptr,
          mPopupRequiredSignViewController ? mPopupRequiredSignViewController->view() : nullptr})
      if (p && p->superview() == root.get() && (!popup || p->indexInSuperview() > popup->indexInSuperview()))
        popup = p;
  // Taking the pop-up's own index pushes the pop-up up by one. With the pop-up at index 3, the new
  // view becomes 3 and the pop-up 4, so it stays in front.
  if (popup)
    root->insertSubview(v, popup->indexInSuperview());
  else
    root->addSubview(v);
}

void KORVAUIMainViewController::resultsLoadingCancelled() {
  KORVA_DataManager::getSharedInstance().cancelAllPendingNetworkRequests();
  KORVA_PopupMessageManager::getSharedInstance().closePopupMessage();
  // The two tests share out one exit. A running sign-in that wasn't flagged as cancelled exits
  // here; a flagged one skips this exit and takes the one below, which also clears the flag for
  // next time. With neither condition met the overlay stays open and just the loading stops.
  if (IsAutoLoginRunning()) {
    CancelListenerRequest(GetAutoLoginRequestId());
    if (!mAutoLoggingCancelled) exitAndGoToGamePlay();
  }
  if (mAutoLoggingCancelled) {
    mAutoLoggingCancelled = false;
    exitAndGoToGamePlay();
  }
}

void KORVAUIMainViewController::handleAutoLoginDone(const host::Notification& notification) {
  int result = 0;
  // A missing entry yields a null value, which passes neither type test, so the result stays 0 and
  // the sign-in counts as failed.
  const nlohmann::json& v = notification.userInfo.is_object() && notification.userInfo.contains("notifyAutoLoginDone")
                                ? notification.userInfo["notifyAutoLoginDone"]
                                : nlohmann::json();
  if (v.is_number()) result = v.get<int>();
  if (v.is_string()) result = std::atoi(v.get<std::string>().c_str());
  // A string sent as the notification's object overrides whatever the user info said. Text that
  // isn't a number becomes 0, which again means failure.
  if (const std::string* s = notification.objectFor<std::string>("notifyAutoLoginDone")) result = std::atoi(s->c_str());
  // Set before the loading pop-up closes: closePopupMessage takes a close with this flag still
  // false as a cancel by the user.
  mAutoLoggingDone = true;
  KORVA_PopupMessageManager::getSharedInstance().closePopupMessage();
  // A non-zero result isn't enough by itself; the identity service must agree that someone is
  // signed in.
  const bool signedIn = result != 0 && IsIdentityServiceLoggedInForUI();
  // With the overlay closed the badge, poll and permission data are refreshed but no screen is
  // opened, and a failure passes silently instead of raising the registration form over the game.
  if (!isKORVAUIShowing()) {
    if (signedIn) {
      fetchInvites();
      startUpdateInvitesBadgeCountTimer();
      fetchPermissionTemplates();
    }
    return;
  }
  if (signedIn) {
    if (result == 2) mNeedsToShowWelcome = true;
    fetchInvites();
    startUpdateInvitesBadgeCountTimer();
    fetchPermissionTemplates();
    // A screen that was already open resumes where it was and the landing choice below is skipped.
    // This doesn't apply after the overlay was exited, unless it is in full expand mode.
    if (mCurrentViewController && (!korvaExited || mShowUIFullExpand)) {
      mCurrentViewController->resumingView();
      return;
    }
    if (mRegViewController) {
      // Loading is cancelled before the controller is released, so the form isn't dropped in the
      // middle of its work.
      mRegViewController->cancelLoading();
      closeRegistrationUI();
    }
    if (mLandingPageURL) {
      // The link is copied out and cleared before use, so one stored link leads to one landing
      // even if that landing comes back here.
      const std::string link = *mLandingPageURL;
      mLandingPageURL.reset();
      handleLandOnKORVAScreen(link);
    } else if (HasFriendIdList()) {
      goToNewsFeed();
    } else {
      goToAddFriends();
    }
    korvaExited = false;
    return;
  }
  // showRegistrationUI returns at once when the form is already on display, so an existing form is
  // woken separately first.
  if (mRegViewController) mRegViewController->resumingView();
  showRegistrationUI();
  korvaExited = false;
}

void KORVAUIMainViewController::handleServerError(const host::Notification&) {
  // One failed connection can raise many errors; the flag lets the first show a pop-up and mutes
  // the rest until closePopupErrorMessage clears it.
  if (serverError) return;
  serverError = true;
  // The log separates a missing connection from a failed load, while the user sees the same text
  // for both.
  LogServer(80055, 15, CheckNetworkAvailable() ? "Failed to Load" : "No connection", 15, screenName(mECurrentScreen),
            host::nowWallMs());
  KORVA_PopupMessageManager::getSharedInstance().showPopupErrorMessage(
      KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR), KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR),
      this, KORVA_Text(KorvaText::KORVA_NEWS_DISMISS_STR), std::nullopt, 1);
}

void KORVAUIMainViewController::handleCustomServerErrorMessage(const host::Notification& notification) {
  // Queued with the pop-up manager and not held back by serverError, so a specific message still
  // gets through while the general error is on display.
  KORVA_PopupMessageManager::getSharedInstance().queueError(notification);
}

void KORVAUIMainViewController::showGenericErrorPopup() {
  KORVA_PopupMessageManager::getSharedInstance().showPopupErrorMessage(1);
}
