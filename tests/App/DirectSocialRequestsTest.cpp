// The social requests the core builds itself, checked where they arrive: the fake
// server's method, path, query and body for each; push notifications, profile changes,
// one against several ids; the launch links (own game, other games, challenges) and the
// link handler's cases; the listener and UI entries.
#include <gtest/gtest.h>

#include <functional>

#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/DirectSocialRequests.h"
#include "App/FeedFunctions.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/ServerURLs.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "RecordingOverlayRoot.h"
#include "OnlineTestSupport.h"
#include "StoreUI/VXGController.h"
#include "fakeservices/CoreReplyRoutes.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using testsupport::FakeServer;

// Holds the characters +, &, = and #, which would split or cut a query if they went out unescaped.
// Escaped it reads a%2Bb%26c%3Dd%23e, the form that the expected links and queries below contain.
constexpr const char* kDirectTricky = "a+b&c=d#e";

// One delivery of an event to one listener. An event that reached two listeners would leave two
// records, so a check for a single record also covers delivery to the wrong place.
struct DirectSeen {
  int listener;
  int event;
  int requestId;
  json data;
};

// Runs a core with known ids against the fake server and records what its listeners hear. The
// timer is running once SetUp is done, so a test that wants to look at queued requests has to stop
// it first.
class DirectRequests : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    startKnownCore({"m2u", "user", "product", "drm", "torrik", "cipgl"});
    // These values return in the expected requests: 1001 as sellId, 2002 as productId, "fr" as
    // language, 1.2.3 in the common query prefix and as buildId, and "zibs" as the game in the
    // form text.
    userInfo().m_iAppSellId = 1001;
    userInfo().m_iAppProdId = 2002;
    userInfo().m_LangCode = "fr";
    userInfo().m_AppVersion = "1.2.3";
    userInfo().m_TorrikGameCode = "zibs";
    // Listeners 0 to 5 are all registered, so an event sent to the wrong one of them is recorded
    // and fails a check instead of getting lost.
    for (int l = 0; l <= 5; ++l) listenAs(l);
    controller().StartMTXTimer();
  }
  void listenAs(int l) {
    // The listener number is captured by value, because it is what tells the records apart. The
    // callback writes into this fixture, so it must not be called once the fixture is gone.
    RegisterEventListener([this, l](int e, int r, const json& d) { seen.push_back({l, e, r, d}); }, l);
  }
  void TearDown() override {
    // The hooks outlive a test body, while the lambdas and overlays given to them refer to its
    // local variables. They are cleared here so that nothing later calls into those, and before
    // the base class takes its own part down.
    SetExternalURLOpener(nullptr);
    SetExternalURLCanOpen(nullptr);
    SetKorvaUIMainViewController(nullptr);
    FakeServerCoreTest::TearDown();
  }
  // The request that the id's call sent, once the id has ended.
  FakeServer::Request sentFor(int id, const std::string& path) {
    // The count is taken after the call was made, so this relies on the request leaving on a later
    // timer pass. A call that sent its request at once would already be counted, and the wait
    // below would run out.
    const size_t before = server.requestCount(path);
    // Both conditions are needed: the request may have arrived while its id is still in use, and
    // an id may end without anything having been sent. A timeout is recorded as a failure but does
    // not stop the test, so the result can then be an older request or an empty one.
    EXPECT_TRUE(await([&] { return server.requestCount(path) > before && !IsRequestIdInUse(id); }, 60))
        << path;
    FakeServer::Request last;
    // Several rows use the same path, for example the three for getOwnedGamesById, so the last
    // match is the one that belongs to the current call.
    for (const auto& r : server.requests())
      if (r.path == path) last = r;
    return last;
  }
  // Returns the part after the first question mark as it was sent, without decoding, so that the
  // escaping itself can be compared. A target without a question mark gives an empty text.
  static std::string query(const FakeServer::Request& r) {
    const size_t q = r.target.find('?');
    return q == std::string::npos ? std::string() : r.target.substr(q + 1);
  }
  // Collects the events of one request in the order they arrived, whichever listener heard them.
  // The result is a copy and does not grow when more events come in.
  std::vector<DirectSeen> eventsOf(int id) const {
    std::vector<DirectSeen> out;
    for (const auto& s : seen)
      if (s.requestId == id) out.push_back(s);
    return out;
  }
  // Grows through the whole test unless the test clears it. Checks on its total size therefore
  // clear it first, while checks on a single request go through eventsOf.
  std::vector<DirectSeen> seen;
};

// Calls each function in the table once and compares the request that arrives. The id lists show a
// rule: one id goes out as a GET with the id in the query, while several ids, or none at all,
// become a POST with a JSON list.
TEST_F(DirectRequests, EachRequestReachesTheServerAsItsState) {
  IdentityModuleInit();
  // Some rows need a logged-in user: the id 1001 comes back as selfVelmarId, and the token set
  // next comes back as authToken.
  IdentityModuleSetLoggedIn(true, 1001);
  IdentityModuleSetAuthToken(std::string("tok"));
  struct Row {
    const char* name;
    std::function<int()> call;
    const char* method;
    const char* path;
    // Written without the prefix that all these requests share. For IsUidAnon the full query is
    // appVer=1.2.3&appLang=fr&hwId=77&apiVer=1.0.0&uid=U7; when this text is empty, the prefix
    // stands alone without a trailing &.
    std::string query;
    json body;  // a JSON body, a form text, or null for none
  };
  // The row lambdas capture these lists by reference, so they must be declared outside the table
  // and live as long as it does.
  const std::vector<std::string> one = {"12"}, two = {"12", "13"};
  // Texts with commas are not all treated alike. GetRegistrationMessages drops empty pieces and
  // escapes the others one by one, so the commas between them stay: ",,reg,a+b&c=d#e" becomes
  // reg,a%2Bb%26c%3Dd%23e. GetOptionalRegistrationFields passes "a,,b" on with its empty piece.
  const Row rows[] = {
      {"IsUidAnon", [] { return IsUidAnon(std::string("U7")); }, "GET", "/user/api/iphone/isUidAnon",
       "hwId=77&apiVer=1.0.0&uid=U7", nullptr},
      {"GetIPLocation", [] { return GetIPLocation(); }, "GET", "/cipgl/api/core/getGeolocationFromRequest",
       "hwId=77&apiVer=1.0.0", nullptr},
      {"GetGamesOwnedPrivate, one", [&] { return GetGamesOwnedPrivate(one); }, "GET",
       "/drm/api/core/getOwnedGamesById", "hwId=77&apiVer=1.0.0&uid=12", nullptr},
      {"GetGamesOwnedPrivate, several",
       [&] { return GetGamesOwnedPrivate(two); },
       "POST",
       "/drm/api/core/getOwnedGamesById",
       "",
       {{"clientApiVersion", "1.0.2"}, {"hwId", "77"}, {"uids", two}}},
      {"GetGamesOwnedPrivate, none",
       [] { return GetGamesOwnedPrivate({}); },
       "POST",
       "/drm/api/core/getOwnedGamesById",
       "",
       {{"clientApiVersion", "1.0.2"}, {"hwId", "77"}, {"uids", json::array()}}},
      {"GetGameInfoPrivate, one", [&] { return GetGameInfoPrivate({"4001"}); }, "GET",
       "/product/api/core/getGameInfo", "hwId=77&apiVer=1.0.1&sellId=4001&langCode=fr", nullptr},
      {"GetGameInfoPrivate, several",
       [] {
         // With two ids the sell ids and the language move from the query into the body. The
         // version moves too and changes: apiVer=1.0.1 in the query, but clientApiVersion 1.0.2 in
         // the body.
         return GetGameInfoPrivate({"4001", "4002"});
       },
       "POST",
       "/product/api/core/getGameInfo",
       "",
       {{"clientApiVersion", "1.0.2"}, {"hwId", "77"}, {"sellIds", {"4001", "4002"}}, {"langCode", "fr"}}},
      {"GetRegistrationMessages",
       [] { return GetRegistrationMessages(std::string(",,reg,") + kDirectTricky); }, "GET",
       "/m2u/api/core/getRegistrationMessages",
       "hwId=77&apiVer=1.0.1&sellId=1001&language=fr&type=reg,a%2Bb%26c%3Dd%23e", nullptr},
      {"GetRegistrationMessages, null", [] { return GetRegistrationMessages(std::nullopt); }, "GET",
       "/m2u/api/core/getRegistrationMessages",
       "hwId=77&apiVer=1.0.1&sellId=1001&language=fr&type=", nullptr},
      {"GetOptionalRegistrationFields", [] { return GetOptionalRegistrationFields(std::string("a,,b")); },
       "GET", "/m2u/api/core/getOptionalRegistrationFields",
       "hwId=77&apiVer=1.0.1&sellId=1001&language=fr&screenType=a,,b", nullptr},
      {"GetHalvexDisabledMessagePrivate", [] { return GetHalvexDisabledMessagePrivate(); }, "GET",
       "/m2u/api/core/getRegistrationMessages", "hwId=77&apiVer=1.0.1&sellId=1001&language=fr&type=13",
       nullptr},
      {"GetLogoMessagesPrivate", [] { return GetLogoMessagesPrivate(std::string(kDirectTricky)); }, "GET",
       "/m2u/api/core/getLogoMessages",
       "hwId=77&apiVer=1.0.1&sellId=1001&language=fr&messageType=a%2Bb%26c%3Dd%23e", nullptr},
      {"GetTorrikIdsPrivate",
       [] {
         // This service takes a form text instead of JSON. The ids are joined by commas, and the
         // text ends with an &, which is part of the exact comparison.
         return GetTorrikIdsPrivate({"U1", "U2"});
       },
       "POST", "/tk/userlist", "", "game=zibs&application=zentari&applicationUserIds=U1,U2&"},
      {"TorrikGetUser", [] { return TorrikGetUser(std::string("zentari"), std::string(kDirectTricky)); },
       "GET", "/tk/users", "application=zentari&applicationUserId=a%2Bb%26c%3Dd%23e", nullptr},
      {"IsAppUserPrivate",
       [&] { return IsAppUserPrivate(two); },
       "POST",
       "/drm/api/core/isAppUser",
       "",
       {{"clientApiVersion", "1.0.2"}, {"hwId", "77"}, {"productId", "2002"}, {"uids", two}}},
      {"GetUserProfilePrivate", [] { return GetUserProfilePrivate(std::string("4242")); }, "GET",
       "/user/api/core/getUserProfile", "hwId=77&apiVer=1.0.0&velmarId=4242&selfVelmarId=1001&authToken=tok",
       nullptr},
      {"GetPostStoryPrivacySettings", [] { return GetPostStoryPrivacySettings(); }, "GET",
       "/user/api/core/getPostStoryPrivacySettings", "hwId=77&apiVer=1.0.0&uid=U5", nullptr},
      {"ChangePostStoryPrivacySettings",
       [] {
         // The flags go out as the texts "1" and "0". The entries are ordered by label, so
         // halvex_news comes before halvex_score although it is given second.
         return ChangePostStoryPrivacySettings({{"halvex_score", true}, {"halvex_news", false}});
       },
       "POST",
       "/user/api/core/changePostStoryPrivacySettings",
       "hwId=77&apiVer=1.0.0",
       {{"userId", "U5"},
        {"feedsPrivacyData",
         {{{"categoryLabel", "halvex_news"}, {"status", "0"}},
          {{"categoryLabel", "halvex_score"}, {"status", "1"}}}}}},
      {"GetZentariIdsPrivate",
       [] { return GetZentariIdsPrivate({"4242"}); },
       "POST",
       "/user/api/core/getZentariIds",
       "hwId=77&apiVer=1.0.0",
       {{"clientApiVersion", "1.0.2"}, {"hwId", "77"}, {"velmarIds", {"4242"}}}},
      {"SetOwnedGamePrivate",
       [] { return SetOwnedGamePrivate(); },
       "POST",
       "/drm/api/core/setOwnedGame",
       "",
       {{"clientApiVersion", "1.0.2"},
        {"hwId", "77"},
        {"uid", "U5"},
        {"sellId", "1001"},
        {"buildId", "1.2.3"}}},
      {"InviteFacebookFriend",
       [] { return InviteFacebookFriend(std::string("fb9"), std::string("T1"), nullptr); },
       "POST",
       "/m2u/api/iphone/getMessageFromTemplate",
       "",
       {{"clientApiVersion", "1.0.2"},
        {"hwId", "77"},
        {"sellId", "1001"},
        {"templateTypeCode", "T1"},
        {"language", "fr"}}},
      {"SendPushNotification, nothing to fill",
       [] { return SendPushNotification(std::string("U9"), std::string("P1"), nullptr, nullptr); },
       "POST",
       "/m2u/api/iphone/sendPushNotificationTemplateByUid",
       "",
       {{"clientApiVersion", "1.0.2"},
        {"hwId", "77"},
        {"sellId", "1001"},
        {"productId", "2002"},
        {"uid", "U5"},
        {"language", "fr"},
        {"templateCode", "P1"},
        {"targetUserId", "U9"},
        {"authToken", "tok"},
        {"verificationCode", HexString("1001U5U9")},
        {"overrideValues", json::array()},
        {"customMessages", json::array()}}},
      {"SendPushNotification, filled",
       [] {
         // The two lists are built differently. An override keeps its name, as in "who", while a
         // custom message gets the prefix custom_ and has both name and value escaped: "k/1"
         // becomes custom_k%2F1. The verification code is made from the sell id, the own user id
         // and the target id joined without separators: 1001, U5 and U9 give "1001U5U9".
         return SendPushNotification(std::string("U9"), std::string("P1"), {{"who", "Mia"}},
                                     {{"k/1", std::string(kDirectTricky)}});
       },
       "POST",
       "/m2u/api/iphone/sendPushNotificationTemplateByUid",
       "",
       {{"clientApiVersion", "1.0.2"},
        {"hwId", "77"},
        {"sellId", "1001"},
        {"productId", "2002"},
        {"uid", "U5"},
        {"language", "fr"},
        {"templateCode", "P1"},
        {"targetUserId", "U9"},
        {"authToken", "tok"},
        {"verificationCode", HexString("1001U5U9")},
        {"overrideValues", {{{"name", "who"}, {"value", "Mia"}}}},
        {"customMessages", {{{"name", "custom_k%2F1"}, {"value", "a%2Bb%26c%3Dd%23e"}}}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int id = row.call();
    // Stops here on a negative id, since waiting for a request that was never accepted would only
    // use up the time limit.
    ASSERT_GE(id, 0);
    const FakeServer::Request r = sentFor(id, row.path);
    EXPECT_EQ(r.method, row.method);
    // The service requests all carry the application's version and language first.
    EXPECT_EQ(query(r), "appVer=1.2.3&appLang=fr" + (row.query.empty() ? "" : "&" + row.query));
    // The type of the expected body chooses the comparison: null wants an empty body, a text is
    // compared character by character, and JSON is compared after parsing, so that key order and
    // spacing do not matter.
    if (row.body.is_null()) {
      EXPECT_TRUE(r.body.empty()) << r.body;
    } else if (row.body.is_string()) {
      EXPECT_EQ(r.body, row.body.get<std::string>());
    } else {
      // Parsing runs with exceptions turned off. A body that is not JSON becomes a discarded
      // value, which equals none of the expected bodies, so the row fails with its text shown and
      // the loop goes on.
      EXPECT_EQ(json::parse(r.body, nullptr, false), row.body) << r.body;
    }
    // The server knows none of these paths (404): each call ended once.
    EXPECT_LE(eventsOf(id).size(), 1u);
  }
}

// Checks the way back: with canned replies in place, each call must end in exactly one event, the
// one that stands for its success.
TEST_F(DirectRequests, TheServicesTableAnswersEachRequestWithItsDoneEvent) {
  // The routes must be known to the server before the first call. Without them the requests would
  // get the 404 that the test above works with.
  ASSERT_TRUE(fakeservices::AddCoreReplyRoutes(server, ZIBS_APP_REPLIES_DIR));
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 1001);
  IdentityModuleSetAuthToken(std::string("tok"));
  const json none = nullptr;
  struct Row {
    const char* name;
    std::function<int()> call;
    // The event number that reports success. A push that the server accepts gives 89 here, while
    // one that is refused before sending gives 90 in the next test.
    int done;
  } rows[] = {
      {"GetUserFeedsPrivate",
       [] { return GetUserFeedsPrivate(std::string("12"), std::nullopt, true, 1, 10, 5.0); }, 43},
      {"PostStoryPrivate",
       [&] {
         return PostStoryPrivate(std::string("U9"), std::nullopt, std::nullopt, none, std::nullopt,
                                 std::nullopt, std::nullopt);
       },
       46},
      {"DeleteStoryPrivate", [] { return DeleteStoryPrivate(std::string("501")); }, 48},
      {"GetRegistrationMessages", [] { return GetRegistrationMessages(std::string("1")); }, 242},
      {"GetOptionalRegistrationFields", [] { return GetOptionalRegistrationFields(std::string("1")); }, 244},
      {"GetLogoMessagesPrivate", [] { return GetLogoMessagesPrivate(std::string("halvex_logo_dynamic")); },
       172},
      {"GetMessageTemplate", [&] { return GetMessageTemplate(std::string("T1"), none); }, 96},
      {"SendPushNotification",
       [&] { return SendPushNotification(std::string("U9"), std::nullopt, none, none); }, 89},
      {"IsAppUserPrivate", [] { return IsAppUserPrivate({"U1"}); }, 107},
      {"GetGamesOwnedPrivate",
       [] {
         return GetGamesOwnedPrivate({"U1", "U2"});
       },
       180},
      {"GetGameInfoPrivate", [] { return GetGameInfoPrivate({"4001"}); }, 182},
      {"SetOwnedGamePrivate", [] { return SetOwnedGamePrivate(); }, 254},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int id = row.call();
    // Waits for the event as well as for the id to be freed, so the check does not depend on which
    // of the two comes first.
    ASSERT_TRUE(await([&] { return !IsRequestIdInUse(id) && !eventsOf(id).empty(); }, 60));
    // The extra time gives a second, unwanted event the chance to arrive before the events are
    // counted.
    advanceMs(400);
    const auto events = eventsOf(id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, row.done) << events[0].data.dump();
  }
}

// A push without a target user and a story without its texts are answered by the core itself. The
// caller still gets an id and hears the answer later, just as it would for a request that went to
// the server.
TEST_F(DirectRequests, LocalAnswersComeOnceOnTheNextPassAndFreeTheirIds) {
  const int push = SendPushNotification(std::nullopt, std::string("P1"), nullptr, nullptr);
  const int story = PostStoryPrivate(std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
                                     std::nullopt, std::nullopt);
  // Nothing was queued for sending, which shows that both answers are made locally.
  EXPECT_TRUE(controller().requestsQ.empty());
  // The event must not come from within the call, because the caller does not know the id yet and
  // could not match the two.
  EXPECT_TRUE(eventsOf(push).empty());
  advanceMs(400);
  ASSERT_EQ(eventsOf(push).size(), 1u);
  EXPECT_EQ(eventsOf(push)[0].event, 90);
  ASSERT_EQ(eventsOf(story).size(), 1u);
  // The error code is a text inside the event's data, not a number.
  EXPECT_EQ(eventsOf(story)[0].data["errorCode"], "-2000");
  EXPECT_FALSE(IsRequestIdInUse(push));
  EXPECT_FALSE(IsRequestIdInUse(story));
}

// Sends three profile changes in turn and checks both the body and the cached user after each one.
// The rows share one cached record, so they build on each other and their order matters.
TEST_F(DirectRequests, AProfileChangeSendsOnlyWhatItHasAndUpdatesTheCachedUser) {
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 1001);
  IdentityModuleSetAuthToken(std::string("tok"));
  // Replaces the user id that the other tests send. The same "5005" then appears as uid in the
  // body and as the key under which the cached user is found.
  userInfo().m_QZUID = "5005";
  auto self = std::make_shared<SocialUser>();
  self->velmarId = "1001";
  self->qzmobileUserId = "5005";
  // The names live in the record's profile (a copy without one has none).
  auto names = std::make_shared<IdentityUserProfile>();
  names->first_name = "Mia";
  names->last_name = "Bos";
  self->setProfile(names);
  // The display name starts as a user name that differs from first and last name, so a change to
  // the real name can be seen.
  self->setDisplayname(std::string("mia77"));
  QZMTX_KORVAData::getInstance().updateBasicUserInfoWithSocialUsers({self});
  struct Row {
    const char* name;
    IdentityUserProfile profile;
    json body;
    std::string displayName;
  };
  // Left at its defaults, which are gender 2 and choice 0. Both mean that nothing was chosen, so
  // the body holds just the four common keys and the cached name stays "mia77".
  IdentityUserProfile plain;
  IdentityUserProfile real;
  real.last_name = "de Wit";
  // Gender 1 is sent as "female" and 0 as "male"; 0 is a real value here and must not be taken for
  // an empty field.
  real.gender = 1;
  // The choice is sent one lower than it is stored: 2 becomes displayNameSwitch "1", 1 becomes
  // "0", and 0 leaves the key out. With 2 the cached display name is built from the names: the
  // kept first name "Mia" and the new last name "de Wit".
  real.useRealnameAsDisplayname = 2;
  IdentityUserProfile male;
  male.gender = 0;
  male.mobileNumber = "0612";
  male.useRealnameAsDisplayname = 1;
  // The keys that each change carries. The rows copy this object and add to the copy what their
  // profile has set.
  const json base = {{"clientApiVersion", "1.0.2"}, {"hwId", "77"}, {"uid", "5005"}, {"authToken", "tok"}};
  const Row rows[] = {
      {"gender 2, choice 0: neither sent", plain, base, "mia77"},
      {"real name", real,
       [&] {
         json b = base;
         b["lastName"] = "de Wit";
         b["gender"] = "female";
         b["displayNameSwitch"] = "1";
         return b;
       }(),
       "Mia de Wit"},
      {"user name", male,
       [&] {
         // No last name is added in this row. The cached record still has the one from the row
         // before, and its display name is expected to stay as that row left it.
         json b = base;
         b["gender"] = "male";
         b["mobileNumber"] = "0612";
         b["displayNameSwitch"] = "0";
         return b;
       }(),
       "Mia de Wit"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int id = ChangeUserProfile(row.profile);
    const FakeServer::Request r = sentFor(id, "/user/api/core/changeUserProfile");
    EXPECT_EQ(json::parse(r.body, nullptr, false), row.body) << r.body;
    // Looks the user up again after each change, so the check sees what the cache hands out and
    // not just the local pointer.
    const auto cached = QZMTX_KORVAData::getInstance().getBasicUserInfoWithZentariIds({"5005"});
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0]->displayname(), row.displayName);
  }
}

// Follows links to other games through the two hooks, one that asks whether a link can be opened
// and one that opens it. Links meant for this game skip both and arrive as events.
TEST_F(DirectRequests, LaunchLinksOpenOtherGamesAndTellThisOneDirectly) {
  std::vector<std::string> opened;
  bool opens = false;
  // Records each link it is given, even when it answers that the link did not open. The variable
  // opens is captured by reference, so the test can change the answer between calls.
  SetExternalURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return opens;
  });
  std::vector<std::string> asked;
  // Accepts the link for 3003 and no other. A lookup with 4004 first and 3003 second therefore has
  // to ask twice before it succeeds, which makes the order visible.
  SetExternalURLCanOpen([&](const std::string& url) {
    asked.push_back(url);
    return url == "qz3003://";
  });
  // The tail that tells the opened game where the player came from: this game's product id, 2002,
  // and the name of the calling screen in escaped form.
  const std::string launch =
      "halvexLaunch=true&halvexLaunchSourceAppProdId=2002&halvexLaunchSourceUI=a%2Bb%26c%3Dd%23e";

  // Can open: ids below 1 are never asked about; the sell id first, then the product id.
  EXPECT_FALSE(CanOpenGame(3003, 0));
  // Both ids have to be at least 1. Although 3003 could be opened, a 0 beside it gives false
  // whichever place it is in, and without a question to the hook.
  EXPECT_FALSE(CanOpenGame(0, 3003));
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(CanOpenGame(4004, 3003));
  EXPECT_EQ(asked, (std::vector<std::string>{"qz4004://", "qz3003://"}));
  EXPECT_FALSE(CanOpenGame(4004, 5005));
  // One matching id is enough: 1001 matches as sell id and 2002 as product id, each next to a 9
  // that matches nothing.
  EXPECT_TRUE(IsCurrentGame(1001, 9));
  EXPECT_TRUE(IsCurrentGame(9, 2002));
  EXPECT_FALSE(IsCurrentGame(9, 9));

  // From the feed: the sell-id link, then the product-id link; a null extra query is left out.
  EXPECT_FALSE(LaunchGameFromFeed(4004, 5005, std::string(kDirectTricky), std::nullopt));
  EXPECT_EQ(opened, (std::vector<std::string>{"qz4004://?" + launch, "qz5005://?" + launch}));
  opened.clear();
  // From here the hook reports success, so the first link is also the last: the product-id link is
  // a fallback for a refused sell-id link.
  opens = true;
  EXPECT_TRUE(LaunchGameFromFeed(4004, 5005, std::string(kDirectTricky), std::string("x=1&y=2")));
  EXPECT_EQ(opened, (std::vector<std::string>{"qz4004://?" + launch + "&x=1&y=2"}));
  opened.clear();
  EXPECT_TRUE(LaunchOtherGame(4004, 5005, kDirectTricky));
  EXPECT_EQ(opened, (std::vector<std::string>{"qz4004://?" + launch}));

  // Challenges for this game: 142 at once, nothing opened; a negative id is this game's.
  opened.clear();
  // The checks below count all recorded events, so what came in earlier has to go first.
  seen.clear();
  EXPECT_TRUE(
      InitiateChallenge(std::string("U5"), std::string(kDirectTricky), -1, 5005, std::string(kDirectTricky)));
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(seen.size(), 1u);
  // The event is there without any advanceMs call, so it is delivered inside the function itself
  // and to listener 0.
  EXPECT_EQ(seen[0].listener, 0);
  EXPECT_EQ(seen[0].event, 142);
  EXPECT_EQ(seen[0].data,
            "qz1001://halvex/initiateChallenge/?targetUid=a%2Bb%26c%3Dd%23e&initiatorUid=U5&" + launch);
  // Another game that opens; one that does not: 143 with the product-id link.
  seen.clear();
  EXPECT_TRUE(
      InitiateChallenge(std::string("U5"), std::string("U9"), 4004, 5005, std::string(kDirectTricky)));
  // When the other game opens, the link is all that happens; an event is sent for this game or
  // after a failure.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(seen.empty());
  opens = false;
  opened.clear();
  InitiateChallenge(std::string("U5"), std::string("U9"), 4004, 5005, std::string(kDirectTricky));
  // Both links were tried and refused. The event then carries the second one, so the receiver
  // knows the last link that failed.
  EXPECT_EQ(opened.size(), 2u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, 143);
  EXPECT_EQ(seen[0].data, "qz5005://halvex/initiateChallenge/?targetUid=U9&initiatorUid=U5&" + launch);
  // Accepting: the caller's challenge query goes as given.
  seen.clear();
  AcceptChallenge(std::string("c=1&d=2"), 4004, 5005, std::string(kDirectTricky));
  ASSERT_EQ(seen.size(), 1u);
  // Accepting has its own pair of events: 145 when the other game cannot be opened and 144 when
  // the challenge is for this game.
  EXPECT_EQ(seen[0].event, 145);
  EXPECT_EQ(seen[0].data, "qz5005://c=1&d=2&" + launch);
  seen.clear();
  // The sell id 9 is foreign, but the product id 2002 is this game's own, and that alone makes the
  // challenge local. No link is opened for it.
  AcceptChallenge(std::string("c=1"), 9, 2002, std::string("feed"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, 144);
}

// Sends links of each kind through one handler, with and without an overlay, and checks the three
// places where a link can end up: an event for the game, calls on the overlay, or the external
// opener.
TEST_F(DirectRequests, TheLinkHandlerSendsOwnLinksToTheGameAndOverlayLinksToTheOverlay) {
  std::vector<std::string> opened;
  SetExternalURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  struct Row {
    const char* name;
    std::string link;
    bool overlay;
    std::optional<std::string> inGame;  // the event-56 data
    // For an in-game link the overlay is told to leave, so that the game can be seen. For an
    // overlay link it is opened, its logo is pressed and the screen is chosen, in that order.
    std::vector<std::string> overlayCalls;
    bool opens;
  } rows[] = {
      {"own link", "qz1001://options/", false, "/options/", {}, false},
      {"own link with the overlay", "qz1001://store/7", true, "/store/7", {"exitAndGoToGamePlay"}, false},
      {"overlay link without the overlay", "qzhalvex://friends", false, std::nullopt, {}, true},
      {"overlay link",
       "qzhalvex://friends",
       true,
       std::nullopt,
       {"setShowUIFullExpand:1", "korvaLogoPressed", "landOnKORVAScreen:qzhalvex://friends"},
       false},
      {"other link", "http://127.0.0.1/x", true, std::nullopt, {}, true},
      {"bare path", "/help/", false, "/help/", {}, false},
      {"bare path with the overlay", "/help/", true, "/help/", {"exitAndGoToGamePlay"}, false},
      {"empty", "", true, std::nullopt, {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingOverlayRoot overlay;
    // Each row gets a fresh overlay, so its list of calls starts empty. The pointer has to be set
    // again in each round, because the previous object ended with its row.
    SetKorvaUIMainViewController(row.overlay ? &overlay : nullptr);
    seen.clear();
    opened.clear();
    // The handler answers true for each row, even for an empty link that leads to no event, no
    // overlay call and no opened link.
    EXPECT_TRUE(HandleLaunchURL(row.link));
    if (row.inGame) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].event, Event_HandleInGameURL);
      // Events made from a link belong to no request and carry the id 0.
      EXPECT_EQ(seen[0].requestId, 0);
      EXPECT_EQ(seen[0].data, *row.inGame);
    } else {
      EXPECT_TRUE(seen.empty());
    }
    EXPECT_EQ(overlay.calls(), row.overlayCalls);
    EXPECT_EQ(opened.size(), row.opens ? 1u : 0u);
  }
  // The last row's overlay no longer exists after the loop, so the pointer must be cleared before
  // the next calls could use it. Both functions also answer true when there is no overlay.
  SetKorvaUIMainViewController(nullptr);
  EXPECT_TRUE(ExitToGamePlay());
  EXPECT_TRUE(HideHalvexUI());
  // With an overlay both close it; hiding also takes the logo away.
  RecordingOverlayRoot overlay;
  SetKorvaUIMainViewController(&overlay);
  EXPECT_TRUE(ExitToGamePlay());
  EXPECT_EQ(overlay.calls(), std::vector<std::string>{"exitAndGoToGamePlay"});
  EXPECT_TRUE(HideHalvexUI());
  // The recorded calls add up: the first entry is from ExitToGamePlay, and the last two are what
  // hiding does, leaving first and then removing the logo.
  EXPECT_EQ(overlay.calls(), (std::vector<std::string>{"exitAndGoToGamePlay", "exitAndGoToGamePlay", "hideKorvaLogo"}));
  SetKorvaUIMainViewController(nullptr);
}

// Covers two entries that hand over to another component: the gallery, whose calls are recorded,
// and the Facebook login, which needs an application id before it can begin.
TEST_F(DirectRequests, TheGalleryOpensUnderItsIdAndTheFacebookLoginWaitsForTheDirector) {
  ResetVXGForTesting();
  userInfo().m_iVXGId = 6;
  const int gallery = ShowMoreGames(std::string("menu"));
  ASSERT_EQ(VXGCalls().size(), 1u);
  EXPECT_EQ(VXGCalls()[0].name, "VXGEnter");
  // The arguments are compared by position: the request id, the hardware id, the product id, the
  // sell id, the language, the version, the gallery's own id and the text that the caller gave.
  // Product id comes before sell id here, which is easy to swap.
  EXPECT_EQ(VXGCalls()[0].args, (std::vector<std::string>{std::to_string(gallery), "77", "2002", "1001", "fr",
                                                          "1.2.3", "6", "menu"}));
  EXPECT_TRUE(IsGalleryOpen());
  EXPECT_TRUE(static_cast<bool>(VXGGetClientCallback()));
  ResetVXGForTesting();

  // No application id yet: the login waits, and one director request is queued (after
  // what the gallery's opening posted).
  controller().StopMTXTimer();
  userInfo().m_FacebookAppId.reset();
  // The size is taken as a starting point, because the queue need not be empty at this moment. The
  // timer has been stopped, so what is queued stays there to be looked at.
  const size_t queued = controller().requestsQ.size();
  const int login = FacebookLogin();
  EXPECT_TRUE(IsFacebookLoginPending());
  EXPECT_EQ(GetSocialInfo()->fbLoginRequestId(), login);
  ASSERT_EQ(controller().requestsQ.size(), queued + 1);
  EXPECT_EQ(RecordInt(controller().requestsQ.back(), "currState"), 8);
  // A second login while the first one waits must not queue the director request again.
  FacebookLogin();
  EXPECT_EQ(controller().requestsQ.size(), queued + 1);
  // With the id known, the agent is made and asked to sign in.
  SetFacebookLoginPending(false);
  userInfo().m_FacebookAppId = "fb-app";
  // The agent is made by the login itself, with the application id known at that time, so the id
  // has to be set before this call.
  FacebookLogin();
  ASSERT_NE(GetSocialInfo()->mFacebookAgent, nullptr);
  EXPECT_EQ(GetSocialInfo()->mFacebookAgent->appId(), "fb-app");
  EXPECT_EQ(GetSocialInfo()->mFacebookAgent->loginsStarted(), 1);
  // One login was started but none has finished, so the game does not count as connected yet.
  EXPECT_FALSE(IsFacebookConnected());
}

// A login that cannot start still ends under its own id, once, with 69: without a social
// session, and when the director request that was to bring the application id fails.
TEST_F(DirectRequests, AFacebookLoginThatCannotStartEndsUnderItsIdWithSixtyNine) {
  // The timer must stand still until the failing reply is in place; otherwise the director request
  // could leave before its address has been read from the queue.
  controller().StopMTXTimer();
  userInfo().m_FacebookAppId.reset();
  // Points the director at the fake server. The queued address then begins with the server's own
  // base address, which the code below cuts off.
  SetModuleBaseURL("director", server.baseUrl());
  const int login = FacebookLoginForListener(2);
  ASSERT_TRUE(IsFacebookLoginPending());
  ASSERT_FALSE(controller().requestsQ.empty());
  const std::string url = controller().requestsQ.back()["url"];
  const size_t start = server.baseUrl().size();
  FakeServer::Reply down;
  down.status = 500;
  down.body = "down";
  // The server is given the plain path, so the base address is removed in front and the query
  // behind: with the base B, the address B/a/b?x=1 becomes /a/b. An address without a question
  // mark is kept to its end.
  server.reply(url.substr(start, url.find('?') == std::string::npos ? std::string::npos : url.find('?') - start),
               down);
  controller().StartMTXTimer();
  EXPECT_TRUE(await([&] { return !IsRequestIdInUse(login); }, 60));
  // Gives a second event for the same login time to arrive, since the check at the end wants
  // exactly one.
  advanceMs(400);
  // Not left waiting: the next good director reply would start a login nobody asked for.
  EXPECT_FALSE(IsFacebookLoginPending());

  // The failed director leaves a minute in which every call hears 57 instead.
  userInfo().m_iHWID = 77;
  SetDirectorLookupFailed(false);
  // With the social information removed, the next login fails for the other reason, before any
  // question about the application id matters.
  DestroySocialInfo();
  const int alone = FacebookLoginForListener(3);
  EXPECT_TRUE(await([&] { return !IsRequestIdInUse(alone); }, 10));
  advanceMs(400);
  // Both failures must look the same to their callers, so one set of checks runs over both. The
  // second value of each pair is the listener that the login was started for.
  for (auto [id, listener] : {std::pair{login, 2}, std::pair{alone, 3}}) {
    SCOPED_TRACE(listener);
    const auto events = eventsOf(id);
    // This check does not stop the test, and the line after it skips to the next pair. The second
    // login is thus still checked when the first one fails, without reading an event that is not
    // there.
    EXPECT_EQ(events.size(), 1u);
    if (events.size() != 1) continue;
    EXPECT_EQ(events[0].event, Event_FBLoginError);
    EXPECT_EQ(events[0].listener, listener);
    // The key is looked for before it is read, because reading a missing key from constant JSON is
    // not allowed.
    EXPECT_TRUE(events[0].data.contains("errorCode") && events[0].data["errorCode"] == "-1003")
        << events[0].data.dump();
  }
}

// Each screen entry takes a listener number beside the usual arguments and must tie its request id
// to that listener. The test sends an event of its own under the returned id and looks at who
// hears it.
TEST_F(DirectRequests, TheScreensEntriesMapTheirIdsAndHandTheAnswersOn) {
  // With the timer stopped no queued request is sent or answered, so the event that is checked is
  // the one sent by the test.
  controller().StopMTXTimer();
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 1001);
  IdentityModuleSetAuthToken(std::string("tok"));
  const SocialText t("4242");
  const SocialIdList ids = std::vector<std::string>{"1"};
  const json none = nullptr;
  struct Entry {
    const char* name;
    std::function<int(int)> call;
  };
  // The lambdas bring entries with different arguments to one form: a listener number in, a
  // request id out. Those that use the shared values t, ids and none capture them by reference.
  const Entry entries[] = {
      {"GetNewItems", [](int l) { return GetNewItemsForListener(false, l); }},
      {"GetAllItems", [](int l) { return GetAllItemsForListener(false, l); }},
      {"GetItemsInCategory", [](int l) { return GetItemsInCategoryForListener(std::string("3"), false, l); }},
      {"FlushTrackingEvents", [](int l) { return FlushTrackingEventsForListener(l); }},
      {"GetBanner", [](int l) { return GetBannerForListener(1, l); }},
      {"GetThumbs", [](int l) { return GetThumbsForListener(1, l); }},
      {"GetTickers", [](int l) { return GetTickersForListener(1, 5, l); }},
      {"GetCategories", [](int l) { return GetCategoriesForListener(l); }},
      {"PurchaseItem", [](int l) { return PurchaseItemForListener(8, l); }},
      {"RestoreItems", [](int l) { return RestoreItemsForListener(l); }},
      {"GetDownloadItemUrl", [](int l) { return GetDownloadItemUrlForListener(8, l); }},
      {"GetAvatarsByUserIds", [&](int l) { return GetAvatarsByUserIdsForListener(ids, l); }},
      {"InviteFriend", [&](int l) { return InviteFriendForListener(t, 1, t, none, none, l); }},
      {"InviteFacebookFriend", [&](int l) { return InviteFacebookFriendForListener(t, t, none, l); }},
      {"FacebookLogin", [](int l) { return FacebookLoginForListener(l); }},
      {"SearchUser", [&](int l) { return SearchUserForListener(t, 1, l); }},
      {"SearchUsersByEmail", [](int l) { return SearchUsersByEmailForListener({"m@x.nl"}, l); }},
      {"AuthenticateManual", [&](int l) { return AuthenticateManualForListener(t, t, l); }},
      {"AuthenticateVelmarOnly", [&](int l) { return AuthenticateVelmarOnlyForListener(t, t, t, l); }},
      {"RegisterKorvaUser",
       [&](int l) { return RegisterKorvaUserForListener(t, t, t, t, t, t, true, true, l); }},
      {"ForgotPassword", [&](int l) { return ForgotPasswordForListener(t, l); }},
      {"AnonymousLogin", [](int l) { return AnonymousLoginForListener(true, false, l); }},
      {"ChangePassword", [&](int l) { return ChangePasswordForListener(t, l); }},
      {"GetOptionalRegistrationFields",
       [&](int l) { return GetOptionalRegistrationFieldsForListener(t, l); }},
      {"GetRegisteredUsersByEmail",
       [](int l) { return GetRegisteredUsersByEmailForListener({"m@x.nl"}, l); }},
      {"GetRegistrationMessages", [&](int l) { return GetRegistrationMessagesForListener(t, l); }},
      {"IsUsernameAvailable", [&](int l) { return IsUsernameAvailableForListener(t, l); }},
      {"GetDocument", [&](int l) { return GetDocumentForListener(t, l); }},
      {"GetMessageTemplate", [&](int l) { return GetMessageTemplateForListener(t, none, l); }},
      {"ReportUser", [&](int l) { return ReportUserForListener(t, 1, t, l); }},
      {"GetUserProfile", [&](int l) { return GetUserProfileForListener(t, l); }},
      {"GetProfilePrivacy", [](int l) { return GetProfilePrivacyForListener(l); }},
      {"SetProfilePrivacy", [](int l) { return SetProfilePrivacyForListener(1, l); }},
      {"GetUserFeeds", [&](int l) { return GetUserFeedsForListener(t, t, true, 1, 10, std::nullopt, l); }},
      {"GetChallenges", [&](int l) { return GetChallengesForListener(t, true, 1, 10, std::nullopt, l); }},
      {"GetLogoMessages", [&](int l) { return GetLogoMessagesForListener(t, none, l); }},
      {"GetLogoMessagesWithGameTokens",
       [&](int l) { return GetLogoMessagesWithGameTokensForListener(none, l); }},
      {"ChangeUserProfile", [](int l) { return ChangeUserProfileForListener(IdentityUserProfile(), l); }},
      {"GetFriendList", [](int l) { return GetFriendListForListener(true, l); }},
      {"BlockUser", [&](int l) { return BlockUserForListener(t, l); }},
      {"ShowMoreGames", [&](int l) { return ShowMoreGamesForListener(t, l); }},
      {"GetReceivedInvites", [](int l) { return GetReceivedInvitesForListener(l); }},
      {"GetSentInvites", [](int l) { return GetSentInvitesForListener(l); }},
      {"IsAppUser", [&](int l) { return IsAppUserForListener(ids, l); }},
      {"GetGamesOwned", [&](int l) { return GetGamesOwnedForListener(ids, l); }},
      {"GetGameInfo", [&](int l) { return GetGameInfoForListener(ids, l); }},
      {"GetDefaultAvatarGallery", [](int l) { return GetDefaultAvatarGalleryForListener(l); }},
      {"GetDiscoverableByFacebookStatus",
       [](int l) { return GetDiscoverableByFacebookStatusForListener(l); }},
      {"ChangeDiscoverableByEmail", [](int l) { return ChangeDiscoverableByEmailForListener(1, l); }},
      {"ChangeEmailVisibility", [](int l) { return ChangeEmailVisibilityForListener(1, l); }},
      {"GetEmailOptInStatus", [](int l) { return GetEmailOptInStatusForListener(l); }},
      {"ChangeDiscoverableByFacebookStatus",
       [](int l) { return ChangeDiscoverableByFacebookStatusForListener(1, l); }},
      {"SetUserAvatar", [](int l) { return SetUserAvatarForListener(3, l); }},
      {"DeleteFriend", [&](int l) { return DeleteFriendForListener(t, l); }},
      {"AcceptInvite", [&](int l) { return AcceptInviteForListener(t, t, none, none, l); }},
      {"DeclineInvite", [&](int l) { return DeclineInviteForListener(t, l); }},
      {"SendChallenge", [&](int l) { return SendChallengeForListener(t, t, t, none, none, l); }},
      {"DeleteStory", [&](int l) { return DeleteStoryForListener(t, l); }},
      {"GetAvailableUsername", [&](int l) { return GetAvailableUsernameForListener(t, l); }},
      {"ChangePostStoryPrivacySettings",
       [&](int l) { return ChangePostStoryPrivacySettingsForListener(none, l); }},
      {"GetPostStoryPrivacySettings", [](int l) { return GetPostStoryPrivacySettingsForListener(l); }},
      {"GetIPLocation", [](int l) { return GetIPLocationForListener(l); }},
      {"GetHalvexDisabledMessage", [](int l) { return GetHalvexDisabledMessageForListener(l); }},
      {"GetBlockedStatus", [&](int l) { return GetBlockedStatusForListener(t, l); }},
      {"GetFriendListWithRequestInfo",
       [](int l) { return GetFriendListWithRequestInfoForListener(SocialUserInfoRequest(), false, l); }},
  };
  int listener = 1;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // Runs through 2, 3, 4, 1 and then 2 again, so neighbouring entries never share a listener. An
    // entry that forgot its own mapping could not pass with the number of the one before it.
    listener = listener % 4 + 1;
    const int id = e.call(listener);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(IsRequestMapped(id));
    // The call itself may already have sent events. They are dropped here, so that the count of
    // one below belongs to the event that follows.
    seen.clear();
    // The listener is not named here: it has to be found through the request id, which is the
    // mapping under test. The number 9999 is simply passed along.
    SendEventToListener(9999, id, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].listener, listener);
    // An opened gallery listens as 3 itself: close it and listen again.
    if (std::string(e.name) == "ShowMoreGames") {
      ResetVXGForTesting();
      // Without this, a later entry that gets listener 3 would send its event to nobody the test
      // can see.
      listenAs(3);
    }
  }

  // The UI entries answer what their functions answer.
  SetExternalURLCanOpen([](const std::string& url) { return url == "qz4004://"; });
  // The table is keyed by language, and "fr" is the language that SetUp gave the user, so this is
  // the name that comes back.
  SetGameNameTable({{"fr", "Zibs"}});
  QZMTX_KORVAData::getInstance().setChallengesFeedsBadgeCounter(3);
  EXPECT_EQ(GetChallengesBadgeCounterForUI(), 3);
  SetChallengesBadgeCounterForUI(5);
  // The value set through the UI entry is read with the plain function, which shows that both work
  // on one counter.
  EXPECT_EQ(GetChallengesBadgeCounter(), 5);
  EXPECT_EQ(GetFriendsBadgeCounterForUI(), GetFriendsBadgeCounter());
  ResetNewsInvitesBadgeCountForUI();
  EXPECT_EQ(GetFriendsBadgeCounterForUI(), GetFriendsBadgeCounter());
  EXPECT_EQ(CanOpenGameForUI(4004, 5005), true);
  // The sell id 0 is below the lowest valid id, so the answer is false without asking the hook.
  EXPECT_EQ(CanOpenGameForUI(0, 5005), false);
  EXPECT_EQ(IsCurrentGameForUI(1001, 0), true);
  EXPECT_EQ(IsCurrentGameForUI(9, 9), false);
  EXPECT_EQ(GetGameNameForUI(), std::optional<std::string>("Zibs"));
  // A negative id and missing ids are answered with no value, not with an empty record.
  EXPECT_EQ(GetCachedGameInfoForUI(-1), std::nullopt);
  EXPECT_EQ(GetCachedUserByZentariIdForUI(std::nullopt), std::nullopt);
  EXPECT_EQ(GetCachedUserByVelmarIdForUI(std::nullopt), std::nullopt);
  EXPECT_TRUE(ExitToGamePlayForUI());
  EXPECT_FALSE(IsFacebookConnectedForUI());
  EXPECT_EQ(IsLoginInProgressForUI(), IsLoginInProgress());
  EXPECT_EQ(GetDeviceModelForUI(), GetDeviceModel());
  EXPECT_EQ(IsIdentityServiceLoggedInForUI(), IsIdentityServiceLoggedIn());
  EXPECT_EQ(CheckNetworkAvailableForUI(), CheckNetworkAvailable());
  EXPECT_EQ(GetCurrentSocialUserForUI().velmarId, GetCurrentSocialUser().velmarId);
  UpdateLastGlobalLogoMessageIdForUI();
  seen.clear();
  // Both calls name this game by its sell id, so their events arrive at once and in the order of
  // the calls: 142 for the challenge and 144 for the acceptance.
  EXPECT_TRUE(InitiateChallengeForUI(std::string("U5"), std::string("U9"), 1001, 0, std::string("ui")));
  EXPECT_TRUE(AcceptChallengeForUI(std::string("c=1"), 1001, 0, std::string("ui")));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].event, 142);
  EXPECT_EQ(seen[1].event, 144);
  EXPECT_FALSE(LaunchGameFromFeedForUI(4004, 5005, std::string("ui"), std::nullopt));
  int ready = 0;
  const int delegate = 0;
  // The address of delegate is the key that ties the cancel to this fetch; its value plays no
  // part. The callback refers to the local counter, so the fetch has to be cancelled before the
  // test body ends.
  FetchPictureImageForUI("http://127.0.0.1:1/p.jpg", &delegate, [&](const PictureInfo&) { ++ready; });
  CancelPictureImageFetchForUI(&delegate);
  // The name table is not part of this fixture, so it is emptied by hand to keep the name out of
  // later tests.
  SetGameNameTable({});
}

}  // namespace
