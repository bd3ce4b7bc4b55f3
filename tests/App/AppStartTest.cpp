#include <gtest/gtest.h>

#include "App/ChainedRequests/CRAppStart.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreNetwork.h"
#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"
#include "host/net/UrlConnection.h"
#include "support/TestSupport.h"
#include "support/FakeServer.h"

namespace {
using nlohmann::json;
using testsupport::FakeServer;

constexpr const char* kDirector = "/director/api/iphone/getDirectionByBundle";
constexpr const char* kSwitches = "/director/api/core/getSwitchesBasedOnSellId";
constexpr const char* kValidate = "/user/api/iphone/validateDeviceID";
constexpr const char* kDeviceId = "/user/api/iphone/getDeviceID";
constexpr const char* kLatestUid = "/user/api/iphone/getLatestUid";

using onlinetest::JsonReply;

class AppStart : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    // The director's reply sends every later request to the fake server too.
    const json serverData = json::array({{{"key", "zentari.user"}, {"value", server.baseUrl()}},
                                         {{"key", "zentari.m2u"}, {"value", server.baseUrl()}}});
    directorReply = {
        {"resultCode", 0}, {"hwId", 77}, {"sellId", 1001}, {"productId", 2002}, {"serverData", serverData}};
    server.route(kDirector, [this](const FakeServer::Request&) {
      return JsonReply(directorFails-- > 0 ? json{{"resultCode", -70002}} : directorReply);
    });
    server.reply(kSwitches, JsonReply({{"resultCode", 0}}));
    server.route(kValidate, [this](const FakeServer::Request&) { return JsonReply(validateReply); });
    server.reply(kDeviceId, JsonReply({{"resultCode", 0}, {"deviceId", "DEV9"}}));
    server.reply(kLatestUid,
                 JsonReply({{"resultCode", 0}, {"uid", "U5"}, {"isAnon", false}, {"byPass", false}}));
    server.reply("/m2u/api/core/getBanner", JsonReply({{"resultCode", 0}}));
    RegisterGameListener([this](int e, int r, const json& d) { events.push_back({e, r, d}); });
  }
  // Starts the core with its start-up refresh, talking to the fake server.
  void start() {
    CoreController& c = startCore(true);
    for (const char* m : {"director", "user", "m2u"}) SetModuleBaseURL(m, server.baseUrl());
    c.mFreeSpace = 1u << 30;
    c.StartMTXTimer();
  }
  bool refreshDone() { return CRAppStart::getAppStartInstanceCount() == 0; }
  std::vector<std::string> paths() const {
    std::vector<std::string> v;
    for (const auto& r : server.requests()) v.push_back(r.path);
    return v;
  }
  int count(int event) const {
    int n = 0;
    for (const auto& e : events) n += e.event == event;
    return n;
  }

  struct Seen {
    int event;
    int requestId;
    json data;
  };
  json directorReply;
  int directorFails = 0;
  json validateReply = {{"resultCode", 0}};
  std::vector<Seen> events;
};

TEST_F(AppStart, FetchesDirectorySwitchesDeviceIdAndUserIdInOrder) {
  start();
  ASSERT_FALSE(CRAppStart::isPauseRequestQueuePhaseFinished());
  ASSERT_TRUE(await([&] { return refreshDone(); }));
  EXPECT_EQ(paths(), (std::vector<std::string>{kDirector, kSwitches, kDeviceId, kLatestUid, kDirector}));
  EXPECT_EQ(userInfo().m_iHWID, 77);
  EXPECT_EQ(userInfo().m_QZUID, "U5");
  EXPECT_EQ(LoadCachedQZDeviceId(), "DEV9");
  EXPECT_EQ(GetModuleBaseURL("user"), server.baseUrl());
  // The refresh reports nothing; the director's own events go to the game.
  EXPECT_EQ(count(58), 2);
  EXPECT_EQ(count(59), 2);
  for (const auto& e : events) EXPECT_TRUE(e.event == 58 || e.event == 59) << e.event;
  EXPECT_TRUE(CRAppStart::isPauseRequestQueuePhaseFinished());
  EXPECT_EQ(CRAppStart::getPendingRequestId(), -1);
  EXPECT_TRUE(controller().networkRequests.empty());  // every id, the refresh's too, is free again
}

// The director's reply names the services' addresses; one beyond the loopback interface
// is never contacted, whatever the reply says: the user service's calls stay unsent.
TEST_F(AppStart, ModuleAddressesBeyondLoopbackFromTheDirectorAreNotContacted) {
  directorReply["serverData"] = json::array({{{"key", "zentari.user"}, {"value", "http://192.0.2.10:8080"}},
                                             {{"key", "zentari.m2u"}, {"value", server.baseUrl()}}});
  host::net::resetNetworkActivity();
  testsupport::LogCapture log;
  start();
  await([&] { return refreshDone(); }, 10);
  EXPECT_EQ(GetModuleBaseURL("user"), "http://192.0.2.10:8080");
  EXPECT_TRUE(log.contains("\"192.0.2.10\" is not on the loopback interface; not contacted")) << log.joined();
  const auto activity = host::net::networkActivity();
  ASSERT_FALSE(activity.connects.empty());
  for (const std::string& connect : activity.connects) EXPECT_EQ(connect.rfind("127.0.0.1:", 0), 0u) << connect;
}

TEST_F(AppStart, ACachedDeviceIdIsValidatedAndARefusedOneIsReplaced) {
  struct Case {
    int code;
    std::vector<std::string> calls;
    const char* cachedAfter;
  } cases[] = {
      {0, {kDirector, kSwitches, kValidate, kLatestUid, kDirector}, "OLD1"},
      {-20094, {kDirector, kSwitches, kValidate, kDeviceId, kLatestUid, kDirector}, "DEV9"},
      {-20093, {kDirector, kSwitches, kValidate, kDeviceId, kLatestUid, kDirector}, "DEV9"},
      // Any other error: the validation is tried once more, then the refresh gives up.
      {-5, {kDirector, kSwitches, kValidate, kValidate}, "OLD1"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    ResetOnlineCoreForTesting();
    SetUp();
    validateReply = {{"resultCode", k.code}};
    CheckMTXUserInfo();
    {
      // The cached id, as an earlier run left it.
      CoreController scratch;
      scratch.storeQZDeviceId(std::string("OLD1"));
    }
    const size_t before = server.requests().size();
    start();
    ASSERT_TRUE(await([&] { return refreshDone(); }));
    std::vector<std::string> calls;
    for (size_t i = before; i < server.requests().size(); ++i) calls.push_back(server.requests()[i].path);
    EXPECT_EQ(calls, k.calls);
    EXPECT_EQ(LoadCachedQZDeviceId(), k.cachedAfter);
  }
}

TEST_F(AppStart, RequestsNeedingTheDeviceIdGoOutAfterItCarryingIt) {
  start();
  // A user-id request of the game, queued while the refresh asks for the directory.
  ASSERT_TRUE(await([&] { return controller().isHWIDReqInQ(); }, 5));
  const int id = GetLatestUid();
  ASSERT_TRUE(await([&] { return refreshDone(); }));
  ASSERT_TRUE(await([&] { return count(Event_GetLatestQZMobileIdDone) == 1; }));
  EXPECT_EQ(events.back().requestId, id);
  // The game's request went out after the device id, carrying it; the refresh found a
  // user-id request queued and asked for none of its own.
  EXPECT_EQ(paths(), (std::vector<std::string>{kDirector, kSwitches, kDeviceId, kLatestUid}));
  const auto requests = server.requests();
  EXPECT_NE(requests.back().target.find("qzdeviceid=DEV9"), std::string::npos) << requests.back().target;
}

TEST_F(AppStart, AFailedDirectoryAnswersNewRequestsWithServerUnavailableForSixtySeconds) {
  directorFails = 1;
  start();
  ASSERT_TRUE(await([&] { return refreshDone(); }));
  EXPECT_EQ(paths(), (std::vector<std::string>{kDirector}));
  EXPECT_EQ(userInfo().m_iHWID, -1);
  EXPECT_TRUE(CRAppStart::isPauseRequestQueuePhaseFinished());  // the held queue is released

  // Within the minute: a new request and a new workflow get 57 without a request.
  events.clear();
  auto ask = [&] {
    const int id = controller().getNextRequestId();
    controller().addState(22, id);
    return id;
  };
  const int banner = ask();
  const int refresh = StartAppStart();
  ASSERT_TRUE(await([&] { return events.size() >= 2; }, 5));
  EXPECT_EQ(events[0].event, Event_ServerUnavailable);
  EXPECT_EQ(events[0].requestId, banner);
  EXPECT_EQ(events[1].event, Event_ServerUnavailable);
  EXPECT_EQ(events[1].requestId, refresh);
  EXPECT_EQ(paths().size(), 1u);

  // After it the server is asked again and has recovered.
  advanceMs(61000);
  events.clear();
  userInfo().m_QZUID = "U5";
  const int again = ask();
  ASSERT_TRUE(await([&] { return count(Event_GetBannerDone) == 1; }));
  EXPECT_EQ(events.back().requestId, again);
  EXPECT_EQ(paths(), (std::vector<std::string>{kDirector, kDirector, "/m2u/api/core/getBanner"}));
  EXPECT_EQ(userInfo().m_iHWID, 77);
}

TEST_F(AppStart, AServerErrorEndsTheRefreshWhileAFailedSwitchesReplyDoesNot) {
  struct Case {
    int code;
    size_t calls;
  } cases[] = {{-5, 2},       // the server's own error: 37, the refresh ends after the switches
               {-70002, 5}};  // the switches' error event: the refresh goes on
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    ResetOnlineCoreForTesting();
    SetUp();
    server.reply(kSwitches, JsonReply({{"resultCode", k.code}}));
    const size_t before = server.requests().size();
    start();
    ASSERT_TRUE(await([&] { return refreshDone(); }));
    EXPECT_EQ(server.requests().size() - before, k.calls);
    EXPECT_TRUE(CRAppStart::isPauseRequestQueuePhaseFinished());
  }
}

TEST_F(AppStart, TheSchedulerHoldsDependantsButNotTheRefreshsOwnRequest) {
  testsupport::LogCapture log;
  CoreController& c = startCore();
  c.mFreeSpace = 1u << 30;
  userInfo().m_iHWID = 77;
  c.storeQZDeviceId(std::string("D1"));
  for (const char* m : {"director", "user"}) SetModuleBaseURL(m, server.baseUrl());
  auto refresh = std::make_shared<CRAppStart>();  // current, the device id not yet settled
  const int id = GetLatestUid();
  c.Run();
  EXPECT_TRUE(log.contains("Pausing REQUEST ID: " + std::to_string(id) +
                           ", MTX_STATE_GETLATESTQZUID, waiting for AppStart to finish."));
  EXPECT_EQ(c.requestsQ.size(), 1u);
  refresh->m_PendingRequestId = id;  // the refresh's own call goes
  c.Run();
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_EQ(c.networkObjsDict.count(std::to_string(id)), 1u);

  const int next = GetLatestUid();
  c.unpausePendingRequests();
  c.Run();
  EXPECT_EQ(c.requestsQ.size(), 1u);
  refresh->m_State = 9;  // past the device id: the hold ends
  c.Run();
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_EQ(c.networkObjsDict.count(std::to_string(next)), 1u);
}

TEST_F(AppStart, OnlyTheCurrentRefreshEndsTheHeldPhase) {
  startCore();
  auto older = std::make_shared<CRAppStart>();
  auto newer = std::make_shared<CRAppStart>();
  newer->m_PendingRequestId = 12;
  EXPECT_EQ(CRAppStart::getAppStartInstanceCount(), 2);
  EXPECT_EQ(CRAppStart::getPendingRequestId(), 12);
  older.reset();
  // The newer refresh still fetches the device id: its dependants keep waiting.
  EXPECT_FALSE(CRAppStart::isPauseRequestQueuePhaseFinished());
  EXPECT_EQ(CRAppStart::getPendingRequestId(), 12);
  newer->m_State = 9;
  EXPECT_TRUE(CRAppStart::isPauseRequestQueuePhaseFinished());
  newer->m_State = 8;
  newer.reset();
  EXPECT_TRUE(CRAppStart::isPauseRequestQueuePhaseFinished());
  EXPECT_EQ(CRAppStart::getPendingRequestId(), -1);
  EXPECT_EQ(CRAppStart::getAppStartInstanceCount(), 0);
}

}  // namespace
