// The own and friend profile screens over the real overlay root, their data answered
// through the data manager's completion entry on the virtual clock: rows and heights,
// the card's entries, the games' order and tiles, the banner, removing, blocking and
// reporting, the game tiles' launch-error pop-up, the documents and the loading cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "ProfileTestSupport.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "host/uikit/SystemOpener.h"
#include "online/social/PictureImageCache.h"
#include "online/account/HTMLDocumentViewController.h"

namespace {

using host::uikit::IndexPath;

GameInfo game(int sellId, int productId) {
  GameInfo g;
  g.m_sellId = sellId;
  g.m_productId = productId;
  g.m_title = "Game " + std::to_string(sellId);
  return g;
}

class ProfileScreens : public korvatest::ProfileDataTest {
 protected:
  void SetUp() override {
    ProfileDataTest::SetUp();
    root.loadViewIfNeeded();
    root.createSubViewControllers();
    window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, 320, 480});
    window->setRootViewController(root.mContainerViewController = std::make_shared<KORVAUIContainerViewController>());
    window->makeKeyAndVisible();
    // Games 11 and 13 are on the device.
    SetExternalURLCanOpen([](const std::string& link) { return link == "qz11://" || link == "qz13://"; });
    SetExternalURLOpener([this](const std::string& link) {
      opened.push_back(link);
      return true;
    });
    host::uikit::resetSystemOpenedURLs();
  }
  void TearDown() override {
    window.reset();
    ProfileDataTest::TearDown();
  }
  KORVA_ProfileViewController& own() { return *root.mProfileViewController; }
  KORVA_ProfileFriendViewController& other() { return *root.mProfileFriendViewController; }
  KORVA_PopupMessageManager& popups() { return KORVA_PopupMessageManager::getSharedInstance(); }

  void bannerArrives(int id) {
    Banner b;
    b.m_iBannerId = id;
    b.m_URL = "http://127.0.0.1/store/product/77";
    dm().handleDataLayerCallCompleted("DL_BANNER_RETRIEVED", nlohmann::json::array({b.encode()}));
  }
  void openOwn(const std::vector<GameInfo>& games = {}) {
    root.gotoScreen(KORVAUIMainViewController::kProfile, nullptr);
    profileArrives(self, games);
  }
  SocialUser friendUser(int isFriend) const {
    SocialUser u;
    u.username = "bob";
    u.velmarId = "1009";
    u.qzmobileUserId = "U9";
    u.is_friend = isFriend;
    u.email = "bob@example.test";
    u.lastLogin = double(host::nowWallMs() / 1000 - 3 * 86400);
    return u;
  }
  // Opens the friend screen afresh (forced when it already shows).
  void openFriend(const SocialUser& user, const std::vector<GameInfo>& games = {}) {
    other().setMCurrentUser(user);
    root.gotoScreen(KORVAUIMainViewController::kFriendProfile, nullptr, true);
    profileArrives(user, games);
  }
  bool asked(const std::string& function) const {
    for (const auto& call : KORVA_DataManager::getSharedInstance().mCalls)
      if (call->mFunctionName == function) return true;
    return false;
  }
  int rows(KORVA_ProfileViewController& s) { return s.numberOfRowsInSection(*s.mMainTableView, 0); }
  double height(KORVA_ProfileViewController& s, int row) { return s.heightForRowAtIndexPath(*s.mMainTableView, {0, row}); }
  template <class Cell>
  std::shared_ptr<Cell> cell(KORVA_ProfileViewController& s, int row) {
    return std::dynamic_pointer_cast<Cell>(s.cellForRowAtIndexPath(*s.mMainTableView, {0, row}));
  }
  // The table's own cell of the row, laid out.
  template <class Cell>
  std::shared_ptr<Cell> shownCell(KORVA_ProfileViewController& s, int row) {
    s.mMainTableView->reloadData();
    s.mMainTableView->layoutIfNeeded();
    return std::dynamic_pointer_cast<Cell>(s.mMainTableView->cellForRowAtIndexPath({0, row}));
  }
  std::string genericError() const { return KORVA_Text(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR); }
  std::string shownError() const {
    const auto* p = KORVA_PopupMessageManager::getSharedInstance().shownErrorPopup();
    return p && p->message ? *p->message : std::string("(none)");
  }
  KORVAUIMainViewController root;
  std::shared_ptr<host::uikit::Window> window;
  std::vector<std::string> opened;
};

TEST_F(ProfileScreens, RowsAndHeightsFollowTheBannerTheCardAndTheGames) {
  openOwn();
  // The signed-in user always has the more-games tile: one line of tiles.
  EXPECT_EQ(rows(own()), 3);
  EXPECT_EQ(height(own(), 0), 165);
  EXPECT_EQ(height(own(), 1), 139);
  EXPECT_TRUE(cell<KORVA_ProfileTermsAndPolicyCell>(own(), 2));
  EXPECT_EQ(own().cellForRowAtIndexPath(*own().mMainTableView, {0, 3}), nullptr);
  EXPECT_EQ(height(own(), 3), 0);
  own().switchLayout();
  EXPECT_EQ(height(own(), 0), 150);
  EXPECT_TRUE(cell<KORVA_ProfileInfoCell>(own(), 0));
  EXPECT_FALSE(cell<KORVA_ProfileInfoExpandedCell>(own(), 0));
  bannerArrives(5);
  ASSERT_EQ(rows(own()), 4);
  EXPECT_EQ(height(own(), 2), 60);
  EXPECT_TRUE(cell<KORVA_FeedBannerCell>(own(), 2));
  EXPECT_EQ(height(own(), 3), 80);
  EXPECT_TRUE(cell<KORVA_ProfileTermsAndPolicyCell>(own(), 3));

  // Another user's profile without games: a bare games row; the banner is its third row.
  const struct {
    int isFriend;
    bool expanded;
    double cardHeight;
  } cards[] = {{2, false, 133}, {2, true, 184}, {1, true, 150}};
  for (const auto& c : cards) {
    SCOPED_TRACE(testing::Message() << "is_friend " << c.isFriend << (c.expanded ? " expanded" : " compact"));
    openFriend(friendUser(c.isFriend));
    if (c.expanded) other().switchLayout();
    EXPECT_EQ(height(other(), 0), c.cardHeight);
    EXPECT_EQ(height(other(), 1), 45);
    EXPECT_EQ(rows(other()), 2);
  }
  bannerArrives(6);
  EXPECT_EQ(rows(other()), 3);
  EXPECT_TRUE(cell<KORVA_FeedBannerCell>(other(), 2));
  // The games row grows a line at the fifth game.
  EXPECT_EQ(KORVA_ProfileGamesCell::getNewHeight(4), 139);
  EXPECT_EQ(KORVA_ProfileGamesCell::getNewHeight(5), 233);
  EXPECT_EQ(KORVA_ProfileGamesCell::getNewHeight(8), 233);
}

// The terms row's links take the overlay's own text colour, also while highlighted; without
// one they keep the layout's ink, white while highlighted. (The row is made selectable here
// so that its highlight reaches its labels as a touched row's does.)
TEST_F(ProfileScreens, TheTermsLinksKeepTheOverlaysColourWhileTouched) {
  for (std::optional<uint32_t> custom : {std::optional<uint32_t>(), std::optional<uint32_t>(0xFF2E7D32)}) {
    SCOPED_TRACE(custom ? "own colour" : "no colour");
    root.setCustomTextColor(custom);
    openOwn();
    auto terms = shownCell<KORVA_ProfileTermsAndPolicyCell>(own(), 2);
    ASSERT_TRUE(terms);
    terms->mIsSelectable = true;
    for (bool touched : {false, true}) {
      terms->setHighlighted(touched);  // as a finger down on the row does
      for (const auto& link : {terms->mTermsBtn, terms->mPrivacyBtn, terms->mAboutBtn}) {
        EXPECT_EQ(link->isHighlighted(), touched);
        EXPECT_EQ(link->shownTextColor(), custom ? *custom : (touched ? 0xFFFFFFFFu : 0xFF333333u))
            << link->text() << (touched ? ", touched" : "");
      }
    }
    terms->setHighlighted(false);
    EXPECT_FALSE(terms->mTermsBtn->isHighlighted());
  }
}

TEST_F(ProfileScreens, InstalledGamesComeFirstInServerOrderAndTheMoreGamesTileLast) {
  openOwn({game(10, 100), game(11, 110), game(12, 120), game(13, 130), game(14, 140)});
  std::vector<int> order;
  for (const GameInfo& g : *own().mGames) order.push_back(g.m_sellId);
  EXPECT_EQ(order, (std::vector<int>{11, 13, 10, 12, 14, 1}));
  auto games = cell<KORVA_ProfileGamesCell>(own(), 1);
  ASSERT_TRUE(games);
  EXPECT_EQ(games->mNumGameEntries, 6);
  EXPECT_EQ(games->mNumGames, 5);  // the more-games tile is not counted
  EXPECT_EQ(games->mCounter->mCounterLbl->text(), "5");
  EXPECT_FALSE(games->mActivityIndicatorView->isAnimating());
  std::vector<host::uikit::Point> corners;
  for (const auto& v : games->contentView()->subviews())
    if (auto tile = std::dynamic_pointer_cast<KORVA_GameView>(v)) corners.push_back({tile->frame().x, tile->frame().y});
  ASSERT_EQ(corners.size(), 6u);
  EXPECT_EQ(corners[0].x, 22);
  EXPECT_EQ(corners[3].x, 22 + 3 * 70);
  EXPECT_EQ(corners[3].y, 33);
  EXPECT_EQ(corners[4].x, 22);
  EXPECT_EQ(corners[4].y, 33 + 94);
  EXPECT_EQ(height(own(), 1), 233);
  // A friend's games: no more-games tile, the title names the friend.
  openFriend(friendUser(2), {game(12, 120)});
  ASSERT_EQ(other().mGames->size(), 1u);
  auto friendGames = cell<KORVA_ProfileGamesCell>(other(), 1);
  EXPECT_EQ(friendGames->mTitleLbl->text().find("%USERNAME%"), std::string::npos);
  EXPECT_NE(friendGames->mTitleLbl->text().find("bob"), std::string::npos);
}

TEST_F(ProfileScreens, TheCardSkipsEmptyEntriesAndStacksTheRest) {
  // Own profile: last login, full name, gender, e-mail, mobile; blank ones are left out.
  self.gender = 1;
  self.email = "   ";
  self.mobileNumber = "555 0100";
  openOwn();
  auto card = cell<KORVA_ProfileInfoExpandedCell>(own(), 0);
  ASSERT_TRUE(card);
  std::vector<std::string> labels;
  for (int i = 0; i < card->mNumEntries; ++i) labels.push_back(card->mEntries[i]->mCategoryLbl->text());
  EXPECT_EQ(labels, (std::vector<std::string>{KORVA_Text(KorvaText::KORVA_PROFILE_GENDER_STR),
                                              KORVA_Text(KorvaText::KORVA_PROFILE_MOBILE_STR)}));
  EXPECT_EQ(card->mEntries[0]->mDataLbl->text(), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR));
  EXPECT_EQ(card->mEntries[1]->frame().y, card->mEntries[0]->frame().y + card->mEntries[0]->frame().height);
  EXPECT_TRUE(card->mEntries[2]->isHidden());
  // The value starts 2 points after its fitted label.
  const auto& first = *card->mEntries[0];
  EXPECT_EQ(first.mDataLbl->frame().x, first.mCategoryLbl->frame().x + first.mCategoryLbl->frame().width + 2);

  // A friend shows the last login; a long e-mail wraps to two lines, other values keep one.
  SocialUser bob = friendUser(2);
  bob.email = "a.very.long.address.that.cannot.fit.on.one.line@example.test";
  bob.mobileNumber = "a mobile number far too long for one line of this card's entry";
  openFriend(bob);
  auto friendCard = cell<KORVA_ProfileFriendInfoCell>(other(), 0);
  ASSERT_EQ(friendCard->mNumEntries, 3);
  EXPECT_EQ(friendCard->mEntries[0]->mCategoryLbl->text(), KORVA_Text(KorvaText::KORVA_FRIENDS_LAST_LOGIN_DEFAULT_STR));
  EXPECT_EQ(friendCard->mEntries[1]->mDataLbl->numberOfLines(), 2);
  EXPECT_EQ(friendCard->mEntries[2]->mDataLbl->numberOfLines(), 1);
  EXPECT_GT(friendCard->mEntries[1]->frame().height, friendCard->mEntries[2]->frame().height);
  // Not a friend: no last login.
  openFriend(friendUser(1));
  EXPECT_EQ(cell<KORVA_ProfileFriendInfoCell>(other(), 0)->mNumEntries, 1);
  // A full card refuses more.
  auto full = cell<KORVA_ProfileFriendInfoCell>(other(), 0);
  for (int i = 0; i < 6; ++i) full->activateEntry(7, "x");
  EXPECT_EQ(full->mNumEntries, 5);
  EXPECT_FALSE(full->activateEntry(7, "y"));
}

TEST_F(ProfileScreens, TheSameAvatarLinkIsAskedForOnce) {
  openFriend(friendUser(2));
  auto card = cell<KORVA_ProfileFriendInfoCell>(other(), 0);
  ASSERT_TRUE(card);
  const int before = card->pictureRequests();
  card->setAvatarImg(std::string("http://127.0.0.1:1/avatars/bob.png"));
  card->setAvatarImg(std::string("http://127.0.0.1:1/avatars/bob.png"));
  card->setAvatarImg(std::nullopt);
  EXPECT_EQ(card->pictureRequests(), before + 1);
  EXPECT_TRUE(card->mAvatarImg->image());  // the default picture meanwhile
  card->setAvatarImg(std::string("http://127.0.0.1:1/avatars/cy.png"));
  EXPECT_EQ(card->pictureRequests(), before + 2);
}

TEST_F(ProfileScreens, RemovingBlockingAndReportingAnswerThroughThePopupType) {
  openFriend(friendUser(2));
  other().switchLayout();
  auto card = shownCell<KORVA_ProfileFriendInfoExpandedCell>(other(), 0);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->mRemoveBtn->text(), KORVA_Text(KorvaText::KORVA_FRIENDS_REMOVE_FRIEND_STR));

  // Remove: the question's cancel does nothing, its other button removes.
  card->removePressed();
  EXPECT_NE(shownError().find("bob"), std::string::npos);
  popups().clickErrorPopupButton(0);
  EXPECT_FALSE(asked("deleteFriend:"));
  card->removePressed();
  popups().clickErrorPopupButton(1);
  EXPECT_TRUE(asked("deleteFriend:"));
  EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_FRIENDS_DELETING_FRIEND_STR));
  dm().handleDataLayerCallCompleted("DL_DELETE_FRIEND_FETCHED", std::string("0"));
  EXPECT_EQ(shownError(), genericError());
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriendProfile);
  popups().clickErrorPopupButton(0);

  // Report through the pop-up: OK only closes the message.
  card->reportPressed();
  ASSERT_TRUE(card->popupReportUserViewController);
  EXPECT_EQ(card->popupReportUserViewController->view()->superview(), other().view().get());
  card->blockPressed();  // one pop-up at a time
  EXPECT_FALSE(card->popupReportUserViewController);
  card->reportPressed();
  card->popupReportUserViewController->mReportText->setText("rude");
  card->popupReportUserViewController->reportPressed();
  ASSERT_TRUE(asked("reportUser:withMessage:"));
  dm().handleDataLayerCallCompleted("DL_USER_RERPORTED", std::string("1"));
  EXPECT_EQ(other().mPopupType, KORVA_ProfileFriendViewController::kReportResult);
  EXPECT_EQ(shownError(), KORVA_Text(KorvaText::KORVA_FRIEND_SENDING_REPORT_STR));
  popups().clickErrorPopupButton(0);
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriendProfile);

  // Block: OK returns to the friend list.
  card->blockPressed();
  card->popupBlockUserViewController->blockPressed();
  ASSERT_TRUE(asked("blockUser:"));
  EXPECT_FALSE(popups().loadingMessage());  // no loading pop-up for a block
  dm().handleDataLayerCallCompleted("DL_USER_BLOCKED", std::string("1"));
  EXPECT_EQ(other().mPopupType, KORVA_ProfileFriendViewController::kBlockResult);
  popups().clickErrorPopupButton(0);
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriends);
}

TEST_F(ProfileScreens, TheNotFriendCardOffersBlockAndReportOnly) {
  openFriend(friendUser(1));
  other().switchLayout();
  auto card = shownCell<KORVA_ProfileNotFriendInfoExpandedCell>(other(), 0);
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->mRemoveBtn);
  EXPECT_EQ(card->mBlockBtn->text(), KORVA_Text(KorvaText::KORVA_FRIENDS_BLOCK_STR));
  EXPECT_EQ(card->mReportBtn->text(), KORVA_Text(KorvaText::KORVA_FRIENDS_REPORT_STR));
  // Leaving the screen closes an open pop-up.
  card->blockPressed();
  auto popupView = card->popupBlockUserViewController->view();
  root.gotoScreen(KORVAUIMainViewController::kNews, nullptr);
  EXPECT_EQ(popupView->superview(), nullptr);
}

TEST_F(ProfileScreens, TheLaunchErrorPopupOpensTheProductLinkOnTheOwnProfileOnly) {
  openOwn({game(12, 120)});
  own().showLaunchErrorPopup(120, 12);
  EXPECT_EQ(shownError().find("%GAMENAME%"), std::string::npos);
  popups().clickErrorPopupButton(0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], dm().getProductLink(120));
  EXPECT_FALSE(popups().shownErrorPopup());
  // The more-games tile's product opens the more-games link.
  own().buyAction(1, 1);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], dm().getMoreGamesLink());

  opened.clear();
  openFriend(friendUser(2), {game(12, 120)});
  other().showLaunchErrorPopup(120, 12);
  popups().clickErrorPopupButton(0);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(popups().shownErrorPopup());
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriendProfile);
}

TEST_F(ProfileScreens, ABannerAfterBackIsDroppedAndATapIsRecordedAndOpened) {
  openFriend(friendUser(2));
  other().backPressed();
  EXPECT_TRUE(other().mBackPressed);
  bannerArrives(9);
  EXPECT_FALSE(other().mProfileBanner);
  EXPECT_EQ(rows(other()), 2);
  // Its observer went with it: a later banner, back released, finds no one.
  other().backTouchUp();
  dm().fetchBanner(12);
  bannerArrives(9);
  EXPECT_FALSE(other().mProfileBanner);

  openOwn();
  bannerArrives(4);
  ASSERT_TRUE(own().mProfileBanner);
  own().bannerSelected();
  const auto& sent = LoggedServerEvents();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().type, 80059);
  EXPECT_EQ(sent.back().keyType1, 17);
  EXPECT_EQ(sent.back().value1, "4");
  EXPECT_EQ(sent.back().keyType2, 12);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://127.0.0.1/store/product/77");
}

TEST_F(ProfileScreens, ADocumentOpensInTheViewerAndCancellingItsLoadingKeepsTheScreen) {
  openOwn();
  own().showPrivacyPolicy();
  EXPECT_TRUE(asked("fetchDocument:"));
  EXPECT_FALSE(own().canCancelReload);
  // Cancelling a document's loading keeps the screen; cancelling the profile's leaves it.
  popups().cancelLoadingPopup();
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kProfile);
  EXPECT_TRUE(own().canCancelReload);
  EXPECT_FALSE(asked("fetchDocument:"));

  own().showTermsOfUse();
  dm().handleDataLayerCallCompleted("DL_FETCH_HTML_DOCUMENT",
                                    std::string("<h1>Terms</h1><p>Read <a href='https://example.test/t'>this</a>.</p>"));
  EXPECT_FALSE(popups().loadingMessage());
  auto viewer = own().webViewController;
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->view()->superview(), own().view()->superview());
  advanceMs(10);
  EXPECT_NE(viewer->m_wbvWebView->pageText().find("Terms"), std::string::npos);
  // An empty document while the network is there: the generic error, the screen stays. The
  // network is set, not read from the machine, which may have no interface but loopback.
  own().showAbout();
  {
    host::DeviceConfig online = host::deviceConfig();
    online.networkType = "W";
    host::ScopedDeviceConfig scoped(online);
    dm().handleDataLayerCallCompleted("DL_FETCH_HTML_DOCUMENT", std::string());
  }
  EXPECT_EQ(shownError(), genericError());
  EXPECT_EQ(own().webViewController, viewer);
  popups().clickErrorPopupButton(0);
  // Leaving the screen takes the document away.
  root.gotoScreen(KORVAUIMainViewController::kNews, nullptr);
  EXPECT_FALSE(own().webViewController);
  EXPECT_EQ(viewer->view()->superview(), nullptr);

  // Cancelling the profile's loading goes back.
  root.gotoScreen(KORVAUIMainViewController::kProfile, nullptr);
  popups().cancelLoadingPopup();
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kNews);
}

TEST_F(ProfileScreens, LogOutSignsOutOfBothServicesBeforeTheOverlayCloses) {
  openOwn();
  auto card = cell<KORVA_ProfileInfoExpandedCell>(own(), 0);
  ASSERT_TRUE(card);
  ASSERT_FALSE(KORVA_Text(KorvaText::KORVA_PROFILE_LOGOUT_STR).empty());  // the bundle's texts are read
  EXPECT_EQ(card->mLogoutBtn->text(), KORVA_Text(KorvaText::KORVA_PROFILE_LOGOUT_STR));
  card->logoutPressed();
  EXPECT_TRUE(asked("userLogout"));
  EXPECT_TRUE(asked("fbLogout"));
}

// The viewer alone: the HTML shown, the link policy, done.
TEST_F(ProfileScreens, TheDocumentViewerSendsWebLinksToTheSystemAndLoadsNothingItself) {
  auto parent = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 480});
  auto viewer = HTMLDocumentViewController::fromNib();
  parent->addSubview(viewer->view());
  EXPECT_TRUE(viewer->m_isVisible);
  EXPECT_EQ(viewer->m_btnDone->title(), KORVA_Text(KorvaText::KORVA_GMAIL_DONE_STR));
  viewer->displayHTML("<p>Privacy</p><p><a href='HTTPS://example.test/p'>more</a> <a href='mailto:x@example.test'>mail</a></p>");
  advanceMs(10);
  auto& page = *viewer->m_wbvWebView;
  EXPECT_NE(page.pageText().find("Privacy"), std::string::npos);
  EXPECT_EQ(page.backgroundColor(), 0u);
  using Nav = host::uikit::WebViewNavigationType;
  const struct {
    const char* url;
    Nav type;
    bool loads;
  } cases[] = {{"HTTPS://example.test/p", Nav::LinkClicked, false},
               {"http://example.test/q", Nav::LinkClicked, false},
               {"mailto:x@example.test", Nav::LinkClicked, true},
               {"qzhalvex://feeds", Nav::LinkClicked, true},
               {"https://example.test/initial", Nav::Other, true},
               {"about:blank", Nav::Other, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    host::uikit::resetSystemOpenedURLs();
    EXPECT_EQ(viewer->shouldStartLoadWithRequest(page, c.url, c.type), c.loads);
    EXPECT_EQ(host::uikit::systemOpenedURLs().size(), c.loads ? 0u : 1u);
  }
  // Followed links: the web one goes to the system, the other is only recorded.
  host::uikit::resetSystemOpenedURLs();
  page.followLink("HTTPS://example.test/p");
  page.followLink("mailto:x@example.test");
  EXPECT_EQ(host::uikit::systemOpenedURLs(), (std::vector<std::string>{"HTTPS://example.test/p"}));
  EXPECT_EQ(page.recordedAddresses(), (std::vector<std::string>{"mailto:x@example.test"}));
  EXPECT_FALSE(page.isLoading());
  viewer->setUserInteractionEnabled(false);
  EXPECT_FALSE(page.isUserInteractionEnabled());
  viewer->actionOk();
  EXPECT_EQ(viewer->view()->superview(), nullptr);
  EXPECT_FALSE(viewer->m_isVisible);
}

}  // namespace

namespace {

// The error paths of both profile screens: an empty document without a network, a removal
// the service took, a block and a report it refused, and the friend screen's loading
// cancelled before its profile came.
TEST_F(ProfileScreens, AnEmptyDocumentOfflineAndTheFriendsRefusedRequestsSayWhatWentWrong) {
  openOwn();
  own().showAbout();
  {
    host::DeviceConfig offline = host::deviceConfig();
    offline.networkType = "N";
    host::ScopedDeviceConfig scoped(offline);
    dm().handleDataLayerCallCompleted("DL_FETCH_HTML_DOCUMENT", std::string());
  }
  const auto* shown = popups().shownErrorPopup();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title, KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR));
  EXPECT_EQ(shown->message, KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR));
  EXPECT_EQ(shown->cancelButton, KORVA_Text(KorvaText::KORVA_LOGIN_OK_STR));
  EXPECT_EQ(shown->priority, 1);
  EXPECT_EQ(shown->delegate, nullptr);
  EXPECT_FALSE(own().webViewController);
  EXPECT_TRUE(own().canCancelReload);
  popups().clickErrorPopupButton(0);
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kProfile);

  // Refused block and report: the generic error; its OK navigates nowhere.
  openFriend(friendUser(2));
  const struct {
    const char* name;
    std::function<void()> send;
    const char* answer;
    int popupType;
  } refusals[] = {
      {"block", [&] { other().blockFriend(); }, "DL_USER_BLOCKED", KORVA_ProfileFriendViewController::kBlockResult},
      {"report", [&] { other().reportFriendWithMessage("rude"); }, "DL_USER_RERPORTED",
       KORVA_ProfileFriendViewController::kReportResult},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    r.send();
    dm().handleDataLayerCallCompleted(r.answer, std::string("0"));
    EXPECT_EQ(other().mPopupType, r.popupType);
    EXPECT_EQ(shownError(), genericError());
    popups().clickErrorPopupButton(0);
    EXPECT_FALSE(popups().hasErrors());
    EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriendProfile);
  }

  // A removal the service took goes to the friend list.
  other().removeFriend();
  popups().clickErrorPopupButton(1);
  ASSERT_TRUE(asked("deleteFriend:"));
  dm().handleDataLayerCallCompleted("DL_DELETE_FRIEND_FETCHED", std::string("1"));
  EXPECT_NE(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_FRIENDS_DELETING_FRIEND_STR));
  EXPECT_FALSE(popups().hasErrors());
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriends);

  // Cancelling the friend's loading leaves the screen and drops the batch: its late answer
  // changes nothing.
  other().setMCurrentUser(friendUser(2));
  root.gotoScreen(KORVAUIMainViewController::kFriendProfile, nullptr, true);
  ASSERT_TRUE(popups().loadingMessage());
  ASSERT_TRUE(asked("fetchUserProfile"));
  popups().cancelLoadingPopup();
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriends);
  EXPECT_FALSE(asked("fetchUserProfile"));
  other().mGames.reset();
  profileArrives(friendUser(2), {game(11, 110)});
  EXPECT_FALSE(other().mGames) << "the cancelled batch's answer reached nobody";
}

// On a tablet a reload sizes each screen to its content and the background with it: the
// background is the content's bottom held between 425 points and the screen's most (1000
// upright, 748 on its side), and the screen's table and view end where it ends. The friends
// list reaches 22 points further, under the background's rounded foot.
TEST_F(ProfileScreens, OnATabletAReloadFitsEachScreenAndTheBackgroundToItsContent) {
  host::DeviceConfig tablet = host::deviceConfig();
  tablet.idiom = host::DeviceIdiom::Tablet;
  tablet.screenWidth = 768;
  tablet.screenHeight = 1024;
  host::ScopedDeviceConfig scoped(tablet);
  root.setKORVAUIMode(2);
  ASSERT_EQ(root.getKORVAUIMode(), 2);
  auto& friends = *root.mFriendsViewController;
  auto& settings = *root.mProfileSettingsViewController;
  for (KORVAUIViewController* screen : std::initializer_list<KORVAUIViewController*>{&own(), &friends, &settings}) {
    screen->setRootControllerDelegate(&root);  // as opening the screen gives it
    screen->getView();
  }
  auto someFriends = [&](int count) {
    std::vector<SocialUser> list;
    for (int i = 0; i < count; ++i) {
      SocialUser u;
      u.username = "F" + std::to_string(i);
      u.velmarId = std::to_string(3000 + i);
      u.is_app_user = 2;
      list.push_back(u);
    }
    friends.mCurrentTab = 0;
    friends.mMyFriends[0] = list;
  };
  const double n = root.getNavBarHeight();
  const struct Case {
    const char* name;
    bool landscape;
    std::function<void()> reload;
    host::uikit::TableView* table;
    host::uikit::View* content;  // the table's container, when the screen has one
    host::uikit::View* screen;
    double below;                // the table's reach past the background
    bool reachesTheMost;
  } cases[] = {
      {"own profile", false, [&] { own().reloadData(); }, own().mMainTableView.get(), nullptr, own().view().get(), 0,
       false},
      {"settings", false, [&] { settings.reloadData(); }, settings.mMainTableView.get(), settings.mContentView.get(),
       settings.view().get(), 0, false},
      {"settings on its side", true, [&] { settings.reloadData(); }, settings.mMainTableView.get(),
       settings.mContentView.get(), settings.view().get(), 0, false},
      {"two friends", false,
       [&] {
         someFriends(2);
         friends.reloadData();
       },
       friends.mMainTableView.get(), friends.mContentView.get(), friends.view().get(), 22, false},
      {"forty friends", false,
       [&] {
         someFriends(40);
         friends.reloadData();
       },
       friends.mMainTableView.get(), friends.mContentView.get(), friends.view().get(), 22, true},
      {"forty friends on its side", true,
       [&] {
         someFriends(40);
         friends.reloadData();
       },
       friends.mMainTableView.get(), friends.mContentView.get(), friends.view().get(), 22, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root.mOrientationLandscape = c.landscape;
    c.reload();
    const double most = c.landscape ? 748 : 1000;
    const double top = n + (c.content ? c.content->frame().y : c.table->frame().y);
    const double bottom = std::clamp(top + c.table->contentSize().height, 425.0, most);
    EXPECT_EQ(bottom == most, c.reachesTheMost) << top + c.table->contentSize().height;
    EXPECT_DOUBLE_EQ(c.table->frame().height, bottom - top + c.below);
    if (c.content) {
      EXPECT_DOUBLE_EQ(c.content->frame().height, bottom - top + c.below);
      EXPECT_DOUBLE_EQ(c.table->frame().y, 0);
      EXPECT_DOUBLE_EQ(c.table->frame().x, c.content->frame().x);
    }
    EXPECT_DOUBLE_EQ(c.screen->frame().height, bottom - n);
  }
  root.mOrientationLandscape = false;
  root.setKORVAUIMode(0);
}

}  // namespace
