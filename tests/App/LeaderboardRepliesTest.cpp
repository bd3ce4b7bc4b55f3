// The leaderboard service's replies: every state's success reply of
// tests/App/replies/leaderboard, an error element for every state, replies that are not
// XML, the records they leave in the social session and the identity cache, and what
// they queue or start.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "App/ChainedRequests/CRPostUserListStatsGetUserInfo.h"
#include "App/CoreEvents.h"
#include "App/CoreScheduler.h"
#include "App/ReplyHandler.h"
#include "App/TorrikReplies.h"
#include "OnlineTestSupport.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;

// Hands canned replies to the reply handler and checks what comes out. The fixture starts the
// core, opens a social session and registers a listener that appends to seen. run() empties that
// list, passes in one reply under kId and returns the event and id pairs, while the bodies stay in
// seen until the next run(). Only events raised before the handler returns are counted. Follow-up
// requests are looked up with queued(), and lasting effects are read from the social session, the
// identity cache or the last workflow made.
constexpr int kId = 7;

// Binary mode keeps the reply's bytes as stored. A file that can't be opened gives an empty string
// and no failure here, so a wrong name shows up as an empty reply.
std::string LeaderboardReply(const std::string& name) {
  std::ifstream in(std::string(ZIBS_APP_REPLIES_DIR) + "/leaderboard/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One call of the game listener. The body is a copy, so it can be read after the callback has
// returned.
struct LeaderboardSeen {
  int event, requestId;
  json data;
};

class LeaderboardReplies : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    userInfo().m_iHWID = 77;  // follow-up requests are queued without a director lookup
    social = &CreateSocialInfo();
    social->initSocial("fb-app");
    RegisterGameListener([this](int e, int r, const json& d) { seen.push_back({e, r, d}); });
  }
  // The session goes before the base class tears down the core, the reverse of SetUp; social must
  // not be used after this.
  void TearDown() override {
    DestroySocialInfo();
    OnlineCoreTest::TearDown();
  }
  // A null torrikId leaves the optional unset instead of storing an empty string, which is how a
  // friend whose id is still unknown is told apart.
  static SocialUser User(const char* appUserId, const char* torrikId) {
    SocialUser u;
    u.torrikApplicationUserId = appUserId;
    if (torrikId) u.torrikUserId = torrikId;
    u.username = std::string("name-") + appUserId;
    return u;
  }
  // Friends without torrik ids, the starting point for a state 56 reply that fills them in.
  void giveFriends() {
    social->setFriendsArray({User("Z1", nullptr), User("Z2", nullptr), User("Z3", nullptr)});
  }
  // The events of one reply, as (event, request id) pairs.
  std::vector<std::pair<int, int>> run(int state, const std::string& reply) {
    // Drops the events of earlier replies, which also ends any reference a test still holds into
    // seen.
    seen.clear();
    // The handler returns 0 for every reply used here, error elements and unreadable text
    // included; failure shows only in the events.
    EXPECT_EQ(TorrikResponseHandler(state, reply, kId), 0);
    std::vector<std::pair<int, int>> events;
    for (const auto& s : seen) events.emplace_back(s.event, s.requestId);
    return events;
  }
  // Records keep the state and the request id as text, hence the conversions. A record lacking
  // either key falls back to an empty string and doesn't match, and a follow-up queued under
  // another id doesn't count.
  bool queued(int state) const {
    for (const auto& r : GetCoreController()->requestsQ)
      if (r.value("currState", "") == std::to_string(state) &&
          r.value("requestId", "") == std::to_string(kId))
        return true;
    return false;
  }

  Social_Info* social = nullptr;
  std::vector<LeaderboardSeen> seen;
};

using Events = std::vector<std::pair<int, int>>;

TEST_F(LeaderboardReplies, EachStatesReplyReportsItsEvents) {
  // An empty list means the success reply raises no event. State 55 raises two: 282, which state
  // 54 also reports, and then its own 284.
  const struct {
    int state;
    Events events;
  } rows[] = {
      {54, {{282, kId}}}, {55, {{282, kId}, {284, kId}}},
      {56, {{104, kId}}}, {57, {{286, kId}}},
      {58, {}},           {59, {{81, kId}}},
      {60, {}},           {61, {{83, kId}}},
      {62, {}},           {63, {}},
      {64, {}},           {65, {{85, kId}}},
      {66, {{87, kId}}},  {67, {}},
      {70, {{105, kId}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    // All rows share one session and state 56 writes ids into the friends, so each row starts
    // again from three friends without ids.
    giveFriends();
    EXPECT_EQ(run(row.state, LeaderboardReply("state_" + std::to_string(row.state) + ".xml")), row.events);
  }
}

TEST_F(LeaderboardReplies, AnErrorElementGoesToTheGameThenAsTheStatesError) {
  const std::string error = LeaderboardReply("error.xml");
  // Several states share an error event: 67 stands for 58, 60 and 62 to 64, and 86 for both 65 and
  // 67. The 67 in the last line of rows is a state, not that event.
  const struct {
    int state, event;
  } rows[] = {{54, 283}, {55, 285}, {56, 103}, {57, 287}, {58, 67}, {59, 82}, {60, 67}, {61, 84},
              {62, 67},  {63, 67},  {64, 67},  {65, 86},  {66, 88}, {67, 86}, {70, 106}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    // Refilled for every row; without friends present, the check that a failed state 56 empties
    // the list would prove nothing.
    giveFriends();
    // Event 100 comes first, without a request id (-1), and the state's own event follows under
    // kId. The assertion stops the test before seen[1] is read if an event is missing.
    ASSERT_EQ(run(row.state, error), (Events{{100, -1}, {row.event, kId}}));
    // The first error element's attributes; an absent one is empty.
    const json expected = {{"errorType", "auth"},
                           {"errorField", ""},
                           {"errorCode", "401"},
                           {"errorReason", "expired"},
                           {"errorSeverity", "fatal"}};
    EXPECT_EQ(seen[0].data, expected);
    EXPECT_EQ(seen[1].data, expected);
    // A failed friend list forgets the friends.
    if (row.state == 56) {
      EXPECT_TRUE(social->friendsArray().empty());
    }
  }
}

TEST_F(LeaderboardReplies, RepliesThatAreNotXmlGoOnWithNothingFound) {
  // Empty text, plain text, XML cut off before its closing tags, and JSON. The cut-off one does
  // contain a user URI, yet nothing may be taken from it.
  for (const std::string& reply :
       {std::string(), std::string("not xml at all"), std::string("<Resources><URI>/users/1"),
        std::string("{\"resultCode\":0}")}) {
    SCOPED_TRACE(reply);
    // Only state 54 turns an empty result into an error. States 57 and 59 still report success
    // with an empty object or list, and state 60 starts its workflow with no ids.
    EXPECT_EQ(run(54, reply), (Events{{283, kId}}));
    EXPECT_EQ(seen[0].data["errorCode"], "-1001");
    EXPECT_EQ(run(57, reply), (Events{{286, kId}}));
    EXPECT_EQ(seen[0].data, json::object());
    EXPECT_EQ(run(59, reply), (Events{{81, kId}}));
    EXPECT_EQ(seen[0].data["leaderkey"], json::array());
    EXPECT_EQ(run(60, reply), Events{});
    ASSERT_TRUE(CRPostUserListStatsGetUserInfo::lastMade());
    EXPECT_TRUE(CRPostUserListStatsGetUserInfo::lastMade()->zentariIds().empty());
  }
}

TEST_F(LeaderboardReplies, TheUserIdIsTheUriWithoutItsFirstSevenCharacters) {
  // The prefix "/users/" is seven characters long, so "/users/900123" leaves "900123", while
  // "/users/" and the six characters of "/users" leave nothing.
  const struct {
    std::string uri;
    std::optional<std::string> id;
  } rows[] = {{"/users/900123", "900123"},
              {"/users/9", "9"},
              {"/users/", std::nullopt},  // the bare prefix names nobody
              {"/users", std::nullopt},
              {"", std::nullopt}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.uri);
    const std::string reply = "<Resources><URI>" + row.uri + "</URI></Resources>";
    if (row.id) {
      EXPECT_EQ(run(54, reply), (Events{{282, kId}}));
      EXPECT_EQ(seen[0].data, json({{"torrikUserId", *row.id}}));
      EXPECT_EQ(run(55, reply), (Events{{282, kId}, {284, kId}}));
      EXPECT_EQ(seen[1].data, json({{"torrikUserId", *row.id}}));
    } else {
      // Without an id the two states differ: 54 fails with -1001, while 55 skips event 282 and
      // still raises 284, with null data.
      EXPECT_EQ(run(54, reply), (Events{{283, kId}}));
      EXPECT_EQ(seen[0].data["errorCode"], "-1001");
      EXPECT_EQ(run(55, reply), (Events{{284, kId}}));
      EXPECT_TRUE(seen[0].data.is_null());
    }
  }
  // Entity references are never expanded and no outside DTD is read.
  run(54, R"(<!DOCTYPE r [<!ENTITY a "xxxxxxxxxx">]><Resources><URI>/users/&a;42</URI></Resources>)");
  // The reference adds nothing to the text: "/users/&a;42" is read as "/users/42". Expanded, the
  // id would begin with the ten x's.
  EXPECT_EQ(seen[0].data, json({{"torrikUserId", "42"}}));
  run(54, R"(<!DOCTYPE r SYSTEM "http://127.0.0.1:9/r.dtd"><Resources><URI>/users/&b;7</URI></Resources>)");
  EXPECT_EQ(seen[0].data, json({{"torrikUserId", "7"}}));
  // State 55 searches on to the Resources element that holds a URI.
  run(55, LeaderboardReply("state_55.xml"));
  EXPECT_EQ(seen[1].data, json({{"torrikUserId", "900124"}}));
}

TEST_F(LeaderboardReplies, TheTokensExpirationIsReadAtItsSeparators) {
  run(57, LeaderboardReply("state_57.xml"));
  EXPECT_EQ(seen[0].data, json({{"sessionKey", "sk-77"}, {"secondsToExpiration", "93784"}}));
  // The form is days.hours:minutes:seconds. "1.2:03:04" is 86400 + 7200 + 180 + 4 = 93784. The
  // hour may be a single digit, but one-digit seconds, a missing day, minute 60, a letter, a fifth
  // field and empty text are all refused.
  const struct {
    const char* text;
    std::optional<int64_t> seconds;
  } rows[] = {{"1.2:03:04", 93784},        {"0.12:00:00", 43200},       {"10.00:00:01", 864001},
              {"0.23:59:59", 86399},       {"1.2:03:4", std::nullopt},  {"12:00:00", std::nullopt},
              {"1.2:60:00", std::nullopt}, {"a.2:03:04", std::nullopt}, {"1.2:03:04:05", std::nullopt},
              {"", std::nullopt}};
  for (const auto& row : rows) EXPECT_EQ(ParseTorrikExpiration(row.text), row.seconds) << row.text;
  // An unreadable expiration leaves the session key alone.
  run(57, "<Token><sessionKey>k</sessionKey><expirationDate>1.2:03:4</expirationDate></Token>");
  // The secondsToExpiration key is left out altogether, not sent as zero or empty.
  EXPECT_EQ(seen[0].data, json({{"sessionKey", "k"}}));
}

TEST_F(LeaderboardReplies, FriendsGetTheirLeaderboardIdsAndTheMapIsCached) {
  giveFriends();
  run(56, LeaderboardReply("state_56.xml"));
  EXPECT_EQ(social->friendsArray()[0].torrikUserId, "T1");
  EXPECT_EQ(social->friendsArray()[1].torrikUserId, "T2");
  EXPECT_FALSE(social->friendsArray()[2].torrikUserId);
  // Z3 got no id from the reply but is still in the reported list.
  EXPECT_EQ(seen[0].data["friendsList"].size(), 3u);
  EXPECT_EQ(QZMTX_KORVAData::getInstance().getZentariIdTorrikIdMapping(std::string("Z2")), "T2");
  // With the statistics wanted, those are asked for instead of reporting the list.
  social->setFriendsStats(true);
  social->setRequestId(kId);  // the friend-list request's id, which the statistics request keeps
  EXPECT_EQ(run(56, LeaderboardReply("state_56.xml")), Events{});
  EXPECT_TRUE(queued(59));
}

TEST_F(LeaderboardReplies, FriendsScoresComeSortedByRankWithTheCurrentUser) {
  // The torrik ids are set by hand, because no state 56 reply runs here to supply them.
  social->setFriendsArray({User("Z1", "T1"), User("Z2", "T2")});
  social->socialCurrentUser = std::make_shared<SocialUser>(User("Z0", "T0"));
  run(59, LeaderboardReply("state_59.xml"));
  const json& list = seen[0].data["leaderkey"];
  ASSERT_EQ(list.size(), 3u);  // T8 is neither a friend nor the user
  std::vector<int> ranks;
  for (const auto& u : list) ranks.push_back(u["rank"].get<int>());
  EXPECT_EQ(ranks, (std::vector<int>{1, 2, 3}));
  const SocialUser first = SocialUser::decode(list[0]);
  EXPECT_EQ(first.torrikUserId, "T0");
  EXPECT_EQ(first.metaData, "me!");
  // The score is above the 32-bit range, so it has to stay a 64-bit value through parsing, the
  // event body and decode().
  EXPECT_EQ(SocialUser::decode(list[1]).score, 8000000000LL);
  // The session's own records are left as they were.
  EXPECT_EQ(social->socialCurrentUser->rank, 0);
  // Scores and ranks go only into the event's body, so a caller must not expect to find them in
  // the session afterwards.
  EXPECT_EQ(social->friendsArray()[0].score, 0);
}

TEST_F(LeaderboardReplies, StatsQueueTheUserListWhichStartsItsWorkflowWithTheZentariUsers) {
  // State 58 stores the board under torrik ids and queues state 60 for the same request; the state
  // 60 reply below depends on that stored board.
  run(58, LeaderboardReply("state_58.xml"));
  EXPECT_TRUE(queued(60));
  EXPECT_EQ(social->friendsList(), "T1,T2,T3");
  EXPECT_EQ(social->getLeaderboard(kId).value_or(json())["T1"]["metadata"], "level 5&up");

  // Raised by hand so that the callback has something to clear; this reply goes through
  // NetworkHandler_CallBack and not run().
  GetCoreController()->bResponseInPending = true;
  NetworkHandler_CallBack(60, LeaderboardReply("state_60.xml"), kId, 0, 0, std::nullopt, 0);
  EXPECT_FALSE(GetCoreController()->bResponseInPending);
  const json board = social->getLeaderboard(kId).value_or(json());
  ASSERT_EQ(board.size(), 2u);  // Z2's application is not this one
  // The board is now keyed by application user id: the value, rank and metadata stored under T1
  // reappear under Z1, joined with both ids.
  EXPECT_EQ(board["Z1"], json({{"value", "1500"},
                               {"rank", "2"},
                               {"metadata", "level 5&up"},
                               {"applicationUserId", "Z1"},
                               {"torrikUserId", "T1"}}));
  EXPECT_EQ(board["Z3"]["torrikUserId"], "T3");
  EXPECT_EQ(social->requestId(), kId);
  EXPECT_EQ(QZMTX_KORVAData::getInstance().getZentariIdTorrikIdMapping(std::string("Z3")), "T3");
  const CRPostUserListStatsGetUserInfo* workflow = CRPostUserListStatsGetUserInfo::lastMade();
  ASSERT_TRUE(workflow);
  EXPECT_EQ(workflow->zentariIds(), (std::vector<std::string>{"Z1", "Z3"}));
  EXPECT_FALSE(workflow->velmarIds());
  EXPECT_EQ(workflow->getOriginalRequestId(), kId);
  // The workflow carries no success event (-1), but fails with 82, the same event as a failed
  // state 59.
  EXPECT_EQ(workflow->getOriginalSuccessEvent(), -1);
  EXPECT_EQ(workflow->getOriginalErrorEvent(), 82);
  EXPECT_FALSE(workflow->removesRequestIdOnFinish());

  // An error reply of state 60 clears the flag too.
  GetCoreController()->bResponseInPending = true;
  NetworkHandler_CallBack(60, LeaderboardReply("error.xml"), kId, 0, 0, std::nullopt, 0);
  EXPECT_FALSE(GetCoreController()->bResponseInPending);
}

TEST_F(LeaderboardReplies, AchievementTypesQueueTheAchievementsWhichMarkWhatTheUserHas) {
  // State 67 must come first: it stores the achievement types that the state 65 reply is then
  // matched against.
  run(67, LeaderboardReply("state_67.xml"));
  EXPECT_TRUE(queued(65));
  ASSERT_TRUE(social->achievementTypes());
  ASSERT_EQ(social->achievementTypes()->size(), 2u);
  EXPECT_EQ((*social->achievementTypes())[0].achievementId, "A1");
  EXPECT_EQ((*social->achievementTypes())[0].displayDescription, "First home");
  run(65, LeaderboardReply("state_65.xml"));
  // This refers into seen, so it is valid only until the next run().
  const json& list = seen[0].data["achievementList"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["count"], 3);
  EXPECT_EQ(list[0]["userHasAchievement"], true);
  // A type the user doesn't hold stays in the list, marked false.
  EXPECT_EQ(list[1]["userHasAchievement"], false);
}

TEST_F(LeaderboardReplies, IdPairsKeepOnlyThisApplicationsUsers) {
  run(70, LeaderboardReply("state_70.xml"));
  // The inner braces build an array holding one object, and resultCode is expected as text, not as
  // a number.
  EXPECT_EQ(seen[0].data,
            json({{"idPairs", {{{"zentariId", "Z5"}, {"torrikId", "T5"}}}}, {"resultCode", "0"}}));
}

TEST_F(LeaderboardReplies, TheMessageTemplatePostsOnTheQueuedFriendsWallOrFailsWithItsCode) {
  // The friend whose wall gets the post is looked up by the request id as text.
  social->friendsIdsQ()[std::to_string(kId)] = "F42";
  EXPECT_EQ(run(68, LeaderboardReply("state_68.json")), Events{});
  // The same request id again: the first reply took the entry out of the map, so this post goes
  // out without a uid.
  EXPECT_EQ(run(68, LeaderboardReply("state_68.json")), Events{});
  const auto& posts = social->mFacebookAgent->publishedFeeds();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].message, "Come and visit my home");
  EXPECT_EQ(posts[0].uid, "F42");
  EXPECT_FALSE(posts[1].uid);  // the queued friend was used once
  EXPECT_FALSE(social->friendsIdsQ().contains(std::to_string(kId)));

  // The event's data is the bare result code, 5 in the first row. It is null when the reply has no
  // code, even with a message present, or isn't JSON.
  const struct {
    std::string reply;
    json data;
  } failures[] = {{R"({"resultCode": 5})", 5}, {R"({"message": "m"})", nullptr}, {"<xml/>", nullptr}};
  for (const auto& f : failures) {
    EXPECT_EQ(run(68, f.reply), (Events{{149, kId}})) << f.reply;
    EXPECT_EQ(seen[0].data, f.data);
  }
  EXPECT_EQ(posts.size(), 2u);
}

}  // namespace
