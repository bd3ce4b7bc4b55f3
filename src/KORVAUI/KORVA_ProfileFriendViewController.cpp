/*
 * Runs the profile screen of a user other than the viewer: it loads that user's data, fills the
 * card, games and banner rows, and carries out removal, blocking and reporting. A request follows
 * one pattern: observe a named notification, call the data manager, and let the handler read the
 * answer. mPopupType ties a pop-up to its action, so it has to be set before a button is answered.
 * mCurrentUser must be set before the screen opens; without it the user actions do nothing.
 */
#include "KORVAUI/KORVA_ProfileFriendViewController.h"

#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_StringManager.h"

using host::uikit::IndexPath;

namespace {

KORVA_DataManager& friendData() { return KORVA_DataManager::getSharedInstance(); }
KORVA_PopupMessageManager& friendPopups() { return KORVA_PopupMessageManager::getSharedInstance(); }

// A user without a display name leaves a blank where %USERNAME% stood, and a text that cannot be
// found gives an empty string, so callers need no check.
std::string withUser(int key, const SocialUser& user) {
  return KORVA_StringManager::getSharedInstance()
      .getStringWithKeyAndData(key, "%USERNAME%", user.displayname().value_or(""))
      .value_or("");
}

// The answer is stored under the name of the data manager function that produced it. An absent
// entry, or a text other than "1", counts as failure.
bool resultIsYes(const host::Notification& n, const char* function) {
  const std::string* text = n.objectFor<std::string>(function);
  return text && *text == "1";
}

}  // namespace

std::string KORVA_ProfileFriendViewController::getNavTitle() { return KORVA_Text(KorvaText::KORVA_CAT_FRIENDS_STR); }

void KORVA_ProfileFriendViewController::specificOpening() {
  // Goes back to the small card before the reload, because row 0's cell class and height both
  // follow from this flag.
  mUseExpandedInfo = false;
  if (mMainTableView) mMainTableView->reloadData();
  if (mBackView) mBackView->setHidden(false);
  if (mPageTitle) mPageTitle->setText(KORVA_Text(KorvaText::KORVA_FRIENDS_PROFILE_STR));
  loadFriendsgames();
}

void KORVA_ProfileFriendViewController::specificClosing() {
  if (mUseExpandedInfo && mMainTableView)
    if (auto card = std::dynamic_pointer_cast<KORVA_ProfileFriendExpandedCard>(mMainTableView->cellForRowAtIndexPath({0, 0})))
      card->closePopups();
  removeDataManagerObservers();
}

void KORVA_ProfileFriendViewController::removeDataManagerObservers() { stopObserving("DM_PROFILE_DATA_RETRIEVED"); }

void KORVA_ProfileFriendViewController::loadFriendsgames() {
  mPopupType = kRemoveQuestion;
  friendPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR), this);
  if (mMainTableView) mMainTableView->setHidden(true);
  // Observing comes before the fetch, so an answer posted while the call is still running is not
  // missed.
  observe("DM_PROFILE_DATA_RETRIEVED", &KORVA_ProfileViewController::handleMyProfileDataRetrieved);
  friendData().fetchProfileBatch(mCurrentUser ? static_cast<const SocialUser&>(*mCurrentUser) : SocialUser());
}

// --- removing ---

void KORVA_ProfileFriendViewController::removeFriend() {
  if (!mCurrentUser) return;
  mPopupType = kRemoveQuestion;
  // Asks first: Cancel is button 0 and Remove button 1. Nothing is deleted until
  // errorPopupClickedButtonAtIndex gets 1 and finds mPopupType at kRemoveQuestion.
  friendPopups().showPopupErrorMessage(
      KORVA_Text(KorvaText::KORVA_FRIEND_REMOVE_CONFIRMATION_STR),
      withUser(KorvaText::KORVA_FRIEND_REMOVE_CONFIRMATION_DESCRIPTION_STR, *mCurrentUser), this,
      KORVA_Text(KorvaText::KORVA_GMAIL_CANCEL_STR), KORVA_Text(KorvaText::KORVA_NEWS_REMOVE_STR), 1);
}

void KORVA_ProfileFriendViewController::confirmRemoveFriend() {
  if (!mCurrentUser) return;
  mPopupType = kRemoveQuestion;
  friendPopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_DELETING_FRIEND_STR), this);
  // The observer takes a pointer to a member of the base class, while the handler belongs to this
  // class, hence the cast. It holds because the object called is a
  // KORVA_ProfileFriendViewController.
  observe("DM_DELETE_FRIEND_FETCHED",
          static_cast<void (KORVA_ProfileViewController::*)(const host::Notification&)>(
              &KORVA_ProfileFriendViewController::handleFriendDeleted));
  friendData().deleteFriend(*mCurrentUser);
}

void KORVA_ProfileFriendViewController::handleFriendDeleted(const host::Notification& n) {
  // The loading message closes first, so a failure's error pop-up does not open on top of it.
  friendPopups().closePopupMessage();
  mPopupType = kRemoveQuestion;
  stopObserving("DM_DELETE_FRIEND_FETCHED");
  if (resultIsYes(n, "deleteFriend:")) {
    if (mRootControllerDelegate) mRootControllerDelegate->goToFriendsWithForceToMyFriends(true);
  } else {
    friendPopups().showPopupErrorMessage(1);
  }
}

// --- blocking and reporting ---

void KORVA_ProfileFriendViewController::blockFriend() {
  if (!mCurrentUser) return;
  observe("DM_USER_BLOCKED", static_cast<void (KORVA_ProfileViewController::*)(const host::Notification&)>(
                                 &KORVA_ProfileFriendViewController::handleUserBlocked));
  friendData().blockUser(mCurrentUser->velmarId);
}

void KORVA_ProfileFriendViewController::reportFriendWithMessage(const std::string& message) {
  if (!mCurrentUser) return;
  observe("DM_USER_REPORTED", static_cast<void (KORVA_ProfileViewController::*)(const host::Notification&)>(
                                  &KORVA_ProfileFriendViewController::handleUserReported));
  friendData().reportUser(mCurrentUser->velmarId, message);
}

void KORVA_ProfileFriendViewController::userActionAnswered(const host::Notification& n, const char* function,
                                                           int popupType, int messageKey) {
  // Stored before the pop-up opens, since errorPopupClickedButtonAtIndex learns from this value
  // which action the user is answering.
  mPopupType = popupType;
  // OK takes the cancel button's place and nullopt leaves out the second button, so this message
  // is answered with 0 or a dismissal, not with 1.
  if (resultIsYes(n, function) && mCurrentUser)
    friendPopups().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_FRIENDS_SENT_REQUEST_TITLE_STR),
                                         withUser(messageKey, *mCurrentUser), this,
                                         KORVA_Text(KorvaText::KORVA_LOGIN_OK_STR), std::nullopt, 1);
  else
    friendPopups().showPopupErrorMessage(1);
}

void KORVA_ProfileFriendViewController::handleUserBlocked(const host::Notification& n) {
  userActionAnswered(n, "blockUser:", kBlockResult, KorvaText::KORVA_FRIEND_SENDING_BLOCK_STR);
  stopObserving("DM_USER_BLOCKED");
}

void KORVA_ProfileFriendViewController::handleUserReported(const host::Notification& n) {
  userActionAnswered(n, "reportUser:withMessage:", kReportResult, KorvaText::KORVA_FRIEND_SENDING_REPORT_STR);
  stopObserving("DM_USER_REPORTED");
}

void KORVA_ProfileFriendViewController::errorPopupClickedButtonAtIndex(int index) {
  // Button 1 matters only to the removal question. For the other indices a block result leads to
  // the friend list: after a block mPopupType is 1, so index 0 or 2 leaves the screen, while
  // cancelling a removal (type 0) just closes the pop-up.
  if (index == 1) {
    if (mPopupType == kRemoveQuestion) confirmRemoveFriend();
  } else if (mPopupType == kBlockResult) {
    if (mRootControllerDelegate) mRootControllerDelegate->goToFriendsWithForceToMyFriends(true);
  }
  friendPopups().closePopupErrorMessage();
}

void KORVA_ProfileFriendViewController::resultsLoadingCancelled() {
  // The observer goes before the requests are cancelled, so a late answer cannot fill a screen the
  // user is leaving.
  removeDataManagerObservers();
  friendData().cancelAllPendingNetworkRequests();
  friendPopups().closePopupMessage();
  if (mRootControllerDelegate) mRootControllerDelegate->goBackToPreviousScreen();
}

// --- table ---

int KORVA_ProfileFriendViewController::numberOfRowsInSection(host::uikit::TableView&, int) {
  return mProfileBanner ? 3 : 2;
}

double KORVA_ProfileFriendViewController::infoCellHeight() const {
  // These heights repeat the ones the card nibs are built with: 133 for the small card, 184 for a
  // friend with the remove link, 150 for another user. A change in one place needs the other.
  if (!mUseExpandedInfo) return 133;
  return viewsAFriend() ? 184 : 150;
}

double KORVA_ProfileFriendViewController::heightForRowAtIndexPath(host::uikit::TableView&, IndexPath path) {
  switch (path.row) {
    case 0: return infoCellHeight();
    case 1: return KORVA_ProfileGamesCell::getNewHeight(mGames ? int(mGames->size()) : 0);
    case 2: return mProfileBanner ? 60 : 0;
    default: return 0;
  }
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_ProfileFriendViewController::infoCell(host::uikit::TableView& table) {
  std::shared_ptr<KORVA_ProfileFriendInfoCell> card;
  if (!mUseExpandedInfo)
    card = KORVA_DequeueOrCreate<KORVA_ProfileFriendInfoCell>(table, "CellProfileFriendInfo");
  else if (viewsAFriend())
    card = KORVA_DequeueOrCreate<KORVA_ProfileFriendInfoExpandedCell>(table, "CellProfileFriendInfoExpanded");
  else
    card = KORVA_DequeueOrCreate<KORVA_ProfileNotFriendInfoExpandedCell>(table, "CellProfileNotFriendInfoExpanded");
  if (!card) return nullptr;
  // A dequeued card may still show another user's entries and name, so both are emptied even when
  // mCurrentUser is null.
  card->clearEntry();
  card->setUserName({});
  if (mCurrentUser) {
    if (mCurrentUser->isAvatarFetched()) card->setAvatarImg(mCurrentUser->avatar->imageUrlMedium);
    card->setUserName(mCurrentUser->displayname().value_or(""));
    fillInfoEntries(*card, *mCurrentUser, viewsAFriend());
  }
  if (mUseExpandedInfo) card->viewWillAppear(false);
  return card;
}

void KORVA_ProfileFriendViewController::setupProfileGamesCell(KORVA_ProfileGamesCell& cell) {
  if (mCurrentUser) cell.setTitle(withUser(KorvaText::KORVA_FRIENDS_GAME_LIST_TITLE_STR, *mCurrentUser));
  KORVA_ProfileViewController::setupProfileGamesCell(cell);
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_ProfileFriendViewController::cellForRowAtIndexPath(
    host::uikit::TableView& table, IndexPath path) {
  std::shared_ptr<host::uikit::TableViewCell> cell;
  if (path.row == 0)
    cell = infoCell(table);
  else if (path.row == 1)
    cell = gamesCell(table);
  else if (path.row == 2 && mProfileBanner)
    cell = bannerCell(table);
  // Set on reused cells too, because a dequeued cell can carry the path of its former row.
  if (auto c = std::dynamic_pointer_cast<KORVA_TableViewCell>(cell)) {
    c->mIndexPath = path;
    c->mDelegate = this;
  }
  return cell;
}
