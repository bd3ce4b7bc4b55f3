// Every reply state against the fake server on the virtual clock: the success reply of
// tests/App/replies and failure replies, with the events, caches, records and follow-up
// requests each one leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <functional>
#include <set>
#include <sstream>

#include "host/net/UrlConnection.h"
#include "App/ChainedRequests/CRGetFacebookFriends.h"
#include "App/ChainedRequests/CRGetFriendAchievements.h"
#include "App/ChainedRequests/CRGetGoogleContacts.h"
#include "App/ChainedRequests/CRIgnoreResponse.h"
#include "App/ChainedRequests/CRSocialInfoGetFriendInfo.h"
#include "App/ChainedRequests/ChainedRequest.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreNetwork.h"
#include "App/CoreScheduler.h"
#include "App/DirectSocialRequests.h"
#include "App/FeedFunctions.h"
#include "App/HandleLaunchURL.h"
#include "App/MTX_Module.h"
#include "App/ReplyHandler.h"
#include "App/ReplyParsers.h"
#include "App/ServerSwitches.h"
#include "App/ServerURLs.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "App/StoreCatalogue.h"
#include "App/TrackingStore.h"
#include "OnlineTestSupport.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/VXGController.h"
#include "host/foundation/DateFormat.h"
#include "host/net/Digest.h"
#include "online/social/AuthTokenRenewer.h"
#include "online/social/IdentityModule.h"
#include "online/social/PictureImageCache.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using testsupport::FakeServer;

// One delivered event. The list of these keeps the order of delivery, so tests can check both how
// many came and in what order.
struct ReplySeen {
  int listener;
  int event;
  int requestId;
  json data;
};

// Returns the bytes unchanged; binary mode keeps line ends as they are. A file that cannot be
// opened gives an empty string and no error, so a wrong name first shows up as a reply the core
// cannot read.
std::string ReadReplyFile(const std::string& name) {
  std::ifstream in(std::string(ZIBS_APP_REPLIES_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A module whose replies are checked: it answers its own event 9001 with what it got.
class EchoModule : public MTX_Module {
 public:
  explicit EchoModule(std::string server) : server_(std::move(server)) {}
  json buildRequest(int, const json&) override {
    return {
        {"requestType", "GET"}, {"server", server_}, {"apiCall", "/friends/api/echo"}, {"initParams", ""}};
  }
  // Sent under the request's own id, so it follows the normal mapping to a listener and the test
  // can see exactly which state and reply reached the module.
  void parseResponse(int requestId, int moduleState, const json& reply) override {
    SendEventToListener(9001, requestId, {{"moduleState", moduleState}, {"reply", reply}});
  }
  // A separate event number tells a server failure from a parsed reply.
  void onServerError(int requestId, int, const json&) override {
    SendEventToListener(9002, requestId, nullptr);
  }
  std::string getStateName(int) override { return "ECHO"; }

 private:
  std::string server_;
};

// Sends single request states through the core's queue and network code and collects the events
// that come back. send queues a state and sets the reply for its path, settle runs the loop until
// the request has ended, and only checks that exactly one event came of it. eventsOf filters by
// request id, so a test can send one request after another without clearing seen.
class ReplyTable : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    startKnownCore({"m2u", "user", "product", "drm", "tracking", "director", "torrik", "cipgl", "friends",
                    "avatars", "akamai", "vxg", "s2s"});
    // These values come back in later expectations: 1001 is the answer of state 12, and both
    // numbers are among the arguments of the second VXG call in the director test.
    userInfo().m_iAppSellId = 1001;
    userInfo().m_iAppProdId = 2002;
    userInfo().m_LangCode = "fr";
    controller().storeQZDeviceId(std::string("D123"));
    controller().mQZDeviceId = "D123";
    // Listeners 0 to 4 all append to seen together with their own number, so an event that goes to
    // an unexpected listener is noticed and not lost.
    for (int l = 0; l <= 4; ++l)
      RegisterEventListener([this, l](int e, int r, const json& d) { seen.push_back({l, e, r, d}); }, l);
    controller().StartMTXTimer();
  }

  // Loads the prepared reply of a state: state_03.json for 3, and state_73.xml for 73, the one
  // state stored as XML. Each @SERVER@ in the text becomes the fake server's address, which is
  // known only at run time. The loop ends because that address does not contain the marker itself.
  FakeServer::Reply fileReply(int state) {
    FakeServer::Reply r;
    char name[32];
    std::snprintf(name, sizeof name, state == 73 ? "state_%02d.xml" : "state_%02d.json", state);
    r.body = ReadReplyFile(name);
    for (size_t at; (at = r.body.find("@SERVER@")) != std::string::npos;)
      r.body.replace(at, 8, server.baseUrl());
    if (state == 73) r.contentType = "text/xml";
    return r;
  }
  static FakeServer::Reply body(const std::string& text) {
    FakeServer::Reply r;
    r.body = text;
    return r;
  }

  // Queues the state through the request table and gives its path the reply.
  int send(int state, const FakeServer::Reply& reply, json params = json::object()) {
    // The parameters have to be in place before addState, which builds the record from them. The
    // reply can be set only afterwards, because its path is read from the record, and that is
    // early enough since the loop has not run in between.
    const int id = controller().getNextRequestId();
    GetRequestParams() = std::move(params);
    controller().addState(state, id);
    routeQueued(id, reply);
    return id;
  }
  void routeQueued(int id, const FakeServer::Reply& reply) {
    for (const auto& r : controller().requestsQ)
      if (RecordInt(r, "requestId") == id) {
        const std::string url = r["url"];
        const size_t start = url.find('/', url.find("//") + 2);
        const std::string path =
            url.substr(start, url.find('?') == std::string::npos ? std::string::npos : url.find('?') - start);
        server.reply(path, reply);
        return;
      }
    ADD_FAILURE() << "nothing queued under " << id;
  }
  std::vector<ReplySeen> eventsOf(int id) const {
    std::vector<ReplySeen> out;
    for (const auto& s : seen)
      if (s.requestId == id) out.push_back(s);
    return out;
  }
  // networkRequests holds the ids in use, keyed by their text, so an id is free once its key is
  // gone.
  bool idFree(int id) const { return GetCoreController()->networkRequests.count(std::to_string(id)) == 0; }
  // Waits for the request to end: an event for it and its id free, or only a free id.
  bool settle(int id, bool expectEvent = true) {
    const bool ok = await([&] { return idFree(id) && (!expectEvent || !eventsOf(id).empty()); });
    advanceMs(400);  // a second event would arrive within the next passes
    return ok;
  }
  // Expects exactly one event for id and returns it through last_, which the checks after it read
  // as well. With no event it hands back a record of -1 values, so the test fails on its
  // expectations instead of reading past the end of a list. With several it keeps the last. The
  // result refers to last_, so the next call changes what an earlier one returned.
  const ReplySeen& only(int id) {
    const auto events = eventsOf(id);
    static const ReplySeen none{-1, -1, -1, nullptr};
    EXPECT_EQ(events.size(), 1u) << "request " << id;
    last_ = events.empty() ? none : events.back();
    return last_;
  }

  std::vector<ReplySeen> seen;
  ReplySeen last_;
};

TEST_F(ReplyTable, IdentityStatesSucceedWithTheirRecordsAndEvents) {
  // 3: the user id, rewritten into the waiting requests; 162 only when it was not set.
  userInfo().m_QZUID.reset();
  int id = send(3, fileReply(3));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 162);
  EXPECT_EQ(last_.data, "4242");
  EXPECT_EQ(userInfo().m_QZUID, "4242");
  EXPECT_FALSE(IsUserIdLookupFailed());

  // 4: a perma-cached anonymous id wins over the reply's.
  SetCachedAnonymousUid("CACHED");
  id = send(4, fileReply(4));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 164);
  EXPECT_EQ(last_.data, "CACHED");

  // 5 with and without "byPass".
  id = send(5, fileReply(5));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 166);
  EXPECT_EQ(last_.data, json({{"uid", "4243"},
                              {"uidFromResponse", "4243"},
                              {"byPass", true},
                              {"isAnon", false},
                              {"resultCode", 0}}));
  id = send(5, body(R"({"resultCode":0,"uid":"77","isAnon":true})"));
  ASSERT_TRUE(settle(id));
  // Without "byPass" the cached id takes the place of the reply's in "uid", the reply's own id
  // stays beside it, and isAnon and resultCode are not passed on.
  EXPECT_EQ(only(id).data, json({{"uid", "CACHED"}, {"uidFromResponse", "77"}}));

  id = send(6, fileReply(6), {{"uid", "U9"}, {"udidHash", "H"}});
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 268);
  EXPECT_EQ(last_.data, json({{"encryptedToken", "tok"}, {"userId", "U9"}, {"resultCode", 0}}));

  {
    testsupport::LogCapture log;
    id = send(81, fileReply(81));
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(only(id).event, 186);
    EXPECT_EQ(last_.data, json({{"QZDeviceId", "D123"}, {"resultCode", 0}}));
    // The device id is named in the debug log only as present.
    EXPECT_TRUE(log.contains("QZ Device ID validation successful: ***")) << log.joined();
    EXPECT_FALSE(log.contains("D123")) << log.joined();
  }

  id = send(82, fileReply(82));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 188);
  EXPECT_EQ(last_.data, json({{"QZDeviceId", "D999"}, {"resultCode", 0}}));
  EXPECT_EQ(controller().mQZDeviceId, "D999");
  // A successful answer sets the time of the last device-id request back to 0, so the pause that
  // follows an unanswered request does not apply.
  EXPECT_EQ(GetLastDeviceIdRequestTime(), 0);

  id = send(83, fileReply(83));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 310);
  EXPECT_EQ(last_.data["anything"], json({1, 2}));
}

// Stands for the start-up refresh: it waits for the director's 308.
class DirectorWaiter : public ChainedRequest {
 public:
  explicit DirectorWaiter(int id, std::vector<int>* order) : id_(id), order_(order) {}
  // done_ makes it take a single 308; a second one would find nobody waiting.
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override {
    return requestId == id_ && event == 308 && !done_;
  }
  void handleResponseFromRequestId(int, int event, const json&) override {
    // order_ points at the test's own list, so this entry lands among the listener's entries and
    // shows where the workflow comes in the sequence.
    order_->push_back(event);
    done_ = true;
  }

 private:
  int id_;
  std::vector<int>* order_;
  bool done_ = false;
};

// One director reply causes three events in a fixed order: 61, then 58, then 308 for the waiting
// workflow. Everything the reply has to touch is set up beforehand: a pending Facebook login, an
// open gallery and a hardware id of -1, so that each change seen afterwards comes from the reply.
TEST_F(ReplyTable, DirectorReplyStoresIdsAndAnswersSixtyOneThenFiftyEightThenTheWorkflow) {
  CreateSocialInfo();
  SetFacebookLoginPending(true);
  SetGalleryOpen(true);
  userInfo().m_AppVersion = "1.2.3";
  userInfo().m_iHWID = -1;
  std::vector<int> order;
  const int id = send(8, fileReply(8));
  auto waiter = std::make_shared<DirectorWaiter>(id, &order);
  waiter->initOriginalRequestId(9000, -1, -1);
  waiter->removeRequestIdOnFinish(false);
  ChainedRequestManager::getInstance().addChainedRequest(waiter);
  RegisterEventListener(
      [&](int e, int r, const json&) {
        // Only this request's events are noted, which keeps anything else the game hears out of
        // the sequence.
        if (r == id) order.push_back(e);
      },
      0);
  ASSERT_TRUE(await([&] { return idFree(id) && order.size() >= 3; }));
  EXPECT_EQ(order, (std::vector<int>{61, 58, 308}));
  EXPECT_EQ(userInfo().m_iHWID, 88);
  EXPECT_EQ(userInfo().m_iVXGId, 12);
  EXPECT_EQ(userInfo().m_iAppProdId, 2002);
  EXPECT_EQ(userInfo().m_TorrikGameCode, "TG1");
  EXPECT_EQ(userInfo().m_FacebookAppId, "FB77");
  EXPECT_EQ(GetModuleBaseURL("m2u"), server.baseUrl() + "/m2u/");
  EXPECT_EQ(GetBadgePollInterval(), 300);
  EXPECT_FALSE(IsFacebookLoginPending());
  ASSERT_TRUE(GetSocialInfo()->mFacebookAgent);
  EXPECT_EQ(GetSocialInfo()->mFacebookAgent->appId(), "FB77");
  EXPECT_EQ(GetSocialInfo()->mFacebookAgent->loginsStarted(), 1);
  ASSERT_EQ(VXGCalls().size(), 2u);
  EXPECT_EQ(VXGCalls()[0].name, "VXGStartLogin");
  // 88 is the hardware id that the reply put in place of -1, and 1.2.3 is the version set at the
  // start of the test, so the call is made after the reply's values have been stored.
  EXPECT_EQ(VXGCalls()[1].args, (std::vector<std::string>{"88", "2002", "1001", "1.2.3", "12"}));
}

// Each row fails the director request while a second request, state 22, waits behind it. The
// director's own event depends on the code and on whether a Facebook login is pending: -5 gives 37
// without one and 69 with one. The waiting request hears 57 in each row. Only -70002 also marks
// the look-up as failed, the mark the window in the next test depends on.
TEST_F(ReplyTable, DirectorFailuresAnswerTheQueueWithFiftySeven) {
  struct Case {
    int code;
    bool facebookPending;
    int event;  // the director request's own listener event
  } cases[] = {{-70002, false, 57}, {-5, false, 37}, {-5, true, 69}, {-80000, false, 37}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    seen.clear();
    SetFacebookLoginPending(k.facebookPending);
    // Held back until both requests are queued, so that the second is already waiting behind the
    // director request when the reply arrives.
    controller().pausePendingRequests();
    const int id = send(8, body("{\"resultCode\":" + std::to_string(k.code) + "}"));
    const int queued = controller().getNextRequestId();
    GetRequestParams() = json::object();
    controller().addState(22, queued);
    controller().unpausePendingRequests();
    ASSERT_TRUE(await([&] { return idFree(id) && idFree(queued); }));
    advanceMs(400);
    // Copied, because only returns a reference to last_ and the call for the queued request
    // further down overwrites it.
    const ReplySeen own = only(id);
    EXPECT_EQ(own.event, k.event);
    if (k.event == 69) {
      EXPECT_EQ(own.data["errorCode"], "-1003");
    }
    EXPECT_EQ(only(queued).event, 57);
    // The first row shows the fixture's 77 being replaced by -1; the later rows start from -1 and
    // must stay there.
    EXPECT_EQ(userInfo().m_iHWID, -1);
    EXPECT_EQ(IsDirectorLookupFailed(), k.code == -70002);
    EXPECT_FALSE(IsFacebookLoginPending());
  }
}

// A recently failed look-up makes the core answer by itself instead of asking the director again.
// With no usable hardware id, three requests in a row get 57 each, none of them enters the queue
// and the server sees no traffic at all.
TEST_F(ReplyTable, DirectorWindowAnswersFiftySevenAndFreesEachId) {
  // Unknown hardware ids: failed (-1), never told (0, a new or loaded record) and the
  // server's own "unknown" value.
  for (int hwId : {-1, 0, 9879}) {
    SCOPED_TRACE(hwId);
    userInfo().m_iHWID = hwId;
    SetDirectorLookupFailed(true);
    // The window is counted from this time, so it is set afresh for each hardware id; the waiting
    // in an earlier round has moved the clock on.
    SetLastDirectorRequestTime(host::nowWallMs());
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
      ids.push_back(controller().getNextRequestId());
      GetRequestParams() = json::object();
      controller().addState(22, ids.back());
    }
    EXPECT_TRUE(controller().requestsQ.empty());
    ASSERT_TRUE(await([&] {
      for (int id : ids)
        if (!idFree(id)) return false;
      return true;
    }));
    advanceMs(400);
    for (int id : ids) EXPECT_EQ(only(id).event, 57);
  }
  EXPECT_EQ(server.requests().size(), 0u);
}

// These states change stored values and raise no event, so settle waits for the free id alone and
// the effect is read from the records.
TEST_F(ReplyTable, TrackingStatusAndAdvertisingStatesChangeStateWithoutEvents) {
  int id = send(10, fileReply(10));
  ASSERT_TRUE(settle(id, false));
  EXPECT_TRUE(eventsOf(id).empty());
  EXPECT_TRUE(userInfo().m_bAppLoggingDisabled);
  EXPECT_EQ(userInfo().m_DisabledEvents, json({10005, 30019}));

  // Two app starts are noted, of types 7 and 8. The reply of state 79 disables type 7, so its
  // entry is dropped and only 8 is left.
  AdTracking::sharedInstance().trackAppStart(7, "Seven");
  AdTracking::sharedInstance().trackAppStart(8, "Eight");
  id = send(79, fileReply(79));
  ASSERT_TRUE(settle(id, false));
  EXPECT_TRUE(eventsOf(id).empty());
  ASSERT_EQ(AdTracking::sharedInstance().events().size(), 1u);
  EXPECT_EQ(AdTracking::sharedInstance().events()[0].mType, 8);
  EXPECT_EQ(AdTracking::sharedInstance().disabledEventTypes(), std::vector<std::string>{"7"});

  id = send(33, fileReply(33));
  ASSERT_TRUE(settle(id, false));
  EXPECT_TRUE(eventsOf(id).empty());
  EXPECT_TRUE(userInfo().m_bUserRegistered);
  EXPECT_EQ(userInfo().m_UserName, "Zib Player");
}

TEST_F(ReplyTable, PushApplicationAndProfileStates) {
  // A null data entry means that the event carries nothing. The other rows show the form in which
  // a result is passed on, as text such as "1" or as the reply's object.
  struct Case {
    int state;
    json params;
    int event;
    json data;
  } cases[] = {
      {11, json::object(), 4, nullptr},
      {21, {{"params", "sellId=1001"}}, 52, "1"},
      {25, json::object(), 54, "1"},
      {75, json::object(), 89, nullptr},
      {76, {{"templateType", "invite"}}, 96, {{"resultCode", 0}, {"message", "Come and play"}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state);
    const int id = send(k.state, fileReply(k.state), k.params);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(only(id).event, k.event);
    EXPECT_EQ(last_.data, k.data);
  }
}

// State 12 is answered from the sell id already in the user record: the server gets no request,
// yet the caller hears an event and its id is freed just as after a reply.
TEST_F(ReplyTable, TheLocalSellIdAnswerIsASuccess) {
  const int id = controller().getNextRequestId();
  controller().addState(12, id);
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 41);
  EXPECT_EQ(last_.data, "1001");
  EXPECT_EQ(server.requests().size(), 0u);
}

// The kind set for a download decides which event its answer becomes: 146 for kind 2, 39 for kind
// 1, and 12 when no kind was set. The item identifier is passed on only if the request named one,
// and the answer without a kind carries itemSellId instead.
TEST_F(ReplyTable, DownloadsAnsweredWithJsonAndTheDownloadAddress) {
  // 13 answered with JSON, by kind.
  struct Case {
    int kind;
    const char* identifier;
    int event;
    json data;
  } cases[] = {{2, nullptr, 146, {{"content", "hello"}}},
               {2, "pack.zip", 146, {{"content", "hello"}, {"itemIdentifier", "pack.zip"}}},
               {1, "asset", 39, {{"content", "hello"}, {"itemIdentifier", "asset"}}},
               {0, nullptr, 12, {{"content", "hello"}, {"itemSellId", "0"}}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.event);
    const int id = controller().getNextRequestId();
    // Kind 0 in the table means that no entry is made for the id, rather than an entry holding 0.
    if (k.kind) SetDownloadKind(id, k.kind);
    // State 13 takes its address from the parameters and not from a module's base address, so it
    // has to be pointed at the fake server by hand.
    GetRequestParams() = {{"fileURL", server.baseUrl() + "/drm/pack.json"}};
    if (k.identifier) GetRequestParams()["itemIdentifier"] = k.identifier;
    controller().addState(13, id);
    routeQueued(id, fileReply(13));
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(only(id).event, k.event);
    EXPECT_EQ(last_.data, k.data);
    EXPECT_EQ(GetDownloadKind(id), -1);  // the entry is gone
  }

  // 29: the address is stored and the item downloaded under the same id.
  FakeServer::Reply file;
  file.contentType = "application/octet-stream";
  file.body = "ITEM-BYTES";
  server.reply("/drm/file.bin", file);
  SetCurrentItemSellId(1001);
  int id = send(29, fileReply(29));
  ASSERT_TRUE(settle(id));
  // The caller hears only the end of the second step, with the file's bytes; nothing is sent to it
  // when the address arrives.
  EXPECT_EQ(server.requestCount("/drm/file.bin"), 1u);
  EXPECT_EQ(only(id).event, 12);
  EXPECT_EQ(last_.data["content"], "ITEM-BYTES");

  // 29 without an address: 13 with -9999 and nothing downloaded.
  id = send(29, body(R"({"resultCode":0,"infoData":{"fileURL":[]}})"));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 13);
  EXPECT_EQ(last_.data["resultCode"], "-9999");
  // Still one, from the successful download above.
  EXPECT_EQ(server.requestCount("/drm/file.bin"), 1u);
}

// Each reply has to show up in two places, in the event for the caller and in the shared promotion
// caches. The states run on one core, so a cache filled by an earlier reply is still there for the
// later checks.
TEST_F(ReplyTable, PromotionStatesFillTheirCaches) {
  int id = send(22, fileReply(22));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 22);
  EXPECT_EQ(Banner::decode(last_.data).m_ImgData, std::string("\x01\x02\x03"));
  ASSERT_TRUE(GetPromotionCaches().bannerCache);
  EXPECT_EQ(GetPromotionCaches().bannerCache->m_iBannerId, 31);

  id = send(23, fileReply(23), {{"type", 1}, {"maxTickers", 2}});
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 26);
  ASSERT_EQ(last_.data.size(), 1u);
  EXPECT_EQ(Ticker::decode(last_.data[0]).m_Type, "hot");
  ASSERT_TRUE(GetPromotionCaches().tickerCache);
  EXPECT_GT(GetPromotionCaches().tickerCacheTime, 0);

  const double before = GetPromotionCaches().bannerCacheTime;
  // Virtual time has to move, or a new stamp could not be told from the old one.
  advanceMs(2000);
  id = send(35, fileReply(35));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 24);
  EXPECT_EQ(last_.data.size(), 2u);
  ASSERT_TRUE(GetPromotionCaches().bannersCache);
  EXPECT_EQ(GetPromotionCaches().bannersCache->size(), 2u);
  EXPECT_GT(GetPromotionCaches().bannerCacheTime, before);  // each banner stamps it

  // 24: the message goes to the listener, or on screen when asked to show at once.
  id = send(24, fileReply(24));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 28);
  EXPECT_EQ(last_.data["but1"], "Non, merci");
  EXPECT_EQ(last_.data["but2"], "Oui");
  ASSERT_EQ(userInfo().m_Messages.size(), 1u);
  // Alerts are shared by the whole process, so they are cleared before the check and again after
  // it.
  host::uikit::AlertView::resetForTesting();
  SetShowMessageAtOnce(true);
  userInfo().m_Messages.clear();
  id = send(24, fileReply(24));
  // Shown on screen, the message raises no event, so only the free id is waited for.
  ASSERT_TRUE(settle(id, false));
  EXPECT_TRUE(eventsOf(id).empty());
  ASSERT_TRUE(host::uikit::AlertView::frontAlert());
  EXPECT_EQ(host::uikit::AlertView::frontAlert()->title(), "Bonjour");
  host::uikit::AlertView::resetForTesting();
  InAppMessageAlert().reset();
}

// The order of the feed states matters. 14 fills the feed cache, the reply without feeds that
// follows is answered from that cache, and 17 finally drops it. The remaining states bring their
// own replies and do not depend on it.
TEST_F(ReplyTable, FeedStoryAndRegistrationStates) {
  // Feeds of owners who are not cached friends are dropped after each reply: owner 77 is
  // one ("bob" reads as no user id and is never looked up).
  auto owner = std::make_shared<SocialUser>();
  owner->velmarId = "2077";
  owner->qzmobileUserId = "77";
  QZMTX_KORVAData::getInstance().updateBasicUserInfoWithSocialUsers({owner});
  QZMTX_KORVAData::getInstance().setCachedAllFriendsIds({"2077"});
  int id = send(14, fileReply(14), {{"uid", "555"}});
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 43);
  ASSERT_EQ(last_.data["newsFeedData"].size(), 2u);
  const NewsFeed_Content newest = NewsFeed_Content::decode(last_.data["newsFeedData"][0]);
  EXPECT_EQ(newest.m_newsFeedId, "502");  // newest first
  EXPECT_EQ(newest.m_owner, "bob");
  const NewsFeed_Content older = NewsFeed_Content::decode(last_.data["newsFeedData"][1]);
  EXPECT_EQ(older.m_owner, "77");
  EXPECT_EQ(older.m_createdDate, 1400000000.0);
  ASSERT_TRUE(older.m_actionLinks);
  EXPECT_EQ(older.m_actionLinks->size(), 1u);
  ASSERT_TRUE(newest.m_actionLinks);  // no "actionLinks": an empty list, never none
  EXPECT_TRUE(newest.m_actionLinks->empty());

  // A news reply without feeds still answers with the cached page.
  id = send(14, body(R"({"resultCode":0})"));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).data["newsFeedData"].size(), 2u);

  id = send(42, fileReply(42));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 160);
  EXPECT_EQ(last_.data["challengesFeedData"].size(), 1u);

  struct Case {
    int state;
    int event;
    json data;
  } simple[] = {
      {15, 46, {{"resultCode", "0"}}}, {16, 48, {{"resultCode", "0"}}}, {47, 254, {{"resultCode", "0"}}}};
  for (const auto& k : simple) {
    SCOPED_TRACE(k.state);
    id = send(k.state, fileReply(k.state));
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(only(id).event, k.event);
    EXPECT_EQ(last_.data, k.data);
  }
  id = send(17, fileReply(17));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 50);
  EXPECT_FALSE(QZMTX_KORVAData::getInstance().hasNewsFeedsCache());

  id = send(18, fileReply(18), {{"messageTypes", "1"}});
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 242);
  EXPECT_EQ(RegistrationMessage::decode(last_.data["registrationMessagesData"][0]).m_type, 2);

  id = send(19, fileReply(19));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 244);
  EXPECT_EQ(OptionalRegistrationField::decode(last_.data["optionalRegistrationFieldsData"][0]).m_label,
            "City");

  id = send(20, fileReply(20));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 172);
  const json& logos = last_.data["logoMessagesData"];
  EXPECT_EQ(logos.size(), 2u);
  EXPECT_EQ(LogoMessage::decode(logos["halvex_logo_dynamic"]).m_title, "second");

  id = send(50, fileReply(50));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 298);
  EXPECT_EQ(RegistrationMessage::decode(last_.data["registrationMessagesData"][0]).m_message,
            "Social features are off");
}

TEST_F(ReplyTable, FriendProfileAndGameStates) {
  int id = send(39, fileReply(39), {{"uids", "101,202"}});
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 107);
  EXPECT_EQ(last_.data["uids"], json({"101", "202"}));
  // A field other than "uids" has to come through to the caller unchanged.
  EXPECT_EQ(last_.data["extra"], "kept");

  id = send(40, fileReply(40), {{"velmarId", "V1"}});
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 250);
  EXPECT_EQ(last_.data["resultCode"], "0");
  EXPECT_EQ(last_.data["serverApiVersion"], "2.0");
  EXPECT_EQ(last_.data["userProfile"]["firstname"], "Ann");
  EXPECT_EQ(last_.data["userProfile"]["gender"], 1);
  EXPECT_EQ(last_.data["userProfile"]["qzmobileUserId"], "555");
  EXPECT_EQ(last_.data["userProfile"]["useRealnameAsDisplayname"], 2);

  id = send(41, fileReply(41));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 252);
  EXPECT_EQ(last_.data["changed"], true);

  // Two request states with one outcome: both give event 180 with the games listed under the user
  // id.
  for (int state : {43, 44}) {
    GetRequestParams() = json::object();
    id = send(state, fileReply(state), {{"uids", "555"}});
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(only(id).event, 180);
    EXPECT_EQ(last_.data["resultCode"], "0");
    EXPECT_EQ(last_.data["uids"]["555"][0], 1001);
  }

  id = send(45, fileReply(45), {{"sellIds", "1001"}});
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 182);
  const GameInfo game = GameInfo::decode(last_.data["gamesData"]["1001"]);
  EXPECT_EQ(game.m_productId, 2002);
  EXPECT_TRUE(game.m_isChallengeable);
  id = send(46, fileReply(46), {{"sellIds", "1003"}});
  ASSERT_TRUE(settle(id));
  EXPECT_TRUE(only(id).data["gamesData"].contains("1003"));
  // Only the game with an icon address had its icon asked for.
  EXPECT_EQ(PictureImageCache::sharedPictureImageCache().requestedURLs(),
            std::vector<std::string>{"http://127.0.0.1/icon.png"});

  id = send(48, fileReply(48));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 292);
  EXPECT_EQ(last_.data, json({{"userId", "555"}, {"scores", "public"}, {"homes", "friends"}}));
  // Without "qzmUserId" the reply is a failure even with result code 0.
  id = send(48, body(R"({"resultCode":0,"feedPrivacyData":[]})"));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 293);
  // The error keeps the reply's own code, so a failure can carry the text "0".
  EXPECT_EQ(last_.data["errorCode"], "0");

  id = send(49, fileReply(49));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 294);
  id = send(51, fileReply(51));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 306);
  EXPECT_EQ(last_.data["ids"][0]["zentariId"], "555");
}

TEST_F(ReplyTable, SwitchesAndCountry) {
  int id = send(52, fileReply(52));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 300);
  EXPECT_TRUE(IsHalvexLoginDisabled());
  EXPECT_FALSE(IsSendMacAddressOn());  // named twice: the later false wins

  // An empty body in a row means the stored reply of the state. country is what the user record
  // should hold afterwards; a row without one expects the earlier "ZZ" to be still there, so a
  // failed look-up does not wipe a known country.
  struct Case {
    int state;
    std::string body;
    int event;
    json data;
    std::optional<std::string> country;
  } cases[] = {
      {73, "", 290, "NL", "NL"},
      {74, "", 290, "FR", "FR"},
      {73, "<r><IPLocation><country>UNKNOWN</country></IPLocation></r>", 291, "-1011", std::nullopt},
      {73, "<r><IPLocation><country>X</country></IPLocation></r>", 291, "-1011", std::nullopt},
      {73, "<r><error code=\"-5\"/><error code=\"-70\"/></r>", 37, "-70", std::nullopt},
      {73, "<r><error code=\"-20000\"/></r>", 291, "-20000", std::nullopt},
      {73, "<r><error/></r>", 291, "", std::nullopt},
      {73, "not xml at all", 291, "-1011", std::nullopt},
      {73,
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
       "<r><IPLocation><country>&e;</country></IPLocation></r>",
       291, "-1011", std::nullopt},
      {74, R"({"resultCode":0})", 291, "-1011", std::nullopt},
      {74, R"({"resultCode":0,"countryCode":"UNKNOWN"})", 291, "-1011", std::nullopt},
  };
  // The answers "UNKNOWN" and the one-letter "X" are refused with -1011, as is text that is not
  // XML. Of two error elements the later one counts: -5 followed by -70 gives "-70". The row whose
  // country is an external entity also ends in -1011, so the file it names is not read into the
  // result.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    userInfo().m_Country = "ZZ";
    id = send(k.state, k.body.empty() ? fileReply(k.state) : body(k.body));
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(only(id).event, k.event);
    EXPECT_EQ(last_.data, k.data);
    EXPECT_EQ(userInfo().m_Country, k.country.value_or("ZZ"));
  }
}

// Module requests are queued with QueueModuleRequest and not with send, because the module itself
// builds them; only the reply for their path still has to be set. The module turns what it was
// given into an event, which is how the test sees it.
TEST_F(ReplyTable, ModuleRepliesGoToTheirModule) {
  EchoModule module(server.baseUrl());
  RegisterModule(&module);
  int id = QueueModuleRequest(static_cast<int>(module.moduleId), 7, json::object(), -1);
  routeQueued(id, fileReply(72));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 9001);
  EXPECT_EQ(last_.data["moduleState"], 7);
  EXPECT_EQ(last_.data["reply"]["module"], "reply");
  // Text that is not JSON reaches the module as data and size.
  id = QueueModuleRequest(static_cast<int>(module.moduleId), 8, json::object(), -1);
  routeQueued(id, body("plain"));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).data["reply"], json({{"data", "plain"}, {"dataSize", 5}}));
  // A module id without the module flag is dropped.
  NetworkHandler_CallBack(72, "{}", 4444, 3, 0, std::nullopt, 0);
  EXPECT_TRUE(eventsOf(4444).empty());
}

// Sends each state a failing reply and checks the event and the data with it. The data takes
// several forms: nothing, the code as text, an object with the code, or the five-key error
// dictionary. For many states a code from -9999 to -1 turns into 37: state 16 gives 37 for -5 but
// its own 49 for -20000. State 6 keeps its own 269 even for -1.
TEST_F(ReplyTable, FailureRepliesGiveEachStatesErrorEvent) {
  // Each row: the reply, the event and its data. -20000 lies outside the server's own
  // range (-9999 to -1), so rows that answer those with 37 show their own error.
  const json normalised = {{"errorType", ""},
                           {"errorField", ""},
                           {"errorCode", "-20000"},
                           {"errorReason", "bad"},
                           {"errorSeverity", ""}};
  const std::string failing = R"({"resultCode":-20000,"message":"bad"})";
  struct Case {
    int state;
    std::string body;
    int event;
    json data;
  } cases[] = {
      {4, failing, 165, nullptr},
      {5, failing, 167, {{"resultCode", -20000}}},
      {6, failing, 269, normalised},
      {6, R"({"resultCode":-1,"errorCode":"E1"})", 269, {{"resultCode", -1}, {"errorCode", "E1"}}},
      {81, failing, 187, {{"resultCode", -20000}}},
      {82, failing, 189, {{"resultCode", -20000}}},
      {83, failing, 311, {{"resultCode", -20000}, {"message", "bad"}}},
      {11, failing, 5, "-20000"},
      {21, failing, 53, "-20000"},
      {25, failing, 55, "-20000"},
      {75, failing, 90, "-20000"},
      {76,
       R"({"message":"no code"})",
       97,
       {{"errorType", ""},
        {"errorField", ""},
        {"errorCode", ""},
        {"errorReason", "no code"},
        {"errorSeverity", ""}}},
      {13, failing, 13, {{"resultCode", "-20000"}, {"itemSellId", "0"}}},
      {29, failing, 13, {{"resultCode", "-20000"}, {"itemSellId", "0"}}},
      {22, failing, 23, "-20000"},
      {23, failing, 27, "-20000"},
      {24, failing, 29, "-20000"},
      {35, failing, 25, "-20000"},
      {26, failing, 8, "-20000"},
      {36, failing, 31, "-20000"},
      {37, failing, 33, "-20000"},
      {14, failing, 44, {{"errorCode", "-20000"}}},
      {42, failing, 161, {{"errorCode", "-20000"}}},
      {15, failing, 47, {{"errorCode", "-20000"}}},
      {16, failing, 49, {{"errorCode", "-20000"}}},
      {16, R"({"resultCode":-5})", 37, {{"errorCode", "-5"}}},
      {17, failing, 51, {{"errorCode", "-20000"}}},
      {18, failing, 243, {{"errorCode", "-20000"}}},
      {19, failing, 245, {{"errorCode", "-20000"}}},
      {20, failing, 173, {{"errorCode", "-20000"}}},
      {20, R"({"resultCode":-9999})", 37, {{"errorCode", "-9999"}}},
      {50, failing, 299, {{"errorCode", "-20000"}}},
      {39, failing, 108, normalised},
      {40,
       R"({"message":"bad"})",
       251,
       {{"errorType", ""},
        {"errorField", ""},
        {"errorCode", ""},
        {"errorReason", "bad"},
        {"errorSeverity", ""}}},
      {41,
       R"({"resultCode":3})",
       253,
       {{"errorType", ""},
        {"errorField", ""},
        {"errorCode", "3"},
        {"errorReason", ""},
        {"errorSeverity", ""}}},
      {43, failing, 181, {{"errorCode", "-20000"}}},
      {44, R"({"resultCode":-1})", 37, {{"errorCode", "-1"}}},
      {45, failing, 183, {{"errorCode", "-20000"}}},
      {46, failing, 183, {{"errorCode", "-20000"}}},
      {47, failing, 255, {{"errorCode", "-20000"}}},
      {48, failing, 293, normalised},
      {49, failing, 295, normalised},
      {51,
       R"({"error":"E7","message":"bad"})",
       307,
       {{"errorType", ""},
        {"errorField", ""},
        {"errorCode", "E7"},
        {"errorReason", "bad"},
        {"errorSeverity", ""}}},
      {52, failing, 301, nullptr},
      {52, R"({"resultCode":-2})", 37, nullptr},
      {74, failing, 291, normalised},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.state) + " " + k.body);
    json params = json::object();
    // State 13 downloads from an address given in the parameters, so without this it would have no
    // path to set the failing reply on.
    if (k.state == 13) params["fileURL"] = server.baseUrl() + "/drm/pack.json";
    const int id = send(k.state, body(k.body), params);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(only(id).event, k.event);
    EXPECT_EQ(last_.data, k.data);
  }
  // Failures that also clear a cache or a record.
  EXPECT_EQ(userInfo().m_DeviceToken, "");
  EXPECT_FALSE(GetPromotionCaches().bannerCacheLanguage);
  EXPECT_FALSE(GetPromotionCaches().tickerCacheLanguage);
}

// GetUID asks for the user id first and remembers the state to resume once it is known. When that
// look-up fails the remembered state cannot be sent, so the caller has to hear the failure under
// its own id. A bad reply gives the error of the waiting state where it has one, such as 23 for
// state 22, and 37 otherwise; a network failure gives 37 in each row.
TEST_F(ReplyTable, FailedUserIdRequestsAnswerTheCallThatWaitedExactlyOnce) {
  // The states the failure column names, and the gated calls it did not know.
  struct Case {
    int waiting;
    int event;
  } cases[] = {{22, 23}, {23, 27}, {26, 8}, {35, 25}, {24, 37}, {11, 37}, {29, 37}, {37, 37}};
  for (const auto& k : cases) {
    for (bool network : {false, true}) {
      SCOPED_TRACE(std::to_string(k.waiting) + (network ? " network" : " reply"));
      seen.clear();
      SetUserIdLookupFailed(false);
      userInfo().m_QZUID.reset();
      FakeServer::Reply r = body(R"({"resultCode":-3})");
      // The body stays the same; the status alone turns the row into a network failure.
      if (network) r.status = 500;
      server.reply("/user/api/iphone/getLatestUid", r);
      const int id = controller().getNextRequestId();
      GetRequestParams() = json::object();
      GetUID(id, k.waiting);
      ASSERT_TRUE(settle(id));
      EXPECT_EQ(only(id).event, network ? 37 : k.event);
      if (!network) {
        EXPECT_EQ(last_.data, "-3");
      }
      EXPECT_TRUE(controller().requestsQ.empty());
      // Answered, the gated state is gone: a later request carries none and resumes nothing.
      EXPECT_EQ(controller().iReturnState, 0);
      EXPECT_FALSE(GetStateWaitingForUserId(id));
    }
  }
  // A gated call cancelled before its user id came waits no more.
  userInfo().m_QZUID.reset();
  SetUserIdLookupFailed(false);
  const int cancelled = controller().getNextRequestId();
  GetRequestParams() = json::object();
  GetUID(cancelled, 22);
  ASSERT_TRUE(GetStateWaitingForUserId(cancelled));
  CancelAllRequests();
  EXPECT_FALSE(GetStateWaitingForUserId(cancelled));
  EXPECT_EQ(controller().iReturnState, 0);
}

// Only 34 is the exit. With 35 the listener hears nothing and the id stays in use, so the same id
// can still report its end afterwards.
TEST_F(ReplyTable, MoreGamesExitReachesTheListenerAndFreesItsId) {
  const int id = controller().getNextRequestId();
  MoreGamesCallback(35, id, "ignored");
  EXPECT_TRUE(eventsOf(id).empty());
  EXPECT_FALSE(idFree(id));
  MoreGamesCallback(34, id, "bye");
  EXPECT_EQ(only(id).event, 34);
  EXPECT_EQ(last_.data, "bye");
  EXPECT_TRUE(idFree(id));
}

// Gives an empty string both when nothing is queued under id and when the record has no url. A
// test that expects a parameter to be absent should therefore also look for one that must be
// present.
std::string QueuedUrl(int id) {
  for (const auto& r : GetCoreController()->requestsQ)
    if (RecordInt(r, "requestId") == id) return r.value("url", std::string());
  return {};
}

// Takes the user-id gate through its three answers in order of time: refused within 60 s of a
// failure, a state 3 request while the identity module is down, and a state 4 request when it is
// up and nobody is signed in. The caller's id stays the same from the gate's request to the banner
// that follows it.
TEST_F(ReplyTable, TheUserIdGateAnswersWithinTheFailureMinuteAndResumesTheCallerBehindTheAnonymousId) {
  // Within 60 s of a failed user-id request: 37 on the next pass, nothing queued.
  userInfo().m_QZUID.reset();
  SetUserIdLookupFailed(true);
  const int limited = GetBannerForListener(1, 1);
  EXPECT_TRUE(controller().requestsQ.empty());
  ASSERT_TRUE(settle(limited));
  EXPECT_EQ(only(limited).event, Event_ServerError);
  EXPECT_TRUE(idFree(limited));

  // Afterwards the signed-out id is asked under the caller's own id.
  advanceMs(61000);
  const int signedOut = GetBannerForListener(1, 1);
  ASSERT_EQ(controller().requestsQ.size(), 1u);
  EXPECT_EQ(RecordInt(controller().requestsQ[0], "currState"), 3);
  EXPECT_EQ(RecordInt(controller().requestsQ[0], "requestId"), signedOut);
  // This request is not meant to be sent. Clearing the queue alone would leave its id marked as in
  // use, so the id is freed by hand.
  controller().requestsQ.clear();
  FreeRequestId(signedOut);

  // With the identity module up and nobody signed in, the anonymous id (priority off),
  // still under the caller's id; its reply queues the banner, which answers the caller.
  IdentityModuleInit();
  seen.clear();
  const int banner = GetBannerForListener(1, 1);
  ASSERT_EQ(controller().requestsQ.size(), 1u);
  EXPECT_EQ(RecordInt(controller().requestsQ[0], "currState"), 4);
  EXPECT_EQ(RecordInt(controller().requestsQ[0], "requestId"), banner);
  routeQueued(banner, body(R"({"resultCode":0,"uid":"A77"})"));
  // The banner's reply is set in advance by its path, because the banner request is queued only
  // once the anonymous id has been answered and routeQueued could not find it yet.
  server.reply("/m2u/api/core/getBanner", fileReply(22));
  ASSERT_TRUE(await([&] { return !eventsOf(banner).empty(); }, 60));
  ASSERT_TRUE(settle(banner));
  EXPECT_EQ(only(banner).event, Event_GetBannerDone);
  EXPECT_EQ(last_.listener, 1);
  EXPECT_EQ(userInfo().m_QZUID, "A77");
  EXPECT_EQ(GetCachedAnonymousUid(), "A77");
  // Looked up in the requests the server received, since the queued record has left the queue by
  // now.
  bool askedAnonymously = false;
  for (const auto& r : server.requests())
    if (r.target.find("updatePriority=false") != std::string::npos) askedAnonymously = true;
  EXPECT_TRUE(askedAnonymously);
  EXPECT_TRUE(idFree(banner));
}

TEST_F(ReplyTable, DeviceIdRequestsFollowTheMacSwitchAndPauseAMinuteAfterAnUnansweredOne) {
  // No switch entry sends the hash; the switch off leaves it out.
  const int withHash = RequestQZDeviceId(std::string("h1"));
  EXPECT_NE(QueuedUrl(withHash).find("macHash=h1"), std::string::npos);
  SetSendMacAddress(false, 1.0e9);
  const int withoutHash = RequestQZDeviceId(std::string("h1"));
  EXPECT_EQ(QueuedUrl(withoutHash).find("macHash"), std::string::npos);
  EXPECT_NE(QueuedUrl(withoutHash).find("vendorID="), std::string::npos);
  controller().requestsQ.clear();
  FreeRequestId(withHash);
  FreeRequestId(withoutHash);

  // A refused device-id request starts the minute.
  const int first = CallForListener(1, RequestQZDeviceId, std::optional<std::string>("h1"));
  // Points the queued request at port 1 on the loopback address, where the connection is refused.
  // Only the server part at the front is replaced; path and query stay as they were.
  for (auto& r : controller().requestsQ) {
    std::string url = r["url"];
    url.replace(0, server.baseUrl().size(), "http://127.0.0.1:1");
    r["url"] = url;
  }
  ASSERT_TRUE(settle(first));
  EXPECT_EQ(only(first).event, Event_ServerError);

  // Within it: 37 with "-1" on the next pass, the id freed, nothing sent; a queued request
  // that needs the device id is answered 37 as well.
  const int waiting = ValidateDeviceId(std::nullopt, std::nullopt, std::string("D123"));
  // Counted here, so the check below can show that neither of the two calls reached the server.
  const size_t sentBefore = server.requests().size();
  const int paused = CallForListener(1, RequestQZDeviceId, std::optional<std::string>("h1"));
  EXPECT_TRUE(controller().requestsQ.empty());
  ASSERT_TRUE(settle(paused));
  EXPECT_EQ(only(paused).event, Event_ServerError);
  EXPECT_EQ(last_.data, json({{"resultCode", "-1"}}));
  EXPECT_EQ(eventsOf(waiting).size(), 1u);
  EXPECT_EQ(server.requests().size(), sentBefore);

  // After it the request goes out again.
  advanceMs(60000);
  const int again = RequestQZDeviceId(std::string("h1"));
  EXPECT_EQ(controller().requestsQ.size(), 1u);
  EXPECT_FALSE(QueuedUrl(again).empty());
}

TEST_F(ReplyTable, DigestsDeviceIdAndTheEncryptedTokenRequest) {
  // The test suite of the digest's RFC.
  const std::pair<const char*, const char*> digests[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, hex] : digests) EXPECT_EQ(HexString(text), hex) << text;
  // Null gives an empty string, while text and numbers come back as they print and are not turned
  // into hex digits of their bytes.
  EXPECT_EQ(HexStringFromData(nullptr), "");
  EXPECT_EQ(HexStringFromData("<0a1b>"), "<0a1b>");
  EXPECT_EQ(HexStringFromData(42), "42");

  EXPECT_EQ(GetQZDeviceId(), "D123");
  // The cached id and the controller's field both have to go before GetQZDeviceId falls back to
  // "0". The field is put back afterwards for the token request, whose hash ends in "D123".
  controller().removeCachedQZDeviceId();
  controller().mQZDeviceId.reset();
  EXPECT_EQ(GetQZDeviceId(), "0");
  controller().mQZDeviceId = "D123";

  const int id = CallForListener(2, GetEncryptedToken, std::string("U5"));
  routeQueued(id, body(R"({"resultCode":0,"encryptedToken":"ET1","userId":"U5"})"));
  ASSERT_TRUE(settle(id));
  EXPECT_EQ(only(id).event, 268);
  EXPECT_EQ(last_.listener, 2);
  EXPECT_EQ(last_.data.value("encryptedToken", ""), "ET1");
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  // Target and body are joined, so the checks hold whether the parameters travel in the query or
  // in the body.
  const std::string sent = requests.back().target + "&" + requests.back().body;
  // The hash form is pinned here: the user id is hashed, then the device id follows as it
  // is (32 hex digits and the id); the two are not hashed together.
  EXPECT_NE(sent.find("qzdeviceid=" + host::net::md5Hex("U5") + "D123"), std::string::npos) << sent;
  EXPECT_EQ(sent.find(host::net::md5Hex("U5D123")), std::string::npos) << sent;
  EXPECT_NE(sent.find("uid=U5"), std::string::npos) << sent;
}

// The start notice goes out inside the call itself, under request id 0 and before the loop has
// run. The request for the latest id is queued only on a later pass, which is why it is waited
// for.
TEST_F(ReplyTable, AutoLoginTellsTheGameItStartsAndAsksForTheLatestIdFirst) {
  const int id = CallForListener(1, AutoLogin);
  EXPECT_TRUE(IdentityModuleIsInitialised());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].listener, 0);
  EXPECT_EQ(seen[0].event, Event_AutoLoginStarted);
  EXPECT_EQ(seen[0].requestId, 0);
  ASSERT_TRUE(await([&] { return !controller().requestsQ.empty(); }, 5));
  EXPECT_EQ(RecordInt(controller().requestsQ[0], "currState"), 5);
  EXPECT_EQ(IsLoginInProgress(), 1);
  EXPECT_EQ(GetAutoLoginRequestId(), id);
  // Cancelled there: 122 once, the count and the running id gone.
  CancelRequestById(id);
  ASSERT_TRUE(settle(id));
  std::vector<int> heard;
  // The end is reported to the other listeners too, so only the copy of listener 1 is counted.
  for (const auto& e : eventsOf(id))
    if (e.listener == 1) heard.push_back(e.event);
  EXPECT_EQ(heard, std::vector<int>{122});
  EXPECT_EQ(IsLoginInProgress(), 0);
  EXPECT_EQ(GetAutoLoginRequestId(), -1);
  EXPECT_TRUE(idFree(id));
}

// The ways a request goes wrong in the tests below. Malformed and NegativeCode arrive as complete
// replies, so the state's own error event can answer them; the other five already fail in the
// transfer and are handled as network failures.
enum class Failure { Timeout, NotFound, ServerError, Malformed, Truncated, Refused, NegativeCode };

const char* FailureName(Failure f) {
  switch (f) {
    case Failure::Timeout:
      return "40 s time-out";
    case Failure::NotFound:
      return "404";
    case Failure::ServerError:
      return "500";
    case Failure::Malformed:
      return "malformed JSON";
    // These texts only name the row in the trace when an expectation fails.
    case Failure::Truncated:
      return "truncated body";
    case Failure::Refused:
      return "refused connection";
    case Failure::NegativeCode:
      return "negative resultCode";
  }
  return "";
}

// Adds failing servers to the reply fixture. failureReply builds the reply for a kind of failure,
// failQueued attaches it to a request already in the queue, and sendFailing does both for a newly
// queued state. Time-outs and refused connections need another address, so failQueued may rewrite
// the queued url and has to run before the loop sends the request.
class ReplyFailures : public ReplyTable {
 protected:
  // Queues the state with the fake server failing as asked; returns the request id.
  int sendFailing(int state, Failure f) {
    FakeServer::Reply r = failureReply(f);
    // State 73 reads XML, so its malformed reply is an element left open instead of broken JSON.
    if (f == Failure::Malformed && state == 73) r.body = "<IPLocation><country>NL</country>";
    json params = json::object();
    if (state == 13) params["fileURL"] = server.baseUrl() + "/drm/pack.json";
    // A state left waiting for a user id by an earlier row must not be resumed by this row's
    // reply.
    controller().iReturnState = 0;
    const int id = send(state, r, params);
    // send has already set the reply for the path; this second step is needed for the failures
    // that move the request to another address.
    failQueued(id, f, r);
    return id;
  }
  // Turns a failure into a reply. A time-out holds its answer for 120 s, well past the 40 s limit.
  // The 404 carries a body that would read as a success, so only its status can make it fail. The
  // truncated reply has more than 4000 characters and is cut after 100 bytes. For a refused
  // connection the reply is never fetched, because failQueued sends the request elsewhere.
  FakeServer::Reply failureReply(Failure f) {
    FakeServer::Reply r;
    switch (f) {
      case Failure::Timeout:
        // On a server of its own, stopped after the row: a held answer keeps one of the
        // server's threads until then.
        r.delayMs = 120000;
        r.body = R"({"resultCode":0})";
        break;
      case Failure::NotFound:
        r.status = 404;
        r.body = R"({"resultCode":0})";
        break;
      case Failure::ServerError:
        r.status = 500;
        r.body = "oops";
        break;
      case Failure::Malformed:
        r.body = R"({"resultCode":0,"uid":)";
        break;
      case Failure::Truncated:
        r.body = R"({"resultCode":0,"padding":")" + std::string(4000, 'x') + "\"}";
        r.cutAfter = 100;
        break;
      case Failure::Refused:
      case Failure::NegativeCode:
        r.body = R"({"resultCode":-7})";
        break;
    }
    return r;
  }
  // Gives the queued request under id the failure: its path's reply, or another server.
  void failQueued(int id, Failure f, const FakeServer::Reply& r) {
    routeQueued(id, r);
    if (f == Failure::Timeout) {
      stalling_ = std::make_unique<FakeServer>();
      for (const auto& req : controller().requestsQ)
        if (RecordInt(req, "requestId") == id) {
          const std::string url = req["url"];
          // The path is found by skipping the length of the normal server's address, so the record
          // must still carry that address here. This is why the url is rewritten only in the step
          // after this one.
          const size_t start = server.baseUrl().size();
          stalling_->reply(url.substr(start, url.find('?') == std::string::npos ? std::string::npos
                                                                                : url.find('?') - start),
                           r);
        }
    }
    if (f == Failure::Refused || f == Failure::Timeout)
      for (auto& rec : controller().requestsQ)
        if (RecordInt(rec, "requestId") == id) {
          std::string url = rec["url"];
          // Swaps the address at the front and keeps path and query, so the request is otherwise
          // the one the core built. For a time-out the new server already has its held answer on
          // that same path.
          url.replace(0, server.baseUrl().size(),
                      f == Failure::Refused ? std::string("http://127.0.0.1:1") : stalling_->baseUrl());
          rec["url"] = url;
        }
  }
  void SetUp() override {
    ReplyTable::SetUp();
    // A held answer never comes: virtual time may run on to the time-out at once, while
    // any other transfer still gets the quiet window to answer.
    previousHeldCheck_ = host::net::setHeldTransferCheck(&FakeServer::isHolding);
  }
  void TearDown() override {
    if (stalling_) stalling_->stop();
    // The check belongs to the whole process, so the earlier one is put back for the tests that
    // follow.
    host::net::setHeldTransferCheck(previousHeldCheck_);
    ReplyTable::TearDown();
  }
  // Set only while a row plays a time-out. The tests stop and drop it at the end of the row;
  // TearDown does so when an assertion ended the test early.
  std::unique_ptr<FakeServer> stalling_;
  host::net::HeldTransferCheck previousHeldCheck_;
  // The Parts end these without an event: the failure rows of 10, 33, 79 and 80, state 33
  // on the network, and an unforced tracking post.
  static bool mayEndSilently(int state, Failure f) {
    // States 10, 79 and 80 are silent only when a reply came and was bad; when the network fails
    // they still have to raise an event. States 1 and 33 are silent in both cases.
    const bool replyFailure = f == Failure::Malformed || f == Failure::NegativeCode;
    return state == 1 || state == 33 || (replyFailure && (state == 10 || state == 79 || state == 80));
  }
};

// Runs 50 states against 7 failures, which makes 350 requests on one core. Whatever the server
// does, each must free its id, leave the queue empty and raise one event, or none where
// mayEndSilently says so.
TEST_F(ReplyFailures, EveryFamilyEndsEachRequestOnceWhateverTheServerDoes) {
  struct Family {
    const char* name;
    std::vector<int> states;
  } families[] = {
      {"identity", {3, 4, 5, 6, 81, 82, 83}},
      {"director", {8}},
      {"downloads", {13, 29}},
      {"banners, tickers and messages", {22, 23, 24, 35}},
      {"store catalogue", {26, 36, 37}},
      {"push, profile and application", {1, 10, 11, 21, 25, 33, 75, 76, 79, 80}},
      {"feeds and stories", {14, 15, 16, 17, 42}},
      {"registration and logo texts", {18, 19, 20, 50}},
      {"friends and games", {39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 51}},
      {"switches", {52}},
      {"country", {73, 74}},
  };
  const Failure failures[] = {Failure::Timeout,   Failure::NotFound, Failure::ServerError, Failure::Malformed,
                              Failure::Truncated, Failure::Refused,  Failure::NegativeCode};
  for (const auto& family : families)
    for (Failure f : failures)
      for (int state : family.states) {
        SCOPED_TRACE(std::string(family.name) + ", state " + std::to_string(state) + ", " + FailureName(f));
        const bool silent = mayEndSilently(state, f);
        const int id = sendFailing(state, f);
        // The limit of 400 s is virtual time and leaves ample room for a 40 s time-out. A silent
        // row waits for the free id alone, since no event will come.
        ASSERT_TRUE(await([&] { return idFree(id) && (silent || !eventsOf(id).empty()); }, 400));
        advanceMs(400);
        if (stalling_) {
          stalling_->stop();
          stalling_.reset();
        }
        const auto events = eventsOf(id);
        EXPECT_EQ(events.size(), silent ? 0u : 1u);
        EXPECT_TRUE(idFree(id));
        EXPECT_TRUE(controller().requestsQ.empty());
        // A failed director request leaves the core without a hardware id: the next row
        // starts as before.
        userInfo().m_iHWID = 77;
        // Either mark left set would make the core answer the next row by itself, without asking
        // the server.
        SetDirectorLookupFailed(false);
        SetUserIdLookupFailed(false);
      }
}

// Two flushes share a single forced post, which runs under an id of its own. The outcome goes once
// to each flush, on the listener that flush named, and the post's id raises no event itself. The
// rows must outlive each failure, so the success at the end still has something to send.
TEST_F(ReplyFailures, EachTrackingFlushHearsTheForcedPostOnceAndItsIdIsFreed) {
  const Failure failures[] = {Failure::Timeout,   Failure::NotFound, Failure::ServerError, Failure::Malformed,
                              Failure::Truncated, Failure::Refused,  Failure::NegativeCode};
  // The timer stays off while a post is prepared, so the post is still in the queue when
  // failQueued changes it. It runs only while the round waits for an answer.
  controller().StopMTXTimer();
  for (Failure f : failures) {
    SCOPED_TRACE(FailureName(f));
    seen.clear();
    controller().InsertEvents({{{"session", "S"}, {"eventType", "30000"}, {"step", "1"}}});
    const int first = FlushTrackingEventsForListener(1);
    const int second = FlushTrackingEventsForListener(4);
    // Makes the forced post at once; with the timer stopped it would not come by itself. Both
    // flushes are asked for first, so the one post answers both.
    RunDueTrackingPost();
    ASSERT_EQ(controller().requestsQ.size(), 1u);
    const int post = RecordInt(controller().requestsQ[0], "requestId");
    failQueued(post, f, failureReply(f));
    controller().StartMTXTimer();
    ASSERT_TRUE(await([&] { return idFree(first) && idFree(second) && idFree(post); }, 400));
    controller().StopMTXTimer();
    if (stalling_) {
      stalling_->stop();
      stalling_.reset();
    }
    const int expected =
        f == Failure::NegativeCode || f == Failure::Malformed ? Event_PostEventsError : Event_ServerError;
    for (auto [id, listener] : {std::pair{first, 1}, std::pair{second, 4}}) {
      const auto events = eventsOf(id);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].event, expected);
      EXPECT_EQ(events[0].listener, listener);
    }
    EXPECT_TRUE(eventsOf(post).empty());
    // The rows stay for the next post.
    EXPECT_EQ(GetUnsentTrackingEventCount(), controller().GetCount());
    // At least one rather than exactly one: rows are added in each round and a failed round keeps
    // its rows, so the number may grow.
    EXPECT_GE(controller().GetCount(), 1);
  }
  // The success: both hear 1 and the rows are gone.
  seen.clear();
  server.reply("/tracking/api/core/logEvent", body(R"({"resultCode":0})"));
  const int flush = FlushTrackingEventsForListener(1);
  controller().StartMTXTimer();
  ASSERT_TRUE(await([&] { return idFree(flush); }, 60));
  ASSERT_EQ(eventsOf(flush).size(), 1u);
  EXPECT_EQ(eventsOf(flush)[0].event, Event_PostEventsDone);
  EXPECT_EQ(controller().GetCount(), 0);
  // Nothing left to send: the next flush is answered done without a post.
  const size_t posts = server.requestCount("/tracking/api/core/logEvent");
  const int idle = FlushTrackingEventsForListener(1);
  ASSERT_TRUE(await([&] { return idFree(idle); }, 10));
  EXPECT_EQ(eventsOf(idle)[0].event, Event_PostEventsDone);
  EXPECT_EQ(server.requestCount("/tracking/api/core/logEvent"), posts);
}

// Without a hardware id a forced post waits behind the director request or is refused in the
// director's failure window; either way it never goes out. The flushes that forced it hear 57
// once and are freed, and its rows stay for the next post.
TEST_F(ReplyFailures, AForcedPostThatNeverLeavesAnswersItsFlushesAndKeepsItsRows) {
  struct Case {
    const char* name;
    bool window;       // the director failed within the last minute: nothing is queued
    int directorStatus;  // otherwise the injected director request's answer
    const char* directorBody;
  } cases[] = {{"failure window", true, 0, ""},
               {"director fails on the network", false, 500, "oops"},
               {"director answers an error", false, 200, R"({"resultCode":-5})"}};
  controller().StopMTXTimer();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    seen.clear();
    // 0 counts as an unknown hardware id, so the post needs the director's answer before it can go
    // out.
    userInfo().m_iHWID = 0;
    SetDirectorLookupFailed(k.window);
    // Set in each row, but the time alone does not open the window: with the mark off, the
    // director request is still queued, as the size check below shows.
    SetLastDirectorRequestTime(host::nowWallMs());
    controller().InsertEvents({{{"session", "S"}, {"eventType", "30000"}, {"step", "1"}}});
    const int flush = FlushTrackingEventsForListener(1);
    RunDueTrackingPost();
    // Inside the window nothing is queued, so there is no second id to wait for and post stays -1.
    int post = -1;
    if (k.window) {
      EXPECT_TRUE(controller().requestsQ.empty());
    } else {
      ASSERT_EQ(controller().requestsQ.size(), 2u);  // the director request, then the post
      post = RecordInt(controller().requestsQ[1], "requestId");
      FakeServer::Reply r = body(k.directorBody);
      r.status = k.directorStatus;
      routeQueued(post, r);
    }
    controller().StartMTXTimer();
    EXPECT_TRUE(await([&] { return idFree(flush) && (post < 0 || idFree(post)); }, 120));
    advanceMs(400);
    controller().StopMTXTimer();
    const auto events = eventsOf(flush);
    EXPECT_EQ(events.size(), 1u);
    if (events.size() == 1) {
      EXPECT_EQ(events[0].event, Event_ServerUnavailable);
      EXPECT_EQ(events[0].listener, 1);
    }
    EXPECT_TRUE(controller().requestsQ.empty());
    EXPECT_GE(controller().GetCount(), 1);
    EXPECT_EQ(GetUnsentTrackingEventCount(), controller().GetCount()) << "rows held for a post that never left";
  }
  EXPECT_EQ(server.requestCount("/tracking/api/core/logEvent"), 0u);
}

// Runs the store calls against each failure in two ways. With a user id in place the call's own
// request fails. Without one, a state 3 request goes out first under the caller's id, and that is
// the request that fails. In both cases listener 1 must hear one event and the id must be free.
TEST_F(ReplyFailures, EachStoreCallEndsOnceOnItsListenerDirectlyAndBehindTheUserIdGate) {
  struct StoreCall {
    const char* name;
    std::function<int()> call;
  };
  const std::string pack = server.baseUrl() + "/drm/pack.bin";
  const StoreCall calls[] = {
      {"GetAvailableItems", [] { return CallForListener(1, GetAvailableItems, false); }},
      {"GetCategories", [] { return GetCategoriesForListener(1); }},
      {"GetStoreBadgesCount", [] { return CallForListener(1, GetStoreBadgesCount); }},
      {"GetThumbs", [] { return GetThumbsForListener(3, 1); }},
      {"GetBanner", [] { return GetBannerForListener(1, 1); }},
      {"GetTickers", [] { return GetTickersForListener(1, 5, 1); }},
      {"GetMessage", [] { return CallForListener(1, GetMessage, 1, false); }},
      {"RegisterPushToken",
       [] {
         return CallForListener(1, RegisterPushToken, std::optional<std::string>("<ab cd>"), std::nullopt);
       }},
      {"GetDownloadItemUrl", [] { return GetDownloadItemUrlForListener(8, 1); }},
      {"DownloadDescriptorPack", [&] { return CallForListener(1, DownloadDescriptorPack, pack); }},
  };
  const Failure failures[] = {Failure::Timeout,   Failure::NotFound, Failure::ServerError, Failure::Malformed,
                              Failure::Truncated, Failure::Refused,  Failure::NegativeCode};
  for (bool gated : {false, true})
    for (const auto& c : calls)
      for (Failure f : failures) {
        // The user-id gate has no part in the categories and the descriptor packs.
        const bool gateApplies =
            std::string(c.name) != "GetCategories" && std::string(c.name) != "DownloadDescriptorPack";
        if (gated && !gateApplies) continue;
        SCOPED_TRACE(std::string(c.name) + (gated ? " behind the gate, " : ", ") + FailureName(f));
        seen.clear();
        if (gated) userInfo().m_QZUID.reset();
        const int id = c.call();
        ASSERT_GE(id, 0);
        ASSERT_FALSE(controller().requestsQ.empty());
        // Compares two truths: the last queued request is the user-id look-up exactly when the row
        // is a gated one. A gate that failed to step in, or stepped in needlessly, shows up here.
        EXPECT_EQ(RecordInt(controller().requestsQ.back(), "currState") == 3, gated);
        failQueued(id, f, failureReply(f));
        ASSERT_TRUE(await([&] { return idFree(id) && !eventsOf(id).empty(); }, 400));
        advanceMs(400);
        if (stalling_) {
          stalling_->stop();
          stalling_.reset();
        }
        const auto events = eventsOf(id);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].listener, 1);
        EXPECT_TRUE(idFree(id));
        EXPECT_TRUE(controller().requestsQ.empty());
        // Puts back what a gated or failed row took away, so each row starts with both ids known
        // and no look-up marked as failed.
        userInfo().m_QZUID = "U5";
        userInfo().m_iHWID = 77;
        SetUserIdLookupFailed(false);
      }
}

TEST_F(ReplyFailures, EachIdentityCallEndsOnceOnItsListenerWhateverTheServerDoes) {
  struct IdentityCall {
    const char* name;
    std::function<int()> call;
    bool anonymousGate = false;  // behind the gate with the identity module up, nobody signed in
  };
  const IdentityCall calls[] = {
      {"RequestQZDeviceId", [] { return CallForListener(1, RequestQZDeviceId, std::optional<std::string>("h1")); }},
      {"GetLatestUid", [] { return CallForListener(1, GetLatestUid); }},
      {"GetEncryptedToken", [] { return CallForListener(1, GetEncryptedToken, std::string("U5")); }},
      {"AutoLogin", [] { return CallForListener(1, AutoLogin); }},
      {"GetBanner behind the anonymous id", [] { return GetBannerForListener(1, 1); }, true},
      {"GetAvailableItems behind the anonymous id", [] { return CallForListener(1, GetAvailableItems, false); },
       true},
  };
  const Failure failures[] = {Failure::Timeout,   Failure::NotFound, Failure::ServerError, Failure::Malformed,
                              Failure::Truncated, Failure::Refused,  Failure::NegativeCode};
  for (const auto& c : calls)
    for (Failure f : failures) {
      SCOPED_TRACE(std::string(c.name) + ", " + FailureName(f));
      seen.clear();
      if (c.anonymousGate) {
        // With the module up and no user id, the gate asks for the anonymous id, state 4, where it
        // would otherwise ask with state 3.
        IdentityModuleInit();
        userInfo().m_QZUID.reset();
      }
      const int id = c.call();
      ASSERT_GE(id, 0);
      // A workflow queues its first request on the manager's next pass, under an id of its own.
      ASSERT_TRUE(await([&] { return !controller().requestsQ.empty(); }, 5));
      const json& queued = controller().requestsQ.back();
      // Copied out now, because the record that queued refers to leaves the queue once the loop
      // runs.
      const int sent = RecordInt(queued, "requestId");
      if (c.anonymousGate) {
        EXPECT_EQ(RecordInt(queued, "currState"), 4);
        EXPECT_EQ(sent, id);
      }
      failQueued(sent, f, failureReply(f));
      // Both ids have to be freed: the caller's and the one the first request was sent under. For
      // a gated call they are the same id.
      ASSERT_TRUE(await([&] { return idFree(id) && idFree(sent) && !eventsOf(id).empty(); }, 400));
      advanceMs(400);
      if (stalling_) {
        stalling_->stop();
        stalling_.reset();
      }
      auto events = eventsOf(id);
      if (std::string(c.name) == "AutoLogin") {
        // It reports to every listener: listener 1's copy is the one looked at.
        std::erase_if(events, [](const ReplySeen& e) { return e.listener != 1; });
        // The automatic sign-in reports a server failure as 37 or 57 first, then 121.
        ASSERT_GE(events.size(), 1u);
        ASSERT_LE(events.size(), 2u);
        EXPECT_EQ(events.back().event, Event_AutoLoginError);
        if (events.size() == 2) {
          EXPECT_TRUE(events[0].event == Event_ServerError || events[0].event == Event_ServerUnavailable);
        }
      } else {
        ASSERT_EQ(events.size(), 1u);
      }
      EXPECT_EQ(events[0].listener, 1);
      EXPECT_TRUE(idFree(id));
      EXPECT_TRUE(controller().requestsQ.empty());
      EXPECT_EQ(IsLoginInProgress(), 0);
      IdentityModuleResetForTesting();
      userInfo().m_QZUID = "U5";
      userInfo().m_iHWID = 77;
      SetUserIdLookupFailed(false);
      // The failed device-id request in these rows would otherwise start its pause of a minute and
      // keep the next row's request from being queued.
      SetDeviceIdLookupFailed(false);
    }
}

// For each call the request it has just queued is made to fail, and the caller must then hear
// exactly one event on listener 2. Each row brings the identity module up again with a signed-in
// account and a token, so a sign-out caused by one failure cannot reach the next row.
TEST_F(ReplyFailures, EachSocialCallEndsOnceOnItsListenerWhateverTheServerDoes) {
  struct SocialCall {
    const char* name;
    std::function<int()> call;
  };
  struct Family {
    const char* name;
    std::vector<SocialCall> calls;
  };
  // Shared by the calls that take an optional json. They capture it by reference, so it has to
  // live as long as the table does.
  const json none = nullptr;
  const Family families[] = {
      {"feeds and stories",
       {{"GetUserFeedsPrivate",
         [] { return GetUserFeedsPrivate(std::string("12"), std::nullopt, true, 1, 10, std::nullopt); }},
        {"GetUserFeedsPrivate, challenges",
         [] { return GetUserFeedsPrivate(std::string("12"), std::string("HALVEX_CHALLENGE"), true, 1, 10, 5.0); }},
        {"PostStoryPrivate",
         [&] {
           return PostStoryPrivate(std::string("U9"), std::string("halvex_score"), std::nullopt, none, std::nullopt,
                                   std::nullopt, std::nullopt);
         }},
        {"DeleteStoryPrivate", [] { return DeleteStoryPrivate(std::string("N1")); }}}},
      {"registration and logo texts",
       {{"GetRegistrationMessages", [] { return GetRegistrationMessages(std::string("a,b")); }},
        {"GetOptionalRegistrationFields", [] { return GetOptionalRegistrationFields(std::string("s")); }},
        {"GetLogoMessagesPrivate", [] { return GetLogoMessagesPrivate(std::string("halvex_logo_dynamic")); }},
        {"GetHalvexDisabledMessagePrivate", [] { return GetHalvexDisabledMessagePrivate(); }}}},
      {"friends, profiles and games",
       {{"IsUidAnon", [] { return IsUidAnon(std::string("U7")); }},
        {"IsAppUserPrivate", [] { return IsAppUserPrivate({"U1", "U2"}); }},
        {"GetUserProfilePrivate", [] { return GetUserProfilePrivate(std::string("4242")); }},
        {"ChangeUserProfile", [] { return ChangeUserProfile(IdentityUserProfile()); }},
        {"GetGamesOwnedPrivate, one", [] { return GetGamesOwnedPrivate({"U1"}); }},
        {"GetGamesOwnedPrivate, several", [] { return GetGamesOwnedPrivate({"U1", "U2"}); }},
        {"GetGameInfoPrivate, one", [] { return GetGameInfoPrivate({"4001"}); }},
        {"GetGameInfoPrivate, several", [] { return GetGameInfoPrivate({"4001", "4002"}); }},
        {"SetOwnedGamePrivate", [] { return SetOwnedGamePrivate(); }},
        {"GetPostStoryPrivacySettings", [] { return GetPostStoryPrivacySettings(); }},
        {"ChangePostStoryPrivacySettings", [] { return ChangePostStoryPrivacySettings({{"halvex_news", true}}); }},
        {"GetZentariIdsPrivate", [] { return GetZentariIdsPrivate({"4242"}); }},
        {"GetIPLocation", [] { return GetIPLocation(); }}}},
      {"push and message templates",
       {{"SendPushNotification",
         [&] { return SendPushNotification(std::string("U9"), std::string("P1"), none, none); }},
        {"GetMessageTemplate", [&] { return GetMessageTemplate(std::string("T1"), none); }},
        {"InviteFacebookFriend", [&] { return InviteFacebookFriend(std::string("fb9"), std::string("T1"), none); }}}},
      {"leaderboard",
       {{"TorrikGetUser", [] { return TorrikGetUser(std::string("zentari"), std::string("U5")); }},
        {"TorrikPostUser",
         [] {
           return TorrikPostUser(std::string("zentari"), std::string("U5"), std::string("zentari"),
                                 std::string("p"));
         }},
        {"TorrikGetToken",
         [] { return TorrikGetToken(std::string("U5"), std::string("T5"), std::string("zentari"), std::string("p")); }},
        {"GetTorrikIdsPrivate", [] { return GetTorrikIdsPrivate({"U1", "U2"}); }},
        {"GetFriendAchievementsPrivate", [] { return GetFriendAchievementsPrivate(std::string("T5")); }}}},
      {"identity-module requests",
       {{"GetDocument", [] { return GetDocument(std::string("tos")); }},
        {"SearchUser", [] { return SearchUser(std::string("mia"), 1); }},
        {"DeleteFriendPrivate", [] { return DeleteFriendPrivate(std::string("4242")); }},
        {"GetReceivedInvitesPrivate", [] { return GetReceivedInvitesPrivate(); }},
        {"SetProfilePrivacy", [] { return SetProfilePrivacy(1); }},
        {"GetFriendListWithHalvexInfoPrivate", [] { return GetFriendListWithHalvexInfoPrivate(); }}}},
  };
  const Failure failures[] = {Failure::Timeout,   Failure::NotFound, Failure::ServerError, Failure::Malformed,
                              Failure::Truncated, Failure::Refused,  Failure::NegativeCode};
  userInfo().m_TorrikGameCode = "zibs";
  for (const auto& family : families)
    for (const auto& c : family.calls)
      for (Failure f : failures) {
        SCOPED_TRACE(std::string(family.name) + ", " + c.name + ", " + FailureName(f));
        seen.clear();
        IdentityModuleInit();
        IdentityModuleSetLoggedIn(true, 1001);
        IdentityModuleSetAuthToken(std::string("tok"));
        const int id = CallForListener(2, c.call);
        ASSERT_GE(id, 0);
        ASSERT_FALSE(controller().requestsQ.empty());
        // The request may run under an id of its own, so it is read from the queue and not taken
        // to be the caller's.
        const int sent = RecordInt(controller().requestsQ.back(), "requestId");
        failQueued(sent, f, failureReply(f));
        ASSERT_TRUE(await([&] { return idFree(id) && idFree(sent) && !eventsOf(id).empty(); }, 400));
        advanceMs(400);
        if (stalling_) {
          stalling_->stop();
          stalling_.reset();
        }
        const auto events = eventsOf(id);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].listener, 2);
        EXPECT_TRUE(idFree(id));
        EXPECT_TRUE(controller().requestsQ.empty());
        IdentityModuleResetForTesting();
        userInfo().m_QZUID = "U5";
        userInfo().m_iHWID = 77;
        SetUserIdLookupFailed(false);
      }
}

// A signed-in account 4242 with a token, for the calls that need one.
void SignInAs4242() {
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 4242);
  IdentityModuleSetAuthToken(std::string("AT"));
}

// The sign-in workflows against each failure on each call they make: the caller hears
// its end once, no login stays counted and nothing of the workflow stays in flight.
TEST_F(ReplyFailures, EachSignInWorkflowEndsOnceWhicheverOfItsCallsFails) {
  using onlinetest::SignInServices;
  // NegativeCode and ServiceError differ in range: -7 lies between -9999 and -1 and counts as the
  // server's own failure, while -20001 lies outside and reaches the caller as an error of the
  // service. Unavailable sets no reply at all, because in that case the request is answered before
  // it is sent.
  enum class Fault { Status404, Status500, Malformed, Cut, NegativeCode, ServiceError, Timeout, Unavailable };
  const struct {
    Fault fault;
    const char* name;
  } faults[] = {{Fault::Status404, "404"},          {Fault::Status500, "500"},
                {Fault::Malformed, "malformed"},    {Fault::Cut, "cut connection"},
                {Fault::NegativeCode, "code -7"},   {Fault::ServiceError, "service error"},
                {Fault::Timeout, "40 s time-out"},  {Fault::Unavailable, "server unavailable"}};
  // One workflow to break. setUp puts in place the caches and replies that lead it down the wanted
  // path, start begins it and returns the caller's id, and calls names the requests that are
  // broken one at a time. Each pair of call and fault is a row of its own.
  struct Flow {
    const char* name;
    std::function<int()> start;
    std::vector<const char*> calls;
    std::function<void(SignInServices&)> setUp = nullptr;
    bool autoLogin = false;
    // A renewal runs under -1 and reports only a failure, to the game's listener.
    bool renewal = false;
  };
  // Builds a session that already has its user, leaderboard id and session key, so the one call
  // left for the renewal to make is the one for a new token.
  auto connectSession = [] {
    auto user = std::make_shared<SocialUser>();
    user->qzmobileUserId = "U9";
    user->torrikUserId = "900123";
    Social_Info* social = GetSocialInfo();
    social->didLoginToSocialNetworkWithAppUserId("U9", "D123", user);
    social->setTkSessionKey(std::string("sk-1"));
    social->didReceiveGetUserIndirectWithTorrikUserID(std::string("900123"), std::string("U9"));
  };
  // A signed-in account with an encrypted token in the cache gives the renewal what it starts
  // from.
  auto renewalDue = [] {
    SignInAs4242();
    QZMTX_KORVAData::getInstance().mEncryptedToken = "ET-cached";
  };
  // The standing failure of authToken in the last flow. It makes the renewal itself fail, so that
  // the anonymous login after it is reached and its own call can be broken.
  SignInServices::Reply broken;
  broken.status = 500;
  broken.body = "oops";
  const std::vector<Flow> flows = {
      {"AutoLogin, cached token",
       [] { return AutoLogin(); },
       {"latestUid", "tokenSignIn", "authToken", "torrikGetUser", "torrikToken", "anonUid"},
       [](SignInServices&) {
         // With id and token both cached, this row signs in from the cache. The next row leaves
         // them out, so the token has to come from the server and encryptedToken becomes one of
         // the calls to break.
         QZMTX_KORVAData::getInstance().mQZMobileID = "U9";
         QZMTX_KORVAData::getInstance().mEncryptedToken = "ET-cached";
       },
       true},
      {"AutoLogin, server token", [] { return AutoLogin(); }, {"encryptedToken", "tokenSignIn"}, nullptr, true},
      {"AutoLogin, anonymous device",
       [] { return AutoLogin(); },
       {"isUidAnon", "torrikToken"},
       [](SignInServices& s) {
         // The cached id and the one latestUid returns are the same, and the reply calls it
         // anonymous, which leads the automatic login to the anonymous branch.
         SetCachedAnonymousUid("A70");
         s.set("latestUid",
               SignInServices::json({{"resultCode", 0}, {"uid", "A70"}, {"isAnon", true}, {"byPass", false}}));
       },
       true},
      {"AuthenticateEncryptedToken",
       [] { return CallForListener(2, AuthenticateEncryptedToken, std::string("U9"), std::string("ET")); },
       {"tokenSignIn", "authToken", "torrikGetUser", "torrikToken"}},
      {"AuthenticateManual",
       [] { return CallForListener(2, AuthenticateManual, std::string("m@example.org"), std::string("pw")); },
       {"manualSignIn", "tokenSignIn"}},
      {"AnonymousLogin",
       [] { return CallForListener(2, AnonymousLogin, true, true); },
       {"isUidAnon", "anonUid", "torrikGetUser"},
       [](SignInServices&) { SetCachedAnonymousUid("A70"); }},
      {"AuthenticateTorrik, new user",
       [] {
         return CallForListener(2, AuthenticateTorrik, std::string("U9"), std::string("zentari"), std::string("AT"));
       },
       {"torrikPostUser", "torrikToken"},
       [](SignInServices& s) { s.setFor("torrikGetUser", 1, SignInServices::torrikError("404", "NO_SUCH_RESOURCE")); }},
      {"RegisterKorvaUser",
       [] {
         return CallForListener(2, RegisterKorvaUser, std::string("mia"), std::string("m@example.org"),
                                std::string("pw"), std::string("2000-01-01"), std::string("1"), std::string("ok"),
                                true, false);
       },
       {"anonUid", "ipLocation", "register", "tokenSignIn"}},
      {"ChangePassword", [] { return CallForListener(2, ChangePassword, std::string("pw2")); }, {"changePassword", "manualSignIn"},
       [](SignInServices&) { SignInAs4242(); }},
      {"GetUserInfos", [] { return CallForListener(2, GetUserInfos, std::vector<std::string>{"1"}, std::nullopt); },
       {"userInfo"}, [](SignInServices&) { SignInAs4242(); }},
      {"GetZentariIdsWithVelmarIds",
       [] { return CallForListener(2, GetZentariIdsWithVelmarIds, std::vector<std::string>{"1"}); },
       {"zentariIds"}},
      {"GetUserProfile", [] { return CallForListener(2, GetUserProfile, std::string("42")); },
       {"profile", "visibility"}, [](SignInServices&) { SignInAs4242(); }},
      {"GetProfilePrivacy", [] { return CallForListener(2, GetProfilePrivacy); }, {"privacy"},
       [](SignInServices&) { SignInAs4242(); }},
      {"AuthenticateVelmarOnly",
       [] {
         return CallForListener(2, AuthenticateVelmarOnly, std::string("m@example.org"), std::string("pw"),
                                std::string("mia"));
       },
       {"accountSignIn", "tokenSignIn"}},
      {"GetTorrikIds", [] { return CallForListener(2, GetTorrikIds, SocialIdList{{"U1"}}); }, {"torrikIds"}},
      {"GetAvatarsByUserIds", [] { return CallForListener(2, GetAvatarsByUserIds, SocialIdList{{"1"}}); },
       {"userAvatars"}, [](SignInServices&) { SignInAs4242(); }},
      {"GetDefaultAvatarGallery", [] { return CallForListener(2, GetDefaultAvatarGallery); },
       {"galleries", "galleryAvatars"},
       [](SignInServices& s) {
         SignInAs4242();
         s.set("galleries", SignInServices::defaultGalleryList());
       }},
      {"RenewTorrikToken",
       [] {
         GetSocialInfo()->getToken();
         // A renewal has no caller and therefore no id to hand back; the row is judged by the
         // workflows left in the manager.
         return -1;
       },
       {"torrikToken"}, [&](SignInServices&) { connectSession(); }, false, true},
      {"RenewAuthToken",
       [] {
         // A short interval, so that the renewal falls due within the row.
         AuthTokenRenewer::resetTimerWithInterval(1);
         return -1;
       },
       {"authToken"}, [&](SignInServices&) { renewalDue(); }, false, true},
      {"RenewAuthToken, the anonymous login after two failures",
       [] {
         AuthTokenRenewer::resetTimerWithInterval(1);
         return -1;
       },
       {"anonUid"},
       [&](SignInServices& s) {
         renewalDue();
         s.set("authToken", broken);
       },
       false, true},
  };
  userInfo().m_TorrikGameCode = "zibs";
  for (const auto& flow : flows)
    for (const char* call : flow.calls)
      for (const auto& fault : faults) {
        SCOPED_TRACE(std::string(flow.name) + ", " + call + ", " + fault.name);
        seen.clear();
        // A server of the row's own: a held answer is released when it stops.
        FakeServer rowServer;
        // The addresses are set again for each row, because each row has a server of its own and
        // the previous one has stopped.
        for (const char* m : {"user", "torrik", "m2u", "drm", "friends", "cipgl", "avatars"})
          SetModuleBaseURL(m, rowServer.baseUrl());
        SignInServices services(rowServer);
        // Runs once the default replies exist, so a flow can replace some of them, and before the
        // fault is set, so that the fault wins for the call under test.
        if (flow.setUp) flow.setUp(services);
        // Leaderboard calls are answered in XML, so their malformed body and their errors are XML
        // too. rfind from position 0 finds the text only as a prefix.
        const bool leaderboard = std::string(call).rfind("torrik", 0) == 0;
        SignInServices::Reply r;
        switch (fault.fault) {
          case Fault::Status404:
            r.status = 404;
            r.body = "{}";
            break;
          case Fault::Status500:
            r.status = 500;
            r.body = "oops";
            break;
          case Fault::Malformed:
            r.body = leaderboard ? "<Token><sessionKey>" : R"({"resultCode":0,"uid":)";
            break;
          case Fault::Cut:
            r.body = R"({"resultCode":0,"padding":")" + std::string(4000, 'x') + "\"}";
            // Cut after 0 bytes, where the truncated reply of the other tests lets 100 through.
            r.cutAfter = 0;
            break;
          case Fault::NegativeCode:
            r = leaderboard ? SignInServices::torrikError("-7", "INTERNAL") : SignInServices::json({{"resultCode", -7}});
            break;
          case Fault::ServiceError:
            r = leaderboard ? SignInServices::torrikError("500", "INTERNAL")
                            : SignInServices::json({{"resultCode", -20001}, {"errorCode", "-20001"}});
            break;
          case Fault::Timeout:
            // The held body would be a success, so only the delay can make this row fail.
            r = SignInServices::json({{"resultCode", 0}});
            r.delayMs = 120000;
            break;
          case Fault::Unavailable:
            break;
        }
        if (fault.fault != Fault::Unavailable) services.set(call, r);
        // The unavailable server answers in the core's place, as after a failed director
        // look-up: the request leaves the queue and 57 comes on the next pass.
        std::set<int> answered;
        std::set<int> calls;  // the request ids of the sign-in calls made in the row
        // Runs at each check of the waits below. It collects the ids of the sign-in calls it
        // recognises and, in the unavailable case, takes the broken call out of the queue before
        // it is sent and posts Event_ServerUnavailable for its id. answered keeps one id from
        // being answered twice.
        auto inject = [&] {
          for (const auto& rec : controller().requestsQ)
            if (!SignInServices::callOfRecord(rec).empty()) calls.insert(RecordInt(rec, "requestId"));
          if (fault.fault != Fault::Unavailable) return;
          // Goes through a copy of the queue, because removeRequestFromQ changes the original
          // during the loop.
          for (const auto& rec : std::vector<json>(controller().requestsQ))
            if (SignInServices::callOfRecord(rec) == call) {
              const int id = RecordInt(rec, "requestId");
              if (!answered.insert(id).second) continue;
              controller().removeRequestFromQ(id);
              PostDelayedEvent(Event_ServerUnavailable, id, nullptr, true);
            }
        };
        const int id = flow.start();
        if (!flow.renewal) {
          ASSERT_GE(id, 0);
        }
        // The automatic login is watched on listener 1, a renewal on the game's 0, and the others
        // on 2, the listener given to CallForListener.
        const int listener = flow.autoLogin ? 1 : flow.renewal ? 0 : 2;
        // A renewal has no id to watch, so it has ended once at least one call was seen and the
        // manager holds no workflow. Any other flow has ended when its id is free and its listener
        // has heard more than the start notice, which the automatic login sends before it does
        // anything else.
        auto ended = [&] {
          inject();
          if (flow.renewal) return !calls.empty() && ChainedRequestManager::getInstance().count() == 0;
          const auto events = eventsOf(id);
          return idFree(id) && std::any_of(events.begin(), events.end(), [&](const ReplySeen& e) {
                   return e.listener == listener && e.event != Event_AutoLoginStarted;
                 });
        };
        // 600 s of virtual time leave room for several time-outs of 40 s one after another, since
        // a workflow may go on to other calls after the first failure.
        ASSERT_TRUE(await(ended, 600));
        // Whatever the workflow started (an anonymous login after a failure) ends too.
        auto callsEnded = [&] {
          inject();
          return std::all_of(calls.begin(), calls.end(), [&](int c) { return idFree(c); });
        };
        ASSERT_TRUE(await(callsEnded, 600));
        // Leaves time for a second end to arrive, which the size checks below would then show.
        advanceMs(1000);
        std::vector<int> ends;
        // Under -1 the game also hears the leaderboard's error notice (100) and the
        // fall-back login's own news (133, 123): a renewal's end is one of its events, 37 or 57.
        const std::set<int> renewalEnds = {114, 115, 116, 117, 37, 57};
        for (const auto& e : eventsOf(id))
          if (e.listener == listener && (!flow.renewal || renewalEnds.count(e.event))) ends.push_back(e.event);
        if (flow.autoLogin) {
          // Some broken calls still leave the automatic login able to succeed, so a single 119 or
          // 120 is accepted as well. A failure ends in 121, with at most one 37 or 57 before it.
          const bool success = ends == std::vector<int>{119} || ends == std::vector<int>{120};
          const bool failure = ends == std::vector<int>{121} || ends == std::vector<int>{37, 121} ||
                               ends == std::vector<int>{57, 121};
          EXPECT_TRUE(success || failure) << testing::PrintToString(ends);
          // For this pair the outcome is fixed: 57 and then 121, with no success and no 37.
          if (fault.fault == Fault::Unavailable && std::string(call) == "latestUid") {
            EXPECT_EQ(ends, (std::vector<int>{57, 121}));
          }
        } else if (flow.renewal) {
          // Every fault here makes the renewal fail: its error event, 37 or 57, once.
          ASSERT_EQ(ends.size(), 1u) << testing::PrintToString(ends);
          // 114 and 116 are the ends that would mean a successful renewal; what remains of the
          // allowed set is 115, 117, 37 and 57.
          EXPECT_TRUE(ends[0] != 114 && ends[0] != 116) << ends[0];
        } else {
          ASSERT_EQ(ends.size(), 1u) << testing::PrintToString(ends);
        }
        EXPECT_EQ(IsLoginInProgress(), 0);
        EXPECT_EQ(GetAutoLoginRequestId(), -1);
        // Keeps a row from passing because its workflow made no request at all.
        EXPECT_FALSE(calls.empty());
        EXPECT_TRUE(callsEnded());
        rowServer.stop();
        controller().networkRequests.clear();
        IdentityModuleResetForTesting();
        QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
        cache.mEncryptedToken.reset();
        cache.mQZMobileID.reset();
        // What a row's success cached would answer the next row without a call.
        cache.mBasicUserInfos.clear();
        cache.mUserProfiles.clear();
        cache.mProfileVisibility.clear();
        cache.mCountryCache.reset();
        cache.mRegistrationCountryCache.reset();
        cache.mZentariTorrikMap.clear();
        cache.mAvatars.clear();
        cache.clearAllUserAvatarMappings();
        cache.mAvatarGalleries.clear();
        cache.mDefaultAvatarGalleryId = -1;
        // A renewal timer left running could fire in a later row and add calls that do not belong
        // to it.
        AuthTokenRenewer::stopTimer();
        SetCachedAnonymousUid(nullptr);
        if (Social_Info* social = GetSocialInfo()) social->didLogoutFromSocialNetwork();
        userInfo().m_QZUID = "U5";
        userInfo().m_iHWID = 77;
        ResetLoginInProgressCount();
        SetAutoLoginRequestId(-1);
      }
}

// The friends, invitation, contact, feed, game and story workflows against each failure
// of the server at each call they reach (earlier steps answered by the cache, parallel
// branches failing together): one completion reaches the caller and no request id of
// the workflow stays in flight. "Unavailable" is the answer within a minute of a failed
// directory lookup.
TEST_F(ReplyFailures, EachFriendFeedAndGameWorkflowEndsOnceWhateverTheServerDoes) {
  // prepare fills the cache so that earlier steps need no request, and start returns the id the
  // caller watches. allowed lists the events that may end the workflow; which of them comes
  // depends on the failure, but there must be exactly one.
  struct Row {
    const char* name;
    std::function<void()> prepare;
    std::function<int()> start;
    std::set<int> allowed;
  };
  // Points at the current cache, which is destroyed and rebuilt for each row. The lambdas capture
  // this variable by reference, so they see the new cache and not the one that existed when the
  // table was made.
  QZMTX_KORVAData* cache = nullptr;
  // Starts a workflow object by hand: it takes a fresh id, is given its done and error events,
  // goes to the manager and has its id mapped to listener 2. The mapping can come last because the
  // workflow's end is delivered only once the loop runs.
  auto direct = [](std::shared_ptr<ChainedRequest> w, int done, int error) {
    const int id = GetCoreController()->getNextRequestId();
    w->initOriginalRequestId(id, done, error);
    ChainedRequestManager::getInstance().addChainedRequest(w);
    MapRequestToListener(id, 2);
    return id;
  };
  const json none = json::object();
  const SocialText a("4242");
  const std::vector<std::string> users = {"701", "702"};
  // boards turns two fields off and the leaderboard id on, so the friend list goes after those ids
  // instead of the other user data; avatars asks for avatars on top of the default fields.
  SocialUserInfoRequest boards;
  boards.lastLogin = boards.personaId = false;
  boards.torrikUserId = true;
  SocialUserInfoRequest avatars;
  avatars.avatar = true;
  // Friends 701 and 702 in the cache, named, with user ids and user infos as asked.
  auto cachedFriends = [&](bool infos, bool userIds) {
    std::vector<std::shared_ptr<SocialUser>> records;
    for (const auto& account : users) {
      auto u = std::make_shared<SocialUser>();
      u->velmarId = account;
      u->username = "n" + account;
      // User infos imply a user id, so infos alone fills it too: account 701 then has the name
      // n701, user id U701 and persona id P701. With neither flag only the account and the name
      // are cached.
      if (userIds || infos) u->qzmobileUserId = "U" + account;
      if (infos) u->personaId = "P" + account;
      records.push_back(u);
    }
    cache->updateBasicUserInfoWithSocialUsers(records);
  };
  // Rows for the same call mostly differ in what prepare puts in the cache, which moves the first
  // failing request further along the workflow. With an empty cache the friend list fails on the
  // friend ids, with the ids cached on the user infos, and with those cached as well on the
  // avatars.
  const std::vector<Row> rows = {
      {"CheckProfileVisibility",
       nullptr,
       [&] { return CallForListener(2, CheckProfileVisibility, a); },
       {265}},
      {"ReportUser, country lookup",
       nullptr,
       [&] { return ReportUserForListener(a, 1, a, 2); },
       {249, 37, 57}},
      {"ReportUser, report",
       [&] { cache->updateCountryCache(std::string("NL")); },
       [&] { return ReportUserForListener(a, 1, a, 2); },
       {249, 37, 57}},
      {"DeleteFriend", nullptr, [&] { return DeleteFriendForListener(a, 2); }, {213}},
      {"AcceptInvite", nullptr, [&] { return AcceptInviteForListener(a, a, none, none, 2); }, {209}},
      {"InviteFriend, both branches",
       nullptr,
       [&] { return InviteFriendForListener(a, 1, a, none, none, 2); },
       {102}},
      {"GetSentInvites", nullptr, [] { return GetSentInvitesForListener(2); }, {175, 37, 57}},
      {"GetReceivedInvites", nullptr, [] { return GetReceivedInvitesForListener(2); }, {177, 37, 57}},
      {"GetFriendList, friend ids",
       nullptr,
       [] { return GetFriendListForListener(false, 2); },
       {103, 37, 57}},
      {"GetFriendList, names for leaderboard ids",
       nullptr,
       [&] { return GetFriendListWithRequestInfoForListener(boards, true, 2); },
       {103, 37, 57}},
      // The nested workflows' own calls, the earlier steps answered by the cache.
      {"GetFriendList, user infos",
       [&] { cache->setCachedAllFriendsIds(users); },
       [] { return GetFriendListForListener(false, 2); },
       {103, 37, 57}},
      {"GetFriendList, avatars",
       [&] {
         cache->setCachedAllFriendsIds(users);
         cachedFriends(true, false);
       },
       [&] { return GetFriendListWithRequestInfoForListener(avatars, false, 2); },
       {103, 37, 57}},
      {"GetFriendList, id mapping",
       [&] {
         cache->setCachedAllFriendsIds(users);
         cachedFriends(false, false);
       },
       [&] { return GetFriendListWithRequestInfoForListener(boards, false, 2); },
       {103, 37, 57}},
      // (The leaderboard's reply reader takes a body that is not XML as an empty id list: 104.)
      {"GetFriendList, leaderboard ids",
       [&] {
         cache->setCachedAllFriendsIds(users);
         cachedFriends(false, true);
       },
       [&] { return GetFriendListWithRequestInfoForListener(boards, false, 2); },
       {103, 104, 37, 57}},
      {"GetFriendListWithHalvexInfo",
       nullptr,
       [] { return CallForListener(2, GetFriendListWithHalvexInfo); },
       {37, 57}},
      {"GetUserFeeds, friend list",
       nullptr,
       [] { return GetUserFeedsForListener(std::nullopt, std::nullopt, true, -1, -1, std::nullopt, 2); },
       {44, 37, 57}},
      {"GetUserFeeds, feed page",
       [&] { cache->setCachedAllFriendsIds({}); },
       [] { return GetUserFeedsForListener(std::nullopt, std::nullopt, true, 0, 20, std::nullopt, 2); },
       {44, 37, 57}},
      {"GetChallenges, page",
       [&] { cache->setCachedAllFriendsIds({}); },
       [] { return GetChallengesForListener(std::nullopt, true, 0, 20, std::nullopt, 2); },
       {161, 37, 57}},
      {"PostStory",
       nullptr,
       [&] { return CallForListener(2, PostStory, a, a, a, none, std::nullopt, std::nullopt, std::nullopt); },
       {47, 37, 57}},
      {"DeleteStory", nullptr, [&] { return DeleteStoryForListener(a, 2); }, {49}},
      {"SendChallenge, story and friend list",
       nullptr,
       [&] { return SendChallengeForListener(a, a, a, none, none, 2); },
       {99}},
      {"GetGameInfo",
       nullptr,
       [&] { return GetGameInfoForListener(std::vector<std::string>{"4001"}, 2); },
       {183}},
      {"GetGamesOwned, owned games",
       nullptr,
       [&] { return GetGamesOwnedForListener(users, 2); },
       {181, 37, 57}},
      {"GetGamesOwned, game records",
       [&] {
         // With the owned games in the cache, only the records of those games are left to ask for.
         for (const auto& u : users) cache->updateGamesOwned(u, json::array({4001}));
       },
       [&] { return GetGamesOwnedForListener(users, 2); },
       {181, 37, 57}},
      {"GetLogoMessages",
       nullptr,
       [&] { return GetLogoMessagesForListener(std::string("halvex_logo_dynamic"), none, 2); },
       {173}},
      {"GetHalvexDisabledMessage",
       nullptr,
       [] { return GetHalvexDisabledMessageForListener(2); },
       {299, 37, 57}},
      {"IsAppUser", nullptr, [&] { return IsAppUserForListener(users, 2); }, {108, 37, 57}},
      {"SetOwnedGame", nullptr, [] { return CallForListener(2, SetOwnedGame); }, {255}},
      {"SetUserAvatar", nullptr, [] { return CallForListener(2, SetUserAvatar, 3); }, {247, 37, 57}},
      {"Facebook friends",
       nullptr,
       [&] {
         std::vector<FacebookUser> friends(1);
         friends[0].facebookId = "f1";
         return direct(std::make_shared<CRGetFacebookFriends>(friends), 79, 80);
       },
       {80}},
      {"contacts",
       nullptr,
       [&] {
         std::vector<GoogleUser> contacts(1);
         contacts[0].email = "a@example.com";
         return direct(std::make_shared<CRGetGoogleContacts>(contacts), 240, 241);
       },
       {241}},
      {"friend info for the session",
       nullptr,
       [&] {
         return direct(std::make_shared<CRSocialInfoGetFriendInfo>(std::nullopt, std::nullopt), 104, 103);
       },
       {103}},
      {"friend achievements",
       [&] {
         GetSocialInfo()->setTkSessionKey(std::string("k"));
         cache->updateZentariIdTorrikIdMap(std::string("701"), std::string("T1"));
       },
       // (The leaderboard's reply reader takes a JSON body without achievements as an empty list: 85.)
       [&] { return direct(std::make_shared<CRGetFriendAchievements>(std::string("701")), 85, 86); },
       {85, 86, 37, 57, 67}},
  };
  const Failure failures[] = {Failure::Timeout,   Failure::NotFound, Failure::ServerError, Failure::Malformed,
                              Failure::Truncated, Failure::Refused,  Failure::NegativeCode};
  userInfo().m_TorrikGameCode = "zibs";
  for (const auto& row : rows)
    for (int mode = 0; mode <= 7; ++mode) {
      // Modes 0 to 6 pick an entry of failures, and 7 is the unavailable case. f has a value there
      // as well, because start runs before the look-up is marked as failed and may already have
      // queued a request that needs a failing reply.
      const bool unavailable = mode == 7;
      const Failure f = unavailable ? Failure::NotFound : failures[mode];
      SCOPED_TRACE(std::string(row.name) + ", " + (unavailable ? "unavailable" : FailureName(f)));
      seen.clear();
      // The cache is rebuilt, so that nothing an earlier row stored can answer this one without a
      // request.
      QZMTX_KORVAData::destroyInstance();
      cache = &QZMTX_KORVAData::getInstance();
      IdentityModuleInit();
      IdentityModuleSetLoggedIn(true, 1001);
      IdentityModuleSetAuthToken(std::string("tok"));
      if (row.prepare) row.prepare();
      const int id = row.start();
      ASSERT_GE(id, 0);
      if (unavailable) {
        // The same settings as in the director window test: no hardware id, the look-up marked as
        // failed, and a recent time. Requests made from here on are answered with 57 by the core
        // itself.
        userInfo().m_iHWID = -1;
        SetDirectorLookupFailed(true);
        SetLastDirectorRequestTime(host::nowWallMs());
      }
      // Every request the workflow queues fails as the row says, as soon as it shows.
      std::set<int> failed;
      std::vector<std::unique_ptr<FakeServer>> stalling;
      // Gives each queued record its failure once. failed remembers the ids, so a record seen
      // again on a later pass is not given a second server, and it serves afterwards as the list
      // of ids that must be free. It has to see a record before Run can send it.
      auto failNew = [&] {
        for (auto& rec : controller().requestsQ) {
          const int rid = RecordInt(rec, "requestId");
          if (!failed.insert(rid).second) continue;
          const FakeServer::Reply r = failureReply(f);
          const std::string url = rec["url"];
          const size_t start = url.find('/', url.find("//") + 2);
          const std::string path = url.substr(
              start, url.find('?') == std::string::npos ? std::string::npos : url.find('?') - start);
          server.reply(path, r);
          if (f == Failure::Timeout) {
            // Each held request has a server of its own, since parallel branches of one workflow
            // can be waiting at the same time.
            stalling.push_back(std::make_unique<FakeServer>());
            stalling.back()->reply(path, r);
          }
          if (f == Failure::Refused || f == Failure::Timeout)
            rec["url"] =
                (f == Failure::Refused ? std::string("http://127.0.0.1:1") : stalling.back()->baseUrl()) +
                url.substr(start);
        }
      };
      // The scheduler's passes, each failing what was queued before it sends anything.
      controller().StopMTXTimer();
      // Takes the place of the core's timer, stopped just above: six passes a second, each failing
      // the new records before Run may send them. With the core's own timer a request queued by a
      // workflow could leave before its failure was in place.
      host::TimerRef driver = host::RunLoop::main().scheduleTimer(
          std::chrono::duration_cast<host::Duration>(std::chrono::duration<double>(1.0 / 6.0)), true,
          [&](host::Timer&) {
            failNew();
            controller().Run();
          });
      // Waits for the caller's event and id and for each id in failed, so a parallel branch that
      // is still running keeps the row from counting as ended.
      const bool ended = await(
          [&] {
            if (eventsOf(id).empty() || !idFree(id)) return false;
            for (int rid : failed)
              if (!idFree(rid)) return false;
            return true;
          },
          400);
      advanceMs(400);
      // The callback refers to variables of this round, so it has to stop before they go out of
      // scope. The core's own timer takes over again for the next row.
      driver->invalidate();
      controller().StartMTXTimer();
      for (auto& s : stalling) s->stop();
      // Names what is still open before the assertion below ends the test; the assertion alone
      // would say only that the wait ran out.
      if (!ended) {
        std::string busy;
        for (int rid : failed)
          if (!idFree(rid)) busy += std::to_string(rid) + " ";
        ADD_FAILURE() << "events for the caller: " << eventsOf(id).size() << ", ids still in flight: " << busy
                      << (idFree(id) ? "" : " and the workflow's own");
      }
      ASSERT_TRUE(ended);
      const auto events = eventsOf(id);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].listener, 2);
      EXPECT_TRUE(row.allowed.count(events[0].event)) << "event " << events[0].event;
      EXPECT_TRUE(controller().requestsQ.empty());
      // Nothing of the workflow waits any more, an abandoned request's ignore entry included.
      for (const auto& w : ChainedRequestManager::getInstance().chainedRequests()) {
        // typeid of the object itself names the workflow's real class, where typeid of the pointer
        // would name only the pointer type.
        const auto& waiting = *w;
        ADD_FAILURE() << typeid(waiting).name() << " " << w->getOriginalRequestId() << " ("
                      << w->getOriginalSuccessEvent() << "/" << w->getOriginalErrorEvent() << ", "
                      << (idFree(w->getOriginalRequestId()) ? "freed" : "in flight") << ") is left waiting";
      }
      // Done after the check for workflows left waiting, which reads this manager, so the next row
      // starts with an empty one.
      ChainedRequestManager::destroyInstance();
      IdentityModuleResetForTesting();
      userInfo().m_QZUID = "U5";
      userInfo().m_iHWID = 77;
      SetDirectorLookupFailed(false);
      SetUserIdLookupFailed(false);
    }
}

}  // namespace
