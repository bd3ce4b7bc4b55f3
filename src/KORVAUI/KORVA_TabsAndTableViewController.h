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

// The header above the table: 0 release to update, 1 pull down to update, 2 loading.
class KORVA_UpdateTableHeaderView : public host::uikit::View {
 public:
  using View::View;
  // Above the table's content (y = minus its height), status 1.
  void initialize();
  // 0 to 2 show their texts; any other value is kept and leaves the text.
  void setStatus(int status);
  int getStatus() const { return mCurrentStatus; }
  void toggleActivityView(bool on);
  // Wall-clock milliseconds, or none ("never").
  void setMLastUpdateDate(std::optional<int64_t> wallMs);

  std::shared_ptr<host::uikit::Label> mLastUpdateTimeLblView, mStatusLblView;
  std::shared_ptr<host::uikit::ActivityIndicator> mActivityView;
  std::optional<int64_t> mLastUpdateDate;
  int mCurrentStatus = 1;
};

// The row at the end of the news list that loads the next page: 0 release to load more,
// 1 pull up to load more, 2 loading more.
class KORVA_LoadMoreView : public host::uikit::TableViewCell {
 public:
  explicit KORVA_LoadMoreView(std::string reuseIdentifier = "CellLoadMoreFeed")
      : TableViewCell(host::uikit::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}
  // 36 points high at the top left, status 1.
  void initialize();
  void setStatus(int status);
  int getStatus() const { return mCurrentStatus; }
  // On: the spinner turns and the status becomes 2; off: the spinner stops.
  void toggleActivityView(bool on);

  std::shared_ptr<host::uikit::Label> mStatusLblView;
  std::shared_ptr<host::uikit::ActivityIndicator> mActivityView;
  int mCurrentStatus = 1;
};

class KORVA_TabsAndTableViewController : public KORVAUIViewController,
                                         public host::uikit::TableViewDataSource,
                                         public host::uikit::TableViewDelegate {
 public:
  static constexpr double kPullToRefresh = 65;

  KORVA_TabsAndTableViewController() : KORVAUIViewController("KORVA_TabsAndTableViewController") {}
  ~KORVA_TabsAndTableViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void orientationChanged() override { reloadData(); }

  virtual std::string getLeftTabName() { return {}; }
  virtual std::string getRightTabName() { return {}; }
  // The refresh hook (a pull that ends 65 points or more past the top asks with false).
  virtual void reloadTableViewDataSource(bool /*showLoading*/) {}
  virtual void editBackTabPressed() {}
  // Hide the refresh header; select the pressed tab.
  virtual void leftTabPressed();
  virtual void rightTabPressed();
  // 0 disables the back tab (its title stays), 1 "edit", 2 "back".
  void setEditBackTabState(int state);
  int editBackTabState() const { return mEditBackTabState; }
  void setRightTabNumber(int number);

  // Stamps the header with now and ends the refresh.
  void synchingDone();
  void dataSourceDidFinishLoadingNewData() { dataSourceDidFinishLoadingNewDataUpdateFeeds(false); }
  void dataSourceDidFinishLoadingNewDataUpdateFeeds(bool updateFeeds);
  void showReloadAnimation();
  void hideUpdateHeaderView();

  // The pull-to-refresh.
  void scrollViewWillBeginDragging(host::uikit::ScrollView&) override;
  void scrollViewDidScroll(host::uikit::ScrollView&) override;
  void scrollViewDidEndDragging(host::uikit::ScrollView&, bool willDecelerate) override;

  int numberOfRowsInSection(host::uikit::TableView&, int) override { return 0; }
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView&,
                                                                    host::uikit::IndexPath) override {
    return nullptr;
  }

  std::shared_ptr<host::uikit::Button> mLeftTabBtnView, mRightTabBtnView, mEditBackTabBtnView;
  std::shared_ptr<host::uikit::ImageView> mTabBarImgView;
  std::shared_ptr<KORVA_CounterView> mRightCounter;
  std::shared_ptr<host::uikit::TableView> mMainTableView;
  std::shared_ptr<host::uikit::View> mContentView;
  std::shared_ptr<KORVA_UpdateTableHeaderView> mUpdateHeaderView;
  int mEditBackTabState = 0;
  bool mCheckForRefresh = false;
  bool mReloadingTable = false;
};
