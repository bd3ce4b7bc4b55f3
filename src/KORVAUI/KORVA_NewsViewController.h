#pragma once
// The overlay's news screen: the user's feed updates on the left tab and the invitations
// (challenges and friend requests) on the right, one row of 66 points per record, a
// touched row of some kinds expanding into a row with its actions, and an optional
// banner above the list. Its data requests and answers, the cells' actions, load-more and
// the badge are the screen's remaining part; here are its set-up, life cycle, layout and
// table.
#include <memory>
#include <optional>
#include <string>

#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "KORVAUI/KORVA_TabsAndTableViewController.h"
#include "host/foundation/RunLoop.h"

class KORVA_NewsViewController : public KORVA_TabsAndTableViewController, public KORVA_CellDelegate {
 public:
  static constexpr double kRowHeight = 66;
  static constexpr int kReloadAvatarsSeconds = 3;

  KORVA_NewsViewController() = default;
  ~KORVA_NewsViewController() override;

  std::string getNavTitle() override;
  std::string getLeftTabName() override;
  std::string getRightTabName() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Stops the avatar reload: an unloaded view has nothing for it to reload.
  void viewDidUnload() override;
  void openingView() override;
  void pausingView() override { synchingDone(); }
  void resumingView() override;
  void closingView() override;
  void specificClosing();
  void removeDataManagerObservers();
  void updateView() override { reloadData(); }
  void reloadData() override;
  // The layout fitting of overlay mode 2.
  void resetViews();

  // The tabs: the tab's list shows (its data comes with the screen's requests).
  void leftTabPressed() override;
  void rightTabPressed() override;
  int mFeedTab = 0;

  // --- table ---
  int numberOfRowsInSection(host::uikit::TableView&, int section) override;
  double heightForRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath) override {
    return kRowHeight;
  }
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView& table,
                                                                    host::uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(host::uikit::TableView& table, host::uikit::IndexPath path) override;

  // --- the screen's other part, least: what the table and life cycle call ---
  void resetFrames() { resetViews(); }
  void setFeedBannerFrame();
  void checkResetInvitesBadgeCount();
  bool mustShowLoadMore() const { return mMustShowLoadMoreButton; }
  // The avatar reload timer's target: the timer goes, the invites reload when shown.
  void updateAvatars();
  // Shows the loading pop-up when asked and fetches the current tab's list.
  void reloadTableViewDataSource(bool showLoading) override;

  std::optional<KORVA_NewsFeedList> mUpdatesList, mInvitesList;
  std::optional<host::uikit::IndexPath> mCurrSelRow, mPrevSelRow;
  std::shared_ptr<KORVA_FeedBannerViewController> mFeedBanner;
  float mainTableViewHeight = 0;
  int currRow = 0;
  bool mNetworkOpInProgress = false, mMustResetInvitesBadgeCount = false, mNewsViewVisible = false,
       mMustShowLoadMoreButton = false;
  host::TimerRef mReloadAvatarsTimer;
  std::shared_ptr<KORVA_NewsFeed> mLoadMoreFeed;

 private:
  void scrollToTopAtOnce();
  void stopAvatarTimer();
  void scheduleAvatarReload();
  std::shared_ptr<host::uikit::TableViewCell> updatesCell(host::uikit::TableView& table,
                                                          host::uikit::IndexPath path, bool selected);
  std::shared_ptr<host::uikit::TableViewCell> invitesCell(host::uikit::TableView& table,
                                                          host::uikit::IndexPath path, bool selected);
};
