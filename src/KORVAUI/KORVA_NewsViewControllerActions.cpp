// The news screen's requests and their answers (pages of updates merged, invitations
// filtered), its banner, its frames, and what its rows' buttons do. Every action reads
// the row's entry from the list as it is now: a row the list no longer holds does nothing.
#include <algorithm>
#include <cstdio>

#include "App/CoreEvents.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/ServiceRecords.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/foundation/Clock.h"
#include "host/graphics2d/Png.h"

using host::uikit::IndexPath;
using host::uikit::Rect;

namespace {

// Notification types of the data manager this screen observes.
enum : int {
  // observe and stopObserving turn these values into the observer's name with
  // getNotificationTypeAsString, so a registration ends only when both are given the same value.
  kUpdatesData = 0,
  kBanner = 2,
  kInvitesData = 3,
  kAcceptFriend = 24,
  kRejectFriend = 25,
  kStoryDeleted = 26,
  kUserBlocked = 28,
  kUserReported = 29,
};

KORVA_DataManager& dataManager() { return KORVA_DataManager::getSharedInstance(); }
KORVA_PopupMessageManager& popupManager() { return KORVA_PopupMessageManager::getSharedInstance(); }


int64_t now() { return host::clock().wallMs(); }

// The pointer may be null, and the callers test it. It belongs to the notification, so a handler
// copies what it wants to keep.
const KORVA_NewsFeedList* listIn(const host::Notification& n, const char* function) {
  return n.objectFor<KORVA_NewsFeedList>(function);
}

// A request's result: the text "1" (or any number but 0) is success.
bool succeeded(const host::Notification& n, const char* function) {
  // A result that carries no text under the function's name counts as a failure, just as "0" does.
  const std::string* flag = n.objectFor<std::string>(function);
  return flag && KORVA_NewsFeed::number(*flag) != 0;
}

void logFrame(const char* name, const Rect& r) {
  char line[160];
  std::snprintf(line, sizeof line, "| %s = (%.2f, %.2f) (%.2f, %.2f)", name, r.x, r.y, r.width, r.height);
  QRLNLog(line);
}

}  // namespace

// --- observation ---

void KORVA_NewsViewController::observe(int type, Handler handler) {
  auto& center = host::NotificationCenter::defaultCenter();
  const std::string name = KORVA_DataManager::getNotificationTypeAsString(type);
  // Two handlers share kUpdatesData, one for a refresh and one for the next page. Removing the
  // earlier registration makes the last request decide how the answer is merged and keeps one
  // answer from being handled twice.
  center.removeObserver(this, name);  // one registration per type
  // The lambda holds a bare this, so no registration may outlive the controller.
  center.addNotificationObserver(this, name, [this, handler](const host::Notification& n) { (this->*handler)(n); });
}

void KORVA_NewsViewController::stopObserving(int type) {
  host::NotificationCenter::defaultCenter().removeObserver(this,
                                                           KORVA_DataManager::getNotificationTypeAsString(type));
}

void KORVA_NewsViewController::endRefresh(bool isUpdateFeeds) {
  if (isUpdateFeeds && mUpdateHeaderView) mUpdateHeaderView->setMLastUpdateDate(now());
  dataSourceDidFinishLoadingNewDataUpdateFeeds(isUpdateFeeds);
}

// The pointer is borrowed: it is good only while the list keeps the entry, so copy the entry
// before a call that may replace the list. With three entries, rows 0 to 2 answer and row 3 or -1
// gives null. A slot may itself hold null, which callers treat the same way.
KORVA_NewsFeed* KORVA_NewsViewController::entryAt(const std::optional<KORVA_NewsFeedList>& list, int row) {
  if (!list || row < 0 || row >= int(list->size())) return nullptr;
  return (*list)[row].get();
}

// Looks in the updates whichever tab is showing. The kind is checked again because a merge may
// have put another entry at the row since its cell was built.
KORVA_NewsFeed* KORVA_NewsViewController::updatesEntryOfKind(IndexPath path, int kind) const {
  KORVA_NewsFeed* feed = entryAt(mUpdatesList, path.row);
  return feed && feed->mFeedType == kind ? feed : nullptr;
}

// --- what the tabs base and the root ask ---

void KORVA_NewsViewController::reloadTableViewDataSource(bool showLoading) {
  // Passing this as the delegate brings a cancel to resultsLoadingCancelled. Otherwise the pop-up
  // stays until the answer's handler closes it.
  if (showLoading)
    popupManager().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR), this);
  if (mFeedTab == 0) {
    // The handler is registered before the fetch, so that an answer delivered at once still finds
    // it. The other requests keep the same order.
    observe(kUpdatesData, &KORVA_NewsViewController::handleUpdatesRetrieved);
    dataManager().fetchNewsUpdatesBatch();
  } else {
    ClearReceivedInvites();
    observe(kInvitesData, &KORVA_NewsViewController::handleInvitesRetrieved);
    dataManager().fetchNewsInvitesBatch(false);
  }
}

void KORVA_NewsViewController::loadMore() {
  // Takes the place of a refresh handler still registered for this type, so the next answer is
  // appended and not put in front.
  observe(kUpdatesData, &KORVA_NewsViewController::handleLoadMoreUpdatesRetrieved);
  dataManager().loadMoreNewsUpdates();
}

// Counts the list's entries as they stand, so the load-more entry at the end of the updates is
// included. A list that was never fetched counts as 0.
int KORVA_NewsViewController::getFeedsCount() {
  const auto& list = mFeedTab == 0 ? mUpdatesList : mInvitesList;
  return list ? int(list->size()) : 0;
}

void KORVA_NewsViewController::scrollTableToTop() {
  // Row 0 has to exist before the table can scroll to it, hence the count first.
  if (getFeedsCount() > 0 && mMainTableView)
    mMainTableView->scrollToRowAtIndexPath({0, 0}, host::uikit::TableViewScrollPosition::Top, false);
}

void KORVA_NewsViewController::orientationChanged() {
  // The base goes first so that the frames set by resetFrames are the last ones applied here.
  KORVA_TabsAndTableViewController::orientationChanged();
  resetFrames();
}

void KORVA_NewsViewController::setButtonInteractionState(bool enabled) {
  if (mFeedTab == 0 && mFeedBanner && mFeedBanner->view()) mFeedBanner->view()->setUserInteractionEnabled(enabled);
}

void KORVA_NewsViewController::checkResetInvitesBadgeCount() {
  // The flag makes this a one-time step: later calls do nothing until it is set again. The count
  // is reset before the root refreshes its counter, which would otherwise still show the old
  // number.
  if (!mMustResetInvitesBadgeCount) return;
  dataManager().resetNewsInvitesBadgeCount();
  if (mRootControllerDelegate) mRootControllerDelegate->updateNewsBadgeCounter();
  mMustResetInvitesBadgeCount = false;
}

void KORVA_NewsViewController::updateAvatars() {
  stopAvatarTimer();
  if (mFeedTab == 1 && mMainTableView) reloadData();
}

bool KORVA_NewsViewController::isGameOwned(int sellId) const {
  // A user without a games list owns nothing. The challenge code asks a different question,
  // ownsSellId(...) == 2, so a change here does not reach it.
  const SocialUser user = GetCurrentSocialUserForUI();
  if (!user.gamesOwned) return false;
  return std::any_of(user.gamesOwned->begin(), user.gamesOwned->end(),
                     [sellId](const GameInfo& g) { return g.m_sellId == sellId; });
}

void KORVA_NewsViewController::setTableHeight(float height) {
  if (!mMainTableView) return;
  Rect t = mMainTableView->frame();
  t.height = height;
  mMainTableView->setFrame(t);
}

// Acts in mode 3, and in mode 0 on a tall display; other cases keep their frames.
// mainTableViewHeight must be set before setFeedBannerFrame runs, because that method works out
// the table's height from it.
void KORVA_NewsViewController::resetFrames() {
  if (!mRootControllerDelegate || !mContentView) return;
  const int mode = mRootControllerDelegate->getKORVAUIMode();
  const bool tall = KORVA_UniversalUtilities::isTallDisplay();
  const float extra = tall ? KORVA_UniversalUtilities::getTallDisplayHeightDelta() : 0;
  // A height of 0 stands for no banner in all the tests below.
  const float banner = mFeedBanner && mFeedBanner->view() ? float(mFeedBanner->view()->frame().height) : 0;
  if (mode == 3) {
    if (KORVA_UniversalUtilities::isLandscape()) {
      mainTableViewHeight = 291;
      mContentView->setFrame({0, 53, 320, 296});
    } else {
      mainTableViewHeight = 339 + extra;
      mContentView->setFrame({0, 53, 320, 354 + extra});
    }
    // The banner's height and a gap of 4 come off the full height. In landscape a banner of 50
    // leaves 291 - 50 - 4 = 237 for the table.
    setTableHeight(banner > 0 ? mainTableViewHeight - banner - 4 : mainTableViewHeight);
    if (banner > 0) setFeedBannerFrame();
    // If no row is current, the one expanded before becomes current again. feedClosed clears both
    // rows for this reason: with only mCurrSelRow reset, a closed row would come back here.
    if (mPrevSelRow && !mCurrSelRow) mCurrSelRow = mPrevSelRow;
    QRLNLog("/========================================");
    logFrame("mContentView.frame", mContentView->frame());
    if (banner > 0) logFrame("mFeedBanner.view.frame", mFeedBanner->view()->frame());
    if (mMainTableView) logFrame("mMainTableView.frame", mMainTableView->frame());
    QRLNLog("\\========================================");
  } else if (mode == 0 && tall) {
    mainTableViewHeight = 427;
    mContentView->setFrame({0, 53, 320, 442});
    setTableHeight(banner > 0 ? mainTableViewHeight - banner - 4 : mainTableViewHeight);
    if (banner > 0) setFeedBannerFrame();
  }
}

// --- updates ---

void KORVA_NewsViewController::handleUpdatesRetrieved(const host::Notification& n) {
  // The banner is requested after each refresh but not after a next page, so loading more leaves
  // the banner as it is.
  commonHandleUpdatesRetrieved(n, true);
  observe(kBanner, &KORVA_NewsViewController::handleNewsBannerRetrieved);
  dataManager().fetchBanner(10);
}

void KORVA_NewsViewController::handleLoadMoreUpdatesRetrieved(const host::Notification& n) {
  commonHandleUpdatesRetrieved(n, false);
}

// Merges a page into the updates in three steps: the load-more entry is taken off the end, the
// page is joined in front or behind, and the entry is put back if more may follow. The pop-up is
// closed and the table reloaded even when the page brings nothing.
void KORVA_NewsViewController::commonHandleUpdatesRetrieved(const host::Notification& n, bool isUpdateFeeds) {
  endRefresh(isUpdateFeeds);
  popupManager().closePopupMessage();
  const KORVA_NewsFeedList* given = listIn(n, "fetchNewsUpdates");
  // An answer without a list is handled as an empty page. The copy shares the entries and
  // duplicates only the list.
  KORVA_NewsFeedList page = given ? *given : KORVA_NewsFeedList();
  auto isFirstNewest = [](const KORVA_NewsFeedList& l) {
    return !l.empty() && l.front() && IsNewestNewsFeed(l.front()->mNewsFeedId);
  };
  // The first answer is taken whole, whichever request brought it. A page of 20 offers more, a
  // page of 19 does not.
  if (!mUpdatesList) {
    mUpdatesList = page;
    mMustShowLoadMoreButton = int(page.size()) >= kFeedPageSize;
  } else {
    KORVA_NewsFeedList& list = *mUpdatesList;
    // The load-more entry must go before the merge, or a next page would land behind it and leave
    // it in the middle of the list.
    if (!list.empty() && list.back() && list.back()->mFeedType == kNewsFeedLoadMore) list.pop_back();
    // Measured after the removal, so a list that held only the load-more entry counts as empty.
    const bool hadEntries = !list.empty();
    // An empty page ends the paging: the load-more entry removed above is not put back.
    if (page.empty()) {
      // On a refresh, the list's own first entry being the newest means the page holds nothing
      // newer. On a next page, the page starting with the newest means the first page came again,
      // and appending it would double the entries. The load-more flag keeps its value in both
      // cases.
      mMustShowLoadMoreButton = false;
    } else if (hadEntries && isFirstNewest(isUpdateFeeds ? list : page)) {
      // Nothing new.
    } else if (isUpdateFeeds) {
      // Keeps the page's unseen entries in their order and puts the old list behind them. With ids
      // 5, 4, 3 listed and a page of 7, 6, 5, 4, the result is 7, 6, 5, 4, 3. The load-more flag
      // is left alone because the end of the list has not changed.
      KORVA_NewsFeedList merged;
      for (const auto& entry : page) {
        if (!entry) continue;
        const bool listed = std::any_of(list.begin(), list.end(), [&](const std::shared_ptr<KORVA_NewsFeed>& old) {
          return old && old->mNewsFeedId == entry->mNewsFeedId;
        });
        if (!listed) merged.push_back(entry);
      }
      merged.insert(merged.end(), list.begin(), list.end());
      list = std::move(merged);
    } else {
      // A next page is appended as it comes, without comparing ids. Its length alone decides
      // whether more is offered: 20 listed and 7 more give 27 and no load-more entry.
      list.insert(list.end(), page.begin(), page.end());
      mMustShowLoadMoreButton = int(page.size()) >= kFeedPageSize;
    }
  }
  // Must be the last change to the list, since the next merge looks for this entry only at the
  // end. The same shared entry is used each time.
  if (mMustShowLoadMoreButton && mLoadMoreFeed) mUpdatesList->push_back(mLoadMoreFeed);
  setRightTabNumber(dataManager().fetchNewsInvitesBadgeCount());
  if (mRightCounter) mRightCounter->hilightNumberCounter(mFeedTab == 1);
  reloadData();
  // A registration serves one answer; the next request makes its own.
  stopObserving(kUpdatesData);
}

// --- the banner ---

void KORVA_NewsViewController::handleNewsBannerRetrieved(const host::Notification& n) {
  synchingDone();
  // Only the first banner of the answer is used. If the answer is missing, is no array or is
  // empty, a banner already on screen stays.
  if (const auto* banners = n.objectFor<nlohmann::json>("fetchBanner:");
      banners && banners->is_array() && !banners->empty())
    showFeedBanner(Banner::decode(banners->front()));
  stopObserving(kBanner);
}

void KORVA_NewsViewController::showFeedBanner(const Banner& record) {
  // The old banner goes before the checks, so an answer that arrives after a change of tab removes
  // it and shows none.
  closeFeedBanner();
  // The answer comes later than the request, so the user may by now be on the invitations or have
  // left the screen.
  if (mFeedTab != 0 || !mNewsViewVisible) return;
  auto banner = std::make_shared<KORVA_FeedBannerViewController>();
  if (!banner->getView()) return;
  mFeedBanner = banner;
  // The banner hangs in the root's view and not in this screen's own, so it does not disappear
  // with the screen and closeFeedBanner has to remove it.
  if (mRootControllerDelegate) mRootControllerDelegate->addSubview(banner->getView());
  std::shared_ptr<host::cg::Image> image;
  if (record.m_ImgData && !record.m_ImgData->empty())
    image = host::cg::decodePng(record.m_ImgData->data(), record.m_ImgData->size());
  banner->setImage(image);
  banner->mBannerId = record.m_iBannerId;
  banner->mBannerUrl = record.m_URL.value_or("");
  banner->mDelegate = this;
  // Comes last because it needs mFeedBanner set and the view attached. It also shortens the table
  // to make room.
  setFeedBannerFrame();
}

// Places the banner by overlay mode, in the root's coordinates, then fits the table above it. In
// the last branch, a main rectangle of 320 by 480, a category bar of 44 and a banner of 300 by 50
// give x = 10 and y = 480 - 44 - 50 - 2 = 384.
void KORVA_NewsViewController::setFeedBannerFrame() {
  if (!mFeedBanner || !mFeedBanner->view() || !view() || !mRootControllerDelegate) return;
  KORVAUIMainViewController& root = *mRootControllerDelegate;
  Rect banner = mFeedBanner->view()->frame();
  const Rect main = root.getMainRect();
  const int mode = root.getKORVAUIMode();
  if (mode == 1 || (mode == 3 && KORVA_UniversalUtilities::isLandscape())) {
    banner.x = view()->frame().x;
    banner.y = main.height - banner.height;
  } else if (mode == 2) {
    banner.x = view()->frame().x;
    banner.y = view()->frame().height - banner.height + root.getNavBarHeight() + 8;
  } else {
    banner.x = (main.width - banner.width) / 2;
    banner.y = main.height - root.getCatBarHeight() - banner.height - 2;
  }
  mFeedBanner->view()->setFrame(banner);
  // Counted from the stored full height and not from the table's present one, so repeated calls do
  // not shrink it further: 427 with a banner of 50 gives 373 each time.
  setTableHeight(mainTableViewHeight - float(banner.height) - 4);
}

void KORVA_NewsViewController::closeFeedBanner() {
  if (!mFeedBanner) return;
  // The delegate is cleared first, so a banner still held elsewhere can no longer call this
  // controller. The table's height is not changed here.
  mFeedBanner->mDelegate = nullptr;
  if (mFeedBanner->view()) mFeedBanner->view()->removeFromSuperview();
  mFeedBanner.reset();
}

void KORVA_NewsViewController::bannerSelectedWithUrl(const std::string& url, int bannerId) {
  // The longest int, -2147483648, takes 11 characters and the closing zero, so 16 are enough.
  char id[16];
  std::snprintf(id, sizeof id, "%d", bannerId);
  LogServer(80048, 17, id, 12, KORVA_Utilities::getProdIdFromUrl(url), now());
  if (!HandleLaunchURL(url)) popupManager().showPopupErrorMessage(1);
}

// --- invitations ---

void KORVA_NewsViewController::handleInvitesRetrieved(const host::Notification& n) {
  synchingDone();
  KORVA_NewsFeedList list;
  if (const auto* invites = listIn(n, "fetchReceivedInvites")) list = *invites;
  // Read before the loop, since the deletions counted there are taken off this number: 5 with 2
  // deleted gives 3, and 1 with 2 deleted stops at 0.
  const int badge = dataManager().getChallengesBadgeCount();
  int deleted = 0;
  if (const auto* challenges = listIn(n, "fetchNewsChallenges")) {
    const SocialUser self = GetCurrentSocialUserForUI();
    for (const auto& challenge : *challenges) {
      if (!challenge) continue;
      const std::optional<SocialUser> sender = GetCachedUserByZentariIdForUI(challenge->mZentariId);
      // A challenge stays only if its sender is cached with is_friend 2 and it is either
      // challengeable or for a game whose ownsSellId is not 2. One that is not challengeable, for
      // a game with ownsSellId 2, is therefore dropped.
      if (sender && sender->is_friend == 2 &&
          (challenge->mChallengeable || self.ownsSellId(KORVA_NewsFeed::number(challenge->mSellId)) != 2)) {
        list.push_back(challenge);
      } else {
        // A rejected challenge is deleted through the data manager, not just hidden. No handler is
        // registered here for the answer.
        dataManager().deleteStory(challenge->mNewsFeedId);
        ++deleted;
      }
    }
  }
  mInvitesList = std::move(list);
  // Stored before the tab's number and the root's counter are refreshed, so that they are not
  // drawn from the old count.
  dataManager().setChallengesBadgeCount(std::max(0, badge - deleted));
  setRightTabNumber(dataManager().fetchNewsInvitesBadgeCount());
  if (mRightCounter) mRightCounter->hilightNumberCounter(true);
  reloadData();
  popupManager().closePopupMessage();
  if (mRootControllerDelegate) mRootControllerDelegate->updateNewsBadgeCounter();
  stopObserving(kInvitesData);
}

KORVA_NewsFeed* KORVA_NewsViewController::startInviteRequest(IndexPath path, int kind, int textKey,
                                                             int notification, Handler handler) {
  // One request at a time. The flag is cleared in endInviteRequest or when the user cancels; a
  // handler that skipped both would block these actions for good.
  if (mNetworkOpInProgress) return nullptr;
  KORVA_NewsFeed* feed = entryAt(mInvitesList, path.row);
  if (!feed || (kind >= 0 && feed->mFeedType != kind)) return nullptr;
  // Set only after the row has passed its checks, so a refused row does not lock out the next
  // action.
  mNetworkOpInProgress = true;
  popupManager().showPopupLoadingMessage(KORVA_Text(textKey), this);
  observe(notification, handler);
  // The caller sends the actual request. It should read the entry at once, because the next
  // invitations answer replaces the list.
  return feed;
}

bool KORVA_NewsViewController::endInviteRequest(const host::Notification& n, int notification,
                                                const char* function) {
  stopObserving(notification);
  mNetworkOpInProgress = false;
  // The loading pop-up is closed before a failure shows its error, so that the two do not overlap.
  // The flag is already clear, so callers may start the next request straight away.
  popupManager().closePopupMessage();
  const bool ok = succeeded(n, function);
  if (!ok) popupManager().showPopupErrorMessage(1);
  return ok;
}

void KORVA_NewsViewController::acceptFriend(IndexPath path) {
  const KORVA_NewsFeed* feed =
      startInviteRequest(path, kNewsFeedFriendRequest, KorvaText::KORVA_FRIEND_ACCEPTING_REQUEST_STR,
                         kAcceptFriend, &KORVA_NewsViewController::handleAcceptedFriendRequest);
  // Returning here keeps a press that started nothing out of the log.
  if (!feed) return;
  LogServer(80045, 0, nullptr, 0, nullptr, now());
  dataManager().acceptFriend(feed->mVelmarId);
}

void KORVA_NewsViewController::rejectFriend(IndexPath path) {
  const KORVA_NewsFeed* feed =
      startInviteRequest(path, kNewsFeedFriendRequest, KorvaText::KORVA_FRIEND_DECLINING_REQUEST_STR,
                         kRejectFriend, &KORVA_NewsViewController::handleDeclinedFriendRequest);
  if (feed) dataManager().rejectFriend(feed->mVelmarId);
}

void KORVA_NewsViewController::ignoreFriendChallenge(IndexPath path) {
  const KORVA_NewsFeed* feed =
      startInviteRequest(path, kNewsFeedChallenge, KorvaText::KORVA_FRIEND_IGNORING_CHALLENGE_STR,
                         kStoryDeleted, &KORVA_NewsViewController::handleDeleteStoryRequest);
  if (feed) dataManager().deleteStory(feed->mNewsFeedId);
}

void KORVA_NewsViewController::blockUserAtIndex(IndexPath path) {
  // The kind -1 lets both challenges and friend requests through, as the block needs only the
  // entry's mVelmarId.
  const KORVA_NewsFeed* feed = startInviteRequest(path, -1, KorvaText::KORVA_FRIEND_SENDING_BLOCK_STR,
                                                  kUserBlocked, &KORVA_NewsViewController::handleUserBlocked);
  if (feed) dataManager().blockUser(feed->mVelmarId);
}

void KORVA_NewsViewController::reportUserAtIndex(IndexPath path, const std::string& message) {
  const KORVA_NewsFeed* feed = startInviteRequest(path, -1, KorvaText::KORVA_FRIEND_SENDING_REPORT_STR,
                                                  kUserReported, &KORVA_NewsViewController::handleUserReported);
  if (feed) dataManager().reportUser(feed->mVelmarId, message);
}

void KORVA_NewsViewController::handleAcceptedFriendRequest(const host::Notification& n) {
  const bool ok = endInviteRequest(n, kAcceptFriend, "acceptFriend:");
  synchingDone();
  if (ok) rightTabPressed();
  // The answer does not edit mInvitesList, so the handled request leaves the screen only with a
  // new fetch. A failure fetches as well.
  reloadTableViewDataSource(true);
}

void KORVA_NewsViewController::handleDeclinedFriendRequest(const host::Notification& n) {
  const bool ok = endInviteRequest(n, kRejectFriend, "rejectFriend:");
  synchingDone();
  if (ok) rightTabPressed();
  reloadTableViewDataSource(true);
}

void KORVA_NewsViewController::handleDeleteStoryRequest(const host::Notification& n) {
  const bool ok = endInviteRequest(n, kStoryDeleted, "deleteStory:");
  synchingDone();
  if (ok)
    rightTabPressed();
  else
    reloadTableViewDataSource(true);
}

void KORVA_NewsViewController::handleUserBlocked(const host::Notification& n) {
  // The success flag is not needed: endInviteRequest has already shown any error. The entry stays
  // listed until the next invitations answer.
  endInviteRequest(n, kUserBlocked, "blockUser:");
}

void KORVA_NewsViewController::handleUserReported(const host::Notification& n) {
  endInviteRequest(n, kUserReported, "reportUser:withMessage:");
}

void KORVA_NewsViewController::resultsLoadingCancelled() {
  // Without this, startInviteRequest would refuse every later action, since the cancelled request
  // brings no answer to clear the flag.
  mNetworkOpInProgress = false;
  // Observers go before the cancel, so that a notification sent by the cancelling cannot reach a
  // handler.
  removeDataManagerObservers();
  dataManager().cancelAllPendingNetworkRequests();
  popupManager().closePopupMessage();
}

void KORVA_NewsViewController::launchFriendChallenge(IndexPath path) {
  const KORVA_NewsFeed* feed = entryAt(mInvitesList, path.row);
  if (!feed || feed->mFeedType != kNewsFeedChallenge) return;
  const int sell = KORVA_NewsFeed::number(feed->mSellId), product = KORVA_NewsFeed::number(feed->mProductId);
  const bool thisGame = IsCurrentGameForUI(sell, product);
  const bool opens = CanOpenGameForUI(sell, product);
  const std::optional<GameInfo> game = GetCachedGameInfoForUI(sell);
  const bool owned = GetCurrentSocialUserForUI().ownsSellId(sell) == 2;
  // To go on, the game must open and be either owned or the one running. If it is not owned, the
  // user is sent to buy it; if it is owned but does not open, a pop-up asks for a manual launch.
  if ((!owned && !thisGame) || !opens) {
    if (!owned)
      buyAction(path.row);
    else
      showLaunchErrorPopup(path);
    QRLNLog("The challenge cannot be launched: sell id " + std::to_string(sell) + " is not available");
    return;
  }
  const KORVA_NewsFeed challenge = *feed;  // the list may change under the calls below
  ExitToGamePlayForUI();
  // The deletion is registered directly and not through startInviteRequest, so no loading pop-up
  // covers the launch.
  observe(kStoryDeleted, &KORVA_NewsViewController::handleDeleteStoryRequest);
  dataManager().deleteStory(challenge.mNewsFeedId);
  // A game that is not cached or not challengeable is simply launched, without the challenge's
  // metadata. Otherwise the metadata goes along so that the challenge itself is taken up.
  if (!game || !game->m_isChallengeable)
    LaunchOtherGame(sell, product, "Challenge_NewsFeed");
  else
    AcceptChallengeForUI(challenge.mMetadata, sell, product, std::string("Challenge_NewsFeed"));
}

void KORVA_NewsViewController::profileFriendPressed(IndexPath path) {
  const KORVA_NewsFeed* feed = entryAt(mInvitesList, path.row);
  if (!feed || !mRootControllerDelegate) return;
  // Invitations find their user by mVelmarId, while the updates use mZentariId. A user who is not
  // in the cache opens nothing.
  if (const auto user = GetCachedUserByVelmarIdForUI(feed->mVelmarId))
    mRootControllerDelegate->goToFriendProfile(*user);
}

// --- updates' rows ---

void KORVA_NewsViewController::feedClosed(IndexPath path) {
  mCurrSelRow.reset();
  mPrevSelRow.reset();
  // The selection is cleared even if the row has gone; only the redraw needs a row the table still
  // holds.
  if (mMainTableView && mMainTableView->contains(path))
    mMainTableView->reloadRowsAtIndexPaths({path}, host::uikit::TableViewRowAnimation::None);
}

void KORVA_NewsViewController::openProfileOfUpdate(const KORVA_NewsFeed& feed) {
  if (!mRootControllerDelegate) return;
  if (const auto user = GetCachedUserByZentariIdForUI(feed.mZentariId))
    mRootControllerDelegate->goToFriendProfile(*user);
}

void KORVA_NewsViewController::profilePressed(IndexPath path) {
  if (const KORVA_NewsFeed* feed = entryAt(mUpdatesList, path.row)) openProfileOfUpdate(*feed);
}

void KORVA_NewsViewController::trackFeedAction(const KORVA_NewsFeed& feed, const char* action) {
  LogServer(80047, 15, action, 12, feed.mProductId.value_or(""), now());
}

void KORVA_NewsViewController::challengeFromFeed(const KORVA_NewsFeed& feed, const char* source) {
  // The argument refers to an entry in the list, which may change while the overlay closes, so a
  // copy is used from here on.
  const KORVA_NewsFeed entry = feed;
  ExitToGamePlayForUI();
  InitiateChallengeForUI(GetCurrentSocialUserForUI().qzmobileUserId, entry.mZentariId, KORVA_NewsFeed::number(entry.mSellId),
                         KORVA_NewsFeed::number(entry.mProductId), std::string(source));
}

void KORVA_NewsViewController::launchFromFeed(const KORVA_NewsFeed& feed, const char* source) {
  // The ids are read out before the call begins, so no copy of the entry is needed.
  LaunchGameFromFeedForUI(KORVA_NewsFeed::number(feed.mSellId), KORVA_NewsFeed::number(feed.mProductId), std::string(source), std::nullopt);
}

void KORVA_NewsViewController::goToFeedLink(const KORVA_NewsFeed& feed, const char* action) {
  // Logged before the link is tried, so a missing or failing link is recorded too.
  trackFeedAction(feed, action);
  if (!feed.mTargetLink || !HandleLaunchURL(*feed.mTargetLink)) popupManager().showPopupErrorMessage(1);
}

// Makes three methods per kind by pasting Kind into the name: Score gives newsFeedScoreChallenge,
// newsFeedScoreLaunch and newsFeedScoreProfile, which must match the header's declarations. Each
// checks the row's kind, logs the action and then carries it out.
#define KORVA_NEWS_FEED_ACTIONS(Kind, kind, source)                                    \
  void KORVA_NewsViewController::newsFeed##Kind##Challenge(IndexPath path) {          \
    if (const KORVA_NewsFeed* feed = updatesEntryOfKind(path, kind)) {                \
      trackFeedAction(*feed, "Challenge");                                            \
      challengeFromFeed(*feed, source);                                               \
    }                                                                                 \
  }                                                                                   \
  void KORVA_NewsViewController::newsFeed##Kind##Launch(IndexPath path) {             \
    if (const KORVA_NewsFeed* feed = updatesEntryOfKind(path, kind)) {                \
      trackFeedAction(*feed, "Launch");                                               \
      launchFromFeed(*feed, source);                                                  \
    }                                                                                 \
  }                                                                                   \
  void KORVA_NewsViewController::newsFeed##Kind##Profile(IndexPath path) {            \
    if (const KORVA_NewsFeed* feed = updatesEntryOfKind(path, kind)) {                \
      trackFeedAction(*feed, "Profile");                                              \
      openProfileOfUpdate(*feed);                                                     \
    }                                                                                 \
  }

// Game play shares the score's source name.
KORVA_NEWS_FEED_ACTIONS(Achievement, kNewsFeedAchievement, "Achievement_NewsFeed")
KORVA_NEWS_FEED_ACTIONS(Score, kNewsFeedScore, "Score_NewsFeed")
KORVA_NEWS_FEED_ACTIONS(Gameplay, kNewsFeedGameplay, "Score_NewsFeed")
#undef KORVA_NEWS_FEED_ACTIONS

void KORVA_NewsViewController::newsFeedNewsGoTo(IndexPath path) {
  if (const KORVA_NewsFeed* feed = updatesEntryOfKind(path, kNewsFeedNews)) goToFeedLink(*feed, "Go To");
}

void KORVA_NewsViewController::newsFeedPromotionGetIt(IndexPath path) {
  if (const KORVA_NewsFeed* feed = updatesEntryOfKind(path, kNewsFeedPromotion)) goToFeedLink(*feed, "Get Game");
}

void KORVA_NewsViewController::newsFeedPromotionLaunch(IndexPath path) {
  // A promotion launches through its link, not through launchFromFeed with its ids.
  if (const KORVA_NewsFeed* feed = updatesEntryOfKind(path, kNewsFeedPromotion)) goToFeedLink(*feed, "Launch");
}

// --- games that cannot be launched, and buying ---

void KORVA_NewsViewController::showLaunchErrorPopup(IndexPath path) {
  const KORVA_NewsFeed* feed = currentEntryAt(path.row);
  if (!feed) return;
  // The button's answer comes later and carries no row, so the row is kept for
  // errorPopupClickedButtonAtIndex.
  currRow = path.row;
  const std::optional<GameInfo> game = GetCachedGameInfoForUI(KORVA_NewsFeed::number(feed->mSellId));
  std::string message = KORVA_Text(KorvaText::KORVA_FRIENDS_LAUNCH_MANUALLY_STR);
  const std::string title = game ? game->m_title.value_or("") : std::string();
  const std::string token = "%GAMENAME%";
  // The search goes on behind the inserted title, so a title that contains the token cannot loop
  // forever. With "Open %GAMENAME%" and the title "Abc", the token at 5 is replaced and the search
  // resumes at 8. An unknown game leaves an empty title.
  for (size_t at = message.find(token); at != std::string::npos; at = message.find(token, at + title.size()))
    message.replace(at, token.size(), title);
  popupManager().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR), message, this,
                                 KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR), std::nullopt, 1);
}

void KORVA_NewsViewController::errorPopupClickedButtonAtIndex(int index) {
  // Index 0 goes on to buying, and any other index only closes the pop-up. buyAction looks the row
  // up again, so an entry that has gone in the meantime buys nothing.
  if (index == 0) buyAction(currRow);
  popupManager().closePopupErrorMessage();
}

void KORVA_NewsViewController::buyAction(int row) {
  const KORVA_NewsFeed* feed = currentEntryAt(row);
  if (!feed) return;
  // Both ids must be 1 for the more-games link; product 1 with sell id 5 still opens its product
  // link.
  if (KORVA_NewsFeed::number(feed->mProductId) == 1 && KORVA_NewsFeed::number(feed->mSellId) == 1) {
    LogServer(30001, 15, "KORVA Profile", 0, nullptr, now());
    HandleLaunchURL(dataManager().getMoreGamesLink());
    return;
  }
  LogServer(80047, 15, "Get It", 12, feed->mProductId.value_or(""), now());
  HandleLaunchURL(dataManager().getProductLink(KORVA_NewsFeed::number(feed->mProductId)));
}
