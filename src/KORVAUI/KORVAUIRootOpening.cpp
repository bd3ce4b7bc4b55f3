// The overlay root laid over the game and taken away again, paused and resumed with the
// application, and turned with the device in each layout mode.
#include <cmath>
#include <numbers>

#include "App/CoreEvents.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_GmailLoginViewController.h"
#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "online/account/RegistrationController.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "host/uikit/Application.h"

using host::uikit::Rect;
namespace uu = KORVA_UniversalUtilities;

namespace {
// The game listener's overlay events.
constexpr int Event_HalvexUIWillAppear = 125;
constexpr int Event_HalvexUIWillDisappear = 126;
constexpr int Event_HalvexUIExit = 128;
constexpr int Event_HalvexGameAboutLinkPressed = 130;

// Portrait is 1 or 2 and landscape 3 or 4. Any other value, such as 0 or 5, is neither, so both
// helpers return false for it.
bool isLandscapeOrientation(long o) { return o == 3 || o == 4; }
bool isPortraitOrientation(long o) { return o == 1 || o == 2; }
}  // namespace

// Teardown runs from the outside in: outside references and observers go first, then the exit
// event, timers and pop-ups, and last the window's controller. This covers a root destroyed while
// it still shows, where exitAndGoToGamePlay() has not run.
KORVAUIMainViewController::~KORVAUIMainViewController() {
  // The pop-ups reach the root through the online layer's getter: not this one any more.
  if (GetKorvaUIMainViewController() == this) SetKorvaUIMainViewController(nullptr);
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
  // The game hears the root go once; nothing of it fires afterwards.
  SendEventToGameListener(Event_HalvexUIExit, -1, CoreEventData());
  stopUpdateInvitesBadgeCountTimer();
  // The scheduled closures capture a raw this, so each timer is invalidated before its reference
  // is dropped; one firing later would call into a destroyed object.
  for (host::TimerRef* t : {&resumeTimer_, &welcomeTimer_, &passwordTimer_})
    if (*t) {
      (*t)->invalidate();
      t->reset();
    }
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  popups.closePopupMessage();
  popups.closePopupErrorMessage();
  // The icon is converted to a plain View pointer because every element of the braced list must
  // have one type for the loop to deduce.
  for (const auto& v : {mPopupRegSuccessViewController ? mPopupRegSuccessViewController->view() : nullptr,
                        mPopupRequiredSignViewController ? mPopupRequiredSignViewController->view() : nullptr,
                        mPopupContactsPermissionViewController ? mPopupContactsPermissionViewController->view() : nullptr,
                        mGmailLoginView ? mGmailLoginView->view() : nullptr,
                        mLogoMessageViewController ? mLogoMessageViewController->view() : nullptr,
                        std::shared_ptr<host::uikit::View>(mKORVALogoIcon)})
    if (v) v->removeFromSuperview();
  mCurrentViewController = nullptr;
  // A root going while it shows gives the game window its controller back: the container
  // would otherwise point at a root that is gone.
  if (mContainerViewController && mContainerViewController->mKorvaViewController().get() == this) {
    mContainerViewController->resetViewControllers();
    // The window is touched only while the container is still its root controller. If something
    // else has been installed since, that controller stays where it is.
    if (mGameWindow && mGameWindow->rootViewController() == mContainerViewController) {
      if (mGameViewController && mGameViewController->view())
        mGameViewController->view()->setLayerTransform(mGamePriorTransform);
      mGameWindow->setRootViewController(mGameViewController);
    }
  }
  mContainerViewController.reset();
  mGameViewController.reset();
}

// Ignored while the overlay shows. On leaving, the flag is read together with
// mWasLogoButtonShowingBeforeUIExpand, which is captured on opening, so a change between the two
// would mix the settings of two openings.
void KORVAUIMainViewController::setShowUIFullExpand(bool expand) {
  if (isKORVAUIShowing()) return;
  mShowUIFullExpand = expand;
}

// Composing a mail or SMS counts as showing even when the root view has no superview, so
// exitAndGoToGamePlay() still does its work in that state.
bool KORVAUIMainViewController::isKORVAUIShowing() const {
  return (view() && view()->superview()) || composingMailorSMS;
}

// Serves both to open the overlay and to refresh one already up, as after resume(). Attaching to
// the game window happens only when the view has no superview; the login check, the turn to the
// current orientation and the observers are redone on every call.
void KORVAUIMainViewController::showKORVAUI() {
  KORVA_StringManager::resetLanguage();
  const auto& root = loadViewIfNeeded();
  // Positions 0 and 3 give false, and position 4 defers to mLogoPositionExpanded, so 4 with an
  // expanded value of 1 gives true. Every other position gives true.
  if (mLogoPosition == 0 || mLogoPosition == 3)
    mRightNavBar = false;
  else if (mLogoPosition == 4)
    mRightNavBar = mLogoPositionExpanded == 1;
  else
    mRightNavBar = true;
  // The two bars take the side in opposite senses: flipImage() gets the negated flag and
  // flipNavImage() the flag itself. With mRightNavBar true they receive false and true.
  if (mKORVAUIMode == 0 || (mKORVAUIMode == 3 && uu::isPortrait())) {
    if (mNavBar) mNavBar->flipImage(!mRightNavBar);
  } else if (mCatBar) {
    mCatBar->flipNavImage(mRightNavBar);
  }

  // This block must not run for a root already attached: the window's root controller would then
  // be the container, and it would be saved as the game's controller in place of the real one.
  if (!(root->superview())) {
    SendEventToGameListener(Event_HalvexUIWillAppear, -1, CoreEventData());
    // Read before the icon is hidden on the next line, so that it records the state the game had.
    // exitAndGoToGamePlay() uses it to decide whether the icon comes back.
    mWasLogoButtonShowingBeforeUIExpand = isLogoButtonShowing();
    if (mKORVALogoIcon) mKORVALogoIcon->setHidden(true);
    // Made once and kept between openings: leaving only resets the controllers inside it, and the
    // destructor releases it.
    if (!mContainerViewController) mContainerViewController = std::make_shared<KORVAUIContainerViewController>();
    if (mGameWindow) {
      std::shared_ptr<host::uikit::ViewController> game = mGameWindow->rootViewController();
      // A controller the game has presented modally is dismissed, without animation, before the
      // window's root controller is swapped underneath it.
      if (game && game->presentedViewController()) game->dismissViewController(false);
      mGameViewController = game;
      // The root keeps the container: the container points back without owning the root
      // (owning both ways would keep both alive for ever).
      mContainerViewController->setViewControllersWithGame(
          game, std::shared_ptr<host::uikit::ViewController>(std::shared_ptr<void>{}, this));
      // The game view's transform is saved before it is replaced by identity below, and put back
      // on exit or destruction. With no game view a zero transform is stored, and both places that
      // restore it check for a view first.
      const auto& gameView = game ? game->view() : nullptr;
      mGamePriorTransform = gameView ? gameView->layerTransform() : host::uikit::Transform3D::zero();
      mGameWindow->setRootViewController(mContainerViewController);
      if (gameView) {
        // Identity is set before the frame because in UIKit a view's frame is not meaningful under
        // another transform. The size comes from the container's bounds, so this has to follow its
        // installation in the window.
        gameView->setLayerTransform(host::uikit::Transform3D::identity());
        const Rect b = mContainerViewController->view()->bounds();
        gameView->setFrame({0, 0, b.width, b.height});
      }
    }
  }

  if (windowOrientation != interfaceOrientation() && windowOrientation == 1 && mFirmware4OrEarlierVersion) {
    root->setRotation(2 * std::numbers::pi);
    if (mKORVAUIMode == 2 || mKORVAUIMode == 3) {
      auto blank = std::make_shared<host::uikit::ViewController>();
      // The blank controller is dismissed at once, and only if it was really presented.
      if (presentViewController(blank, false)) dismissViewController(false);
    }
  }
  if (IsHalvexUIDisabled()) showDisabledDialog();

  mAutoLoggingIn = false;
  mAutoLoggingCancelled = false;
  // Three cases: a login under way shows the waiting pop-up, a finished login opens the news feed
  // or the add-friends screen, and no login opens registration. The pop-up and mAutoLoggingIn are
  // skipped when the registration controller is already loading.
  if (IsLoginInProgressForUI()) {
    if (!(mRegViewController && mRegViewController->isLoading())) {
      KORVA_PopupMessageManager::getSharedInstance().showPopupLoadingMessage(
          KORVA_Text(KorvaText::KORVA_LOGIN_AUTO_LOGGING_IN_STR), this);
      mAutoLoggingIn = true;
    }
  } else if (IsIdentityServiceLoggedInForUI()) {
    if (HasFriendIdList())
      goToNewsFeed();
    else
      goToAddFriends();
    fetchInvites();
  } else {
    showRegistrationUI();
  }
  // Comes after the screen is picked, because the layout it can trigger positions
  // mCurrentViewController and mRegViewController as they stand at that moment.
  showKORVAUI_HandleOrientation();

  // Earlier registrations are dropped first, since a call on an overlay already up would otherwise
  // register each handler twice. Each observer is added before the matching notify call, so that
  // anything posted by that call finds its handler in place.
  removeObservers();
  host::NotificationCenter& nc = host::NotificationCenter::defaultCenter();
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  nc.addNotificationObserver(this, "DM_LOAD_AVATARS", [this](const host::Notification& n) { handleAvatarsLoaded(n); });
  dm.notifyAvatarsLoaded();
  nc.addNotificationObserver(this, "DM_SERVER_ERROR", [this](const host::Notification& n) { handleServerError(n); });
  dm.notifyServerError();
  nc.addNotificationObserver(this, "DM_CUSTOM_SERVER_ERROR_MSG",
                             [this](const host::Notification& n) { handleCustomServerErrorMessage(n); });
  dm.notifyCustomServerErrorMessage();
  stretchSelfToSuperViewBounds();
}

// Undoes what showKORVAUI() did to the window, and does nothing if the overlay is not showing.
// Requests, pop-ups and observers are stopped before the controllers are swapped back.
void KORVAUIMainViewController::exitAndGoToGamePlay() {
  if (!isKORVAUIShowing()) return;
  if (mDisabledDialog) mDisabledDialog->resetDialogContent();
  // Must precede the badge update below: the reset can change the count that is then fetched for
  // the logo counter.
  if (mECurrentScreen == kNews && mNewsViewController && mNewsViewController->mFeedTab == 1)
    mNewsViewController->checkResetInvitesBadgeCount();
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  if (mKORVALogoCounter) mKORVALogoCounter->setLblValue(dm.fetchNewsInvitesBadgeCount());
  dm.cancelAllPendingNetworkRequests();
  closeReturnToGamePlayView();
  closeRegistrationUI();
  removeObservers();
  korvaExited = true;
  if (mContainerViewController) mContainerViewController->resetViewControllers();
  if (mGameViewController && mGameViewController->view())
    mGameViewController->view()->setLayerTransform(mGamePriorTransform);
  if (mGameWindow) {
    // The saved controller is given to the window before the member is cleared; the other way
    // round would install a null controller.
    mGameWindow->setRootViewController(mGameViewController);
    mGameViewController.reset();
    mGameWindow->setHidden(false);
    mGameWindow->makeKeyAndVisible();
  } else {
    mGameViewController.reset();
  }
  // A root left in a container that is no window's any more leaves it all the same.
  if (view() && view()->superview()) view()->removeFromSuperview();
  // Sent only once the game's controller is back in its window and the root view is detached, so a
  // listener that reacts at once finds the overlay already gone.
  SendEventToGameListener(Event_HalvexUIWillDisappear, -1, CoreEventData());
  if (mKORVALogoIcon) {
    // The icon stays hidden only if it was not showing before the opening and the overlay was set
    // to expand fully. In every other case it is removed and added again, which puts it above the
    // window's other subviews.
    if (!mWasLogoButtonShowingBeforeUIExpand && mShowUIFullExpand) return;
    mKORVALogoIcon->removeFromSuperview();
    mKORVALogoIcon->setHidden(false);
    if (mGameWindow) mGameWindow->addSubview(mKORVALogoIcon);
  }
}

// Logging comes before leaving, because exitAndGoToGamePlay() closes the pop-ups and the
// registration screen from which the log entry is worked out. At most one entry is written, with
// the loading pop-up taking precedence over the registration screen.
void KORVAUIMainViewController::logoPressed() {
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  // Only leaving during a wait counts: an error pop-up on display is no wait.
  if (isKORVAUIShowing() && popups.loadingMessage().has_value()) {
    LogServer(80055, 15, "User Exit UI", 15, screenName(mECurrentScreen), host::nowWallMs());
  } else if (isRegUIShowing() && mRegViewController->isLoading()) {
    LogServer(80055, 15, "User Exit UI", 15, mRegViewController->getCurrentScreen() == 2 ? "Registration" : "SignIn",
              host::nowWallMs());
  }
  if (IsHalvexLogoDisabled())
    HideHalvexUI();
  else
    exitAndGoToGamePlay();
}

void KORVAUIMainViewController::closeReturnToGamePlayView() {
  closeAllPopupMessages();
  KORVA_PopupMessageManager::getSharedInstance().closePopupMessage();
}

// The listener gets the event before the overlay starts to leave.
void KORVAUIMainViewController::gameAboutLinkPressed() {
  SendEventToGameListener(Event_HalvexGameAboutLinkPressed, -1, CoreEventData());
  exitFromHalvex();
}

// Stops work in progress but leaves the root attached to its container. The waiting pop-up's view
// can be dropped here because resume() leads back to showKORVAUI(), which looks at the login state
// afresh and shows it again if needed.
void KORVAUIMainViewController::pause() {
  stopUpdateInvitesBadgeCountTimer();
  dismissKeyboard();
  mAutoLoggingIn = false;
  if (const auto& loading = KORVA_PopupMessageManager::getSharedInstance().mPopupMessageViewController();
      loading && loading->view())
    loading->view()->removeFromSuperview();
  if (mFirmware4OrEarlierVersion && mGameWindow) mGameWindow->setHidden(true);
  if (mCurrentViewController) mCurrentViewController->pausingView();
  if (mGmailLoginView) mGmailLoginView->moveDown(false);
  if (mRegViewController) {
    mRegViewController->closeErrorViewAndCancelRegistration();
    mRegViewController->cancelLoading();
    mRegViewController->pausingView();
  }
  QRLNLog("Halvex UI Paused");
}

void KORVAUIMainViewController::resume() {
  QRLNLog("Halvex UI Resuming");
  if (mFirmware4OrEarlierVersion && mGameWindow) mGameWindow->setHidden(false);
  // Showing is put off by 10 ms through a timer instead of being done inside the resume call. A
  // second resume() within that time replaces the pending timer, so showKORVAUI() runs once.
  scheduleOneShot(resumeTimer_, 0.01, &KORVAUIMainViewController::mainWindowMakeKeyAndVisible);
}

// Keeps at most one pending timer per slot: whatever the slot held is invalidated before the new
// timer takes its place. The slot must be one the destructor cancels, as the closure holds a raw
// this.
void KORVAUIMainViewController::scheduleOneShot(host::TimerRef& slot, double seconds,
                                                void (KORVAUIMainViewController::*action)()) {
  if (slot) slot->invalidate();
  // The root cancels its timers when it goes, so the timer may call it.
  slot = host::RunLoop::main().scheduleTimer(std::chrono::duration_cast<host::Duration>(
                                                 std::chrono::duration<double>(seconds)),
                                             false, [this, action](host::Timer&) { (this->*action)(); });
}

void KORVAUIMainViewController::mainWindowMakeKeyAndVisible() { showKORVAUI(); }

// Removes by name just the three observers that showKORVAUI() adds. Any other registration of this
// object lasts until the destructor.
void KORVAUIMainViewController::removeObservers() {
  host::NotificationCenter& nc = host::NotificationCenter::defaultCenter();
  nc.removeObserver(this, "DM_LOAD_AVATARS");
  nc.removeObserver(this, "DM_SERVER_ERROR");
  nc.removeObserver(this, "DM_CUSTOM_SERVER_ERROR_MSG");
}

// Does nothing for a detached view. The superview's bounds are used, not its frame, because a
// subview's frame is expressed in the superview's own coordinates; hence the origin of 0, 0.
void KORVAUIMainViewController::stretchSelfToSuperViewBounds() {
  if (!view() || !view()->superview()) return;
  const Rect b = view()->superview()->bounds();
  view()->setFrame({0, 0, b.width, b.height});
}

// ---- Rotation -----------------------------------------------------------------------

void KORVAUIMainViewController::showKORVAUI_HandleOrientation() {
  // Taken before the rotation below sets the status bar, which would overwrite the game's own
  // orientation.
  gameOrientation = statusBarOrientation();
  const long d = host::uikit::deviceOrientation();
  long chosen = 1;
  // Mode 0 accepts only portrait and mode 1 only landscape. When the device reports something
  // else, the game's orientation decides if it fits, otherwise 1 or 3 is used. In mode 0, device 3
  // with game 2 gives 2, and device 5 with game 3 gives 1; in mode 1, device 5 with game 1 gives
  // 3.
  if (mKORVAUIMode == 0)
    chosen = (d == 2 || d == 1) ? d : (gameOrientation == 2 ? 2 : 1);
  else if (mKORVAUIMode == 1)
    chosen = (d == 3 || d == 4) ? d : (gameOrientation == 4 ? 4 : 3);
  else if (d >= 1 && d <= 4)
    chosen = d;
  else {
    QRLNLog("ShowKorvaUI::Unknown device orientation. DeviceOrientation(" + std::to_string(d) + ") GameOrientation(" +
            std::to_string(gameOrientation) + ") StatusBarOrientation(" + std::to_string(statusBarOrientation()) + ")");
    chosen = gameOrientation;
  }
  rotateKorvaMainViewToOrientation(chosen);
}

// The result of autoRotateToOrientation() is dropped: it is called here for the layout it
// performs, not for its answer.
void KORVAUIMainViewController::rotateKorvaMainViewToOrientation(long orientation) {
  setStatusBarOrientation(orientation);
  autoRotateToOrientation(orientation);
}

// Answers without changing anything, unlike autoRotateToOrientation(), so it can be asked about
// several orientations in a row. In mode 3 an orientation from 1 to 4 that differs from the
// current one is accepted, since the interface is rebuilt for it.
bool KORVAUIMainViewController::canAutoRotateToOrientation(long o) const {
  switch (mKORVAUIMode) {
    case 1:
      return isLandscapeOrientation(o);
    case 0:
      return isPortraitOrientation(o);
    case 2:
      return o >= 1 && o <= 4;
    default:
      if (o != korvaOrientation) return o >= 1 && o <= 4;
      return uu::isLandscape() ? isLandscapeOrientation(o) : isPortraitOrientation(o);
  }
}

// Each bit is 1 shifted left by the orientation, so 1, 2, 3 and 4 become 2, 4, 8 and 16. Mode 0
// yields 6, mode 1 yields 24 and mode 2 yields 30.
uint32_t KORVAUIMainViewController::getAllowedAutoRotateOrientationMask() const {
  uint32_t mask = 0;
  if (canAutoRotateToOrientation(1)) mask += 2;
  if (canAutoRotateToOrientation(2)) mask += 4;
  if (canAutoRotateToOrientation(4)) mask += 16;
  if (canAutoRotateToOrientation(3)) mask += 8;
  return mask;
}

uint32_t KORVAUIMainViewController::supportedInterfaceOrientations() const {
  // 26 is 2 + 8 + 16, that is orientations 1, 3 and 4. It must agree with the list in
  // shouldAutorotateToInterfaceOrientation().
  if (composingMailorSMS && mKORVAUIMode != 2) return 26;
  return getAllowedAutoRotateOrientationMask();
}

// More than a query: outside composing it calls autoRotateToOrientation(), which may lay the
// interface out again. windowOrientation changes only when the orientation is accepted, and not at
// all while composing.
bool KORVAUIMainViewController::shouldAutorotateToInterfaceOrientation(long o) {
  if (composingMailorSMS && mKORVAUIMode != 2) return o == 1 || o == 3 || o == 4;
  if (!autoRotateToOrientation(o)) return false;
  windowOrientation = o;
  return true;
}

// Records the orientation whatever the outcome. In mode 3, if the same orientation was already
// applied by the question above, korvaOrientation matches and the interface is not built a second
// time.
void KORVAUIMainViewController::willRotateToInterfaceOrientation(long o, double) {
  windowOrientation = o;
  autoRotateToOrientation(o);
}

void KORVAUIMainViewController::willAnimateRotationToInterfaceOrientation(long, double) {
  stretchSelfToSuperViewBounds();
}

// Applies the orientation and reports whether the mode accepts it. Modes 0 and 1 only record it
// and check its direction, mode 3 rebuilds the interface when it is new, and mode 2 moves the
// existing views and swaps the background.
bool KORVAUIMainViewController::autoRotateToOrientation(long o) {
  if (mKORVAUIMode == 3 && o != korvaOrientation) {
    korvaOrientation = int(o);
    // Has to come before updateUniversalUI(), which chooses between its landscape and portrait
    // layouts by asking the same utilities.
    uu::setOrientation(o);
    updateUniversalUI();
    return true;
  }
  korvaOrientation = int(o);
  switch (mKORVAUIMode) {
    case 1:
      return isLandscapeOrientation(o);
    case 3:
      return uu::isLandscape() ? isLandscapeOrientation(o) : isPortraitOrientation(o);
    case 0:
      return isPortraitOrientation(o);
    default: {
      orientationChanged(o);
      const bool landscape = isLandscapeOrientation(o);
      // The background image is dereferenced just below, so the view is loaded first if a rotation
      // arrives before the overlay was ever opened.
      if (!mBGImage) loadViewIfNeeded();
      mBGImage->setFrame(landscape ? Rect{0, 0, 1024, 768} : Rect{0, 0, 768, 1024});
      mBGImage->setImage(
          host::uikit::ImageView::named(landscape ? "ipad_landscape_black_bg.png" : "ipad_portrait_black_bg.png")
              ->image());
      mOrientationLandscape = landscape;
      if (mCurrentViewController) mCurrentViewController->orientationChanged();
      return true;
    }
  }
}

// Moves the pop-ups to suit the new layout. updateUniversalUI() passes false and
// orientationChanged() passes true; only with false are pop-ups brought to the front and a raised
// Gmail form raised again.
void KORVAUIMainViewController::placeRootPopups(bool modeTwo) {
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  const auto& loading = popups.mPopupMessageViewController();
  for (const auto& p : {mGmailLoginView ? mGmailLoginView->view() : nullptr,
                        mPopupRegSuccessViewController ? mPopupRegSuccessViewController->view() : nullptr,
                        mPopupRequiredSignViewController ? mPopupRequiredSignViewController->view() : nullptr,
                        loading ? loading->view() : nullptr})
    if (p) p->setFrame(getLoadingPopupRect(p->frame()));
  // A Gmail form raised over the keyboard stays raised.
  if (!modeTwo && mGmailLoginView && mGmailLoginView->isRaised()) mGmailLoginView->moveUp(true);
  if (mPopupContactsPermissionViewController && mPopupContactsPermissionViewController->view()) {
    const auto& v = mPopupContactsPermissionViewController->view();
    v->setFrame(getLoadingPopupRect(v->frame(), true));
    // Needed after updateUniversalUI(), which has just added a new category bar on top of the
    // root's subviews.
    if (!modeTwo && v->superview()) v->superview()->bringSubviewToFront(v.get());
  }
  // The error pop-up shown: in mode 3 from its factory frame, and in front.
  if (KORVA_PopupErrorMessageViewController* error = popups.current(); error && error->view()) {
    const auto& v = error->view();
    // Starting from the original frame keeps repeated rebuilds from adding one adjustment to
    // another; mode 2 works from the frame the pop-up has now.
    error->setFrame(getLoadingPopupRect(modeTwo ? v->frame() : error->originalFrameRect, true));
    if (!modeTwo && v->superview()) v->superview()->bringSubviewToFront(v.get());
  }
}

// Rebuilds the mode 3 interface for the current orientation. The category bar is a different one
// in landscape and portrait, so it is thrown away and created anew, while the other views are kept
// and given new frames.
void KORVAUIMainViewController::updateUniversalUI() {
  const auto& root = loadViewIfNeeded();
  const double L = uu::getDeviceScreenHeight();
  const Rect r = getMainRect();
  // The highlighted category and the touch setting are carried from the old bar to the new one.
  // With no old bar they stay at 0 and true.
  int highlighted = 0;
  bool touch = true;
  if (mCatBar) {
    highlighted = mCatBar->highlightedCat();
    if (mCatBar->view()) {
      touch = mCatBar->view()->isUserInteractionEnabled();
      mCatBar->view()->removeFromSuperview();
    }
    mCatBar.reset();
  }
  const double n = getNavBarHeight();
  if (uu::isLandscape()) {
    mCatBar = std::make_shared<KORVA_CatBarViewController>("KORVA_LandscapeCatBar");
    auto v = mCatBar->getView();
    Rect f = v->frame();
    f.y = 0;
    // On the right the bar ends at the screen edge: with a screen width of 480 and a bar 58 wide,
    // x is 422.
    f.x = mRightNavBar ? getScreenWidth() - f.width : 0;
    v->setFrame(f);
    mCatBar->flipNavImage(mRightNavBar);
    updateNewsBadgeCounter();
    // The logo's frame is relative to the bar, so the bar's origin is added. A logo at 4, 10 in a
    // bar at x 422 is stored as 426, 10.
    if (mCatBar->mLogoImgView)
      mCatLogoFrame = {mCatBar->mLogoImgView->frame().x + f.x, mCatBar->mLogoImgView->frame().y + f.y,
                       mCatBar->mLogoImgView->frame().width, mCatBar->mLogoImgView->frame().height};
    if (!defaultBGImgView) defaultBGImgView = host::uikit::ImageView::named("global_bg.png");
    defaultBGImgView->setFrame({getContentXOffset(), 0, 320, L - 58});
    // Placed directly above the main background, so that it covers that image and stays below
    // whatever lay above it.
    root->insertSubview(defaultBGImgView, mBGImage->indexInSuperview() + 1);
    mBGImage->setFrame(r);
    mBGImage->setImage(host::uikit::ImageView::named("land_global_bg.png")->image());
    // The bar is only detached; mNavBar keeps it, and the portrait branch adds it back.
    if (mNavBar && mNavBar->view()) mNavBar->view()->removeFromSuperview();
    if (mCurrentViewController && mCurrentViewController->view()) {
      // Starts 22 above the top and is 342 high, so it ends at 320, level with the registration
      // view below.
      mCurrentViewController->view()->setFrame({getContentXOffset(), -22, 320, 342});
      mCurrentViewController->orientationChanged();
    }
    if (mRegViewController && mRegViewController->view()) {
      mRegViewController->view()->setFrame({getContentXOffset(), 0, 320, 320});
      mRegViewController->orientationChanged();
    }
  } else {
    mCatBar = std::make_shared<KORVA_CatBarViewController>("KORVA_CatBarView");
    auto v = mCatBar->getView();
    Rect f = v->frame();
    f.x = 0;
    f.y = L - f.height;
    v->setFrame(f);
    updateNewsBadgeCounter();
    if (defaultBGImgView) defaultBGImgView->removeFromSuperview();
    mBGImage->setFrame(r);
    mBGImage->setImage(host::uikit::ImageView::named("global_bg.png")->image());
    if (mNavBar) {
      root->addSubview(mNavBar->getView());
      mNavBar->flipImage(!mRightNavBar);
    }
    const double nav = getNavBarHeight();
    const double c = f.height;
    if (mCurrentViewController && mCurrentViewController->view()) {
      // The 22 taken off the top is given back in the height, so the view ends where the category
      // bar begins. With a navigation bar of 44, a category bar of 49 and a height of 480, y is 22
      // and the height 409, ending at 431, which is 480 - 49.
      mCurrentViewController->view()->setFrame({0, nav - 22, r.width, r.height - (nav + c - 22)});
      mCurrentViewController->orientationChanged();
    }
    if (mRegViewController && mRegViewController->view()) {
      mRegViewController->view()->setFrame({0, nav, r.width, r.height - (nav + c - 22)});
      mRegViewController->orientationChanged();
    }
  }
  (void)n;
  root->addSubview(mCatBar->view());
  // Done before the delegate is set, so restoring the highlight cannot come back to this root
  // through mDelegate as if the user had chosen a category.
  if (!IsHalvexUIDisabled()) mCatBar->selectCat(highlighted);
  mCatBar->mDelegate = this;
  enableCatBar(touch);
  updateNewsBadgeCounter();
  placeRootPopups(false);
  // The arrow style is part of the parameters the message is created from, so a turn needs a new
  // controller. The old view is removed first, as it would otherwise stay on screen with nothing
  // here referring to it.
  if (mLogoMessageViewController && mCurrLogoMessageParams) {
    mCurrLogoMessageParams->mArrowStyle = uu::isLandscape() ? 1 : 2;
    if (mLogoMessageViewController->view()) mLogoMessageViewController->view()->removeFromSuperview();
    mLogoMessageViewController = KORVA_LogoMessageViewController::createLogoMessageViewController(mCurrLogoMessageParams);
    placeLogoMessage(uu::getOrientation(), isKORVAUIShowing());
  }
}

// Mode 2 keeps its views and shifts them sideways: only x changes, while y and the sizes stay.
// Other modes return at once.
void KORVAUIMainViewController::orientationChanged(long o) {
  if (mKORVAUIMode != 2) return;
  if (mCatBar && mCatBar->view()) {
    const auto& v = mCatBar->view();
    Rect f = v->frame();
    f.x = mRightNavBar ? getScreenWidth() - f.width : 0;
    v->setFrame(f);
    // Worked out again because the stored frame includes the bar's x, which has just changed.
    if (mCatBar->mLogoImgView)
      mCatLogoFrame = {mCatBar->mLogoImgView->frame().x + f.x, mCatBar->mLogoImgView->frame().y + f.y,
                       mCatBar->mLogoImgView->frame().width, mCatBar->mLogoImgView->frame().height};
  }
  const float x = getContentXOffset();
  for (const auto& v : {mNavBar ? mNavBar->view() : nullptr, std::shared_ptr<host::uikit::View>(defaultBGImgView),
                        mCurrentViewController ? mCurrentViewController->view() : nullptr,
                        mRegViewController ? mRegViewController->view() : nullptr})
    if (v) {
      Rect f = v->frame();
      f.x = x;
      v->setFrame(f);
    }
  placeRootPopups(true);
  if (mLogoMessageViewController) placeLogoMessage(o, isKORVAUIShowing());
}
