// The sign-in workflows against the fake sign-in services on the virtual clock: the
// automatic sign-in's paths, fall-backs and cancel, the credential and token sign-ins'
// bookkeeping, the leaderboard sign-in and session renewal, the auth-token renewal, and
// the signed-in user signed in again after the online layer restarts.
#include <gtest/gtest.h>

#include <algorithm>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/OnlineLifecycle.h"
#include "App/ServerSwitches.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "online/social/AuthTokenRenewer.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::SignInServices;
using onlinetest::Heard;

class SignInWorkflows : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    startKnownCore({"user", "torrik", "m2u", "drm", "product", "tracking", "director"});
    controller().storeQZDeviceId(std::string("D123"));
    controller().mQZDeviceId = "D123";
    userInfo().m_TorrikGameCode = "zibs";
    services = std::make_unique<SignInServices>(server);
    // Set up first: setting the module up reads the identity cache and keeps the user id
    // as the device's anonymous one; these tests start without one.
    IdentityModuleInit();
    SetCachedAnonymousUid(nullptr);
    for (int l = 0; l <= 4; ++l)
      RegisterEventListener([this, l](int e, int r, const json& d) { heard.push_back({l, e, r, d}); }, l);
    controller().StartMTXTimer();
  }
  // The events one listener heard for the request, in order.
  std::vector<int> eventsOn(int listener, int id) const {
    std::vector<int> out;
    for (const auto& h : heard)
      if (h.listener == listener && h.requestId == id) out.push_back(h.event);
    return out;
  }
  const Heard* lastOn(int listener, int id) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
      if (it->listener == listener && it->requestId == id) return &*it;
    return nullptr;
  }
  bool idFree(int id) const { return GetCoreController()->networkRequests.count(std::to_string(id)) == 0; }
  // Runs until the workflow has reported and its id is free; a second report would come
  // within the next passes.
  bool settle(int id, int seconds = 200) {
    const bool ok = await(
        [&] {
          return idFree(id) && std::any_of(heard.begin(), heard.end(), [&](const Heard& h) { return h.requestId == id; });
        },
        seconds);
    advanceMs(1000);
    return ok;
  }
  static bool logHas(const json& data, const std::string& line) {
    if (!data.is_object() || !data.contains("log")) return false;
    for (const auto& l : data["log"])
      if (l.get<std::string>().find(line) != std::string::npos) return true;
    return false;
  }
  void cacheToken(const std::string& uid, const std::string& token) {
    QZMTX_KORVAData::getInstance().mQZMobileID = uid;
    QZMTX_KORVAData::getInstance().mEncryptedToken = token;
  }

  std::unique_ptr<SignInServices> services;
  std::vector<Heard> heard;
};

TEST_F(SignInWorkflows, AutoLoginSignsInByEachMainPathAndReportsToEveryListener) {
  struct Row {
    const char* name;
    std::function<void(SignInServices&)> setUp;
    std::vector<std::pair<const char*, size_t>> calls;
    const char* logLine;
    const char* signedInAs;
    bool identityService;
  } rows[] = {
      {"cached token",
       [this](SignInServices&) { cacheToken("U9", "ET-cached"); },
       {{"latestUid", 1}, {"encryptedToken", 0}, {"tokenSignIn", 1}, {"authToken", 1}, {"torrikToken", 1}},
       "AutoLogin::AUTHENTICATED with cached token.",
       "U9",
       true},
      {"server token",
       [](SignInServices&) {},
       {{"latestUid", 1}, {"encryptedToken", 1}, {"tokenSignIn", 1}, {"authToken", 1}, {"anonUid", 0}},
       "AutoLogin::AUTHENTICATED with server encrypted token.",
       "U9",
       true},
      {"anonymous device",
       [](SignInServices& s) {
         SetCachedAnonymousUid("A70");
         s.set("latestUid",
               SignInServices::json({{"resultCode", 0}, {"uid", "A70"}, {"isAnon", true}, {"byPass", false}}));
       },
       {{"latestUid", 1}, {"isUidAnon", 1}, {"encryptedToken", 0}, {"tokenSignIn", 0}, {"torrikToken", 1}},
       "AutoLogin::Cached anonymous UID is still anonymous. Use cached anonymous UID.",
       "A70",
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.setUp(*services);
    userInfo().m_QZUID = row.signedInAs;  // the same user: 119, not 120
    const int id = AutoLogin();
    EXPECT_EQ(IsLoginInProgress(), 1);
    EXPECT_EQ(GetAutoLoginRequestId(), id);
    ASSERT_TRUE(settle(id));
    for (int l = 0; l <= 4; ++l) EXPECT_EQ(eventsOn(l, id), std::vector<int>{119}) << "listener " << l;
    const Heard* end = lastOn(2, id);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(logHas(end->data, row.logLine)) << end->data.dump();
    for (const auto& [call, count] : row.calls) EXPECT_EQ(services->count(call), count) << call;
    EXPECT_EQ(userInfo().m_QZUID, row.signedInAs);
    EXPECT_EQ(IdentityModuleIsLoggedIn(), row.identityService);
    ASSERT_NE(GetSocialInfo(), nullptr);
    EXPECT_TRUE(GetSocialInfo()->isSocialNetworkConnected());
    EXPECT_EQ(IsLoginInProgress(), 0);
    EXPECT_EQ(GetAutoLoginRequestId(), -1);
    // Signed in to the identity service, the game hears 132.
    EXPECT_EQ(eventsOn(0, -1).size(), row.identityService ? 1u : 0u);
    heard.clear();
    IdentityModuleLogout();
    services->reset();
  }
}

TEST_F(SignInWorkflows, AutoLoginReportsAChangedIdentityUnlessThePreviousIdWasNone) {
  for (const auto& [previous, expected] : {std::pair{"U5", 120}, std::pair{"0", 119}}) {
    SCOPED_TRACE(previous);
    userInfo().m_QZUID = previous;
    const int id = AutoLogin();
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(eventsOn(1, id), std::vector<int>{expected});
    EXPECT_EQ(userInfo().m_QZUID, "U9");
    IdentityModuleLogout();
  }
}

TEST_F(SignInWorkflows, AutoLoginFailuresReportTheirServerEventThen121AndLeaveTheDeviceAnonymous) {
  // A server error on the latest-id step (37 in the core's place, as for a request that
  // went unanswered): 37 then 121 to every listener, no other call.
  controller().StopMTXTimer();
  int id = AutoLogin();
  ASSERT_TRUE(await([&] { return !controller().requestsQ.empty(); }, 5));
  const int latest = RecordInt(controller().requestsQ.back(), "requestId");
  EXPECT_EQ(SignInServices::callOfRecord(controller().requestsQ.back()), "latestUid");
  controller().removeRequestFromQ(latest);
  PostDelayedEvent(Event_ServerError, latest, nullptr, true);
  controller().StartMTXTimer();
  ASSERT_TRUE(settle(id));
  for (int l = 0; l <= 4; ++l) EXPECT_EQ(eventsOn(l, id), (std::vector<int>{37, 121})) << "listener " << l;
  EXPECT_EQ(lastOn(1, id)->data["errorStages"], json::array({"GetLatestUid"}));
  EXPECT_EQ(services->count("anonUid"), 0u);
  EXPECT_EQ(IsLoginInProgress(), 0);

  // No token to be had: the device ends signed in anonymously, and still 121 alone.
  heard.clear();
  services->reset();
  services->set("encryptedToken", SignInServices::json({{"resultCode", -5}}));
  id = AutoLogin();
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(eventsOn(1, id), std::vector<int>{121});
  EXPECT_EQ(services->count("anonUid"), 1u);
  EXPECT_EQ(services->count("torrikToken"), 1u);
  EXPECT_EQ(userInfo().m_QZUID, "A77");
  EXPECT_TRUE(GetSocialInfo()->isSocialNetworkConnected());
  EXPECT_FALSE(IdentityModuleIsLoggedIn());
  EXPECT_TRUE(logHas(lastOn(1, id)->data, "AutoLogin::Failed getting encrypted token. No cached token."));
  EXPECT_EQ(IsLoginInProgress(), 0);
}

TEST_F(SignInWorkflows, CancellingTheAutoLoginReportsOnly122AndSignsInAnonymously) {
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 4242);
  IdentityModuleSetAuthToken(std::string("AT-old"));
  IdentityModuleResetRenewTimer();
  SignInServices::Reply slow = services->json({{"resultCode", 0}, {"uid", "U9"}});
  slow.delayMs = 60000;
  services->set("latestUid", slow);
  UpdateLoginInProgressCount(true);  // another sign-in's count, which must stay
  const int id = AutoLogin();
  ASSERT_TRUE(await([&] { return services->count("latestUid") == 1; }, 10));
  EXPECT_EQ(IsLoginInProgress(), 2);
  ChainedRequestManager::getInstance().cancelChainedRequest(id);
  EXPECT_EQ(IsLoginInProgress(), 1);
  ASSERT_TRUE(await([&] { return !eventsOn(1, id).empty(); }, 10));
  advanceMs(2000);
  for (int l = 0; l <= 4; ++l) EXPECT_EQ(eventsOn(l, id), std::vector<int>{122}) << "listener " << l;
  EXPECT_TRUE(logHas(lastOn(1, id)->data, "AutoLogin::AutoLogin CANCEL received."));
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  EXPECT_EQ(IsLoginInProgress(), 1);
  EXPECT_EQ(GetAutoLoginRequestId(), -1);
  // The anonymous login it started.
  ASSERT_TRUE(await([&] { return services->count("anonUid") == 1; }, 10));
  EXPECT_NE(services->requestsOf("anonUid")[0].target.find("updatePriority=false"), std::string::npos);
  server.stop();
}

TEST_F(SignInWorkflows, AManualSignInDoesTheSignedInBookkeeping) {
  RegisterPushToken(std::string("<ab cd>"), std::nullopt);
  userInfo().m_QZUID = "U5";
  const int id = CallForListener(4, AuthenticateManual, std::string("mia@example.org"), std::string("pw"));
  ASSERT_TRUE(settle(id));
  ASSERT_EQ(eventsOn(4, id), std::vector<int>{169});
  const json& data = lastOn(4, id)->data;
  EXPECT_EQ(data["resultCode"], "0");
  ASSERT_TRUE(data.contains("userInfo"));
  EXPECT_EQ(IdentityModuleGetAuthToken(), "AT-1");
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  EXPECT_EQ(IdentityModuleGetSessionAccountId(), 4242u);
  // The server's new token, not the one the credentials gave.
  EXPECT_EQ(QZMTX_KORVAData::getInstance().mEncryptedToken, "ET-new");
  EXPECT_EQ(QZMTX_KORVAData::getInstance().mQZMobileID, "U9");
  EXPECT_EQ(userInfo().m_QZUID, "U9");
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().tagValue(1), "Y");
  // The push token moved from U5 to U9.
  ASSERT_EQ(services->count("pushToken"), 2u);
  EXPECT_NE(services->requestsOf("pushToken")[1].target.find("U5"), std::string::npos);
  EXPECT_EQ(eventsOn(0, -1), std::vector<int>{132});
  EXPECT_EQ(IsLoginInProgress(), 0);
  // The renewal timer was armed for 1140 s.
  ASSERT_TRUE(AuthTokenRenewer::isTimerPending());
  advanceMs(1130000);
  EXPECT_EQ(services->count("authToken"), 1u);
  ASSERT_TRUE(await([&] { return services->count("authToken") == 2; }, 20));

  // With the login switch off: "-1013" and no request.
  heard.clear();
  const size_t requests = server.requests().size();
  SetHalvexLoginDisabled(true, 4e9);
  const int refused = CallForListener(4, AuthenticateManual, std::string("mia@example.org"), std::string("pw"));
  ASSERT_TRUE(await([&] { return !eventsOn(4, refused).empty(); }, 5));
  EXPECT_EQ(eventsOn(4, refused), std::vector<int>{168});
  EXPECT_EQ(lastOn(4, refused)->data["errorCode"], "-1013");
  EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(SignInWorkflows, TheLeaderboardSignInCreatesUnknownUsersAndRetriesOtherFailuresOnce) {
  SignInServices::Reply unreachable;
  unreachable.status = 500;
  unreachable.body = "oops";
  const SignInServices::Reply keyless =
      SignInServices::xml("<Token><expirationDate>0.1:00:00</expirationDate></Token>");
  const SignInServices::Reply noExpiry =
      SignInServices::xml("<Token><sessionKey>sk-1</sessionKey><expirationDate>garbage</expirationDate></Token>");
  const SignInServices::Reply zeroExpiry =
      SignInServices::xml("<Token><sessionKey>sk-1</sessionKey><expirationDate>0.00:00:00</expirationDate></Token>");
  const struct Row {
    const char* name;
    std::vector<SignInServices::Reply> lookups;  // the first answers of the look-up
    size_t lookupsSent, created;
    int event;
    std::vector<SignInServices::Reply> tokens = {};  // the first answers of the token call
  } rows[] = {
      {"unknown user", {SignInServices::torrikError("404", "NO_SUCH_RESOURCE")}, 1, 1, 94},
      {"one failure", {SignInServices::torrikError("500", "INTERNAL")}, 2, 0, 94},
      {"two failures",
       {SignInServices::torrikError("500", "INTERNAL"), SignInServices::torrikError("500", "INTERNAL")},
       2,
       0,
       95},
      {"two unreachable", {unreachable, unreachable}, 2, 0, 37},
      // A token reply without a session key opens no session: retried once, then 95.
      {"two keyless tokens", {}, 1, 0, 95, {keyless, keyless}},
      // Nor does one whose lifetime cannot be read or is nil: renewed at once, it looped.
      {"two unreadable expiries", {}, 1, 0, 95, {noExpiry, noExpiry}},
      {"two nil expiries", {}, 1, 0, 95, {zeroExpiry, zeroExpiry}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    services->reset();
    for (const auto& r : row.lookups) services->setFor("torrikGetUser", 1, r);
    for (const auto& r : row.tokens) services->setFor("torrikToken", 1, r);
    const int id = CallForListener(2, AuthenticateTorrik, std::string("U9"), std::string("zentari"),
                                   std::string("AT-1"));
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(eventsOn(2, id), std::vector<int>{row.event});
    EXPECT_EQ(services->count("torrikGetUser"), row.lookupsSent);
    EXPECT_EQ(services->count("torrikPostUser"), row.created);
    EXPECT_EQ(GetSocialInfo()->isSocialNetworkConnected(), row.event == 94);
    if (row.event == 95) {
      EXPECT_EQ(lastOn(2, id)->data["errorStages"],
                json::array({row.tokens.empty() ? "TorrikGetUser" : "TorrikGetToken"}));
      EXPECT_EQ(services->count("torrikToken"), row.tokens.size());
    }
    if (row.event == 94) {
      EXPECT_TRUE(lastOn(2, id)->data.is_null());
    }
    heard.clear();
  }

  // Signed in again, the session renews itself: the new key, the timer re-armed, nothing
  // posted.
  services->reset();
  const int again =
      CallForListener(2, AuthenticateTorrik, std::string("U9"), std::string("zentari"), std::string("AT-1"));
  ASSERT_TRUE(settle(again));
  ASSERT_TRUE(GetSocialInfo()->isSocialNetworkConnected());
  heard.clear();
  services->set("torrikToken", SignInServices::xml("<Token><sessionKey>sk-2</sessionKey>"
                                                   "<expirationDate>0.2:00:00</expirationDate></Token>"));
  const size_t tokens = services->count("torrikToken");
  GetSocialInfo()->getToken();
  ASSERT_TRUE(await([&] { return GetSocialInfo()->renewTokenTimer() != nullptr; }, 10));
  EXPECT_EQ(services->count("torrikToken"), tokens + 1);
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(GetSocialInfo()->isSocialNetworkConnected());

  // A renewal answered with a key but no readable lifetime ends the session instead of
  // asking again at once.
  services->set("torrikToken", noExpiry);
  GetSocialInfo()->getToken();
  ASSERT_TRUE(await([&] { return !GetSocialInfo()->isSocialNetworkConnected(); }, 10));
  EXPECT_EQ(services->count("torrikToken"), tokens + 2);
  EXPECT_FALSE(GetSocialInfo()->renewTokenTimer());
}

TEST_F(SignInWorkflows, TheAuthTokenRenewalRetriesOnceThenFallsBackToAnAnonymousLogin) {
  IdentityModuleInit();
  SignInServices::Reply broken;
  broken.status = 500;
  broken.body = "oops";
  for (int failures : {1, 2}) {
    SCOPED_TRACE(failures);
    heard.clear();
    IdentityModuleSetLoggedIn(true, 4242);
    IdentityModuleSetAuthToken(std::string("AT-old"));
    QZMTX_KORVAData::getInstance().mEncryptedToken = "ET-cached";
    services->reset();
    services->setFor("authToken", failures, broken);
    AuthTokenRenewer::resetTimerWithInterval(1);
    ASSERT_TRUE(await(
        [&] { return services->count("authToken") == 2 && (failures == 1 || services->count("anonUid") == 1); }, 60));
    advanceMs(2000);
    if (failures == 1) {
      EXPECT_EQ(IdentityModuleGetAuthToken(), "AT-1");
      EXPECT_TRUE(AuthTokenRenewer::isTimerPending());
      EXPECT_TRUE(heard.empty());
    } else {
      // Signed out to an anonymous id asked without update priority, reported as 115.
      EXPECT_FALSE(IdentityModuleIsLoggedIn());
      EXPECT_NE(services->requestsOf("anonUid")[0].target.find("updatePriority=false"), std::string::npos);
      ASSERT_TRUE(await([&] { return !eventsOn(0, -1).empty() && eventsOn(0, -1).back() == 115; }, 20));
    }
  }
}

TEST_F(SignInWorkflows, BecomingActiveRenewsOrSignsInAgainThroughTheRealWorkflows) {
  userInfo().m_QZUID = "U9";
  // Signed in with a token 1100 s old: the renewal timer is re-armed for the 40 s left.
  cacheToken("U9", "ET-cached");
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 4242);
  IdentityModuleSetAuthToken(std::string("AT-old"));
  AuthTokenRenewer::stopTimer();
  clock().advance(std::chrono::seconds(1100));
  OnAppDidBecomeActive();
  ASSERT_TRUE(AuthTokenRenewer::isTimerPending());
  advanceMs(39000);
  EXPECT_EQ(services->count("authToken"), 0u);
  ASSERT_TRUE(await([&] { return services->count("authToken") == 1; }, 10));
  ASSERT_TRUE(await([&] { return IdentityModuleGetAuthToken() == "AT-1"; }, 10));

  // 1200 s old: the automatic sign-in runs to a signed-in user.
  AuthTokenRenewer::stopTimer();
  clock().advance(std::chrono::seconds(1200));
  heard.clear();
  OnAppDidBecomeActive();
  const int id = GetAutoLoginRequestId();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(eventsOn(0, id).back(), 119);
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  EXPECT_EQ(services->count("tokenSignIn"), 1u);

  // On resume with the module initialised, the automatic sign-in runs again.
  heard.clear();
  SetLastDirectorReplyTime(clock().wallMs());
  OnAppResume();
  const int resumed = GetAutoLoginRequestId();
  ASSERT_GE(resumed, 0);
  ASSERT_TRUE(settle(resumed));
  EXPECT_EQ(services->count("tokenSignIn"), 2u);
}

TEST_F(SignInWorkflows, ASavedSignedInUserIsSignedInAgainAfterTheOnlineLayerRestarts) {
  userInfo().m_QZUID = "U9";
  const int first = AuthenticateEncryptedToken(std::string("U9"), std::string("ET-given"));
  ASSERT_TRUE(settle(first));
  ASSERT_TRUE(IdentityModuleIsLoggedIn());
  ASSERT_TRUE(QZMTX_KORVAData::getInstance().save());

  // A new online layer on the same home: the cache is read back, nobody is signed in.
  ResetOnlineCoreForTesting();
  IdentityModuleResetForTesting();
  QZMTX_KORVAData::destroyInstance();
  startKnownCore({"user", "torrik", "m2u", "drm", "product", "tracking", "director"});
  controller().mQZDeviceId = "D123";
  userInfo().m_TorrikGameCode = "zibs";
  userInfo().m_QZUID = "U9";
  for (int l = 0; l <= 4; ++l)
    RegisterEventListener([this, l](int e, int r, const json& d) { heard.push_back({l, e, r, d}); }, l);
  controller().StartMTXTimer();
  ASSERT_TRUE(QZMTX_KORVAData::getInstance().load());
  EXPECT_FALSE(IdentityModuleIsLoggedIn());
  EXPECT_EQ(QZMTX_KORVAData::getInstance().mEncryptedToken, "ET-new");

  const size_t serverTokens = services->count("encryptedToken");
  const int id = AutoLogin();
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(eventsOn(1, id), std::vector<int>{119});
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  // Signed in with the saved token, without asking the server for one.
  EXPECT_EQ(services->count("encryptedToken"), serverTokens);
  EXPECT_NE(services->requestsOf("tokenSignIn").back().target.find("ET-new"), std::string::npos);
}

}  // namespace
