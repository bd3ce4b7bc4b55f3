/*
 * Shows a user's profile as a table of info card, game tiles, optional banner and terms row.
 * Opening the screen hides the table behind a loading popup and asks the data manager for the
 * profile and games; the answer comes back as a notification, fills mCurrentUser and mGames,
 * redraws the table, and only then starts the banner request, which may add a row. Documents take
 * a similar request-and-notification path and end in a web view placed beside this screen's view.
 * Layout depends on the root controller's mode, so frames are worked out again on appearing, on
 * rotation and, for tablets, after each table reload.
 */
#include "KORVAUI/KORVA_ProfileViewController.h"

#include <cstdio>

#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "App/CoreEvents.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics2d/Png.h"
#include "online/account/HTMLDocumentViewController.h"

using host::uikit::IndexPath;
using host::uikit::Rect;
namespace uu = KORVA_UniversalUtilities;

namespace {

KORVA_DataManager& profileData() { return KORVA_DataManager::getSharedInstance(); }
KORVA_PopupMessageManager& profilePopups() { return KORVA_PopupMessageManager::getSharedInstance(); }

// Only 0 and 1 have a text; other values give an empty string, so the card's gender entry is then
// filled with nothing.
std::string genderText(int gender) {
  if (gender == 1) return KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR);
  if (gender == 0) return KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_MALE_STR);
  return {};
}

}  // namespace

KORVA_ProfileViewController::~KORVA_ProfileViewController() {
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
}

// The lambda keeps a plain this, so a registration must not outlast the controller. Dropping the
// old one first matters because reloadProfile can run again before an answer came: with two
// registrations, one notification would run the handler twice.
void KORVA_ProfileViewController::observe(const char* name,
                                          void (KORVA_ProfileViewController::*handler)(const host::Notification&)) {
  auto& center = host::NotificationCenter::defaultCenter();
  center.removeObserver(this, name);  // one registration per name
  center.addNotificationObserver(this, name, [this, handler](const host::Notification& n) { (this->*handler)(n); });
}

void KORVA_ProfileViewController::stopObserving(const char* name) {
  host::NotificationCenter::defaultCenter().removeObserver(this, name);
}

// Without a root controller the mode falls back to 0, which the layout code treats as neither
// landscape nor tablet.
int KORVA_ProfileViewController::layoutMode() const {
  return mRootControllerDelegate ? mRootControllerDelegate->getKORVAUIMode() : 0;
}

// Mode 1 counts as landscape whatever the device reports, while mode 3 follows the current
// orientation. Modes 0 and 2 never do.
bool KORVA_ProfileViewController::landscapeLayout() const {
  const int mode = layoutMode();
  return mode == 1 || (mode == 3 && uu::isLandscape());
}

// False until a profile has arrived. The ids are compared, not the objects, since mCurrentUser is
// a separate record delivered by the notification.
bool KORVA_ProfileViewController::showsSignedInUser() const {
  return mCurrentUser && mCurrentUser->qzmobileUserId == GetCurrentSocialUserForUI().qzmobileUserId;
}

// --- screen hooks ---

void KORVA_ProfileViewController::viewDidLoad() {
  // From here on, cancelling a loading popup leaves the screen; showDocument switches this off for
  // the time of its own request.
  canCancelReload = true;
  KORVAUIViewController::viewDidLoad();
  mUseExpandedInfo = false;
  if (mPageTitle) mPageTitle->setText(KORVA_Text(KorvaText::KORVA_PROFILE_INFO_STR));
  if (mBackView) {
    const std::string back = KORVA_Text(KorvaText::KORVA_FRIENDS_BACK_STR);
    mBackBtnNotPressed = KORVA_Utilities::sharedInstance().getBackButton(back, mBackView->frame(), false);
    mBackBtnPressed = KORVA_Utilities::sharedInstance().getBackButton(back, mBackView->frame(), true);
    // The faces go behind the area's own touch target (its first subview, when any).
    mBackView->insertSubview(mBackBtnNotPressed, 0);
    mBackView->insertSubview(mBackBtnPressed, 1);
    mBackBtnPressed->setHidden(true);
  }
  if (mMainTableView) {
    // shared_from_this needs the controller to be owned by a shared_ptr already. The two pointers
    // built from it point at the interface bases but share the controller's own reference count,
    // so no second owner is created.
    auto self = shared_from_this();
    mMainTableView->setDataSource(std::shared_ptr<host::uikit::TableViewDataSource>(self, this));
    mMainTableView->setDelegate(std::shared_ptr<host::uikit::TableViewDelegate>(self, this));
    if (landscapeLayout()) {
      Rect t = mMainTableView->frame();
      // In mode 1 this shortening lasts, because resetFrames sets no frame for that mode. In mode
      // 3 resetFrames replaces it with fixed numbers.
      t.height -= 58;
      mMainTableView->setFrame(t);
    }
  }
}

void KORVA_ProfileViewController::viewWillAppear(bool animated) {
  const std::string back = KORVA_Text(KorvaText::KORVA_FRIENDS_BACK_STR);
  // Both faces are built once in viewDidLoad, so their label is found by its tag and given the
  // current text on each appearance. The faces are null when the screen has no back area.
  for (const auto& face : {mBackBtnNotPressed, mBackBtnPressed}) {
    if (!face) continue;
    for (const auto& sub : face->subviews())
      if (sub->tag() == KORVA_Utilities::backButtonLabelTag())
        if (auto title = std::dynamic_pointer_cast<host::uikit::Label>(sub)) title->setText(back);
  }
  KORVAUIViewController::viewWillAppear(animated);
  if (mPageTitle) mPageTitle->setText(KORVA_Text(KorvaText::KORVA_PROFILE_INFO_STR));
  if (mMainTableView)
    for (const auto& cell : mMainTableView->visibleCells())
      if (auto c = std::dynamic_pointer_cast<KORVA_TableViewCell>(cell)) c->viewWillAppear(animated);
  mBackPressed = false;
  resetFrames();
}

// The old game list is dropped before the redraw, so the games row is measured for zero tiles
// until the new answer arrives. The fetch comes last, as it hides the table and puts up the
// loading popup.
void KORVA_ProfileViewController::openingView() {
  KORVAUIViewController::openingView();
  mUseExpandedInfo = false;
  mGames.reset();
  reloadData();
  specificOpening();
}

void KORVA_ProfileViewController::closingView() {
  KORVAUIViewController::closingView();
  specificClosing();
}

void KORVA_ProfileViewController::pausingView() {
  if (webViewController) webViewController->setUserInteractionEnabled(false);
}

void KORVA_ProfileViewController::resumingView() {
  if (webViewController) webViewController->setUserInteractionEnabled(true);
}

void KORVA_ProfileViewController::updateView() {
  if (mMainTableView) reloadData();
}

// Modes other than 2 stop after the plain table reload, and their frames come from resetFrames.
void KORVA_ProfileViewController::reloadData() {
  if (!mMainTableView) return;
  mMainTableView->reloadData();
  if (layoutMode() != 2 || !mRootControllerDelegate || !view()) return;
  // On a tablet the column's background follows the content.
  const double top = mMainTableView->frame().y + mRootControllerDelegate->getNavBarHeight();
  // The root may settle on another height than the one asked for, so both frames are derived from
  // its answer. Say the table starts at 51, the bar is 44 high and the content 600: top is 95 and
  // 695 is requested. If 695 comes back, the table becomes 600 high and the view 651, and both end
  // at the background's lower edge.
  const double bg = mRootControllerDelegate->resizeBGImage(float(top + mMainTableView->contentSize().height));
  Rect t = mMainTableView->frame();
  t.height = bg - top;
  mMainTableView->setFrame(t);
  Rect v = view()->frame();
  v.height = bg - mRootControllerDelegate->getNavBarHeight();
  view()->setFrame(v);
  if (webViewController && webViewController->view()) {
    Rect w = webViewController->view()->frame();
    w.x = v.x;
    webViewController->view()->setFrame(w);
  }
}

// resetFrames comes after the reload so that the fixed phone frames have the last word; in mode 2
// it leaves the table frame that reloadData has just computed.
void KORVA_ProfileViewController::orientationChanged() {
  placeWebViewController();
  updateView();
  resetFrames();
}

std::string KORVA_ProfileViewController::getNavTitle() { return KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR); }

// --- loading ---

void KORVA_ProfileViewController::specificOpening() { reloadProfile(); }

// Closing can happen while a load is still running, so the popup is taken down and the table that
// reloadProfile hid is shown again.
void KORVA_ProfileViewController::specificClosing() {
  profilePopups().closePopupMessage();
  if (mMainTableView) mMainTableView->setHidden(false);
  removeDocumentView();
  removeDataManagerObservers();
}

void KORVA_ProfileViewController::removeDataManagerObservers() {
  stopObserving("DM_PROFILE_DATA_RETRIEVED");
  stopObserving("DM_FETCH_HTML_DOCUMENT");
}

// The observer is registered before the request goes out, so an answer posted during the call
// itself would still be heard. The request is for the signed-in user.
void KORVA_ProfileViewController::reloadProfile() {
  profilePopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR), this);
  if (mMainTableView) mMainTableView->setHidden(true);
  observe("DM_PROFILE_DATA_RETRIEVED", &KORVA_ProfileViewController::handleMyProfileDataRetrieved);
  profileData().fetchProfileBatch(GetCurrentSocialUserForUI());
}

// An answer without a profile leaves the previous mCurrentUser in place, while the game list is
// rebuilt from scratch each time.
void KORVA_ProfileViewController::handleMyProfileDataRetrieved(const host::Notification& n) {
  profilePopups().closePopupMessage();
  if (const auto* profile = n.objectFor<std::shared_ptr<KORVA_MyProfile>>("fetchUserProfile"); profile && *profile)
    mCurrentUser = *profile;
  if (!mGames) mGames.emplace();
  mGames->clear();
  // Games that can be opened come first, and each group keeps its incoming order. With A and C not
  // openable and B and D openable, the list A, B, C, D becomes B, D, A, C.
  std::vector<GameInfo> notInstalled;
  if (const auto* owned = n.objectFor<std::vector<GameInfo>>("fetchOwnedGames"))
    for (const GameInfo& game : *owned) {
      if (CanOpenGameForUI(game.m_sellId, game.m_productId))
        mGames->push_back(game);
      else
        notInstalled.push_back(game);
    }
  mGames->insert(mGames->end(), notInstalled.begin(), notInstalled.end());
  // Must follow the update of mCurrentUser above, since it decides both the extra tile and which
  // banner is requested.
  const bool own = showsSignedInUser();
  if (own) {
    GameInfo moreGames;
    // The pair 1 and 1 marks the tile that stands for more games instead of a real one; buyAction
    // tests for the same pair, so the two places must change together.
    moreGames.m_productId = 1;
    moreGames.m_sellId = 1;
    mGames->push_back(moreGames);
  }
  if (mMainTableView) mMainTableView->setHidden(false);
  reloadData();
  stopObserving("DM_PROFILE_DATA_RETRIEVED");
  observe("DM_BANNER_RETRIEVED", &KORVA_ProfileViewController::handleBannerRetrieved);
  profileData().fetchBanner(own ? 11 : 12);
}

void KORVA_ProfileViewController::handleBannerRetrieved(const host::Notification& n) {
  // A banner that arrives after the back button was pressed is ignored, but the observer is still
  // removed below.
  if (!mBackPressed) {
    const auto* list = n.objectFor<nlohmann::json>("fetchBanner:");
    if (list && list->is_array() && !list->empty()) {
      // Only the first banner of the list is used. Once it is set the table has four rows instead
      // of three, so the reload is needed to keep the row count in step.
      mProfileBanner = Banner::decode(list->front());
      reloadData();
    }
  }
  stopObserving("DM_BANNER_RETRIEVED");
}

void KORVA_ProfileViewController::bannerSelected() {
  if (!mProfileBanner) return;
  // Sixteen characters hold any 32-bit id: the longest, -2147483648, takes eleven plus the
  // terminator.
  char id[16];
  std::snprintf(id, sizeof id, "%d", mProfileBanner->m_iBannerId);
  const std::string url = mProfileBanner->m_URL.value_or("");
  LogServer(showsSignedInUser() ? 80059 : 80056, 17, id, 12, KORVA_Utilities::getProdIdFromUrl(url),
            host::nowWallMs());
  if (!HandleLaunchURL(url)) profilePopups().showPopupErrorMessage(1);
}

// --- card actions ---

void KORVA_ProfileViewController::switchLayout() {
  mUseExpandedInfo = !mUseExpandedInfo;
  reloadData();
}

// Both logouts happen even without a root controller; only leaving the screen depends on it.
void KORVA_ProfileViewController::logout() {
  profileData().userLogout();
  profileData().fbLogout();
  if (!mRootControllerDelegate) return;
  mRootControllerDelegate->exitAndGoToGamePlay();
  mRootControllerDelegate->hideCellFriendsBlank();
}

void KORVA_ProfileViewController::editPressed() { editSetting(); }

void KORVA_ProfileViewController::editSetting() {
  if (mRootControllerDelegate) mRootControllerDelegate->goToProfileSettings(mCurrentUser);
}

// --- documents ---

void KORVA_ProfileViewController::showDocument(const char* name) {
  // Cancelling this popup should only end the document request and keep the profile on screen, so
  // resultsLoadingCancelled must find the flag off.
  canCancelReload = false;
  profilePopups().showPopupLoadingMessage(KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR), this);
  observe("DM_FETCH_HTML_DOCUMENT", &KORVA_ProfileViewController::handleDocumentRetrieved);
  profileData().fetchDocument(std::string(name));
}

void KORVA_ProfileViewController::handleDocumentRetrieved(const host::Notification& n) {
  canCancelReload = true;
  profilePopups().closePopupMessage();
  const auto* text = n.objectFor<std::string>("fetchDocument:");
  if (text && !text->empty()) {
    displayHTMLModalView(*text);
  } else if (!CheckNetworkAvailable()) {
    // A missing or empty document gets one of two messages: this one when the network is down, the
    // general error when it is up.
    profilePopups().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR),
                                          KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR), nullptr,
                                          KORVA_Text(KorvaText::KORVA_LOGIN_OK_STR), std::nullopt, 1);
  } else {
    profilePopups().showPopupErrorMessage(1);
  }
  stopObserving("DM_FETCH_HTML_DOCUMENT");
}

void KORVA_ProfileViewController::removeDocumentView() {
  if (!webViewController) return;
  if (webViewController->view()) webViewController->view()->removeFromSuperview();
  webViewController.reset();
}

// An open document is removed first, so at most one web view is held. The nib's frame is saved
// before any placing, and the view joins its superview before placeWebViewController runs, because
// the phone layout stretches it to that superview's bottom.
void KORVA_ProfileViewController::displayHTMLModalView(const std::string& html) {
  removeDocumentView();
  webViewController = HTMLDocumentViewController::fromNib();
  mWebViewOriginalRect = webViewController->view()->frame();
  if (view() && view()->superview()) view()->superview()->addSubview(webViewController->view());
  placeWebViewController();
  webViewController->displayHTML(html);
}

void KORVA_ProfileViewController::placeWebViewController() {
  if (!webViewController || !webViewController->view() || !view()) return;
  // Starting from the saved nib frame keeps repeated calls from adding up. With a nib x of 0 and a
  // view x of 160 the result is 160 after every rotation; starting from the current frame would
  // give 320 the second time.
  Rect r = mWebViewOriginalRect;
  if (landscapeLayout()) {
    r.x += view()->frame().x;
    if (mRootControllerDelegate) r.height = mRootControllerDelegate->getMainRect().height;
  } else if (layoutMode() == 2) {
    r.x += view()->frame().x;
    r.y = 0;
    r.height = view()->frame().height + (mRootControllerDelegate ? mRootControllerDelegate->getNavBarHeight() : 0);
  }
  webViewController->view()->setFrame(r);
  if (!landscapeLayout() && layoutMode() != 2) korvanib::growToSuperviewBottom(*webViewController->view());
}

// Observers go first, so a late answer no longer reaches the handlers. The flag then decides
// between leaving the screen, for a profile load, and staying on it, for a document, where the
// flag is also set back for the next load.
void KORVA_ProfileViewController::resultsLoadingCancelled() {
  removeDataManagerObservers();
  profileData().cancelAllPendingNetworkRequests();
  profilePopups().closePopupMessage();
  if (canCancelReload) {
    if (mRootControllerDelegate) mRootControllerDelegate->goBackToPreviousScreen();
  } else {
    canCancelReload = true;
  }
}

// --- game tiles ---

void KORVA_ProfileViewController::showLaunchErrorPopup(int productId, int sellId) {
  // The popup reports only a button index, so the ids are kept here for
  // errorPopupClickedButtonAtIndex to pass on to buyAction.
  gameProdId = productId;
  gameSellId = sellId;
  const std::string message =
      KORVA_StringManager::getSharedInstance()
          .getStringWithKeyAndData(KorvaText::KORVA_FRIENDS_LAUNCH_MANUALLY_STR, "%GAMENAME%", GetGameNameForUI())
          .value_or("");
  profilePopups().showPopupErrorMessage(KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR), message, this,
                                        KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR), std::nullopt, 1);
}

void KORVA_ProfileViewController::errorPopupClickedButtonAtIndex(int index) {
  if (index == 0) buyAction(gameProdId, gameSellId);
  profilePopups().closePopupErrorMessage();
}

// sellId serves only to recognise the more-games tile; the link of a real game depends on
// productId alone.
void KORVA_ProfileViewController::buyAction(int productId, int sellId) {
  if (productId == 1 && sellId == 1)
    HandleLaunchURL(profileData().getMoreGamesLink());
  else
    HandleLaunchURL(profileData().getProductLink(productId));
}

// --- layout ---

void KORVA_ProfileViewController::resetFrames() {
  if (!mMainTableView) return;
  const int mode = layoutMode();
  // Extra height of tall displays, 0 on others. In upright mode 3 a delta of 88 would give a table
  // of 427 instead of 339. Mode 0 on a normal display, and modes 1 and 2, keep the frame they
  // have.
  const double tall = uu::isTallDisplay() ? uu::getTallDisplayHeightDelta() : 0;
  if (mode == 3 && uu::isLandscape())
    mMainTableView->setFrame({0, 51, 320, 281});
  else if (mode == 3)
    mMainTableView->setFrame({0, 51, 320, 339 + tall});
  else if (mode == 0 && uu::isTallDisplay())
    mMainTableView->setFrame({0, 51, 320, 339 + tall});
  if (mode != 3) return;
  if (webViewController && webViewController->view() && webViewController->view()->superview())
    webViewController->view()->superview()->bringSubviewToFront(webViewController->view().get());
  const Rect t = mMainTableView->frame();
  char line[128];
  std::snprintf(line, sizeof line, "| mMainTableView.frame = (%.2f, %.2f) (%.2f, %.2f)", t.x, t.y, t.width, t.height);
  QRLNLog("/" + std::string(40, '='));
  QRLNLog(line);
  QRLNLog("\\" + std::string(40, '='));
}

void KORVA_ProfileViewController::backTouchDown() {
  if (mBackBtnPressed) mBackBtnPressed->setHidden(false);
  if (mBackBtnNotPressed) mBackBtnNotPressed->setHidden(true);
}

void KORVA_ProfileViewController::backTouchUp() {
  if (mBackBtnNotPressed) mBackBtnNotPressed->setHidden(false);
  if (mBackBtnPressed) mBackBtnPressed->setHidden(true);
  mBackPressed = false;
}

// A hidden back area makes the press do nothing. The faces are put back to their resting state
// here as well, so this does not rely on backTouchUp being called.
void KORVA_ProfileViewController::backPressed() {
  if (!mBackView || mBackView->isHidden()) return;
  if (mRootControllerDelegate) mRootControllerDelegate->goBackToPreviousScreen();
  if (mBackBtnNotPressed) mBackBtnNotPressed->setHidden(false);
  if (mBackBtnPressed) mBackBtnPressed->setHidden(true);
  mBackPressed = true;
}

// --- table ---

int KORVA_ProfileViewController::numberOfRowsInSection(host::uikit::TableView&, int) {
  // The banner takes row 2 and pushes the terms row from 2 to 3. This count, the heights and
  // cellForRowAtIndexPath all test mProfileBanner for that shift and have to agree.
  return mProfileBanner ? 4 : 3;
}

double KORVA_ProfileViewController::heightForRowAtIndexPath(host::uikit::TableView&, IndexPath path) {
  switch (path.row) {
    case 0: return infoCellHeight();
    case 1: return KORVA_ProfileGamesCell::getNewHeight(mGames ? int(mGames->size()) : 0);
    case 2: return mProfileBanner ? 60 : 80;
    case 3: return mProfileBanner ? 80 : 0;
    default: return 0;
  }
}

void KORVA_ProfileViewController::fillInfoEntries(KORVA_ProfileBaseInfoCell& card, const SocialUser& user,
                                                  bool withLastLogin) {
  if (withLastLogin) {
    std::optional<int64_t> ms;
    // lastLogin is in seconds and the text helper takes milliseconds, so 1.5 becomes 1500. A user
    // without a last login passes an empty optional on, leaving the wording to the helper.
    if (user.lastLogin) ms = int64_t(*user.lastLogin * 1000);
    card.activateEntry(11, profileData().getLastLoginString(ms));
  }
  card.activateEntry(10, KORVA_DataManager::getFullnameString(&user));
  card.activateEntry(4, genderText(user.gender));
  card.activateEntry(6, user.email.value_or(""));
  card.activateEntry(7, user.mobileNumber.value_or(""));
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_ProfileViewController::infoCell(host::uikit::TableView& table) {
  std::shared_ptr<KORVA_ProfileInfoCell> card;
  // Each card type has its own reuse identifier, so switchLayout followed by a reload swaps the
  // card. The flag is false on opening, which selects KORVA_ProfileInfoExpandedCell.
  if (mUseExpandedInfo)
    card = KORVA_DequeueOrCreate<KORVA_ProfileInfoCell>(table, "CellProfileInfo");
  else
    card = KORVA_DequeueOrCreate<KORVA_ProfileInfoExpandedCell>(table, "CellProfileInfoExpanded");
  if (!card) return nullptr;
  // A dequeued card may still hold the entries of its last use, so they are cleared even when no
  // user is known yet.
  card->clearEntry();
  if (mCurrentUser) {
    if (mCurrentUser->isAvatarFetched()) card->setAvatarImg(mCurrentUser->avatar->imageUrlMedium);
    card->setUserName(mCurrentUser->displayname().value_or(""));
    fillInfoEntries(*card, *mCurrentUser, true);
  }
  if (!mUseExpandedInfo) card->viewWillAppear(false);
  return card;
}

void KORVA_ProfileViewController::setupProfileGamesCell(KORVA_ProfileGamesCell& cell) {
  // Reused cells still carry their earlier tiles; without this, each table reload would add the
  // games once more.
  cell.removeGames();
  cell.delegate = this;
  if (mGames)
    for (const GameInfo& game : *mGames) cell.addGame(game, mCurrentUser.get());
  cell.stopAnimation();
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_ProfileViewController::gamesCell(host::uikit::TableView& table) {
  auto cell = KORVA_DequeueOrCreate<KORVA_ProfileGamesCell>(table, "CellProfileGames");
  if (cell) setupProfileGamesCell(*cell);
  return cell;
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_ProfileViewController::bannerCell(host::uikit::TableView& table) {
  auto cell = KORVA_DequeueOrCreate<KORVA_FeedBannerCell>(table, "CellBannerFeed");
  if (cell && mProfileBanner && mProfileBanner->m_ImgData)
    cell->setImage(host::cg::decodePng(mProfileBanner->m_ImgData->data(), mProfileBanner->m_ImgData->size()));
  return cell;
}

std::shared_ptr<host::uikit::TableViewCell> KORVA_ProfileViewController::cellForRowAtIndexPath(
    host::uikit::TableView& table, IndexPath path) {
  std::shared_ptr<host::uikit::TableViewCell> cell;
  if (path.row == 0) {
    cell = infoCell(table);
  } else if (path.row == 1) {
    cell = gamesCell(table);
  } else if (path.row == 2 && mProfileBanner) {
    cell = bannerCell(table);
  } else if (path.row == 2 || (path.row == 3 && mProfileBanner)) {
    auto terms = KORVA_DequeueOrCreate<KORVA_ProfileTermsAndPolicyCell>(table, "CellProfileTermsAndPolicy");
    if (terms) {
      if (mRootControllerDelegate)
        if (auto colour = mRootControllerDelegate->getCustomTextColor()) terms->setLinkColour(*colour);
      terms->viewWillAppear(false);
    }
    cell = terms;
  }
  // Shared wiring for whichever cell was built above. The cast gives null for a missing cell,
  // which is then returned as it is.
  if (auto c = std::dynamic_pointer_cast<KORVA_TableViewCell>(cell)) {
    c->mIndexPath = path;
    c->mDelegate = this;
  }
  return cell;
}
