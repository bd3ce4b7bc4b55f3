// The identity cache's social state: feeds, user records, display states, badges, logo
// messages and games.
#include <gtest/gtest.h>

#include "../../App/OnlineTestSupport.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using json = nlohmann::json;

namespace {

NewsFeed_Content feedWith(const std::string& id, double created, std::optional<std::string> owner = "77") {
  NewsFeed_Content f;
  f.m_newsFeedId = id;
  f.m_createdDate = created;
  f.m_owner = std::move(owner);
  return f;
}

NewsFeed feedsOf(std::initializer_list<NewsFeed_Content> list) {
  NewsFeed n;
  n.m_newsFeed = list;
  return n;
}

std::vector<std::string> ids(const std::vector<NewsFeed_Content>& feeds) {
  std::vector<std::string> out;
  for (const auto& f : feeds) out.push_back(f.m_newsFeedId.value_or("?"));
  return out;
}

class KorvaSocial : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    userInfo().m_QZUID = "42";
    userInfo().m_LangCode = "fr";
  }
  QZMTX_KORVAData cache;
};

TEST_F(KorvaSocial, FeedsMergeAndTheBadgeCountsOnlyNewOnes) {
  cache.updateNewsFeeds(feedsOf({feedWith("1", 10), feedWith("2", 20)}));
  EXPECT_EQ(cache.getNewsFeedsBadgeCounter(), 2);
  EXPECT_EQ(cache.getFeedsLanguage(), "fr");
  EXPECT_TRUE(cache.getNewsFeedsLastReceivedTime());
  // Three new and two known: set to 3, not 2 + 3.
  NewsFeed_Content changed = feedWith("1", 10);
  changed.m_title = "changed";
  cache.updateNewsFeeds(
      feedsOf({changed, feedWith("2", 20), feedWith("3", 30), feedWith("4", 40), feedWith("5", 50)}));
  EXPECT_EQ(cache.getNewsFeedsBadgeCounter(), 3);
  EXPECT_FALSE(cache.mNewsFeeds.at("1").m_title) << "a known feed is not replaced";
  // After a language change every received feed replaces its copy.
  cache.setFeedsLanguage(std::string("de"));
  EXPECT_TRUE(cache.mMustUpdateNewsFeedsLanguage);
  cache.updateNewsFeeds(feedsOf({changed}));
  EXPECT_EQ(cache.mNewsFeeds.at("1").m_title, "changed");
  EXPECT_FALSE(cache.mMustUpdateNewsFeedsLanguage);
  // Badge operations.
  cache.setNewsFeedsBadgeCounter(0);
  cache.decNewsFeedsBadgeCounter();
  EXPECT_EQ(cache.getNewsFeedsBadgeCounter(), 0);
  cache.deleteNewsFeed("5");
  EXPECT_EQ(cache.mNewsFeeds.count("5"), 0u);
  cache.clearNewsFeeds();
  EXPECT_FALSE(cache.hasNewsFeedsCache());
}

TEST_F(KorvaSocial, TheFeedCacheNeverHoldsMoreThanAHundred) {
  // Ids past 2^31, with leading zeros and not numeric at all: each store evicts the
  // smallest (non-numeric counting as smallest) under its own key.
  struct Row {
    const char* name;
    std::function<std::string(int)> id;
    std::string firstEvicted;
  } rows[] = {
      {"ids above 2^31", [](int i) { return std::to_string(3000000000LL + i); }, "3000000000"},
      {"leading zeros", [](int i) { return "00" + std::to_string(500 + i); }, "00500"},
      {"one id not a number", [](int i) { return i == 50 ? std::string("abc") : std::to_string(i + 1); },
       "abc"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QZMTX_KORVAData c;
    NewsFeed first;
    for (int i = 0; i < 100; ++i) first.m_newsFeed.push_back(feedWith(r.id(i), i));
    c.updateNewsFeeds(first);
    ASSERT_EQ(c.mNewsFeeds.size(), 100u);
    EXPECT_EQ(c.mNewsFeeds.count(r.firstEvicted), 1u);
    c.updateNewsFeeds(feedsOf({feedWith("9000000000", 1000)}));
    EXPECT_EQ(c.mNewsFeeds.size(), 100u);
    EXPECT_EQ(c.mNewsFeeds.count(r.firstEvicted), 0u);
    EXPECT_EQ(c.mNewsFeeds.count("9000000000"), 1u);
    for (int round = 0; round < 30; ++round)
      c.updateNewsFeeds(feedsOf({feedWith(std::to_string(9000000001LL + round), 2000 + round)}));
    EXPECT_EQ(c.mNewsFeeds.size(), 100u);
    // A known id (language unchanged) evicts nothing and stores nothing.
    c.updateNewsFeeds(feedsOf({feedWith("9000000001", 1)}));
    EXPECT_EQ(c.mNewsFeeds.size(), 100u);
    EXPECT_EQ(c.mNewsFeeds.at("9000000001").m_createdDate, 2000);
  }
}

TEST_F(KorvaSocial, PagesAndSorting) {
  NewsFeed all;
  // Feed i is created at 1000 - i: newest first gives 1, 2, ... 45.
  for (int i = 1; i <= 45; ++i) all.m_newsFeed.push_back(feedWith(std::to_string(i), 1000 - i));
  cache.updateNewsFeeds(all);
  cache.setUserFeedsPaginationNum(2, 20);
  EXPECT_EQ(ids(cache.getNewsFeeds()), (std::vector<std::string>{"41", "42", "43", "44", "45"}));
  cache.setUserFeedsPaginationNum(3, 20);
  EXPECT_TRUE(cache.getNewsFeeds().empty());
  // By id: the largest id first.
  cache.setUserFeedsPaginationNum(0, 3, 0);
  EXPECT_EQ(ids(cache.getNewsFeeds()), (std::vector<std::string>{"45", "44", "43"}));
  EXPECT_EQ(cache.getFirstNewsFeeds()->m_newsFeedId, "45");
  // The two-argument form always goes back to creation dates.
  cache.setUserFeedsPaginationNum(0, 3);
  EXPECT_EQ(cache.mFeedSorting, 1);
  EXPECT_EQ(ids(cache.getNewsFeeds()), (std::vector<std::string>{"1", "2", "3"}));
  // Feeds since sign-in: counted over a page of 100 by date, the page restored after.
  cache.setUserFeedsPaginationNum(1, 7, 0);
  host::virtualClock()->setWallMs(990 * 1000);
  cache.setLoginTime();
  EXPECT_EQ(cache.getNewsFeedsCountNewerThanLoginTime(), 9);
  EXPECT_EQ(cache.mFeedPageNum, 1);
  EXPECT_EQ(cache.mFeedPageSize, 7);
  EXPECT_EQ(cache.mFeedSorting, 1);
}

TEST_F(KorvaSocial, FeedsOfOwnersAndOfRemovedFriends) {
  // Kept on purpose: a feed without an owner goes with any owner's feeds.
  cache.updateNewsFeeds(
      feedsOf({feedWith("1", 1, "77"), feedWith("2", 2, std::nullopt), feedWith("3", 3, "88")}));
  cache.deleteNewsFeedsFromUser(std::string("77"));
  EXPECT_EQ(ids(cache.getNewsFeeds()), (std::vector<std::string>{"3"}));
  EXPECT_EQ(cache.getNewsFeedsBadgeCounter(), 1);
  cache.deleteNewsFeedsFromUser(std::nullopt);
  EXPECT_EQ(cache.mNewsFeeds.size(), 1u);

  // 77 is a cached friend, 88 a cached non-friend, 99 not cached; owner 0 and -1 stay.
  QZMTX_KORVAData c;
  c.updateNewsFeeds(feedsOf({feedWith("1", 1, "77"), feedWith("2", 2, "88"), feedWith("3", 3, "99"),
                             feedWith("4", 4, "0"), feedWith("5", 5, "-1")}));
  auto friendUser = std::make_shared<SocialUser>();
  friendUser->velmarId = "2077";
  friendUser->qzmobileUserId = "77";
  auto stranger = std::make_shared<SocialUser>();
  stranger->velmarId = "2088";
  stranger->qzmobileUserId = "88";
  c.updateBasicUserInfoWithSocialUsers({friendUser, stranger});
  c.setCachedAllFriendsIds({"2077"});
  c.deleteNewsFeedsFromRemovedFriends();
  std::vector<std::string> left;
  for (const auto& [id, f] : c.mNewsFeeds) left.push_back(id);
  EXPECT_EQ(left, (std::vector<std::string>{"1", "4", "5"}));
}

TEST_F(KorvaSocial, FullUserRecords) {
  auto ann = std::make_shared<SocialUser>();
  ann->velmarId = "2001";
  ann->qzmobileUserId = "71";
  ann->username = "ann";
  auto bob = std::make_shared<SocialUser>();
  bob->velmarId = "2002";
  bob->qzmobileUserId = "72";
  bob->username = "bob";
  auto nameless = std::make_shared<SocialUser>();
  nameless->velmarId = "2003";
  nameless->qzmobileUserId = "73";
  testsupport::LogCapture log;
  cache.updateBasicUserInfoWithSocialUsers({bob, ann, nameless});
  cache.setCachedAllFriendsIds({"2002"});
  IdentityAvatar avatar;
  avatar.avatarId = 8;
  avatar.imageUrl = "http://img.example/8.png";
  cache.updateAvatarCache(avatar);
  cache.updateUserAvatarMapWithVelmarId("2002", 8);
  cache.updateZentariIdTorrikIdMap("72", "t72");
  cache.updateIsAppUserCacheWithAppUserZentariIds({"72"}, {"71"});
  auto profile = std::make_shared<IdentityUserProfile>();
  profile->first_name = "Robert";
  profile->gender = 0;
  cache.updateUserProfileCache("2002", profile);
  cache.updateProfileVisibilityCacheWithVelmarId("2002", true);
  cache.updateProfileVisibilityCacheWithVelmarId("2001", false);
  GameInfo five;
  five.m_sellId = 5;
  cache.updateGameInfo(five);
  cache.updateGamesOwned("72", json{5, 7, 5});
  EXPECT_EQ(cache.getGamesOwned("72"), (json{5, 7})) << "duplicates dropped, first occurrences in order";

  // Bob is asked for by both lists and counts once; 2999 and 79 are not cached.
  const auto full = cache.getFullSocialUserWithVelmarIds({"2002", "2001", "2999"}, {"72", "73", "79"});
  ASSERT_EQ(full.size(), 5u);
  // Records without a display name first (look-up order), then ann, bob.
  EXPECT_EQ(full[0].velmarId, "2999");
  EXPECT_EQ(full[0].is_friend, 1);
  EXPECT_EQ(full[0].is_app_user, 0);
  EXPECT_EQ(full[1].velmarId, "2003");
  EXPECT_EQ(full[2].velmarId, "");
  EXPECT_EQ(full[2].qzmobileUserId, "79");
  EXPECT_EQ(full[3].username, "ann");
  EXPECT_EQ(full[4].username, "bob");
  const SocialUser& b = full[4];
  EXPECT_EQ(b.is_friend, 2);
  EXPECT_EQ(b.avatar->imageUrl, "http://img.example/8.png");
  EXPECT_EQ(b.torrikUserId, "t72");
  EXPECT_EQ(b.is_app_user, 2);
  EXPECT_EQ(b.first_name, "Robert");
  EXPECT_EQ(b.gender, 0);
  ASSERT_TRUE(b.gamesOwned);
  ASSERT_EQ(b.gamesOwned->size(), 1u) << "7 has no game information and is left out";
  EXPECT_EQ(b.gamesOwned->at(0).m_sellId, 5);
  EXPECT_TRUE(log.contains("Error, user has ownedGame (sellId:7) but gameInfo not retrieved!"));
  // Ann hides her profile: blank names.
  EXPECT_EQ(full[3].is_app_user, 1);
  EXPECT_EQ(full[3].first_name, "");
  EXPECT_EQ(full[3].profile()->velmarId, "2001");
  // The cached records are untouched.
  EXPECT_EQ(bob->is_friend, 0);
  EXPECT_FALSE(cache.getBasicUserInfoWithVelmarIds({"2002"}).at(0)->avatar);
  // Look-ups by user id skip ids that do not read as a number.
  auto lettered = std::make_shared<SocialUser>();
  lettered->velmarId = "2004";
  lettered->qzmobileUserId = "U4";
  cache.updateBasicUserInfoWithSocialUsers({lettered});
  EXPECT_TRUE(cache.getBasicUserInfoWithZentariIds({"U4"}).empty());
  EXPECT_EQ(cache.getBasicUserInfoWithZentariIds({"71"}).at(0)->username, "ann");
  cache.updateVelmarIdFromZentariId("73");
  EXPECT_EQ(cache.mVelmarId, "2003");
  // Only the signed-in user's record survives, and it is the own account again.
  SocialUser me;
  me.velmarId = "1001";
  me.qzmobileUserId = "42";
  IdentityModuleSetSignedIn(me, std::nullopt);
  cache.clearBasicUserInfosExceptCurrentUser();
  ASSERT_EQ(cache.mBasicUserInfos.size(), 1u);
  EXPECT_EQ(cache.mBasicUserInfos.count("1001"), 1u);
  EXPECT_EQ(cache.mVelmarId, "1001");
  IdentityModuleLogout();
}

TEST_F(KorvaSocial, ChallengeAndInviteDisplayStates) {
  cache.updateChallengesFeedsDisplayed(feedsOf({feedWith("c1", 1), feedWith("c2", 2), feedWith("c3", 3)}));
  EXPECT_EQ(cache.getChallengesFeedsBadgeCounter(), 3);
  cache.setAllChallengesFeedsAlreadyDisplayed();
  EXPECT_EQ(cache.getChallengesFeedsBadgeCounter(), 0);
  // c1 is gone from the reply, c2 stays shown, c4 is new.
  cache.updateChallengesFeedsDisplayed(feedsOf({feedWith("c2", 2), feedWith("c3", 3), feedWith("c4", 4)}));
  EXPECT_EQ(cache.mChallengesFeedsDisplayed,
            (std::map<std::string, std::string>{{"c2", "true"}, {"c3", "true"}, {"c4", "false"}}));
  EXPECT_EQ(cache.getChallengesFeedsBadgeCounter(), 1);
  cache.deleteChallengesFeedsDisplayed("c4");
  EXPECT_EQ(cache.getChallengesFeedsBadgeCounter(), 0);

  EXPECT_FALSE(cache.mInvitesCached);
  cache.updateInvites({"i1", "i2"});
  EXPECT_EQ(cache.getInvitesBadgeCounter(), 2);
  cache.setInviteAlreadyDisplayed("i1");
  EXPECT_EQ(cache.getInvitesBadgeCounter(), 2) << "no recount";
  cache.updateInvites({"i3"});  // i1 and i2 stay although no longer listed
  EXPECT_EQ(cache.mInvitesCached->size(), 3u);
  EXPECT_EQ(cache.getInvitesBadgeCounter(), 2);
  cache.setChallengesFeedsBadgeCounter(4);
  EXPECT_EQ(cache.getFriendsBadgeCounter(), 6);
  cache.setNewsFeedsBadgeCounter(1);
  EXPECT_EQ(cache.getAllBadgesCounter(), 7);
  // No remembered inviter: nothing else changes.
  cache.removeCurrentInviter();
  EXPECT_EQ(cache.mInvitesCached->size(), 3u);
  cache.setCurrentInviter(std::string("i3"));
  cache.removeCurrentInviter();
  EXPECT_EQ(cache.mInvitesCached->count("i3"), 0u);
  EXPECT_EQ(cache.getInvitesBadgeCounter(), 1);
  EXPECT_FALSE(cache.mInviterAcceptedOrDeclined);
  cache.setAllInvitesAlreadyDisplayed();
  EXPECT_EQ(cache.getInvitesBadgeCounter(), 0);
}

TEST_F(KorvaSocial, LogoMessagesLiveForOneLanguage) {
  LogoMessage dynamic;
  dynamic.m_messageId = 31;
  dynamic.m_body = "hi";
  cache.updateGlobalLogoMessages({{"halvex_logo_dynamic", dynamic}}, std::string("fr"));
  cache.updateGameLogoMessages({{"game", dynamic}}, std::string("fr"));
  cache.updateLastGlobalLogoMessageId();
  EXPECT_EQ(cache.mLastGlobalLogoMessageId, 31);
  EXPECT_TRUE(cache.isGlobalLogoMessageUpdated() && cache.isGameLogoMessageUpdated());
  cache.setLogoMessageLanguage(std::string("fr"));
  EXPECT_TRUE(cache.getGlobalLogoMessages());
  // Another language drops both maps and times (absent, not emptied).
  cache.setLogoMessageLanguage(std::string("de"));
  EXPECT_FALSE(cache.getGlobalLogoMessages());
  EXPECT_FALSE(cache.getGameLogoMessages());
  EXPECT_FALSE(cache.isGlobalLogoMessageUpdated() || cache.isGameLogoMessageUpdated());
  EXPECT_FALSE(cache.mCachedLogoMessageLanguage);
  cache.updateLastGlobalLogoMessageId();
  EXPECT_EQ(cache.mLastGlobalLogoMessageId, 0);
  // The owned-games bookkeeping of the last set-owned-game request.
  EXPECT_FALSE(cache.compareLastUIDBySetOwnedGameWith(std::string("42")));
  cache.updateLastUIDBySetOwnedGame(std::string("42"));
  EXPECT_TRUE(cache.compareLastUIDBySetOwnedGameWith(std::string("42")));
}

}  // namespace
