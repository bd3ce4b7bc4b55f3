#pragma once
// The overlay's news screen: the user's feed updates on the left tab and the invitations
// (challenges and friend requests) on the right, one row of 66 points per record, a
// touched row of some kinds expanding into a row with its actions, and an optional
// banner under the list. Here are its set-up, life cycle, layout and table;
// KORVA_NewsViewControllerActions.cpp holds its requests, their answers (pages merged,
// invitations filtered), the banner and the rows' actions.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "KORVAUI/KORVA_TabsAndTableViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"

class Banner;

class KORVA_NewsViewController : public KORVA_TabsAndTableViewController,
                                 public KORVA_CellDelegate,
                                 public KORVA_FeedBannerDelegate,
                                 public KORVA_PopupResultsLoadingDelegate,
                                 public KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  static constexpr double kRowHeight = 66;
  static constexpr int kReloadAvatarsSeconds = 3;
  // A page of updates this long may have another after it.
  static constexpr int kFeedPageSize = 20;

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

  // --- what the tabs base and the root ask ---
  void orientationChanged() override;
  // Table and banner frames of overlay mode 3 and of a tall phone in mode 0.
  void resetFrames();
  void setButtonInteractionState(bool enabled) override;
  // Shows the loading pop-up when asked and fetches the current tab's list.
  void reloadTableViewDataSource(bool showLoading) override;
  // The next page of updates.
  void loadMore() override;
  int getFeedsCount() override;
  bool mustShowLoadMore() const override { return mMustShowLoadMoreButton; }
  void scrollTableToTop() override;
  void checkResetInvitesBadgeCount();
  // The avatar reload timer's target: the timer goes, the invites reload when shown.
  void updateAvatars();
  // The current user's owned games hold the sell id.
  bool isGameOwned(int sellId) const;

  // --- the data manager's answers ---
  void handleUpdatesRetrieved(const host::Notification& n);
  void handleLoadMoreUpdatesRetrieved(const host::Notification& n);
  // A refresh (isUpdateFeeds) puts the unseen entries in front; a next page goes behind.
  void commonHandleUpdatesRetrieved(const host::Notification& n, bool isUpdateFeeds);
  void handleNewsBannerRetrieved(const host::Notification& n);
  void handleInvitesRetrieved(const host::Notification& n);
  void handleAcceptedFriendRequest(const host::Notification& n);
  void handleDeclinedFriendRequest(const host::Notification& n);
  void handleDeleteStoryRequest(const host::Notification& n);
  void handleUserBlocked(const host::Notification& n);
  void handleUserReported(const host::Notification& n);

  // --- the banner under the updates ---
  void showFeedBanner(const Banner& banner);
  void setFeedBannerFrame();
  void closeFeedBanner();
  void bannerSelectedWithUrl(const std::string& url, int bannerId) override;

  // --- the rows' actions; a row no longer in the current list does nothing ---
  void feedClosed(host::uikit::IndexPath path) override;
  void newsFeedSuperClose(host::uikit::IndexPath path) override { feedClosed(path); }
  void twoBtnCellClosed(host::uikit::IndexPath path) override { feedClosed(path); }
  void profilePressed(host::uikit::IndexPath path) override;
  void profileFriendPressed(host::uikit::IndexPath path) override;
  void launchFriendChallenge(host::uikit::IndexPath path) override;
  void ignoreFriendChallenge(host::uikit::IndexPath path) override;
  void acceptFriend(host::uikit::IndexPath path) override;
  void rejectFriend(host::uikit::IndexPath path) override;
  void blockUserAtIndex(host::uikit::IndexPath path) override;
  void reportUserAtIndex(host::uikit::IndexPath path, const std::string& message) override;
  void newsFeedAchievementChallenge(host::uikit::IndexPath path) override;
  void newsFeedAchievementLaunch(host::uikit::IndexPath path) override;
  void newsFeedAchievementProfile(host::uikit::IndexPath path) override;
  void newsFeedScoreChallenge(host::uikit::IndexPath path) override;
  void newsFeedScoreLaunch(host::uikit::IndexPath path) override;
  void newsFeedScoreProfile(host::uikit::IndexPath path) override;
  void newsFeedGameplayChallenge(host::uikit::IndexPath path) override;
  void newsFeedGameplayLaunch(host::uikit::IndexPath path) override;
  void newsFeedGameplayProfile(host::uikit::IndexPath path) override;
  void newsFeedNewsGoTo(host::uikit::IndexPath path) override;
  void newsFeedPromotionGetIt(host::uikit::IndexPath path) override;
  void newsFeedPromotionLaunch(host::uikit::IndexPath path) override;
  void showLaunchErrorPopup(host::uikit::IndexPath path) override;
  void buyAction(int row) override;
  void errorPopupClickedButtonAtIndex(int index) override;
  void resultsLoadingCancelled() override;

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
  using Handler = void (KORVA_NewsViewController::*)(const host::Notification&);
  void observe(int type, Handler handler);
  void stopObserving(int type);
  // Ends the pull-to-refresh; a feed refresh also stamps the header's date.
  void endRefresh(bool isUpdateFeeds);
  // The entry at the row of the list, null when the row is outside it.
  static KORVA_NewsFeed* entryAt(const std::optional<KORVA_NewsFeedList>& list, int row);
  KORVA_NewsFeed* currentEntryAt(int row) const {
    return entryAt(mFeedTab == 0 ? mUpdatesList : mInvitesList, row);
  }
  // The updates entry at the row when it is of the kind, else null.
  KORVA_NewsFeed* updatesEntryOfKind(host::uikit::IndexPath path, int kind) const;
  // Starts a request on the invitations entry at the row (of the kind, -1 any) unless one
  // runs: the flag, the loading pop-up and the observation. Null when nothing starts.
  KORVA_NewsFeed* startInviteRequest(host::uikit::IndexPath path, int kind, int textKey, int notification,
                                     Handler handler);
  // The end of such a request: observation and flag cleared, loading closed; a failure
  // shows the generic error. Answers the success flag.
  bool endInviteRequest(const host::Notification& n, int notification, const char* function);
  void openProfileOfUpdate(const KORVA_NewsFeed& feed);
  void trackFeedAction(const KORVA_NewsFeed& feed, const char* action);
  void challengeFromFeed(const KORVA_NewsFeed& feed, const char* source);
  void launchFromFeed(const KORVA_NewsFeed& feed, const char* source);
  void goToFeedLink(const KORVA_NewsFeed& feed, const char* action);
  void setTableHeight(float height);
  void scrollToTopAtOnce();
  void stopAvatarTimer();
  void scheduleAvatarReload();
  std::shared_ptr<host::uikit::TableViewCell> updatesCell(host::uikit::TableView& table,
                                                          host::uikit::IndexPath path, bool selected);
  std::shared_ptr<host::uikit::TableViewCell> invitesCell(host::uikit::TableView& table,
                                                          host::uikit::IndexPath path, bool selected);
};
