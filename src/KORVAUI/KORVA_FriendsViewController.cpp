/*
 * Runs a friends screen with two tabs that share one table. Tab 0 lists friends and sent invites;
 * tab 1 lays the network choice over the hidden table until a search finds someone, then the table
 * shows the results. mCurrentTab and mSearchState decide which of these is on screen, so they are
 * set before reloadData. Each request registers a handler for a numbered notification type before
 * it asks the data manager; the handler closes the loading message, stores or reports the answer
 * and unregisters. Friend lists are gathered in mMyFriendsLoading and copied to mMyFriends once
 * they may be shown.
 */
#include "KORVAUI/KORVA_FriendsViewController.h"

#include <algorithm>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/ServiceRecords.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_FriendAddInviteCell.h"
#include "KORVAUI/KORVA_FriendSectionHeaderCell.h"
#include "KORVAUI/KORVA_SharedCells.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/Composers.h"

using host::uikit::IndexPath;
using host::uikit::Rect;

namespace {

KORVA_DataManager& friendsData() { return KORVA_DataManager::getSharedInstance(); }
KORVA_PopupMessageManager& friendsPopups() { return KORVA_PopupMessageManager::getSharedInstance(); }

// A list that was not loaded and one that was loaded without entries count the same here. Where
// the difference matters, the optional itself is tested, as in handleMyFriendsRetrieved.
bool isEmptyList(const KORVA_FriendsViewController::UserList& list) { return !list || list->empty(); }

// The pointer form of any_cast gives null for another type instead of throwing, so an unexpected
// payload turns into nullopt. The value is copied out of the std::any.
template <class T>
std::optional<T> anyAs(const std::any& value) {
  if (const T* v = std::any_cast<T>(&value)) return *v;
  return std::nullopt;
}

// A data-manager result that is a yes/no text ("1" yes).
bool resultIsYes(const host::Notification& n, const std::string& function) {
  // A missing object and any text other than exactly "1" both count as no, so callers need no
  // separate check for a failed request.
  const std::string* text = n.objectFor<std::string>(function);
  return text && *text == "1";
}

std::string lastLoginText(const SocialUser& user) {
  // lastLogin is multiplied by 1000 and cut to a whole number: 12.3456 becomes 12345. Without a
  // login time nullopt is passed on, and the data manager chooses the wording.
  std::optional<int64_t> ms;
  if (user.lastLogin) ms = int64_t(*user.lastLogin * 1000);
  return KORVA_Text(KorvaText::KORVA_FRIENDS_LAST_LOGIN_STR) + " " + friendsData().getLastLoginString(ms);
}

// Looks for a recycled cell first. One of another class under the same identifier fails the cast
// and is replaced by a new cell. A caller that passes reused learns whether the cell may still
// carry the settings of an earlier row and has to be reset.
template <class Cell>
std::shared_ptr<Cell> dequeueOrCreate(host::uikit::TableView& table, const std::string& identifier,
                                      bool* reused = nullptr) {
  auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (reused) *reused = cell != nullptr;
  if (!cell) cell = KORVA_TableViewCell::createCell<Cell>();
  return cell;
}

}  // namespace

// The notification handlers and the network view's mDelegate hold plain pointers to this object,
// so both ties are cut here; the network view is shared and could live longer than this screen.
KORVA_FriendsViewController::~KORVA_FriendsViewController() {
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
  if (mNetworkView && mNetworkView->view()) mNetworkView->view()->removeFromSuperview();
  if (mNetworkView) mNetworkView->mDelegate = nullptr;
}

// Works only while a shared_ptr owns this object, so it must not be called from the constructor or
// the destructor. The Gmail form is given its pointer to the screen this way.
std::shared_ptr<KORVA_FriendsViewController> KORVA_FriendsViewController::self() {
  return std::static_pointer_cast<KORVA_FriendsViewController>(shared_from_this());
}

// --- observing the data manager ---

void KORVA_FriendsViewController::observe(
    int type, void (KORVA_FriendsViewController::*handler)(const host::Notification&)) {
  // The lambda captures a plain this pointer and is valid only as long as the registration is
  // removed before the object goes.
  observe(type, [this, handler](const host::Notification& n) { (this->*handler)(n); });
}

// A second call for the same type replaces the first handler. This matters for type 20, which
// serves both the invitation texts and the permission texts: the handler registered last receives
// the next answer.
void KORVA_FriendsViewController::observe(int type, std::function<void(const host::Notification&)> handler) {
  auto& center = host::NotificationCenter::defaultCenter();
  const std::string name = KORVA_DataManager::getNotificationTypeAsString(type);
  center.removeObserver(this, name);  // one registration per type
  center.addNotificationObserver(this, name, std::move(handler));
}

void KORVA_FriendsViewController::stopObserving(int type) {
  host::NotificationCenter::defaultCenter().removeObserver(
      this, KORVA_DataManager::getNotificationTypeAsString(type));
}

// Used when the screen closes or a search is cancelled, so that late answers of these types find
// no handler. Types 8, 23, 31 and 40 are not in the list; their own handlers drop them once the
// answer has come.
void KORVA_FriendsViewController::removeDataManagerObservers() {
  for (int type : {7, 20, 34, 6, 18, 22}) stopObserving(type);
}

bool KORVA_FriendsViewController::signedIn() const { return friendsData().isUserLoggedIn(); }

// Takes KorvaText keys, not finished texts; both are looked up here, under the common error title.
void KORVA_FriendsViewController::showError(int messageKey, int buttonKey) {
  friendsPopups().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR),
                                        KORVA_Text(messageKey), this, KORVA_Text(buttonKey), std::nullopt, 1);
}

// --- screen hooks ---

std::string KORVA_FriendsViewController::getNavTitle() {
  return KORVA_Text(KorvaText::KORVA_CAT_FRIENDS_STR);
}
std::string KORVA_FriendsViewController::getLeftTabName() {
  return KORVA_Text(KorvaText::KORVA_FRIENDS_MY_FRIENDS_TAB_STR);
}
std::string KORVA_FriendsViewController::getRightTabName() {
  return KORVA_Text(KorvaText::KORVA_FRIENDS_ADD_FRIENDS_TAB_STR);
}

void KORVA_FriendsViewController::viewDidLoad() {
  KORVA_TabsAndTableViewController::viewDidLoad();
  mSectionIsCollapsed.fill(false);
  mSearchState = 0;
  mIsSearchingFriends = false;
  mNetworkView = std::make_shared<KORVA_FriendsNetworkSelectionTableView>();
  // The network view is built once and kept for the life of the screen. loadSearchView and
  // unloadSearchView only put its view in and take it out again, so its state survives a change of
  // tab.
  mNetworkView->getView();
  mNetworkView->initialize();
  mNetworkView->mDelegate = this;
  if (mContentView && mNetworkView->view())
    mNetworkView->view()->setFrame(
        {0, 0, mContentView->frame().width, mMainTableView ? mMainTableView->frame().height : 0});
  const int mode = mRootControllerDelegate ? mRootControllerDelegate->getKORVAUIMode() : 0;
  // Shortens relative to the present frame, so running it twice on one view would take the height
  // off twice. resetFrames, in contrast, sets fixed frames and can be repeated.
  auto shorten = [](const std::shared_ptr<host::uikit::View>& v, double by) {
    if (!v) return;
    Rect f = v->frame();
    f.height -= by;
    v->setFrame(f);
  };
  if (mode == 1 || (mode == 3 && KORVA_UniversalUtilities::isLandscape())) {
    shorten(mNetworkView->view(), 58);
    shorten(mContentView, 58);
  } else {
    shorten(mMainTableView, 10);
  }
  setRightTabNumber(0);
}

void KORVA_FriendsViewController::viewWillAppear(bool animated) {
  KORVA_TabsAndTableViewController::viewWillAppear(animated);
  // The network view is placed as a plain subview, so its controller hears of the appearance
  // through this call.
  if (mNetworkView) mNetworkView->viewWillAppear(animated);
  resetFrames();
  dataSourceDidFinishLoadingNewData();
}

void KORVA_FriendsViewController::resumingView() {
  // Redraws what is already there first, then asks for fresh data. On the add-friends tab the
  // second call repeats a search whose results are showing and makes no request while the network
  // choice is up.
  reloadData();
  reloadTableViewDataSource(true);
}

void KORVA_FriendsViewController::orientationChanged() {
  KORVA_TabsAndTableViewController::orientationChanged();
  resetFrames();
}

void KORVA_FriendsViewController::resetFrames() {
  const int mode = mRootControllerDelegate ? mRootControllerDelegate->getKORVAUIMode() : 0;
  const bool tall = KORVA_UniversalUtilities::isTallDisplay();
  const bool landscape = KORVA_UniversalUtilities::isLandscape();
  // Other modes keep the frames they got in viewDidLoad or, for mode 2, in reloadData.
  if (!(mode == 3 || (mode == 0 && tall))) return;
  // The extra height of a tall display is left out for mode 3 in landscape, whose fixed frames
  // follow below. With a delta of 88, the content would be 354 + 88 = 442 high and the table 339 +
  // 88 = 427.
  const double d = tall && !(mode == 3 && landscape) ? KORVA_UniversalUtilities::getTallDisplayHeightDelta() : 0;
  Rect content{0, 53, 320, 354 + d}, table{0, 0, 320, 339 + d}, network{0, 0, 320, 339 + d};
  if (mode == 3 && landscape) {
    content = {0, 53, 320, 296};
    table = {0, 0, 320, 291};
    network = {0, 0, 320, 281};
  }
  if (mContentView) mContentView->setFrame(content);
  if (mMainTableView) mMainTableView->setFrame(table);
  if (mNetworkView && mNetworkView->view()) mNetworkView->view()->setFrame(network);
}

void KORVA_FriendsViewController::closingView() {
  KORVA_TabsAndTableViewController::closingView();
  friendsPopups().closePopupMessage();
  // Both branches return to the network choice, so the screen does not reopen on old results. A
  // search still running also has its error pop-up and the Gmail form closed, and the cleared flag
  // makes handleSearchResultsRetrieved ignore an answer that comes later.
  if (mIsSearchingFriends) {
    friendsPopups().closePopupErrorMessage();
    if (mRootControllerDelegate) mRootControllerDelegate->closeGmailLoginView();
    rightTabPressed();
    mIsSearchingFriends = false;
  } else if (mCurrentTab == 1 && mSearchState == 1) {
    rightTabPressed();
  }
  removeDataManagerObservers();
  // Comes last because rightTabPressed calls reloadData, which in mode 2 sets the background
  // height itself.
  if (mRootControllerDelegate) mRootControllerDelegate->resizeBGImage(0);
}

void KORVA_FriendsViewController::reloadData() {
  // The selection is a section and row position, which may mean another friend once the lists have
  // changed, so a full reload closes the action row.
  mCurrSelRow.reset();
  if (mMainTableView) mMainTableView->reloadData();
  if (!mRootControllerDelegate || mRootControllerDelegate->getKORVAUIMode() != 2 || !mContentView ||
      !mMainTableView)
    return;
  // From here on only mode 2 is handled, where the background grows or shrinks with the content. n
  // is the navigation bar's height and h the height that resizeBGImage grants.
  const float n = mRootControllerDelegate->getNavBarHeight();
  float h = 0;
  if (mCurrentTab == 0 || mSearchState == 1) {
    // The table must lay out its new rows first, or contentSize would still describe the old ones.
    mMainTableView->layoutIfNeeded();
    const float top = n + float(mContentView->frame().y);
    h = mRootControllerDelegate->resizeBGImage(float(mMainTableView->contentSize().height) + top);
    Rect c = mContentView->frame();
    // Example: with a bar of 44 and the content at y 53, top is 97. A table content of 300 asks
    // for 397; if that is granted, content view and table become 397 - 97 + 22 = 322 high, and the
    // outer view below 397 - 44 = 353.
    c.height = h - top + 22;
    mContentView->setFrame(c);
    mMainTableView->setFrame({c.x, 0, c.width, h - top + 22});
  } else if (mNetworkView && mNetworkView->view()) {
    h = mRootControllerDelegate->resizeBGImage(float(mNetworkView->view()->frame().height));
    Rect f = mNetworkView->view()->frame();
    f.height = h - 58 - n + 22;
    mNetworkView->view()->setFrame(f);
  }
  Rect v = view()->frame();
  v.height = h - n;
  view()->setFrame(v);
}

void KORVA_FriendsViewController::resetInfoForPrivacy() {
  if (mNetworkView) mNetworkView->resetInfoForPrivacy();
}

void KORVA_FriendsViewController::editBackTabPressed() {
  friendsPopups().closePopupErrorMessage();
  // Leaves the search results by the same path as a tap on the add-friends tab: the results are
  // cleared and the network choice returns.
  rightTabPressed();
}

// --- tabs ---

void KORVA_FriendsViewController::leftTabPressed() {
  KORVA_TabsAndTableViewController::leftTabPressed();
  // Without a signed-in user neither the lists nor mCurrentTab change; the sign-in prompt is shown
  // instead. The typed search data is wiped in both cases.
  if (signedIn()) {
    gmailLoginCancelSelected();
    setEditBackTabState(0);
    // In state 0 the network choice covers the hidden table, so the table has to be brought back;
    // after a successful search it is already showing. The test must come before mSearchState is
    // reset below.
    if (mSearchState == 0) unloadSearchView();
    clearData();
    mCurrentTab = 0;
    mSearchState = 0;
    reloadData();
    if (mUpdateHeaderView) mUpdateHeaderView->setMLastUpdateDate(host::nowWallMs());
    showReloadAnimation();
    // Runs after mCurrentTab is set to 0, because the fetch chooses between friends and search by
    // that value.
    reloadTableViewDataSource(true);
  } else if (mRootControllerDelegate) {
    mRootControllerDelegate->showPopupRequiredSignIn();
  }
  resetInfoForPrivacy();
}

void KORVA_FriendsViewController::rightTabPressed() {
  // Needs no signed-in user; addFriend and inviteFriend ask for that later. It also serves as the
  // common way back to an empty network choice, for closing the screen, the back tab and the error
  // pop-up's buttons.
  KORVA_TabsAndTableViewController::rightTabPressed();
  setEditBackTabState(0);
  dataSourceDidFinishLoadingNewData();
  mCurrentTab = 1;
  clearData();
  loadSearchView();
  reloadData();
}

void KORVA_FriendsViewController::loadSearchView() {
  if (mMainTableView) mMainTableView->setHidden(true);
  // In mode 2 reloadData fits the content view to the table's rows, so its fixed frame is restored
  // before the network view goes in.
  if (mRootControllerDelegate && mRootControllerDelegate->getKORVAUIMode() == 2 && mContentView)
    mContentView->setFrame({0, 53, 320, 354});
  if (mContentView && mNetworkView && mNetworkView->view()) mContentView->addSubview(mNetworkView->view());
  mSearchState = 0;
}

void KORVA_FriendsViewController::unloadSearchView() {
  if (mMainTableView) mMainTableView->setHidden(false);
  if (mNetworkView && mNetworkView->view()) mNetworkView->view()->removeFromSuperview();
}

void KORVA_FriendsViewController::clearData() {
  // The friend lists become absent, not empty. handleMyFriendsRetrieved relies on this to tell
  // whether something is already on screen and whether sent invites were published.
  for (auto& list : mMyFriends) list.reset();
  // Takes away the notice that nobody was found. A search handler must therefore call clearData
  // before it shows a new notice or stores new results.
  if (mNetworkView) mNetworkView->resetTableView();
  for (auto& list : mSearchResults) list.clear();
}

void KORVA_FriendsViewController::reloadTableViewDataSource(bool showLoading) {
  // A repeated search brings its own loading message in goToSearchResult, so this one is kept to
  // the friends tab.
  if (showLoading && mCurrentTab != 1 && mSearchState != 1)
    friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR), this);
  if (mCurrentTab == 0) {
    // Gives each load one new chance to ask for the last logins.
    mSecondFetchDone = false;
    // The friends and the sent invites are asked for side by side, and their answers may come in
    // either order; each handler checks what the other has already left in mMyFriendsLoading.
    observe(6, &KORVA_FriendsViewController::handleMyFriendsRetrieved);
    friendsData().fetchMyFriendsBatch();
    observe(8, &KORVA_FriendsViewController::handleSentInvitesRetrieved);
    friendsData().fetchSentInvites();
  } else if (mSearchState == 1) {
    // The password is not kept: a Gmail search is repeated through its form.
    if (mSearchNetwork == 3) {
      mSearchState = 0;
      if (mRootControllerDelegate) mRootControllerDelegate->showGmailLoginView(self());
    } else {
      // A search that had no parameters was stored as JSON null and is repeated with null.
      goToSearchResult(mPreviousSearchParameters.value_or(nlohmann::json()));
    }
  }
  // Without this, sent invites that arrive first would be published together with the friends of
  // the previous load.
  for (auto& list : mMyFriendsLoading) list.reset();
}

// --- the friend lists ---

void KORVA_FriendsViewController::handleMyFriendsRetrieved(const host::Notification& n) {
  KORVA_DataDictionary result;
  if (const auto* dict = n.objectFor<KORVA_DataDictionary>("fetchMyFriends")) result = *dict;
  // One of the two keys is enough for success. A list that is present but empty means the player
  // has no such friends; only the lack of both keys counts as a failed fetch.
  if (!result.count("resultHas") && !result.count("resultDontHave")) {
    // A failed list ends the wait; the player hears of it unless the lists already show.
    stopObserving(6);
    synchingDone();
    friendsPopups().closePopupMessage();
    if (!mMyFriends[0] && !mMyFriends[1]) friendsPopups().showPopupErrorMessage(1);
    return;
  }
  auto list = [&](const char* key) -> UserList {
    auto it = result.find(key);
    return it == result.end() ? std::nullopt : anyAs<std::vector<SocialUser>>(it->second);
  };
  mMyFriendsLoading[0] = list("resultHas");
  mMyFriendsLoading[1] = list("resultDontHave");
  bool secondFetch = false;
  for (int i : {0, 1})
    if (mMyFriendsLoading[i])
      for (const SocialUser& user : *mMyFriendsLoading[i]) secondFetch |= !user.isLastLoginFetched();
  // Sent invites that have not arrived yet count as empty here, so this can be true before the
  // whole answer is known.
  const bool allEmpty = isEmptyList(mMyFriendsLoading[0]) && isEmptyList(mMyFriendsLoading[1]) &&
                        isEmptyList(mMyFriendsLoading[2]);
  // The flag is decided here only when sent invites have been published before; otherwise that is
  // left to handleSentInvitesRetrieved.
  if (mMyFriends[2]) mEmptyFriendsList = allEmpty;
  mSectionIsCollapsed.fill(false);
  // Section 5 holds the rows of the sent invites. They start folded away under their header, while
  // both friend lists start open.
  mSectionIsCollapsed[5] = true;
  // Example: both friend lists come back empty while the invites are still on their way, and
  // mEmptyFriendsList is still false. Nothing is published and the loading message stays, so the
  // player does not see a "no friends" row that the invites may contradict a moment later.
  if (!(allEmpty && !mEmptyFriendsList)) {
    mMyFriends = mMyFriendsLoading;
    reloadData();
    synchingDone();
    friendsPopups().closePopupMessage();
  }
  // Must come before the second fetch registers for type 6 again, or it would remove that new
  // registration.
  stopObserving(6);
  // The last logins come with a second fetch; once per load, so a server that never
  // sends them is not asked forever.
  if (secondFetch && !mSecondFetchDone) {
    mSecondFetchDone = true;
    // The second answer passes through this same handler and replaces the lists, now with the last
    // logins; mSecondFetchDone prevents a third request.
    observe(6, &KORVA_FriendsViewController::handleMyFriendsRetrieved);
    friendsData().fetchMyFriends();
  }
}

void KORVA_FriendsViewController::handleSentInvitesRetrieved(const host::Notification& n) {
  const auto* sent = n.objectFor<std::vector<SocialUser>>("fetchSentInvites");
  mMyFriendsLoading[2] = sent ? UserList(*sent) : std::nullopt;
  // If no friend list has arrived yet, the invites just wait in mMyFriendsLoading[2], and
  // handleMyFriendsRetrieved takes them along when it publishes.
  if (mMyFriendsLoading[0] || mMyFriendsLoading[1]) {
    mEmptyFriendsList = isEmptyList(mMyFriendsLoading[0]) && isEmptyList(mMyFriendsLoading[1]) &&
                        isEmptyList(mMyFriendsLoading[2]);
    mMyFriends = mMyFriendsLoading;
    reloadData();
    synchingDone();
    friendsPopups().closePopupMessage();
  }
  stopObserving(8);
}

// --- table ---

int KORVA_FriendsViewController::numberOfSectionsInTableView(host::uikit::TableView&) {
  // Every list takes two sections, an even one for its header and the odd one after it for its
  // rows: three friend lists make 6, two result lists make 4. A player without friends gets one
  // section with a single row.
  if (mCurrentTab == 0) return mEmptyFriendsList ? 1 : 6;
  return 4;
}

int KORVA_FriendsViewController::numberOfRowsInSection(host::uikit::TableView&, int section) {
  if (mCurrentTab == 0) {
    if (mEmptyFriendsList) return 1;
    if (section < 0 || section > 5) return 0;
    // Section / 2 picks the list: section 3 holds the rows of list 1, section 4 is the header of
    // list 2. A list without entries has no header either, and the folded flag is kept under the
    // odd row section.
    const UserList& list = mMyFriends[section / 2];
    const int size = list ? int(list->size()) : 0;
    if (section % 2 == 0) return size > 0 ? 1 : 0;
    return mSectionIsCollapsed[section] ? 0 : size;
  }
  if (section < 0 || section > 3) return 0;
  const int size = int(mSearchResults[section / 2].size());
  if (section % 2 == 0) return size > 0 ? 1 : 0;
  return mSectionIsCollapsed[section] ? 0 : size;
}

double KORVA_FriendsViewController::heightForRowAtIndexPath(host::uikit::TableView&, IndexPath path) {
  // didSelectRowAtIndexPath computes with the same 30 and 65 when it decides whether to scroll, so
  // the numbers have to change together.
  return path.section % 2 == 0 ? 30 : 65;
}

// Returns null for header sections and for positions outside the list, which a cell can still
// report after its list has changed. The pointer leads into mMyFriends and ends with the next load
// or clearData, so callers copy the user before they start something that may replace the lists.
const SocialUser* KORVA_FriendsViewController::friendAt(IndexPath path) const {
  if (path.section < 0 || path.section > 5 || path.section % 2 == 0 || path.row < 0) return nullptr;
  const UserList& list = mMyFriends[path.section / 2];
  if (!list || path.row >= int(list->size())) return nullptr;
  return &(*list)[path.row];
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_FriendsViewController::cellForRowAtIndexPath(
    host::uikit::TableView& table, IndexPath path) {
  std::shared_ptr<KORVA_TableViewCell> cell;
  if (mCurrentTab == 0 && mEmptyFriendsList) {
    auto blank = dequeueOrCreate<KORVA_FriendsBlankCell>(table, "CellFriendsBlank");
    if (!blank) return nullptr;
    if (blank->mGoBtnView) {
      blank->mGoBtnView->setHidden(false);
      blank->mGoBtnView->setTitle(KORVA_Text(KorvaText::KORVA_FRIENDS_GO_STR));
    }
    if (blank->mNameLblView)
      blank->mNameLblView->setText(KORVA_Text(KorvaText::KORVA_FRIENDS_NO_FRIENDS_TITLE_STR));
    if (blank->mNameLongLblView) blank->mNameLongLblView->setHidden(true);
    if (blank->mDescriptionLblView)
      blank->mDescriptionLblView->setText(KORVA_Text(KorvaText::KORVA_FRIENDS_NO_FRIENDS_DESCRIPTION_STR));
    if (blank->mImageView) blank->mImageView->setImage(host::cg::loadNamedImage("my_friends_no_friends.png"));
    // This row stands for no friend, so it gets the delegate but no index path.
    blank->mDelegate = this;
    return blank;
  }
  if (path.section % 2 == 0) {
    auto header = dequeueOrCreate<KORVA_FriendSectionHeaderCell>(table, "CellFriendHeader");
    if (!header) return nullptr;
    if (mCurrentTab == 0) {
      static const int titles[] = {KorvaText::KORVA_FRIENDS_FRIENDS_WHO_HAVE_STR,
                                   KorvaText::KORVA_FRIENDS_FRIENDS_WHO_DONT_HAVE_STR,
                                   KorvaText::KORVA_FRIENDS_PENDINGINVITES_STR};
      // The clamp keeps both array lookups in range for a section number outside the table's own.
      const int key = titles[std::clamp(path.section / 2, 0, 2)];
      header->setTitle(KORVA_StringManager::getSharedInstance()
                           .getStringWithKeyAndData(key, "%GAMENAME%", friendsData().gameName())
                           .value_or(""));
      const UserList& list = mMyFriends[std::clamp(path.section / 2, 0, 2)];
      header->setCounterValue(list ? int(list->size()) : 0);
    } else {
      header->setTitle(KORVA_Text(path.section == 0 ? KorvaText::KORVA_FRIENDS_CONTACTS_IN_STR
                                                    : KorvaText::KORVA_FRIENDS_CONTACTS_NOT_IN_STR));
      // Headers of search results pass 0 as their count and carry the icon of the network that was
      // searched.
      header->setCounterValue(0);
      header->setIconImg(mSearchNetwork);
    }
    // The flag belongs to the row section after the header, so header 2 shows flag 3.
    header->setIsCollapsed(mSectionIsCollapsed[std::min(path.section + 1, 99)]);
    cell = header;
  } else if (mCurrentTab == 0) {
    const SocialUser* user = friendAt(path);
    if (!user) return nullptr;
    // The selected friend's row is drawn as the action row in place of the plain one.
    // didSelectRowAtIndexPath and feedClosed switch between the two by changing mCurrSelRow and
    // reloading the row.
    if (mCurrSelRow && *mCurrSelRow == path) {
      bool reused = false;
      auto action = dequeueOrCreate<KORVA_FriendActionCell>(table, "CellFriendAction", &reused);
      if (!action) return nullptr;
      // A recycled cell still has the settings of its previous friend. The challenge text and the
      // challengeable flag are set below only in some cases, so without the reset an old value
      // could stay.
      if (reused) action->initialize();
      action->setUserName(user->displayname().value_or(""));
      action->setMIsAppUser(user->is_app_user);
      const bool challengeable = isCurrentGameChallengeable();
      if (!challengeable) action->setChallengeText(KORVA_Text(KorvaText::KORVA_FRIENDS_RECOMMEND_STR));
      if (user->is_app_user == 2) action->setMIsChallengeable(challengeable);
      action->setMessage(lastLoginText(*user));
      cell = action;
    } else {
      bool reused = false;
      auto row = dequeueOrCreate<KORVA_FriendCell>(table, "CellFriend", &reused);
      if (!row) return nullptr;
      if (reused) row->viewWillAppear(false);
      row->setName(user->displayname().value_or(""));
      row->setTime(lastLoginText(*user));
      // The avatar is dereferenced only after isAvatarFetched has confirmed it. When one of these
      // tests fails, no icon address is set.
      if (auto known = friendsData().getUserImmediateByVelmarId(user->velmarId);
          known && known->isAvatarFetched() && known->avatar->imageUrl)
        row->setIconUrl(*known->avatar->imageUrl);
      // Matches didSelectRowAtIndexPath, which ignores taps on sent invites.
      row->setSelectable(path.section != 4 && path.section != 5);
      cell = row;
    }
  } else {
    // Section 1 shows result list 0 and section 3 shows list 1.
    const auto& list = mSearchResults[std::clamp(path.section / 2, 0, 1)];
    if (path.row < 0 || path.row >= int(list.size())) return nullptr;
    const auto& result = list[path.row];
    auto row = dequeueOrCreate<KORVA_FriendAddInviteCell>(table, "CellAddInviteFriend");
    if (!row) return nullptr;
    row->setCellUser(result);
    // The picture that came with the search result wins; the avatar of an already known user is
    // only the fallback.
    if (result->mPictureUrl && !result->mPictureUrl->empty()) {
      row->setIconUrl(*result->mPictureUrl);
    } else if (auto known = friendsData().getUserImmediateByVelmarId(result->mVelmarId);
               known && known->isAvatarFetched() && known->avatar->imageUrl) {
      row->setIconUrl(*known->avatar->imageUrl);
    }
    cell = row;
  }
  // Set on every pass because cells are recycled: an old path would make a button act on another
  // row's friend.
  cell->mIndexPath = path;
  cell->mDelegate = this;
  return cell;
}

void KORVA_FriendsViewController::didSelectRowAtIndexPath(host::uikit::TableView& table, IndexPath path) {
  if (mCurrentTab == 0 && mEmptyFriendsList) return;
  if (path.section % 2 == 0) {
    // A tap on a header folds or unfolds the section after it, on both tabs. reloadData then also
    // closes an open action row.
    const int list = path.section + 1;
    if (list >= int(mSectionIsCollapsed.size())) return;
    mSectionIsCollapsed[list] = !mSectionIsCollapsed[list];
    reloadData();
    // Unfolding the sent invites at the bottom could leave their rows out of sight, so the table
    // moves up by one header's height. The estimate is three headers of 30 plus 65 for each
    // unfolded friend. With 3 and 2 friends it is 90 + 195 + 130 = 415; a table 339 high then
    // scrolls by 30.
    if (mCurrentTab == 0 && path.section == 4 && !mSectionIsCollapsed[5]) {
      auto size = [&](int i) { return mMyFriends[i] ? double(mMyFriends[i]->size()) : 0.0; };
      const double h =
          90 + (mSectionIsCollapsed[1] ? 0 : 65 * size(0)) + (mSectionIsCollapsed[3] ? 0 : 65 * size(1));
      if (h > table.frame().height) {
        const host::uikit::Point at = table.contentOffset();
        table.setContentOffset({at.x, at.y + 30}, true);
      }
    }
    return;
  }
  if (mCurrentTab != 0 || path.section == 5) return;
  // A second tap leaves the action row open; closing it is the task of feedClosed.
  if (mCurrSelRow && *mCurrSelRow == path) return;
  // At most one action row is open. mCurrSelRow must be set before the reload, since
  // cellForRowAtIndexPath reads it, and the earlier row is reloaded too so that it turns back into
  // a plain one.
  mPrevSelRow = mCurrSelRow;
  mCurrSelRow = path;
  std::vector<IndexPath> rows{path};
  if (mPrevSelRow) rows.push_back(*mPrevSelRow);
  table.reloadRowsAtIndexPaths(rows, host::uikit::TableViewRowAnimation::None);
}

void KORVA_FriendsViewController::scrollViewWillBeginDragging(host::uikit::ScrollView& scroll) {
  // The drag hooks reach the base class only on the friends tab, so dragging through search
  // results does not start its handling.
  if (mCurrentTab == 0) KORVA_TabsAndTableViewController::scrollViewWillBeginDragging(scroll);
}

void KORVA_FriendsViewController::scrollViewDidScroll(host::uikit::ScrollView& scroll) {
  if (mCurrentTab == 0) KORVA_TabsAndTableViewController::scrollViewDidScroll(scroll);
}

void KORVA_FriendsViewController::scrollViewDidEndDragging(host::uikit::ScrollView& scroll,
                                                           bool willDecelerate) {
  if (mCurrentTab != 0) return;
  // The cached friend ids are dropped before the base class acts on the end of the drag, so
  // whatever it starts does not meet the old ones.
  ClearCachedFriendIds();
  KORVA_TabsAndTableViewController::scrollViewDidEndDragging(scroll, willDecelerate);
}

// --- the action row ---

void KORVA_FriendsViewController::feedClosed(IndexPath path) {
  mCurrSelRow.reset();
  // The row may have gone since the action row was opened, and reloading a row that the table does
  // not have must be avoided.
  if (mMainTableView && mMainTableView->contains(path))
    mMainTableView->reloadRowsAtIndexPaths({path}, host::uikit::TableViewRowAnimation::None);
}

bool KORVA_FriendsViewController::isCurrentGameChallengeable() const {
  // Without a cached record the game counts as challengeable.
  const std::optional<GameInfo> game = GetCachedGameInfo(GetAppSellId());
  return !game || game->m_isChallengeable;
}

void KORVA_FriendsViewController::startRecommendation(const SocialUser& user) {
  friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_SENDING_RECOMMENDATION_STR),
                                          this);
  // Registered before the request goes out, so that a quick answer still finds its handler. The
  // other requests on this screen keep the same order.
  observe(40, &KORVA_FriendsViewController::handleGetItInviteSent);
  friendsData().sendGetItInvite(user.qzmobileUserId);
}

void KORVA_FriendsViewController::challengePressed(IndexPath path) {
  // The row may no longer be in the list it was made from.
  const SocialUser* user = friendAt(path);
  if (!user) return;
  const std::optional<GameInfo> game = GetCachedGameInfo(GetAppSellId());
  // Without a cached record, or for a game that allows no challenges, the button sends a
  // recommendation instead.
  if (!game || !game->m_isChallengeable) {
    startRecommendation(*user);
    return;
  }
  // Copied because the pointer leads into mMyFriends, which may change while the screen is being
  // left for the game.
  const SocialUser target = *user;
  ExitToGamePlayForUI();
  InitiateChallengeForUI(GetCurrentSocialUserForUI().qzmobileUserId, target.qzmobileUserId, -1, -1,
                         std::string("Friends_Page"));
}

void KORVA_FriendsViewController::dismissPressed(IndexPath path) {
  const SocialUser* user = friendAt(path);
  if (!user) return;
  // A copy, since the list that owns the user may be replaced while the deletion is under way.
  const SocialUser target = *user;
  friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_DELETING_FRIEND_STR), this);
  observe(22, &KORVA_FriendsViewController::handleFriendDeleted);
  friendsData().deleteFriend(target);
}

void KORVA_FriendsViewController::profilePressed(IndexPath path) {
  const SocialUser* user = friendAt(path);
  if (user && mRootControllerDelegate) mRootControllerDelegate->goToFriendProfile(*user);
}

void KORVA_FriendsViewController::handleGetItInviteSent(const host::Notification& n) {
  friendsPopups().closePopupMessage();
  synchingDone();
  // Debug log only (scrubbed, off by default): the result the data manager delivered, which
  // it carries in the notification's objects, not its user info.
  const std::string* sent = n.objectFor<std::string>("sendGetItInvite:");
  QRLNLog("Notification User Info: (" + (sent ? *sent : std::string("(null)")) + ")");
  // The key has to be spelled as the data manager stores it, colon included; under another key a
  // successful send would be reported as an error.
  if (resultIsYes(n, "sendGetItInvite:"))
    friendsPopups().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_RECOMMEND_SENT_STR),
                                          std::nullopt, this, KORVA_Text(KorvaText::KORVA_LOGIN_OK_STR),
                                          std::nullopt, 1);
  else
    friendsPopups().showPopupErrorMessage(1);
  stopObserving(40);
}

void KORVA_FriendsViewController::handleFriendDeleted(const host::Notification& n) {
  friendsPopups().closePopupMessage();
  synchingDone();
  stopObserving(22);
  // The friend is not taken out of the list locally. A tap on the friends tab is repeated instead,
  // which clears the lists and loads them anew.
  if (resultIsYes(n, "deleteFriend:"))
    leftTabPressed();
  else
    friendsPopups().showPopupErrorMessage(1);
}

// --- search ---

const char* KORVA_FriendsViewController::getSearchNetworkString(int network) {
  // These names are used for the log entries only. Network 1, the search by typed name, falls
  // under the default along with any other number.
  switch (network) {
    case 0:
      return "Contacts";
    case 2:
      return "Facebook";
    case 3:
      return "Google";
    default:
      return "Manual Input";
  }
}

void KORVA_FriendsViewController::connectToNetwork(int network) {
  // Stored first, because the answer to the permission question and the Facebook login both
  // continue later and read the network from here.
  mSearchNetwork = network;
  // Contacts and Gmail are read only after the player agrees, so the search waits for
  // continueContactsPermission. Facebook goes straight to its login and continues in
  // handleFBLogin.
  if (network == 0 || network == 3) {
    const bool contacts = network == 0;
    std::string& title = contacts ? mContactsAccessPermissionTitle : mGmailAccessPermissionTitle;
    std::string& message = contacts ? mContactsAccessPermissionMessage : mGmailAccessPermissionMessage;
    title = KORVA_Text(contacts ? KorvaText::KORVA_FRIEND_PERMISSION_CONTACTS_TITLE_STR
                                : KorvaText::KORVA_FRIEND_PERMISSION_GOOGLE_TITLE_STR);
    message = KORVA_Text(contacts ? KorvaText::KORVA_FRIEND_PERMISSION_CONTACTS_STR
                                  : KorvaText::KORVA_FRIEND_PERMISSION_GOOGLE_STR);
    if (!mRootControllerDelegate) return;
    mRootControllerDelegate->showContactsPermissionView(this);
    mRootControllerDelegate->setContactsPermissionViewTitle(title);
    mRootControllerDelegate->setContactsPermissionViewMessage(message);
  } else if (network == 2) {
    observe(31, &KORVA_FriendsViewController::handleFBLogin);
    friendsData().fbLogin();
  }
}

void KORVA_FriendsViewController::continueContactsPermission() {
  // A contacts search needs no parameters, and nullptr becomes JSON null. Gmail first needs a name
  // and password, which come back through gmailLoginDoneSelected.
  if (mSearchNetwork == 0)
    goToSearchResult(nullptr);
  else if (mSearchNetwork == 3 && mRootControllerDelegate)
    mRootControllerDelegate->showGmailLoginView(self());
}

void KORVA_FriendsViewController::cancelContactsPermission() {
  if (mRootControllerDelegate) mRootControllerDelegate->enableButtonsAfterLoading();
}

void KORVA_FriendsViewController::searchFriend(const std::optional<std::string>& text) {
  mSearchNetwork = 1;
  // A missing text is searched as an empty name, so the "username" entry is present in any case.
  goToSearchResult(nlohmann::json{{"username", text.value_or("")}});
}

void KORVA_FriendsViewController::networkSearchHalvexError() {
  // Without this, a network left from an earlier attempt would steer
  // errorPopupClickedButtonAtIndex: with 2 its first button opens the SMS client, with 3 it starts
  // the Gmail login again.
  mSearchNetwork = 1;
  showError(KorvaText::KORVA_ERROR_SEARCH_STRING_RESTRICTIONS_STR, KorvaText::KORVA_LOGIN_OK_STR);
}

void KORVA_FriendsViewController::gmailLoginDoneSelected(const std::string& userName,
                                                         const std::string& password) {
  // Both fields are required. When one is empty the error appears and the form is left open, so
  // the player can complete it.
  if (!userName.empty() && !password.empty()) {
    if (mRootControllerDelegate) mRootControllerDelegate->closeGmailLoginView();
    goToSearchResult(nlohmann::json{{"username", userName}, {"password", password}});
  } else {
    showError(KorvaText::KORVA_ERROR_USERNAME_PASSWORD_REQUIRED_STR, KorvaText::KORVA_NEWS_DISMISS_STR);
  }
}

void KORVA_FriendsViewController::gmailLoginCancelSelected() {
  if (mRootControllerDelegate) mRootControllerDelegate->closeGmailLoginView();
  // Returns to the typed-name search, so a later error does not lead back to the Gmail form.
  mSearchNetwork = 1;
}

void KORVA_FriendsViewController::goToSearchResult(const nlohmann::json& parameters) {
  // Kept to repeat the search, never with a password.
  mPreviousSearchParameters = parameters;
  if (mPreviousSearchParameters->is_object()) mPreviousSearchParameters->erase("password");
  mSectionIsCollapsed.fill(false);
  mCurrSelRow.reset();
  // State 1 is set while the answer is still awaited; the handler returns it to 0 when nobody is
  // found. mIsSearchingFriends marks the wait itself, and an answer that comes after it was
  // cleared is not shown.
  mSearchState = 1;
  mIsSearchingFriends = true;
  friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_ERROR_RESULTS_LOADING_STR), this);
  LogServer(80043, 15, getSearchNetworkString(mSearchNetwork), 0, nullptr, host::nowWallMs());
  observe(18, &KORVA_FriendsViewController::handleSearchResultsRetrieved);
  friendsData().fetchSearchFriendsResult(mSearchNetwork, parameters);
}

void KORVA_FriendsViewController::resultsLoadingCancelled() {
  mSearchState = 0;
  // The handlers go before the requests are cancelled, so an answer caused by the cancelling is
  // not taken for a search result. The cancelling covers all pending requests, not just the
  // search.
  removeDataManagerObservers();
  friendsData().cancelAllPendingNetworkRequests();
  friendsPopups().closePopupMessage();
}

void KORVA_FriendsViewController::handleSearchResultsRetrieved(const host::Notification& n) {
  synchingDone();
  // When the screen was closed in the meantime the flag is false: the answer is dropped and only
  // the cleanup at the end runs.
  if (mIsSearchingFriends) {
    friendsPopups().closePopupMessage();
    // Has to come before the results are stored, as it empties mSearchResults too.
    clearData();
    KORVA_DataDictionary result;
    if (const auto* dict = n.objectFor<KORVA_DataDictionary>("fetchSearchFriendsResult:parameters:"))
      result = *dict;
    // A missing key or a value of another type gives an empty list, so an incomplete answer ends
    // as "nobody found".
    auto list = [&](const char* key) {
      auto it = result.find(key);
      return it == result.end()
                 ? KORVA_SearchResultList()
                 : anyAs<KORVA_SearchResultList>(it->second).value_or(KORVA_SearchResultList());
    };
    mSearchResults[0] = list("resultInKorva");
    mSearchResults[1] = list("resultNotInKorva");
    const bool none = mSearchResults[0].empty() && mSearchResults[1].empty();
    // An empty Gmail answer that carries this key means the login failed. The player gets an error
    // for it instead of the notice that nobody was found.
    if (none && mSearchNetwork == 3 && result.count("googleContactsError")) {
      showError(KorvaText::KORVA_STRING_GMAIL_AUTH_FAILED_STR, KorvaText::KORVA_NEWS_DISMISS_STR);
      mSearchState = 0;
    } else {
      // People already asked show as pending.
      if (const auto* sent = n.objectFor<std::vector<SocialUser>>("fetchSentInvites"); sent && !sent->empty())
        for (const auto& r : mSearchResults[0]) {
          // Only people who could still be asked are compared, and a result without an id has
          // nothing to compare. The results are shared objects, so the changed status shows up in
          // the rows built from them.
          if (r->mFriendStatus != KORVA_SocialUserSearchResult::kCanAdd || !r->mVelmarId) continue;
          for (const SocialUser& u : *sent)
            if (u.velmarId == r->mVelmarId) r->mFriendStatus = KORVA_SocialUserSearchResult::kRequestPending;
        }
      QRLNLog("Count0: " + std::to_string(mSearchResults[0].size()) +
              " ::: Count1: " + std::to_string(mSearchResults[1].size()));
      if (mNetworkView) {
        // The colour is handed over first so that it is in place when the notice row is built.
        if (mRootControllerDelegate)
          mNetworkView->customTextColor = mRootControllerDelegate->getCustomTextColor();
        mNetworkView->showNoResultsFound(none);
      }
      // With results, the back tab appears and the network view makes way for the table. Without
      // any, the network choice stays up with its notice, and state 0 tells reloadData, which runs
      // next, to size that view and not the table.
      if (!none) {
        setEditBackTabState(2);
        unloadSearchView();
      } else {
        mSearchState = 0;
      }
      reloadData();
    }
  }
  friendsPopups().closePopupMessage();
  mIsSearchingFriends = false;
  stopObserving(18);
}

void KORVA_FriendsViewController::handleFBLogin(const host::Notification& n) {
  stopObserving(31);
  // Goes on only after a successful login; otherwise the network choice simply stays.
  // connectToNetwork has already set the network to 2, which the search uses.
  if (resultIsYes(n, "fbLogin")) goToSearchResult(nullptr);
}

// --- adding and inviting ---

void KORVA_FriendsViewController::addFriend(IndexPath,
                                            const std::shared_ptr<KORVA_SocialUserSearchResult>& result) {
  if (!signedIn()) {
    if (mRootControllerDelegate) mRootControllerDelegate->showPopupRequiredSignIn();
    return;
  }
  if (!result) return;
  // Kept for handleFriendAdded, because the answer says only yes or no and not whom it concerns.
  currentUser = result;
  LogServer(80044, 15, getSearchNetworkString(mSearchNetwork), 15, "Halvex User Invite", host::nowWallMs());
  friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_SENDING_FRIEND_REQUEST_STR),
                                          this);
  observe(23, &KORVA_FriendsViewController::handleFriendAdded);
  friendsData().addFriend(*result);
}

void KORVA_FriendsViewController::handleFriendAdded(const host::Notification& n) {
  friendsPopups().closePopupMessage();
  synchingDone();
  stopObserving(23);
  if (resultIsYes(n, "addFriend:")) {
    // currentUser is the same object that mSearchResults holds, so changing it here is enough for
    // the reloaded row to show the request as pending.
    if (currentUser) currentUser->mFriendStatus = KORVA_SocialUserSearchResult::kRequestPending;
    reloadData();
  } else {
    friendsPopups().showPopupErrorMessage(1);
  }
}

void KORVA_FriendsViewController::inviteFriend(IndexPath,
                                               const std::shared_ptr<KORVA_SocialUserSearchResult>& result) {
  if (!signedIn()) {
    if (mRootControllerDelegate) mRootControllerDelegate->showPopupRequiredSignIn();
    return;
  }
  if (!result) return;
  LogServer(80044, 15, getSearchNetworkString(mSearchNetwork), 15, "Other User Invite", host::nowWallMs());
  // Facebook friends are invited through the data manager; people from contacts or Gmail get a
  // message from the player's own device. E-mail is preferred, SMS is used when there is no
  // address, and with neither nothing is sent.
  if (mSearchNetwork == 2) {
    friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR), this);
    observe(34, &KORVA_FriendsViewController::handleFacebookInviteDone);
    friendsData().inviteFacebookFriend(*result);
  } else if (mSearchNetwork == 0 || mSearchNetwork == 3) {
    if (result->mEmail && !result->mEmail->empty())
      inviteByEmailTo(result);
    else if (result->mMobileNo && !result->mMobileNo->empty())
      inviteBySMSTo(result);
  }
}

void KORVA_FriendsViewController::handleFacebookInviteDone(const host::Notification&) {
  // The answer is not examined: success and failure both just end the wait.
  friendsPopups().closePopupMessage();
  synchingDone();
  stopObserving(34);
}

void KORVA_FriendsViewController::inviteByEmailTo(
    const std::shared_ptr<KORVA_SocialUserSearchResult>& result) {
  // The device is checked before the sign-in, so nobody is asked to sign in for a message that the
  // device cannot send.
  if (!host::uikit::MailComposeViewController::canSendMail()) {
    showError(KorvaText::KORVA_FRIENDS_EMAIL_ACCOUNT_NOT_SETUP_ON_DEVICE_STR,
              KorvaText::KORVA_NEWS_DISMISS_STR);
    return;
  }
  if (!signedIn()) {
    mRootControllerDelegate->showPopupRequiredSignIn();
    return;
  }
  // Remembered because the invitation text arrives later; templateMessageReceived takes the
  // address from here.
  currentUser = result;
  friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_SEARCHING_STR), this);
  sendInvitationTemplate(true);
}

void KORVA_FriendsViewController::inviteBySMSTo(const std::shared_ptr<KORVA_SocialUserSearchResult>& result) {
  if (!host::uikit::MessageComposeViewController::canSendText()) {
    showError(KorvaText::KORVA_FRIENDS_DEVICE_DOESNT_SUPPORT_TEXT_MSG_STR, KorvaText::KORVA_NEWS_DISMISS_STR);
    return;
  }
  if (!signedIn()) {
    mRootControllerDelegate->showPopupRequiredSignIn();
    return;
  }
  // The phone number is read from this result once the text has arrived.
  currentUser = result;
  friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_SEARCHING_STR), this);
  friendsPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR), this);
  sendInvitationTemplate(false);
}

void KORVA_FriendsViewController::sendInvitationTemplate(bool email) {
  const std::optional<std::string> game = GetGameNameForUI();
  if (!game || game->empty()) {
    DebugLog(
        "************** SetGameName has not been called before action requiring game name! **************");
    // Without the game's name the invitation's text cannot be made: nothing is sent.
    friendsPopups().closePopupMessage();
    return;
  }
  const nlohmann::json parameters{{"USERNAME", GetCurrentSocialUser().displayname().value_or("")},
                                  {"GAMENAME", *game}};
  // The e-mail and SMS texts both come back as type 20 under the same key, so the lambda carries
  // along which of the two was asked for.
  observe(20, [this, email](const host::Notification& n) { templateMessageReceived(n, email); });
  friendsData().fetchTemplateMessage(std::string(email ? "halvex_invite_email" : "halvex_invite_sms"),
                                     parameters);
}

void KORVA_FriendsViewController::templateMessageReceived(const host::Notification& n, bool email) {
  friendsPopups().closePopupMessage();
  synchingDone();
  stopObserving(20);
  const std::string* text = n.objectFor<std::string>("fetchTemplateMessage:parameters:");
  // Without a text no composer opens. Without a remembered user it opens with an empty recipient
  // for the player to fill in.
  if (!text || text->empty() || !mRootControllerDelegate) return;
  if (email)
    mRootControllerDelegate->openEmailClient(currentUser ? currentUser->mEmail.value_or("") : "", *text);
  else
    mRootControllerDelegate->openSMSClient(currentUser ? currentUser->mMobileNo : std::string(), *text);
}

// --- permission texts ---

void KORVA_FriendsViewController::fetchPermissionTemplates() {
  // The two permission texts are fetched one after the other. Both answers use type 20 and the
  // same key, so parallel requests could not be told apart.
  observe(20, [this](const host::Notification& n) { permissionMessageReceived(n, true); });
  friendsData().fetchTemplateMessage(std::string("halvex_access_contacts_permissions"), std::nullopt);
}

void KORVA_FriendsViewController::permissionMessageReceived(const host::Notification& n, bool contacts) {
  stopObserving(20);
  const std::string* text = n.objectFor<std::string>("fetchTemplateMessage:parameters:");
  if (text && !text->empty()) {
    std::string& title = contacts ? mContactsAccessPermissionTitle : mGmailAccessPermissionTitle;
    std::string& message = contacts ? mContactsAccessPermissionMessage : mGmailAccessPermissionMessage;
    // The text has the form title_message. "Access_Allow contacts?_x" has its first cut at 6 and
    // the second at 22: the title is "Access", the message the 15 characters "Allow contacts?",
    // and the rest is dropped. Without an underscore the whole text becomes the message and the
    // title stays as it was.
    const size_t cut = text->find('_');
    if (cut == std::string::npos) {
      message = *text;
    } else {
      title = text->substr(0, cut);
      const size_t end = text->find('_', cut + 1);
      message = text->substr(cut + 1, end == std::string::npos ? std::string::npos : end - cut - 1);
    }
  }
  // The Gmail answer ends the chain. The contacts answer starts the Gmail request even when it
  // brought no text, so one failure does not cost the other.
  if (!contacts) return;
  observe(20, [this](const host::Notification& m) { permissionMessageReceived(m, false); });
  friendsData().fetchTemplateMessage(std::string("halvex_access_gmail_permissions"), std::nullopt);
}

// --- error pop-up buttons ---

void KORVA_FriendsViewController::errorPopupClickedButtonAtIndex(int index) {
  friendsPopups().closePopupErrorMessage();
  rightTabPressed();
  if (index == 0) {
    // rightTabPressed leaves mSearchNetwork alone, so this is still the network in use when the
    // error appeared.
    const int network = mSearchNetwork;
    if (network == 0 || network == 1 || network == 3 || network == 5) {
      friendsPopups().closePopupErrorMessage();
      // After a Gmail error the first button starts over with the permission question and then the
      // login form.
      if (network == 3) connectToNetwork(3);
    } else if (mRootControllerDelegate) {
      // Reached for network 2 and other numbers not listed above: the SMS client opens with
      // neither recipient nor text, as the e-mail client does for the second button.
      mRootControllerDelegate->openSMSClient(std::nullopt, std::nullopt);
    }
  } else if (index == 1) {
    if (mRootControllerDelegate) mRootControllerDelegate->openEmailClient("", std::nullopt);
  } else {
    friendsPopups().closePopupErrorMessage();
  }
}
