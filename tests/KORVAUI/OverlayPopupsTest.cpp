// The overlay's pop-ups placed through a root that the online layer's getter finds: the
// error queue by priority, the loading pop-up under an error and its layout, cancelling and
// its telemetry, the report pop-up and the keyboard, the small pop-ups' answers, the
// disabled dialog's observation, re-placing on rotation, and the pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "App/CoreIdentity.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "online/account/RegistrationController.h"
#include "KorvaTestSupport.h"
#include "OverlayPictureSupport.h"
#include "fakeservices/PopupRoutes.h"
#include "host/device/Device.h"
#include "host/uikit/Application.h"
#include "host/uikit/KeyboardView.h"
#include "host/uikit/TextField.h"
#include "online/social/QZMTX_KORVAData.h"

using host::uikit::Rect;
namespace uu = KORVA_UniversalUtilities;

namespace {

// One manager serves the whole test program, so errors and the loading pop-up outlive a test
// unless TearDown() resets them. Going through this function also lets lambdas without captures
// and local structs reach the manager.
KORVA_PopupMessageManager& popups() { return KORVA_PopupMessageManager::getSharedInstance(); }

// The bundle's pictures and text tables in the test's own bundle.
void copyOverlayBundle(const std::filesystem::path& bundle) {
  namespace fs = std::filesystem;
  // The listing takes the res folder's own entries and does not go into subfolders. The res folder
  // of the test's bundle must exist already, as copy_file makes no directories; a failed copy
  // throws and so fails the test in SetUp().
  for (const auto& e : fs::directory_iterator(fs::path(ZIBS_KORVA_BUNDLE) / "res"))
    if (e.path().extension() == ".png" || e.path().extension() == ".plist")
      fs::copy_file(e.path(), bundle / "res" / e.path().filename(), fs::copy_options::overwrite_existing);
}

// A game window whose root view controller is the game's, for the root to open over.
std::shared_ptr<host::uikit::Window> gameWindowFor(KORVAUIMainViewController& root) {
  // The window has to reach the root before showKORVAUI(), the order open() and the rotation test
  // keep. The caller holds the returned pointer for as long as the window is needed.
  auto window = std::make_shared<host::uikit::Window>(Rect{0, 0, 320, 480});
  auto game = std::make_shared<host::uikit::ViewController>();
  auto v = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 480});
  v->setGLSurface(true);
  game->setView(v);
  window->setRootViewController(game);
  window->makeKeyAndVisible();
  root.setGameWindow(window);
  return window;
}

// Copies the events of that type in the order they were logged. The log is emptied in SetUp(), and
// again for each case where a test counts events case by case.
std::vector<LoggedServerEvent> tracked(int type) {
  std::vector<LoggedServerEvent> out;
  for (const auto& e : LoggedServerEvents())
    if (e.type == type) out.push_back(e);
  return out;
}

// Answers of an error pop-up, by the form asked.
struct Answers : KORVA_PopupErrorMessageViewControllerDelegate {
  // The prefix tells which of the two callbacks was used: "one 1" came without the pop-up, "pair
  // 0" with it. A wrong choice of callback thus shows even when the index is right.
  std::vector<std::string> heard;
  // Runs inside the manager's click handling, after the answer is recorded, so a test can show a
  // new error from within a callback. It may stay empty; calling an empty std::function would
  // throw, hence the checks below.
  std::function<void()> then;
  void errorPopupClickedButtonAtIndex(int index) override {
    heard.push_back("one " + std::to_string(index));
    if (then) then();
  }
  void errorPopupClickedButtonAtIndexPopupViewController(int index,
                                                         KORVA_PopupErrorMessageViewController&) override {
    heard.push_back("pair " + std::to_string(index));
    if (then) then();
  }
};

// Tests start from make(), which gives a loaded root that the manager can find, or from open(),
// which also signs in and shows the overlay over a game window. The manager, the server switches,
// the friends cache and the orientation live outside the fixture, so TearDown() has to put them
// back.
class OverlayPopups : public korvatest::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    // Held in an optional because the device configuration has to begin here and end in
    // TearDown(), inside the base fixture's own set-up and tear-down, rather than with the fixture
    // object.
    phone.emplace(korvatest::phoneConfig());
    copyOverlayBundle(bundle.path());
    uu::resetForTesting();
    uu::setOrientation(1);
    ResetLoggedServerEventsForTesting();
  }
  void TearDown() override {
    // Editing ends while the window still exists: the keyboard picture test, for one, leaves its
    // text field as first responder.
    if (window) window->endEditing();
    // The getter was given a raw pointer, so it is cleared before root.reset() can free the
    // controller behind it. The manager is reset in between, while the root's view still holds the
    // pop-ups' views.
    SetKorvaUIMainViewController(nullptr);
    popups().resetForTesting();
    root.reset();
    window.reset();
    // The switches are set through free functions and would carry over: a test that left the logo
    // or the interface disabled would keep the pop-ups of the next one from showing.
    SetHalvexLogoDisabled(false, 9e12);
    SetHalvexUIDisabled(false, 9e12);
    QZMTX_KORVAData::getInstance().mCachedAllFriendsIds.reset();
    uu::resetForTesting();
    phone.reset();
    DataLayerTest::TearDown();
  }
  // A root in that layout mode that the pop-ups find.
  KORVAUIMainViewController& make(int mode) {
    // The mode is set before the view loads, so loading already sees it. A second call in one test
    // replaces the root; the getter then gets the new pointer, since the old one no longer has
    // this owner. The overlay is not shown here and no window is made.
    root = std::make_shared<KORVAUIMainViewController>();
    root->setKORVAUIMode(mode);
    root->loadViewIfNeeded();
    SetKorvaUIMainViewController(root.get());
    return *root;
  }
  // The root open over a game window, on the news screen.
  KORVAUIMainViewController& open() {
    // Signing in, the cached friend id and the game window all come before showKORVAUI(), so the
    // opening finds them in place. The id goes into a singleton, which TearDown() clears.
    signIn();
    QZMTX_KORVAData::getInstance().mCachedAllFriendsIds = std::vector<std::string>{"2002"};
    KORVAUIMainViewController& r = make(0);
    window = gameWindowFor(r);
    r.showKORVAUI();
    return r;
  }
  // Reads the interaction flag of mCatBar as the sign for the bars being blocked. A root must have
  // been made first.
  bool barsEnabled() const { return root->mCatBar->view()->isUserInteractionEnabled(); }
  // True for a direct child of the root's view. A hidden pop-up counts too, so being placed and
  // being visible are checked apart: a waiting error is in the root and hidden at once.
  bool inRoot(const std::shared_ptr<host::uikit::ViewController>& popup) const {
    return popup && popup->view() && popup->view()->superview() == root->view().get();
  }

  // Owns the controller while the getter hands out its bare address; it must not be released
  // before the getter is cleared.
  std::shared_ptr<KORVAUIMainViewController> root;
  std::shared_ptr<host::uikit::Window> window;
  std::optional<host::ScopedDeviceConfig> phone;
};

// Both errors name the same delegate, yet one answer is expected: the error shown reports the
// click, and the waiting one is dropped without a word. Index 1 arrives through the form without
// the pop-up, 0 and 2 through the form with it.
TEST_F(OverlayPopups, AnyButtonOfTheErrorShownRemovesTheOnesWaitingAndTheDelegateHearsItsForm) {
  make(0);
  struct Case {
    int index;
    const char* heard;
  } cases[] = {{0, "pair 0"}, {1, "one 1"}, {2, "pair 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Answers a;
    popups().showPopupErrorMessage("First", std::string("one"), &a, "OK", std::string("Retry"), 1);
    popups().showPopupErrorMessage("Second", std::string("two"), &a, "OK", std::nullopt, 1);
    // A copy of the queue, whose entries share ownership of the pop-ups. The click empties the
    // manager's queue, and the copy still allows asking whether both views have left the root.
    const auto queued = popups().errorQueue();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].title, "First");
    EXPECT_FALSE(queued[0].hidden());
    EXPECT_TRUE(queued[1].hidden()) << "a second error of the same priority waits hidden";
    EXPECT_TRUE(inRoot(queued[1].popup));
    popups().clickErrorPopupButton(c.index);
    EXPECT_EQ(a.heard, std::vector<std::string>{c.heard});
    EXPECT_FALSE(popups().hasErrors());
    EXPECT_FALSE(inRoot(queued[0].popup));
    EXPECT_FALSE(inRoot(queued[1].popup));
  }
  // A delegate answering with a new error keeps that one, shown.
  Answers asking;
  // The new error is queued while the click is still being handled. The queue holds Ask and
  // Waiting, the answer adds Next, and in the end Next alone is left. Clearing the whole queue
  // after the callback would lose it; clearing nothing but the head would leave Waiting.
  asking.then = [] {
    popups().showPopupErrorMessage("Next", std::string("three"), nullptr, "OK", std::nullopt, 1);
  };
  popups().showPopupErrorMessage("Ask", std::string("?"), &asking, "No", std::string("Yes"), 1);
  popups().showPopupErrorMessage("Waiting", std::string("w"), nullptr, "OK", std::nullopt, 1);
  popups().clickErrorPopupButton(1);
  ASSERT_EQ(popups().errorQueue().size(), 1u);
  EXPECT_EQ(popups().errorQueue()[0].title, "Next");
  EXPECT_FALSE(popups().errorQueue()[0].hidden());
}

TEST_F(OverlayPopups, TheServersOwnErrorHidesTheGenericOneAndComesFirst) {
  KORVAUIMainViewController& r = open();
  // The form that takes a priority alone supplies its own texts and names the root as delegate,
  // and it blocks the bars while it stands.
  popups().showPopupErrorMessage(1);
  const auto generic = popups().errorQueue()[0].popup;
  EXPECT_EQ(generic->delegate, static_cast<KORVA_PopupErrorMessageViewControllerDelegate*>(&r));
  EXPECT_FALSE(barsEnabled()) << "the generic error blocks the bars";
  // The server's text as the data layer hands it over.
  host::Notification n;
  // The notification is built by hand and given straight to the handler, so the test depends
  // neither on a server's reply nor on who observes that name.
  n.name = "DM_CUSTOM_SERVER_ERROR_MSG";
  n.objects["notifyCustomServerErrorMessage"] =
      KORVA_DataDictionary{{"userMessage", std::string("Maintenance tonight")}, {"requestId", 7}};
  r.handleCustomServerErrorMessage(n);
  const auto queued = popups().errorQueue();
  ASSERT_EQ(queued.size(), 2u);
  // The lower number goes first: priority 0 arrived second and still stands before the generic
  // error of priority 1, which stays queued as the same pop-up, now hidden.
  EXPECT_EQ(queued[0].priority, 0);
  EXPECT_EQ(queued[0].title, KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR));
  EXPECT_EQ(queued[0].message, "Maintenance tonight");
  EXPECT_EQ(queued[0].cancelButton, KORVA_Text(KorvaText::KORVA_NEWS_DISMISS_STR));
  EXPECT_FALSE(queued[0].hidden());
  EXPECT_EQ(queued[1].popup, generic);
  EXPECT_TRUE(generic->view()->isHidden()) << "the generic error waits behind";
  const Rect shown = queued[0].popup->view()->frame();
  // Centred on the 320 x 480 screen: a pop-up 280 wide and 100 high, say, would stand at x 20, y
  // 190.
  EXPECT_EQ(shown.x, (320 - shown.width) / 2);
  EXPECT_EQ(shown.y, (480 - shown.height) / 2);
  // A view the root adds now goes under the error.
  auto added = std::make_shared<host::uikit::View>(Rect{0, 0, 10, 10});
  // The root's own addSubview() slips the view in below the error. Adding to r.view() directly
  // does not do this, which the rotation test uses to cover the error on purpose.
  r.addSubview(added);
  EXPECT_LT(added->indexInSuperview(), queued[0].popup->view()->indexInSuperview());
  // Dismissed, it reaches the root, which closes both and gives the bars back.
  popups().clickErrorPopupButton(0);
  EXPECT_FALSE(popups().hasErrors());
  EXPECT_TRUE(barsEnabled());
  // A server dictionary without a message gives an empty one.
  n.objects["notifyCustomServerErrorMessage"] = KORVA_DataDictionary{{"requestId", 8}};
  r.handleCustomServerErrorMessage(n);
  ASSERT_TRUE(popups().shownErrorPopup());
  EXPECT_EQ(popups().shownErrorPopup()->message, "");
}

// Errors of both priorities in turns: the queue keeps the server's errors first, each
// group in arrival order, and only its head is ever visible, also after the generic
// error's form was used.
TEST_F(OverlayPopups, MixedPrioritiesQueueServerErrorsFirstInArrivalOrderWithOnlyTheHeadVisible) {
  make(0);
  // Row i of orders is the queue expected after arrival i. b0 overtakes a1; generic joins behind
  // a1; d0 passes a1 and generic but stays behind b0, which came earlier; e1 goes last. A new
  // error is thus inserted at the end of its own priority's group.
  const struct {
    int priority;
    bool generic;
    const char* title;
  } arrivals[] = {{1, false, "a1"}, {0, false, "b0"}, {1, true, "generic"}, {0, false, "d0"}, {1, false, "e1"}};
  const std::vector<std::vector<std::string>> orders = {
      {"a1"}, {"b0", "a1"}, {"b0", "a1", "generic"}, {"b0", "d0", "a1", "generic"},
      {"b0", "d0", "a1", "generic", "e1"}};
  const std::string genericTitle = KORVA_Text(KorvaText::KORVA_LOGIN_SOMETHING_WENT_WRONG_STR);
  for (size_t i = 0; i < std::size(arrivals); ++i) {
    const auto& a = arrivals[i];
    SCOPED_TRACE(a.title);
    if (a.generic)
      popups().showPopupErrorMessage(a.priority);
    else
      popups().showPopupErrorMessage(a.title, std::string("m"), nullptr, "OK", std::nullopt, a.priority);
    std::vector<std::string> titles;
    std::vector<bool> visible;
    for (const auto& q : popups().errorQueue()) {
      // The generic error's title comes from the text tables, so it is mapped to a fixed word that
      // the expected rows can name.
      titles.push_back(q.title == genericTitle ? "generic" : q.title);
      visible.push_back(!q.popup->view()->isHidden());
    }
    EXPECT_EQ(titles, orders[i]);
    // Comparing the whole list catches both faults at once: a second error left visible, and a
    // head left hidden after another was inserted before it.
    std::vector<bool> onlyHead(titles.size(), false);
    onlyHead[0] = true;
    EXPECT_EQ(visible, onlyHead);
    EXPECT_EQ(popups().current(), popups().errorQueue()[0].popup.get());
  }
  // The error answered is b0, whose delegate is null. The bars must therefore come back by the
  // manager's own doing, though it was the generic error, hidden further down the queue, that
  // blocked them.
  popups().clickErrorPopupButton(0);
  EXPECT_FALSE(popups().hasErrors());
  EXPECT_TRUE(barsEnabled()) << "the generic error's hold on the bars ends with the queue";
}

TEST_F(OverlayPopups, WithoutARootPopUpsAreQueuedButNothingShows) {
  // No make() here, so the getter finds no root. The manager still builds the pop-ups with their
  // views and keeps them; they merely have no superview, and closing works as usual.
  popups().showPopupErrorMessage("Alone", std::string("m"), nullptr, "OK", std::nullopt, 1);
  popups().showPopupLoadingMessage("Loading");
  ASSERT_TRUE(popups().current());
  EXPECT_EQ(popups().current()->view()->superview(), nullptr);
  EXPECT_EQ(popups().current()->delegate, nullptr);
  EXPECT_EQ(popups().mPopupMessageViewController()->view()->superview(), nullptr);
  popups().closePopupErrorMessage();
  EXPECT_FALSE(popups().hasErrors());
}

TEST_F(OverlayPopups, TheLoadingPopUpLiesUnderAnErrorAndNeverShowsWithTheLogoSwitchedOff) {
  KORVAUIMainViewController& r = open();
  // The error is placed first on purpose: simply appending the loading pop-up would then put it in
  // front. A lower index among the subviews means further back.
  popups().showPopupErrorMessage("Error", std::string("m"), nullptr, "OK", std::nullopt, 1);
  popups().showPopupLoadingMessage("Loading", &r);
  // Holding the first pop-up keeps its address in use, so the comparison after the replacement
  // cannot succeed or fail by a new object landing in the same place.
  const auto loading = popups().mPopupMessageViewController();
  ASSERT_TRUE(inRoot(loading));
  EXPECT_LT(loading->view()->indexInSuperview(), popups().current()->view()->indexInSuperview());
  EXPECT_FALSE(barsEnabled());

  // With the logo switched off the call is ignored as a whole: neither the pop-up nor its text
  // changes. Once it is on again, the same call takes the old pop-up out of the root and puts up a
  // new one.
  SetHalvexLogoDisabled(true, 2e12);
  popups().showPopupLoadingMessage("Other");
  EXPECT_EQ(popups().mPopupMessageViewController(), loading) << "the earlier one stays";
  EXPECT_EQ(popups().loadingMessage(), "Loading");
  SetHalvexLogoDisabled(false, 3e12);
  popups().showPopupLoadingMessage("Again");
  EXPECT_NE(popups().mPopupMessageViewController(), loading) << "a new one replaces it";
  EXPECT_FALSE(inRoot(loading));
  popups().closePopupMessage();
  EXPECT_FALSE(popups().mPopupMessageViewController());
  EXPECT_FALSE(popups().loadingMessage());
}

TEST_F(OverlayPopups, TheErrorPopUpCentresOneButtonAndItsTitleWithTheSign) {
  make(0);
  for (bool two : {false, true}) {
    SCOPED_TRACE(two ? "two buttons" : "one button");
    popups().showPopupErrorMessage("Oops", std::string("m"), nullptr, "OK",
                                   two ? std::optional<std::string>("Retry") : std::nullopt, 1);
    // The reference holds while the manager keeps the pop-up, so the checks come before
    // closePopupErrorMessage(). Each round gets a fresh pop-up, and a button moved in one cannot
    // affect the next.
    KORVA_PopupErrorMessageViewController& p = *popups().current();
    const Rect b1 = p.mButton1View->frame();
    if (two) {
      EXPECT_EQ(b1, p.originalRect);
      EXPECT_FALSE(p.mButton2View->isHidden());
    } else {
      EXPECT_EQ(b1.x, (p.view()->frame().width - b1.width) / 2);
      EXPECT_EQ(b1.y, p.originalRect.y);
      EXPECT_TRUE(p.mButton2View->isHidden());
    }
    popups().closePopupErrorMessage();
  }
  // The sign stands 10 points before the centred title, never nearer the edge than 10; the
  // message starts 5 points under the lower of the two.
  for (const std::string title : {"Oops", "A title far too long to stand centred in this pop-up"}) {
    SCOPED_TRACE(title);
    popups().showPopupErrorMessage(title, std::string("m"), nullptr, "OK", std::nullopt, 1);
    KORVA_PopupErrorMessageViewController& p = *popups().current();
    const Rect sign = p.mErrorImgView->frame(), t = p.mTitleLblView->frame(), m = p.mMessageLblView->frame();
    // The label can be wider than its text, so the width the text needs is used, capped at the
    // label's own. With a panel 280 wide and a sign 20 wide, a text of 60 puts the sign at (280 -
    // 60) / 2 - 20 - 10 = 80; a text of 260 would give -20, and the limit makes it 10.
    const double w = std::min(p.mTitleLblView->sizeThatFits(0).width, t.width);
    EXPECT_NEAR(sign.x, std::max(10.0, (p.view()->frame().width - w) / 2 - sign.width - 10), 0.5);
    EXPECT_EQ(t.x, sign.x + sign.width + 10);
    EXPECT_EQ(m.y, 5 + std::max(sign.y + sign.height, t.y + t.height));
    EXPECT_EQ(p.getPopupTitle(), title);
    popups().closePopupErrorMessage();
  }
}

TEST_F(OverlayPopups, ATwoLineTitleGrowsTheLoadingPopUpByALineAndKeepsItCentred) {
  make(0);
  // Built without the manager or a root, so the positions compared are those of the pop-up's own
  // layout. The view is loaded before the title is set, since the title has to be laid out in it.
  auto popupWith = [](const std::string& title) {
    auto p = std::make_shared<KORVA_PopupResultsLoadingViewController>();
    p->loadViewIfNeeded();
    p->setTitle(title);
    return p;
  };
  auto one = popupWith("Loading");
  auto two = popupWith("Loading the friends you asked for, please wait");
  const double line = one->mTitleLblView->frame().height;
  // Whole points, as the layout moves by integers and d / 2 rounds down. For d = 17 the title goes
  // up 8 and the bottom goes down 17 - 8 = 9; together they make up the 17 points of growth, with
  // no point lost to rounding.
  const int d = int(two->mTitleLblView->frame().height - line);
  EXPECT_NEAR(d, line, 2) << "one more line";
  EXPECT_EQ(two->mBackgroundMiddle->frame().height - one->mBackgroundMiddle->frame().height, d);
  EXPECT_EQ(two->mBackgroundBottom->frame().y - one->mBackgroundBottom->frame().y, d - d / 2)
      << "down by d, up by half";
  EXPECT_EQ(two->mActivityIndicatorMiddleView->frame().y - one->mActivityIndicatorMiddleView->frame().y,
            d - d / 2);
  EXPECT_EQ(two->mTitleLblView->frame().y - one->mTitleLblView->frame().y, -(d / 2))
      << "the whole moves up by half";

  // A message makes room for itself once and gives it back when emptied.
  const Rect bottom = one->mBackgroundBottom->frame();
  one->setMessage("");
  EXPECT_EQ(one->mBackgroundBottom->frame(), bottom) << "an empty message on none changes nothing";
  one->setMessage("Three friends found");
  // The padding is split like the title's growth. With 25 the bottom goes down 25 - 12 = 13 for
  // the first message, stays for the second, and goes back by the same 13 when emptied. Both ways
  // must round alike, or the pop-up would creep with each message.
  const int pad = one->mMessageTextPadding;
  EXPECT_GT(pad, 0);
  EXPECT_EQ(one->mBackgroundBottom->frame().y, bottom.y + pad - pad / 2);
  one->setMessage("Four friends found");
  EXPECT_EQ(one->mBackgroundBottom->frame().y, bottom.y + pad - pad / 2);
  one->setMessage("");
  EXPECT_EQ(one->mBackgroundBottom->frame().y, bottom.y + pad - pad / 2 - pad + pad / 2);

  // The dots: blue moves left to right, a cycle in 1.5 s, until the pop-up goes.
  std::vector<int> phases{one->animationPhase()};
  for (int i = 0; i < 3; ++i) {
    advanceMs(500);
    phases.push_back(one->animationPhase());
  }
  EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_TRUE(one->mActivityIndicatorLeftView->image()) << "the dots' pictures are in the bundle";
  const size_t timers = loop().activeTimerCount();
  // This was the last owner, so the pop-up is destroyed here and its timer has to stop with it.
  // The other pop-up is still alive, which is why fewer timers are expected and not none.
  one.reset();
  EXPECT_LT(loop().activeTimerCount(), timers);
}

TEST_F(OverlayPopups, CancellingTheLoadingPopUpNamesTheScreenItCameFrom) {
  // Closes the pop-up from inside its own cancel callback, so the manager lets go of it while the
  // button's touch is still being handled.
  struct Recorder : KORVA_PopupResultsLoadingDelegate {
    int cancelled = 0;
    void resultsLoadingCancelled() override {
      ++cancelled;
      popups().closePopupMessage();
    }
  } recorder;
  KORVAUIMainViewController& r = open();
  // The name follows the root's current screen, and an open account screen takes precedence:
  // screen 1 gives Newsfeed by itself, but Registration or SignIn with account screen 2 or 1.
  // Screens 3 and 5 share one name, and screen 0 has an empty one.
  struct Case {
    int screen;
    int accountScreen;  // 0: no account screens
    const char* name;
  } cases[] = {{1, 0, "Newsfeed"},       {2, 0, "Friends"}, {3, 0, "Profile"},      {5, 0, "Profile"},
               {4, 0, "Friend Profile"}, {0, 0, ""},        {1, 2, "Registration"}, {1, 1, "SignIn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLoggedServerEventsForTesting();
    r.mECurrentScreen = c.screen;
    if (c.accountScreen) {
      // Closing first makes showRegistrationUI() start afresh. The screen number is set afterwards
      // because it belongs to the controller that the call brings up.
      r.closeRegistrationUI();
      r.showRegistrationUI();
      r.mRegViewController->m_eCurrentScreen = c.accountScreen;
    }
    popups().showPopupLoadingMessage("Loading", &recorder);
    // Taken before the touch, since the callback makes the manager drop the pop-up, which is
    // needed afterwards to check that it left the root.
    const auto popup = popups().mPopupMessageViewController();
    popup->mCancelBtn->touchBegan({1, 1});
    popup->mCancelBtn->touchEnded({1, 1}, true);
    EXPECT_FALSE(inRoot(popup));
    const auto events = tracked(80055);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value1, "User Canceled");
    EXPECT_EQ(events[0].value2, c.name);
    r.closeRegistrationUI();
  }
  EXPECT_EQ(recorder.cancelled, 8);
}

TEST_F(OverlayPopups, TheReportPopUpMovesUpOncePerKeyboardShowAndNotOnATablet) {
  struct Reports : KORVA_PopupReportUserViewControllerDelegate {
    std::vector<std::string> sent;
    void reportUserWithMessage(const std::string& m) override { sent.push_back(m); }
  } reports;
  // The same steps run in two layout modes: mode 0 lifts the pop-up by 120 points, mode 2 leaves
  // it where it is.
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    KORVAUIMainViewController& r = make(mode);
    auto popup = std::make_shared<KORVA_PopupReportUserViewController>();
    r.view()->addSubview(popup->getView());
    popup->view()->setFrame(r.getLoadingPopupRect(popup->view()->frame()));
    popup->delegate = &reports;
    popup->setUserName("Kim");
    popup->viewWillAppear(false);
    EXPECT_EQ(popup->mTitleLblView->text(), "Report Kim") << "the name in the title";
    const double y = popup->view()->frame().y;
    const double lift = mode == 2 ? 0 : 120;
    ASSERT_TRUE(popup->mReportText->becomeFirstResponder());
    EXPECT_EQ(popup->view()->frame().y, y - lift);
    // The keyboard is already up, so this repeats a notice the pop-up has acted on. It must stay
    // at y - 120 and not go to y - 240; otherwise hiding the keyboard once would not bring it back
    // to y.
    host::NotificationCenter::defaultCenter().post(host::uikit::kKeyboardWillShowNotification);
    EXPECT_EQ(popup->view()->frame().y, y - lift) << "a second notice moves nothing";
    host::uikit::keyboard::typeText("Rude words");
    popup->hideKeyboard();
    EXPECT_EQ(popup->view()->frame().y, y);
    popup->reportPressed();
    EXPECT_EQ(popup->view()->superview(), nullptr) << "reporting closes it";
    // Closed, it hears the keyboard no more.
    ASSERT_TRUE(popup->mReportText->becomeFirstResponder());
    popup->mReportText->resignFirstResponder();
    EXPECT_EQ(popup->view()->frame().y, y);
  }
  EXPECT_EQ(reports.sent, (std::vector<std::string>{"Rude words", "Rude words"}));
}

TEST_F(OverlayPopups, TheSmallPopUpsAnswerTheirDelegatesAndClose) {
  // One object listens to all five kinds of pop-up and writes into one list, so a single
  // comparison checks which callback came, how often and in what order.
  struct Heard : KORVA_PopupRegSuccessViewControllerDelegate,
                 KORVA_PopupRequiredSignInViewControllerDelegate,
                 KORVA_PopupBlockUserViewControllerDelegate,
                 KORVA_PopupContactsPermissionViewControllerDelegate,
                 KORVA_PopupMessageDelegate {
    std::vector<std::string> said;
    void regSuccessPopupDismissed() override { said.push_back("dismissed"); }
    void signInButtonPressed() override { said.push_back("sign in"); }
    void popupDismissed() override { said.push_back("popup dismissed"); }
    void blockUser() override { said.push_back("block"); }
    void continueContactsPermission() override { said.push_back("continue"); }
    void cancelContactsPermission() override { said.push_back("cancel"); }
    void popupMessageClosePressed() override { said.push_back("close"); }
  } heard;
  make(0);
  auto tap = [](const std::shared_ptr<host::uikit::Button>& b) {
    b->touchBegan({1, 1});
    b->touchEnded({1, 1}, true);
  };
  auto reg = std::make_shared<KORVA_PopupRegSuccessViewController>();
  reg->delegate = &heard;
  reg->loadViewIfNeeded();
  EXPECT_EQ(reg->mMessageLblView->text(),
            KORVA_Text(KorvaText::KORVA_STRING_HALVEX_ACCOUNT_CREATED_AND_LOGGEDIN_STR));
  tap(reg->mButton1View);
  tap(reg->mCloseView);
  auto required = std::make_shared<KORVA_PopupRequiredSignInViewController>();
  required->delegate = &heard;
  required->loadViewIfNeeded();
  tap(required->mButton1View);
  tap(required->mCloseView);
  auto message = std::make_shared<KORVA_PopupMessageViewController>();
  message->delegate = &heard;
  // The view is not loaded explicitly here: the spinner and the close button must be there after
  // setMessage() alone.
  message->setMessage("Working");
  EXPECT_TRUE(message->mActivityIndicatorView->isAnimating());
  tap(message->mCloseBtnView);
  EXPECT_EQ(heard.said,
            (std::vector<std::string>{"dismissed", "dismissed", "sign in", "popup dismissed", "close"}));

  // Block and the contacts permission close themselves after answering; cancel answers nothing.
  heard.said.clear();
  auto block = std::make_shared<KORVA_PopupBlockUserViewController>();
  root->view()->addSubview(block->getView());
  block->delegate = &heard;
  block->setUserName("Bob");
  EXPECT_EQ(block->mTitleLblView->text(), "Block Bob");
  EXPECT_EQ(block->mBlockView->title(host::uikit::ControlState::Highlighted),
            KORVA_Text(KorvaText::KORVA_FRIENDS_BLOCK_STR));
  tap(block->mCancelView);
  EXPECT_EQ(block->view()->superview(), nullptr);
  // Cancelling took the view out of the root, so the same pop-up is put back to test its other
  // button from the open state.
  root->view()->addSubview(block->view());
  tap(block->mBlockView);
  EXPECT_EQ(block->view()->superview(), nullptr);
  auto contacts = std::make_shared<KORVA_PopupContactsPermissionViewController>();
  contacts->mDelegate = &heard;
  contacts->loadViewIfNeeded();
  EXPECT_EQ(contacts->mYesView->title(), KORVA_Text(KorvaText::KORVA_FRIEND_CONTINUE_TO_ADD_FRIEND_YES_STR));
  EXPECT_EQ(contacts->mNoView->title(), KORVA_Text(KorvaText::KORVA_FRIEND_CONTINUE_TO_ADD_FRIEND_NO_STR));
  tap(contacts->mYesView);
  tap(contacts->mNoView);
  // The cancel in this list is the contacts pop-up's no button. Cancelling the block pop-up left
  // no entry, or the list would have one more.
  EXPECT_EQ(heard.said, (std::vector<std::string>{"block", "continue", "cancel"}));
}

TEST_F(OverlayPopups, TheDisabledDialogObservesItsMessageOnlyUntilItArrivesOrTheDialogCloses) {
  make(0);
  // Stands in for the data layer's answer. The name and the object's key must be the ones the
  // dialog listens for, or the checks for an unchanged page would pass without testing anything.
  auto message = [](const std::string& html) {
    host::Notification n;
    n.name = "DM_FETCH_HALVEX_DISABLED_MSG";
    n.objects["fetchHalvexDisabledMessage"] = html;
    host::NotificationCenter::defaultCenter().postNotification(n);
  };
  auto dialog = KORVA_HalvexDisabledDialog::initFromNib(root.get());
  dialog->viewWillAppear(false);
  EXPECT_TRUE(dialog->isObservingMessage());
  EXPECT_EQ(dialog->mBackToGame->title(), KORVA_Text(KorvaText::KORVA_RETURN_RETURN_TO_GAME_STR));
  // Appearing asks the data layer for the text. The test looks at the last call made and then
  // posts the answer itself.
  ASSERT_FALSE(dm().mCalls.empty());
  EXPECT_EQ(dm().mCalls.back()->mFunctionName, "fetchHalvexDisabledMessage");
  // Closed before the message: the late message changes nothing.
  dialog->closingView();
  EXPECT_FALSE(dialog->isObservingMessage());
  message("<p>Late</p>");
  // Some loop time passes before the page is read, so a text wrongly accepted would have had the
  // chance to show.
  advanceMs(10);
  EXPECT_EQ(dialog->mUserFeedbackText->pageText(), "");
  // An empty message ends the observation and leaves the page; a text shows.
  dialog->viewWillAppear(false);
  message("");
  EXPECT_FALSE(dialog->isObservingMessage());
  // The empty message ended the observation, so the dialog has to appear again before it can hear
  // the next one.
  dialog->viewWillAppear(false);
  message("<p>Back soon</p>");
  advanceMs(10);
  EXPECT_FALSE(dialog->isObservingMessage());
  EXPECT_EQ(dialog->mUserFeedbackText->pageText().find("Back soon"), 0u);
  dialog->resetDialogContent();
  advanceMs(10);
  EXPECT_EQ(dialog->mUserFeedbackText->pageText(), "");
}

TEST_F(OverlayPopups, TheManagersPopUpsArePlacedAgainWhenTheOverlayTurns) {
  signIn();
  QZMTX_KORVAData::getInstance().mCachedAllFriendsIds = std::vector<std::string>{"2002"};
  // Uses mode 3 instead of open(), which makes a root in mode 0; apart from that the steps are the
  // same.
  KORVAUIMainViewController& r = make(3);
  window = gameWindowFor(r);
  r.showKORVAUI();
  popups().showPopupErrorMessage("Error", std::string("m"), nullptr, "OK", std::nullopt, 1);
  popups().showPopupLoadingMessage("Loading");
  // Both pop-ups are held across the turn, so the frames checked below belong to the same objects,
  // moved and not rebuilt.
  auto error = popups().current();
  auto loading = popups().mPopupMessageViewController();
  auto cover = std::make_shared<host::uikit::View>(Rect{0, 0, 5, 5});
  r.view()->addSubview(cover);  // something over the error until the turn
  ASSERT_TRUE(r.autoRotateToOrientation(3));
  ASSERT_TRUE(uu::isLandscape());
  // The new place is worked out from the frame the pop-up had originally, not from where it stood
  // before the turn, so repeated turns cannot add up.
  EXPECT_EQ(error->view()->frame(), r.getLoadingPopupRect(error->originalFrameRect, true));
  EXPECT_EQ(error->view()->superview()->subviews().back(), error->view()) << "the error in front";
  const Rect l = loading->view()->frame();
  // The content column is 320 wide and starts at the content offset, and the landscape screen is
  // 320 high. A loading pop-up of 280 x 100 would stand at x 20 plus the offset, y 110.
  EXPECT_EQ(l.x, (320 - l.width) / 2 + r.getContentXOffset()) << "the loading pop-up in the landscape column";
  EXPECT_EQ(l.y, (320 - l.height) / 2);
}

// ---- Pictures ----------------------------------------------------------------------------

TEST_F(OverlayPopups, TheErrorPopUpOverTheOverlay) {
  KORVAUIMainViewController& r = open();
  popups().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR),
                                 KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR), &r,
                                 KORVA_Text(KorvaText::KORVA_NEWS_DISMISS_STR),
                                 KORVA_Text(KorvaText::KORVA_LOGIN_OK_STR), 1);
  // The picture is as large as the root's frame, one pixel to a point, so view coordinates serve
  // as pixel positions. Frames inside the pop-up are relative to it and need its origin added, as
  // for the sign below.
  const Rect f = popups().current()->view()->frame();
  const auto picture = overlaypicture::drawAndCompare("overlay-popup-error", r.view());
  ASSERT_FALSE(picture.empty());
  EXPECT_LT(overlaypicture::red(picture.pixel(int(f.x + 6), int(f.y + f.height / 2))), 40)
      << "the black panel";
  const Rect sign = popups().current()->mErrorImgView->frame();
  EXPECT_GT(overlaypicture::red(picture.pixel(int(f.x + sign.x + 6), int(f.y + sign.y + sign.height / 2))),
            150)
      << "the red sign";
}

TEST_F(OverlayPopups, TheLoadingPopUpWithATwoLineTitle) {
  KORVAUIMainViewController& r = open();
  popups().showPopupLoadingMessage("Looking for your friends in the player network", &r);
  popups().mPopupMessageViewController()->setMessage("This takes a moment");
  advanceMs(500);  // the blue dot in the middle
  const auto& p = popups().mPopupMessageViewController();
  const auto picture = overlaypicture::drawAndCompare("overlay-popup-loading", r.view());
  ASSERT_FALSE(picture.empty());
  const Rect f = p->view()->frame();
  // Samples the centre of a dot: the pop-up's origin, plus the dot's place in it, plus half the
  // dot's size.
  auto dot = [&](const std::shared_ptr<host::uikit::ImageView>& d) {
    const Rect g = d->frame();
    return picture.pixel(int(f.x + g.x + g.width / 2), int(f.y + g.y + g.height / 2));
  };
  // Blue is judged against red in the same pixel rather than by an absolute value: the active dot
  // must lead by more than 60, and a resting one, nearly grey, must differ by less than 40.
  EXPECT_GT(overlaypicture::blue(dot(p->mActivityIndicatorMiddleView)),
            overlaypicture::red(dot(p->mActivityIndicatorMiddleView)) + 60);
  EXPECT_LT(std::abs(overlaypicture::blue(dot(p->mActivityIndicatorLeftView)) -
                     overlaypicture::red(dot(p->mActivityIndicatorLeftView))),
            40);
}

TEST_F(OverlayPopups, TheReportPopUpWithTheKeyboardUp) {
  KORVAUIMainViewController& r = open();
  auto popup = std::make_shared<KORVA_PopupReportUserViewController>();
  r.view()->addSubview(popup->getView());
  popup->view()->setFrame(r.getLoadingPopupRect(popup->view()->frame()));
  popup->setUserName("Kim");
  popup->viewWillAppear(false);
  ASSERT_TRUE(popup->mReportText->becomeFirstResponder());
  host::uikit::keyboard::typeText("Sends the same message every minute");
  // The opening's loading pop-up goes first: its dots would show how far their timer had run.
  popups().closePopupMessage();
  // The window is drawn here, not the root's view. The hook runs once for each GL version on a new
  // layer, after the root is set and before the layer is attached, so the clock moves 300 ms twice
  // in all.
  const auto picture =
      overlaypicture::drawAndCompare("overlay-popup-report", window, [this](host::uikit::ScreenLayer& layer) {
        layer.update();
        advanceMs(300);  // the keyboard slides up
      });
  ASSERT_FALSE(picture.empty());
  const Rect f = popup->view()->frame();
  EXPECT_LT(f.y + f.height, 480 - host::uikit::KeyboardView::heightForWidth(320)) << "above the keyboard";
  // Halfway across and one row below the keyboard's upper edge. Each colour channel may be off by
  // 24.
  EXPECT_TRUE(overlaypicture::near(
      picture.pixel(160, 480 - int(host::uikit::KeyboardView::heightForWidth(320)) + 1), 0xD1D5DB, 24))
      << "the keyboard's grey";
}

// The disabled dialog with the message page the fake server sends.
class DisabledDialogOnServer : public korvatest::DataManagerOnServerFixture {
 protected:
  // The routes are added before signing in, so requests made from then on find them. Copying waits
  // for the base fixture, whose bundle folder it fills.
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    copyOverlayBundle(bundle.path());
    fakeservices::addPopupRoutes(server);
    startSignedIn({"m2u", "user"});
    KORVA_StringManager::getSharedInstance().setLanguage(0);
    KORVA_StringManager::resetLanguage();
    uu::resetForTesting();
  }
  void TearDown() override {
    // The root goes first, while the base fixture it worked with is still up.
    root.reset();
    SetHalvexUIDisabled(false, 9e12);
    uu::resetForTesting();
    DataManagerOnServerFixture::TearDown();
  }
  std::shared_ptr<KORVAUIMainViewController> root;
};

TEST_F(DisabledDialogOnServer, TheDisabledDialogShowsTheServersPage) {
  host::ScopedDeviceConfig phone(korvatest::phoneConfig());
  root = std::make_shared<KORVAUIMainViewController>();
  root->setKORVAUIMode(0);
  auto window = gameWindowFor(*root);
  // Switched off before the overlay is shown, so that the opening brings up the disabled dialog.
  SetHalvexUIDisabled(true, 2e12);
  root->showKORVAUI();
  ASSERT_TRUE(root->mDisabledDialog);
  const auto& page = root->mDisabledDialog->mUserFeedbackText;
  // The page arrives through a request to the fake server, so the test waits for a word of its
  // text instead of a fixed time. By then the dialog must have stopped observing.
  ASSERT_TRUE(await([&] { return page->pageText().find("resting") != std::string::npos; }));
  EXPECT_FALSE(root->mDisabledDialog->isObservingMessage());
  EXPECT_GE(server.requestCount("/m2u/api/core/getRegistrationMessages"), 1u);
  // The dialog as the screen between the bars.
  const auto dialog = root->mDisabledDialog->view();
  // The dialog is moved to a plain view of its own, so the picture holds nothing else. Both start
  // at the origin, which lets the button's frame be used directly as a place in the picture.
  auto board = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 367});
  board->addSubview(dialog);
  dialog->setFrame({0, 0, 320, 367});
  const auto picture = overlaypicture::drawAndCompare("overlay-disabled-dialog", board);
  ASSERT_FALSE(picture.empty());
  const Rect back = root->mDisabledDialog->mBackToGame->frame();
  // Four pixels in from the button's left edge at mid-height, to hit its ground and not the title.
  EXPECT_TRUE(
      overlaypicture::near(picture.pixel(int(back.x + 4), int(back.y + back.height / 2)), 0xF28C1E, 24))
      << "the orange button back to the game";
}

}  // namespace
