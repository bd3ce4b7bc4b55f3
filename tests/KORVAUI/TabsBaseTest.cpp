// The tabbed screens' base on the virtual clock: pull-to-refresh at 65 points and nothing
// while a refresh runs, the load-more threshold when scrolling stops, the edit-or-back
// tab, the right tab's insets and badge, the header's texts; and the shared rows and the
// search result's picture.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_SharedCells.h"
#include "KORVAUI/KORVA_SocialUserSearchResult.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_TabsAndTableViewController.h"
#include "OverlayBundleTest.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/Png.h"

namespace {

using host::uikit::EdgeInsets;
using host::uikit::IndexPath;
using host::uikit::TableView;
using host::uikit::TableViewCell;

// A tabbed screen with a list of 66-point rows that may page.
class PagedTabs : public KORVA_TabsAndTableViewController {
 public:
  std::string getLeftTabName() override { return "Updates"; }
  std::string getRightTabName() override { return rightName; }
  int numberOfRowsInSection(TableView&, int) override { return rows; }
  double heightForRowAtIndexPath(TableView&, IndexPath) override { return 66; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override {
    return std::make_shared<TableViewCell>();
  }
  // Follows the row count, so one number sets both what the table shows and what the base counts
  // as feeds.
  int getFeedsCount() override { return rows; }
  // Records the request and loads nothing, so a refresh stays running until the test itself calls
  // synchingDone.
  void reloadTableViewDataSource(bool showLoading) override { reloads.push_back(showLoading); }
  bool mustShowLoadMore() const override { return pages; }
  void loadMore() override { ++loadMores; }

  std::string rightName = "Invites";
  int rows = 10;
  bool pages = true;
  std::vector<bool> reloads;
  int loadMores = 0;
};

// Recorded animation durations and the pop-up manager are shared by the whole process. SetUp
// empties both because the refresh test compares the full list of durations, and TearDown clears
// the pop-ups again for whatever test follows.
class TabsBase : public korvatest::OverlayBundleTest {
 protected:
  void SetUp() override {
    OverlayBundleTest::SetUp();
    host::uikit::recordedAnimationDurations().clear();
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
  }
  void TearDown() override {
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
    OverlayBundleTest::TearDown();
  }
  // The row count is set before the view loads, and the table gets its height afterwards because
  // getView has to create it first. The fixed 400-point height is the one the load-more arithmetic
  // below relies on.
  std::shared_ptr<PagedTabs> makeScreen(int rows, double tableHeight = 400) {
    auto screen = std::make_shared<PagedTabs>();
    screen->rows = rows;
    screen->getView();
    screen->mMainTableView->setFrame({0, 0, 320, tableHeight});
    screen->mMainTableView->reloadData();
    return screen;
  }
  static std::string text(int key) { return KORVA_Text(key); }
  static std::string status(const KORVA_UpdateTableHeaderView& h) { return h.mStatusLblView->text(); }
};

// One refresh is followed from start to end on a single screen, so each block starts from the
// state the one before it left: idle, pulled, refreshing, then idle again with a date.
TEST_F(TabsBase, APullOf65PointsStartsARefreshAndNothingChangesTheHeaderWhileItRuns) {
  auto screen = makeScreen(3);
  TableView& table = *screen->mMainTableView;
  KORVA_UpdateTableHeaderView& header = *screen->mUpdateHeaderView;
  ASSERT_EQ(header.superview(), &table);
  EXPECT_EQ(header.frame().y, -header.frame().height) << "above the rows";
  EXPECT_EQ(status(header), text(KorvaText::KORVA_NEWS_PULLDOWN_TO_UPDATE_STR));

  // 64 points: "release" never shows and letting go starts nothing.
  table.testDrag({{0, -30}, {0, -64}});
  EXPECT_TRUE(screen->reloads.empty());
  EXPECT_EQ(header.getStatus(), 1);
  // Lets everything the drag left behind run out, including the delayed load-more test, before the
  // next pull.
  advanceMs(2000);

  // Past 65 the header says "release", back under it "pull down"; let go at exactly 65.
  screen->scrollViewWillBeginDragging(table);
  // The offset is set by hand between the begin and end calls, because the header's text has to be
  // read in the middle of the drag. At 66 points it says "release", and at 40 it has changed back.
  table.setContentOffset({0, -66});
  EXPECT_EQ(status(header), text(KorvaText::KORVA_NEWS_RELEASE_TO_UPDATE_STR));
  table.setContentOffset({0, -40});
  EXPECT_EQ(status(header), text(KorvaText::KORVA_NEWS_PULLDOWN_TO_UPDATE_STR));
  screen->scrollViewDidEndDragging(table, false);
  // The pull had been past the limit, but it was let go at 40, so the offset at the moment of
  // release decides and not the furthest point.
  EXPECT_TRUE(screen->reloads.empty());
  table.testDrag({{0, -66}, {0, -65}});
  // One entry, false: the pull asks for the reload without the loading display, since the header
  // already shows that the table is loading.
  EXPECT_EQ(screen->reloads, (std::vector<bool>{false}));
  EXPECT_TRUE(screen->isReloadingTable());
  EXPECT_EQ(screen->mScrollView, &table);
  EXPECT_EQ(header.getStatus(), 2);
  EXPECT_EQ(status(header), text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR));
  EXPECT_TRUE(header.mActivityView->isAnimating());
  // The inset of 60 holds the table open for the header; without it the rows would spring back
  // over the header while the reload runs.
  EXPECT_EQ(table.contentInset().top, 60);
  EXPECT_EQ(host::uikit::recordedAnimationDurations(), (std::vector<double>{0.2}));
  advanceMs(2000);
  EXPECT_DOUBLE_EQ(table.contentOffset().y, -60) << "the header stays in view";

  // While it runs, pulls change nothing and schedule no load-more test.
  table.testDrag({{0, -120}, {0, -10}, {0, -90}});
  // The drag goes as far as 120 points and ends at 90, both past the limit of 65, yet the status
  // stays 2 and the count of reloads stays at one.
  EXPECT_EQ(header.getStatus(), 2);
  EXPECT_EQ(screen->reloads.size(), 1u);
  EXPECT_EQ(host::uikit::pendingPerformRequests(screen.get()), 0);

  // The data came: the header is stamped, back to "pull down", the table rests 6 down.
  screen->synchingDone();
  EXPECT_FALSE(screen->isReloadingTable());
  EXPECT_EQ(header.getStatus(), 1);
  EXPECT_FALSE(header.mActivityView->isAnimating());
  EXPECT_EQ(table.contentInset().top, 6);
  // The list keeps growing: 0.2 was the opening of the inset and 0.3 is its closing, so one
  // animation ran for each.
  EXPECT_EQ(host::uikit::recordedAnimationDurations(), (std::vector<double>{0.2, 0.3}));
  ASSERT_TRUE(header.mLastUpdateDate);
  // An exact comparison works because the clock moves only when the test advances it.
  EXPECT_EQ(*header.mLastUpdateDate, host::nowWallMs());

  // Ending without fresh feeds leaves the date as it was.
  const int64_t stamped = *header.mLastUpdateDate;
  // A minute passes so that a wrong stamp would show: false must leave the old time, and true must
  // give exactly 60,000 ms more.
  advanceMs(60'000);
  screen->synchingDoneIsUpdateFeeds(false);
  EXPECT_EQ(*header.mLastUpdateDate, stamped);
  screen->synchingDoneIsUpdateFeeds(true);
  EXPECT_EQ(*header.mLastUpdateDate, stamped + 60'000);
}

// Each case builds its own screen, because a load that started leaves the screen marked as
// reloading, and that would hold back the next case.
TEST_F(TabsBase, LoadMoreStartsAtTheThresholdOnceScrollingStops) {
  // T = 66 x rows - 66 - 400 + 8: 202 for 10 rows, 334 for 12; below 1 for 6 rows (nothing
  // loads).
  struct Case {
    int rows;
    bool pages;
    double offset;
    int loads;
  };
  // The offsets come in pairs, one point short of the threshold and right on it. The case of 10
  // rows at 250 is past its 202 but has no further pages. For 6 rows the formula gives 396 - 66 -
  // 400 + 8 = -62, and such a short list must not load even at 20, which is above that number.
  const Case cases[] = {{10, true, 201, 0}, {10, true, 202, 1}, {12, true, 333, 0}, {12, true, 334, 1},
                        {10, false, 250, 0}, {6, true, 0, 0},    {6, true, 20, 0}};
  for (const Case& c : cases) {
    auto screen = makeScreen(c.rows);
    screen->pages = c.pages;
    TableView& table = *screen->mMainTableView;
    table.testDrag({{0, c.offset - 5}, {0, c.offset}});
    EXPECT_EQ(host::uikit::pendingPerformRequests(screen.get()), 1) << "one pending test however many scrolls";
    // The test for more rows waits 300 ms after the last scroll: nothing at 299, the decision at
    // 300.
    advanceMs(299);
    EXPECT_EQ(screen->loadMores, 0);
    advanceMs(1);
    EXPECT_EQ(screen->loadMores, c.loads) << c.rows << " rows at " << c.offset;
    // The screen's own loadMore only counts, so the reloading flag seen here was set by the base
    // class when it started the load.
    EXPECT_EQ(screen->isReloadingTable(), c.loads > 0);
  }

  // The end of a scrolling animation tests at once.
  auto screen = makeScreen(10);
  // 220 is past the threshold of 202 for 10 rows, so the position alone would allow a load; what
  // is tested is that the end of an animated scroll triggers the test too, without a drag.
  screen->mMainTableView->setContentOffset({0, 220}, true);
  advanceMs(320);
  EXPECT_EQ(screen->loadMores, 1);
}

// The edit-or-back tab takes a number: 1 is edit, 2 is back, 0 disables it and keeps the last
// title.
TEST_F(TabsBase, TabsTheEditOrBackTabAndTheRightTabsInsetsAndBadge) {
  auto screen = makeScreen(0);
  host::uikit::Button& back = *screen->mEditBackTabBtnView;
  screen->setEditBackTabState(1);
  EXPECT_EQ(back.title(), text(KorvaText::KORVA_NEWS_EDIT_STR));
  EXPECT_TRUE(back.isEnabled());
  screen->setEditBackTabState(0);
  EXPECT_FALSE(back.isEnabled());
  EXPECT_EQ(back.title(), text(KorvaText::KORVA_NEWS_EDIT_STR)) << "the title stays";
  screen->setEditBackTabState(2);
  EXPECT_EQ(back.title(), text(KorvaText::KORVA_FRIENDS_BACK_STR));
  EXPECT_TRUE(back.isEnabled());
  // An unknown state disables the button as 0 does, but the number is stored as given and can be
  // read back.
  screen->setEditBackTabState(7);
  EXPECT_FALSE(back.isEnabled());
  EXPECT_EQ(screen->editBackTabState(), 7);

  host::uikit::Button& right = *screen->mRightTabBtnView;
  screen->viewWillAppear(false);
  EXPECT_EQ(right.title(), "Invites");
  // These are the insets before a badge number has been set. The second value is 1 here and
  // becomes 0 at the first setRightTabNumber, so setting 0 later does not bring back this starting
  // state.
  EXPECT_EQ(right.contentEdgeInsets(), (EdgeInsets{2, 1, -2, 0}));
  screen->setRightTabNumber(3);
  // The 8 in the last place makes room for the badge beside the title; it goes away when the
  // number returns to 0 and the badge is hidden.
  EXPECT_EQ(right.contentEdgeInsets(), (EdgeInsets{2, 0, -2, 8}));
  EXPECT_FALSE(screen->mRightCounter->mCounterImg->isHidden());
  screen->setRightTabNumber(0);
  EXPECT_EQ(right.contentEdgeInsets(), (EdgeInsets{2, 0, -2, 0}));
  EXPECT_TRUE(screen->mRightCounter->mCounterImg->isHidden());
  screen->rightName = "";  // nothing to make room for
  screen->viewWillAppear(false);
  EXPECT_EQ(right.contentEdgeInsets(), (EdgeInsets{2, 0, -2, 0}));
  screen->setRightTabNumber(3);
  EXPECT_EQ(right.contentEdgeInsets(), (EdgeInsets{2, 0, -2, 0}));

  // Pressing selects one tab; a finger down shows it unselected, dragged off it selected
  // again and dragged back unselected, on either tab.
  host::uikit::Button& left = *screen->mLeftTabBtnView;
  screen->rightTabPressed();
  EXPECT_TRUE(right.isSelected());
  EXPECT_FALSE(left.isSelected());
  screen->leftTabPressed();
  EXPECT_TRUE(left.isSelected());
  EXPECT_FALSE(right.isSelected());
  for (host::uikit::Button* tab : {&left, &right}) {
    SCOPED_TRACE(tab == &left ? "left" : "right");
    // Both tabs start selected, since the calls above leave only the left one so, and the touch
    // handling can only be seen on a selected tab.
    tab->setSelected(true);
    const host::uikit::Point in{5, 5}, out{-80, 5};
    tab->touchBegan(in);
    EXPECT_FALSE(tab->isSelected());
    tab->touchMoved(in, true);
    EXPECT_FALSE(tab->isSelected()) << "a move inside is no drag back";
    tab->touchMoved(out, false);
    EXPECT_TRUE(tab->isSelected());
    // A second move outside must leave the tab selected; a handler that toggled at each move would
    // fail here.
    tab->touchMoved(out, false);
    EXPECT_TRUE(tab->isSelected());
    tab->touchMoved(in, true);
    EXPECT_FALSE(tab->isSelected());
    tab->touchMoved(out, false);
    // Lifting the finger outside is no press, so the tab ends as it began, selected.
    tab->touchEnded(out, false);
    EXPECT_TRUE(tab->isSelected());
  }
  screen->leftTabDragEnter();  // not highlighted: stays
  EXPECT_TRUE(left.isSelected());

  // The tabs lie below the margin the navigation bar covers.
  EXPECT_GE(left.frame().y, KORVA_TabsAndTableViewController::kTabBarTopMargin);
  EXPECT_LE(left.frame().y + left.frame().height, screen->mContentView->frame().y);
}

TEST_F(TabsBase, TheHeaderAndLoadMoreTexts) {
  auto screen = makeScreen(0);
  KORVA_UpdateTableHeaderView& header = *screen->mUpdateHeaderView;
  header.setMLastUpdateDate(std::nullopt);
  EXPECT_EQ(header.mLastUpdateTimeLblView->text(), text(KorvaText::KORVA_NEWS_LASTUPDATE_NEVER_STR));
  const int64_t when = 1'765'800'000'000;  // 15 Dec 2025
  header.setMLastUpdateDate(when);
  const std::string shown = header.mLastUpdateTimeLblView->text();
  EXPECT_NE(shown.find("Last update: "), std::string::npos) << shown;
  // The expected text is built with the same formatter instead of being written out, so the check
  // does not depend on the time zone of the machine.
  EXPECT_NE(shown.find(host::formatDateStyle(when, host::DateStyle::Short, host::DateStyle::Short, "en_US")),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("%TIME%"), std::string::npos);

  // A status outside 0-2 is kept without changing the text.
  header.setStatus(0);
  // Status 0 has just set the "release" text, and 5 must leave it standing, which shows that the
  // number is stored even when no text belongs to it.
  header.setStatus(5);
  EXPECT_EQ(header.getStatus(), 5);
  EXPECT_EQ(status(header), text(KorvaText::KORVA_NEWS_RELEASE_TO_UPDATE_STR));
  header.toggleActivityView(false);
  EXPECT_EQ(header.getStatus(), 5) << "stopping only stops the spinner";

  auto more = host::uikit::firstNibObject<KORVA_LoadMoreView>(KORVA_LoadNib("KORVA_LoadMoreView", nullptr));
  ASSERT_TRUE(more);
  more->initialize();
  EXPECT_EQ(more->getHeight(), 36);
  EXPECT_EQ(more->mStatusLblView->text(), text(KorvaText::KORVA_NEWS_PULLUP_TO_LOAD_MORE_STR));
  // Starting the spinner also changes the text to the loading one, and setStatus(0) then replaces
  // that text without the spinner being stopped first.
  more->toggleActivityView(true);
  EXPECT_EQ(more->mStatusLblView->text(), text(KorvaText::KORVA_NEWS_LOADING_MORE_STR));
  more->setStatus(0);
  EXPECT_EQ(more->mStatusLblView->text(), text(KorvaText::KORVA_NEWS_RELEASE_TO_LOAD_MORE_STR));
  more->setY(132);
  // Only y changes; the width of 320 and the height of 36 stay as they were.
  EXPECT_EQ(more->frame(), (host::uikit::Rect{0, 132, 320, 36}));
}

// Writes down each call with the row it was given, so a single comparison at the end of the test
// checks the calls, their arguments and their order.
struct CellActions : KORVA_CellDelegate {
  std::vector<std::string> heard;
  void acceptFriend(IndexPath p) override { heard.push_back("accept " + std::to_string(p.row)); }
  void rejectFriend(IndexPath p) override { heard.push_back("reject " + std::to_string(p.row)); }
  void profileFriendPressed(IndexPath p) override { heard.push_back("profile " + std::to_string(p.row)); }
  void friendsBlankGoPressed() override { heard.push_back("go"); }
  void twoBtnCellClosed(IndexPath p) override { heard.push_back("closed " + std::to_string(p.row)); }
  void blockUserAtIndex(IndexPath p) override { heard.push_back("block " + std::to_string(p.row)); }
  void reportUserAtIndex(IndexPath p, const std::string& m) override {
    heard.push_back("report " + std::to_string(p.row) + " " + m);
  }
};

TEST_F(TabsBase, TheSharedRows) {
  CellActions actions;
  auto blank = KORVA_TableViewCell::createCell<KORVA_FriendsBlankCell>();
  auto request = KORVA_TableViewCell::createCell<KORVA_FriendReqAcceptCell>();
  ASSERT_TRUE(blank && request);
  blank->setHighlighted(true);
  request->setHighlighted(true);
  EXPECT_FALSE(blank->isHighlighted()) << "a blank row never highlights";
  EXPECT_TRUE(request->isHighlighted());

  blank->mDelegate = &actions;
  blank->goPressed();
  blank->hideGoButton();
  EXPECT_TRUE(blank->mGoBtnView->isHidden());
  // With the button gone both labels stretch to 10 points from the row's right edge, taking over
  // its space.
  for (const auto* label : {blank->mNameLblView.get(), blank->mDescriptionLblView.get()})
    EXPECT_EQ(label->frame().x + label->frame().width, blank->frame().width - 10);

  request->mDelegate = &actions;
  // The row hands its own index path to the delegate with each call, which is why the entries
  // below carry a 4. A path left stale after rows move would name the wrong user.
  request->mIndexPath = {0, 4};
  EXPECT_EQ(request->mFirstBtnView->title(), text(KorvaText::KORVA_NEWS_ACCEPT_STR));
  EXPECT_EQ(request->mMessageLblView->text(), text(KorvaText::KORVA_NEWS_FRIEND_REQUEST_STR));
  request->firstBtnPressed();
  request->secondBtnPressed();
  request->profilePressed();
  request->closeBtnPressed();
  request->blockUser();
  request->reportUserWithMessage("spam");

  // The error pop-up's buttons: 0 only closes, 1 accepts first.
  auto& popups = KORVA_PopupMessageManager::getSharedInstance();
  for (int button : {0, 1}) {
    // The pop-up is raised anew for each button, because either answer closes it. The row is
    // passed as its delegate, and the click is then delivered by hand.
    popups.showPopupErrorMessage("Error", std::string("Try again?"), request.get(), "Cancel", std::string("Retry"),
                                 1);
    ASSERT_TRUE(popups.shownErrorPopup());
    request->errorPopupClickedButtonAtIndex(button);
    EXPECT_FALSE(popups.shownErrorPopup()) << "button " << button;
  }
  auto loading = KORVA_TableViewCell::createCell<KORVA_TableLoadingCell>();
  ASSERT_TRUE(loading);
  // The loading row starts just above the top edge, at minus its own height, as the refresh header
  // does.
  EXPECT_EQ(loading->frame().y, -loading->frame().height);
  EXPECT_EQ(loading->mStatusLblView->text(), text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR));
  EXPECT_TRUE(loading->mActivityView->isAnimating());
  EXPECT_FALSE(loading->mIsSelectable) << "not the user row's set-up";

  // The first seven entries are the direct calls in order. The final "accept 4" comes from button
  // 1 of the pop-up; button 0 left no entry.
  EXPECT_EQ(actions.heard, (std::vector<std::string>{"go", "accept 4", "reject 4", "profile 4", "closed 4", "block 4",
                                                     "report 4 spam", "accept 4"}));
}

TEST_F(TabsBase, TheUserNameMovesTheMessageAlong) {
  auto request = KORVA_TableViewCell::createCell<KORVA_FriendReqAcceptCell>();
  ASSERT_TRUE(request);
  auto& name = *request->mNameLblView;
  auto& message = *request->mMessageLblView;
  // The gap and the right edge are measured from the layout as loaded, before any name is set, and
  // serve as the reference for the names that follow.
  const double gap = message.frame().x - (name.frame().x + name.frame().width);
  const double messageEnd = message.frame().x + message.frame().width;
  // A long name between two short ones shows that the label shrinks again and that no shift adds
  // up from one name to the next.
  for (const char* who : {"Kim", "Maximilian Longname", "Al"}) {
    request->setUserName(who);
    host::cg::TextStyle oneLine = name.style();
    EXPECT_EQ(name.frame().width, host::cg::measureText(who, oneLine, 0).width) << who;
    // One point of tolerance covers rounding of the position. Since the right edge is fixed, the
    // message loses in width what the name gains.
    EXPECT_NEAR(message.frame().x - (name.frame().x + name.frame().width), gap, 1) << who;
    EXPECT_EQ(message.frame().x + message.frame().width, messageEnd) << "the message keeps its right edge";
  }
}

struct PictureLog : KORVA_SocialUserSearchResultPictureDelegate {
  int told = 0;
  void userDidChangePicture(KORVA_SocialUserSearchResult&) override { ++told; }
};

TEST_F(TabsBase, ASearchResultWithoutAPictureAddressShowsTheDefaultPicture) {
  const auto fallback = host::cg::loadNamedImage("default_avatar_40x40.png");
  ASSERT_TRUE(fallback);
  auto result = std::make_shared<KORVA_SocialUserSearchResult>();
  PictureLog log;
  result->pictureDelegate = &log;
  ASSERT_TRUE(result->mPicture());
  // mPicture falls back to the default image while the result has no picture of its own;
  // ownPicture is filled only by the load below.
  EXPECT_EQ(result->mPicture()->width(), fallback->width()) << "shown before anything loads";
  result->loadSocialUserPicture();
  ASSERT_TRUE(result->ownPicture());
  EXPECT_EQ(result->ownPicture()->width(), fallback->width());
  EXPECT_EQ(log.told, 1);
  // A picture already there is told again and nothing is asked for.
  result->mPictureUrl = "http://127.0.0.1:1/never.png";
  // The address is set only now, when a picture is already held. The delegate hears of it before
  // the call returns, with no wait for the network.
  result->loadSocialUserPicture();
  EXPECT_EQ(log.told, 2);
  // The log is declared after the result and so is destroyed first; clearing the raw pointer keeps
  // the result from pointing at a dead delegate.
  result->pictureDelegate = nullptr;
}

}  // namespace
