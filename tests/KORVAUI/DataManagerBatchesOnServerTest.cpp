// The data manager's profile batch end to end: the real core, identity module and
// workflows against the loopback fake server, answered by the overlay's identity replies,
// the core's reply files and a default avatar gallery.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "OnlineTestSupport.h"
#include "fakeservices/CoreReplyRoutes.h"
#include "fakeservices/FriendRoutes.h"
#include "fakeservices/OverlayRoutes.h"
#include "host/foundation/NotificationCenter.h"
#include "online/social/IdentityModule.h"

namespace {

using onlinetest::SignInServices;

class DataManagerBatchesOnServer : public korvatest::DataManagerOnServerFixture {
 protected:
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    fakeservices::addOverlayRoutes(server, "1001");
    ASSERT_TRUE(fakeservices::AddCoreReplyRoutes(server, ZIBS_APP_REPLIES_DIR));
    fakeservices::addFriendRoutes(server);
    server.reply("/avatar/galleries/frontend", SignInServices::defaultGalleryList());
    server.reply(
        "/avatar/gallery/31/avatars",
        SignInServices::identityXml("<response><avatars><avatar><avatarId>72</avatarId>"
                                    "<link>http://127.0.0.1/72.png</link></avatar></avatars></response>"));
    server.reply("/friends/user/1001/visibility/friend/1009",
                 SignInServices::identityXml("<visibility><result>true</result></visibility>"));
    startSignedIn({"user", "friends", "avatars", "drm", "m2u", "product", "torrik"});
  }
  // Runs the loop in short virtual steps paced by real time, so the server's answers are
  // taken as they come rather than after a jump of the virtual clock.
  bool awaitPaced(const std::function<bool()>& done, int realMs) {
    for (int waited = 0; waited < realMs; waited += 5) {
      loop().runFor(std::chrono::milliseconds(5));
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  int requestFor(int errorEvent) const {
    int newest = -1;
    for (const auto& [id, event] : KORVA_DataManager::getSharedInstance().requestIdCallbacks)
      if (event == std::to_string(errorEvent)) newest = std::max(newest, std::stoi(id));
    return newest;
  }
  std::vector<int> registered() const {
    std::vector<int> ids;
    for (const auto& [id, event] : KORVA_DataManager::getSharedInstance().requestIdCallbacks)
      ids.push_back(std::stoi(id));
    return ids;
  }
};

TEST_F(DataManagerBatchesOnServer, TheProfileBatchAsksSevenThingsOfTheUserAndTwoOfAFriendAndPostsOnce) {
  SocialUser self = GetCurrentSocialUserForUI();
  self.avatar = std::make_shared<IdentityAvatar>();  // no avatar request of its own
  SocialUser friendUser;
  friendUser.qzmobileUserId = "U9";
  friendUser.velmarId = "1009";
  friendUser.avatar = std::make_shared<IdentityAvatar>();
  const struct {
    const char* name;
    const SocialUser* user;
    size_t requests;
  } cases[] = {{"signed-in user", &self, 7}, {"friend", &friendUser, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    posted.clear();
    dm().requestIdCallbacks.clear();
    dm().fetchProfileBatch(*c.user);
    const std::vector<int> ids = registered();
    EXPECT_EQ(ids.size(), c.requests);
    // Every request answered by the server and its id freed; one post for the batch.
    ASSERT_TRUE(await([&] {
      for (int id : ids)
        if (IsRequestIdInUse(id)) return false;
      return count("DM_PROFILE_DATA_RETRIEVED") > 0;
    }));
    advanceMs(1000);
    EXPECT_EQ(count("DM_PROFILE_DATA_RETRIEVED"), 1u);
    EXPECT_TRUE(dm().mCalls.empty());
    ASSERT_TRUE(dm().mMyProfile);
    EXPECT_EQ(dm().mMyProfile->velmarId, c.user->velmarId);
  }
  // The server's gallery reached the data manager with the signed-in user's batch.
  EXPECT_GE(server.requestCount("/avatar/gallery/31/avatars"), 1u);
  EXPECT_EQ(server.requestCount("/user/api/core/getUserProfile"), 2u);
}

// One friend list from the server answers both batches waiting for it, each posting its
// own notification with the friends split by the app-user check.
TEST_F(DataManagerBatchesOnServer, TheFirstFriendListAnswersTheInvitesBatchAndMyFriends) {
  dm().fetchNewsInvitesBatch(false);
  dm().fetchMyFriends();
  ASSERT_TRUE(await([&] {
    return count("DM_NEWS_INVITES_DATA_RETRIEVED") > 0 && count("DM_MY_FRIENDS_DATA_RETRIEVED") > 0;
  }));
  advanceMs(1000);
  EXPECT_EQ(count("DM_NEWS_INVITES_DATA_RETRIEVED"), 1u);
  EXPECT_EQ(count("DM_MY_FRIENDS_DATA_RETRIEVED"), 1u);
  for (const auto& n : posted) {
    SCOPED_TRACE(n.name);
    const auto* lists = n.objectFor<KORVA_DataDictionary>("fetchMyFriends");
    ASSERT_TRUE(lists);
    const auto& has = std::any_cast<const std::vector<SocialUser>&>(lists->at("resultHas"));
    const auto& dont = std::any_cast<const std::vector<SocialUser>&>(lists->at("resultDontHave"));
    ASSERT_EQ(has.size(), 1u);
    EXPECT_EQ(has[0].username, "ada");
    ASSERT_EQ(dont.size(), 1u);
    EXPECT_EQ(dont[0].username, "bo");
  }
  EXPECT_TRUE(posted[0].hasObject("fetchReceivedInvites"));
  EXPECT_GE(server.requestCount("/friends/user/1001/globalgroup/friendIds"), 1u);
  EXPECT_GE(server.requestCount("/drm/api/core/isAppUser"), 1u);
  ASSERT_TRUE(await([&] { return dm().mCalls.empty(); }));
}

// The news batch posts once, when the feed page and the owned games are both in. The core
// sends one request at a time, so the batch's own games request (asked before the feed
// page's friend list) is answered first; the reverse order is the unit test's.
TEST_F(DataManagerBatchesOnServer, TheNewsBatchWaitsForTheFeedPageAfterTheOwnedGamesAndPostsOnce) {
  dm().fetchNewsUpdatesBatch();
  auto callDone = [&](const std::string& name) {
    for (const auto& call : dm().mCalls)
      if (call->mFunctionName == name) return call->mIsComplete;
    return false;
  };
  ASSERT_TRUE(awaitPaced(
      [&] { return callDone("fetchOwnedGames") || count("DM_NEWS_UPDATES_DATA_RETRIEVED") > 0; }, 5000));
  EXPECT_FALSE(callDone("fetchNewsUpdates"));
  EXPECT_EQ(count("DM_NEWS_UPDATES_DATA_RETRIEVED"), 0u);
  ASSERT_TRUE(awaitPaced([&] { return count("DM_NEWS_UPDATES_DATA_RETRIEVED") > 0; }, 5000));
  advanceMs(1000);
  EXPECT_EQ(count("DM_NEWS_UPDATES_DATA_RETRIEVED"), 1u);
  for (const auto& n : posted)
    if (n.name == "DM_NEWS_UPDATES_DATA_RETRIEVED") {
      EXPECT_TRUE(n.hasObject("fetchOwnedGames"));
      const auto* feed = n.objectFor<KORVA_NewsFeedList>("fetchNewsUpdates");
      ASSERT_TRUE(feed);
      EXPECT_FALSE(feed->empty());
    }
  // The feed page was asked for the friends the server's friend list named.
  bool ownersAsked = false;
  for (const auto& r : server.requests())
    ownersAsked = ownersAsked || (r.path == "/m2u/api/core/getUserFeedsForAllGames" &&
                                  r.target.find("owners=101,303") != std::string::npos);
  EXPECT_TRUE(ownersAsked);
}

// Cancelling spares the outstanding logouts: the user logout's request still runs to its
// end on the server and signs the user out; the Facebook logout, which is registered among
// the pending requests, keeps its request. Every other call is dropped: the profile batch,
// answered or not, never posts.
TEST_F(DataManagerBatchesOnServer, CancellingSparesAnOutstandingLogoutAndDropsTheRest) {
  SignInServices services(server);  // the anonymous login after the logout
  controller().mQZDeviceId = "LOCAL-DEVICE-1";  // so that it signs in anonymously
  SocialUser self = GetCurrentSocialUserForUI();
  self.avatar = std::make_shared<IdentityAvatar>();
  dm().fbLogout();
  const int fbLogout = gFacebookLogoutRequestId;
  ASSERT_GE(fbLogout, 0);
  ASSERT_EQ(requestFor(72), fbLogout);
  dm().userLogout();
  ASSERT_GE(gUserLogoutRequestId, 0);
  dm().fetchProfileBatch(self);
  std::vector<int> batch = registered();
  std::erase(batch, fbLogout);
  ASSERT_EQ(batch.size(), 7u);
  dm().cancelAllPendingNetworkRequests();
  const int logout = gUserLogoutRequestId;
  EXPECT_TRUE(IsRequestMapped(logout));
  EXPECT_TRUE(IsRequestMapped(fbLogout)) << "the Facebook logout was cancelled";
  for (int id : batch) EXPECT_FALSE(IsRequestMapped(id)) << id;
  ASSERT_TRUE(await([&] { return !IsRequestIdInUse(logout); }));
  EXPECT_GE(services.count("anonUid") + services.count("isUidAnon"), 1u);
  advanceMs(2000);
  EXPECT_FALSE(IdentityModuleIsLoggedIn());
  EXPECT_EQ(count("DM_PROFILE_DATA_RETRIEVED"), 0u);
  EXPECT_EQ(count("DM_USER_LOGOUT"), 1u) << "the spared logout still tells its observers";
  EXPECT_EQ(gUserLogoutRequestId, -1);
  EXPECT_EQ(services.count("anonUid"), 1u) << "signed in anonymously";
  // Only persistent registrations (none in this fixture) survive the cancel.
  for (const auto& call : dm().mCalls) EXPECT_EQ(call->mFunctionName.rfind("notify", 0), 0u);
}

// What each operation hands the core reaches the server: the network an added friend was
// found on (the invitation's source header), the feed's last update less five minutes (none when loading more, which
// asks for the next page, and none on the first feed after the friend list), the friend a
// deletion names. Declining an invitation is tracked.
TEST_F(DataManagerBatchesOnServer, OperationsSendTheirArgumentsToTheServer) {
  auto searchResult = [](const char* gmail, const char* facebook) {
    KORVA_SocialUserSearchResult r;
    r.mVelmarId = "2002";
    if (gmail) r.mGmailId = std::string(gmail);
    if (facebook) r.mFacebookId = std::string(facebook);
    return r;
  };
  SocialUser friendToDelete;
  friendToDelete.velmarId = "2077";
  friendToDelete.qzmobileUserId = "2077";
  const int64_t lastUpdateMs = 1767225000000LL;
  const struct Row {
    const char* name;
    std::function<void()> start;
    std::vector<std::string> sent;      // each in the target or body of one request
    std::vector<std::string> notSent;   // in none of the requests then made
  } rows[] = {
      {"a friend found in mail contacts", [&] { dm().addFriend(searchResult("g@example.com", "fb9")); },
       {"source: googlecontact"}, {}},
      {"a friend found on the social network", [&] { dm().addFriend(searchResult(nullptr, "fb9")); },
       {"source: facebook"}, {}},
      {"a friend found by name", [&] { dm().addFriend(searchResult(nullptr, nullptr)); }, {"source: mobile"}, {}},
      // The first feed after the friend list came is asked in full.
      {"the first feed", [&] { dm().fetchNewsUpdates(); }, {"page=0"}, {"lastUpdatedTime"}},
      {"the feed since its last update",
       [&] {
         dm().newsFeedLastUpdateDate = lastUpdateMs;
         dm().fetchNewsUpdates();
       },
       {"lastUpdatedTime=" + std::to_string(lastUpdateMs / 1000 - 300), "page=0", "pageSize=20"}, {}},
      {"the feed's next page",
       [&] {
         dm().newsFeedLastUpdateDate = lastUpdateMs;
         dm().loadMoreNewsUpdates();
       },
       {"page=1", "pageSize=20"}, {"lastUpdatedTime"}},
      {"a deleted friend", [&] { dm().deleteFriend(friendToDelete); }, {"2077"}, {}},
  };
  auto text = [](const testsupport::FakeServer::Request& r) {
    return r.target + "\n" + r.body + (r.hasHeader("source") ? "\nsource: " + r.header("source") : "");
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = server.requests().size();
    auto made = [&] {
      const auto all = server.requests();
      return std::vector<testsupport::FakeServer::Request>(all.begin() + long(std::min(before, all.size())), all.end());
    };
    auto sentAll = [&] {
      for (const std::string& piece : row.sent) {
        bool found = false;
        for (const auto& r : made()) found = found || text(r).find(piece) != std::string::npos;
        if (!found) return false;
      }
      return true;
    };
    row.start();
    const bool ok = awaitPaced(sentAll, 3000);
    std::string dump;
    for (const auto& r : made()) dump += text(r) + "\n--\n";
    EXPECT_TRUE(ok) << dump;
    awaitPaced([&] { return dm().mCalls.empty(); }, 3000);  // answered, so the next row starts afresh
    for (const std::string& piece : row.notSent)
      for (const auto& r : made()) EXPECT_EQ(text(r).find(piece), std::string::npos) << piece << " in " << text(r);
    dm().cancelAllPendingNetworkRequests();
    dm().mCalls.clear();
  }
  ResetLoggedServerEventsForTesting();
  dm().rejectFriend(std::string("2002"));
  const auto& logged = LoggedServerEvents();
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const auto& e) { return e.type == 80058; }));
}

}  // namespace
