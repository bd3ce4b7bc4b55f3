/*
 * Checks the leaderboard side of the social session: sign-in and sign-out, renewal of the session
 * key, the friends' stats requests and the sorted leaderboard result. Outgoing requests are not
 * answered by a server here; the tests read them from the controller's queue and hand replies
 * straight to the session or to the renewal. Most state lives in the one Social_Info, so a test
 * signs in first and each step builds on what the last one left. Time passes only when a test runs
 * the loop, which lets it stop just before and just after a timer is due.
 */
#include <chrono>

#include "App/ChainedRequests/CRRenewTorrikToken.h"
#include "App/CoreController.h"
#include "IdentityTestSupport.h"
#include "online/social/Social_Info.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A null leaves the field unset, while an empty string sets it to empty. The friends test needs
// both forms of a missing id.
SocialUser leaderboardUser(const char* appId, const char* torrikId) {
  SocialUser u;
  if (appId) u.torrikApplicationUserId = appId;
  if (torrikId) u.torrikUserId = torrikId;
  return u;
}

class SocialSessionTest : public identitytest::IdentityTest {
 protected:
  void SetUp() override {
    IdentityTest::SetUp();
    // Whatever the base set-up queued is removed, so the comparisons of the queue see only the
    // requests of the test.
    controller().requestsQ.clear();
    userInfo().m_TorrikGameCode = "g7";
  }
  Social_Info& social() { return *GetSocialInfo(); }
  // The order matters: the confirmation with the ids "7" and "555" is refused while there is no
  // current user, so the login has to come first.
  void signInLeaderboard() {
    social().didLoginToSocialNetworkWithAppUserId("app-1", "sn-token", std::make_shared<SocialUser>());
    social().setTkSessionKey("sk1");
    ASSERT_TRUE(social().didReceiveGetUserIndirectWithTorrikUserID("7", "555"));
  }
  // The queued requests as (state, request id).
  std::vector<std::pair<std::string, std::string>> queued() const {
    // Keeps the order of the queue. A field that is missing shows as an empty string and does not
    // throw.
    std::vector<std::pair<std::string, std::string>> q;
    for (const auto& r : GetCoreController()->requestsQ)
      q.emplace_back(r.value("currState", ""), r.value("requestId", ""));
    return q;
  }
};

TEST_F(SocialSessionTest, SignInConfirmationAndSignOutOfTheLeaderboardSession) {
  EXPECT_FALSE(social().didReceiveGetUserIndirectWithTorrikUserID("7", "555"));  // no user yet
  EXPECT_FALSE(social().isSocialNetworkConnected());
  signInLeaderboard();
  EXPECT_TRUE(social().isSocialNetworkConnected());
  EXPECT_EQ(social().getSocialCurrentUserTorrikId(), "7");
  EXPECT_EQ(social().getSocialCurrentUserAppId(), "app-1");
  EXPECT_EQ(social().getTorrikSocialAuthParams(), "sn-token");
  EXPECT_EQ(social().getApplicationUserId(), "app-1");
  EXPECT_EQ(QZMTX_KORVAData::getInstance().mZentariTorrikMap.count("555"), 1u);
  // Gives the sign-out a running timer and a friends list to drop.
  social().resetRenewTokenTimer(600);
  social().setFbFriendsArray(std::vector<FacebookUser>(2));
  social().didLogoutFromSocialNetwork();
  EXPECT_FALSE(social().fbFriendsArray());
  EXPECT_FALSE(social().isSocialNetworkConnected());
  EXPECT_FALSE(social().socialCurrentUser);
  EXPECT_EQ(social().tkSessionKey(), "");
  EXPECT_FALSE(social().renewTokenTimer());
  EXPECT_EQ(social().getTorrikSocialAuthParams(), "");
  // The timer would have been due after 600 - 60 = 540 seconds, so 700 is well past it.
  loop().runFor(700s);
  EXPECT_FALSE(social().runningRenewal());  // the dropped timer never fired
}

// More than 60 seconds left: the timer fires 60 before the end, so 1200 gives 1140 and 61 gives 1.
// With 60 or fewer it waits the full time, so 30 gives 30. Zero and negative values are raised to
// 1 second.
TEST_F(SocialSessionTest, RenewTimerFiresAMinuteBeforeTheKeyExpiresAndStartsTheRenewal) {
  struct Row {
    long long seconds;
    int firesAfter;
  };
  for (const Row& row : {Row{61, 1}, Row{60, 60}, Row{30, 30}, Row{0, 1}, Row{-5, 1}, Row{1200, 1140}}) {
    SCOPED_TRACE(row.seconds);
    // Removes the renewal that the previous row started. The new sign-in then ends the renewal
    // flag, which must be false again before the timer fires.
    ChainedRequestManager::destroyInstance();
    signInLeaderboard();
    social().resetRenewTokenTimer(row.seconds);
    // Stops 100 ms before the timer is due; the 200 ms further down then carry the loop 100 ms
    // past it.
    loop().runFor(std::chrono::milliseconds(row.firesAfter * 1000 - 100));
    EXPECT_FALSE(social().renewToken());
    EXPECT_TRUE(social().renewTokenTimer());
    loop().runFor(200ms);
    EXPECT_TRUE(social().renewToken());
    EXPECT_FALSE(social().renewTokenTimer());
    auto renewal = social().runningRenewal();
    ASSERT_TRUE(renewal);
    // The renewal carries -1, not the id of a caller's request, and accordingly must not remove a
    // request id when it finishes.
    EXPECT_EQ(renewal->getOriginalRequestId(), -1);
    EXPECT_EQ(renewal->getOriginalSuccessEvent(), 116);
    EXPECT_EQ(renewal->getOriginalErrorEvent(), 117);
    EXPECT_FALSE(renewal->removesRequestIdOnFinish());
    EXPECT_EQ(renewal->zentariId(), "555");
    EXPECT_EQ(renewal->torrikUserId(), "7");
    EXPECT_EQ(renewal->authMethod(), "zentari_device");
    EXPECT_EQ(renewal->authParams(), "sn-token");
  }
  // Signed in to the identity service the method is "zentari"; a confirmation ends the
  // renewal flag.
  signIn();
  // Starts a renewal directly, without waiting for a timer.
  social().getToken();
  EXPECT_EQ(social().runningRenewal()->authMethod(), "zentari");
  EXPECT_TRUE(social().didReceiveGetUserIndirectWithTorrikUserID("7", "555"));
  EXPECT_FALSE(social().renewToken());
}

TEST_F(SocialSessionTest, APositiveFiniteNumberOfSecondsIsAKeyLifetimeCountedInWholeSeconds) {
  // The whole text must be a number, so "12x" and " 60" fail. A fraction is cut off, not rounded:
  // 1799.9999 gives 1799, and 0.5 gives 0, which is not positive. The largest 64-bit value is kept
  // exactly, while 9.2233720368547758e+18 is 2 to the 63rd, one too many.
  const struct {
    std::optional<std::string> text;
    std::optional<long long> lifetime;
  } rows[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"soon", std::nullopt},
      {"null", std::nullopt},
      {"(null)", std::nullopt},
      {"0", std::nullopt},
      {"-60", std::nullopt},
      {"12x", std::nullopt},
      {" 60", std::nullopt},
      {"3600", 3600},
      {"3000000000", 3000000000LL},
      {"9223372036854775807", 9223372036854775807LL},
      {"99999999999999999999", std::nullopt},
      // Numbers the reply held as JSON numbers with a fraction or an exponent.
      {"1799.5", 1799},
      {"1799.9999", 1799},
      {"1.8e+03", 1800},
      {"1.5", 1},
      {"0.5", std::nullopt},
      {"-1799.5", std::nullopt},
      {"1e+300", std::nullopt},
      {"9.2233720368547758e+18", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"1799.5.5", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text.value_or("(none)"));
    EXPECT_EQ(Social_Info::sessionKeyLifetime(row.text), row.lifetime);
  }
  // A lifetime beyond what an int holds still arms a timer in the future, not a past one.
  signInLeaderboard();
  // In 32 bits 3000000000 would wrap to -1294967296, and a negative lifetime fires after one
  // second. Still waiting after a day rules that out.
  social().resetRenewTokenTimer(3000000000LL);
  loop().runFor(std::chrono::hours(24));
  EXPECT_TRUE(social().renewTokenTimer());
  EXPECT_FALSE(social().renewToken());

  // A renewal answered with a fractional lifetime, as a JSON number or as text, keeps the
  // session and renews again a minute before its whole seconds run out.
  for (const json& lifetime : {json(1799.5), json("1799.5")}) {
    SCOPED_TRACE(lifetime.dump());
    signInLeaderboard();
    // Built by hand with the ids, method and token that a timer's renewal would use, so the reply
    // can be fed to it without a server.
    CRRenewTorrikToken renewal(std::string("555"), std::string("7"), "zentari_device", "sn-token");
    renewal.initOriginalRequestId(-1, 116, 117);
    renewal.removeRequestIdOnFinish(false);
    renewal.sendNextRequest();
    ASSERT_FALSE(GetCoreController()->requestsQ.empty());
    // The renewal has just queued its request last. The reply must come under that request's id,
    // which the queue holds as text.
    const int sent = std::stoi(GetCoreController()->requestsQ.back().value("requestId", ""));
    renewal.handleResponseFromRequestId(sent, 286, json{{"sessionKey", "sk2"}, {"secondsToExpiration", lifetime}});
    ASSERT_TRUE(renewal.isComplete());
    // The session's new key and timer are checked only after the completion event has been sent.
    renewal.sendCompleteEvent();
    EXPECT_TRUE(social().isSocialNetworkConnected());
    EXPECT_EQ(social().tkSessionKey(), "sk2");
    // 1799.5 counts as 1799 whole seconds, and a minute earlier is 1739. The loop stops 100 ms
    // short of that and then goes 100 ms beyond.
    loop().runFor(1739s - 100ms);
    EXPECT_FALSE(social().renewToken());
    loop().runFor(200ms);
    EXPECT_TRUE(social().renewToken());
    // Drops the renewal that the timer started, so the second form of the lifetime begins without
    // it.
    ChainedRequestManager::destroyInstance();
  }
}

// The friends list holds different ids depending on the step: application user ids for the lookup
// in state "56", leaderboard ids for the stats request in state "59".
TEST_F(SocialSessionTest, FriendsStatsChainAsksForUnknownIdsThenForStatsWithTheOwnIdFirst) {
  signInLeaderboard();
  // Every friend known: straight to the stats request, own id first, no trailing comma;
  // ids below 1 are left out.
  social().didReceiveFriendsList({leaderboardUser("a", "11"), leaderboardUser("b", "12"), leaderboardUser("c", "0")},
                                 "korva", 44);
  EXPECT_EQ(social().friendsList(), "7,11,12");
  EXPECT_EQ(queued(), (std::vector<std::pair<std::string, std::string>>{{"59", "44"}}));

  // Friends without a leaderboard id are looked up first, by application user id.
  controller().requestsQ.clear();
  social().didReceiveFriendsList({leaderboardUser("a", "11"), leaderboardUser("b", nullptr), leaderboardUser("c", "")},
                                 "korva", 45);
  // "a" already has its leaderboard id and is not asked for. An unset id and an empty one both
  // count as missing.
  EXPECT_EQ(social().friendsList(), "b,c");
  EXPECT_EQ(queued(), (std::vector<std::pair<std::string, std::string>>{{"56", "45"}}));

  // Waiting friends leaderboards get one stats request each, with their own type and
  // period, and the queue is emptied.
  controller().requestsQ.clear();
  // The queue is keyed by the request id as text; each entry becomes a stats request under that
  // id.
  social().friendsLBQ()["50"] = {{"statType", "score"}, {"period", "&period=week"}};
  social().friendsLBQ()["51"] = {{"statType", "coins"}, {"period", "&period=all"}};
  social().makeFriendsStatsRequest();
  // The friends are those of the last call. "b" and "c" still have no leaderboard id, so only "a"
  // follows the own id.
  EXPECT_EQ(social().friendsList(), "7,11");
  EXPECT_EQ(queued(), (std::vector<std::pair<std::string, std::string>>{{"59", "50"}, {"59", "51"}}));
  EXPECT_TRUE(social().getRequestIdsFromFriendsLeaderboardQueue().empty());
  // The requests are made in the order of their ids, and the type of the last one stays current.
  EXPECT_EQ(social().currentStatType(), "coins");
}

TEST_F(SocialSessionTest, LeaderboardResultIsSortedByRankPostedAndFreed) {
  signInLeaderboard();
  social().setRequestId(61);
  // The entries are keyed by application user id. The ranks come once as a number and once as text
  // and must still sort as 1 before 2; the value 9000000000 does not fit in 32 bits.
  social().setLeaderboard({{"u1", {{"torrikUserId", "101"}, {"value", "9000000000"}, {"rank", 2}, {"metadata", "m1"}}},
                           {"u3", {{"torrikUserId", "103"}, {"value", 5}, {"rank", "1"}}}},
                          61);
  // Set by hand, so the check below shows that delivering the result clears it.
  controller().bResponseInPending = true;
  social().didReceiveUserInfo({leaderboardUser("u1", nullptr), leaderboardUser("u2", nullptr),
                               leaderboardUser("u3", nullptr)},
                              "korva");
  const auto* done = find(81);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->requestId, 61);
  const json& list = done->data["leaderkey"];
  // Three users arrive but "u2" has no entry on the leaderboard and is left out.
  ASSERT_EQ(list.size(), 2u);
  const SocialUser first = SocialUser::decode(list[0]);
  const SocialUser second = SocialUser::decode(list[1]);
  EXPECT_EQ(first.torrikApplicationUserId, "u3");
  EXPECT_EQ(first.torrikUserId, "103");
  EXPECT_EQ(first.rank, 1);
  EXPECT_EQ(second.torrikApplicationUserId, "u1");
  EXPECT_EQ(second.metaData, "m1");
  EXPECT_EQ(second.score, 9000000000LL);
  EXPECT_EQ(second.rank, 2);
  EXPECT_FALSE(social().getLeaderboard(61));
  EXPECT_FALSE(controller().bResponseInPending);

  // No user on the leaderboard: an empty list, and the stored leaderboard still freed.
  seen.clear();
  social().setRequestId(62);
  // The only entry belongs to "zz", who is not among the users received.
  social().setLeaderboard({{"zz", {{"rank", 1}}}}, 62);
  social().didReceiveUserInfo({leaderboardUser("u1", nullptr)}, "korva");
  ASSERT_NE(find(81), nullptr);
  EXPECT_EQ(find(81)->data["leaderkey"], json::array());
  EXPECT_FALSE(social().getLeaderboard(62));
}

}  // namespace
