// The news screen's table: rows per tab, the cell each kind of record gets selected or
// not, selection, the friend requests' avatar reload (made once, stopped when the view
// unloads), the layout fitting of tablets only and the scroll back to the top on opening.
#include <gtest/gtest.h>

#include <typeinfo>

#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_NewsFeedCells.h"
#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_SharedCells.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"
#include "KorvaTestSupport.h"
#include "host/device/Device.h"

namespace {

using host::uikit::IndexPath;

// Drives one news screen by calling its table callbacks directly, as a table view would, and then
// reading the cells it returns and its public fields. SetUp signs in before making the screen,
// then gives it the root and calls getView, so the view and its table exist before a test touches
// them. Tests feed it by assigning mUpdatesList for the left tab or mInvitesList for the right
// one, usually followed by reloadData, which also drops the selection. TearDown releases the
// screen before the data layer is torn down.
class NewsScreen : public korvatest::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    signIn();
    screen = std::make_shared<KORVA_NewsViewController>();
    screen->setRootControllerDelegate(&root);
    screen->getView();
  }
  void TearDown() override {
    screen.reset();
    DataLayerTest::TearDown();
  }
  // Records made here share both ids and the date; only the kind and the name, which also fills
  // the title and message, tell them apart. No picture link is set, which the avatar timer test
  // relies on.
  static std::shared_ptr<KORVA_NewsFeed> feed(int kind, const char* name = "Row") {
    auto f = std::make_shared<KORVA_NewsFeed>();
    f->mFeedType = kind;
    f->mUserName = name;
    f->mTitle = name;
    f->mMessage = std::string("message of ") + name;
    f->mCreatedTime = "Dec 15, 2026";
    f->mSellId = "1001";
    f->mProductId = "2002";
    return f;
  }
  host::uikit::TableView& table() { return *screen->mMainTableView; }
  int rows() { return screen->numberOfRowsInSection(table(), 0); }
  // Goes straight to the data source, so what the screen does while making a cell, such as
  // starting the avatar timer, happens on each call without any layout or drawing.
  std::shared_ptr<host::uikit::TableViewCell> cellAt(int row) {
    return screen->cellForRowAtIndexPath(table(), {0, row});
  }

  // Declared before the screen, so it is destroyed after it: the screen was handed this object's
  // address.
  KORVAUIMainViewController root;
  std::shared_ptr<KORVA_NewsViewController> screen;
};

TEST_F(NewsScreen, RowCountsPerTabAndTheNoInvitesRow) {
  EXPECT_EQ(rows(), 0);  // no updates yet
  // No reloadData here: the count follows the list as it stands.
  screen->mUpdatesList = KORVA_NewsFeedList{feed(0), feed(4), feed(13)};
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(screen->heightForRowAtIndexPath(table(), {0, 2}), 66);

  screen->rightTabPressed();
  EXPECT_EQ(rows(), 0);  // no invitations have come
  // An empty list is an answer with nothing in it and gives one placeholder row, whereas the
  // unassigned list above gave none.
  screen->mInvitesList = KORVA_NewsFeedList{};
  EXPECT_EQ(rows(), 1);
  auto blank = std::dynamic_pointer_cast<KORVA_FriendsBlankCell>(cellAt(0));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->mNameLongLblView->text(), KORVA_Text(KorvaText::KORVA_NEWS_NO_INVITES_STR));
  EXPECT_TRUE(blank->mNameLblView->isHidden());
  EXPECT_TRUE(blank->mGoBtnView->isHidden());
  // Tapping it selects nothing.
  screen->didSelectRowAtIndexPath(table(), {0, 0});
  EXPECT_FALSE(screen->mCurrSelRow);
  screen->mInvitesList = KORVA_NewsFeedList{feed(5), feed(6)};
  EXPECT_EQ(rows(), 2);
}

TEST_F(NewsScreen, EachKindGetsItsCellSelectedOrNotInBothTabs) {
  struct Row {
    int tab, kind;
    bool selected;
    // A type_info can't be copied, so the row keeps a reference; the object behind it lasts for
    // the whole program.
    const std::type_info& cell;
  };
  // The tab matters as much as the kind: a selected kind 8 opens into a score cell among the
  // updates but stays a plain cell among the invitations.
  const Row table_[] = {
      {0, 0, false, typeid(KORVA_NewsFeedInfoCell)},
      {0, 11, false, typeid(KORVA_NewsFeedInfoCell)},
      {0, 1, false, typeid(KORVA_NewsFeedCell)},
      {0, 5, false, typeid(KORVA_NewsFeedCell)},
      {0, 6, true, typeid(KORVA_NewsFeedCell)},
      {0, 3, false, typeid(KORVA_NewsFeedCell)},
      {0, 3, true, typeid(KORVA_FRAFeedCell)},
      {0, 4, false, typeid(KORVA_NewsFeedCell)},
      {0, 7, false, typeid(KORVA_NewsFeedPromotionCell)},
      {0, 8, false, typeid(KORVA_NewsFeedCell)},
      {0, 8, true, typeid(KORVA_NewsFeedScoreCell)},
      {0, 9, true, typeid(KORVA_NewsFeedAchievementCell)},
      {0, 12, true, typeid(KORVA_NewsFeedGameplayCell)},
      {0, 10, false, typeid(KORVA_NewsFeedNewsCell)},
      {0, 13, false, typeid(KORVA_LoadMoreView)},
      {1, 5, false, typeid(KORVA_NewsFeedCell)},
      {1, 5, true, typeid(KORVA_FriendChallengeAcceptCell)},
      {1, 6, false, typeid(KORVA_FriendRequestCell)},
      {1, 6, true, typeid(KORVA_FriendReqAcceptCell)},
      {1, 8, true, typeid(KORVA_NewsFeedCell)},
  };
  for (const Row& r : table_) {
    SCOPED_TRACE("tab " + std::to_string(r.tab) + " kind " + std::to_string(r.kind) +
                 (r.selected ? " selected" : ""));
    auto record = feed(r.kind, "Kim");
    record->mPictureLink = "http://127.0.0.1/kim.png";
    if (r.tab == 0) {
      screen->leftTabPressed();
      // The record goes in row 1, behind a filler, so a cell whose index path was left at zero
      // fails the check below.
      screen->mUpdatesList = KORVA_NewsFeedList{feed(1), record};
    } else {
      screen->rightTabPressed();
      screen->mInvitesList = KORVA_NewsFeedList{feed(1), record};
    }
    // Must come before the selection: it clears the one left by the previous case, which was also
    // row 1 and would make an unselected case look selected.
    screen->reloadData();
    if (r.selected) screen->didSelectRowAtIndexPath(table(), {0, 1});
    auto cell = cellAt(1);
    ASSERT_TRUE(cell);
    // typeid on this reference gives the cell's exact dynamic type, so a subclass of the expected
    // cell fails where a dynamic cast would let it through.
    const auto& got = *cell;
    EXPECT_EQ(typeid(got), r.cell) << typeid(got).name();
    if (auto* own = dynamic_cast<KORVA_TableViewCell*>(cell.get()); own && r.kind != 13) {
      EXPECT_EQ(own->mIndexPath, (IndexPath{0, 1}));
      EXPECT_EQ(own->mDelegate, static_cast<KORVA_CellDelegate*>(screen.get()));
    }
  }
  // The load-more row turns its spinner from the moment it is made.
  screen->leftTabPressed();
  screen->mUpdatesList = KORVA_NewsFeedList{feed(13)};
  auto more = std::dynamic_pointer_cast<KORVA_LoadMoreView>(cellAt(0));
  ASSERT_TRUE(more);
  EXPECT_EQ(more->getStatus(), 2);
  EXPECT_TRUE(more->mActivityView->isAnimating());
  EXPECT_EQ(more->mStatusLblView->text(), KORVA_Text(KorvaText::KORVA_NEWS_LOADING_MORE_STR));
}

TEST_F(NewsScreen, TappingTheSelectedRowAgainKeepsItAndAReloadCollapsesIt) {
  screen->mUpdatesList = KORVA_NewsFeedList{feed(3), feed(3), feed(3)};
  screen->reloadData();
  screen->didSelectRowAtIndexPath(table(), {0, 1});
  EXPECT_EQ(screen->mCurrSelRow, (IndexPath{0, 1}));
  screen->didSelectRowAtIndexPath(table(), {0, 2});
  EXPECT_EQ(screen->mCurrSelRow, (IndexPath{0, 2}));
  EXPECT_EQ(screen->mPrevSelRow, (IndexPath{0, 1}));
  // Were this treated as a fresh selection, mPrevSelRow would become row 2 as well, and the row to
  // collapse would be lost.
  screen->didSelectRowAtIndexPath(table(), {0, 2});
  EXPECT_EQ(screen->mPrevSelRow, (IndexPath{0, 1}));  // nothing moved
  // The reload moves the current row, 2, into mPrevSelRow before leaving nothing selected.
  screen->reloadData();
  EXPECT_FALSE(screen->mCurrSelRow);
  EXPECT_EQ(screen->mPrevSelRow, (IndexPath{0, 2}));
}

TEST_F(NewsScreen, FriendRequestsWithoutPicturesMakeOneAvatarTimerWhichStopsWithTheView) {
  screen->rightTabPressed();
  auto a = feed(6, "Ann"), b = feed(6, "Bob");
  screen->mInvitesList = KORVA_NewsFeedList{a, b};
  cellAt(0);
  host::TimerRef first = screen->mReloadAvatarsTimer;
  ASSERT_TRUE(first);
  cellAt(1);
  // The second row without a picture finds the timer running and shares it.
  EXPECT_EQ(screen->mReloadAvatarsTimer, first);
  // It fires after 3 s and goes; the invitations reload, and rows still without a
  // picture make the next one.
  advanceMs(3100);
  EXPECT_FALSE(first->isValid());
  // Holds whether the field is now empty or already has a new timer.
  EXPECT_NE(screen->mReloadAvatarsTimer, first);

  // Made again, then the view unloads: the timer is stopped, not only forgotten.
  cellAt(0);
  // This extra reference lets the timer's validity be read after the screen has dropped its own.
  host::TimerRef second = screen->mReloadAvatarsTimer;
  ASSERT_TRUE(second);
  screen->viewDidUnload();
  EXPECT_FALSE(screen->mReloadAvatarsTimer);
  EXPECT_FALSE(second->isValid());
  // A screen that goes stops its timer too.
  cellAt(1);
  host::TimerRef third = screen->mReloadAvatarsTimer;
  ASSERT_TRUE(third);
  screen.reset();
  EXPECT_FALSE(third->isValid());
}

TEST_F(NewsScreen, LayoutFittingActsOnTabletsOnly) {
  screen->mUpdatesList = KORVA_NewsFeedList{feed(1), feed(1)};
  // Taken before any reload, since the tablet heights below are worked out from this original
  // position.
  const auto content0 = screen->mContentView->frame();
  screen->reloadData();
  EXPECT_EQ(screen->mContentView->frame(), content0);  // a phone: mode 0

  host::DeviceConfig tablet = host::deviceConfig();
  tablet.idiom = host::DeviceIdiom::Tablet;
  tablet.screenHeight = 1024;
  host::ScopedDeviceConfig scoped(tablet);
  // The root was built under the phone configuration, so the mode has to be set by hand.
  root.setKORVAUIMode(2);  // a root made on a tablet
  ASSERT_EQ(root.getKORVAUIMode(), 2);
  screen->reloadData();
  // Two rows (132 points) are below the background's least height: 425 in all.
  const float top = float(content0.y) + root.getNavBarHeight() - 22;
  EXPECT_FLOAT_EQ(float(screen->mContentView->frame().height), 425 - top);
  EXPECT_FLOAT_EQ(float(screen->mMainTableView->frame().height), 425 - top);
  // The outer view loses only the bar's height; the content and table lose top, which also counts
  // the content's own offset less 22.
  EXPECT_FLOAT_EQ(float(screen->view()->frame().height), 425 - root.getNavBarHeight());
  EXPECT_FLOAT_EQ(screen->mainTableViewHeight, 425 - top);
}

TEST_F(NewsScreen, OpeningWithTheSelectionNearTheEndOfAPagedListScrollsToTheTop) {
  KORVA_NewsFeedList list;
  for (int i = 0; i < 10; ++i) list.push_back(feed(3));
  // Ten records and the screen's own load-more record make 11 rows, 0 to 10, so the selected row 8
  // is third from the end.
  list.push_back(screen->mLoadMoreFeed);
  screen->mUpdatesList = list;
  screen->reloadData();
  screen->didSelectRowAtIndexPath(table(), {0, 8});
  table().setContentOffset({0, 300});
  screen->openingView();
  EXPECT_EQ(table().contentOffset().y, 0);
  // With the selection further up, the list stays where it is.
  screen->didSelectRowAtIndexPath(table(), {0, 2});
  // The offset is set again because the first opening brought it to 0, and after the selection so
  // that only openingView can change it.
  table().setContentOffset({0, 300});
  screen->openingView();
  EXPECT_EQ(table().contentOffset().y, 300);
}

}  // namespace
