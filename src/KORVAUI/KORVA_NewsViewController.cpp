/*
 * Runs a two-tab table: tab 0 lists updates, tab 1 invites, and mFeedTab decides which list
 * supplies the row count and the cells. The cell class follows from a record's feed type and, for
 * some types, from whether its row is the selected one, so selecting a row swaps its compact cell
 * for a larger one. Pressing a tab drops that tab's list, redraws the table without it and then
 * asks for new data. Selection, the banner and the table height are shared by both tabs, so the
 * order of steps in the tab and opening methods matters.
 */
#include "KORVAUI/KORVA_NewsViewController.h"

#include "App/CoreEvents.h"
#include "App/DirectSocialRequests.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NewsFeedCells.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_SharedCells.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/foundation/NotificationCenter.h"
#include "host/graphics2d/Png.h"

using host::uikit::IndexPath;
using host::uikit::Rect;

namespace {

KORVA_DataManager& newsData() { return KORVA_DataManager::getSharedInstance(); }

int number(const std::optional<std::string>& text) { return KORVA_NewsFeed::number(text); }

// The game button's state from the data manager's action for the record's game.
int gameButtonState(const KORVA_NewsFeed& feed) {
  // Codes 1 and 2 change places on the way: action 1 becomes state 2 and action 2 becomes state 1,
  // while 3 and 4 pass unchanged. An unlisted action ends as state 0.
  switch (newsData().getGameActionType(number(feed.mSellId), number(feed.mProductId), 2)) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 3;
    case 4:
      return 4;
    default:
      return 0;
  }
}

// The record's owner's name and picture: the cached user, else the record's own link.
struct Owner {
  std::optional<SocialUser> user;
  std::optional<std::string> picture;
  // Without a cached user the name is empty; the record's own mUserName is not used as a
  // substitute.
  std::string name() const { return user ? user->displayname().value_or("") : std::string(); }
};

// The cached user's picture wins only when the avatar is fetched and has an address; otherwise the
// record's link is taken. With neither, picture stays empty, so callers test it before setting an
// icon.
Owner ownerOf(const KORVA_NewsFeed& feed) {
  Owner o;
  o.user = GetCachedUserByZentariIdForUI(feed.mZentariId);
  if (o.user && o.user->isAvatarFetched() && o.user->avatar->imageUrl)
    o.picture = o.user->avatar->imageUrl;
  else if (feed.mPictureLink)
    o.picture = feed.mPictureLink;
  return o;
}

// A reused cell of another class fails the cast and is passed over for a new one. Creation can
// still yield null, which is why callers test the result before filling it.
template <class Cell>
std::shared_ptr<Cell> dequeueOrMake(host::uikit::TableView& table, const std::string& identifier) {
  auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (cell) {
    // This has to come before the caller fills the cell: a promotion row, for one, reapplies its
    // stored button state here, and the caller's setButtonState must have the last word.
    cell->viewWillAppear(false);
    return cell;
  }
  return KORVA_TableViewCell::createCell<Cell>();
}

}  // namespace

KORVA_NewsViewController::~KORVA_NewsViewController() {
  stopAvatarTimer();
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
  if (mUpdateHeaderView) mUpdateHeaderView->removeFromSuperview();
  // The banner's view lives in the root's view: it must not call back into a screen gone.
  closeFeedBanner();
}

std::string KORVA_NewsViewController::getNavTitle() { return KORVA_Text(KorvaText::KORVA_CAT_NEWS_STR); }
std::string KORVA_NewsViewController::getLeftTabName() {
  return KORVA_Text(KorvaText::KORVA_NEWS_UPDATES_STR);
}
std::string KORVA_NewsViewController::getRightTabName() {
  return KORVA_Text(KorvaText::KORVA_NEWS_INVITES_STR);
}

void KORVA_NewsViewController::viewDidLoad() {
  KORVA_TabsAndTableViewController::viewDidLoad();
  // Without a root delegate the mode counts as 0, so the content view keeps its full height.
  const int mode = mRootControllerDelegate ? mRootControllerDelegate->getKORVAUIMode() : 0;
  if (mContentView && (mode == 1 || (mode == 3 && KORVA_UniversalUtilities::isLandscape()))) {
    Rect f = mContentView->frame();
    f.height -= 58;
    mContentView->setFrame(f);
  }
  // The height without a banner, which rightTabPressed gives back to the table. In mode 2
  // resetViews replaces it with a measured one.
  if (mMainTableView) mainTableViewHeight = float(mMainTableView->frame().height);
  setEditBackTabState(0);
  setRightTabNumber(0);
  mMustResetInvitesBadgeCount = false;
  mNewsViewVisible = true;
  mNetworkOpInProgress = false;
  mReloadAvatarsTimer = nullptr;
  mMustShowLoadMoreButton = false;
  // A marker record with only its type set. updatesCell draws a record of this type as the
  // activity row, and openingView looks for the same type.
  mLoadMoreFeed = std::make_shared<KORVA_NewsFeed>();
  mLoadMoreFeed->mFeedType = kNewsFeedLoadMore;
}

void KORVA_NewsViewController::viewWillAppear(bool animated) {
  KORVA_TabsAndTableViewController::viewWillAppear(animated);
  resetFrames();
}

void KORVA_NewsViewController::viewDidUnload() {
  stopAvatarTimer();
  KORVA_TabsAndTableViewController::viewDidUnload();
}

// Clearing the pointer matters as much as stopping the timer, because scheduleAvatarReload does
// nothing while it is set.
void KORVA_NewsViewController::stopAvatarTimer() {
  if (mReloadAvatarsTimer) mReloadAvatarsTimer->invalidate();
  mReloadAvatarsTimer = nullptr;
}

void KORVA_NewsViewController::scrollToTopAtOnce() {
  mReloadingTable = false;
  // Row 0 of section 0 must exist before it can be scrolled to, and the table may be empty even
  // when a list is not.
  if (mMainTableView && mMainTableView->numberOfSections() > 0 &&
      mMainTableView->numberOfRowsInSection(0) > 0)
    mMainTableView->scrollToRowAtIndexPath({0, 0}, host::uikit::TableViewScrollPosition::Top, false);
}

void KORVA_NewsViewController::openingView() {
  KORVA_TabsAndTableViewController::openingView();
  mMustResetInvitesBadgeCount = false;
  mNewsViewVisible = true;
  setRightTabNumber(newsData().fetchNewsInvitesBadgeCount());
  if (mRightCounter) mRightCounter->hilightNumberCounter(false);
  if (mUpdatesList && !mUpdatesList->empty() && mCurrSelRow) {
    bool hasMarker = false;
    for (const auto& feed : *mUpdatesList) hasMarker |= feed && feed->mFeedType == kNewsFeedLoadMore;
    // Returns to the top if the selected row was within the last three of a list that has a
    // load-more marker. With 20 records, row 17 gives 3 and scrolls; row 16 gives 4 and stays.
    if (hasMarker && int(mUpdatesList->size()) - mCurrSelRow->row <= 3) scrollToTopAtOnce();
  }
  // closingView took the banner's view out of the root's view but kept the banner object, so it is
  // put back here, on the updates tab only. reloadData also folds the selected row.
  if (mFeedBanner && mFeedTab == 0) {
    if (mRootControllerDelegate) mRootControllerDelegate->addSubview(mFeedBanner->getView());
    reloadData();
    setFeedBannerFrame();
  }
  if (mUpdateHeaderView && mUpdateHeaderView->getStatus() == 2)
    dataSourceDidFinishLoadingNewDataUpdateFeeds(false);
  resetViews();
}

void KORVA_NewsViewController::resumingView() {
  if (mUpdatesList && !mUpdatesList->empty()) scrollToTopAtOnce();
  reloadData();
  reloadTableViewDataSource(true);
}

void KORVA_NewsViewController::closingView() {
  // The banner sits in the root's view, so it would stay on screen after this one closes unless
  // removed by hand.
  if (mFeedBanner && mFeedBanner->view()) mFeedBanner->view()->removeFromSuperview();
  KORVA_TabsAndTableViewController::closingView();
  specificClosing();
  if (mRootControllerDelegate) mRootControllerDelegate->resizeBGImage(0);
  mNewsViewVisible = false;
  // The badge check comes before the count is fetched, so the tab shows the number as the check
  // leaves it.
  checkResetInvitesBadgeCount();
  setRightTabNumber(newsData().fetchNewsInvitesBadgeCount());
  if (mRightCounter) mRightCounter->hilightNumberCounter(false);
}

void KORVA_NewsViewController::specificClosing() {
  KORVA_PopupMessageManager::getSharedInstance().closePopupMessage();
  removeDataManagerObservers();
}

// Observers are removed type by type, so a type newly observed by this screen needs its number in
// this list too.
void KORVA_NewsViewController::removeDataManagerObservers() {
  for (int type : {0, 3, 24, 25, 26, 28, 29})
    host::NotificationCenter::defaultCenter().removeObserver(
        this, KORVA_DataManager::getNotificationTypeAsString(type));
}

// The selection is cleared before the table reloads, because cells are chosen by comparing their
// row with mCurrSelRow. The old row survives one call as mPrevSelRow: with row 5 selected, the
// first call leaves previous 5 and a second leaves none.
void KORVA_NewsViewController::reloadData() {
  if (mCurrSelRow) {
    mPrevSelRow = mCurrSelRow;
    mCurrSelRow.reset();
  } else {
    mPrevSelRow.reset();
  }
  if (mMainTableView) mMainTableView->reloadData();
  resetViews();
}

// Fits background, content view, table and banner to the height of the rows. It acts in mode 2
// only; in other modes the frames stay as they are.
void KORVA_NewsViewController::resetViews() {
  if (!mRootControllerDelegate || mRootControllerDelegate->getKORVAUIMode() != 2 || !mMainTableView ||
      !mContentView)
    return;
  const float nav = mRootControllerDelegate->getNavBarHeight();
  // Layout has to run first, or contentSize could still describe the rows from before the reload.
  mMainTableView->layoutIfNeeded();
  float h = float(mMainTableView->contentSize().height);
  // The load-more row is left out of the measured height, so it does not enlarge the background.
  if (mustShowLoadMore()) h -= float(kRowHeight);
  mainTableViewHeight = h;
  const float top = float(mContentView->frame().y) + nav - 22;
  // The root may answer with another bottom edge than the one asked for, and everything below uses
  // the answer. With content y 0, bar 44 and rows 300, top is 22 and 322 is requested; an answer
  // of 400 makes the content 378 high and the view 356.
  const float b = mRootControllerDelegate->resizeBGImage(top + h);
  Rect c = mContentView->frame();
  c.height = b - top;
  mContentView->setFrame(c);
  mMainTableView->setFrame({c.x, 0, c.width, b - top});
  mainTableViewHeight = float(mMainTableView->frame().height);
  Rect v = view()->frame();
  v.height = b - nav;
  view()->setFrame(v);
  // The banner is placed in the root's coordinates, hence the added bar height. Only the table's
  // frame shrinks: from 378 with a banner of 50 it becomes 324, while mainTableViewHeight keeps
  // 378 so the full height can be restored.
  if (mFeedBanner && mFeedBanner->view()) {
    Rect banner = mFeedBanner->view()->frame();
    banner.x = v.x;
    banner.y = v.height - banner.height + nav + 10 - 2;
    mFeedBanner->view()->setFrame(banner);
    Rect t = mMainTableView->frame();
    t.height = mainTableViewHeight - banner.height - 4;
    mMainTableView->setFrame(t);
  }
}

void KORVA_NewsViewController::leftTabPressed() {
  KORVA_TabsAndTableViewController::leftTabPressed();
  // The tab must change before reloadData, since the row count and the cells are picked by it.
  mFeedTab = 0;
  checkResetInvitesBadgeCount();
  setRightTabNumber(newsData().fetchNewsInvitesBadgeCount());
  if (mRightCounter) mRightCounter->hilightNumberCounter(false);
  // A null list means not loaded yet and gives no rows until new data arrives. The page position
  // is reset along with it, so that paging does not continue from the dropped list.
  mUpdatesList.reset();
  newsData().resetNewsfeedsCurrentPage();
  mMustShowLoadMoreButton = false;
  reloadData();
  reloadTableViewDataSource(true);
  if (mUpdateHeaderView) mUpdateHeaderView->setMLastUpdateDate(host::clock().wallMs());
}

void KORVA_NewsViewController::rightTabPressed() {
  KORVA_TabsAndTableViewController::rightTabPressed();
  // This must run while mFeedTab is still 0 and the banner still exists; after the next lines the
  // condition could no longer tell that the table had been shortened.
  if (mFeedTab == 0 && mFeedBanner) setTableHeight(mainTableViewHeight);
  mFeedTab = 1;
  // Raised while the invites are open; leftTabPressed and closingView call
  // checkResetInvitesBadgeCount when the user leaves them.
  mMustResetInvitesBadgeCount = true;
  closeFeedBanner();
  if (mRightCounter) mRightCounter->hilightNumberCounter(true);
  mInvitesList.reset();
  mMustShowLoadMoreButton = false;
  reloadData();
  reloadTableViewDataSource(true);
  if (mUpdateHeaderView) mUpdateHeaderView->setMLastUpdateDate(host::clock().wallMs());
}

// --- table ---

int KORVA_NewsViewController::numberOfRowsInSection(host::uikit::TableView&, int) {
  if (mFeedTab == 0) return mUpdatesList ? int(mUpdatesList->size()) : 0;
  if (mFeedTab == 1) {
    if (!mInvitesList) return 0;
    // A loaded but empty list still has one row, the "no invites" message; a null list, not loaded
    // yet, has none.
    return mInvitesList->empty() ? 1 : int(mInvitesList->size());
  }
  return 0;
}

// Opens the tapped row and folds the one open before, by reloading both. With row 5 open, a tap on
// 2 reloads 2 and 5. A tap on the open row changes nothing, and the "no invites" row cannot be
// opened.
void KORVA_NewsViewController::didSelectRowAtIndexPath(host::uikit::TableView& table, IndexPath path) {
  table.deselectRowAtIndexPath(path, false);
  if (mFeedTab == 1 && mInvitesList && mInvitesList->empty()) return;
  if (mCurrSelRow && mCurrSelRow->row == path.row) return;
  mPrevSelRow = mCurrSelRow;
  mCurrSelRow = path;
  std::vector<IndexPath> rows{path};
  // The earlier row may no longer exist if the list has become shorter, and reloading a missing
  // row must be avoided.
  if (mPrevSelRow && table.contains(*mPrevSelRow)) rows.push_back(*mPrevSelRow);
  table.reloadRowsAtIndexPaths(rows, host::uikit::TableViewRowAnimation::None);
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_NewsViewController::cellForRowAtIndexPath(
    host::uikit::TableView& table, IndexPath path) {
  const bool selected = mCurrSelRow && mCurrSelRow->row == path.row;
  return mFeedTab == 0 ? updatesCell(table, path, selected) : invitesCell(table, path, selected);
}

// Builds the cell for an updates record, or returns null when the row has no record. Load-more and
// banner rows return early, without an index path or delegate; the other kinds get both at the
// end.
std::shared_ptr<host::uikit::TableViewCell> KORVA_NewsViewController::updatesCell(
    host::uikit::TableView& table, IndexPath path, bool selected) {
  if (!mUpdatesList || path.row < 0 || path.row >= int(mUpdatesList->size()) || !(*mUpdatesList)[path.row])
    return nullptr;
  const KORVA_NewsFeed& feed = *(*mUpdatesList)[path.row];
  const int kind = feed.mFeedType;
  std::shared_ptr<KORVA_TableViewCell> cell;
  if (kind == kNewsFeedLoadMore) {
    if (auto reused = table.dequeueReusableCellWithIdentifier("CellLoadMoreFeed")) return reused;
    for (const auto& v : KORVA_LoadNib("KORVA_LoadMoreView", this))
      if (auto more = std::dynamic_pointer_cast<KORVA_LoadMoreView>(v)) {
        more->initialize();
        more->toggleActivityView(true);
        return more;
      }
    return nullptr;
  }
  if (kind == 2) {
    if (auto reused = table.dequeueReusableCellWithIdentifier("CellBannerFeed")) return reused;
    return KORVA_TableViewCell::createCell<KORVA_FeedBannerCell>();
  }
  const Owner owner = ownerOf(feed);
  // Unselected, this kind falls through to the compact row at the end, as do achievements, scores
  // and gameplay items.
  if (kind == 3 && selected) {
    auto c = dequeueOrMake<KORVA_FRAFeedCell>(table, "CellFRAFeed");
    if (!c) return nullptr;
    c->setUserName(owner.name());
    c->setMessage(feed.mMessage.value_or(""));
    cell = c;
  } else if (kind == kNewsFeedPromotion) {
    auto c =
        dequeueOrMake<KORVA_NewsFeedPromotionCell>(table, KORVA_NewsFeedPromotionCell::getIBIdentifier());
    if (!c) return nullptr;
    c->setTitle(feed.mTitle.value_or(""));
    if (c->mDescriptionLblView) c->mDescriptionLblView->setText(feed.mMessage.value_or(""));
    if (feed.mPictureLink) c->setIconUrl(*feed.mPictureLink);
    c->setButtonState(1);
    cell = c;
  } else if ((kind == kNewsFeedAchievement || kind == kNewsFeedScore || kind == kNewsFeedGameplay) &&
             selected) {
    std::shared_ptr<KORVA_NewsFeedGameCell> c;
    if (kind == kNewsFeedAchievement)
      c = dequeueOrMake<KORVA_NewsFeedAchievementCell>(table,
                                                       KORVA_NewsFeedAchievementCell::getIBIdentifier());
    else if (kind == kNewsFeedScore)
      c = dequeueOrMake<KORVA_NewsFeedScoreCell>(table, KORVA_NewsFeedScoreCell::getIBIdentifier());
    else
      c = dequeueOrMake<KORVA_NewsFeedGameplayCell>(table, KORVA_NewsFeedGameplayCell::getIBIdentifier());
    if (!c) return nullptr;
    c->setTitle(owner.name());
    // In game rows the description label carries the creation time, not the record's message.
    if (c->mDescriptionLblView) c->mDescriptionLblView->setText(feed.mCreatedTime.value_or(""));
    c->setButtonState(gameButtonState(feed));
    cell = c;
  } else if (kind == kNewsFeedInfo || kind == kNewsFeedOther) {
    auto c = dequeueOrMake<KORVA_NewsFeedInfoCell>(table, KORVA_NewsFeedInfoCell::getIBIdentifier());
    if (!c) return nullptr;
    if (owner.user)
      c->setTitle(owner.name());
    else if (feed.mTitle)
      c->setTitle(*feed.mTitle);
    c->setDescText(feed.mMessage.value_or(""));
    if (c->mDateView) c->mDateView->setText(feed.mCreatedTime.value_or(""));
    if (owner.picture) c->setIconUrl(*owner.picture);
    cell = c;
  } else if (kind == kNewsFeedNews) {
    auto c = dequeueOrMake<KORVA_NewsFeedNewsCell>(table, KORVA_NewsFeedNewsCell::getIBIdentifier());
    if (!c) return nullptr;
    c->setTitle(feed.mTitle.value_or(""));
    if (c->mDescriptionLblView) c->mDescriptionLblView->setText(feed.mMessage.value_or(""));
    if (c->mDateView) c->mDateView->setText(feed.mCreatedTime.value_or(""));
    if (feed.mPictureLink) c->setIconUrl(*feed.mPictureLink);
    cell = c;
  } else {
    auto c = dequeueOrMake<KORVA_NewsFeedCell>(table, "CellNewsFeed");
    if (!c) return nullptr;
    c->setDesc(feed.mMessage.value_or(""));
    c->setTime(feed.mCreatedTime.value_or(""));
    if (owner.picture) c->setIconUrl(*owner.picture);
    // Kind 4 shows the record's own title and a get-it button, where the other compact rows show
    // the owner's name and the arrow.
    if (kind == 4) {
      c->setName(feed.mTitle.value_or(""));
      c->showGetIt();
    } else {
      c->setName(owner.name());
      c->setMoreButton(true);
    }
    cell = c;
  }
  // Set on reused cells too, because a recycled cell still holds the path of the row it served
  // before.
  cell->mIndexPath = path;
  cell->mDelegate = this;
  return cell;
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_NewsViewController::invitesCell(
    host::uikit::TableView& table, IndexPath path, bool selected) {
  if (mInvitesList && mInvitesList->empty()) {
    auto c = dequeueOrMake<KORVA_FriendsBlankCell>(table, "CellFriendsBlank");
    if (!c) return nullptr;
    c->hideGoButton();
    if (c->mNameLblView) c->mNameLblView->setHidden(true);
    if (c->mNameLongLblView) {
      c->mNameLongLblView->setHidden(false);
      c->mNameLongLblView->setText(KORVA_Text(KorvaText::KORVA_NEWS_NO_INVITES_STR));
    }
    if (c->mDescriptionLblView)
      c->mDescriptionLblView->setText(KORVA_Text(KorvaText::KORVA_NEWS_NO_INVITES_DESCRIPTION_STR));
    if (c->mImageView) c->mImageView->setImage(host::cg::loadNamedImage("no_invites_icon.png"));
    c->mDelegate = this;
    return c;
  }
  // An empty record stands in when the list is null or the row has no record, so the code below
  // can read its fields without further tests. updatesCell returns null in that case instead.
  static const KORVA_NewsFeed kNoRecord;
  const KORVA_NewsFeed& feed =
      mInvitesList && path.row >= 0 && path.row < int(mInvitesList->size()) && (*mInvitesList)[path.row]
          ? *(*mInvitesList)[path.row]
          : kNoRecord;
  const int kind = feed.mFeedType;
  std::shared_ptr<KORVA_TableViewCell> cell;
  if (kind == kNewsFeedChallenge && selected) {
    auto c = dequeueOrMake<KORVA_FriendChallengeAcceptCell>(table, "CellFriendChallengeCell");
    if (!c) return nullptr;
    c->setUserName(ownerOf(feed).name());
    c->setMessage(feed.mCreatedTime.value_or(""));
    const int sell = number(feed.mSellId), product = number(feed.mProductId);
    // The get-it button is hidden if either test holds: the ownership value is 2, or the challenge
    // is for the game now running.
    const bool owned = GetCurrentSocialUserForUI().ownsSellId(sell) == 2 || IsCurrentGameForUI(sell, product);
    c->showGetIt(!owned);
    cell = c;
  } else if (kind == kNewsFeedFriendRequest && selected) {
    auto c = dequeueOrMake<KORVA_FriendReqAcceptCell>(table, "CellFriendReqAcceptCell");
    if (!c) return nullptr;
    // Friend requests take the name from the record itself, not from the cached owner that other
    // rows use.
    c->setUserName(feed.mUserName.value_or(""));
    c->setMessage(KORVA_Text(KorvaText::KORVA_NEWS_FRIEND_REQUEST_STR));
    cell = c;
  } else if (kind == kNewsFeedFriendRequest) {
    auto c = dequeueOrMake<KORVA_FriendRequestCell>(table, "CellFriendRequest");
    if (!c) return nullptr;
    c->setName(feed.mUserName.value_or(""));
    c->setDesc(feed.mMessage.value_or(""));
    const std::optional<SocialUser> sender = newsData().getUserImmediateByVelmarId(feed.mVelmarId);
    // The picture is tried in order: the sender's fetched avatar, the record's link, then the
    // default icon with a later reload. The default is set explicitly because a reused cell may
    // still show someone else's picture.
    if (sender && sender->isAvatarFetched() && sender->avatar->imageUrl) {
      c->setIconUrl(*sender->avatar->imageUrl);
    } else if (feed.mPictureLink) {
      c->setIconUrl(*feed.mPictureLink);
    } else {
      QRLNLog(
          "No avatar loaded, setting to default and creating timer to reload after "
          "RELOAD_AVATARS_TIME_INTERVAL=" +
          std::to_string(kReloadAvatarsSeconds) + " seconds");
      c->setIconDefault();
      scheduleAvatarReload();
    }
    c->setTime(feed.mCreatedTime.value_or(""));
    cell = c;
  } else {
    // Challenges that are not selected end up here too, together with all types not handled above.
    auto c = dequeueOrMake<KORVA_NewsFeedCell>(table, "CellNewsFeed");
    if (!c) return nullptr;
    const Owner owner = ownerOf(feed);
    c->setName(owner.name());
    c->setDesc(feed.mMessage.value_or(""));
    if (owner.picture) c->setIconUrl(*owner.picture);
    c->setTime(feed.mCreatedTime.value_or(""));
    c->setMoreButton(true);
    cell = c;
  }
  cell->mIndexPath = path;
  cell->mDelegate = this;
  return cell;
}

// One timer serves all rows waiting for a picture: while the pointer is set, further calls return
// at once, so it must be cleared before another reload can be scheduled.
void KORVA_NewsViewController::scheduleAvatarReload() {
  if (mReloadAvatarsTimer) return;
  // The timer holds only a weak reference, so it neither keeps the screen alive nor calls into one
  // already destroyed. The cast back is valid because the pointer was taken from this object.
  std::weak_ptr<host::uikit::ViewController> weak = weak_from_this();
  mReloadAvatarsTimer = host::RunLoop::main().scheduleTimer(
      std::chrono::seconds(kReloadAvatarsSeconds), false, [weak](host::Timer&) {
        if (auto screen = weak.lock()) static_cast<KORVA_NewsViewController&>(*screen).updateAvatars();
      });
}
