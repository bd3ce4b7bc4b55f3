/*
 * Checks the record that `BuildRequest` queues for a given state: URL, method, body and headers.
 * The fixture fixes the user values, `build` fills the shared parameters and the current state,
 * and the tests compare the result with text written out in full. A table covers the plain form of
 * the requests under four server environments, and the other tests change one input at a time,
 * such as a missing user id, a sign-in or characters that need encoding. User values, leaderboard
 * values and base URLs are shared state, so each must be set before the build that reads it.
 */
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/RequestBuilder.h"
#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"
#include "online/social/IdentityModule.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

// Builds requests directly, past `addState`, so no director or user id request is put in front and
// a build yields at most the record under test.
class RequestTable : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    controller().requestsQ.clear();
    CoreUserInfo& u = userInfo();
    // These values appear literally in the expected URLs: 77 as `hwId`, 1001 as `sellId` or
    // `masterSellId`, 2002 as `productId` and 555 as `uid`. Changing one here means changing the
    // table.
    u.m_iHWID = 77;
    u.m_iAppSellId = 1001;
    u.m_iAppProdId = 2002;
    u.m_QZUID = "555";
    u.m_LangCode = "en";
    u.m_AppVersion = "1.2.3";
    // Empty, so that state 82 sends no `uidAtUpdate` unless a test sets a value.
    u.m_QZUIDAtNoUdidUpdate = "";
    // Written with brackets and a blank on purpose: state 11 has to send it as `ab12cd34`.
    u.m_DeviceToken = "<ab12 cd34>";
    u.m_TorrikGameCode = "g7";
  }
  void TearDown() override {
    // Tests may sign a user in, so the sign-in is ended before the base class tears the core down.
    // With nobody signed in the call merely returns false.
    IdentityModuleLogout();
    OnlineCoreTest::TearDown();
  }
  Social_Info& social() { return *GetSocialInfo(); }
  // A signed-in leaderboard user with a running statistics query.
  void signInLeaderboardUser() {
    // The period is a finished piece of query with its own leading "&", which the builder appends
    // as it stands. The friends list includes the user's own id, and the achievements id differs
    // from it (t-8 against t-9) so that a mix-up of the two shows in the URL.
    social().socialCurrentUser = std::make_shared<SocialUser>();
    social().socialCurrentUser->torrikUserId = "t-9";
    social().setTkSessionKey("sk1");
    social().setFriendsList("t-9,11,12");
    social().setCurrentStatType("score");
    social().setCurrentPeriod("&period=week");
    social().setAchievementsUserId("t-8");
    social().setAchievementTypeCode("ach1");
  }
  // Builds the state with the given parameters and returns its record (null when none).
  json build(int state, const json& params, int requestId = 40) {
    // Clearing first makes `back()` the record of this build; an empty queue afterwards means the
    // state produced no request, which comes back as a null JSON value.
    controller().requestsQ.clear();
    // Replaces the whole parameter object, so nothing from an earlier build can leak into this
    // one.
    GetRequestParams() = params;
    // `BuildRequest` is passed the request id but not the state, so the state has to be in place
    // before the call.
    controller().iCurrState = state;
    BuildRequest(requestId, nullptr);
    return controller().requestsQ.empty() ? json() : controller().requestsQ.back();
  }
};

// One expected request. The environment is not part of a row, because only the base URL in front
// of `tail` changes with it.
struct TableRow {
  int state;
  // The parameters the caller would have set; an empty object means that the request is made from
  // user and leaderboard values alone.
  json params;
  const char* module;  // "" for a URL without a module base
  const char* tail;    // the URL after the module's base
  const char* method;
  // An empty string is not the same as nullptr: state 17 must have a `postData` that is empty,
  // while a GET must have no such key.
  const char* body;  // nullptr: no "postData"
  json headers = json::object();  // the row's own headers, besides the common ones
};

TEST_F(RequestTable, EveryBuiltStateForEachServerEnvironment) {
  // State 29 asks for the current item, so it must send 4242 as `sellId` and not the app's own
  // 1001.
  SetCurrentItemSellId(4242);
  // State 24 joins these with a comma into `excludeIds=3,7`.
  userInfo().m_ExcludedMessageIds = {"3", "7"};
  // The model depends on the machine running the test, so the expected text is computed, and
  // encoded in the same way as a query value.
  const std::string device = controller().stringURLEncode(GetDeviceModel());
  // The tail is the same for all four environments, `serverEnvironment=stage` included; only the
  // base URL in front of it follows the environment.
  const std::string directorTail =
      "/director/api/iphone/getDirectionByBundle?apiVer=1.1.3&deviceString=" + device +
      "&bundleId=com.zentari.zibs&sdkVer=4.6.2&sdkCfg=DL&serverEnvironment=stage&uid=555";
  // Known only at run time, so rows 3, 4 and 5 get it added in the loop instead of in the table.
  const std::string qz = GetQZDeviceId();
  const std::string u = "hwId=77&apiVer=1.0.0";
  signInLeaderboardUser();
  // Every leaderboard request names the client: device model, game code and game version.
  ASSERT_FALSE(social().platform().empty());
  // A missing game version is expected as the text "(null)", giving a header of the form platform,
  // "_g7_", version.
  const json tk = {{"tk_client_version", social().platform() + "_g7_" + social().gameVersion().value_or("(null)")}};
  // Takes `h` by value, so `session` can be extended for one row without changing it for the
  // others. `update` overwrites equal keys, which lets `more` win over both.
  auto withTk = [&](json h, const json& more = json::object()) {
    h.update(tk);
    h.update(more);
    return h;
  };
  // Expected on the two posts made for the signed-in user, states 61 and 66, and on the custom
  // request, state 69. The other leaderboard rows must go out without the session key.
  const json session = withTk({{"tk_session_key", "sk1"}, {"tk_uid", "t-9"}});
  // A body taken from the leaderboard object rather than from the request parameters; it must
  // reach `postData` unchanged.
  const char* kSocialJson = "{\"hwId\":\"77\",\"uids\":[\"5\"]}";
  // The URLs are exact text, so details such as the doubled "&" in state 25 are part of the
  // expectation. Where a row has a `params` string, it is already in its final form: it is
  // appended to the query or sent as the body without encoding. In state 69 the number 1 for
  // `method` stands for POST and `uri` is put behind "/tk". States 12 and 13 have no module base:
  // 12 gives an empty URL and 13 uses the caller's `fileURL` as it is.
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
       "/user/api/core/getUserProfile?hwId=77&apiVer=1.0.0&velmarId=v1&selfVelmarId=0&authToken=", "GET", nullptr},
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
      {11, json::object(), "m2u",
       "/m2u/api/iphone/storePushToken?hwId=77&apiVer=1.0.1&uid=555&token=ab12cd34&language=en&sellId=1001&"
       "productId=2002",
       "GET", nullptr},
      {39, json::object(), "drm", "/drm/api/core/isAppUser", "POST", kSocialJson},
      {41, json::object(), "user", "/user/api/core/changeUserProfile", "POST", kSocialJson},
      {51, json::object(), "user", "/user/api/core/getZentariIds?hwId=77&apiVer=1.0.0", "POST", kSocialJson},
      {68, json::object(), "m2u", "/m2u/api/iphone/getMessageFromTemplate", "POST", kSocialJson},
      {76, json::object(), "m2u", "/m2u/api/iphone/getMessageFromTemplate", "POST", kSocialJson},
      {75, json::object(), "m2u", "/m2u/api/iphone/sendPushNotificationTemplateByUid", "POST", kSocialJson},
      {54, {{"application", "zentari"}, {"applicationUserId", "555"}}, "torrik",
       "/tk/users?application=zentari&applicationUserId=555", "GET", nullptr, tk},
      {55,
       {{"authMethod", "fb"}, {"authParams", "tok"}, {"application", "zentari"}, {"applicationUserId", "555"}},
       "torrik", "/tk/users", "POST", "application=zentari&applicationUserId=555&game=g7&",
       withTk({{"tk_auth_method", "fb"}, {"tk_auth_params", "tok"}})},
      {56, json::object(), "torrik", "/tk/userlist", "POST", "application=zentari&applicationUserIds=t-9,11,12&game=g7&",
       tk},
      {57, {{"torrikUserId", "t-9"}, {"authMethod", "fb"}, {"authParams", "tok"}, {"zentariUserId", "555"}}, "torrik",
       "/tk/users/t-9/token?game=g7&sellId=1001", "GET", nullptr,
       withTk({{"tk_auth_method", "fb"}, {"tk_auth_params", "tok"}, {"iphone_udid", qz}, {"zentari_uid", "555"}})},
      {58, json::object(), "torrik", "/tk/stats?game=g7&statTypeCode=score&count=25&rank=true&period=week", "GET",
       nullptr, tk},
      {59, json::object(), "torrik",
       "/tk/userlist/t-9,11,12/stats?game=g7&rank=true&statTypeCode=score&realTime=true&period=week", "GET", nullptr,
       tk},
      {60, json::object(), "torrik", "/tk/userlist", "POST", "application=zentari&game=g7&userIds=t-9,11,12&", tk},
      {61, json::object(), "torrik", "/tk/users/t-9/stats?game=g7&statTypeCode=score", "POST", kSocialJson, session},
      {65, json::object(), "torrik", "/tk/users/t-8/achievement?game=g7", "GET", nullptr, tk},
      {66, json::object(), "torrik", "/tk/users/t-9/achievement?game=g7&achievementTypeCode=ach1", "POST",
       kSocialJson, session},
      {67, json::object(), "torrik", "/tk/achievementtypes?game=g7", "GET", nullptr, tk},
      {69,
       {{"uri", "/users/t-9/stats?game=g7"}, {"method", 1}, {"bodyString", "{\"v\":1}"}, {"headers", {{"X-Trace", "7"}}}},
       "torrik", "/tk/users/t-9/stats?game=g7", "POST", "{\"v\":1}", withTk(session, {{"X-Trace", "7"}})},
      {70, {{"zentariIds", "555,556"}}, "torrik", "/tk/userlist", "POST",
       "game=g7&application=zentari&applicationUserIds=555,556&", tk},
      {73, json::object(), "torrik", "/tk/iplocation", "GET", nullptr, tk},
      {12, json::object(), "", "", "GET", nullptr},
      {13, {{"fileURL", "http://cdn.example/pack.zip"}, {"itemIdentifier", "pk-1"}}, "", "http://cdn.example/pack.zip",
       "GET", nullptr},
  };
  // The base URLs are switched before the rows run, since the builder reads them for each request.
  for (const char* env : {"dev", "int", "stage", "live"}) {
    InitModuleBaseURLs(env);
    for (const TableRow& row : rows) {
      SCOPED_TRACE(std::string(env) + " state " + std::to_string(row.state));
      // Set again for each row, so that the expected body does not depend on what an earlier build
      // did to the stored one.
      social().setPostParamsData(kSocialJson);
      // The request id is derived from the state, 43 for state 3, so a record that carries the
      // wrong id is noticed.
      const json r = build(row.state, row.params, 40 + row.state);
      ASSERT_TRUE(r.is_object());
      const std::string base = *row.module ? GetDefaultServerURL(env, row.module) : "";
      // An empty base would make the comparison below run on the tail alone, so a module name
      // without a URL stops the test here.
      ASSERT_TRUE(!*row.module || !base.empty());
      std::string tail = row.tail;
      // The tails of states 3 and 5 end in `qzdeviceid=` and are completed here; states 4 and 8
      // have an empty tail in the table and are replaced outright.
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
      // The common headers. The whole object is compared, so a header too many fails just like a
      // missing one.
      json expectedHeaders = {{"QZ-SELL-ID", "1001"},
                              {"QZM-USER-ID", "555"},
                              {"SDK-VERSION", "4.6.2"},
                              {"Content-Type", "application/json"},
                              {"Accept-Encoding", "gzip"}};
      expectedHeaders.update(row.headers);
      EXPECT_EQ(r["requestHeaders"], expectedHeaders);
      // Only the download in state 13 keeps the item's identifier in its record.
      EXPECT_EQ(r.contains("itemIdentifier"), row.state == 13);
      // Each build has to use up the parameters, or they would end up in the next request.
      EXPECT_TRUE(GetRequestParams().empty());
    }
  }
}

TEST_F(RequestTable, ValuesThatChangeTheQuery) {
  InitModuleBaseURLs("live");
  const std::string user = GetDefaultServerURL("live", "user");
  const std::string qz = GetQZDeviceId();
  // An empty `updatePriority` gives the same URL as the absent one in the table: both are sent as
  // false.
  EXPECT_EQ(build(4, {{"updatePriority", ""}})["url"],
            user + "/user/api/iphone/getAnonUid?hwId=77&apiVer=1.0.0&qzdeviceid=" + qz + "&updatePriority=false");
  EXPECT_EQ(build(4, {{"updatePriority", "true"}})["url"],
            user + "/user/api/iphone/getAnonUid?hwId=77&apiVer=1.0.0&qzdeviceid=" + qz + "&updatePriority=true");
  // The user id at a device-id change is sent only when it is a real one.
  userInfo().m_QZUIDAtNoUdidUpdate = "0";
  // "0" is treated as no user id and the parameter is left out, while "31" below is sent.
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
  // A sell id of 0 means unknown, so the `QZ-SELL-ID` header is left out rather than sent as 0.
  userInfo().m_iAppSellId = 0;
  const json director = build(8, json::object());
  // Compares the last five characters, the length of "&uid=", which shows that nothing follows the
  // equals sign.
  EXPECT_EQ(director["url"].get<std::string>().substr(director["url"].get<std::string>().size() - 5), "&uid=");
  EXPECT_FALSE(director["requestHeaders"].contains("QZ-SELL-ID"));
  EXPECT_FALSE(director["requestHeaders"].contains("QZM-USER-ID"));
  json banner = build(22, {{"type", 1}});
  EXPECT_NE(banner["url"].get<std::string>().find("&uid=(null)&"), std::string::npos);
  // Puts the built record itself through the queue's rewriting, which ties the placeholder written
  // by the builder to the one the queue looks for: `uid=(null)` must become `uid=777`.
  controller().requestsQ = {banner};
  userInfo().m_QZUID = "777";
  controller().replaceQZUIdInPendingRequests();
  EXPECT_NE(controller().requestsQ[0]["url"].get<std::string>().find("&uid=777&"), std::string::npos);
}

TEST_F(RequestTable, QueryValuesAreEncodedWhenTheQueryIsBuilt) {
  InitModuleBaseURLs("live");
  const std::string user = GetDefaultServerURL("live", "user");
  EXPECT_EQ(build(40, {{"velmarId", "a+b@x.com"}})["url"],
            user + "/user/api/core/getUserProfile?hwId=77&apiVer=1.0.0&velmarId=a%2Bb%40x.com&selfVelmarId=0&authToken=");
  // Each character with a meaning in a URL is replaced: blank by %20, "&" by %26, "=" by %3D, "#"
  // by %23 and "?" by %3F. An unencoded "#" would cut off the rest of the query.
  EXPECT_EQ(build(48, {{"uid", "tom & jerry=#?"}})["url"],
            user + "/user/api/core/getPostStoryPrivacySettings?hwId=77&apiVer=1.0.0&uid=tom%20%26%20jerry%3D%23%3F");
}

TEST_F(RequestTable, SignedInUserValuesAndPushToken) {
  InitModuleBaseURLs("live");
  const std::string user = GetDefaultServerURL("live", "user");
  const std::string m2u = GetDefaultServerURL("live", "m2u");
  const std::string message = "/m2u/api/core/getMessage?hwId=77&apiVer=1.0.1&uid=555&sellId=1001&language=en&type=2";
  // The baseline with nobody signed in: the flag is false, the own id is 0 and the token is empty.
  // The same two builds are repeated after the sign-in, so the differences come from the sign-in
  // alone.
  EXPECT_EQ(build(24, {{"type", 2}})["url"], m2u + message + "&excludeIds=&isKorvaMessage=false");
  EXPECT_EQ(build(40, {{"velmarId", "v1"}})["url"],
            user + "/user/api/core/getUserProfile?hwId=77&apiVer=1.0.0&velmarId=v1&selfVelmarId=0&authToken=");
  SocialUser self;
  self.velmarId = "1001";
  IdentityModuleInit();
  // The token is passed in raw and encoded only when the query is built, so "t/k=" arrives as
  // `t%2Fk%3D`. The user's `velmarId` becomes `selfVelmarId`.
  IdentityModuleSetSignedIn(self, "t/k=");
  EXPECT_EQ(build(24, {{"type", 2}})["url"], m2u + message + "&excludeIds=&isKorvaMessage=true");
  EXPECT_EQ(build(40, {{"velmarId", "v1"}})["url"],
            user + "/user/api/core/getUserProfile?hwId=77&apiVer=1.0.0&velmarId=v1&selfVelmarId=1001&authToken=t%2Fk%3D");
  // The result tells whether there was a user to sign out, so the second call returns false.
  EXPECT_TRUE(IdentityModuleLogout());
  EXPECT_FALSE(IdentityModuleLogout());
  EXPECT_FALSE(IdentityModuleIsLoggedIn());
  // Nobody signed in: the session's account id 0.
  EXPECT_EQ(IdentityModuleGetCurrentSocialUser().velmarId, "0");

  // The push token loses its blanks and brackets; a revoked user id is sent last.
  const std::string token =
      "/m2u/api/iphone/storePushToken?hwId=77&apiVer=1.0.1&uid=555&token=ab12cd34&language=en&sellId=1001&productId=2002";
  // `revokeId` is optional: the table's row for state 11 passes none and its URL ends after
  // `productId`.
  EXPECT_EQ(build(11, {{"revokeId", "31"}})["url"], m2u + token + "&revokeId=31");
  // With no token the request is still built and keeps an empty `token=` in its place.
  userInfo().m_DeviceToken.reset();
  EXPECT_NE(build(11, json::object())["url"].get<std::string>().find("&token=&language=en"), std::string::npos);
}

TEST_F(RequestTable, LeaderboardSessionValues) {
  InitModuleBaseURLs("live");
  const std::string tk = GetDefaultServerURL("live", "torrik");
  // Without a leaderboard session the custom request carries no session headers.
  json custom = build(69, {{"uri", "/iplocation"}, {"method", 2}, {"bodyString", "x=1"}});
  EXPECT_EQ(custom["url"], tk + "/tk/iplocation");
  EXPECT_EQ(custom["requestType"], "PUT");
  EXPECT_FALSE(custom.contains("postData"));
  EXPECT_FALSE(custom["requestHeaders"].contains("tk_session_key"));
  EXPECT_FALSE(custom["requestHeaders"].contains("tk_uid"));
  // Any other method value is a GET; the caller's headers replace the session's.
  signInLeaderboardUser();
  // Method 7 is no known value and falls back to GET. The caller's headers are applied after the
  // session's: `tk_session_key` becomes "mine", while `tk_uid`, which the caller did not give,
  // remains t-9.
  custom = build(69, {{"uri", "/iplocation"}, {"method", 7}, {"headers", {{"tk_session_key", "mine"}}}});
  EXPECT_EQ(custom["requestType"], "GET");
  EXPECT_EQ(custom["requestHeaders"]["tk_session_key"], "mine");
  EXPECT_EQ(custom["requestHeaders"]["tk_uid"], "t-9");
  // The row's own content type gives way to the common one.
  EXPECT_EQ(build(55, json::object())["requestHeaders"]["Content-Type"], "application/json");
  // Query values are encoded; the friends' ids keep their commas and the period tail stays a query tail.
  social().setCurrentStatType("a&b c");
  // The ids are encoded one by one, so "t 9,11" becomes `t%209,11`. Encoding the list as a whole
  // would turn the comma into %2C and make one id out of two.
  social().setFriendsList("t 9,11");
  EXPECT_EQ(build(59, json::object())["url"],
            tk + "/tk/userlist/t%209,11/stats?game=g7&rank=true&statTypeCode=a%26b%20c&realTime=true&period=week");
  EXPECT_EQ(build(54, {{"application", "z&z"}, {"applicationUserId", "1+2"}})["url"],
            tk + "/tk/users?application=z%26z&applicationUserId=1%2B2");

  // The post body: a dictionary becomes form text, an empty one or an absent text keeps it.
  Social_Info fresh;
  EXPECT_EQ(fresh.getParamsData(), "");
  // Numbers are written as text and each pair ends in "&", the last one too, giving "a=1&b=2&".
  fresh.setPostParams({{"a", "1"}, {"b", 2}});
  EXPECT_EQ(fresh.getParamsData(), "a=1&b=2&");
  fresh.setPostParams(json::object());
  fresh.setPostParamsData(std::nullopt);
  EXPECT_EQ(fresh.getParamsData(), "a=1&b=2&");
  // A text that is present replaces the form body completely; nothing is merged.
  fresh.setPostParamsData("{}");
  EXPECT_EQ(fresh.getParamsData(), "{}");
}

TEST_F(RequestTable, StatesWithoutARequestAndTheAchievementWithoutAUser) {
  std::vector<std::pair<int, int>> events;
  std::vector<json> data;
  // One delivery adds an entry to both vectors, so `events[i]` and `data[i]` belong together.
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
  // This test does not call `signInLeaderboardUser`, so there is no leaderboard user id to put
  // into the URL.
  EXPECT_TRUE(build(66, json::object(), 66).is_null());
  EXPECT_TRUE(log.contains("attempting to POST ACHIEVEMENT with torrikUserId==nil"));
  // The error must not arrive from inside the build, since the caller would then be called back
  // before its own call has returned.
  EXPECT_TRUE(events.empty());
  advanceMs(200);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (std::pair<int, int>{Event_AwardAchievementsError, 66}));
  EXPECT_EQ(data[0], MakeErrorDictionary(nullptr, nullptr, "-1006", nullptr, nullptr));
  // The error event does not release the id, so giving 66 back is left to the caller.
  EXPECT_EQ(controller().networkRequests.count("66"), 1u);
  // Posting a score likewise: no request to ".../users/(null)/stats".
  EXPECT_TRUE(build(61, json::object(), 61).is_null());
  // The second pass delivers the score's error alone; the size of 2 below also shows that the
  // first error was not sent twice.
  advanceMs(200);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (std::pair<int, int>{Event_PostScoreError, 61}));
  EXPECT_EQ(data[1], MakeErrorDictionary(nullptr, nullptr, "-1006", nullptr, nullptr));
  EXPECT_TRUE(controller().requestsQ.empty());
}

// Form bodies follow the same encoding rule as queries, but are put together from pairs that each
// end in "&". Only the values are encoded, so the separators between pairs keep their meaning.
TEST_F(RequestTable, FormBodyValuesAreEncoded) {
  // A value holding "&", "=" or "+" must not split into further pairs on the server.
  EXPECT_EQ(build(55, {{"application", "z&z"}, {"applicationUserId", "1+2=3"}})["postData"],
            "application=z%26z&applicationUserId=1%2B2%3D3&game=g7&");
  // As in the URL, the comma separates ids and stays, while the "&" inside the first id becomes
  // %26.
  social().setFriendsList("t&9,11");
  EXPECT_EQ(build(56, json::object())["postData"], "application=zentari&applicationUserIds=t%269,11&game=g7&");
  EXPECT_EQ(build(60, json::object())["postData"], "application=zentari&game=g7&userIds=t%269,11&");
  // State 70 takes its ids from the parameters and not from the friends list set above, with the
  // same treatment id by id.
  EXPECT_EQ(build(70, {{"zentariIds", "5&5,6"}})["postData"], "game=g7&application=zentari&applicationUserIds=5%265,6&");
}

}  // namespace
