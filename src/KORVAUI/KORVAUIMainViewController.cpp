// The overlay root's geometry, its view and bars, and switching between its screens.
#include "KORVAUI/KORVAUIMainViewController.h"

#include <algorithm>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "online/account/RegistrationController.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/device/Device.h"
#include "host/uikit/Application.h"

using host::uikit::Rect;
namespace uu = KORVA_UniversalUtilities;

namespace {
// The function-local static starts at 1 and is returned by reference, so the getter and the setter
// below share one value for the whole process.
long& statusBarRecord() {
  static long orientation = 1;
  return orientation;
}
}  // namespace

long KORVAUIMainViewController::statusBarOrientation() {
  if (host::uikit::Application* app = host::uikit::Application::shared()) return app->statusBarOrientation();
  return statusBarRecord();
}

void KORVAUIMainViewController::setStatusBarOrientation(long orientation) {
  // The record is written even when an application takes the value too. A later read without an
  // application then gets the last orientation set here, not the initial 1.
  statusBarRecord() = orientation;
  if (host::uikit::Application* app = host::uikit::Application::shared())
    app->setStatusBarOrientation(int(orientation), false);
}

KORVAUIMainViewController::KORVAUIMainViewController() {
  // Construction picks mode 2 on a tablet and 0 elsewhere. Modes 1 and 3 have to be set
  // afterwards, and before the view loads if the first layout is to use them.
  mKORVAUIMode = uu::isDeviceIpad() ? 2 : 0;
  // The observer is registered before the data manager is called, so a DM_AUTO_LOGIN posted during
  // that call still reaches this root. The handler captures a plain this, so the registration must
  // not outlive the object.
  host::NotificationCenter::defaultCenter().addNotificationObserver(
      this, "DM_AUTO_LOGIN", [this](const host::Notification& n) { handleAutoLoginDone(n); });
  KORVA_DataManager::getSharedInstance().notifyAutoLoginDone();
}

// The handle tests as non-null although its use_count is 0, and a weak_ptr made from it counts as
// expired at once. Whoever holds it must let go before the root is destroyed.
std::shared_ptr<KORVA_LogoMessageViewControllerDelegate> KORVAUIMainViewController::selfAsLogoDelegate() {
  // Aliasing an empty owner: the bubble points at the root without keeping it alive.
  return std::shared_ptr<KORVA_LogoMessageViewControllerDelegate>(std::shared_ptr<void>{}, this);
}

// Just the field changes here. Bars and backgrounds already built stay as they are until
// viewWillAppear, which replaces the category bar if the mode has become 1.
void KORVAUIMainViewController::setKORVAUIMode(int mode) {
  mKORVAUIMode = (mode == 3 && uu::isDeviceIpad()) ? 2 : mode;
}

bool KORVAUIMainViewController::isLandscapeLayout() const {
  return mKORVAUIMode == 1 || (mKORVAUIMode == 3 && uu::isLandscape());
}

// Mode 2 is neither landscape nor portrait layout, so both tests return false for it and the
// geometry methods handle it as a third case.
bool KORVAUIMainViewController::isPortraitLayout() const {
  return mKORVAUIMode == 0 || (mKORVAUIMode == 3 && !uu::isLandscape());
}

Rect KORVAUIMainViewController::getMainRect() const {
  // L is the long side of the screen whichever way it is held. With L = 480 the landscape layout
  // gives {0, 0, 480, 320} and the portrait one {0, 0, 320, 480}.
  const double L = uu::getDeviceScreenHeight();
  if (isLandscapeLayout()) return {0, 0, L, 320};
  if (mKORVAUIMode == 2) {
    // The main screen's bounds: portrait sides.
    return {0, 0, uu::getDeviceScreenWidth(), L};
  }
  return {0, 0, 320, L};
}

float KORVAUIMainViewController::getScreenWidth() const {
  if (isLandscapeLayout()) return uu::getDeviceScreenHeight();
  // Mode 2 follows korvaOrientation, where 3 and 4 are the sideways orientations. That differs
  // from getMainRect, which keeps the portrait sides, so korvaOrientation must be up to date
  // before anything is laid out from this width.
  if (mKORVAUIMode == 2) return (korvaOrientation == 3 || korvaOrientation == 4) ? 1024 : 768;
  return 320;
}

float KORVAUIMainViewController::getScreenHeight() const {
  if (isLandscapeLayout()) return 320;
  if (mKORVAUIMode == 2) return (korvaOrientation == 3 || korvaOrientation == 4) ? 768 : 1024;
  return uu::getDeviceScreenHeight();
}

// Gives the left edge of the 320-point content column. Landscape centres it: L = 480 gives (480 -
// 320) / 2 = 80. Mode 2 puts it 15 points from the category bar: a bar 100 wide gives 115 on the
// left, or 768 - 115 - 320 = 333 when the bar is on the right.
float KORVAUIMainViewController::getContentXOffset() const {
  if (isLandscapeLayout()) return (uu::getDeviceScreenHeight() - 320) / 2;
  if (mKORVAUIMode == 2) {
    // A bar without a view counts as 0 wide, which would put the column at 15. The category bar
    // therefore has to exist before this offset is used to place anything in mode 2.
    const float bar = (mCatBar && mCatBar->view()) ? float(mCatBar->view()->frame().width) : 0;
    return mRightNavBar ? getScreenWidth() - (bar + 15) - 320 : bar + 15;
  }
  return 0;
}

float KORVAUIMainViewController::getNavBarHeight() const {
  // Mode 1 keeps a navigation bar object but leaves its view out of the root, so it takes up no
  // height there.
  if (mKORVAUIMode == 1 || !mNavBar || !mNavBar->view()) return 0;
  return float(mNavBar->view()->frame().height);
}

float KORVAUIMainViewController::getCatBarHeight() const {
  // The bar takes height from the content just in the portrait layout, where it lies along the
  // bottom. In the other layouts it stands at the side and counts as 0.
  if (!isPortraitLayout() || !mCatBar || !mCatBar->view()) return 0;
  return float(mCatBar->view()->frame().height);
}

// The given x and y are ignored and the width is kept. The result is centred across the content
// column, and the layout decides the height and the top edge.
Rect KORVAUIMainViewController::getLoadingPopupRect(Rect rect, bool force) const {
  const double w = rect.width, h = rect.height;
  const double L = uu::getDeviceScreenHeight();
  if (isLandscapeLayout()) {
    // The height is capped at the 320-point short side. A 300 by 400 request with L = 480 becomes
    // {90, 0, 300, 320}.
    const double hh = std::min(h, 320.0);
    return {(320 - w) / 2 + getContentXOffset(), (320 - hh) / 2, w, hh};
  }
  if (mKORVAUIMode == 2) {
    const bool current = mCurrentViewController && mCurrentViewController->view();
    const double c = current ? mCurrentViewController->view()->frame().height : 0;
    const double n = getNavBarHeight();
    double hh = h, y = 0;
    // A screen shorter than the request shrinks the pop-up to the screen plus the navigation bar:
    // h = 480, c = 400 and n = 44 give 444.
    if (current && c < h) hh = c + n;
    // Forced full size pins the top at 10 and picks the height in steps. A screen under 425, or
    // none at all, gives 425. One under 1000 gives the screen height less 20, which is 1004
    // upright and 748 sideways. A taller one keeps its own height.
    if (force) {
      y = 10;
      hh = c < 425 ? 425 : c < 1000 ? getScreenHeight() - 20 : c;
    } else {
      // Centres the pop-up over the screen and navigation bar together, then adds the 10 points by
      // which mode 2 lowers its column. With c = 400, n = 44 and hh = 300 the top is 144 / 2 + 10
      // = 82. Without a current screen, L stands in for c.
      y = ((current ? c : L) + n - hh) / 2 + 10;
    }
    return {(320 - w) / 2 + getContentXOffset(), y, w, hh};
  }
  double hh = h;
  // A request taller than the screen is cut to L, which makes the top 0. The force flag matters
  // here just in mode 3; mode 0 ignores it.
  if (L < h || (mKORVAUIMode == 3 && force)) hh = L;
  return {(320 - w) / 2, (L - hh) / 2, w, hh};
}

// Applies to mode 2 alone and returns the height it settled on, even when there is no image to
// resize. A request of 300 becomes 425, and 900 becomes 748 when mOrientationLandscape is set but
// stays 900 otherwise.
float KORVAUIMainViewController::resizeBGImage(float height) {
  if (mKORVAUIMode != 2) return 0;
  const float most = mOrientationLandscape ? 748 : 1000;
  const float set = height < 425 ? 425 : std::min(height, most);
  if (defaultBGImgView) {
    Rect f = defaultBGImgView->frame();
    f.height = set;
    defaultBGImgView->setFrame(f);
  }
  return set;
}

// "6.1.3" gives 6. Text before the dot that is not a number, or is too large for an int, gives 0
// rather than an exception. Both 0 and -1 pass the "less than 5" test in viewDidLoad.
int KORVAUIMainViewController::getSystemMajorVersion(const std::string& version) {
  const size_t dot = version.find('.');
  if (dot == std::string::npos) return -1;
  try {
    return std::stoi(version.substr(0, dot));
  } catch (...) {
    return 0;
  }
}

int KORVAUIMainViewController::getSystemMajorVersion() const { return getSystemMajorVersion(host::systemVersion()); }

std::shared_ptr<host::cg::Image> KORVAUIMainViewController::imageFromLayer(host::uikit::View& layer) {
  return host::uikit::imageFromLayer(layer);
}

// ---- View ---------------------------------------------------------------------------

void KORVAUIMainViewController::loadView() {
  // The frame and the background image are chosen from the mode at this moment, so the mode should
  // be settled before the view is first asked for.
  const Rect r = getMainRect();
  auto root = std::make_shared<host::uikit::View>(r);
  root->setName("KORVAUIMainView");
  const char* bg = isLandscapeLayout() ? "land_global_bg.png"
                   : mKORVAUIMode == 2 ? "ipad_portrait_black_bg.png"
                                       : "global_bg.png";
  mBGImage = host::uikit::ImageView::named(bg, r);
  // The background goes in first and so lies at the bottom. viewWillAppear relies on its index to
  // slot the content background directly above it.
  root->addSubview(mBGImage);
  setView(root);
  mNeedsToShowWelcome = true;
}

// Builds and positions the side bar but does not attach it. The caller still has to add the view
// to the root and set mDelegate, as viewDidLoad and viewWillAppear do.
void KORVAUIMainViewController::makeLandscapeCatBar() {
  mIsLandscapeModeCatBarFixChecked = true;
  mCatBar = std::make_shared<KORVA_CatBarViewController>("KORVA_LandscapeCatBar");
  auto v = mCatBar->getView();
  Rect f = v->frame();
  f.y = 0;
  // A right-hand bar is pushed against the far edge: a screen 480 wide and a bar 60 wide give x =
  // 420.
  f.x = mRightNavBar ? getScreenWidth() - f.width : 0;
  v->setFrame(f);
}

// The order of steps matters. The category bar comes first because getContentXOffset reads its
// width in mode 2, then the content background, then the navigation bar above it, and last the
// screens, which must exist before any switch.
void KORVAUIMainViewController::viewDidLoad() {
  const auto& root = view();
  mFirmware4OrEarlierVersion = getSystemMajorVersion() < 5;
  const double L = uu::getDeviceScreenHeight();
  if (isPortraitLayout()) {
    mCatBar = std::make_shared<KORVA_CatBarViewController>("KORVA_CatBarView");
    auto v = mCatBar->getView();
    Rect f = v->frame();
    f.x = 0;
    // The portrait bar sits on the bottom edge: L = 480 and a bar 49 high give y = 431.
    f.y = L - f.height;
    v->setFrame(f);
  } else {
    makeLandscapeCatBar();
  }
  root->addSubview(mCatBar->view());
  mCatBar->mDelegate = this;

  // An image kept from an earlier load is reused and simply added to the new root. In the portrait
  // layout none is made, and the pointer may stay null.
  if (!defaultBGImgView) {
    if (isLandscapeLayout())
      defaultBGImgView = host::uikit::ImageView::named("global_bg.png", {getContentXOffset(), 0, 320, L - 58});
    else if (mKORVAUIMode == 2)
      defaultBGImgView = host::uikit::ImageView::named("ipad_global_bg.png", {getContentXOffset(), 10, 320, L});
  }
  if (defaultBGImgView) root->addSubview(defaultBGImgView);

  mNavBar = std::make_shared<KORVA_NavBarViewController>();
  auto nav = mNavBar->getView();
  if (mKORVAUIMode == 2) {
    Rect f = nav->frame();
    f.x = getContentXOffset();
    // The bar moves down by the same 10 points as the content background, so the two stay aligned.
    f.y += 10;
    nav->setFrame(f);
    if (auto image = host::uikit::ImageView::named("ipad_global_top_header_bar.png")->image()) mNavBar->setNavImage(image);
    mNavBar->disableLogoIcon(true);
  }
  // In mode 1 the bar is still created and still accepts titles, but its view is not attached.
  if (mKORVAUIMode != 1) root->addSubview(nav);
  mNavBar->mDelegate = this;

  createSubViewControllers();
  setNavTitle(KORVA_Text(KorvaText::KORVA_CAT_NEWS_STR));
  // On a first load the current screen is already 0, so this returns at once. On a reload it
  // closes the screen that was current and, unless the overlay is disabled, leaves none selected.
  gotoScreen(kNone, nullptr);
  mLocalLogoMessage = false;
}

void KORVAUIMainViewController::viewWillAppear(bool) {
  const auto& root = loadViewIfNeeded();
  const double L = uu::getDeviceScreenHeight();
  // Handles a mode that became 1 after the view was built with the portrait bar.
  // makeLandscapeCatBar sets the flag, so this conversion runs once and later appearances skip it.
  if (mKORVAUIMode == 1 && !mIsLandscapeModeCatBarFixChecked) {
    if (mCatBar && mCatBar->view()) mCatBar->view()->removeFromSuperview();
    makeLandscapeCatBar();
    mCatBar->flipNavImage(mRightNavBar);
    root->addSubview(mCatBar->view());
    mCatBar->mDelegate = this;
    if (!defaultBGImgView) defaultBGImgView = host::uikit::ImageView::named("global_bg.png");
    defaultBGImgView->setFrame({getContentXOffset(), 0, 320, L - 58});
    // Just above the full background.
    root->insertSubview(defaultBGImgView, mBGImage->indexInSuperview() + 1);
    mBGImage->setFrame(getMainRect());
    mBGImage->setImage(host::uikit::ImageView::named("land_global_bg.png")->image());
    if (mNavBar && mNavBar->view()) mNavBar->view()->removeFromSuperview();
  }
  // A side bar is placed again on each appearance because its x depends on the screen width and on
  // mRightNavBar, and both can change between appearances. The portrait bar keeps its place at the
  // bottom.
  if (mCatBar && mCatBar->view() && (mKORVAUIMode == 1 || mKORVAUIMode == 2 || (mKORVAUIMode == 3 && uu::isLandscape()))) {
    Rect f = mCatBar->view()->frame();
    f.y = 0;
    f.x = mRightNavBar ? getScreenWidth() - f.width : 0;
    mCatBar->view()->setFrame(f);
  }
  if (mCatBar) {
    mCatBar->viewWillAppear(false);
    if (mCatBar->mLogoImgView && mCatBar->view()) {
      Rect f = mCatBar->mLogoImgView->frame();
      // The logo's frame is relative to the bar, so the bar's origin is added to express it in the
      // root's coordinates: a bar at x = 420 and a logo at x = 5 give 425. The bar's own
      // viewWillAppear has run by then.
      f.x += mCatBar->view()->frame().x;
      f.y += mCatBar->view()->frame().y;
      mCatLogoFrame = f;
    }
  }
  // The account screens take precedence. While they show, the current screen gets no
  // viewWillAppear and does not set the title.
  if (isRegUIShowing()) {
    mRegViewController->viewWillAppear(false);
    setNavTitle(KORVA_Text(KorvaText::KORVA_NAV_WELCOME_STR));
  } else if (mCurrentViewController) {
    mCurrentViewController->viewWillAppear(false);
    setNavTitle(mCurrentViewController->getNavTitle());
  } else {
    setNavTitle(KORVA_Text(KorvaText::KORVA_CAT_NEWS_STR));
  }
}

void KORVAUIMainViewController::setNavTitle(const std::string& title) {
  // A title set before the navigation bar exists is dropped, not kept for later.
  if (mNavBar) mNavBar->setTitle(title);
}

// Each screen is created only if it is missing, so repeated calls keep existing screens and their
// state. A fresh set needs destroySubViewControllers first.
void KORVAUIMainViewController::createSubViewControllers() {
  if (!mFriendsViewController) mFriendsViewController = std::make_shared<KORVA_FriendsViewController>();
  if (!mNewsViewController) mNewsViewController = std::make_shared<KORVA_NewsViewController>();
  if (!mProfileViewController) mProfileViewController = std::make_shared<KORVA_ProfileViewController>();
  if (!mProfileFriendViewController)
    mProfileFriendViewController = std::make_shared<KORVA_ProfileFriendViewController>();
  if (!mProfileSettingsViewController)
    mProfileSettingsViewController = std::make_shared<KORVA_ProfileSettingsViewController>();
}

void KORVAUIMainViewController::destroySubViewControllers() {
  // The counts are logged before the release. A count of 1 means the root is the sole owner, a
  // higher one that something else will keep the screen alive, and 0 that it was not there.
  QRLNLog("FriendsViewController retainCount(" + std::to_string(mFriendsViewController.use_count()) + ")");
  QRLNLog("mNewsViewController retainCount(" + std::to_string(mNewsViewController.use_count()) + ")");
  QRLNLog("mProfileFriendViewController retainCount(" + std::to_string(mProfileFriendViewController.use_count()) + ")");
  QRLNLog("mProfileSettingsViewController retainCount(" + std::to_string(mProfileSettingsViewController.use_count()) +
          ")");
  QRLNLog("mProfileViewController retainCount(" + std::to_string(mProfileViewController.use_count()) + ")");
  mFriendsViewController.reset();
  mNewsViewController.reset();
  mProfileFriendViewController.reset();
  mProfileSettingsViewController.reset();
  mProfileViewController.reset();
  // This plain pointer may refer to a screen just released, so it is cleared with them.
  // mECurrentScreen keeps its number, which means an unforced gotoScreen to that number returns
  // early even after the screens are created again.
  mCurrentViewController = nullptr;
}

// ---- Screens ------------------------------------------------------------------------

void KORVAUIMainViewController::chooseScreen(int screen, KORVAUIViewController*& chosen, std::string& title,
                                             bool& titled) {
  // The defaults describe a known screen whose controller is missing: a null pointer, but still a
  // title to show.
  chosen = nullptr;
  titled = true;
  switch (screen) {
    case kNews:
      chosen = mNewsViewController.get();
      title = KORVA_Text(KorvaText::KORVA_CAT_NEWS_STR);
      break;
    case kFriends:
      chosen = mFriendsViewController.get();
      title = KORVA_Text(KorvaText::KORVA_CAT_FRIENDS_STR);
      break;
    case kProfile:
      chosen = mProfileViewController.get();
      title = KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR);
      break;
    // A friend's profile keeps the Friends title and, below, settings keep the Profile title, so
    // the bar names the category rather than the screen.
    case kFriendProfile:
      chosen = mProfileFriendViewController.get();
      title = KORVA_Text(KorvaText::KORVA_CAT_FRIENDS_STR);
      break;
    case kSettings:
      chosen = mProfileSettingsViewController.get();
      title = KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR);
      break;
    // Numbers such as kNone and kDisabled have no controller here. The title is left untouched and
    // titled tells the caller not to use it.
    default:
      titled = false;
  }
}

void KORVAUIMainViewController::placeScreenView(KORVAUIViewController& screen, bool restoring) {
  const auto& root = loadViewIfNeeded();
  const auto& v = screen.getView();
  const double L = uu::getDeviceScreenHeight();
  const double n = getNavBarHeight();
  if (isLandscapeLayout()) {
    // The view starts 22 points above the top edge and is 342 high, so it ends exactly at the
    // 320-point bottom.
    v->setFrame({getContentXOffset(), -22, v->frame().width, 342});
    root->addSubview(v);
  } else if (mKORVAUIMode == 2) {
    v->setFrame({getContentXOffset(), n - 22 + 10, v->frame().width, L});
    root->addSubview(v);
  } else {
    // A new portrait screen fills the space between the bars. With L = 480, bars of 44 and 49 give
    // y = 22 and a height of 480 - (44 + 49 - 22) = 409, so it ends at 431 where the category bar
    // begins. Restoring keeps the view's own size.
    const Rect r = getMainRect();
    if (restoring)
      v->setFrame({0, n - 22, v->frame().width, v->frame().height});
    else
      v->setFrame({0, n - 22, r.width, r.height - (n + getCatBarHeight() - 22)});
    // Just below the navigation bar.
    if (mNavBar && mNavBar->view() && mNavBar->view()->superview() == root.get()) {
      // Removing the view first keeps the index right. If it was at 2 and the bar at 3, removal
      // moves the bar to 2, and inserting at 2 pushes the bar back above it.
      v->removeFromSuperview();
      root->insertSubview(v, mNavBar->view()->indexInSuperview());
    } else {
      root->addSubview(v);
    }
  }
  if (mCatBar && mCatBar->view() && mCatBar->view()->superview() == root.get())
    root->bringSubviewToFront(mCatBar->view().get());
  // The logo message is raised after the category bar, so it ends up on top of both the bar and
  // the screen.
  if (mLogoMessageViewController && mLogoMessageViewController->view() &&
      mLogoMessageViewController->view()->superview() == root.get())
    root->bringSubviewToFront(mLogoMessageViewController->view().get());
  // These calls come last, when the view already has its frame and its place in the root.
  screen.viewWillAppear(false);
  screen.openingView();
}

// The unnamed parameter is ignored. The old screen is told it is closing before the new one is
// chosen, and this method does not itself take the old view out of the root.
void KORVAUIMainViewController::gotoScreen(int screen, const void*, bool force) {
  if (screen == mECurrentScreen && !force) return;
  if (mCurrentViewController) mCurrentViewController->closingView();
  KORVAUIViewController* chosen = nullptr;
  std::string title;
  bool titled = false;
  chooseScreen(screen, chosen, title, titled);
  if (titled) setNavTitle(title);
  // While the overlay is disabled, a request for any screen leads to the dialog with a blank
  // title. Both numbers record the request, so going back returns to the same one. If no dialog
  // has been made, nothing is placed.
  if (IsHalvexUIDisabled()) {
    mEPreviousScreen = screen;
    mECurrentScreen = screen;
    mCurrentViewController = mDisabledDialog.get();
    setNavTitle({});
  } else {
    // The previous number must be saved before the current one is overwritten, since
    // goBackToPreviousScreen depends on it.
    mEPreviousScreen = mECurrentScreen;
    mECurrentScreen = screen;
    mCurrentViewController = chosen;
  }
  if (mCurrentViewController) {
    // The delegate is set before placement because placement calls viewWillAppear and openingView,
    // during which a screen may already need the root.
    mCurrentViewController->setRootControllerDelegate(this);
    placeScreenView(*mCurrentViewController, false);
  }
}

// Puts a screen back without the effects of a switch: no closingView, no change to
// mEPreviousScreen, and no early return when the number is already current.
void KORVAUIMainViewController::restoreCurrentSubViewControllerToScreen(int screen) {
  // Above 5 the controller already current is kept and placed again, which is how the disabled
  // dialog survives a restore. A 0 clears it and places nothing.
  if (screen <= 5) {
    KORVAUIViewController* chosen = nullptr;
    std::string title;
    bool titled = false;
    chooseScreen(screen, chosen, title, titled);
    if (titled) setNavTitle(title);
    mCurrentViewController = chosen;
  }
  mECurrentScreen = screen;
  if (mCurrentViewController) {
    mCurrentViewController->setRootControllerDelegate(this);
    placeScreenView(*mCurrentViewController, true);
  }
}

bool KORVAUIMainViewController::navigationBlocked() const { return IsHalvexUIDisabled() || isRegUIShowing(); }

void KORVAUIMainViewController::recordNavigation(int event, const std::string& value) {
  LogServer(event, 15, value, 0, nullptr, host::nowWallMs());
}

void KORVAUIMainViewController::goToNewsFeed() {
  if (navigationBlocked()) return;
  // The category is read before selectCat moves the selection, so the record names the one the
  // user is leaving.
  recordNavigation(80046, mCatBar ? mCatBar->getCurrCatString() : "Default At Entrance");
  closeAllPopupMessages();
  // Signed in, the screen opens; signed out, the account screens open. While a login is still in
  // progress neither happens, and the request is dropped after the pop-ups are closed.
  if (IsIdentityServiceLoggedInForUI()) {
    gotoScreen(kNews, nullptr);
    if (mCatBar) mCatBar->selectCat(1);
    // The tab is pressed even if gotoScreen returned early because news was already open, so the
    // request still switches tabs.
    if (mNewsViewController) mNewsViewController->leftTabPressed();
  } else if (!IsLoginInProgressForUI()) {
    showRegistrationUI();
  }
}

void KORVAUIMainViewController::goToNewsFeedInvites() {
  if (navigationBlocked()) return;
  closeAllPopupMessages();
  if (IsIdentityServiceLoggedInForUI()) {
    gotoScreen(kNews, nullptr);
    if (mCatBar) mCatBar->selectCat(1);
    if (mNewsViewController) mNewsViewController->rightTabPressed();
    updateNewsBadgeCounter();
  } else if (!IsLoginInProgressForUI()) {
    showRegistrationUI();
  }
}

void KORVAUIMainViewController::goToFriends() {
  if (IsHalvexUIDisabled()) return;
  goToFriendsWithForceToMyFriends(false);
}

void KORVAUIMainViewController::goToFriendsWithForceToMyFriends(bool force) {
  if (navigationBlocked()) return;
  recordNavigation(80042, mCatBar ? mCatBar->getCurrCatString() : "Default At Entrance");
  closeAllPopupMessages();
  if (IsIdentityServiceLoggedInForUI()) {
    gotoScreen(kFriends, nullptr);
    if (mCatBar) mCatBar->selectCat(2);
    // Without a stored friend list the finder opens instead of an empty list. A forced call goes
    // to the list regardless.
    if (!HasFriendIdList() && !force) {
      if (mFriendsViewController) mFriendsViewController->showFriendFinder();
    } else {
      // The cached ids are cleared before the tab is pressed, so the tab does not start from the
      // old list.
      if (force) ClearCachedFriendIds();
      if (mFriendsViewController) mFriendsViewController->leftTabPressed();
    }
  } else if (!IsLoginInProgressForUI()) {
    showRegistrationUI();
  }
}

void KORVAUIMainViewController::goToAddFriends() {
  if (navigationBlocked()) return;
  closeAllPopupMessages();
  if (IsIdentityServiceLoggedInForUI()) {
    gotoScreen(kFriends, nullptr);
    if (mCatBar) mCatBar->selectCat(2);
    recordNavigation(80042, "Default at Entrance");
    if (mFriendsViewController) mFriendsViewController->showFriendFinder();
  } else if (!IsLoginInProgressForUI()) {
    showRegistrationUI();
  }
}

void KORVAUIMainViewController::goToProfile() {
  if (navigationBlocked()) return;
  recordNavigation(80050, mCatBar ? mCatBar->getCurrCatString() : "Default At Entrance");
  closeAllPopupMessages();
  if (IsIdentityServiceLoggedInForUI()) {
    gotoScreen(kProfile, nullptr);
    if (mCatBar) mCatBar->selectCat(3);
  } else if (!IsLoginInProgressForUI()) {
    showRegistrationUI();
  }
}

void KORVAUIMainViewController::goToFriendProfile(const SocialUser& user) {
  closeAllPopupMessages();
  // The user is handed over before the switch, so the screen has it by the time openingView runs.
  // It also arrives when a friend's profile is already open and gotoScreen returns early.
  if (mProfileFriendViewController) mProfileFriendViewController->setMCurrentUser(user);
  gotoScreen(kFriendProfile, nullptr);
}

void KORVAUIMainViewController::goToProfileSettings(const std::shared_ptr<KORVA_MyProfile>& profile) {
  if (isRegUIShowing()) return;
  closeAllPopupMessages();
  if (IsIdentityServiceLoggedInForUI()) {
    // A null argument falls back to the data manager's own record. If that is missing too, or
    // holds no profile, the profile screen opens instead of settings.
    std::shared_ptr<KORVA_MyProfile> given = profile ? profile : KORVA_DataManager::getSharedInstance().mMyProfile;
    if (mProfileSettingsViewController) mProfileSettingsViewController->setMMyProfile(given);
    if (given && given->profile())
      gotoScreen(kSettings, nullptr);
    else
      goToProfile();
  } else if (!IsLoginInProgressForUI()) {
    showRegistrationUI();
  }
}

void KORVAUIMainViewController::goBackToPreviousScreen() {
  closeAllPopupMessages();
  if (mCatBar) mCatBar->selectCat(mEPreviousScreen);
  // The number is passed by value, so gotoScreen can safely overwrite mEPreviousScreen. Going back
  // from 4 to 2 leaves 4 as the previous screen, and a second call returns there.
  gotoScreen(mEPreviousScreen, nullptr);
}

void KORVAUIMainViewController::enableCatBar(bool enable) {
  if (!mCatBar || !mCatBar->view()) return;
  if (isPortraitLayout()) {
    mCatBar->view()->setUserInteractionEnabled(enable);
    return;
  }
  // The side bar stays enabled as a whole and just its three category buttons are switched, so
  // other parts of it can still take touches.
  for (const auto& b : {mCatBar->mNewsBtnView, mCatBar->mFriendsBtnView, mCatBar->mProfileBtnView})
    if (b) b->setUserInteractionEnabled(enable);
}

// The bars are hidden, not removed, so their heights still count in the layout methods.
void KORVAUIMainViewController::showNavCatBar(bool show) {
  if (mNavBar && mNavBar->view()) mNavBar->view()->setHidden(!show);
  if (mCatBar && mCatBar->view()) mCatBar->view()->setHidden(!show);
}

// Acts on whichever screen is current at the time and keeps no count, so a single
// enableButtonsAfterLoading undoes several calls. The pair should run with the same current
// screen.
void KORVAUIMainViewController::disableButtonsWhileLoading() {
  if (mCurrentViewController) {
    if (mCurrentViewController->view()) mCurrentViewController->view()->setUserInteractionEnabled(false);
    mCurrentViewController->setButtonInteractionState(false);
  }
  enableCatBar(false);
}

void KORVAUIMainViewController::enableButtonsAfterLoading() {
  if (mCurrentViewController) {
    if (mCurrentViewController->view()) mCurrentViewController->view()->setUserInteractionEnabled(true);
    mCurrentViewController->setButtonInteractionState(true);
  }
  // showDisabledDialog has turned the category bar off, and the end of a load must not turn it on
  // again.
  if (!IsHalvexUIDisabled()) enableCatBar(true);
}

void KORVAUIMainViewController::dismissKeyboard() {
  if (view()) view()->endEditing();
}

void KORVAUIMainViewController::showDisabledDialog() {
  if (mDisabledDialog) return;
  enableCatBar(false);
  // The dialog has to exist before gotoScreen, which takes its pointer from this field. The forced
  // switch places it as long as IsHalvexUIDisabled reports true; screen 6 has no controller of its
  // own.
  mDisabledDialog = KORVA_HalvexDisabledDialog::initFromNib(this);
  gotoScreen(kDisabled, nullptr, true);
}

// The dialog and its field are left in place here. The choice is between hiding the whole overlay,
// when the logo is disabled too, and returning to the game.
void KORVAUIMainViewController::hideDisabledDialog() {
  if (IsHalvexLogoDisabled())
    HideHalvexUI();
  else
    exitAndGoToGamePlay();
}

void KORVAUIMainViewController::fetchPermissionTemplates() {
  if (mFriendsViewController) mFriendsViewController->fetchPermissionTemplates();
}

void KORVAUIMainViewController::hideCellFriendsBlank() {
  if (mFriendsViewController) mFriendsViewController->hideCellFriendsBlank();
}
