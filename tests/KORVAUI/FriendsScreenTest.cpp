// The friends screen driven through the real data manager on the virtual clock: its
// calls are answered with the data layer's results, which the manager posts as its
// notifications. The first load and its order, the last logins' second fetch, the
// collapsed invitations, the action row, searches (pending marks, no results, a refused
// Gmail sign-in, a cancel), adding, invitations on a device that cannot send, and the
// selection shown again after leaving.
#include <gtest/gtest.h>

#include "App/SocialLocalFunctions.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_FriendAddInviteCell.h"
#include "KORVAUI/KORVA_FriendSectionHeaderCell.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_GmailLoginViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_SharedCells.h"
#include "KorvaTestSupport.h"
#include "host/foundation/DateFormat.h"
#include "host/uikit/Composers.h"

namespace {

using host::uikit::IndexPath;
using Users = std::vector<SocialUser>;

SocialUser friendUser(const std::string& name, const std::string& velmar, int appUser,
                      bool lastLogin = true) {
  SocialUser u;
  u.username = name;
  u.velmarId = velmar;
  u.qzmobileUserId = "U" + velmar;
  u.is_app_user = appUser;
  if (lastLogin) u.lastLogin = double(host::nowWallMs() / 1000 - 3 * 86400);
  return u;
}

std::shared_ptr<KORVA_SocialUserSearchResult> found(const std::string& name, const std::string& velmar) {
  auto r = std::make_shared<KORVA_SocialUserSearchResult>();
  r->mDisplayName = name;
  r->mVelmarId = velmar;
  return r;
}

class FriendsView : public korvatest::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    signIn();
    savedComposers = host::uikit::composerSettings();
    // The overlay as the game shows it: the root's view and screens, and the container in
    // a window, over which the root presents its composers.
    root.loadViewIfNeeded();
    root.createSubViewControllers();
    root.mContainerViewController = std::make_shared<KORVAUIContainerViewController>();
    window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, 320, 480});
    window->setRootViewController(root.mContainerViewController);
    window->makeKeyAndVisible();
    screen = std::make_shared<KORVA_FriendsViewController>();
    screen->setRootControllerDelegate(&root);
    screen->getView();
  }
  void TearDown() override {
    SetGameNameTable({});
    screen.reset();
    window.reset();
    host::uikit::composerSettings() = savedComposers;
    DataLayerTest::TearDown();
  }
  void friendsCome(const Users& has, const Users& dontHave) {
    dm().handleDataLayerCallCompleted("DL_FRIENDS_RETRIEVED",
                                      KORVA_DataDictionary{{"resultHas", has}, {"resultDontHave", dontHave}});
  }
  void invitationsCome(const Users& sent) {
    dm().handleDataLayerCallCompleted("DL_FRIENDS_SENT_INVITES_RETRIEVED", sent);
  }
  void searchAnswers(const KORVA_DataDictionary& found, const Users& sent = {}) {
    dm().handleDataLayerCallCompleted("DL_FRIENDS_SEARCH_RETRIEVED", found);
    friendsCome({}, {});
    invitationsCome(sent);
  }
  bool asked(const std::string& function) const {
    for (const auto& call : KORVA_DataManager::getSharedInstance().mCalls)
      if (call->mFunctionName == function) return true;
    return false;
  }
  host::uikit::TableView& table() { return *screen->mMainTableView; }
  int rows(int section) { return screen->numberOfRowsInSection(table(), section); }
  std::shared_ptr<host::uikit::TableViewCell> cell(int section, int row) {
    return screen->cellForRowAtIndexPath(table(), {section, row});
  }
  bool selectionShown() const {
    return screen->mNetworkView->view()->superview() == screen->mContentView.get() &&
           screen->mMainTableView->isHidden();
  }
  KORVA_PopupMessageManager& popups() { return KORVA_PopupMessageManager::getSharedInstance(); }
  std::string shownError() const {
    const auto* p = KORVA_PopupMessageManager::getSharedInstance().shownErrorPopup();
    return p && p->message ? *p->message : std::string("(none)");
  }
  // The friend whose profile the root shows, empty when it shows another screen.
  std::string profileShown() const {
    if (root.getCurrentScreen() != KORVAUIMainViewController::kFriendProfile) return "";
    const auto& user = root.mProfileFriendViewController->mCurrentUser;
    return user ? user->displayname().value_or("?") : "?";
  }
  std::shared_ptr<host::uikit::ViewController> composer() const {
    return root.mContainerViewController->presentedViewController();
  }

  KORVAUIMainViewController root;
  std::shared_ptr<host::uikit::Window> window;
  host::uikit::ComposerSettings savedComposers;
  std::shared_ptr<KORVA_FriendsViewController> screen;
};

TEST_F(FriendsView, FirstLoadShowsNothingUntilTheInvitationsComeWhenNoFriendsCame) {
  struct Case {
    const char* name;
    Users sent;
    bool empty;
  } cases[] = {{"nobody at all", {}, true}, {"one invitation", {friendUser("Ivy", "9", 1)}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen = std::make_shared<KORVA_FriendsViewController>();  // a first load each time
    screen->setRootControllerDelegate(&root);
    screen->getView();
    screen->leftTabPressed();
    EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOADING_STR));
    friendsCome({}, {});
    // Both friend lists empty: the invitations may still change the screen, so nothing yet.
    EXPECT_FALSE(screen->mMyFriends[0]);
    EXPECT_TRUE(popups().loadingMessage().has_value());
    invitationsCome(c.sent);
    EXPECT_FALSE(popups().loadingMessage().has_value());
    EXPECT_EQ(screen->mEmptyFriendsList, c.empty);
    if (c.empty) {
      EXPECT_EQ(screen->numberOfSectionsInTableView(table()), 1);
      EXPECT_EQ(rows(0), 1);
      EXPECT_EQ(screen->heightForRowAtIndexPath(table(), {0, 0}), 30);
      auto blank = std::dynamic_pointer_cast<KORVA_FriendsBlankCell>(cell(0, 0));
      ASSERT_TRUE(blank);
      EXPECT_EQ(blank->mNameLblView->text(), KORVA_Text(KorvaText::KORVA_FRIENDS_NO_FRIENDS_TITLE_STR));
      EXPECT_EQ(blank->mGoBtnView->title(), KORVA_Text(KorvaText::KORVA_FRIENDS_GO_STR));
      blank->goPressed();  // the friend finder
      EXPECT_EQ(screen->mCurrentTab, 1);
      EXPECT_TRUE(selectionShown());
    } else {
      EXPECT_EQ(screen->numberOfSectionsInTableView(table()), 6);
      EXPECT_EQ(rows(4), 1);  // the invitations' header
      EXPECT_EQ(rows(5), 0);  // collapsed
      EXPECT_EQ(rows(0) + rows(1) + rows(2) + rows(3), 0);
    }
  }
}

TEST_F(FriendsView, AFailedFriendListEndsTheWaitWithTheGenericErrorUnlessTheListsShow) {
  screen->leftTabPressed();
  ASSERT_TRUE(popups().loadingMessage().has_value());
  dm().handleDataLayerCallCompleted("DL_FRIENDS_RETRIEVED", KORVA_DataDictionary());
  EXPECT_FALSE(popups().loadingMessage().has_value());
  EXPECT_EQ(shownError(), KORVA_Text(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR));
  popups().resetForTesting();

  // The lists on show, a failed second fetch (for the last logins) only ends the wait.
  screen->leftTabPressed();
  friendsCome({friendUser("Ann", "5", 2, false)}, {});
  invitationsCome({});
  ASSERT_TRUE(screen->mMyFriends[0]);
  ASSERT_TRUE(asked("fetchMyFriends"));
  dm().handleDataLayerCallCompleted("DL_FRIENDS_RETRIEVED", KORVA_DataDictionary());
  EXPECT_FALSE(popups().loadingMessage().has_value());
  EXPECT_EQ(shownError(), "(none)");
  EXPECT_EQ(rows(1), 1) << "the lists stay";
}

TEST_F(FriendsView, FriendsWithoutLastLoginsAreFetchedOnceMore) {
  screen->leftTabPressed();
  friendsCome({friendUser("Ann", "5", 2, false)}, {});
  invitationsCome({});
  EXPECT_EQ(rows(1), 1);  // shown at once
  EXPECT_TRUE(asked("fetchMyFriends"));
  const std::string withoutLogin =
      std::dynamic_pointer_cast<KORVA_FriendCell>(cell(1, 0))->mTimeLblView->text();
  friendsCome({friendUser("Ann", "5", 2, true)}, {});
  auto row = std::dynamic_pointer_cast<KORVA_FriendCell>(cell(1, 0));
  ASSERT_TRUE(row);
  EXPECT_NE(row->mTimeLblView->text(), withoutLogin);
  EXPECT_NE(row->mTimeLblView->text().find(
                dm().getLastLoginString(int64_t(*friendUser("Ann", "5", 2).lastLogin * 1000))),
            std::string::npos);
  EXPECT_FALSE(asked("fetchMyFriends"));

  // A server that never sends them is asked once more per load, not forever.
  screen->leftTabPressed();
  friendsCome({friendUser("Ann", "5", 2, false)}, {});
  invitationsCome({});
  friendsCome({friendUser("Ann", "5", 2, false)}, {});
  EXPECT_FALSE(asked("fetchMyFriends"));
}

// What a player reads on a friend's row: the visible labels, none over another, give the
// last-login label once, followed by the time, in both languages.
TEST_F(FriendsView, AFriendsRowReadsTheLastLoginLabelOnceFollowedByTheTime) {
  KORVA_StringManager& texts = KORVA_StringManager::getSharedInstance();
  for (int language : {2, 3}) {
    SCOPED_TRACE(language);
    texts.setLanguage(language);
    screen->leftTabPressed();
    const SocialUser ann = friendUser("Ann", "5", 2);
    friendsCome({ann}, {});
    invitationsCome({});
    auto row = std::dynamic_pointer_cast<KORVA_FriendCell>(cell(1, 0));
    ASSERT_TRUE(row);
    const std::string label = KORVA_Text(KorvaText::KORVA_FRIENDS_LAST_LOGIN_STR);
    const std::string time = dm().getLastLoginString(int64_t(*ann.lastLogin * 1000));
    ASSERT_FALSE(label.empty());
    ASSERT_FALSE(time.empty());
    std::string shown;
    std::vector<host::uikit::Rect> frames;
    for (const auto& view : row->contentView()->subviews()) {
      auto text = std::dynamic_pointer_cast<host::uikit::Label>(view);
      if (!text || text->isHidden() || text->text().empty()) continue;
      shown += text->text() + "|";
      frames.push_back(text->frame());
    }
    size_t count = 0;
    for (size_t at = shown.find(label); at != std::string::npos; at = shown.find(label, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << shown;
    EXPECT_NE(shown.find(label + " " + time), std::string::npos) << shown;
    EXPECT_NE(shown.find("Ann|"), std::string::npos) << shown;
    for (size_t i = 0; i < frames.size(); ++i)
      for (size_t j = i + 1; j < frames.size(); ++j) {
        const auto &a = frames[i], &b = frames[j];
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                           b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << shown << " labels " << i << " and " << j << " overlap";
      }
  }
  texts.setLanguage(2);
}

TEST_F(FriendsView, InvitationsStartCollapsedAndOpeningThemScrollsWhenTheyOverflow) {
  for (int friends : {1, 6}) {
    SCOPED_TRACE(friends);
    Users has;
    for (int i = 0; i < friends; ++i)
      has.push_back(friendUser("F" + std::to_string(i), std::to_string(100 + i), 2));
    screen->leftTabPressed();
    friendsCome(has, {});
    invitationsCome({friendUser("Ivy", "9", 1)});
    // Each header counts its list, and an empty list's header shows no badge.
    const struct {
      int section;
      int count;
    } headers[] = {{0, friends}, {2, 0}, {4, 1}};
    for (const auto& h : headers) {
      auto header = std::dynamic_pointer_cast<KORVA_FriendSectionHeaderCell>(cell(h.section, 0));
      ASSERT_TRUE(header) << h.section;
      const bool badgeHidden = header->mCounterView->isHidden() || header->mCounterView->mCounterLbl->isHidden();
      EXPECT_EQ(badgeHidden, h.count == 0) << h.section;
      EXPECT_EQ(header->mCounterView->mCounterLbl->text(), std::to_string(h.count)) << h.section;
      EXPECT_TRUE(header->mIconImgView->isHidden()) << h.section;
    }
    table().layoutIfNeeded();
    table().setContentOffset({0, 0});
    EXPECT_EQ(rows(5), 0);
    screen->didSelectRowAtIndexPath(table(), {4, 0});
    EXPECT_EQ(rows(5), 1);
    advanceMs(1000);
    // 90 + 65 per friend against the table's height; a short list rests at the table's
    // top inset.
    EXPECT_EQ(table().contentOffset().y, 90 + 65 * friends > table().frame().height
                                             ? 30
                                             : -KORVA_TabsAndTableViewController::kRestingInset);
    // The next load (a pull) collapses them again.
    screen->reloadTableViewDataSource(false);
    friendsCome(has, {});
    EXPECT_EQ(rows(5), 0);
  }
}

TEST_F(FriendsView, TheActionRowMovesClosesAndActsOnlyOnAFriendStillListed) {
  screen->leftTabPressed();
  friendsCome({friendUser("Ann", "5", 2), friendUser("Bob", "6", 2)}, {});
  invitationsCome({});
  screen->didSelectRowAtIndexPath(table(), {1, 0});
  EXPECT_TRUE(std::dynamic_pointer_cast<KORVA_FriendActionCell>(cell(1, 0)));
  screen->didSelectRowAtIndexPath(table(), {1, 1});
  EXPECT_TRUE(std::dynamic_pointer_cast<KORVA_FriendActionCell>(cell(1, 1)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KORVA_FriendCell>(cell(1, 0)));
  screen->didSelectRowAtIndexPath(table(), {1, 1});  // again: nothing moves
  EXPECT_EQ(screen->mPrevSelRow, (IndexPath{1, 0}));
  screen->feedClosed({1, 1});
  EXPECT_TRUE(std::dynamic_pointer_cast<KORVA_FriendCell>(cell(1, 1)));

  // Rows no longer in the current lists: no pop-up, no request, no profile.
  for (IndexPath stale : {IndexPath{1, 2}, IndexPath{3, 0}, IndexPath{5, 0}}) {
    screen->challengePressed(stale);
    screen->dismissPressed(stale);
    screen->profilePressed(stale);
  }
  EXPECT_FALSE(popups().loadingMessage().has_value());
  EXPECT_TRUE(dm().mCalls.empty());
  EXPECT_EQ(profileShown(), "");

  screen->profilePressed({1, 1});
  EXPECT_EQ(profileShown(), "Bob");
  // Without a cached game record the challenge sends a recommendation; the debug log names
  // its result.
  testsupport::LogCapture log;
  screen->challengePressed({1, 0});
  EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_FRIENDS_SENDING_RECOMMENDATION_STR));
  dm().handleDataLayerCallCompleted("DL_GET_IT_INVITE_SENT", std::string("1"));
  EXPECT_EQ(popups().shownErrorPopup()->title, KORVA_Text(KorvaText::KORVA_FRIENDS_RECOMMEND_SENT_STR));
  EXPECT_TRUE(log.contains("Notification User Info: (1)")) << log.joined();
  popups().resetForTesting();
  // A removal the server refuses shows the generic error; the lists stay.
  screen->dismissPressed({1, 0});
  EXPECT_TRUE(asked("deleteFriend:"));
  dm().handleDataLayerCallCompleted("DL_DELETE_FRIEND_FETCHED", std::string("0"));
  EXPECT_EQ(popups().shownErrorPopup()->title, KORVA_Text(KorvaText::KORVA_LOGIN_SOMETHING_WENT_WRONG_STR));
  EXPECT_EQ(rows(1), 2);
}

TEST_F(FriendsView, ANameSearchMarksPendingPeopleAndAnAddedOneTurnsPendingWithoutANewSearch) {
  screen->rightTabPressed();
  EXPECT_TRUE(selectionShown());
  screen->searchFriend(std::string("ann"));
  EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_ERROR_RESULTS_LOADING_STR));
  auto ann = found("Ann", "5"), bob = found("Bob", "6"), cy = found("Cy", "7");
  cy->mFriendStatus = KORVA_SocialUserSearchResult::kCanInvite;
  searchAnswers(
      {{"resultInKorva", KORVA_SearchResultList{ann, bob}}, {"resultNotInKorva", KORVA_SearchResultList{cy}}},
      {friendUser("Ann", "5", 1)});
  EXPECT_FALSE(selectionShown());
  EXPECT_EQ(screen->editBackTabState(), 2);
  EXPECT_EQ(rows(0), 1);
  EXPECT_EQ(rows(1), 2);
  EXPECT_EQ(rows(3), 1);
  EXPECT_EQ(ann->mFriendStatus, KORVA_SocialUserSearchResult::kRequestPending);
  EXPECT_EQ(bob->mFriendStatus, KORVA_SocialUserSearchResult::kCanAdd);
  EXPECT_EQ(std::dynamic_pointer_cast<KORVA_FriendAddInviteCell>(cell(1, 0))->type(), 2);

  screen->addFriend({1, 1}, bob);
  EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_FRIENDS_SENDING_FRIEND_REQUEST_STR));
  dm().handleDataLayerCallCompleted("DL_ADD_FRIEND_FETCHED", std::string("1"));
  EXPECT_EQ(bob->mFriendStatus, KORVA_SocialUserSearchResult::kRequestPending);
  EXPECT_EQ(std::dynamic_pointer_cast<KORVA_FriendAddInviteCell>(cell(1, 1))->type(), 2);
  EXPECT_FALSE(asked("fetchSearchFriendsResult:parameters:"));

  // Leaving and coming back shows the selection, not the old results.
  screen->closingView();
  EXPECT_EQ(screen->mSearchState, 0);
  EXPECT_TRUE(selectionShown());
}

TEST_F(FriendsView, SearchesWithoutResultsAFailedGmailSignInAndACancelKeepTheSelection) {
  screen->rightTabPressed();
  screen->searchFriend(std::string("zzz"));
  searchAnswers(
      {{"resultInKorva", KORVA_SearchResultList{}}, {"resultNotInKorva", KORVA_SearchResultList{}}});
  EXPECT_EQ(screen->mSearchState, 0);
  EXPECT_TRUE(selectionShown());
  EXPECT_TRUE(screen->mNetworkView->isShowingNoResults());

  // Gmail: the permission pop-up, its form, then a sign-in the server refuses.
  screen->connectToNetwork(3);
  ASSERT_TRUE(root.mPopupContactsPermissionViewController);
  EXPECT_EQ(root.mPopupContactsPermissionViewController->mDelegate, screen.get());
  // Its yes button answers the screen, which opens the Gmail form; the pop-up goes.
  const auto yes = root.mPopupContactsPermissionViewController->mYesView;  // kept: the tap frees the pop-up
  yes->touchBegan({1, 1});
  yes->touchEnded({1, 1}, true);
  EXPECT_FALSE(root.mPopupContactsPermissionViewController);
  ASSERT_TRUE(root.mGmailLoginView);
  EXPECT_EQ(root.mGmailLoginView->delegate.get(), static_cast<KORVA_GmailLoginDelegate*>(screen.get()));
  screen->gmailLoginDoneSelected("me@gmail.com", "secret");
  ASSERT_TRUE(screen->mPreviousSearchParameters);
  EXPECT_FALSE(screen->mPreviousSearchParameters->contains("password"));
  EXPECT_EQ((*screen->mPreviousSearchParameters)["username"], "me@gmail.com");
  searchAnswers({{"googleContactsError", std::string("YES")}});
  EXPECT_EQ(shownError(), KORVA_Text(KorvaText::KORVA_STRING_GMAIL_AUTH_FAILED_STR));
  EXPECT_EQ(screen->mSearchState, 0);
  EXPECT_TRUE(selectionShown());
  // Its first button asks for the Gmail permission again.
  const auto earlierPermission = root.mPopupContactsPermissionViewController;
  popups().clickErrorPopupButton(0);
  ASSERT_TRUE(root.mPopupContactsPermissionViewController);
  EXPECT_NE(root.mPopupContactsPermissionViewController, earlierPermission);
  EXPECT_EQ(root.mPopupContactsPermissionViewController->mDelegate, screen.get());

  // A Gmail search with results is repeated through the form, the password being gone.
  screen->gmailLoginDoneSelected("me@gmail.com", "secret");
  searchAnswers({{"resultInKorva", KORVA_SearchResultList{found("Ann", "5")}}});
  ASSERT_EQ(screen->mSearchState, 1);
  const auto earlierForm = root.mGmailLoginView;
  screen->reloadTableViewDataSource(true);
  ASSERT_TRUE(root.mGmailLoginView);
  EXPECT_NE(root.mGmailLoginView, earlierForm);
  EXPECT_EQ(root.mGmailLoginView->delegate.get(), static_cast<KORVA_GmailLoginDelegate*>(screen.get()));
  EXPECT_FALSE(asked("fetchSearchFriendsResult:parameters:"));

  // A cancelled search returns to the selection and ignores the late answer.
  screen->rightTabPressed();
  screen->searchFriend(std::string("kim"));
  popups().cancelLoadingPopup();
  EXPECT_EQ(screen->mSearchState, 0);
  EXPECT_FALSE(popups().loadingMessage().has_value());
  searchAnswers({{"resultInKorva", KORVA_SearchResultList{found("Kim", "8")}}});
  EXPECT_TRUE(screen->mSearchResults[0].empty());
  EXPECT_TRUE(selectionShown());
}

TEST_F(FriendsView, InvitationsByMailOrTextNeedADeviceThatSends) {
  auto kim = found("Kim", "8");
  kim->mEmail = "kim@example.com";
  kim->mMobileNo = "555-0100";
  // Before the host names its game no invitation text can be made: nothing is asked and
  // the loading pop-up goes.
  screen->inviteByEmailTo(kim);
  EXPECT_FALSE(asked("fetchTemplateMessage:parameters:"));
  EXPECT_FALSE(popups().loadingMessage().has_value());
  SetGameNameTable({{"en", "Zibs"}});
  struct Case {
    bool email, canSend;
    int error;  // 0: no error, the composer opens
  } cases[] = {{true, false, KorvaText::KORVA_FRIENDS_EMAIL_ACCOUNT_NOT_SETUP_ON_DEVICE_STR},
               {false, false, KorvaText::KORVA_FRIENDS_DEVICE_DOESNT_SUPPORT_TEXT_MSG_STR},
               {true, true, 0},
               {false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.email ? "mail" : "text") + (c.canSend ? " sends" : " cannot"));
    popups().resetForTesting();
    host::uikit::composerSettings().canSendMail = host::uikit::composerSettings().canSendText = c.canSend;
    c.email ? screen->inviteByEmailTo(kim) : screen->inviteBySMSTo(kim);
    if (c.error) {
      EXPECT_EQ(shownError(), KORVA_Text(c.error));
      EXPECT_FALSE(asked("fetchTemplateMessage:parameters:"));
      EXPECT_FALSE(composer());
      continue;
    }
    EXPECT_TRUE(asked("fetchTemplateMessage:parameters:"));
    dm().handleDataLayerCallCompleted("DL_GET_TEMPLATE_MESSAGE", std::string("Come and play"));
    EXPECT_FALSE(popups().loadingMessage().has_value());
    if (c.email) {
      auto mail = std::dynamic_pointer_cast<host::uikit::MailComposeViewController>(composer());
      ASSERT_TRUE(mail);
      EXPECT_EQ(mail->toRecipients(), std::vector<std::string>{"kim@example.com"});
      EXPECT_EQ(mail->messageBody(), "Come and play");
      mail->finish(host::uikit::kMailCancelled);
    } else {
      auto sms = std::dynamic_pointer_cast<host::uikit::MessageComposeViewController>(composer());
      ASSERT_TRUE(sms);
      EXPECT_EQ(sms->recipients(), std::vector<std::string>{"555-0100"});
      EXPECT_EQ(sms->body(), "Come and play");
      sms->finish(host::uikit::kMessageCancelled);
    }
    advanceMs(1000);  // the composer slides away
    EXPECT_FALSE(composer());
  }
  // The first button of an error pop-up during a Facebook search opens a text message
  // with no recipient and the root's own invitation.
  host::uikit::composerSettings().canSendText = true;
  screen->setSearchNetworkType(2);
  screen->networkSearchHalvexError();  // its own network is a name search
  screen->setSearchNetworkType(2);
  popups().clickErrorPopupButton(0);
  auto sms = std::dynamic_pointer_cast<host::uikit::MessageComposeViewController>(composer());
  ASSERT_TRUE(sms);
  EXPECT_TRUE(sms->recipients().empty());
  EXPECT_EQ(sms->body(), KORVAUIMainViewController::defaultInvitationBody());
}

}  // namespace
