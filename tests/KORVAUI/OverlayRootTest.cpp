// The overlay root on a started online core: its geometry per layout mode, switching
// screens, opening over a game window and closing again, pause and rotation, the account
// hand-over and server errors, the floating logo, logo messages, badges and the poll,
// the overlay's links and the mail and message composers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>

#include "App/CoreEvents.h"
#include "App/HandleLaunchURL.h"
#include "App/CoreIdentity.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "online/social/IdentityModule.h"
#include "App/LogServer.h"
#include "App/ReplyHandler.h"
#include "App/ServerSwitches.h"
#include "App/ServiceFunctions.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_MyProfile.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "online/account/RegistrationController.h"
#include "KorvaTestSupport.h"
#include "OverlayPictureSupport.h"
#include "host/device/Device.h"
#include "host/foundation/Log.h"
#include "host/uikit/Application.h"
#include "host/uikit/Composers.h"
#include "online/social/QZMTX_KORVAData.h"

using host::uikit::Rect;
namespace uu = KORVA_UniversalUtilities;

namespace {

// One event as the listener in SetUp heard it. The number and the JSON payload are kept; the
// listener's middle integer argument is dropped, so no test can tell two events apart by it.
struct GameEvent {
  int event;
  nlohmann::json data;
};

// Fixture for the overlay root. A test calls make() for a root in a layout mode and then, if it
// needs one, makeGame() for a window behind it; that order is fixed because makeGame() hands the
// window to the root. What the game hears gathers in game, which tests clear before the step they
// judge. Much of the remaining state is process-wide (metrics, caches, switches, telemetry), so
// SetUp and TearDown both put it back.
class OverlayRoot : public korvatest::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    // A 320 x 480 phone unless a test says otherwise.
    phone.emplace(korvatest::phoneConfig());
    namespace fs = std::filesystem;
    // The root loads its pictures from the test's own bundle directory, so the real PNG files are
    // copied there first. Without overwrite_existing, copy_file would throw on a name that is
    // already present and the test would end in SetUp.
    for (const auto& e : fs::directory_iterator(fs::path(ZIBS_KORVA_BUNDLE) / "res"))
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), bundle / "res" / e.path().filename(), fs::copy_options::overwrite_existing);
    // Only numbers 125 to 136 are recorded. Other core events are left out, which is what lets the
    // tests compare the whole list with an exact vector such as {125, 126}.
    RegisterGameListener([this](int event, int, const CoreEventData& data) {
      if (event >= 125 && event <= 136) game.push_back({event, data});
    });
    // The metrics, the telemetry log and the two orientations outlive a single test. They are set
    // back to upright (1) before a root exists, because a root built earlier would lay itself out
    // from what the last test left.
    uu::resetForTesting();
    uu::setOrientation(1);
    ResetLoggedServerEventsForTesting();
    // composerSettings() gives a reference to shared settings, so a copy is taken here and written
    // back in TearDown. The composer test switches mail and text capability on, and other tests
    // count on the state before that.
    savedComposers = host::uikit::composerSettings();
    KORVAUIMainViewController::setStatusBarOrientation(1);
    host::uikit::setDeviceOrientation(1);
  }
  void TearDown() override {
    // The root goes first. Its destructor still sends event 128 to the listener, which writes into
    // game, and it was laid out under the device configuration that phone holds, so both must
    // still be in place at this point.
    root.reset();
    host::uikit::composerSettings() = savedComposers;
    SetHalvexUIDisabled(false, 1e12);
    SetHalvexLogoDisabled(false, 1e12);
    QZMTX_KORVAData::getInstance().mCachedAllFriendsIds.reset();
    QZMTX_KORVAData::getInstance().setInvitesBadgeCounter(0);
    ResetLoginInProgressCount();
    uu::resetForTesting();
    phone.reset();
    DataLayerTest::TearDown();
  }

  // Replaces the root and returns a reference that is good only until the next make() or
  // root.reset(). The mode is set before the view loads because loading builds the bars for that
  // mode. The assignment constructs the new root before it releases the old one; loops therefore
  // reset root at the end of each pass, so that two roots never overlap.
  KORVAUIMainViewController& make(int mode) {
    root = std::make_shared<KORVAUIMainViewController>();
    root->setKORVAUIMode(mode);
    root->loadViewIfNeeded();
    return *root;
  }
  // A game window whose root view controller is the game's, its view turned by a layer
  // transform the overlay must give back.
  void makeGame(double w = 320, double h = 480) {
    gameWindow = std::make_shared<host::uikit::Window>(Rect{0, 0, w, h});
    gameController = std::make_shared<host::uikit::ViewController>();
    auto v = std::make_shared<host::uikit::View>(Rect{0, 0, w, h});
    v->setName("EAGLView");
    v->setGLSurface(true);
    gameController->setView(v);
    gameWindow->setRootViewController(gameController);
    gameWindow->makeKeyAndVisible();
    gameTransform = host::uikit::Transform3D::identity();
    // Two cells that differ from the identity are enough to tell three outcomes apart: the
    // transform given back, the transform left at identity while the overlay shows, and one that
    // was only partly restored.
    gameTransform.m[0] = 0.5;
    gameTransform.m[11] = -0.001;
    v->setLayerTransform(gameTransform);
    root->setGameWindow(gameWindow);
  }
  // Signs in and, by default, caches a friend list with one id. The list matters beyond the
  // friends screen: with it the overlay opens on the news and goToFriends() shows tab 0, while
  // without it goToFriends() lands on the finder, tab 1.
  void signInWithFriends(bool friends = true) {
    signIn();
    if (friends) QZMTX_KORVAData::getInstance().mCachedAllFriendsIds = std::vector<std::string>{"2002"};
  }
  // Drops the payloads so that a whole sequence can be compared at once. Order and repeats are
  // kept, so a second 125 or an early 126 makes the comparison fail.
  std::vector<int> gameEvents() const {
    std::vector<int> out;
    for (const auto& e : game) out.push_back(e.event);
    return out;
  }
  // The tracking events recorded with that type.
  static std::vector<LoggedServerEvent> tracked(int type) {
    std::vector<LoggedServerEvent> out;
    // Matching records are copied out, so a result stays usable after the log has been reset for
    // the next step.
    for (const auto& e : LoggedServerEvents())
      if (e.type == type) out.push_back(e);
    return out;
  }
  // Counts the root view's direct children only, not deeper ones. Each comparison adds 0 or 1.
  int viewsNamed(const std::string& name) const {
    int n = 0;
    for (const auto& v : root->view()->subviews()) n += v->name() == name;
    return n;
  }

  std::shared_ptr<KORVAUIMainViewController> root;
  std::shared_ptr<host::uikit::Window> gameWindow;
  std::shared_ptr<host::uikit::ViewController> gameController;
  host::uikit::Transform3D gameTransform;
  std::vector<GameEvent> game;
  host::uikit::ComposerSettings savedComposers;
  // Optional because the configuration must start inside SetUp, after the base fixture's, and end
  // in TearDown once the root is gone. Tests that need another device put their own
  // ScopedDeviceConfig on top of this one.
  std::optional<host::ScopedDeviceConfig> phone;
};

// Compares side by side with a tolerance of 0.001, since centred and turned frames come from
// floating-point sums. The checks do not stop the test, so one run reports each side that is off.
void expectRect(const Rect& r, Rect e, const std::string& what) {
  EXPECT_NEAR(r.x, e.x, 1e-3) << what;
  EXPECT_NEAR(r.y, e.y, 1e-3) << what;
  EXPECT_NEAR(r.width, e.width, 1e-3) << what;
  EXPECT_NEAR(r.height, e.height, 1e-3) << what;
}

// ---- Geometry -----------------------------------------------------------------------

TEST_F(OverlayRoot, GeometryFollowsTheLayoutMode) {
  // One device and layout mode with the geometry expected of it. In the last row the tablet lies
  // on its side: the main rectangle stays 768 x 1024, while the reported width and height swap to
  // 1024 x 768. On the phones the main rectangle turns with them.
  struct Case {
    const char* name;
    host::DeviceIdiom idiom;
    double screenW, screenH;
    int mode;
    long utilOrientation;  // the metrics class's orientation (mode 3)
    int korvaOrientation;
    Rect main;
    float width, height;
    bool columnOffsetIsCentred;  // landscape: (L - 320) / 2
  } cases[] = {
      {"phone portrait", host::DeviceIdiom::Phone, 320, 480, 0, 1, 1, {0, 0, 320, 480}, 320, 480, false},
      {"tall phone landscape", host::DeviceIdiom::Phone, 320, 568, 1, 3, 3, {0, 0, 568, 320}, 568, 320, true},
      {"phone following, landscape", host::DeviceIdiom::Phone, 320, 480, 3, 4, 4, {0, 0, 480, 320}, 480, 320, true},
      {"phone following, portrait", host::DeviceIdiom::Phone, 320, 480, 3, 1, 1, {0, 0, 320, 480}, 320, 480, false},
      {"tablet portrait", host::DeviceIdiom::Tablet, 768, 1024, 2, 1, 1, {0, 0, 768, 1024}, 768, 1024, false},
      {"tablet landscape", host::DeviceIdiom::Tablet, 768, 1024, 2, 3, 3, {0, 0, 768, 1024}, 1024, 768, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::DeviceConfig config = host::deviceConfig();
    config.idiom = c.idiom;
    config.screenWidth = c.screenW;
    config.screenHeight = c.screenH;
    // Lasts until the end of the pass. The metrics are reset after it is in place so that they
    // measure this device and not the one before, and root.reset() at the foot of the loop runs
    // before the configuration is taken away.
    host::ScopedDeviceConfig device(config);
    uu::resetForTesting();
    uu::setOrientation(1);
    uu::getDeviceScreenHeight();  // measured upright, as the device starts
    uu::setOrientation(c.utilOrientation);
    KORVAUIMainViewController& r = make(c.mode);
    r.korvaOrientation = c.korvaOrientation;
    expectRect(r.getMainRect(), c.main, "main rectangle");
    EXPECT_EQ(r.getScreenWidth(), c.width);
    EXPECT_EQ(r.getScreenHeight(), c.height);
    const double L = uu::getDeviceScreenHeight();
    if (c.columnOffsetIsCentred) {
      // The 320-point column is centred on the long side. On the tall phone L is 568, so the
      // offset is (568 - 320) / 2 = 124 and a pop-up at 20 in the column lands at 144; on the
      // 480-point phone the figures are 80 and 100.
      EXPECT_EQ(r.getContentXOffset(), (L - 320) / 2);
      // A 500-point pop-up comes out 320 high, centred in the column and the height.
      expectRect(r.getLoadingPopupRect({0, 0, 280, 500}), {20 + (L - 320) / 2, 0, 280, 320}, "landscape pop-up");
      // A pop-up that fits keeps its height and is centred: (320 - 100) / 2 = 110. The 500-point
      // one above does not fit, so it is cut to 320 and starts at 0.
      expectRect(r.getLoadingPopupRect({0, 0, 280, 100}), {20 + (L - 320) / 2, 110, 280, 100}, "small pop-up");
    } else if (c.mode == 2) {
      const double bar = r.mCatBar->view()->frame().width;
      // On a tablet the column stands beside the category bar with a gap of 15. With the bar at
      // the right the column is measured back from the right edge, by the bar, the gap and its own
      // 320 points. The flag is put back afterwards because the pop-up checks below expect the bar
      // at the left.
      EXPECT_EQ(r.getContentXOffset(), bar + 15);
      r.mRightNavBar = true;
      EXPECT_EQ(r.getContentXOffset(), c.width - (bar + 15) - 320);
      r.mRightNavBar = false;
      // Full-screen pop-ups over a 300-point and a 700-point screen.
      auto screen = std::make_shared<KORVA_NewsViewController>();  // the screen keeps a handle on itself
      screen->getView()->setFrame({0, 0, 320, 300});
      // mCurrentViewController is a plain pointer that owns nothing, and screen is local to this
      // block. It has to be nulled again below before screen goes out of scope, or the root would
      // keep the address of a screen that is gone.
      r.mCurrentViewController = screen.get();
      // With the last argument true the height follows the current screen and not the 200 points
      // asked for. A screen of 300 gives 425, one of 700 gives the tablet's height less 20 (1004
      // upright, 748 on its side), and one of 1200 gives 1200.
      expectRect(r.getLoadingPopupRect({0, 0, 280, 200}, true), {20 + bar + 15, 10, 280, 425}, "over 300");
      screen->getView()->setFrame({0, 0, 320, 700});
      expectRect(r.getLoadingPopupRect({0, 0, 280, 200}, true), {20 + bar + 15, 10, 280, c.height - 20}, "over 700");
      screen->getView()->setFrame({0, 0, 320, 1200});
      EXPECT_EQ(r.getLoadingPopupRect({0, 0, 280, 200}, true).height, 1200);
      r.mCurrentViewController = nullptr;
      EXPECT_EQ(r.resizeBGImage(367), 425);
      // The column background is never lower than 425 for the account screens' 367 points, and a
      // request for 2000 is cut to 748 on its side or 1000 upright. The next check shows that the
      // background view really took the height returned.
      EXPECT_EQ(r.resizeBGImage(2000), r.mOrientationLandscape ? 748 : 1000);
      EXPECT_EQ(r.defaultBGImgView->frame().height, r.mOrientationLandscape ? 748 : 1000);
    } else {
      EXPECT_EQ(r.getContentXOffset(), 0);
      // The pop-up of 600 points is higher than the upright phone, so it is cut to the screen
      // height L. Centring it then leaves (L - L) / 2 = 0 as its top.
      expectRect(r.getLoadingPopupRect({0, 0, 280, 600}), {20, (L - L) / 2, 280, L}, "taller than the screen");
      EXPECT_EQ(r.resizeBGImage(367), 0) << "only the tablet column resizes";
    }
    if (c.idiom == host::DeviceIdiom::Tablet) {
      r.setKORVAUIMode(3);
      EXPECT_EQ(r.getKORVAUIMode(), 2) << "mode 3 is kept as 2 on a tablet";
    }
    root.reset();
  }
  // The major version is what stands before the first dot: "6.1.3" gives 6. A string without a dot
  // gives -1, so callers cannot take the result as a version without looking at its sign.
  EXPECT_EQ(KORVAUIMainViewController::getSystemMajorVersion("6.1.3"), 6);
  EXPECT_EQ(KORVAUIMainViewController::getSystemMajorVersion("7"), -1);
}

// In the portrait layout the category bar is a strip across the foot of the screen: the
// screens fill the height between the navigation bar and it, on opening and after a turn
// back from landscape.
TEST_F(OverlayRoot, ThePortraitCategoryBarSpansTheFootAndTheScreenEndsWhereItBegins) {
  struct Case {
    const char* name;
    int mode;
    double screenHeight;
  } cases[] = {{"phone", 0, 480}, {"tall phone following the device", 3, 568}};
  signInWithFriends();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::DeviceConfig config = host::deviceConfig();
    config.screenHeight = c.screenHeight;
    host::ScopedDeviceConfig device(config);
    uu::resetForTesting();
    uu::setOrientation(1);
    KORVAUIMainViewController& r = make(c.mode);
    makeGame(320, c.screenHeight);
    r.showKORVAUI();
    r.goToNewsFeed();
    // Reads the frames afresh on each call, because turning the device replaces the category bar
    // and frames kept from before the turn would belong to the old one. The text passed in tells
    // the two calls apart in a failure.
    auto expectStripAtTheFoot = [&](const std::string& when) {
      const Rect bar = r.mCatBar->view()->frame();
      EXPECT_EQ(r.mCatBar->nibName(), "KORVA_CatBarView") << when;
      EXPECT_GT(bar.height, 40) << when;
      EXPECT_LT(bar.height, 64) << when;
      expectRect(bar, {0, c.screenHeight - bar.height, 320, bar.height}, when + ": the bar across the foot");
      EXPECT_EQ(r.getCatBarHeight(), float(bar.height)) << when;
      const Rect screen = r.mCurrentViewController->view()->frame();
      // The screen starts 22 points above the navigation bar's lower edge, tucked under it, and
      // ends exactly where the category bar begins. Its height is therefore bar.y less that start,
      // with neither a gap nor an overlap at the foot.
      expectRect(screen, {0, r.getNavBarHeight() - 22, 320, bar.y - (r.getNavBarHeight() - 22)},
                 when + ": the screen from under the navigation bar to the category bar");
      // Every part lies inside the strip; the logo at the left, the categories in their
      // order, the close button at the right.
      for (const auto& part : r.mCatBar->view()->subviews()) {
        const Rect f = part->frame();
        EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.width <= bar.width && f.y + f.height <= bar.height)
            << when << ": a part at " << f.x << "," << f.y << " " << f.width << "x" << f.height;
      }
      const Rect logo = r.mCatBar->mLogoImgView->frame(), news = r.mCatBar->mNewsBtnView->frame(),
                 friends = r.mCatBar->mFriendsBtnView->frame(), profile = r.mCatBar->mProfileBtnView->frame(),
                 close = r.mCatBar->mCloseImgView->frame();
      EXPECT_LE(logo.x + logo.width, news.x) << when;
      EXPECT_LE(news.x + news.width, friends.x) << when;
      EXPECT_LE(friends.x + friends.width, profile.x) << when;
      EXPECT_LE(profile.x + profile.width, close.x) << when;
    };
    expectStripAtTheFoot("opened");
    // Called directly because this is the step that fills in mCatLogoFrame. That frame is in the
    // root's coordinates: the logo's place inside the bar moved down by the bar's own y. The bar
    // starts at x = 0, so x needs no correction.
    r.viewWillAppear(false);
    const Rect logo = r.mCatBar->mLogoImgView->frame(), bar = r.mCatBar->view()->frame();
    expectRect(r.mCatLogoFrame, {logo.x, bar.y + logo.y, logo.width, logo.height}, "the logo in the root");
    // Only mode 3 accepts both a landscape and a portrait orientation on a phone. Mode 0 would
    // refuse 3, so its case ends here. Going to 3 and back to 1 builds the bar twice, and the
    // second one must fill the foot like the first.
    if (c.mode == 3) {
      ASSERT_TRUE(r.shouldAutorotateToInterfaceOrientation(3));
      ASSERT_TRUE(r.shouldAutorotateToInterfaceOrientation(1));
      expectStripAtTheFoot("turned back to portrait");
    }
    root.reset();
  }
}

// ---- Switching screens --------------------------------------------------------------

TEST_F(OverlayRoot, SwitchingClosesTheOldScreenAndWhileSwitchedOffShowsTheDisabledDialog) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  // Screen numbers used throughout: 0 none, 1 news, 2 friends, 3 own profile, 4 a friend's
  // profile, 5 profile settings, 6 the disabled dialog. The account screens have no number; while
  // they show, the current screen stays 0.
  r.gotoScreen(1, nullptr);
  auto news = r.mNewsViewController->view();
  ASSERT_EQ(news->superview(), r.view().get());
  EXPECT_EQ(r.mCurrentViewController, r.mNewsViewController.get());
  // Between the bars: below the navigation bar, the category bar in front.
  EXPECT_LT(news->indexInSuperview(), r.mNavBar->view()->indexInSuperview());
  // The last child is the one drawn in front, so the order from back to front is the screen, the
  // navigation bar, the category bar. The screen overlaps the navigation bar by 22 points, and a
  // wrong order would cover the bar's lower edge.
  EXPECT_EQ(r.mCatBar->view()->indexInSuperview(), int(r.view()->subviews().size()) - 1);
  EXPECT_EQ(news->frame().y, r.getNavBarHeight() - 22);

  r.gotoScreen(2, nullptr);
  EXPECT_EQ(news->superview(), nullptr) << "the old screen leaves";
  EXPECT_EQ(r.mEPreviousScreen, 1);
  r.gotoScreen(2, nullptr);
  // Asking for the screen that already shows leaves mEPreviousScreen alone; otherwise going back
  // would lead to the same screen. With force the screen is closed and opened again, and then the
  // previous number does become 2.
  EXPECT_EQ(r.mEPreviousScreen, 1) << "the current number does nothing";
  r.gotoScreen(2, nullptr, true);
  EXPECT_EQ(r.mEPreviousScreen, 2) << "force closes and reopens";
  EXPECT_NE(r.mFriendsViewController->view()->superview(), nullptr);
  // A number without a screen still closes the one on display, so the root is left with no current
  // controller at all.
  r.gotoScreen(9, nullptr);
  EXPECT_EQ(r.mCurrentViewController, nullptr) << "no screen for other numbers";

  SetHalvexUIDisabled(true, 2e12);
  // Dropped first so that the dialog compared below is one made from here on. The comparison casts
  // to the base class because mCurrentViewController points to that type.
  r.mDisabledDialog.reset();
  r.showDisabledDialog();
  EXPECT_EQ(r.mECurrentScreen, 6);
  EXPECT_EQ(r.mCurrentViewController, static_cast<KORVAUIViewController*>(r.mDisabledDialog.get()));
  EXPECT_EQ(r.mNavBar->mTitleLblView->text(), "");
  // While the interface is switched off a request for screen 3 brings the dialog and not the
  // profile, but the number asked for is kept in mEPreviousScreen. Going back does not open it
  // either: the dialog stays until the switch changes.
  r.gotoScreen(3, nullptr);
  EXPECT_EQ(r.mEPreviousScreen, 3);
  EXPECT_EQ(r.mCurrentViewController, static_cast<KORVAUIViewController*>(r.mDisabledDialog.get()));
  r.goBackToPreviousScreen();
  EXPECT_EQ(r.mCurrentViewController, static_cast<KORVAUIViewController*>(r.mDisabledDialog.get()))
      << "going back leaves the dialog in place";
  // The count before and after is compared, not a cleared log, so a telemetry record of any type
  // written by the two calls would be noticed. Both calls have to return before they record
  // anything.
  const size_t before = LoggedServerEvents().size();
  r.goToNewsFeed();
  r.goToProfile();
  EXPECT_EQ(LoggedServerEvents().size(), before) << "switched off: the navigation does nothing";
}

TEST_F(OverlayRoot, NavigationSignedInSignedOutAndDuringASignIn) {
  // One way into the overlay, run twice: first signed out, where the account screens must open,
  // and then signed in, where the screen, the highlighted category and the telemetry record are
  // checked.
  struct Row {
    const char* name;
    std::function<void(KORVAUIMainViewController&)> go;
    int screen;      // signed in
    int event;       // telemetry, 0 for none
    // Compared to the letter. The route to the friend finder records a small "at" where the other
    // routes have "At", so the strings cannot be shared between the rows.
    const char* value;
  } rows[] = {
      {"news", [](auto& r) { r.goToNewsFeed(); }, 1, 80046, "Default At Entrance"},
      {"invites", [](auto& r) { r.goToNewsFeedInvites(); }, 1, 0, ""},
      {"friends", [](auto& r) { r.goToFriends(); }, 2, 80042, "Default At Entrance"},
      {"add friends", [](auto& r) { r.goToAddFriends(); }, 2, 80042, "Default at Entrance"},
      {"profile", [](auto& r) { r.goToProfile(); }, 3, 80050, "Default At Entrance"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Signed out: the account screens open; with a sign-in under way nothing happens.
    ResetLoginInProgressCount();
    KORVAUIMainViewController& out = make(0);
    // Raises the count of sign-ins under way. While it is above zero the call has to do nothing,
    // not even open the account screens, because the running sign-in may still succeed. After the
    // reset the very same call opens them.
    UpdateLoginInProgressCount(true);
    row.go(out);
    EXPECT_FALSE(out.isRegUIShowing());
    ResetLoginInProgressCount();
    row.go(out);
    EXPECT_TRUE(out.isRegUIShowing());
    EXPECT_EQ(out.mECurrentScreen, 0);
    root.reset();
  }
  signInWithFriends();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KORVAUIMainViewController& r = make(0);
    // Cleared after make(), so that what building the root may record is not counted as part of
    // the navigation.
    ResetLoggedServerEventsForTesting();
    row.go(r);
    EXPECT_EQ(r.mECurrentScreen, row.screen);
    EXPECT_EQ(r.mCatBar->highlightedCat(), row.screen);
    // A row with event 0 skips the telemetry checks altogether. It does not assert that the route
    // records nothing.
    const auto seen = row.event ? tracked(row.event) : std::vector<LoggedServerEvent>{};
    if (row.event) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].keyType1, 15);
      EXPECT_EQ(seen[0].value1, row.value);
    }
    root.reset();
  }
  // The invitations tab, the friend finder without a friend list, my friends with one.
  KORVAUIMainViewController& r = make(0);
  r.goToNewsFeedInvites();
  EXPECT_EQ(r.mNewsViewController->mFeedTab, 1);
  r.goToFriends();
  EXPECT_EQ(r.mFriendsViewController->mCurrentTab, 0);
  // Without the list the second call changes the tab although screen 2 is already current. The
  // choice between my friends (0) and the finder (1) is thus made on each call and not only when
  // the screen opens.
  QZMTX_KORVAData::getInstance().mCachedAllFriendsIds.reset();
  r.goToFriends();
  EXPECT_EQ(r.mFriendsViewController->mCurrentTab, 1) << "no friend list: the finder";
  // The category string is the one selected before the switch.
  ResetLoggedServerEventsForTesting();
  r.goToProfile();
  // The record names the category that was highlighted when the call came, here the friends
  // visited just before. In the rows above nothing had been selected yet, hence their default
  // text. at(0) throws on an empty list, so a missing record fails the test and does not read past
  // the end.
  EXPECT_EQ(tracked(80050).at(0).value1, "Friends");

  // Settings with a profile lacking its record land on the own profile.
  auto bare = std::make_shared<KORVA_MyProfile>();
  // The settings controller gets the profile before the record is looked for, which is why
  // mMyProfile is already set although the own profile, screen 3, opens. A record with nothing
  // filled in is enough to reach screen 5.
  r.goToProfileSettings(bare);
  EXPECT_EQ(r.mECurrentScreen, 3);
  EXPECT_EQ(r.mProfileSettingsViewController->mMyProfile, bare);
  auto full = std::make_shared<KORVA_MyProfile>();
  full->setProfile(std::make_shared<IdentityUserProfile>());
  r.goToProfileSettings(full);
  EXPECT_EQ(r.mECurrentScreen, 5);
  SocialUser friendUser;
  friendUser.username = "bea";
  r.goToFriendProfile(friendUser);
  EXPECT_EQ(r.mECurrentScreen, 4);
  EXPECT_EQ(r.mProfileFriendViewController->mCurrentUser->displayname(), "bea");
}

// ---- Opening and closing over the game ---------------------------------------------

TEST_F(OverlayRoot, OpeningAndClosingGiveTheGameItsControllerAndTransformBackExactly) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  // The logo is shown before the overlay opens because the closing step depends on it: the overlay
  // hides the logo while it is up and brings it back on exit only if it was visible beforehand.
  r.showLogoButton(1);
  ASSERT_TRUE(r.isLogoButtonShowing());

  r.showKORVAUI();
  EXPECT_TRUE(r.isKORVAUIShowing());
  // The container takes the game controller's place as the window's root and holds both views,
  // with the overlay last and so in front. The copy kept here shows later that a second
  // showKORVAUI() used the same container.
  auto container = r.mContainerViewController;
  ASSERT_TRUE(container);
  EXPECT_EQ(gameWindow->rootViewController(), container);
  EXPECT_EQ(container->view()->subviews().back(), r.view()) << "the overlay in front";
  // While the overlay is up the game's layer transform is the identity. The original has to be
  // kept somewhere meanwhile, because the game does not set it a second time.
  EXPECT_TRUE(gameController->view()->layerTransform().isIdentity());
  EXPECT_FALSE(r.isLogoButtonShowing());
  EXPECT_EQ(r.mECurrentScreen, 1) << "signed in with a friend list: the news";

  r.showKORVAUI();
  EXPECT_EQ(r.mContainerViewController, container) << "no second container";
  EXPECT_EQ(gameEvents(), std::vector<int>{125}) << "no second 125";

  r.exitAndGoToGamePlay();
  EXPECT_FALSE(r.isKORVAUIShowing());
  EXPECT_EQ(gameWindow->rootViewController(), gameController);
  EXPECT_EQ(gameController->view()->superview(), gameWindow.get());
  // Compared for equality and not for nearness: the transform has to be stored and written back
  // whole. Working it out again from an angle would lose the cell that makeGame() set to -0.001.
  EXPECT_EQ(gameController->view()->layerTransform(), gameTransform);
  EXPECT_EQ(gameEvents(), (std::vector<int>{125, 126}));
  EXPECT_TRUE(r.isLogoButtonShowing()) << "opened from the logo: it comes back";
  EXPECT_EQ(r.mKORVALogoIcon->superview(), gameWindow.get());
  r.exitAndGoToGamePlay();
  EXPECT_EQ(gameEvents(), (std::vector<int>{125, 126})) << "closing without an opening does nothing";

  // A logo hidden before a host-initiated opening stays hidden.
  r.mKORVALogoIcon->setHidden(true);
  // The flag must be set before the overlay opens. The attempt to clear it two steps further on is
  // ignored because the overlay is already showing.
  r.setShowUIFullExpand(true);
  r.showKORVAUI();
  r.setShowUIFullExpand(false);
  EXPECT_TRUE(r.mShowUIFullExpand) << "ignored while the overlay shows";
  r.exitAndGoToGamePlay();
  EXPECT_TRUE(r.mKORVALogoIcon->isHidden());
}

TEST_F(OverlayRoot, PauseAndResumeAndTheRootsEndStopEverythingItScheduled) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);  // signed in with no invitations: the poll starts
  ASSERT_TRUE(r.mUpdateInvitesBadgeCountTimer);
  r.showKORVAUI();
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  // The pop-up manager finds the view it draws into through this global. It is cleared again
  // before the root is destroyed, since it would otherwise go on pointing at a root that no longer
  // exists.
  SetKorvaUIMainViewController(&r);  // the pop-ups' root
  popups.showPopupLoadingMessage("Loading", &r);
  ASSERT_TRUE(popups.mPopupMessageViewController());
  ASSERT_TRUE(popups.mPopupMessageViewController()->view()->superview());
  r.pause();
  EXPECT_FALSE(r.mUpdateInvitesBadgeCountTimer) << "pause stops the poll";
  EXPECT_FALSE(popups.mPopupMessageViewController()->view()->superview()) << "pause takes the loading pop-up off";
  popups.resetForTesting();
  SetKorvaUIMainViewController(nullptr);
  // Closed and then cleared, in that order, so that the 126 of this exit is not taken for an
  // effect of resume(). What follows must be a single 125, and only after the 0.01 s timer has
  // run; 20 ms is enough for it.
  r.exitAndGoToGamePlay();
  game.clear();
  r.resume();
  EXPECT_FALSE(r.isKORVAUIShowing()) << "shown again only by the 0.01 s timer";
  advanceMs(20);
  EXPECT_TRUE(r.isKORVAUIShowing());
  EXPECT_EQ(gameEvents(), std::vector<int>{125});

  // Sets three things going before the root is destroyed: the badge poll, the delayed reopening
  // and the message that closes itself. If one of their timers outlived the root, it would call
  // into freed memory when it fired.
  r.startUpdateInvitesBadgeCountTimer();
  r.resume();
  r.showLogoMessageEnterPassword();
  const size_t timers = loop().activeTimerCount();
  game.clear();
  root.reset();
  EXPECT_EQ(gameEvents(), std::vector<int>{128}) << "the game hears the root go once";
  EXPECT_LT(loop().activeTimerCount(), timers) << "the root's timers went with it";
  // 400 seconds is longer than the poll's default of 300, the message's 10 and the reopening's
  // 0.01. A timer that was still alive would have fired by now and could have added an event after
  // the 128.
  advanceMs(400 * 1000);  // past every interval it had scheduled
  EXPECT_EQ(gameEvents(), std::vector<int>{128});
}

TEST_F(OverlayRoot, RotationMasksPerModeAndTheComposersLimit) {
  // In a mask, bit n stands for orientation n. 2 + 4 sets bits 1 and 2, the two portrait ones; 8 +
  // 16 sets bits 3 and 4, the two landscape ones. The tablet has all four.
  struct Case {
    int mode;
    host::DeviceIdiom idiom;
    uint32_t mask;
  } cases[] = {{0, host::DeviceIdiom::Phone, 2 + 4},
               {1, host::DeviceIdiom::Phone, 8 + 16},
               {2, host::DeviceIdiom::Tablet, 2 + 4 + 8 + 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    host::DeviceConfig config = host::deviceConfig();
    config.idiom = c.idiom;
    config.screenWidth = c.idiom == host::DeviceIdiom::Tablet ? 768 : 320;
    config.screenHeight = c.idiom == host::DeviceIdiom::Tablet ? 1024 : 480;
    host::ScopedDeviceConfig device(config);
    uu::resetForTesting();
    KORVAUIMainViewController& r = make(c.mode);
    EXPECT_EQ(r.supportedInterfaceOrientations(), c.mask);
    // The yes-or-no answer must agree with the mask. For mode 1 the mask is 24: shifted by 3 it is
    // 3, whose lowest bit is 1, so orientation 3 is accepted; shifted by 2 it is 6, whose lowest
    // bit is 0, so 2 is refused.
    for (long o = 1; o <= 4; ++o) EXPECT_EQ(r.shouldAutorotateToInterfaceOrientation(o), ((c.mask >> o) & 1u) != 0) << o;
    r.composingMailorSMS = true;
    // 26 is 2 + 8 + 16, that is, each orientation but upside down (2). With a composer open a
    // phone has this mask in either mode, so a portrait layout allows landscape for that time. The
    // tablet's mask does not change.
    EXPECT_EQ(r.supportedInterfaceOrientations(), c.mode == 2 ? c.mask : 26u);
    EXPECT_EQ(r.shouldAutorotateToInterfaceOrientation(2), c.mode == 2) << "upside down with a composer";
    r.composingMailorSMS = false;
    if (c.mode == 2) {
      // The call is more than a question: accepting an orientation also lays the root out for it.
      // Here its result is ignored and only the effect is checked, the landscape flag and the
      // background swapped to 1024 x 768.
      r.shouldAutorotateToInterfaceOrientation(3);
      EXPECT_TRUE(r.mOrientationLandscape);
      expectRect(r.mBGImage->frame(), {0, 0, 1024, 768}, "landscape background");
    }
    root.reset();
  }

  // Mode 3 follows the device: a new orientation rebuilds the category bar and keeps the
  // highlighted category.
  uu::resetForTesting();  // the phone again
  signInWithFriends();
  KORVAUIMainViewController& r = make(3);
  makeGame();
  r.showKORVAUI();
  r.goToProfile();
  // Kept to show that the turn makes a new bar and does not just move the old one. The highlight
  // lives in the bar, so the root has to carry it over; a bar fresh from its layout would not know
  // about category 3.
  auto oldBar = r.mCatBar;
  ASSERT_TRUE(r.shouldAutorotateToInterfaceOrientation(3));
  EXPECT_NE(r.mCatBar, oldBar);
  EXPECT_EQ(r.mCatBar->nibName(), "KORVA_LandscapeCatBar");
  EXPECT_EQ(r.mCatBar->highlightedCat(), 3);
  EXPECT_TRUE(uu::isLandscape());
  // In landscape the screen keeps its 320-point width. Only the column's offset changes, not the
  // screens themselves.
  EXPECT_EQ(r.mCurrentViewController->view()->frame().width, 320);
  ASSERT_TRUE(r.shouldAutorotateToInterfaceOrientation(1));
  EXPECT_EQ(r.mCatBar->nibName(), "KORVA_CatBarView");
  EXPECT_EQ(r.mCatBar->highlightedCat(), 3);
  // The container asks the overlay only when the game accepts, and answers the game's.
  EXPECT_TRUE(gameWindow->rotateToInterfaceOrientation(4));
  // The window asks its root controller, which is the container, and the container passes the turn
  // on to the overlay. That the overlay's own orientation is now 4 shows that the whole chain ran.
  EXPECT_EQ(r.korvaOrientation, 4);
}

TEST_F(OverlayRoot, TheContainerAsksTheOverlayOnlyWhenTheGameTurnsAndAnswersTheGames) {
  struct Game : host::uikit::ViewController {
    bool accept = false;
    bool shouldAutorotateToInterfaceOrientation(long) override { return accept; }
  };
  // Notes what it is asked and always refuses. Because its answer is the opposite of the game's, a
  // true from the container can only be the game's.
  struct Overlay : host::uikit::ViewController {
    std::vector<long> asked;
    bool shouldAutorotateToInterfaceOrientation(long o) override {
      asked.push_back(o);
      return false;
    }
  };
  // This local name hides the fixture's list of recorded events, which this test does not use.
  auto game = std::make_shared<Game>();
  auto overlay = std::make_shared<Overlay>();
  KORVAUIContainerViewController container;
  container.setViewControllersWithGame(game, overlay);
  EXPECT_FALSE(container.shouldAutorotateToInterfaceOrientation(3));
  EXPECT_TRUE(overlay->asked.empty()) << "the game refused: the overlay keeps its layout";
  game->accept = true;
  EXPECT_TRUE(container.shouldAutorotateToInterfaceOrientation(3)) << "the game's answer";
  EXPECT_EQ(overlay->asked, std::vector<long>{3});

  container.viewWillAppear(false);
  EXPECT_EQ(container.view()->subviews().back(), overlay->view()) << "the overlay in front";
  container.resetViewControllers();
  EXPECT_EQ(game->view()->superview(), nullptr);
  EXPECT_EQ(overlay->view()->superview(), nullptr);
  EXPECT_FALSE(container.mGameViewController());
  EXPECT_FALSE(container.mKorvaViewController());
  // A second reset finds both controllers gone already and must pass without touching them.
  container.resetViewControllers();
  EXPECT_TRUE(container.view()->subviews().empty());
}

// ---- Account hand-over, pop-ups, server errors --------------------------------------

TEST_F(OverlayRoot, TheAccountScreensOpenOnceAndHandOverToTheScreens) {
  KORVAUIMainViewController& r = make(0);
  r.showRegistrationUI();
  r.showRegistrationUI();
  EXPECT_EQ(viewsNamed("AccountScreens"), 1);
  // The online layer reaches the account screens through this global, so it has to name the very
  // controller that the root shows. A second set of screens would leave the global and the display
  // apart.
  EXPECT_EQ(GetRegistrationController(), r.mRegViewController.get());
  EXPECT_EQ(r.mNavBar->mTitleLblView->text(), KORVA_Text(KorvaText::KORVA_NAV_WELCOME_STR));

  signInWithFriends();
  r.authenticationDone(true);
  EXPECT_FALSE(r.isRegUIShowing());
  EXPECT_TRUE(r.mPopupRegSuccessViewController);
  EXPECT_EQ(r.mECurrentScreen, 1);
  // Taken after the hand-over of a new account, so that the requests made there do not count. The
  // hand-over with false shows no success pop-up and has to raise the number itself by fetching
  // the invitations at once.
  const int requestsAfterNew = requestsRegistered();
  r.closePopupRegSuccess();
  r.showRegistrationUI();
  r.authenticationDone(false);
  EXPECT_FALSE(r.mPopupRegSuccessViewController);
  EXPECT_GT(requestsRegistered(), requestsAfterNew) << "NO fetches the invitations";
  EXPECT_TRUE(r.mUpdateInvitesBadgeCountTimer);
  // The phone root must be gone before the tablet configuration starts, because the metrics are
  // reset just below and the old root was laid out from the previous ones.
  root.reset();

  // On a tablet the account screens are 320 x 367 and the column background 425 high.
  host::ScopedDeviceConfig device(korvatest::tabletConfig());
  uu::resetForTesting();
  SetHalvexUIDisabled(false, 3e12);
  KORVAUIMainViewController& tablet = make(2);
  IdentityModuleLogout();
  tablet.showRegistrationUI();
  ASSERT_TRUE(tablet.isRegUIShowing());
  EXPECT_EQ(tablet.mRegViewController->view()->frame().width, 320);
  EXPECT_EQ(tablet.mRegViewController->view()->frame().height, 367);
  // The account screens' 367 points go through the background's resize step, which turns 367 into
  // 425, the same pair that the geometry test checks directly.
  EXPECT_EQ(tablet.defaultBGImgView->frame().height, 425);
}

TEST_F(OverlayRoot, TheAutomaticSignInResultWhileTheOverlayShows) {
  KORVAUIMainViewController& r = make(0);
  makeGame();
  signInWithFriends();
  r.showKORVAUI();
  // Cleared by hand so that the true seen afterwards can only have come from the handler. The
  // result travels as text: "2" is a sign-in with another identity, "1" a plain success and "0" a
  // failure.
  r.mNeedsToShowWelcome = false;
  host::Notification done{"DM_AUTO_LOGIN", nullptr, nullptr, {{"notifyAutoLoginDone", std::string("2")}}};
  r.handleAutoLoginDone(done);
  EXPECT_TRUE(r.mNeedsToShowWelcome) << "another identity: the welcome is due again";
  EXPECT_TRUE(r.mAutoLoggingDone);

  host::Notification failed{"DM_AUTO_LOGIN", nullptr, nullptr, {{"notifyAutoLoginDone", std::string("0")}}};
  r.handleAutoLoginDone(failed);
  EXPECT_TRUE(r.isRegUIShowing()) << "a failed sign-in opens the account screens";
}

TEST_F(OverlayRoot, TwoServerErrorsBeforeThePopUpClosesGiveOnePopUpAndOneRecord) {
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showKORVAUI();
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  // Emptied after the overlay has opened, because opening may put up a pop-up of its own, and the
  // queue and the log must hold only what the two posts below cause.
  popups.resetForTesting();
  ResetLoggedServerEventsForTesting();
  host::NotificationCenter::defaultCenter().post("DM_SERVER_ERROR");
  host::NotificationCenter::defaultCenter().post("DM_SERVER_ERROR");
  EXPECT_EQ(popups.errorQueue().size(), 1u);
  ASSERT_EQ(tracked(80055).size(), 1u);
  EXPECT_EQ(popups.shownErrorPopup()->message, KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR));
  EXPECT_EQ(popups.shownErrorPopup()->priority, 1);
  // Stands for the user closing the pop-up. The root remembers that an error is on display and
  // drops further ones until this callback arrives, so without it the third post would be
  // swallowed like the second.
  r.errorPopupClickedButtonAtIndex(0);
  host::NotificationCenter::defaultCenter().post("DM_SERVER_ERROR");
  EXPECT_EQ(tracked(80055).size(), 2u) << "after the close the next error shows";

  // A view added while a pop-up of the root is up goes under it.
  r.showPopupRequiredSignIn();
  auto added = std::make_shared<host::uikit::View>(Rect{0, 0, 10, 10});
  // The root's own addSubview puts a view beneath an open pop-up and not at the front. A screen
  // that arrives late therefore cannot cover the pop-up while the bars below are still blocked by
  // it.
  r.addSubview(added);
  EXPECT_LT(added->indexInSuperview(), r.mPopupRequiredSignViewController->view()->indexInSuperview());
  EXPECT_FALSE(r.mCatBar->view()->isUserInteractionEnabled()) << "the pop-up blocks the bars";
  r.closePopupRequiredSignIn();
  EXPECT_TRUE(r.mCatBar->view()->isUserInteractionEnabled());
}

// ---- Logo button --------------------------------------------------------------------

TEST_F(OverlayRoot, TheLogoButtonsImagesOffsetsAndPlacing) {
  KORVAUIMainViewController& r = make(0);
  makeGame();
  std::vector<std::string> warnings;
  host::LogSink previous = host::setLogSink([&](host::LogLevel level, const std::string& text) {
    if (level == host::LogLevel::Warning) warnings.push_back(text);
  });
  r.setCustomLogoIcon("no_such_logo.png", "");
  r.showLogoButton(0);
  // Put back before the first ASSERT. A failing ASSERT leaves the test at once, and the sink would
  // stay installed with a reference to the warnings vector after that had gone.
  host::setLogSink(previous);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("normal state"), std::string::npos);
  EXPECT_NE(warnings[0].find("no_such_logo.png"), std::string::npos);
  ASSERT_TRUE(r.mKORVALogoIcon->image());
  EXPECT_EQ(r.mKORVALogoIcon->frame().width, 30) << "the default picture's size";

  // Corners get a margin on top of the offset asked for: 10 across and 1 down, so 5 and 7 are
  // stored as 15 and 8. Position 4, the freely placed logo, takes its offsets as they are, and 0
  // and 0 stay 0 and 0.
  struct Offset {
    int position, x, y, storedX, storedY;
  } offsets[] = {{1, 0, 0, 10, 1}, {4, 0, 0, 0, 0}, {2, 5, 7, 15, 8}};
  for (const Offset& o : offsets) {
    r.setLogoOffset(o.position, o.x, o.y);
    EXPECT_EQ(r.mLogoOffsetX, o.storedX);
    EXPECT_EQ(r.mLogoOffsetY, o.storedY);
  }
  // Corners on a 320 x 480 screen with offsets 10 and 1.
  r.setLogoOffset(0, 0, 0);
  // The offsets count inwards from the corner. At the right edge x is 320 - 10 - 30 = 280, and at
  // the lower edge y is 480 - 1 - 30 = 449. The corners are numbered clockwise from the top left.
  struct Corner {
    int position;
    Rect frame;
  } corners[] = {{0, {10, 1, 30, 30}}, {1, {280, 1, 30, 30}}, {2, {280, 449, 30, 30}}, {3, {10, 449, 30, 30}}};
  for (const Corner& c : corners) {
    r.setLogoPosition(c.position);
    expectRect(r.mKORVALogoIcon->frame(), c.frame, "corner " + std::to_string(c.position));
  }
  // Outside 0-4 the position is refused and the one in force kept: no table read.
  r.setLogoPosition(7);
  r.setLogoPosition(-1);
  EXPECT_EQ(r.mLogoPosition, 3);
  expectRect(r.mKORVALogoIcon->frame(), {10, 449, 30, 30}, "kept");
  EXPECT_EQ(KORVAUIMainViewController::getLogoPositionName(7), "Invalid HALVEX_LOGO_POSITION");
  // Written straight into the field, since setLogoPosition() would refuse 9. The code that reads
  // the corner has to cope by itself: no shadow offset, and a frame left where it was, still at
  // the lower left with y = 449.
  r.originalLogoPos = 9;
  EXPECT_EQ(r.getLogoShadowXOffset(), 0);
  r.resetLogoFrame(1, std::numbers::pi / 2, true);
  EXPECT_EQ(r.mKORVALogoIcon->frameInSuperview().y, 449) << "an unknown corner keeps the frame";
  r.originalLogoPos = 3;
  EXPECT_EQ(r.getLogoShadowXOffset(), -10);
  EXPECT_EQ(r.getLogoShadowYOffset(), -10);
}

TEST_F(OverlayRoot, ACustomLogoPicksTheBarsSideUntilTheHostSetsIt) {
  host::DeviceConfig config = host::deviceConfig();
  config.screenWidth = 320;
  config.screenHeight = 480;
  host::ScopedDeviceConfig device(config);
  uu::resetForTesting();
  KORVAUIMainViewController& r = make(1);  // 480 wide
  // The screen is 480 points wide here, so an offset of 300 lies in its right half (the middle is
  // 240). That puts the expanded position at 1, and the overlay then opens with its bar at the
  // right.
  r.setLogoOffset(4, 300, 10);
  EXPECT_EQ(r.mLogoPositionExpanded, 1);
  r.mLogoPosition = 4;
  makeGame(480, 320);
  r.showKORVAUI();
  EXPECT_TRUE(r.mRightNavBar);
  r.exitAndGoToGamePlay();
  // From now on the side belongs to the host. The offset of 400 in the next call lies further
  // right than the 300 that moved the bar before, yet the position stays 0 and the bar opens at
  // the left.
  r.setLogoExpandedPosition(0);
  r.setLogoOffset(4, 400, 10);
  EXPECT_EQ(r.mLogoPositionExpanded, 0) << "set by the host: the offsets no longer move it";
  r.showKORVAUI();
  EXPECT_FALSE(r.mRightNavBar);
}

TEST_F(OverlayRoot, TheLogoTurnsWithTheDevicePerMode) {
  const double pi = std::numbers::pi;
  // Screen 320 x 480, logo 30 x 30 at the top left with offsets 10 and 1, made 40 x 30 so
  // a quarter turn swaps its box.
  struct Case {
    // Mode 0 turns the logo only for upside down and ignores landscape; mode 1 turns it a quarter
    // even when told portrait; mode 3 follows the device. A half turn gives x = 320 - 10 - 40 =
    // 270 and y = 480 - 1 - 30 = 449. A quarter turn makes the box 30 x 40: to the right x = 320 -
    // 1 - 30 = 289, to the left y = 480 - 10 - 40 = 430.
    int mode;
    long orientation;
    double angle;
    Rect box;
  } cases[] = {
      {0, 1, 0, {10, 1, 40, 30}},           {0, 2, pi, {270, 449, 40, 30}},
      {0, 3, 0, {10, 1, 40, 30}},           {1, 4, -pi / 2, {1, 430, 30, 40}},
      {1, 3, pi / 2, {289, 10, 30, 40}},    {1, 1, pi / 2, {289, 10, 30, 40}},
      {3, 3, pi / 2, {289, 10, 30, 40}},    {3, 2, pi, {270, 449, 40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " turned to " + std::to_string(c.orientation));
    KORVAUIMainViewController& r = make(c.mode);
    makeGame();
    r.showLogoButton(0);
    // The size has to be changed after the button exists and before it is placed: showing it sets
    // the frame from the picture, and setLogoPosition() then works from this one. A square logo
    // could not show whether width and height were swapped.
    r.logoOriginalFrame = {0, 0, 40, 30};
    r.setLogoPosition(0);
    r.changeLogoOrientation(c.orientation, true);
    EXPECT_NEAR(r.mKORVALogoIcon->rotation(), c.angle, 1e-9);
    expectRect(r.mKORVALogoIcon->frameInSuperview(), c.box, "box");
    root.reset();
  }
}

TEST_F(OverlayRoot, PressingTheLogoOpensTheOverlayOrLandsOnTheInvitations) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);
  ResetLoggedServerEventsForTesting();
  r.mKORVALogoIcon->touchBegan({5, 5});  // the touch-down target
  EXPECT_TRUE(r.isKORVAUIShowing());
  EXPECT_EQ(r.mECurrentScreen, 1);
  EXPECT_EQ(r.mNewsViewController->mFeedTab, 0);
  ASSERT_EQ(tracked(80041).size(), 1u);
  EXPECT_EQ(tracked(80041)[0].value1, "Halvex Corner Button");
  r.exitAndGoToGamePlay();

  // With invitations waiting, the same press opens the news on tab 1 instead of 0. The counter is
  // set after the first press so that one root shows both outcomes.
  QZMTX_KORVAData::getInstance().setInvitesBadgeCounter(3);
  r.korvaLogoPressed(nullptr);
  EXPECT_EQ(r.mECurrentScreen, 1);
  EXPECT_EQ(r.mNewsViewController->mFeedTab, 1) << "three invitations: the invitations tab";
  EXPECT_EQ(r.getKorvaSource(), "Halvex UI Button");

  // Leaving by the logo is recorded as leaving during a wait only while the loading pop-up
  // shows, not over an error pop-up.
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "loading" : "error");
    r.showKORVAUI();
    popups.resetForTesting();  // opening may start a wait of its own
    ResetLoggedServerEventsForTesting();
    if (loading)
      popups.showPopupLoadingMessage("Loading", &r);
    else
      popups.showPopupErrorMessage(1);
    r.logoPressed();
    std::vector<std::string> exits;
    // value1 is a JSON value, and dump() writes a string together with its quotation marks. That
    // is why the expected text carries quotes inside it.
    for (const auto& e : tracked(80055)) exits.push_back(e.value1.dump());
    EXPECT_EQ(exits, loading ? std::vector<std::string>{"\"User Exit UI\""} : std::vector<std::string>{});
  }
  popups.resetForTesting();
}

// ---- Logo messages ------------------------------------------------------------------

TEST_F(OverlayRoot, ServerLogoMessagesTellTheGameWhetherTheyAppear) {
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);
  auto message = [](int id, const char* type) {
    ::LogoMessage m;
    m.m_messageId = id;
    m.m_messageType = std::string(type);
    m.m_title = std::string("Hello");
    m.m_body = std::string("News for you");
    m.m_buttonTitle = std::string("Go");
    m.m_actionLink = std::string("qzhalvex://profile/myprofile");
    return m;
  };
  // Lets the delayed events out, returns what came as pairs of number and text, and empties the
  // list. Each call thus gives only what happened since the last one. A payload that is not a
  // string becomes an empty text, so the lambda does not throw on it.
  auto heard = [this] {
    advanceMs(500);  // the delayed game events go out on the workflow manager's pass
    std::vector<std::pair<int, std::string>> out;
    for (const auto& e : game) out.push_back({e.event, e.data.is_string() ? e.data.get<std::string>() : ""});
    game.clear();
    return out;
  };
  // Three refusals are tried in this test: the logo switched off, a message whose id is -1, and a
  // message that comes while another is on display. Each must send 135 with the message's type,
  // because the game waits for either that or 134.
  SetHalvexLogoDisabled(true, 2e12);
  r.currLogoMessage = message(4, "promo");
  r.showLogoMessage();
  EXPECT_EQ(heard(), (std::vector<std::pair<int, std::string>>{{135, "promo"}}));
  SetHalvexLogoDisabled(false, 3e12);
  r.currLogoMessage = message(-1, "promo");
  r.showLogoMessage();
  EXPECT_EQ(heard(), (std::vector<std::pair<int, std::string>>{{135, "promo"}}));

  r.currLogoMessage = message(7, "halvex_logo_dynamic");  // the global type
  r.showLogoMessage();
  ASSERT_TRUE(r.isLogoMessageShowing());
  const auto reported = heard();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 134);
  EXPECT_EQ(reported[0].second, "halvex_logo_message") << "the global type as the game hears it";
  // Kept to prove that the refused message did not replace the bubble on display. A refusal may
  // change currLogoMessage but not the controller that shows the first message.
  auto first = r.mLogoMessageViewController;
  r.currLogoMessage = message(8, "promo");
  r.showLogoMessage();
  EXPECT_EQ(heard(), (std::vector<std::pair<int, std::string>>{{135, "promo"}}));
  EXPECT_EQ(r.mLogoMessageViewController, first) << "the first stays";

  ResetLoggedServerEventsForTesting();
  // Dismissing reports whatever currLogoMessage holds, and the refused message 8 has taken its
  // place. It is therefore set again here; that the 136 carries "promo" and not the global name
  // shows that the type is read at the moment of closing.
  r.currLogoMessage = message(7, "promo");
  r.logoMessageDismissed();
  ASSERT_EQ(tracked(80052).size(), 1u);
  EXPECT_EQ(tracked(80052)[0].value1, "7");
  EXPECT_EQ(heard(), (std::vector<std::pair<int, std::string>>{{136, "promo"}}));
  EXPECT_FALSE(r.isLogoMessageShowing());
}

TEST_F(OverlayRoot, AServerLogoMessageFetchedThroughTheDataLayerShows) {
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);
  // The device is known to the director, so the game's events are not turned into "server
  // unavailable" while the director cannot be asked.
  userInfo().m_iHWID = 77;
  for (const char* type : {"promo", ""}) {  // "": the global message
    SCOPED_TRACE(type);
    ::LogoMessage m;
    m.m_messageId = 9;
    m.m_messageType = std::string(*type ? type : "halvex_logo_dynamic");
    m.m_title = std::string("Hello");
    m.m_body = std::string("News for you");
    if (*type)
      r.triggerLogoMessage(type, nlohmann::json::object());
    else
      r.triggerGlobalLogoMessage();
    // The request is registered under 173 and its answer comes as event 172 with the same id. An
    // id of -1 means that nothing was asked, and an answer sent with it would reach nobody, so the
    // test stops there.
    const int id = requestFor(173);
    ASSERT_NE(id, -1);
    DataLayerEventCallback(172, id, nlohmann::json{{"logoMessagesData", m.encode()}});
    advanceMs(500);
    ASSERT_TRUE(r.isLogoMessageShowing());
    ASSERT_TRUE(r.currLogoMessage);
    EXPECT_EQ(r.currLogoMessage->m_body, "News for you");
    ASSERT_FALSE(game.empty());
    EXPECT_EQ(game.back().event, 134);
    // The bubble must be closed before the next pass, since a message that arrives while one is
    // showing is refused.
    r.logoMessageDismissed();
    game.clear();
  }
}

TEST_F(OverlayRoot, AServerMessageOverTheOverlayGoesInUnderTheErrorPopUpOnDisplay) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  SetKorvaUIMainViewController(&r);  // the pop-ups' root
  r.showKORVAUI();
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  ::LogoMessage m;
  m.m_messageId = 30;
  m.m_messageType = std::string("promo");
  m.m_title = std::string("Hello");
  m.m_body = std::string("News for you");
  m.m_buttonTitle = std::string("Go");
  for (const bool errorShown : {true, false}) {
    SCOPED_TRACE(errorShown ? "error pop-up up" : "no pop-up");
    popups.resetForTesting();  // opening may start a wait of its own
    if (errorShown) popups.showPopupErrorMessage(1);
    r.currLogoMessage = m;
    r.showLogoMessage();
    ASSERT_TRUE(r.isLogoMessageShowing());
    const auto& bubble = r.mLogoMessageViewController->view();
    ASSERT_EQ(bubble->superview(), r.view().get());
    const auto& order = r.view()->subviews();
    if (errorShown) {
      ASSERT_TRUE(popups.current());
      const auto& popup = popups.current()->view();
      ASSERT_EQ(popup->superview(), r.view().get());
      // Neighbours in the child list: the message goes in directly beneath the pop-up. It lies
      // above the rest of the overlay but cannot cover an error the user has yet to close.
      EXPECT_EQ(bubble->indexInSuperview() + 1, popup->indexInSuperview()) << "just under the pop-up";
    } else {
      EXPECT_EQ(bubble, order.back()) << "on top of the overlay";
    }
    r.logoMessageDismissed();
  }
  popups.resetForTesting();
  // Cleared while the root still exists; TearDown destroys the root soon after, and the pop-ups
  // must not find it any more.
  SetKorvaUIMainViewController(nullptr);
}

TEST_F(OverlayRoot, TheMessagesButtonRecordsAndLandsOnItsLink) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);
  ::LogoMessage m;
  m.m_messageId = 12;
  m.m_messageType = std::string("promo");
  m.m_actionLink = std::string("qzhalvex://profile/myprofile");
  r.currLogoMessage = m;
  r.showLogoMessage();
  // Cleared after the bubble has appeared, so that the records below belong to the press alone:
  // 80051 with the message's id, and 80041 with what opened the overlay.
  ResetLoggedServerEventsForTesting();
  r.logoMessageButtonPressed();
  ASSERT_EQ(tracked(80051).size(), 1u);
  EXPECT_EQ(tracked(80051)[0].value1, "12");
  ASSERT_EQ(tracked(80041).size(), 1u);
  EXPECT_EQ(tracked(80041)[0].value1, "Logo Message");
  EXPECT_TRUE(r.isKORVAUIShowing());
  EXPECT_EQ(r.mECurrentScreen, 3);
  EXPECT_EQ(r.getKorvaSource(), "Logo Message");
}

TEST_F(OverlayRoot, LocalMessagesGreetByNameAndCloseThemselves) {
  signIn();
  // The greeting takes its name from the user cache. A record of the signed-in user is put there
  // first, and the ASSERT on the display name makes sure it is the one found; otherwise the test
  // would compare the greeting with some fallback.
  auto own = std::make_shared<SocialUser>();
  own->qzmobileUserId = "555";
  own->velmarId = "1001";
  own->username = "Ann Lee";
  QZMTX_KORVAData::getInstance().updateBasicUserInfoWithSocialUsers({own});
  const SocialUser me = GetCurrentSocialUserForUI();
  ASSERT_EQ(me.displayname(), "Ann Lee");
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);
  r.showLogoMessageWelcomeBack(nullptr);
  ASSERT_TRUE(r.isLogoMessageShowing());
  // An absent text becomes an empty one, which fails the search below with a readable message
  // instead of throwing.
  const std::string text = r.mCurrLogoMessageParams->mMessage.value_or("");
  EXPECT_NE(text.find(me.displayname().value_or("?")), std::string::npos) << text;
  EXPECT_EQ(text.find("%USERNAME%"), std::string::npos);
  EXPECT_FALSE(r.mNeedsToShowWelcome);
  // The two steps stand either side of the limit: at 4.9 s the bubble must still be up, and at 5.1
  // s it must be gone. The password reminder is tried in the same way at 9.9 s and 10.1 s.
  advanceMs(4900);
  EXPECT_TRUE(r.isLogoMessageShowing());
  advanceMs(200);
  EXPECT_FALSE(r.isLogoMessageShowing()) << "closed after 5 s";
  r.showLogoMessageWelcomeBack(nullptr);
  EXPECT_FALSE(r.isLogoMessageShowing()) << "once per sign-in";
  // A logout makes the welcome due again, once.
  host::Notification logout;
  logout.name = "DM_USER_LOGOUT";
  // The logout reaches the root through its observer and not by a direct call. It sets
  // mNeedsToShowWelcome, which showing the greeting clears again, and that flag is what limits the
  // greeting to once per sign-in.
  host::NotificationCenter::defaultCenter().postNotification(logout);
  EXPECT_TRUE(r.mNeedsToShowWelcome);
  r.showLogoMessageWelcomeBack(nullptr);
  EXPECT_TRUE(r.isLogoMessageShowing()) << "greets again after a logout";
  EXPECT_FALSE(r.mNeedsToShowWelcome);
  advanceMs(5100);
  // Has to stop the test if it fails: a bubble still on display would make the root refuse the
  // reminder, and the checks below would then judge the wrong message.
  ASSERT_FALSE(r.isLogoMessageShowing());

  r.showLogoMessageEnterPassword();
  ASSERT_TRUE(r.isLogoMessageShowing());
  EXPECT_EQ(r.mCurrLogoMessageParams->mMessage, KORVA_Text(KorvaText::KORVA_LOGO_MESSAGE_QZ_PASSWORD_REMINDER_STR));
  advanceMs(9900);
  EXPECT_TRUE(r.isLogoMessageShowing());
  advanceMs(200);
  EXPECT_FALSE(r.isLogoMessageShowing()) << "closed after 10 s";

  // A custom logo in the lower right quarter places the bubble for position 2.
  r.mLogoPosition = 4;
  // On the 320 x 480 screen 250 lies right of the middle (160) and 400 below it (240), which is
  // the lower right, position 2. With y at 10 the logo is in the upper half, and the answer
  // becomes 1, the upper right.
  r.mLogoOffsetX = 250, r.mLogoOffsetY = 400;
  EXPECT_EQ(r.convertToPortraitLogoMessagePosition(), 2);
  r.mLogoOffsetY = 10;
  EXPECT_EQ(r.convertToPortraitLogoMessagePosition(), 1);
}

// ---- Badges and the poll ------------------------------------------------------------

TEST_F(OverlayRoot, ThePollRunsOnlyWithoutInvitationsAtTheServersInterval) {
  signIn();
  KORVAUIMainViewController& r = make(0);
  r.startUpdateInvitesBadgeCountTimer();
  ASSERT_TRUE(r.mUpdateInvitesBadgeCountTimer);
  EXPECT_EQ(r.mUpdateInvitesBadgeCountTimer->interval(), std::chrono::seconds(300));
  SetBadgePollInterval(60);
  // Starting while a timer is already running must replace it, or the new interval would not take
  // effect until something stopped the old one. The change from 300 to 60 seconds shows that it
  // does.
  r.startUpdateInvitesBadgeCountTimer();
  EXPECT_EQ(r.mUpdateInvitesBadgeCountTimer->interval(), std::chrono::seconds(60));
  // Stopped first so that no timer is left over. An empty pointer after the next start then means
  // that none was made, and not that an old one was cleared.
  r.stopUpdateInvitesBadgeCountTimer();
  QZMTX_KORVAData::getInstance().setInvitesBadgeCounter(3);
  r.startUpdateInvitesBadgeCountTimer();
  EXPECT_FALSE(r.mUpdateInvitesBadgeCountTimer) << "a count above 0 makes no timer";
  // The interval is not part of the root, so the 60 set above is taken back here and does not stay
  // behind for later tests.
  SetBadgePollInterval(0);

  IdentityModuleLogout();
  // A fetch begins by observing the notification that brings the answer. An unchanged number of
  // observers therefore shows that the signed-out call returned before it set anything up.
  const size_t observers = host::NotificationCenter::defaultCenter().observerCount();
  r.fetchInvites();
  EXPECT_EQ(host::NotificationCenter::defaultCenter().observerCount(), observers) << "signed out: nothing";
}

TEST_F(OverlayRoot, InvitationsThatCannotBeActedOnAreDeletedAndTheCountStaysAtOrAboveZero) {
  signIn();
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  auto friendUser = std::make_shared<SocialUser>();
  friendUser->velmarId = "2002";
  // The cache finds senders only by user ids that read as numbers.
  friendUser->qzmobileUserId = "302";
  friendUser->username = "bea";
  cache.updateBasicUserInfoWithSocialUsers({friendUser});
  cache.mCachedAllFriendsIds = std::vector<std::string>{"2002"};
  // Builds an invitation to game 77. The sender's id and the challengeable flag are the two things
  // that decide what becomes of it.
  auto item = [](const char* id, const char* from, bool challengeable) {
    auto n = std::make_shared<KORVA_NewsFeed>();
    n->mNewsFeedId = std::string(id);
    n->mZentariId = std::string(from);
    n->mSellId = std::string("77");
    n->mChallengeable = challengeable;
    return n;
  };
  // f1 comes from a friend and can be answered, so it stays. f2 comes from 309, who is not among
  // the friends, and is the one deleted. f3 is from the friend but not challengeable, and stays
  // for the reason given below.
  KORVA_NewsFeedList list = {item("f1", "302", true), item("f2", "309", true), item("f3", "302", false)};
  KORVAUIMainViewController& r = make(0);
  cache.setChallengesFeedsBadgeCounter(5);
  r.fetchInvites();
  // Both calls wait for the same notification. If each had left its own observer, the single
  // answer would be handled twice and the count would fall from 5 to 3 instead of 4.
  r.fetchInvites();  // a second fetch before the answer
  host::Notification answer{"DM_NEWS_INVITES_DATA_RETRIEVED", nullptr, nullptr, {{"fetchNewsChallenges", list}}};
  host::NotificationCenter::defaultCenter().postNotification(answer);
  // f2 (not a friend) goes; f3 stays while the user does not own game 77; the count drops
  // by one, handled once.
  EXPECT_EQ(dm().getChallengesBadgeCount(), 4);
  // Posted again without a fetch before it. An observer that was still there would handle the list
  // a second time, but the root took it off with the first answer.
  cache.setChallengesFeedsBadgeCounter(0);
  host::NotificationCenter::defaultCenter().postNotification(answer);
  EXPECT_EQ(dm().getChallengesBadgeCount(), 0) << "the observation ended with the first answer";
  // This time the answer is observed again, and f2 is deleted with the count already at 0. Taking
  // one away would give -1, which the badge must not show.
  r.fetchInvites();
  host::NotificationCenter::defaultCenter().postNotification(answer);
  EXPECT_EQ(dm().getChallengesBadgeCount(), 0) << "never below 0";

  // Pictures loaded: the current screen refreshes only when the entry says so.
  struct Counting : KORVA_NewsViewController {
    int updates = 0;
    // Counts the calls and does nothing else, so a refresh can be seen without any drawing.
    void updateView() override { ++updates; }
  } screen;
  r.mCurrentViewController = &screen;
  r.handleAvatarsLoaded({"DM_LOAD_AVATARS", nullptr, nullptr, {{"notifyAvatarsLoaded", std::string("0")}}});
  EXPECT_EQ(screen.updates, 0);
  r.handleAvatarsLoaded({"DM_LOAD_AVATARS", nullptr, nullptr, {{"notifyAvatarsLoaded", std::string("1")}}});
  EXPECT_EQ(screen.updates, 1);
  // screen lives on this function's stack while the root lasts until TearDown, so the pointer must
  // be taken back before the function returns.
  r.mCurrentViewController = nullptr;
}

// ---- Links --------------------------------------------------------------------------

TEST_F(OverlayRoot, OverlayLinksLandOnTheirScreens) {
  signInWithFriends();
  // A link and where it must lead. Percent signs are decoded before the comparison, which is
  // otherwise exact: capitals, a closing slash or a query make the link unknown, and an unknown
  // link leads to the friend finder, screen 2 with tab 1. The login link leads to my friends when
  // the user is signed in already.
  struct Row {
    const char* link;
    int screen;
    int newsTab, friendsTab;  // -1: not checked
  } rows[] = {
      {"qzhalvex://feeds/updates", 1, 0, -1},
      {"qzhalvex%3A%2F%2Ffeeds%2Fupdates", 1, 0, -1},
      {"qzhalvex://feeds/invites", 1, 1, -1},
      {"qzhalvex://friends/myfriends", 2, -1, 0},
      {"qzhalvex://friends/addfriends", 2, -1, 1},
      {"qzhalvex%3A%2F%2Ffriends%2Faddfriends", 2, -1, 1},
      {"qzhalvex://profile/myprofile", 3, -1, -1},
      {"qzhalvex://profile/settings", 3, -1, -1},  // no profile record: the own profile
      {"qzhalvex://login", 2, -1, 0},
      {"QZHALVEX://FEEDS/UPDATES", 2, -1, 1},
      {"qzhalvex://feeds/updates/", 2, -1, 1},
      {"qzhalvex://feeds/updates?x=1", 2, -1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link);
    // Set for each row because a missing friend list also leads to the finder. Only with the list
    // present does the tab show what the link asked for.
    QZMTX_KORVAData::getInstance().mCachedAllFriendsIds = std::vector<std::string>{"2002"};
    KORVAUIMainViewController& r = make(0);
    makeGame();
    r.landOnKORVAScreen(std::string(row.link));
    EXPECT_TRUE(r.isKORVAUIShowing());
    EXPECT_EQ(r.mECurrentScreen, row.screen);
    if (row.newsTab >= 0) {
      EXPECT_EQ(r.mNewsViewController->mFeedTab, row.newsTab);
    }
    if (row.friendsTab >= 0) {
      EXPECT_EQ(r.mFriendsViewController->mCurrentTab, row.friendsTab);
    }
    root.reset();
  }
  IdentityModuleLogout();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.landOnKORVAScreen(std::string("qzhalvex://login"));
  EXPECT_TRUE(r.isRegUIShowing()) << "signed out: the account screens";
}

TEST_F(OverlayRoot, ALinkGivenDuringAnAutomaticSignInWaitsForItsResult) {
  KORVAUIMainViewController& r = make(0);
  makeGame();
  // With a sign-in under way the root cannot tell yet whether the profile may be shown. It opens
  // without a screen, which is why the current number stays 0, and keeps the link in
  // mLandingPageURL until the result arrives.
  UpdateLoginInProgressCount(true);
  r.landOnKORVAScreen(std::string("qzhalvex://profile/myprofile"));
  EXPECT_TRUE(r.isKORVAUIShowing());
  EXPECT_EQ(r.mLandingPageURL, "qzhalvex://profile/myprofile");
  EXPECT_EQ(r.mECurrentScreen, 0);
  ResetLoginInProgressCount();
  signInWithFriends();
  // The kept link is followed even with this flag set. Landing also clears the link, so that a
  // later sign-in does not lead to the same place again.
  r.korvaExited = true;
  r.handleAutoLoginDone({"DM_AUTO_LOGIN", nullptr, nullptr, {{"notifyAutoLoginDone", std::string("1")}}});
  EXPECT_EQ(r.mECurrentScreen, 3) << "landed on the kept link";
  EXPECT_FALSE(r.mLandingPageURL);
}

// ---- Mail and SMS -------------------------------------------------------------------

TEST_F(OverlayRoot, MailAndMessageComposersOverTheOverlay) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showKORVAUI();
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  popups.resetForTesting();

  // Without capability: error pop-ups with texts 343 and 342, nothing presented.
  r.openEmailClient("ann@example.org", std::nullopt);
  r.openSMSClient("5551234", std::nullopt);
  ASSERT_EQ(popups.errorQueue().size(), 2u);
  EXPECT_EQ(popups.errorQueue()[0].message, KORVA_Text(KorvaText::KORVA_FRIENDS_EMAIL_ACCOUNT_NOT_SETUP_ON_DEVICE_STR));
  EXPECT_EQ(popups.errorQueue()[1].message, KORVA_Text(KorvaText::KORVA_FRIENDS_DEVICE_DOESNT_SUPPORT_TEXT_MSG_STR));
  EXPECT_EQ(r.mContainerViewController->presentedViewController(), nullptr);
  popups.resetForTesting();

  host::uikit::composerSettings().canSendMail = true;
  host::uikit::composerSettings().canSendText = true;
  // The composers change the status bar of the running application, so one has to be launched. Its
  // delegate does nothing but accept the launch.
  struct LaunchOnly : host::uikit::ApplicationDelegate {
    bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
  };
  host::uikit::Application app(std::make_shared<LaunchOnly>());
  ASSERT_TRUE(app.launch());
  // The bar is hidden beforehand so that both changes can be seen: a composer shows it, and
  // closing the composer has to bring back the hidden state.
  app.setStatusBarOrientation(1, false);
  app.setStatusBarHidden(true);
  r.openEmailClient("", std::nullopt);
  EXPECT_FALSE(app.isStatusBarHidden()) << "a composer shows the status bar";
  auto mail = std::dynamic_pointer_cast<host::uikit::MailComposeViewController>(
      r.mContainerViewController->presentedViewController());
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mail->toRecipients().empty());
  EXPECT_EQ(mail->subject(), KORVA_Text(KorvaText::KORVA_EMAIL_INVITE_SUBJECT_STR));
  EXPECT_TRUE(mail->isBodyHTML());
  EXPECT_NE(mail->messageBody().find("<h1>" + KORVA_Text(KorvaText::KORVA_STRING_JOIN_KORVA_TITLE_STR) + "</h1>"),
            std::string::npos);
  EXPECT_NE(mail->messageBody().find("<p>" + KORVA_Text(KorvaText::KORVA_STRING_JOIN_KORVA_STR) + "</p>"),
            std::string::npos);
  EXPECT_NE(mail->messageBody().find("/prodsearch/images/logo.gif"), std::string::npos);
  // The standard text is only a fragment with a heading, a paragraph and the picture; no closing
  // html tag is written after it.
  EXPECT_EQ(mail->messageBody().find("</html>"), std::string::npos);
  EXPECT_TRUE(r.isKORVAUIShowing());
  // Takes the overlay's view out of the container, so that only the open composer is left to count
  // as showing. The view is put back directly afterwards because the later steps need it in place.
  r.view()->removeFromSuperview();
  EXPECT_TRUE(r.isKORVAUIShowing()) << "a composer counts as showing";
  r.mContainerViewController->view()->addSubview(r.view());

  mail->finish(host::uikit::kMailCancelled);
  EXPECT_FALSE(r.composingMailorSMS);
  EXPECT_TRUE(app.isStatusBarHidden());
  EXPECT_TRUE(popups.errorQueue().empty()) << "a cancelled mail shows no pop-up";
  // Gives the dismissed composer time to slide away. Until that has finished it is still the
  // presented controller, and the next one could not be presented in its place.
  advanceMs(1000);

  r.openSMSClient("5551234", std::string("Play with me"));
  auto sms = std::dynamic_pointer_cast<host::uikit::MessageComposeViewController>(
      r.mContainerViewController->presentedViewController());
  ASSERT_TRUE(sms);
  EXPECT_EQ(sms->recipients(), std::vector<std::string>{"5551234"});
  EXPECT_EQ(sms->body(), "Play with me");
  EXPECT_FALSE(app.isStatusBarHidden());
  // A failed message ends in an error pop-up, while the cancelled mail above left the queue empty.
  // The status bar is hidden again in both cases.
  sms->finish(host::uikit::kMessageFailed);
  EXPECT_TRUE(app.isStatusBarHidden());
  ASSERT_EQ(popups.errorQueue().size(), 1u);
  EXPECT_EQ(popups.errorQueue()[0].message, KORVA_Text(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR));
  advanceMs(1000);

  // A link while a composer is open closes it first.
  r.openEmailClient("ann@example.org", std::string("<p>hi</p>"));
  ASSERT_TRUE(r.composingMailorSMS);
  // Closing the composer is part of landing on the link: the flag and the status bar are back at
  // once, before the animation has run, and the profile is already the current screen.
  r.landOnKORVAScreen(std::string("qzhalvex://profile/myprofile"));
  EXPECT_FALSE(r.composingMailorSMS);
  EXPECT_TRUE(app.isStatusBarHidden());
  EXPECT_EQ(r.mECurrentScreen, 3);
  advanceMs(1000);  // the composer slides away

  // A number of any length is the message's only recipient, as it was given; without one
  // the message has none.
  r.openSMSClient(std::nullopt, std::nullopt);
  sms = std::dynamic_pointer_cast<host::uikit::MessageComposeViewController>(
      r.mContainerViewController->presentedViewController());
  ASSERT_TRUE(sms);
  EXPECT_TRUE(sms->recipients().empty());
  sms->finish(host::uikit::kMessageCancelled);
  advanceMs(1000);
  r.openSMSClient(std::string(), std::nullopt);
  sms = std::dynamic_pointer_cast<host::uikit::MessageComposeViewController>(
      r.mContainerViewController->presentedViewController());
  ASSERT_TRUE(sms);
  EXPECT_EQ(sms->recipients(), std::vector<std::string>{""});
  sms->finish(host::uikit::kMessageCancelled);
  advanceMs(1000);
}

// ---- Pictures -----------------------------------------------------------------------

// The game window as a screenshot shows it: the window's views over a game frame drawn by
// GL (sky over grass), on both GL versions against the golden.
void skyOverGrass(const host::gl::Api& gl, int w, int h) {
  // The sky is the colour the picture tests look for: 0.35, 0.62 and 0.88 times 255 are about 89,
  // 158 and 224, in hexadecimal 59, 9E and E0, that is 0x599EE0.
  gl.glClearColor(0.35f, 0.62f, 0.88f, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  // glClear ignores the viewport but respects the scissor box, so the box is what keeps the second
  // colour to the lower third. GL counts from the bottom, so on 480 lines the grass covers the
  // lowest 160.
  gl.glEnable(GL_SCISSOR_TEST);
  gl.glScissor(0, 0, w, h / 3);
  gl.glClearColor(0.30f, 0.62f, 0.25f, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  // Switched off again because the state stays with the context; the views drawn next would be cut
  // to the grass strip.
  gl.glDisable(GL_SCISSOR_TEST);
}

host::gl::FrameImage gameFrameAndCompare(const std::string& name, const std::shared_ptr<host::uikit::View>& window) {
  return overlaypicture::drawAndCompare(name, window, {}, skyOverGrass);
}

uint32_t pixelAt(const host::gl::FrameImage& p, int x, int y) {
  // Four bytes per pixel, row after row from the top. For a picture 320 wide, (160, 200) gives
  // (200 * 320 + 160) * 4 = 256640. The result is packed as red, green, blue, alpha from the
  // highest byte down. Nothing checks the bounds, so callers must stay inside the picture and test
  // it for empty first.
  const size_t i = (size_t(y) * size_t(p.width) + size_t(x)) * 4;
  return uint32_t(p.rgba[i]) << 24 | uint32_t(p.rgba[i + 1]) << 16 | uint32_t(p.rgba[i + 2]) << 8 | p.rgba[i + 3];
}

TEST_F(OverlayRoot, TheRootInEachLayoutMode) {
  signInWithFriends();
  {
    KORVAUIMainViewController& r = make(0);
    makeGame();
    r.showKORVAUI();
    const auto picture = overlaypicture::drawAndCompare("overlay-root-mode0", r.view());
    ASSERT_FALSE(picture.empty());
    // The navigation bar's dark band at the top, the category bar at the bottom, the
    // news screen's white table between them.
    const Rect nav = r.mNavBar->view()->frame(), cat = r.mCatBar->view()->frame();
    EXPECT_LT(overlaypicture::red(pixelAt(picture, 160, int(nav.height / 2))), 120);
    EXPECT_TRUE(overlaypicture::near(pixelAt(picture, 200, int(nav.height) + 40), 0xFFFFFF, 8));
    EXPECT_FALSE(overlaypicture::near(pixelAt(picture, 20, int(cat.y + cat.height / 2)), 0xFFFFFF, 8));
    root.reset();
  }
  {
    KORVAUIMainViewController& r = make(1);
    makeGame(480, 320);
    r.showKORVAUI();
    r.view()->setFrame({0, 0, 480, 320});
    const auto picture = overlaypicture::drawAndCompare("overlay-root-mode1", r.view());
    ASSERT_FALSE(picture.empty());
    const Rect cat = r.mCatBar->view()->frame();
    EXPECT_GT(cat.height, cat.width) << "a vertical bar";
    EXPECT_TRUE(overlaypicture::near(pixelAt(picture, 240, 160), 0xFFFFFF, 8)) << "the 320-point column";
    // The constants cancel out, 80 - 10 - 70 = 0, so the sample lies at half the bar's width, in
    // the middle of the bar at the left edge. It must not be white like the column.
    EXPECT_FALSE(overlaypicture::near(pixelAt(picture, 80 - 10 + int(cat.width) / 2 - 70, 160), 0xFFFFFF, 8));
    root.reset();
  }
  {
    // Declared inside the block so that the phone configuration returns at its end. The metrics
    // are reset after it to measure the tablet, and the root is dropped before the block closes.
    host::ScopedDeviceConfig tablet(korvatest::tabletConfig());
    uu::resetForTesting();
    KORVAUIMainViewController& r = make(2);
    makeGame(768, 1024);
    r.showKORVAUI();
    const auto picture = overlaypicture::drawAndCompare("overlay-root-mode2", r.view());
    ASSERT_FALSE(picture.empty());
    const int column = int(r.getContentXOffset());
    EXPECT_TRUE(overlaypicture::near(pixelAt(picture, column + 160, 400), 0xFFFFFF, 8)) << "the tablet column";
    // The column is 320 wide, so 160 points in is its middle and 400 points in lies 80 to the
    // right of it, on the background. The first must be white and the second dark.
    EXPECT_LT(overlaypicture::red(pixelAt(picture, column + 400, 400)), 60) << "the dark tablet background";
    root.reset();
  }
}

TEST_F(OverlayRoot, TheSignInRequiredPopUpOverTheOverlay) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showKORVAUI();
  r.showPopupRequiredSignIn();
  const Rect popup = r.mPopupRequiredSignViewController->view()->frame();
  EXPECT_EQ(popup.x, 20);
  EXPECT_EQ(popup.y, (480 - popup.height) / 2);
  EXPECT_EQ(r.mPopupRequiredSignViewController->mTitleLblView->text(),
            KORVA_Text(KorvaText::KORVA_ERROR_SIGN_IN_TO_CONTINUE_STR));
  const auto picture = overlaypicture::drawAndCompare("overlay-root-signin-required", r.view());
  ASSERT_FALSE(picture.empty());
  EXPECT_LT(overlaypicture::red(pixelAt(picture, int(popup.x + 8), int(popup.y + popup.height / 2))), 80)
      << "the dark panel";
}

TEST_F(OverlayRoot, TheLogoWithItsBadgeOverTheGameInEachCorner) {
  signIn();
  QZMTX_KORVAData::getInstance().setInvitesBadgeCounter(3);
  const char* names[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
  for (int corner = 0; corner < 4; ++corner) {
    SCOPED_TRACE(names[corner]);
    KORVAUIMainViewController& r = make(0);
    makeGame();
    r.showLogoButton(corner);
    r.setLogoPosition(corner);
    ASSERT_TRUE(r.mKORVALogoCounter);
    EXPECT_FALSE(r.mKORVALogoCounter->isHidden()) << "three invitations on the badge";
    const auto picture = gameFrameAndCompare(std::string("overlay-logo-button-") + names[corner], gameWindow);
    ASSERT_FALSE(picture.empty());
    const Rect f = r.mKORVALogoIcon->frame();
    const uint32_t centre = pixelAt(picture, int(f.x + f.width / 2), int(f.y + 26));  // under the badge
    EXPECT_LT(overlaypicture::red(centre), 80) << "the dark logo disc over the game";
    // Row 200 is above the grass, which starts at row 320 from the top, and the point is far from
    // each of the four corners. It therefore shows the sky, unless something covers more of the
    // game than the logo should.
    EXPECT_TRUE(overlaypicture::near(pixelAt(picture, 160, 200), 0x599EE0, 24)) << "the game frame shows";
    root.reset();
  }
}

TEST_F(OverlayRoot, TheWelcomeBackBubbleAtTheLogo) {
  signIn();
  auto own = std::make_shared<SocialUser>();
  own->qzmobileUserId = "555";
  own->velmarId = "1001";
  own->username = "Ann Lee";
  QZMTX_KORVAData::getInstance().updateBasicUserInfoWithSocialUsers({own});
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);
  r.setLogoPosition(0);
  r.showLogoMessageWelcomeBack(nullptr);
  ASSERT_TRUE(r.isLogoMessageShowing());
  // With the overlay closed the bubble has to hang in the game's window, beside the logo. The
  // root's own view is not in a window then, and a bubble added to it would not be seen.
  EXPECT_EQ(r.mLogoMessageViewController->view()->window(), gameWindow.get()) << "in the game window";
  const auto picture = gameFrameAndCompare("overlay-logo-message-welcome", gameWindow);
  ASSERT_FALSE(picture.empty());
  const Rect bubble = r.mLogoMessageViewController->view()->frameInSuperview();
  EXPECT_GT(bubble.y, r.mKORVALogoIcon->frame().y) << "below the logo";
  EXPECT_FALSE(overlaypicture::near(pixelAt(picture, int(bubble.x + bubble.width / 2), int(bubble.y + bubble.height / 2)),
                                    0x599EE0, 24))
      << "the bubble covers the game there";
}

// ---- Loose ends: old systems, the about link, server texts, cancelling, the bubble -----

TEST_F(OverlayRoot, OnASystemOlderThanFiveTheOpeningTurnsTheRootOnceRoundAndPauseHidesTheGame) {
  signInWithFriends();
  // A system version, a layout mode and whether the root must treat the system as older than 5.
  // The third row is 5.0 itself, which already counts as new.
  struct Case {
    const char* version;
    int mode;
    bool old;
  } cases[] = {{"4.3", 0, true}, {"4.3.1", 3, true}, {"5.0", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " mode " + std::to_string(c.mode));
    host::DeviceConfig config = host::deviceConfig();
    config.systemVersion = c.version;
    host::ScopedDeviceConfig system(config);
    KORVAUIMainViewController& r = make(c.mode);
    makeGame();
    EXPECT_EQ(r.mFirmware4OrEarlierVersion, c.old);
    // The window is upright and the root is told that it lies on its side. It is this difference
    // that makes an old system turn the view when the overlay opens.
    r.windowOrientation = 1;
    r.setInterfaceOrientation(3);  // the root turned away from the window's portrait
    r.showKORVAUI();
    // A full turn looks the same as none, so the picture could not show it. The view's rotation
    // keeps the whole angle, 2 pi on an old system and 0 on a new one.
    EXPECT_NEAR(r.view()->rotation(), c.old ? 2 * std::numbers::pi : 0, 1e-9);
    EXPECT_FALSE(r.presentedViewController()) << "the blank controller went at once";
    r.pause();
    // Only on an old system does pause() hide the game's window. resume() has to show it again,
    // and it is checked in each case, so a window that was never hidden must stay visible as well.
    EXPECT_EQ(gameWindow->isHidden(), c.old);
    r.resume();
    EXPECT_FALSE(gameWindow->isHidden());
    root.reset();
  }
}

TEST_F(OverlayRoot, TheGameAboutLinkTellsTheGameAndLeavesTheOverlay) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.gameAboutLinkPressed();
  EXPECT_EQ(gameEvents(), std::vector<int>{130}) << "closed already: only the game hears it";
  r.showKORVAUI();
  game.clear();
  r.gameAboutLinkPressed();
  // The order matters to the game: it hears of the about link (130) while the overlay is still up,
  // and of the closing (126) after that. The 125 of the opening was cleared away just before.
  EXPECT_EQ(gameEvents(), (std::vector<int>{130, 126}));
  EXPECT_FALSE(r.isKORVAUIShowing());
}

TEST_F(OverlayRoot, TheServersOwnTextReachesItsPopUpThroughTheDataLayer) {
  KORVAUIMainViewController& r = make(0);
  makeGame();
  SetKorvaUIMainViewController(&r);  // the pop-ups' root
  r.showKORVAUI();  // observes the data manager's server errors and asks it to notify
  KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
  popups.resetForTesting();
  // The text is stored under number 4711, and the callback below carries only that number. The
  // data layer finds the text by it, so it has to be stored first.
  ErrorMessageLog::getInstance().logMessage(std::string("Come back after the update"), 4711);
  DataLayerEventCallback(0, 4711, nullptr);
  ASSERT_TRUE(popups.shownErrorPopup());
  EXPECT_EQ(popups.shownErrorPopup()->message, "Come back after the update");
  EXPECT_EQ(popups.shownErrorPopup()->priority, 0);
  EXPECT_EQ(popups.shownErrorPopup()->title, KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR));
  // With the root as its delegate, closing the pop-up reaches errorPopupClickedButtonAtIndex(),
  // which lets the next error show. The cast picks out the delegate part of the root, since that
  // is the type the pop-up keeps.
  EXPECT_EQ(popups.shownErrorPopup()->delegate, static_cast<KORVA_PopupErrorMessageViewControllerDelegate*>(&r));
  SetKorvaUIMainViewController(nullptr);
}

TEST_F(OverlayRoot, CancellingTheLoadingPopUpDuringAnAutomaticSignInLeavesTheOverlayOnce) {
  signIn();
  // Cancelling leaves the overlay only if a sign-in was under way when it opened, whether or not
  // the pop-ups can find the root through the global. Without one, the pop-up closes and the
  // overlay stays.
  struct Case {
    const char* name;
    bool running;      // a sign-in under way as the overlay opens
    bool registered;   // the pop-ups find the root through the online layer
    bool exits;
  } cases[] = {{"sign-in under way, root found", true, true, true},
               {"sign-in under way, root not found", true, false, true},
               {"nothing under way", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KORVAUIMainViewController& r = make(0);
    makeGame();
    if (c.registered) SetKorvaUIMainViewController(&r);
    if (c.running) {
      UpdateLoginInProgressCount(true);
      SetAutoLoginRequestId(9001);
    }
    r.showKORVAUI();
    KORVA_PopupMessageManager& popups = KORVA_PopupMessageManager::getSharedInstance();
    // With a sign-in running, opening the overlay puts up the loading pop-up by itself. In the
    // remaining case there is none, so the test shows one, with the root as delegate just the
    // same.
    if (!c.running) popups.showPopupLoadingMessage("Loading", &r);
    ASSERT_EQ(popups.loadingMessage().has_value(), true);
    EXPECT_EQ(r.mAutoLoggingIn, c.running);
    game.clear();
    popups.cancelLoadingPopup();
    EXPECT_FALSE(popups.loadingMessage());
    EXPECT_EQ(r.isKORVAUIShowing(), !c.exits);
    // The cancel may reach the root by more than one way, as its delegate and through the global,
    // but the game may hear only one 126. In the last case it must hear nothing.
    EXPECT_EQ(gameEvents(), c.exits ? std::vector<int>{126} : std::vector<int>{}) << "left once at most";
    EXPECT_FALSE(r.mAutoLoggingCancelled);
    // All three are process-wide. Left as they are, the next case would open with a sign-in still
    // under way, or the pop-ups would find the root that is destroyed below.
    SetKorvaUIMainViewController(nullptr);
    SetAutoLoginRequestId(-1);
    ResetLoginInProgressCount();
    root.reset();
  }
}

TEST_F(OverlayRoot, PressingTheLogoUnderAnOpenBubbleIsPressingTheBubblesButton) {
  signInWithFriends();
  KORVAUIMainViewController& r = make(0);
  makeGame();
  r.showLogoButton(0);
  ::LogoMessage m;
  m.m_messageId = 21;
  m.m_messageType = std::string("promo");
  m.m_title = std::string("New friends");
  m.m_buttonTitle = std::string("Look");
  m.m_actionLink = std::string("qzhalvex://profile/myprofile");
  r.currLogoMessage = m;
  r.showLogoMessage();
  ASSERT_TRUE(r.isLogoMessageShowing());
  // A visible button is the precondition here: the press on the logo is passed to it, together
  // with the message's link.
  ASSERT_FALSE(r.mLogoMessageViewController->mButtonView->isHidden());
  ResetLoggedServerEventsForTesting();
  r.mKORVALogoIcon->touchBegan({1, 1});  // the logo acts on touch down
  // The lift completes the touch but must not act a second time. The single 80051 record below
  // covers the touch down and the lift together.
  r.mKORVALogoIcon->touchEnded({1, 1}, true);
  ASSERT_EQ(tracked(80051).size(), 1u) << "the bubble's button was pressed";
  EXPECT_EQ(tracked(80051)[0].value1, "21");
  EXPECT_TRUE(r.isKORVAUIShowing());
  EXPECT_EQ(r.mECurrentScreen, 3) << "landed on the bubble's link";
  EXPECT_EQ(r.getKorvaSource(), "Logo Message");
}

}  // namespace
