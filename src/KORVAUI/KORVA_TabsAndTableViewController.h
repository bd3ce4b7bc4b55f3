#pragma once
// The base of the friends and news screens: two tabs and a back tab over one table, with
// a pull-down-to-refresh header above the table's content; and the news list's load-more
// row. Subclasses answer the table's rows and start their reloads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_CounterView.h"
#include "host/uikit/ActivityIndicator.h"
#include "host/uikit/Button.h"
#include "host/uikit/TableView.h"

// What the refresh header and the load-more row share: a status line, a spinner and the
// status, each status 0 to 2 showing its own text; any other status is kept and leaves
// the text as it was.
class KORVA_LoadingStatusLine {
 public:
  void setStatus(int status);
  int getStatus() const { return mCurrentStatus; }
  // On: the spinner turns and the status becomes 2; off: the spinner only stops.
  void toggleActivityView(bool on);

  std::shared_ptr<host::uikit::Label> mStatusLblView;
  std::shared_ptr<host::uikit::ActivityIndicator> mActivityView;
  int mCurrentStatus = 1;

 protected:
  explicit KORVA_LoadingStatusLine(const int (&texts)[3]) : texts_{texts[0], texts[1], texts[2]} {}
  ~KORVA_LoadingStatusLine() = default;
  // The status line takes the overlay root's text colour when the root has one.
  void takeRootTextColour(host::uikit::Label* label) const;

 private:
  int texts_[3];
};

// The header above the table: 0 release to update, 1 pull down to update, 2 loading.
class KORVA_UpdateTableHeaderView : public host::uikit::View, public KORVA_LoadingStatusLine {
 public:
  explicit KORVA_UpdateTableHeaderView(host::uikit::Rect frame = {});
  // Above the table's content (y = minus its height), status 1, the root's text colour.
  void initialize();
  // Wall-clock milliseconds, or none ("never"); then the status text again.
  void setMLastUpdateDate(std::optional<int64_t> wallMs);

  std::shared_ptr<host::uikit::Label> mLastUpdateTimeLblView;
  std::optional<int64_t> mLastUpdateDate;
};

// The row at the end of the news list that loads the next page: 0 release to load more,
// 1 pull up to load more, 2 loading more.
class KORVA_LoadMoreView : public host::uikit::TableViewCell, public KORVA_LoadingStatusLine {
 public:
  static constexpr double kHeight = 36;
  explicit KORVA_LoadMoreView(std::string reuseIdentifier = "CellLoadMoreFeed");
  // 36 points high at the top left, status 1, the root's text colour.
  void initialize();
  void setY(double y);
  double getHeight() const { return frame().height; }
};

class KORVA_TabsAndTableViewController : public KORVAUIViewController,
                                         public host::uikit::TableViewDataSource,
                                         public host::uikit::TableViewDelegate {
 public:
  // How far past the top a pull starts a refresh, the inset that keeps the header in view
  // while it runs and the one left when it hides.
  static constexpr double kPullToRefresh = 65;
  static constexpr double kRefreshingInset = 60, kRestingInset = 6;
  // One feed row, for the load-more threshold.
  static constexpr double kFeedRowHeight = 66;
  // The tab bar's top lies under the root's navigation bar (it places screens 22 points
  // up): the tabs begin below that margin.
  static constexpr double kTabBarTopMargin = 22;

  KORVA_TabsAndTableViewController() : KORVAUIViewController("KORVA_TabsAndTableViewController") {}
  ~KORVA_TabsAndTableViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void orientationChanged() override { reloadData(); }

  // --- what a subclass overrides ---
  virtual std::string getLeftTabName() { return {}; }
  virtual std::string getRightTabName() { return {}; }
  // The number of feed rows (the load-more threshold counts them).
  virtual int getFeedsCount() { return 0; }
  // The refresh hook (a pull that ends 65 points or more past the top asks with false).
  virtual void reloadTableViewDataSource(bool /*showLoading*/) {}
  virtual void scrollTableToTop() {}
  virtual void editBackTabPressed() {}
  // Hide the refresh header; select the pressed tab and deselect the other.
  virtual void leftTabPressed();
  virtual void rightTabPressed();
  // Load-more, not in the base: a screen that pages its list answers both; the base's
  // false stands for a screen that does not.
  virtual bool mustShowLoadMore() const { return false; }
  virtual void loadMore() {}

  // --- the tabs ---
  // 0 (or any other value) disables the back tab and keeps its title, 1 "edit", 2 "back".
  void setEditBackTabState(int state);
  int editBackTabState() const { return mEditBackTabState; }
  // The right tab's badge (hidden below 1) and the room its title leaves for it.
  void setRightTabNumber(int number);
  // A finger down shows the tab unselected; leaving it selected again; coming back
  // while it is highlighted unselected.
  void leftTabTouchDown() { showTab(mLeftTabBtnView, false); }
  void rightTabTouchDown() { showTab(mRightTabBtnView, false); }
  void leftTabDragExit() { showTab(mLeftTabBtnView, true); }
  void rightTabDragExit() { showTab(mRightTabBtnView, true); }
  void leftTabDragEnter() { dragEnter(mLeftTabBtnView); }
  void rightTabDragEnter() { dragEnter(mRightTabBtnView); }

  // --- the refresh ---
  // Stamps the header with now and ends the refresh.
  void synchingDone();
  // Ends the refresh; with the flag the header is stamped with now and a pulled table
  // goes back to the top.
  void synchingDoneIsUpdateFeeds(bool isUpdateFeeds);
  void dataSourceDidFinishLoadingNewData() { dataSourceDidFinishLoadingNewDataUpdateFeeds(false); }
  void dataSourceDidFinishLoadingNewDataUpdateFeeds(bool updateFeeds);
  // A refresh runs: the spinner turns and the table rests 60 points down (in a 0.2 s
  // animation when animated). The second flag has no effect.
  void showReloadAnimationAnimated(bool animated, bool isUpdateHeader);
  void showReloadAnimation() { showReloadAnimationAnimated(true, true); }
  // The header goes back to "pull down" with the spinner stopped; the table rests 6 down.
  void hideUpdateHeaderView();

  // --- the table's scrolling: pull to refresh, and load-more when scrolling stops ---
  void scrollViewWillBeginDragging(host::uikit::ScrollView&) override;
  void scrollViewDidScroll(host::uikit::ScrollView&) override;
  void scrollViewDidEndDragging(host::uikit::ScrollView&, bool willDecelerate) override;
  void scrollViewDidEndScrollingAnimation(host::uikit::ScrollView&) override;

  int numberOfRowsInSection(host::uikit::TableView&, int) override { return 0; }
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView&,
                                                                    host::uikit::IndexPath) override {
    return nullptr;
  }

  bool isReloadingTable() const { return mReloadingTable; }
  void setReloadingTable(bool on) { mReloadingTable = on; }

  std::shared_ptr<host::uikit::Button> mLeftTabBtnView, mRightTabBtnView, mEditBackTabBtnView;
  std::shared_ptr<host::uikit::ImageView> mTabBarImgView;
  std::shared_ptr<KORVA_CounterView> mRightCounter;
  std::shared_ptr<host::uikit::TableView> mMainTableView;
  std::shared_ptr<host::uikit::View> mContentView;
  std::shared_ptr<KORVA_UpdateTableHeaderView> mUpdateHeaderView;
  int mEditBackTabState = 0;
  // The scroll view whose pull started the running refresh (not owned; null otherwise).
  host::uikit::ScrollView* mScrollView = nullptr;
  bool mCheckForRefresh = false;
  bool mReloadingTable = false;

 private:
  void setTabTitles();
  // Whether the right tab's name, measured in its title's font and box, is wider than
  // that share of the title's line height.
  bool rightTabNameWiderThan(double shareOfLineHeight);
  static void showTab(const std::shared_ptr<host::uikit::Button>& tab, bool selected) {
    if (tab) tab->setSelected(selected);
  }
  static void dragEnter(const std::shared_ptr<host::uikit::Button>& tab) {
    if (tab && tab->isHighlighted()) tab->setSelected(false);
  }
  // Whether the table's data source is a tabbed screen, and which.
  KORVA_TabsAndTableViewController* tableSource() const;
};
