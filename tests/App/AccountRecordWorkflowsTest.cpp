// The registration and password workflows against the fake services, and the workflows
// that map ids and read user records, profiles, privacy and avatars: cache first, asking
// only for what the cache lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "App/ChainedRequests/CRGetAvatarsByUserIds.h"
#include "App/ChainedRequests/CRRegisterKorvaUser.h"
#include "App/ChainedRequests/CRRenewTorrikToken.h"
#include "App/ChainedRequests/CRGetProfilePrivacy.h"
#include "App/ChainedRequests/CRGetTorrikIds.h"
#include "App/ChainedRequests/CRGetUserInfos.h"
#include "App/ChainedRequests/CRGetUserProfile.h"
#include "App/ChainedRequests/CRGetZentariIdsWithVelmarIds.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "OnlineTestSupport.h"
#include "StoreUI/AdTracking.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::SignInServices;

// Fixture for the workflows below. A call made through CallForListener gets a request id, the
// timer drives the core against the fake services, and the events it ends with land in heard,
// which eventsOf and dataOf search by that id. RegistrationSteps and several single tests stop the
// timer and feed the answers in by hand.
class AccountRecordWorkflows : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    startKnownCore({"user", "torrik", "m2u", "drm", "product", "cipgl", "avatars", "friends"});
    controller().mQZDeviceId = "D123";
    userInfo().m_TorrikGameCode = "zibs";
    services = std::make_unique<SignInServices>(server);
    IdentityModuleInit();  // first: setting the module up reads the identity cache
    // The registration tests look for the anonymous id A77, which must come from a service reply;
    // a cached id would make that call unnecessary. It comes after IdentityModuleInit because that
    // call reads the cache.
    SetCachedAnonymousUid(nullptr);
    // One listener on each number from 0 to 5, so an event is recorded whichever listener its
    // request was mapped to. The lambda copies l, since the loop variable changes; all six append
    // to one vector, which therefore keeps the order of delivery.
    for (int l = 0; l <= 5; ++l)
      RegisterEventListener([this, l](int e, int r, const json& d) { heard.push_back({l, e, r, d}); }, l);
    // Started last, when the services and listeners are in place, so nothing is sent or reported
    // before they can see it.
    controller().StartMTXTimer();
  }
  using Heard = onlinetest::Heard;
  // Returns the events in order of arrival. Tests compare the whole vector, so a second event
  // under the same id fails them just as a wrong one does.
  std::vector<int> eventsOf(int id) const {
    std::vector<int> out;
    for (const auto& h : heard)
      if (h.requestId == id) out.push_back(h.event);
    return out;
  }
  // Searches from the newest event back. The result refers into heard, or to the static null value
  // when the id was not heard, so use it before heard is cleared or grows. Indexing a const json
  // needs an object that has the key, which is why tests assert settle first.
  const json& dataOf(int id) const {
    static const json none;
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
      if (it->requestId == id) return it->data;
    return none;
  }
  // A request has settled when its id has left networkRequests and at least one event was heard
  // under it; either alone could be true too early.
  bool settle(int id) {
    const bool ok = await(
        [&] { return GetCoreController()->networkRequests.count(std::to_string(id)) == 0 && !eventsOf(id).empty(); },
        200);
    // The extra second lets a late duplicate event or a stray request show up before the test
    // counts them. The result was taken before it, so it tells only whether the wait succeeded.
    advanceMs(1000);
    return ok;
  }
  // Joins target and body so that a search finds a parameter whether it travels in the URL or in
  // the body.
  static std::string sent(const testsupport::FakeServer::Request& r) { return r.target + "&" + r.body; }

  std::unique_ptr<SignInServices> services;
  std::vector<Heard> heard;
};

TEST_F(AccountRecordWorkflows, ARegistrationSignsInWithTheTokenItReturns) {
  SetCachedAnonymousUid(nullptr);
  const int id = CallForListener(4, RegisterKorvaUser, std::string("mia"), std::string("m@example.org"),
                                 std::string("pw"), std::string("2000-01-01"), std::string("1"), std::string("ok"),
                                 true, false);
  ASSERT_TRUE(settle(id));
  // Exactly one event: the country, anonymous id and sign-in steps of the chain do not report
  // under the registration's id.
  EXPECT_EQ(eventsOf(id), std::vector<int>{257});
  ASSERT_EQ(services->count("register"), 1u);
  const std::string registration = sent(services->requestsOf("register")[0]);
  // Neither NL nor A77 was passed to RegisterKorvaUser. They are the country and the anonymous id
  // fetched beforehand, so finding them shows that the registration waited for both answers.
  EXPECT_NE(registration.find("NL"), std::string::npos) << registration;
  EXPECT_NE(registration.find("A77"), std::string::npos) << registration;
  EXPECT_NE(sent(services->requestsOf("tokenSignIn").at(0)).find("ET-reg"), std::string::npos);
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  const auto& adEvents = AdTracking::sharedInstance().events();
  EXPECT_EQ(std::count_if(adEvents.begin(), adEvents.end(), [](const AdTrackingEvent& e) { return e.mType == 104; }), 1);
}

// The registration's parallel calls answered by the test, in each order.
class RegistrationSteps : public AccountRecordWorkflows {
 protected:
  // The base SetUp starts the timer, so it has to run before the timer is stopped here.
  void SetUp() override {
    AccountRecordWorkflows::SetUp();
    controller().StopMTXTimer();  // the calls stay queued: the test answers them
    SetCachedAnonymousUid(nullptr);
  }
  // Builds a registration with both parallel calls outstanding: state 5 before sending, 6 after.
  // It is not handed to the manager, so it moves on only when a test calls its handlers, and the
  // unique_ptr passes ownership to the test.
  std::unique_ptr<CRRegisterKorvaUser> started() {
    QZMTX_KORVAData::getInstance().mRegistrationCountryCache.reset();  // an earlier row's country
    auto w = std::make_unique<CRRegisterKorvaUser>(std::string("mia"), std::string("m@example.org"),
                                                   std::string("pw"), std::string("2000-01-01"), std::string("en"),
                                                   std::string("1"), std::string("ok"), true, false);
    // The workflow runs under id -1, with 257 as its success event and 256 as its failure event.
    w->initOriginalRequestId(-1, 257, 256);
    EXPECT_EQ(w->state(), 5);  // no cached country: both calls
    w->sendNextRequest();
    EXPECT_EQ(w->state(), 6);
    return w;
  }
};

TEST_F(RegistrationSteps, TheCountryComesInEitherOrderAndAFailedLookUpGivesPT) {
  // Each row gives the order of the answers, the event and data ending the country look-up, and
  // the country expected. Anonymous id first goes 6, 7, 8; country first goes 6, 4, 8. A failed
  // look-up does not fail the registration: with 291 or 57 it still reaches state 8, with PT as
  // the country.
  const struct Row {
    const char* name;
    bool anonFirst;
    int countryEvent;
    json countryData;
    const char* country;
  } rows[] = {{"anonymous id first", true, 290, "NL", "NL"},
              {"country first", false, 290, "NL", "NL"},
              {"failed look-up", true, 291, "-5", "PT"},
              {"server failure of the look-up", false, 57, nullptr, "PT"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto w = started();
    // Both ids are read while both calls are outstanding, before an answer changes the workflow's
    // state.
    const int anon = w->pendingRequestId(), ip = w->pendingIPLocationRequestId();
    auto answerAnon = [&] { w->handleResponseFromRequestId(anon, Event_GetAnonQZMobileIdDone, "A77"); };
    auto answerIp = [&] { w->handleResponseFromRequestId(ip, row.countryEvent, row.countryData); };
    ASSERT_TRUE(w->isWaitingForResponseFromRequestId(anon, Event_GetAnonQZMobileIdDone));
    ASSERT_TRUE(w->isWaitingForResponseFromRequestId(ip, row.countryEvent));
    if (row.anonFirst) {
      answerAnon();
      EXPECT_EQ(w->state(), 7);
      answerIp();
    } else {
      answerIp();
      EXPECT_EQ(w->state(), 4);
      answerAnon();
    }
    EXPECT_EQ(w->state(), 8);
    EXPECT_EQ(w->country(), row.country);
  }
}

TEST_F(RegistrationSteps, AFailedAnonymousIdEndsItAndTheLateCountryReachesNobody) {
  auto w = started();
  // Read before the failure below ends the workflow, because the late answer has to arrive under
  // this id.
  const int ip = w->pendingIPLocationRequestId();
  w->handleResponseFromRequestId(w->pendingRequestId(), Event_ServerUnavailable, nullptr);
  ASSERT_TRUE(w->isComplete());
  advanceMs(400);  // the ignore workflow joins the manager
  heard.clear();
  // Without a mapping the late event might reach no listener anyway, and an empty heard would
  // prove nothing. Mapped to listener 2, it would be recorded if the ignore workflow let it
  // through.
  MapRequestToListener(ip, 2);
  DispatchEvent(290, ip, "NL", false);
  EXPECT_TRUE(heard.empty());
  w->sendCompleteEvent();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().event, 256);
  EXPECT_EQ(heard.back().data["errorCode"], "-1010");
}

TEST_F(RegistrationSteps, CancellingStartsAnAnonymousLoginOnlyOnceTheRegistrationWasSent) {
  for (bool sentAlready : {false, true}) {
    SCOPED_TRACE(sentAlready ? "after sending" : "before sending");
    std::vector<int> game;
    RegisterGameListener([&](int e, int, const json&) { game.push_back(e); });
    auto w = started();
    if (sentAlready) {
      // Country first, then the anonymous id, takes the workflow through 4 to 8; the next send
      // issues the registration itself and gives state 9. In the other round it is cancelled in
      // state 6, with just the two look-ups sent.
      w->handleResponseFromRequestId(w->pendingIPLocationRequestId(), 290, "NL");
      w->handleResponseFromRequestId(w->pendingRequestId(), Event_GetAnonQZMobileIdDone, "A77");
      w->sendNextRequest();
      ASSERT_EQ(w->state(), 9);
    }
    EXPECT_TRUE(w->cancel());
    EXPECT_EQ(w->state(), 14);
    // The anonymous login tells the game it signed out.
    EXPECT_EQ(std::count(game.begin(), game.end(), 133), sentAlready ? 1 : 0);
    // A cancelled registration reports nothing (its id -1 would reach the game).
    const size_t told = game.size();
    w->sendCompleteEvent();
    EXPECT_EQ(game.size(), told);
  }
}

// The first half has no user signed in: the workflow fails by itself with 204 and the fake service
// sees no call. The second half sets a user and a token, and the same call ends with 205.
TEST_F(AccountRecordWorkflows, APasswordChangeWithoutATokenFailsWithoutARequest) {
  IdentityModuleInit();
  const int id = CallForListener(4, ChangePassword, std::string("new-pw"));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(eventsOf(id), std::vector<int>{204});
  EXPECT_EQ(dataOf(id)["errorCode"], "-21003");
  EXPECT_EQ(services->count("changePassword"), 0u);

  // With a signed-in user: changed, then signed in again with the new password.
  IdentityModuleSetLoggedIn(true, 4242);
  IdentityModuleSetAuthToken(std::string("AT-old"));
  // Drops the first half's events; the clear precedes the new call so that an event sent at once
  // is not lost.
  heard.clear();
  const int changed = CallForListener(4, ChangePassword, std::string("new-pw"));
  ASSERT_TRUE(settle(changed));
  EXPECT_EQ(eventsOf(changed), std::vector<int>{205});
  EXPECT_EQ(services->count("changePassword"), 1u);
  ASSERT_EQ(services->count("manualSignIn"), 1u);
  EXPECT_NE(sent(services->requestsOf("manualSignIn")[0]).find("new-pw"), std::string::npos);
}

// What each cache-first workflow needs cached for an id, and how to start it.
struct CacheFirstRow {
  const char* name;
  // Puts into the cache what the workflow needs to answer for this one id.
  std::function<void(const std::string&)> cache;
  // Builds the workflow without starting it, so its first look at the cache can be examined.
  std::function<std::shared_ptr<ChainedRequest>(const std::vector<std::string>&)> make;
  // The ids the workflow still has to ask for. The getter differs per class, so each row casts to
  // its own; a row paired with the wrong class throws std::bad_cast.
  std::function<std::vector<std::string>(const ChainedRequest&)> toRequest;
  // Starts the same workflow through its service function and returns the request id.
  std::function<int(const std::vector<std::string>&)> start;
  int success;
};

TEST_F(AccountRecordWorkflows, CacheFirstWorkflowsAskOnlyForWhatTheCacheLacks) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 4242);
  IdentityModuleSetAuthToken(std::string("AT"));
  // The persona separates two rows that share one cache. The user-id row stores accounts 1 and 2
  // without it; the user-info row then adds it for 1 and still expects 2 to be asked for, so a
  // record without a persona does not count as a cached user info.
  auto user = [](const std::string& velmarId, const std::string& uid, bool persona) {
    auto u = std::make_shared<SocialUser>();
    u->velmarId = velmarId;
    u->qzmobileUserId = uid;
    if (persona) u->personaId = "P" + velmarId;
    return u;
  };
  const CacheFirstRow rows[] = {
      {"torrik ids",
       [&](const std::string& id) { cache.updateZentariIdTorrikIdMap(id, "T" + id); },
       [](const auto& ids) { return std::make_shared<CRGetTorrikIds>(ids); },
       [](const ChainedRequest& w) { return dynamic_cast<const CRGetTorrikIds&>(w).zentariIdsToRequest(); },
       [](const auto& ids) { return GetTorrikIds(ids); },
       105},
      {"user ids of accounts",
       [&](const std::string& id) { cache.updateBasicUserInfoWithSocialUsers({user(id, "U" + id, false)}); },
       [](const auto& ids) { return std::make_shared<CRGetZentariIdsWithVelmarIds>(ids); },
       [](const ChainedRequest& w) {
         return dynamic_cast<const CRGetZentariIdsWithVelmarIds&>(w).velmarIdsToRequest();
       },
       [](const auto& ids) { return GetZentariIdsWithVelmarIds(ids); },
       306},
      {"user infos",
       [&](const std::string& id) { cache.updateBasicUserInfoWithSocialUsers({user(id, "U" + id, true)}); },
       [](const auto& ids) { return std::make_shared<CRGetUserInfos>(ids, std::nullopt); },
       [](const ChainedRequest& w) { return dynamic_cast<const CRGetUserInfos&>(w).velmarIdsToRequest(); },
       [](const auto& ids) { return GetUserInfos(ids, std::nullopt); },
       171},
      {"avatars",
       [&](const std::string& id) {
         IdentityAvatar avatar;
         // Gives account 1 avatar 71 and account 2 avatar 72. Two entries are stored per account:
         // the avatar itself, and the mapping from account to avatar id.
         avatar.avatarId = 70 + std::stoi(id);
         cache.updateAvatarCache(avatar);
         cache.updateUserAvatarMapWithVelmarId(id, avatar.avatarId);
       },
       [](const auto& ids) { return std::make_shared<CRGetAvatarsByUserIds>(ids); },
       [](const ChainedRequest& w) { return dynamic_cast<const CRGetAvatarsByUserIds&>(w).velmarIdsToRequest(); },
       [](const auto& ids) { return GetAvatarsByUserIds(ids); },
       109},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // With 1 cached, a workflow for 1 and 2 asks for 2 alone. Once 2 is cached as well, a newly
    // built one is complete straight from its constructor, which is where the cache is read.
    row.cache("1");
    auto partly = row.make({"1", "2"});
    EXPECT_FALSE(partly->isComplete());
    EXPECT_EQ(row.toRequest(*partly), std::vector<std::string>{"2"});
    row.cache("2");
    EXPECT_TRUE(row.make({"1", "2"})->isComplete());
    // Started for real: answered on the first pass, nothing sent.
    heard.clear();
    // The server's log grows over the rows, so the count is compared with its value just before
    // the start.
    const size_t requests = server.requests().size();
    const int id = CallForListener(2, row.start, std::vector<std::string>{"1", "2"});
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(eventsOf(id), std::vector<int>{row.success});
    EXPECT_EQ(dataOf(id)["resultCode"], "0");
    EXPECT_EQ(server.requests().size(), requests);
  }
  // Empty account ids are never asked for.
  EXPECT_TRUE(CRGetAvatarsByUserIds(std::vector<std::string>{""}).isComplete());
}

TEST_F(AccountRecordWorkflows, AnAvatarGivenTwiceIsStoredOnceForBothUsers) {
  IdentityAvatar avatar;
  avatar.avatarId = 7;
  avatar.imageUrl = "http://127.0.0.1/7.png";
  CRGetAvatarsByUserIds workflow(std::vector<std::string>{"1", "2"});
  const json reply = {{"userAvatars",
                       {{{"velmarId", "1"}, {"avatar", avatar.encode()}}, {{"velmarId", "2"}, {"avatar", avatar.encode()}}}}};
  ASSERT_TRUE(workflow.isWaitingToSendNextRequest());
  // Nothing was sent, so the reply is handed over under id -1 with the success event 109.
  workflow.handleResponseFromRequestId(-1, 109, reply);
  ASSERT_TRUE(workflow.isComplete());
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // Counts the whole cache, so the test also relies on starting with no avatars stored. The two
  // copies of avatar 7 become one entry, while both users map to it and the result still lists
  // both.
  EXPECT_EQ(cache.mAvatars.size(), 1u);
  ASSERT_NE(cache.getAvatar(7), nullptr);
  EXPECT_EQ(cache.getUserAvatarMapping("1"), 7);
  EXPECT_EQ(cache.getUserAvatarMapping("2"), 7);
  EXPECT_EQ(workflow.results()["userInfo"].size(), 2u);
}

TEST_F(AccountRecordWorkflows, TheProfileEndsWhicheverOfItsTwoCallsAnswersFirst) {
  controller().StopMTXTimer();  // the calls stay queued: the test answers them
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 4242);
  IdentityModuleSetAuthToken(std::string("AT"));
  IdentityUserProfile profile;
  profile.first_name = "Mia";
  const json profileReply = {{"userProfile", profile.encode()}, {"resultCode", "0"}};
  for (bool profileFirst : {true, false}) {
    SCOPED_TRACE(profileFirst ? "profile first" : "visibility first");
    // The first round leaves the profile of 42 in the cache. Without this the second workflow
    // would have no reason to fetch it and would fail the check that it is waiting to send.
    QZMTX_KORVAData::getInstance().clearUserProfileCacheWithVelmarId("42");
    CRGetUserProfile workflow(std::string("42"));
    ASSERT_TRUE(workflow.isWaitingToSendNextRequest());
    workflow.sendNextRequest();
    ASSERT_EQ(workflow.state(), 2);
    // One sendNextRequest issues both calls. From state 2 the profile's answer leads to 6 and the
    // visibility's to 4; the other answer then gives 7 from either.
    const int profileId = workflow.pendingProfileRequestId(), visibilityId = workflow.pendingVisibilityRequestId();
    ASSERT_GE(profileId, 0);
    ASSERT_GE(visibilityId, 0);
    if (profileFirst) {
      workflow.handleResponseFromRequestId(profileId, 250, profileReply);
      EXPECT_EQ(workflow.state(), 6);
      workflow.handleResponseFromRequestId(visibilityId, 264, json::object());
    } else {
      workflow.handleResponseFromRequestId(visibilityId, 264, json::object());
      EXPECT_EQ(workflow.state(), 4);
      workflow.handleResponseFromRequestId(profileId, 250, profileReply);
    }
    EXPECT_EQ(workflow.state(), 7);
    EXPECT_EQ(workflow.results()["resultCode"], "0");
    ASSERT_NE(QZMTX_KORVAData::getInstance().getUserProfile("42"), nullptr);
    EXPECT_EQ(QZMTX_KORVAData::getInstance().getUserProfile("42")->first_name, "Mia");
  }
}

TEST_F(AccountRecordWorkflows, ThePrivacySettingReadsEveryoneAsFourAndAnythingElseAsOne) {
  // The comparison ignores case. An empty setting counts as a value other than Everyone and gives
  // 1, whereas a reply without the key gives 4, the same as Everyone.
  const struct {
    json reply;
    const char* expected;
  } rows[] = {{{{"privacySetting", "Everyone"}}, "4"},
              {{{"privacySetting", "EVERYONE"}}, "4"},
              {{{"privacySetting", "Friends"}}, "1"},
              {{{"privacySetting", ""}}, "1"},
              {json::object(), "4"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reply.dump());
    CRGetProfilePrivacy workflow;
    workflow.handleResponseFromRequestId(-1, 184, row.reply);
    ASSERT_TRUE(workflow.isComplete());
    EXPECT_EQ(workflow.results()["privacySetting"], row.expected);
    EXPECT_EQ(workflow.results()["resultCode"], "0");
  }
}

TEST_F(AccountRecordWorkflows, TheGalleryListIsAskedForUnderLanguageAndCountry) {
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 4242);
  IdentityModuleSetAuthToken(std::string("AT"));
  userInfo().m_LangCode = "fr";
  const struct {
    std::optional<std::string> country;
    const char* key;
  } rows[] = {{std::string("CA"), "fr_CA"}, {std::nullopt, "fr"}, {std::string(""), "fr"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    // The country cache outlives a row: CA from the first would otherwise turn the second row's fr
    // into fr_CA. An empty country is stored in the third row and must add no underscore.
    QZMTX_KORVAData::getInstance().mCountryCache.reset();
    if (row.country) QZMTX_KORVAData::getInstance().updateCountryCache(row.country);
    const size_t before = services->count("galleries");
    const int id = CallForListener(2, GetDefaultAvatarGallery);
    ASSERT_TRUE(settle(id));
    // Exactly one new request, so back() below is this row's and not an earlier one.
    ASSERT_EQ(services->count("galleries"), before + 1);
    EXPECT_EQ(services->requestsOf("galleries").back().header("locale"), row.key);
    // No gallery of that name in the list: 229 with "-1007".
    EXPECT_EQ(eventsOf(id), std::vector<int>{229});
    EXPECT_EQ(dataOf(id)["errorCode"], "-1007");
  }
}

}  // namespace

namespace {

// An abandoned request's end, whichever form it takes, reaches nobody, and the ignoring
// entry ends with it.
TEST_F(AccountRecordWorkflows, AnIgnoredRequestsServerFailuresAreSwallowedToo) {
  controller().StopMTXTimer();
  // 4 and 5 are the events named to IgnoreResponse. The other three are server failures it was not
  // told about, and the entry has to claim them as well.
  for (int event : {4, 5, Event_ServerError, Event_ServerUnavailable, Event_HalvexServerError}) {
    SCOPED_TRACE(event);
    heard.clear();
    const int id = controller().getNextRequestId();
    // Mapped to listener 2, so an event that is not swallowed would appear in heard.
    MapRequestToListener(id, 2);
    IgnoreResponse(id, 4, 5);
    ASSERT_TRUE(ChainedRequestManager::getInstance().isChainedRequestWaitingforResponseFromRequestId(id, event));
    DispatchEvent(event, id, nullptr, false);
    EXPECT_TRUE(heard.empty());
    // The entry has taken its event but stays with the manager until a later pass removes it; this
    // gives the manager time for that.
    advanceMs(400);
    EXPECT_FALSE(ChainedRequestManager::getInstance().isChainedRequestWaitingforResponseFromRequestId(id, event));
    EXPECT_EQ(ChainedRequestManager::getInstance().count(), 0u);
  }
}

// An ignore entry made after its request was answered (or for one that ends without an
// event) ends once the request is no longer in flight, instead of waiting for ever.
TEST_F(AccountRecordWorkflows, AnIgnoreEntryEndsWhenItsRequestIsNoLongerInFlight) {
  controller().StopMTXTimer();
  // Taking an id already marks it as in flight in networkRequests, although no request is queued
  // under it.
  const int id = controller().getNextRequestId();
  MapRequestToListener(id, 2);
  IgnoreResponse(id, 4, 5);
  ChainedRequestManager::getInstance().sendCompletedChainedRequestEvents();
  EXPECT_EQ(ChainedRequestManager::getInstance().count(), 1u);  // still in flight: it waits
  // Ends the request without dispatching an event, so the manager can learn of it only by looking
  // at networkRequests.
  controller().networkRequests.erase(std::to_string(id));
  ChainedRequestManager::getInstance().sendCompletedChainedRequestEvents();
  EXPECT_EQ(ChainedRequestManager::getInstance().count(), 0u);
  EXPECT_TRUE(heard.empty());
}

// A session-key renewal that meets an unavailable server logs the session out and says
// so under -1, instead of waiting for ever.
TEST_F(AccountRecordWorkflows, ASessionRenewalEndsOnAnUnavailableServer) {
  controller().StopMTXTimer();
  Social_Info* social = GetSocialInfo();
  ASSERT_NE(social, nullptr);
  auto user = std::make_shared<SocialUser>();
  user->qzmobileUserId = "U9";
  user->torrikUserId = "900123";
  // Login, session key and the reply naming the Torrik user together make the session connected.
  // The check that follows matters: without a connected session, the final expectation that it is
  // logged out would hold from the start.
  social->didLoginToSocialNetworkWithAppUserId("U9", "D123", user);
  social->setTkSessionKey(std::string("sk-1"));
  social->didReceiveGetUserIndirectWithTorrikUserID(std::string("900123"), std::string("U9"));
  ASSERT_TRUE(social->isSocialNetworkConnected());
  CRRenewTorrikToken renewal(std::string("U9"), std::string("900123"), "zentari_device", "D123");
  renewal.initOriginalRequestId(-1, 116, 117);
  renewal.removeRequestIdOnFinish(false);
  renewal.sendNextRequest();
  ASSERT_FALSE(controller().requestsQ.empty());
  // With the timer stopped, the renewal's call stays at the back of the queue, where its id can be
  // read from the record.
  const int sent = RecordInt(controller().requestsQ.back(), "requestId");
  ASSERT_TRUE(renewal.isWaitingForResponseFromRequestId(sent, Event_ServerUnavailable));
  // Unlike an ignore entry, the renewal does not claim this event.
  EXPECT_FALSE(renewal.isWaitingForResponseFromRequestId(sent, Event_HalvexServerError));
  renewal.handleResponseFromRequestId(sent, Event_ServerUnavailable, nullptr);
  ASSERT_TRUE(renewal.isComplete());
  heard.clear();
  renewal.sendCompleteEvent();
  ASSERT_EQ(heard.size(), 1u);
  // The completion reports the server failure itself and not 117, the failure event given to
  // initOriginalRequestId.
  EXPECT_EQ(heard[0].event, Event_ServerUnavailable);
  EXPECT_EQ(heard[0].requestId, -1);
  EXPECT_FALSE(social->isSocialNetworkConnected());
}

}  // namespace
