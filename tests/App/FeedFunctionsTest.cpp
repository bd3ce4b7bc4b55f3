// The feed, story and message-template requests: what each one queues, with the values
// of its query encoded so that none adds or cuts a parameter.
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/FeedFunctions.h"
#include "OnlineTestSupport.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;

// Starts the core with fixed user values and a friend cache, so that the expected query strings
// can be written out literally. Tests call a request function, then look its id up in the
// controller's queue instead of waiting for a reply.
class FeedFunctions : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    userInfo().m_iHWID = 77;  // requests are built without a director lookup
    userInfo().m_iAppSellId = 1234;
    userInfo().m_LangCode = "fr";
    // A friend list older than the last feed update.
    QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
    // The friend list's time, 100, lies before the last feeds, 200. In that state a feed query
    // carries lastUpdatedTime; a test that needs the opposite moves the first value past the
    // second.
    cache.mCachedAllFriendsIds = std::vector<std::string>{"12"};
    cache.mCachedAllFriendsIdsTimeStamp = 100.0;
    cache.mNewsFeedsLastReceivedTime = 200.0;
  }
  // The queued request of the id: its state and URL (and body when it has one).
  json queued(int id) const {
    // The queue stores request ids as strings, so the number is converted before comparing.
    for (const auto& r : GetCoreController()->requestsQ)
      if (r.value("requestId", "") == std::to_string(id)) return r;
    // An id that isn't queued gives a null value, which callers can tell from a record with
    // is_object().
    return nullptr;
  }
  static std::string query(const json& record) {
    const std::string url = record.value("url", "");
    const size_t q = url.find('?');
    // A URL without a question mark gives an empty query, so a later find fails cleanly instead of
    // matching the path.
    return q == std::string::npos ? std::string() : url.substr(q + 1);
  }
};

// Repeats are dropped and the first occurrence keeps its place: "b,a,b,0" becomes b,a,0. An owner
// of 0 is dropped as well, so "0,12,12,5" becomes 12,5, but a category of 0 stays. Missing
// categories bring in the six defaults, and missing owners leave an empty parameter. Values are
// escaped one by one, which keeps the commas between them literal.
TEST_F(FeedFunctions, FeedQueriesListOwnersAndCategoriesOnceWithTheirValuesEncoded) {
  const struct {
    std::optional<std::string> owners, categories;
    std::string ownersSent, categoriesSent;
    // The state follows from the categories: HALVEX_Challenge queues state 42, the other rows 14.
    int state;
  } rows[] = {
      {"0,12,12,5", std::nullopt, "owners=12,5",
       "categories=halvex_promotion,halvex_score,halvex_achievement,halvex_news,halvex_info,halvex_gameplay",
       14},
      {"12,1", "b,a,b,0", "owners=12,1", "categories=b,a,0", 14},
      {std::nullopt, "HALVEX_Challenge", "owners=&", "categories=HALVEX_Challenge", 42},
      {"a+b&c=d#e,7", "x&y", "owners=a%2Bb%26c%3Dd%23e,7", "categories=x%26y", 14},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ownersSent);
    // The time has a fraction on purpose: 1700000000.4 must reach the query as whole seconds.
    const int id = GetUserFeedsPrivate(row.owners, row.categories, true, 2, 25, 1700000000.4);
    const json record = queued(id);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["currState"], std::to_string(row.state));
    const std::string q = query(record);
    EXPECT_NE(q.find(row.ownersSent), std::string::npos) << q;
    // Searching for the categories joined to the parameters after them also proves that no further
    // category follows the expected ones.
    EXPECT_NE(q.find(row.categoriesSent +
                     "&includeGlobal=true&locale=fr&page=2&pageSize=25&lastUpdatedTime=1700000000"),
              std::string::npos)
        << q;
  }
}

TEST_F(FeedFunctions, AFriendListChangedSinceTheLastFeedsLeavesOutTheLastUpdate) {
  // The friend list is now newer than the last feeds, 300 against 200, so the time passed below
  // must not appear in the query.
  QZMTX_KORVAData::getInstance().mCachedAllFriendsIdsTimeStamp = 300.0;
  const int id = GetUserFeedsPrivate(std::string("12"), std::nullopt, false, 1, 10, 1700000000.0);
  const std::string q = query(queued(id));
  EXPECT_NE(q.find("includeGlobal=false"), std::string::npos) << q;
  EXPECT_EQ(q.find("lastUpdatedTime"), std::string::npos) << q;
}

TEST_F(FeedFunctions, DeletingAStorySendsItsIdEncoded) {
  const int id = DeleteStoryPrivate(std::string("a+b&c=d#e"));
  const json record = queued(id);
  EXPECT_EQ(record["currState"], "16");
  EXPECT_EQ(record["requestType"], "DELETE");
  // Left unescaped, the & in the id would begin a second parameter and the # would cut the query
  // short.
  EXPECT_NE(query(record).find("newsFeedId=a%2Bb%26c%3Dd%23e"), std::string::npos) << query(record);
}

TEST_F(FeedFunctions, AStoryPostsItsBodyAndOneWithoutOwnerFailsOnTheNextPassAndFreesItsId) {
  userInfo().m_QZUID = "U5";
  const int id =
      PostStoryPrivate(std::string("12"), std::nullopt, std::string("label"), {{"name", "Bo"}},
                       std::string("qz1234://home/"), std::nullopt, std::string("http://127.0.0.1/i.png"));
  const json record = queued(id);
  EXPECT_EQ(record["currState"], "15");
  const json body = json::parse(record.value("postData", "{}"));
  EXPECT_EQ(body["owner"], "12");
  EXPECT_EQ(body["actor"], "U5");
  // The category was not given, yet it is sent as an empty string rather than left out.
  EXPECT_EQ(body["category"], "");
  EXPECT_EQ(body["actionLinks"], json::parse(R"([{"action":"goto","link":"qz1234://home/"}])"));
  // The object of overrides becomes an array of name and value pairs, so {"name": "Bo"} turns into
  // one entry whose name is "name".
  EXPECT_EQ(body["overrideValues"], json::parse(R"([{"name":"name","value":"Bo"}])"));
  EXPECT_EQ(body["authToken"], "");

  std::vector<std::pair<int, json>> seen;
  int failed = -1;
  // The listener reads failed by reference, because the id is known only once PostStoryPrivate has
  // returned.
  RegisterGameListener([&](int e, int r, const json& d) {
    if (r == failed) seen.emplace_back(e, d);
  });
  const size_t queuedBefore = GetCoreController()->requestsQ.size();
  failed = PostStoryPrivate(std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
                            std::nullopt);
  EXPECT_EQ(GetCoreController()->requestsQ.size(), queuedBefore);  // nothing is sent
  EXPECT_TRUE(seen.empty());                                       // not before the next pass
  // Moving the clock runs the pass that delivers the error. The caller thus has the id in hand
  // before event 47 arrives for it.
  advanceMs(1000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 47);
  EXPECT_EQ(seen[0].second["errorCode"], "-2000");
  // The failed request must also leave the table of open requests, which is keyed by the id as
  // text.
  EXPECT_EQ(GetCoreController()->networkRequests.count(std::to_string(failed)), 0u);
}

TEST_F(FeedFunctions, AMessageTemplateSetsTheSocialBody) {
  // The template's body is placed in the social info object and read back from there, so that
  // object has to exist before the request is made.
  CreateSocialInfo();
  const int id = GetMessageTemplate(std::string("invite"), {{"who", "Al"}});
  EXPECT_EQ(queued(id)["currState"], "76");
  const json body = json::parse(GetSocialInfo()->getParamsData());
  EXPECT_EQ(body["templateTypeCode"], "invite");
  // The number set in SetUp is sent as text.
  EXPECT_EQ(body["sellId"], "1234");
  EXPECT_EQ(body["language"], "fr");
  EXPECT_EQ(body["overrideValues"], json::parse(R"([{"name":"who","value":"Al"}])"));
  DestroySocialInfo();
}

// Both values are required, and an empty leaderboard code counts the same as a missing one.
TEST_F(FeedFunctions, TheFacebookAgentComesOnlyWithALeaderboardCodeAndAnAppId) {
  const struct {
    std::optional<std::string> code, appId;
    bool agent;
  } rows[] = {
      {"tg", "fb1", true}, {"", "fb1", false}, {"tg", std::nullopt, false}, {std::nullopt, "fb1", false}};
  for (const auto& row : rows) {
    // The object from the previous row is dropped first, so that InitSocialInfo builds one from
    // the values set for this row.
    DestroySocialInfo();
    userInfo().m_TorrikGameCode = row.code;
    userInfo().m_FacebookAppId = row.appId;
    InitSocialInfo();
    ASSERT_TRUE(GetSocialInfo());
    EXPECT_EQ(GetSocialInfo()->mFacebookAgent != nullptr, row.agent);
    if (row.agent) {
      EXPECT_EQ(GetSocialInfo()->mFacebookAgent->appId(), "fb1");
    }
  }
  DestroySocialInfo();
}

}  // namespace
