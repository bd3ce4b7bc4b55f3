#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/RequestBuilder.h"
#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

class RequestTable : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    controller().requestsQ.clear();
    CoreUserInfo& u = userInfo();
    u.m_iHWID = 77;
    u.m_iAppSellId = 1001;
    u.m_iAppProdId = 2002;
    u.m_QZUID = "555";
    u.m_LangCode = "en";
    u.m_AppVersion = "1.2.3";
    u.m_QZUIDAtNoUdidUpdate = "";
  }
  // Builds the state with the given parameters and returns its record (null when none).
  json build(int state, const json& params, int requestId = 40) {
    controller().requestsQ.clear();
    GetRequestParams() = params;
    controller().iCurrState = state;
    BuildRequest(requestId, nullptr);
    return controller().requestsQ.empty() ? json() : controller().requestsQ.back();
  }
};

struct TableRow {
  int state;
  json params;
  const char* module;  // "" for a URL without a module base
  const char* tail;    // the URL after the module's base
  const char* method;
  const char* body;  // nullptr: no "postData"
};

TEST_F(RequestTable, EveryBuiltStateForEachServerEnvironment) {
  SetCurrentItemSellId(4242);
  userInfo().m_ExcludedMessageIds = {"3", "7"};
  const std::string device = controller().stringURLEncode(GetDeviceModel());
  const std::string directorTail =
      "/director/api/iphone/getDirectionByBundle?apiVer=1.1.3&deviceString=" + device +
      "&bundleId=com.zentari.zibs&sdkVer=4.6.2&sdkCfg=DL&serverEnvironment=stage&uid=555";
  const std::string qz = GetQZDeviceId();
  const std::string u = "hwId=77&apiVer=1.0.0";
  const TableRow rows[] = {
      {3, json::object(), "user", "/user/api/iphone/getLatestUid?hwId=77&apiVer=1.0.0&qzdeviceid=", "GET", nullptr},
      {5, json::object(), "user", "/user/api/iphone/getLatestUid?hwId=77&apiVer=1.0.0&qzdeviceid=", "GET", nullptr},
      {4, json::object(), "user", "", "GET", nullptr},  // URL checked below
      {6, {{"uid", "9"}, {"udidHash", "h1"}}, "user",
       "/user/api/iphone/getEncryptedToken?hwId=77&apiVer=1.0.0&uid=9&qzdeviceid=h1", "GET", nullptr},
      {25, json::object(), "user", "/user/api/core/isFacebookEnabled?hwId=77&apiVer=1.0.0&&productId=2002&sellId=1001&uid=555",
       "GET", nullptr},
      {33, json::object(), "user", "/user/api/core/getProfile?hwId=77&apiVer=1.0.0&uid=555", "GET", nullptr},
      {40, {{"velmarId", "v1"}}, "user",
       "/user/api/core/getUserProfile?hwId=77&apiVer=1.0.0&velmarId=v1&selfVelmarId=&authToken=", "GET", nullptr},
      {48, {{"uid", "12"}}, "user", "/user/api/core/getPostStoryPrivacySettings?hwId=77&apiVer=1.0.0&uid=12", "GET",
       nullptr},
      {49, {{"params", "{\"userId\":\"12\"}"}}, "user",
       "/user/api/core/changePostStoryPrivacySettings?hwId=77&apiVer=1.0.0", "POST", "{\"userId\":\"12\"}"},
      {81, {{"params", "&qzdeviceid=D1&macHash=M1"}}, "user",
       "/user/api/iphone/validateDeviceID?hwId=77&apiVer=1.0.0&qzdeviceid=D1&macHash=M1", "GET", nullptr},
      {82, {{"params", "&macHash=M1"}}, "user", "/user/api/iphone/getDeviceID?hwId=77&apiVer=1.0.0&macHash=M1", "GET",
       nullptr},
      {83, {{"uid", "12"}}, "user", "/user/api/iphone/isUidAnon?hwId=77&apiVer=1.0.0&uid=12", "GET", nullptr},
      {14, {{"params", "owners=1&categories=2"}}, "m2u",
       "/m2u/api/core/getUserFeedsForAllGames?hwId=77&apiVer=1.0.1&productId=2002&sellId=1001&owners=1&categories=2",
       "GET", nullptr},
      {42, {{"params", "owners=1"}}, "m2u",
       "/m2u/api/core/getUserFeedsForAllGames?hwId=77&apiVer=1.0.1&productId=2002&sellId=1001&owners=1", "GET",
       nullptr},
      {15, {{"params", "{\"actor\":\"1\"}"}}, "m2u", "/m2u/api/core/postStory", "POST", "{\"actor\":\"1\"}"},
      {16, {{"params", "newsFeedId=8"}}, "m2u", "/m2u/api/core/deleteStory?hwId=77&apiVer=1.0.1&newsFeedId=8",
       "DELETE", nullptr},
      {17, json::object(), "m2u", "/m2u/api/core/clearFeeds?hwId=77&apiVer=1.0.1&productId=2002&sellId=1001&owner=555",
       "POST", ""},
      {18, {{"params", "type=reg"}}, "m2u",
       "/m2u/api/core/getRegistrationMessages?hwId=77&apiVer=1.0.1&sellId=1001&language=en&type=reg", "GET", nullptr},
      {50, {{"params", "type=13"}}, "m2u",
       "/m2u/api/core/getRegistrationMessages?hwId=77&apiVer=1.0.1&sellId=1001&language=en&type=13", "GET", nullptr},
      {19, {{"params", "screenType=a"}}, "m2u",
       "/m2u/api/core/getOptionalRegistrationFields?hwId=77&apiVer=1.0.1&sellId=1001&language=en&screenType=a", "GET",
       nullptr},
      {20, {{"params", "messageType=b"}}, "m2u",
       "/m2u/api/core/getLogoMessages?hwId=77&apiVer=1.0.1&sellId=1001&language=en&messageType=b", "GET", nullptr},
      {22, {{"type", 3}}, "m2u", "/m2u/api/core/getBanner?hwId=77&apiVer=1.0.1&uid=555&sellId=1001&language=en&type=3",
       "GET", nullptr},
      {23, {{"type", 1}, {"maxTickers", 5}}, "m2u",
       "/m2u/api/core/getTickers?hwId=77&apiVer=1.0.1&uid=555&sellId=1001&language=en&type=1&maxTickers=5", "GET",
       nullptr},
      {24, {{"type", 2}}, "m2u",
       "/m2u/api/core/getMessage?hwId=77&apiVer=1.0.1&uid=555&sellId=1001&language=en&type=2&excludeIds=3,7&"
       "isKorvaMessage=false",
       "GET", nullptr},
      {35, {{"type", 4}}, "m2u", "/m2u/api/core/getBanners?hwId=77&apiVer=1.0.1&uid=555&sellId=1001&language=en&type=4",
       "GET", nullptr},
      {10, json::object(), "tracking", "/tracking/api/core/getSellIdStatus?hwId=77&apiVer=1.0.0&sellId=1001", "GET",
       nullptr},
      {21, {{"params", "productIds=5"}}, "tracking",
       "/tracking/api/core/isProductPurchased?hwId=77&apiVer=1.0.2&productIds=5", "GET", nullptr},
      {26, json::object(), "product",
       "/product/api/core/getAvailableItems?hwId=77&apiVer=1.0.0&masterSellId=1001&langCode=en&typeSubstr=1&ver=1.2.3&"
       "uid=555&sdkVer=4.6.2",
       "GET", nullptr},
      {29, json::object(), "product",
       "/product/api/core/getDownloadItemUrl?hwId=77&apiVer=1.1.3&uid=555&langCode=en&sellId=4242&ver=1.2.3", "GET",
       nullptr},
      {36, json::object(), "product", "/product/api/core/getMTXGameCategories?hwId=77&apiVer=1.1.3&masterSellId=1001&langCode=en",
       "GET", nullptr},
      {37, json::object(), "product",
       "/product/api/core/getBadgeCount?hwId=77&apiVer=1.0.0&masterSellId=1001&langCode=en&typeSubstr=1&ver=1.2.3&uid=555",
       "GET", nullptr},
      {38, json::object(), "product", "/product/api/core/getFreeDownloadedItems?hwId=77&apiVer=1.0.0&uid=555&masterSellId=1001",
       "GET", nullptr},
      {45, {{"params", "4001"}}, "product", "/product/api/core/getGameInfo?hwId=77&apiVer=1.0.1&sellId=4001&langCode=en",
       "GET", nullptr},
      {46, {{"params", "{\"sellIds\":[1]}"}}, "product", "/product/api/core/getGameInfo", "POST", "{\"sellIds\":[1]}"},
      {43, {{"params", "12"}}, "drm", "/drm/api/core/getOwnedGamesById?hwId=77&apiVer=1.0.0&uid=12", "GET", nullptr},
      {44, {{"params", "{\"uids\":[]}"}}, "drm", "/drm/api/core/getOwnedGamesById", "POST", "{\"uids\":[]}"},
      {47, {{"params", "{\"uid\":\"\"}"}}, "drm", "/drm/api/core/setOwnedGame", "POST", "{\"uid\":\"\"}"},
      {8, json::object(), "director", "", "GET", nullptr},  // URL checked below
      {52, json::object(), "director", "/director/api/core/getSwitchesBasedOnSellId?hwId=77&apiVer=1.1.3&sellId=1001",
       "GET", nullptr},
      {74, json::object(), "cipgl", "/cipgl/api/core/getGeolocationFromRequest?hwId=77&apiVer=1.0.0", "GET", nullptr},
      {79, json::object(), "s2s", "/s2s/api/core/getEventPostingRules?hwId=77&apiVer=1.0.0&sellId=1001", "GET", nullptr},
      {12, json::object(), "", "", "GET", nullptr},
      {13, {{"fileURL", "http://cdn.example/pack.zip"}, {"itemIdentifier", "pk-1"}}, "", "http://cdn.example/pack.zip",
       "GET", nullptr},
  };
  for (const char* env : {"dev", "int", "stage", "live"}) {
    InitModuleBaseURLs(env);
    for (const TableRow& row : rows) {
      SCOPED_TRACE(std::string(env) + " state " + std::to_string(row.state));
      const json r = build(row.state, row.params, 40 + row.state);
      ASSERT_TRUE(r.is_object());
      const std::string base = *row.module ? GetDefaultServerURL(env, row.module) : "";
      ASSERT_TRUE(!*row.module || !base.empty());
      std::string tail = row.tail;
      if (row.state == 3 || row.state == 5) tail += qz;
      if (row.state == 4) tail = "/user/api/iphone/getAnonUid?" + u + "&qzdeviceid=" + qz + "&updatePriority=false";
      if (row.state == 8) tail = directorTail;
      EXPECT_EQ(r["url"], base + tail);
      EXPECT_EQ(r["requestType"], row.method);
      EXPECT_EQ(r["currState"], std::to_string(row.state));
      EXPECT_EQ(r["requestId"], std::to_string(40 + row.state));
      EXPECT_EQ(r["moduleId"], "0");
      if (row.body)
        EXPECT_EQ(r.value("postData", "<none>"), row.body);
      else
        EXPECT_FALSE(r.contains("postData"));
      const json& h = r["requestHeaders"];
      EXPECT_EQ(h, (json{{"QZ-SELL-ID", "1001"},
                         {"QZM-USER-ID", "555"},
                         {"SDK-VERSION", "4.6.2"},
                         {"Content-Type", "application/json"},
                         {"Accept-Encoding", "gzip"}}));
      EXPECT_EQ(r.contains("itemIdentifier"), row.state == 13);
      EXPECT_TRUE(GetRequestParams().empty());
    }
  }
}

TEST_F(RequestTable, ValuesThatChangeTheQuery) {
  InitModuleBaseURLs("live");
  const std::string user = GetDefaultServerURL("live", "user");
  const std::string qz = GetQZDeviceId();
  EXPECT_EQ(build(4, {{"updatePriority", ""}})["url"],
            user + "/user/api/iphone/getAnonUid?hwId=77&apiVer=1.0.0&qzdeviceid=" + qz + "&updatePriority=false");
  EXPECT_EQ(build(4, {{"updatePriority", "true"}})["url"],
            user + "/user/api/iphone/getAnonUid?hwId=77&apiVer=1.0.0&qzdeviceid=" + qz + "&updatePriority=true");
  // The user id at a device-id change is sent only when it is a real one.
  userInfo().m_QZUIDAtNoUdidUpdate = "0";
  EXPECT_EQ(build(82, {{"params", ""}})["url"], user + "/user/api/iphone/getDeviceID?hwId=77&apiVer=1.0.0");
  userInfo().m_QZUIDAtNoUdidUpdate = "31";
  EXPECT_EQ(build(82, {{"params", ""}})["url"],
            user + "/user/api/iphone/getDeviceID?hwId=77&apiVer=1.0.0&uidAtUpdate=31");
  // No excluded messages: an empty value.
  const std::string url24 = build(24, {{"type", 2}})["url"];
  EXPECT_NE(url24.find("&excludeIds=&isKorvaMessage=false"), std::string::npos) << url24;
  // Before any user id: the director request ends in "&uid=", the others keep the
  // placeholder the queue rewrites once the id arrives.
  userInfo().m_QZUID.reset();
  userInfo().m_iAppSellId = 0;
  const json director = build(8, json::object());
  EXPECT_EQ(director["url"].get<std::string>().substr(director["url"].get<std::string>().size() - 5), "&uid=");
  EXPECT_FALSE(director["requestHeaders"].contains("QZ-SELL-ID"));
  EXPECT_FALSE(director["requestHeaders"].contains("QZM-USER-ID"));
  json banner = build(22, {{"type", 1}});
  EXPECT_NE(banner["url"].get<std::string>().find("&uid=(null)&"), std::string::npos);
  controller().requestsQ = {banner};
  userInfo().m_QZUID = "777";
  controller().replaceQZUIdInPendingRequests();
  EXPECT_NE(controller().requestsQ[0]["url"].get<std::string>().find("&uid=777&"), std::string::npos);
}

TEST_F(RequestTable, QueryValuesAreEncodedWhenTheQueryIsBuilt) {
  InitModuleBaseURLs("live");
  const std::string user = GetDefaultServerURL("live", "user");
  EXPECT_EQ(build(40, {{"velmarId", "a+b@x.com"}})["url"],
            user + "/user/api/core/getUserProfile?hwId=77&apiVer=1.0.0&velmarId=a%2Bb%40x.com&selfVelmarId=&authToken=");
  EXPECT_EQ(build(48, {{"uid", "tom & jerry=#?"}})["url"],
            user + "/user/api/core/getPostStoryPrivacySettings?hwId=77&apiVer=1.0.0&uid=tom%20%26%20jerry%3D%23%3F");
}

TEST_F(RequestTable, StatesWithoutARequestAndTheAchievementWithoutAUser) {
  std::vector<std::pair<int, int>> events;
  std::vector<json> data;
  RegisterEventListener(
      [&](int e, int r, const json& d) {
        events.push_back({e, r});
        data.push_back(d);
      },
      0);
  testsupport::LogCapture log;
  EXPECT_TRUE(build(2, {{"params", "x"}}).is_null());
  EXPECT_TRUE(log.contains("State Not Found: 2"));
  // Posting an achievement needs the leaderboard user: nothing is queued, the caller gets
  // the award's error event on a later pass, and the id stays the caller's.
  controller().networkRequests["66"] = "66";
  EXPECT_TRUE(build(66, json::object(), 66).is_null());
  EXPECT_TRUE(log.contains("attempting to POST ACHIEVEMENT with torrikUserId==nil"));
  EXPECT_TRUE(events.empty());
  advanceMs(200);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (std::pair<int, int>{Event_AwardAchievementsError, 66}));
  EXPECT_EQ(data[0], MakeErrorDictionary(nullptr, nullptr, "-1006", nullptr, nullptr));
  EXPECT_EQ(controller().networkRequests.count("66"), 1u);
}

}  // namespace
