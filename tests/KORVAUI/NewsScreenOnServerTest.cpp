// The news screen against the loopback fake server, through the real core, identity
// module and data manager on the virtual clock: pages of updates and the load-more row,
// refreshes that add only unseen entries, the invitations with their challenges filtered
// and the badge floored, friend requests accepted once at a time (a refusal shows the
// generic error and reloads), the challenge's decision table, the feed rows' actions and
// their tracking, buying, and the banner kept off the invitations tab.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OverlayScreenOnServerFixture.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

using fakeservices::NewsFixture;
using host::uikit::IndexPath;

class NewsOnServer : public korvatest::ScreenOnServerFixture<KORVA_NewsViewController> {
 protected:
  // Opens a tab and waits for its list (the loading pop-up closes with it).
  void openTab(int tab) {
    if (tab == 0)
      screen->leftTabPressed();
    else
      screen->rightTabPressed();
    ASSERT_TRUE(awaitPaced([&] { return (tab == 0 ? screen->mUpdatesList : screen->mInvitesList).has_value(); }));
    ASSERT_TRUE(allAnswered());
  }
  // A pull-to-refresh's fetch, waited for.
  void refresh() {
    const size_t before = count("DM_NEWS_UPDATES_DATA_RETRIEVED");
    screen->reloadTableViewDataSource(false);
    ASSERT_TRUE(awaitPaced([&] { return count("DM_NEWS_UPDATES_DATA_RETRIEVED") > before; }));
    ASSERT_TRUE(allAnswered());
  }
  std::vector<std::string> ids(const std::optional<KORVA_NewsFeedList>& list) const {
    std::vector<std::string> out;
    if (list)
      for (const auto& f : *list) out.push_back(f->mFeedType == kNewsFeedLoadMore ? "more" : f->mNewsFeedId.value_or("?"));
    return out;
  }
  static std::vector<std::string> range(int from, int downTo) {
    std::vector<std::string> out;
    for (int id = from; id >= downTo; --id) out.push_back(std::to_string(id));
    return out;
  }
  size_t deleteRequestsFor(const std::string& id) const {
    size_t n = 0;
    for (const auto& r : server.requests())
      n += r.path == "/m2u/api/core/deleteStory" && r.target.find("newsFeedId=" + id) != std::string::npos;
    return n;
  }
  // The row of the updates list holding the entry of that kind.
  int rowOfKind(int kind) const {
    for (size_t i = 0; i < screen->mUpdatesList->size(); ++i)
      if ((*screen->mUpdatesList)[i]->mFeedType == kind) return int(i);
    return -1;
  }
};

TEST_F(NewsOnServer, AFullFirstPageShowsTheLoadMoreRowAndTheNextPageEndsIt) {
  const struct {
    const char* name;
    size_t firstPage;
    bool more;
  } cases[] = {{"20 entries", 20, true}, {"19 entries", 19, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZMTX_KORVAData::getInstance().clearNewsFeeds();
    news->edit([&](NewsFixture& f) {
      f = NewsFixture::sample();
      f.selfUid = userInfo().m_QZUID.value_or("");
      f.pages[0].resize(c.firstPage);
    });
    screen = std::make_shared<KORVA_NewsViewController>();
    screen->setRootControllerDelegate(&root);
    screen->getView();
    openTab(0);
    std::vector<std::string> expected = range(1039, 1040 - int(c.firstPage));
    if (c.more) expected.push_back("more");
    EXPECT_EQ(ids(screen->mUpdatesList), expected);
    EXPECT_EQ(screen->mustShowLoadMore(), c.more);
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->mMainTableView, 0), int(expected.size()));
    EXPECT_FALSE(popups().loadingMessage());
  }
  // The next page after a full one: appended, the placeholder gone for good after 19.
  news->edit([&](NewsFixture& f) { f.pages[0] = NewsFixture::sample().pages[0]; });
  QZMTX_KORVAData::getInstance().clearNewsFeeds();
  screen->leftTabPressed();
  ASSERT_TRUE(awaitPaced([&] { return screen->mUpdatesList && screen->mustShowLoadMore(); }));
  ASSERT_TRUE(allAnswered());
  screen->loadMore();
  ASSERT_TRUE(awaitPaced([&] { return screen->mUpdatesList->size() > 21; }));
  EXPECT_EQ(ids(screen->mUpdatesList), range(1039, 1001));
  EXPECT_FALSE(screen->mustShowLoadMore());
}

TEST_F(NewsOnServer, ARefreshPutsOnlyUnseenEntriesInFrontAndKeepsThePlaceholderWhenNothingIsNew) {
  openTab(0);
  std::vector<std::string> expected = range(1039, 1020);
  expected.push_back("more");
  ASSERT_EQ(ids(screen->mUpdatesList), expected);

  refresh();  // the server has nothing new
  EXPECT_EQ(ids(screen->mUpdatesList), expected);
  EXPECT_TRUE(screen->mustShowLoadMore());

  news->edit([](NewsFixture& f) {
    auto& page = f.pages[0];
    page.insert(page.begin(), NewsFixture::update(1040, "halvex_score", "101"));
    page.insert(page.begin(), NewsFixture::update(1041, "halvex_gameplay", "303"));
    page.resize(20);  // 1041 .. 1022: all but the two new ones are listed already
  });
  refresh();
  expected.insert(expected.begin(), {"1041", "1040"});
  EXPECT_EQ(ids(screen->mUpdatesList), expected);
}

TEST_F(NewsOnServer, InvitationsKeepFriendsChallengesThatCanBePlayedAndFloorTheBadgeAtZero) {
  openTab(0);  // the updates bring the owned games
  // The challenge badge just before and just after the screen takes the invitations (the
  // core counts it again once the deletions are answered); the second time it is set
  // below the number of deletions first.
  auto& center = host::NotificationCenter::defaultCenter();
  int before = -1, after = -1, answers = 0;
  center.addNotificationObserver(&before, "DM_NEWS_INVITES_DATA_RETRIEVED", [&](const host::Notification&) {
    if (++answers == 2) dm().setChallengesBadgeCount(1);
    before = dm().getChallengesBadgeCount();
  });
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    screen->rightTabPressed();
    center.addNotificationObserver(&after, "DM_NEWS_INVITES_DATA_RETRIEVED",
                                   [&](const host::Notification&) { after = dm().getChallengesBadgeCount(); });
    ASSERT_TRUE(awaitPaced([&] { return screen->mInvitesList.has_value(); }));
    center.removeObserver(&after, "");
    EXPECT_EQ(after, std::max(0, before - 2)) << before;
    // The friend request first, then the friend's challengeable challenge and the one for
    // a game the user lacks; the friend's plain challenge of an owned game and the
    // stranger's are deleted at the server.
    std::vector<std::string> kinds;
    for (const auto& f : *screen->mInvitesList)
      kinds.push_back(std::to_string(f->mFeedType) + ":" + f->mNewsFeedId.value_or(f->mVelmarId.value_or("?")));
    EXPECT_EQ(kinds, (std::vector<std::string>{"6:3003", "5:2001", "5:2003"}));
    ASSERT_TRUE(awaitPaced([&] {
      return deleteRequestsFor("2002") == size_t(round) && deleteRequestsFor("2004") == size_t(round);
    }));
    EXPECT_EQ(deleteRequestsFor("2001") + deleteRequestsFor("2003"), 0u);
    ASSERT_TRUE(allAnswered());
  }
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(screen->mMustResetInvitesBadgeCount);
  center.removeObserver(&before, "");
  // Leaving the invitations clears their badge, once.
  const int shownBadge = dm().fetchNewsInvitesBadgeCount();
  screen->leftTabPressed();
  EXPECT_FALSE(screen->mMustResetInvitesBadgeCount);
  EXPECT_EQ(dm().fetchNewsInvitesBadgeCount(), 0) << "was " << shownBadge;
  EXPECT_GT(shownBadge, 0);
}

TEST_F(NewsOnServer, OneAcceptAtATimeAndARefusalShowsTheGenericErrorAndReloads) {
  openTab(1);
  ASSERT_EQ((*screen->mInvitesList)[0]->mFeedType, kNewsFeedFriendRequest);
  const struct {
    const char* name;
    bool refused;
  } cases[] = {{"accepted", false}, {"refused", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    news->edit([&](NewsFixture& f) { f.refuseAccept = c.refused; });
    const size_t accepts = server.requestCount("/friends/confirmInvitation");
    const size_t reloads = server.requestCount("/friends/retrieveInvitation");
    screen->acceptFriend({0, 0});
    EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_FRIEND_ACCEPTING_REQUEST_STR));
    screen->acceptFriend({0, 0});  // pressed again while the first runs
    screen->rejectFriend({0, 0});
    ASSERT_TRUE(awaitPaced([&] { return !screen->mNetworkOpInProgress; }));
    ASSERT_TRUE(awaitPaced([&] { return server.requestCount("/friends/retrieveInvitation") > reloads; }));
    ASSERT_TRUE(awaitPaced([&] { return screen->mInvitesList.has_value() && dm().mCalls.empty(); }));
    EXPECT_EQ(server.requestCount("/friends/confirmInvitation"), accepts + 1);
    EXPECT_EQ(server.requestCount("/friends/rejectInvitation"), 0u);
    EXPECT_EQ(genericErrorShown(), c.refused);
    EXPECT_EQ(screen->mFeedTab, 1);
    popups().resetForTesting();
  }
  // Tracking 80045 for each accept that started.
  EXPECT_EQ(std::count_if(LoggedServerEvents().begin(), LoggedServerEvents().end(),
                          [](const LoggedServerEvent& e) { return e.type == 80045; }),
            2);
}

// Rows outside the list and rows of another kind do nothing; nothing is requested.
TEST_F(NewsOnServer, ActionsOnARowNoLongerListedDoNothing) {
  openTab(1);
  ResetLoggedServerEventsForTesting();
  const size_t requests = server.requests().size();
  const int past = int(screen->mInvitesList->size());
  screen->acceptFriend({0, past});
  screen->rejectFriend({0, 1});  // a challenge's row
  screen->ignoreFriendChallenge({0, 0});  // the friend request's row
  screen->blockUserAtIndex({0, past});
  screen->reportUserAtIndex({0, -1}, "spam");
  screen->launchFriendChallenge({0, past});
  screen->showLaunchErrorPopup({0, past});
  screen->buyAction(past);
  screen->profileFriendPressed({0, past});
  screen->mInvitesList.reset();  // dropped by a tab switch while a pop-up was open
  screen->errorPopupClickedButtonAtIndex(0);
  screen->newsFeedScoreChallenge({0, 0});
  EXPECT_FALSE(screen->mNetworkOpInProgress);
  EXPECT_FALSE(popups().loadingMessage());
  EXPECT_EQ(popups().errorPopupsShown(), 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(LoggedServerEvents().empty());
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kNone);
  advanceMs(1000);
  EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(NewsOnServer, AChallengeIsAcceptedLaunchedBoughtOrExplainedByTheDecisionTable) {
  openTab(0);  // the updates bring the owned games and their infos into the cache
  openTab(1);
  const struct {
    const char* name;
    int sell, product;
    bool challengeable;    // the entry's own flag does not matter here
    const char* installed;  // the game's scheme the device opens, or none
    const char* opens;     // the link opened first ("" none)
    bool launchError;      // the launch-manually pop-up
    bool deleted;          // the challenge is deleted at the server
  } rows[] = {
      {"owned, installed, challengeable game: accepted", 4100, 4200, false, "qz4100",
       "qz4100://challenge=9101&halvexLaunch=true", false, true},
      {"owned, installed, unchallengeable game: launched", 4300, 4400, true, "qz4300",
       "qz4300://?halvexLaunch=true", false, true},
      {"owned, not installed: launch-manually pop-up", 4300, 4400, true, nullptr, "", true, false},
      {"not owned, installed: bought", 4500, 4600, false, "qz4500",
       "https://games.zibs.invalid/moregames?ep=mg&p=4600", false, false},
      {"not owned, not installed: bought", 4500, 4600, false, nullptr,
       "https://games.zibs.invalid/moregames?ep=mg&p=4600", false, false},
  };
  int id = 9100;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto challenge = std::make_shared<KORVA_NewsFeed>();
    challenge->mFeedType = kNewsFeedChallenge;
    challenge->mNewsFeedId = std::to_string(++id);
    challenge->mSellId = std::to_string(r.sell);
    challenge->mProductId = std::to_string(r.product);
    challenge->mChallengeable = r.challengeable;
    challenge->mMetadata = "challenge=" + std::to_string(id);
    screen->mInvitesList = KORVA_NewsFeedList{challenge};
    installed.clear();
    if (r.installed) installed.insert(r.installed);
    opened.clear();
    popups().resetForTesting();
    screen->launchFriendChallenge({0, 0});
    if (*r.opens) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].rfind(r.opens, 0), 0u) << opened[0];
    } else {
      EXPECT_TRUE(opened.empty());
    }
    const auto* shown = popups().shownErrorPopup();
    EXPECT_EQ(shown != nullptr, r.launchError);
    if (shown && r.launchError) {
      EXPECT_NE(shown->message.value_or("").find("Harbor"), std::string::npos) << *shown->message;
      EXPECT_EQ(shown->cancelButton, KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR));
      // Its button buys the game of the row remembered.
      popups().clickErrorPopupButton(0);
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].rfind("https://games.zibs.invalid/moregames?ep=mg&p=4400", 0), 0u);
      EXPECT_FALSE(popups().shownErrorPopup());
    }
    ASSERT_TRUE(allAnswered());
    EXPECT_EQ(deleteRequestsFor(std::to_string(id)), r.deleted ? 1u : 0u);
  }
}

TEST_F(NewsOnServer, FeedActionsTrackTheirNameAndProductAndLaunchWithTheirSource) {
  openTab(0);
  installed = {"qz4100"};
  const struct {
    int kind;
    void (KORVA_NewsViewController::*action)(IndexPath);
    const char* tracked;
    const char* opens;  // the start of the link opened ("" none)
    bool profile;
  } rows[] = {
      {kNewsFeedScore, &KORVA_NewsViewController::newsFeedScoreLaunch, "Launch",
       "qz4100://?halvexLaunch=true&halvexLaunchSourceAppProdId=", false},
      {kNewsFeedGameplay, &KORVA_NewsViewController::newsFeedGameplayLaunch, "Launch", "qz4100://?", false},
      {kNewsFeedAchievement, &KORVA_NewsViewController::newsFeedAchievementLaunch, "Launch", "qz4100://?", false},
      {kNewsFeedGameplay, &KORVA_NewsViewController::newsFeedGameplayChallenge, "Challenge",
       "qz4100://halvex/initiateChallenge/?targetUid=", false},
      {kNewsFeedAchievement, &KORVA_NewsViewController::newsFeedAchievementChallenge, "Challenge",
       "qz4100://halvex/initiateChallenge/?targetUid=", false},
      {kNewsFeedScore, &KORVA_NewsViewController::newsFeedScoreProfile, "Profile", "", true},
      {kNewsFeedGameplay, &KORVA_NewsViewController::newsFeedGameplayProfile, "Profile", "", true},
      {kNewsFeedNews, &KORVA_NewsViewController::newsFeedNewsGoTo, "Go To", "http://127.0.0.1/news/", false},
      {kNewsFeedPromotion, &KORVA_NewsViewController::newsFeedPromotionGetIt, "Get Game",
       "http://127.0.0.1/news/", false},
      {kNewsFeedPromotion, &KORVA_NewsViewController::newsFeedPromotionLaunch, "Launch", "http://127.0.0.1/news/",
       false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.tracked) + " on kind " + std::to_string(r.kind));
    const int row = rowOfKind(r.kind);
    ASSERT_GE(row, 0);
    const KORVA_NewsFeed& entry = *(*screen->mUpdatesList)[row];
    ResetLoggedServerEventsForTesting();
    opened.clear();
    (screen.get()->*r.action)({0, row});
    ASSERT_EQ(LoggedServerEvents().size(), 1u);
    const LoggedServerEvent& e = LoggedServerEvents()[0];
    EXPECT_EQ(e.type, 80047);
    EXPECT_EQ(e.keyType1, 15);
    EXPECT_EQ(e.value1, r.tracked);
    EXPECT_EQ(e.keyType2, 12);
    EXPECT_EQ(e.value2, entry.mProductId.value_or(""));
    if (*r.opens) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].rfind(r.opens, 0), 0u) << opened[0];
    } else {
      EXPECT_TRUE(opened.empty());
    }
    // Scores and game play name their source "Score_NewsFeed", achievements their own.
    if (!opened.empty() && opened[0].rfind("qz", 0) == 0) {
      const char* source =
          r.kind == kNewsFeedAchievement ? "SourceUI=Achievement_NewsFeed" : "SourceUI=Score_NewsFeed";
      EXPECT_NE(opened[0].find(source), std::string::npos) << opened[0];
    }
    if (r.profile) {
      ASSERT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kFriendProfile);
      EXPECT_EQ(root.mProfileFriendViewController->mCurrentUser->qzmobileUserId, entry.mZentariId);
    }
  }
  // An action for another kind than the row's does nothing.
  ResetLoggedServerEventsForTesting();
  screen->newsFeedNewsGoTo({0, rowOfKind(kNewsFeedScore)});
  EXPECT_TRUE(LoggedServerEvents().empty());
  // A link that cannot be opened shows the generic error.
  SetExternalURLOpener([](const std::string&) { return false; });
  screen->newsFeedNewsGoTo({0, rowOfKind(kNewsFeedNews)});
  EXPECT_TRUE(genericErrorShown());
}

TEST_F(NewsOnServer, BuyingProductOneOfSellOneOpensMoreGamesAndOtherProductsTheirPage) {
  openTab(0);
  auto product = [](const char* sell, const char* prod) {
    auto f = std::make_shared<KORVA_NewsFeed>();
    f->mFeedType = kNewsFeedPromotion;
    f->mSellId = sell;
    f->mProductId = prod;
    return f;
  };
  screen->mUpdatesList = KORVA_NewsFeedList{product("1", "1"), product("4500", "4600"), product("1", "4600")};
  ResetLoggedServerEventsForTesting();
  screen->buyAction(0);
  screen->buyAction(1);
  screen->buyAction(2);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], dm().getMoreGamesLink());
  EXPECT_EQ(opened[1], dm().getProductLink(4600));
  EXPECT_EQ(opened[2], dm().getProductLink(4600));
  const auto& logged = LoggedServerEvents();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].type, 30001);
  EXPECT_EQ(logged[0].value1, "KORVA Profile");
  EXPECT_EQ(logged[1].type, 80047);
  EXPECT_EQ(logged[1].value1, "Get It");
  EXPECT_EQ(logged[1].value2, "4600");
}

TEST_F(NewsOnServer, TheBannerShowsUnderTheUpdatesButNotWhenItsAnswerComesOnTheInvitationsTab) {
  openTab(0);
  ASSERT_TRUE(awaitPaced([&] { return screen->mFeedBanner != nullptr; }));
  auto bannerView = screen->mFeedBanner->view();
  EXPECT_EQ(screen->mFeedBanner->mBannerId, 7);
  EXPECT_TRUE(bannerView->superview());
  EXPECT_FLOAT_EQ(float(screen->mMainTableView->frame().height),
                  screen->mainTableViewHeight - float(bannerView->frame().height) - 4);
  // Its tap tracks 80048 with the banner id and the address's product, and opens it.
  ResetLoggedServerEventsForTesting();
  screen->mFeedBanner->bannerClicked();
  ASSERT_EQ(LoggedServerEvents().size(), 1u);
  EXPECT_EQ(LoggedServerEvents()[0].type, 80048);
  EXPECT_EQ(LoggedServerEvents()[0].value1, "7");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://127.0.0.1/store/item?prodId=4600");
  // While the root loads something the banner takes no touches.
  screen->setButtonInteractionState(false);
  EXPECT_FALSE(bannerView->isUserInteractionEnabled());
  screen->setButtonInteractionState(true);
  EXPECT_TRUE(bannerView->isUserInteractionEnabled());

  // The invitations tab closes it and gives the table its height back.
  screen->rightTabPressed();
  EXPECT_FALSE(screen->mFeedBanner);
  EXPECT_FALSE(bannerView->superview());
  EXPECT_FLOAT_EQ(float(screen->mMainTableView->frame().height), screen->mainTableViewHeight);

  // A banner answer that arrives while the invitations show makes no banner: the user
  // turns to them right after the updates' answer asked for the banner.
  ASSERT_TRUE(allAnswered());
  const size_t banners = count("DM_BANNER_RETRIEVED");
  screen->leftTabPressed();
  int turned = 0;
  auto& center = host::NotificationCenter::defaultCenter();
  center.addNotificationObserver(&turned, "DM_NEWS_UPDATES_DATA_RETRIEVED", [&](const host::Notification&) {
    if (turned++ == 0) screen->rightTabPressed();
  });
  ASSERT_TRUE(awaitPaced([&] { return count("DM_BANNER_RETRIEVED") > banners; }));
  center.removeObserver(&turned, "");
  EXPECT_EQ(turned, 1);
  EXPECT_EQ(screen->mFeedTab, 1);
  EXPECT_FALSE(screen->mFeedBanner);
}

}  // namespace

namespace {

class NewsRequestsOnServer : public NewsOnServer {
 protected:
  static testsupport::FakeServer::Reply answer(bool refused) {
    testsupport::FakeServer::Reply reply;
    reply.body = refused ? R"({"resultCode":"-20001","errorCode":"-20001"})" : R"({"resultCode":"0"})";
    return reply;
  }
  void answerRequests(bool refused) {
    for (const char* path : {"/friends/rejectInvitation", "/m2u/api/core/deleteStory", "/friends/blockUser",
                             "/user/api/core/reportUser"})
      server.reply(path, answer(refused));
  }
  size_t invitationReads() const { return server.requestCount("/friends/retrieveInvitation"); }
  // Requests to that path; for deletions only those of the ignored challenge (each reading of
  // the invitations deletes the challenges it drops).
  size_t sentFor(const std::string& path) const {
    return path == "/m2u/api/core/deleteStory" ? deleteRequestsFor("2001") : server.requestCount(path);
  }
};

// Rejecting, ignoring, blocking and reporting from the invitations: each request shows its
// loading text, ends the one-at-a-time guard with its answer, and a refusal shows the
// generic error; rejecting and ignoring read the invitations again, blocking and reporting
// do not.
TEST_F(NewsRequestsOnServer, RejectIgnoreBlockAndReportEndTheirRequestAndAFailureShowsTheGenericError) {
  openTab(0);  // the updates bring the owned games
  openTab(1);
  ASSERT_EQ(screen->mInvitesList->size(), 3u);  // the friend request, then two challenges
  // The country is known, so a report goes out without a location look-up first.
  QZMTX_KORVAData::getInstance().updateCountryCache(std::string("US"));
  const struct {
    const char* name;
    std::function<void(KORVA_NewsViewController&)> press;
    int loadingText;
    const char* path;
    bool readsAgain;
  } actions[] = {
      {"reject", [](KORVA_NewsViewController& s) { s.rejectFriend({0, 0}); },
       KorvaText::KORVA_FRIEND_DECLINING_REQUEST_STR, "/friends/rejectInvitation", true},
      {"ignore", [](KORVA_NewsViewController& s) { s.ignoreFriendChallenge({0, 1}); },
       KorvaText::KORVA_FRIEND_IGNORING_CHALLENGE_STR, "/m2u/api/core/deleteStory", true},
      {"block", [](KORVA_NewsViewController& s) { s.blockUserAtIndex({0, 0}); },
       KorvaText::KORVA_FRIEND_SENDING_BLOCK_STR, "/friends/blockUser", false},
      {"report", [](KORVA_NewsViewController& s) { s.reportUserAtIndex({0, 0}, "rude words"); },
       KorvaText::KORVA_FRIEND_SENDING_REPORT_STR, "/user/api/core/reportUser", false},
  };
  for (bool refused : {false, true}) {
    answerRequests(refused);
    for (const auto& a : actions) {
      SCOPED_TRACE(std::string(a.name) + (refused ? " refused" : " taken"));
      popups().resetForTesting();
      const size_t sent = sentFor(a.path), reads = invitationReads();
      a.press(*screen);
      EXPECT_TRUE(screen->mNetworkOpInProgress);
      EXPECT_EQ(popups().loadingMessage(), KORVA_Text(a.loadingText));
      ASSERT_TRUE(awaitPaced([&] { return !screen->mNetworkOpInProgress; }));
      if (a.readsAgain) {
        ASSERT_TRUE(awaitPaced([&] { return invitationReads() > reads; }));
      }
      ASSERT_TRUE(awaitPaced([&] { return screen->mInvitesList.has_value() && dm().mCalls.empty(); }));
      advanceMs(500);
      EXPECT_EQ(sentFor(a.path), sent + 1);
      EXPECT_EQ(genericErrorShown(), refused);
      EXPECT_EQ(popups().errorPopupsShown(), refused ? 1 : 0);
      EXPECT_EQ(invitationReads() > reads, a.readsAgain);
      EXPECT_EQ(screen->mFeedTab, 1);
      EXPECT_FALSE(popups().loadingMessage());
      std::vector<std::string> kinds;
      for (const auto& f : *screen->mInvitesList)
        kinds.push_back(std::to_string(f->mFeedType) + ":" + f->mNewsFeedId.value_or(f->mVelmarId.value_or("?")));
      EXPECT_EQ(kinds, (std::vector<std::string>{"6:3003", "5:2001", "5:2003"}));
    }
  }
  const auto requests = server.requests();
  const auto report = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& r) { return r.path == "/user/api/core/reportUser"; });
  ASSERT_NE(report, requests.end());
  EXPECT_NE(report->body.find("rude words"), std::string::npos) << report->body;
}

// Cancelling the loading pop-up of a request that has not been answered lets a new request
// start at once, and the late answer of the cancelled one changes nothing.
TEST_F(NewsRequestsOnServer, CancellingTheLoadingPopUpFreesTheGuardAndTheCancelledAnswerIsIgnored) {
  openTab(1);
  answerRequests(false);
  testsupport::FakeServer::Reply slow = answer(true);
  slow.delayMs = 600;
  server.reply("/friends/blockUser", slow);
  screen->blockUserAtIndex({0, 0});
  ASSERT_TRUE(screen->mNetworkOpInProgress);
  ASSERT_TRUE(awaitPaced([&] { return server.requestCount("/friends/blockUser") == 1; }));
  popups().cancelLoadingPopup();
  EXPECT_FALSE(screen->mNetworkOpInProgress);
  EXPECT_FALSE(popups().loadingMessage());

  const size_t rejects = server.requestCount("/friends/rejectInvitation");
  screen->rejectFriend({0, 0});
  EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_FRIEND_DECLINING_REQUEST_STR));
  ASSERT_TRUE(awaitPaced([&] { return !screen->mNetworkOpInProgress; }));
  ASSERT_TRUE(awaitPaced([&] { return screen->mInvitesList.has_value() && dm().mCalls.empty(); }));
  awaitPaced([] { return false; }, 1000);  // the refused block's answer comes and goes
  EXPECT_EQ(server.requestCount("/friends/rejectInvitation"), rejects + 1);
  EXPECT_EQ(popups().errorPopupsShown(), 0) << "the cancelled block's refusal reached nobody";
  EXPECT_EQ(count("DM_USER_BLOCKED"), 0u);
}

}  // namespace
