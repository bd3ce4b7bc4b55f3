/*
 * Runs the controller's request scheduler on a virtual clock against a fake HTTP server and checks
 * which events the registered listeners get. A request enters as a record in `requestsQ`; a timer
 * tick or a direct `Run()` sends the head, and an answer comes back as a record in `responseQ`,
 * from which a tick routes one to its event. While an exchange is open it is filed under its id,
 * written as text, in `networkObjsDict` and `networkRequests`, so tests read those maps to see
 * whether it has ended. Some tests go end to end through the server; others put hand-made reply
 * records or exchanges in place to look at routing or cancelling alone. The listeners append to
 * one shared `events` list, which tests clear between rounds.
 */
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreNetwork.h"
#include "App/CoreScheduler.h"
#include "App/HandleLaunchURL.h"
#include "App/MTX_Module.h"
#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"
#include "host/net/UrlConnection.h"
#include "support/FakeServer.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;
using testsupport::FakeServer;

// One event as a listener received it. The field order matters: the callbacks in `SetUp` fill it
// by position with listener, event, request id and data.
struct SchedulerEvent {
  int listener;
  int event;
  int requestId;
  json data;
};

// Gives each test a started core with a full identity, two listeners and a server that answers
// banner requests. With the hardware id and user id set, a queued request goes out without a
// lookup in front of it; tests that want the lookup set `m_iHWID` to -1 or reset `m_QZUID`.
class Scheduler : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    CoreController& c = controller();
    // Starting from an empty queue lets the tests compare `requestsQ.size()` with exact numbers.
    c.requestsQ.clear();
    // Must not be zero: a tick with no free space empties the queue and reports
    // `Event_GeneralError` instead of sending.
    c.mFreeSpace = 1u << 30;
    userInfo().m_iHWID = 77;
    userInfo().m_iAppSellId = 1001;
    userInfo().m_QZUID = "555";
    // The device id is set both through the store call and in the controller's own member, so the
    // two agree whichever one is read.
    c.storeQZDeviceId(std::string("D123"));
    c.mQZDeviceId = "D123";
    // The four modules share one server, so tests tell their requests apart by path, such as
    // /user/ or /m2u/.
    for (const char* m : {"user", "m2u", "director", "product"}) SetModuleBaseURL(m, server.baseUrl());
    // `l` is captured by value because the loop variable is gone when an event arrives. `this` is
    // captured too, so the fixture has to outlive the delivery of events.
    for (int l : {0, 1})
      RegisterEventListener([this, l](int e, int r, const json& d) { events.push_back({l, e, r, d}); }, l);
    banner.body = R"({"resultCode":0,"title":"b"})";
    server.reply("/m2u/api/core/getBanner", banner);
    // A held answer never comes: virtual time runs on past it at once.
    previousHeldCheck = host::net::setHeldTransferCheck(&FakeServer::isHolding);
  }
  // Open exchanges are cancelled first, while the server and the held-transfer check they may
  // depend on are still there; the base class goes last. The loop walks the live map, so it relies
  // on `CancelRequest()` leaving the map's entries in place.
  void TearDown() override {
    for (auto& entry : controller().networkObjsDict) entry.second->CancelRequest();
    server.stop();
    host::net::setHeldTransferCheck(previousHeldCheck);
    OnlineCoreTest::TearDown();
  }
  // Queues a request and returns its id. `addState` is given just the state and the id, so the
  // parameters have to be in the shared `GetRequestParams()` slot before it is called. The default
  // empty object also overwrites what an earlier request left there. One call can add two records:
  // with a hardware id of -1, `queue(22)` puts a director request in front.
  int queue(int state, json params = json::object()) {
    const int id = controller().getNextRequestId();
    GetRequestParams() = std::move(params);
    controller().addState(state, id);
    return id;
  }
  // Moves virtual time on by `n` timer periods of 167 ms, so `tick(3)` is 501 ms. It has an effect
  // on the queue only once `StartMTXTimer()` has been called; tests without the timer call `Run()`
  // themselves.
  void tick(int n = 1) { advanceMs(167 * n); }
  // Runs the loop until `done` holds or the time is up. The result tells which, so callers wrap it
  // in `ASSERT_TRUE` rather than go on with missing events.
  bool await(const std::function<bool()>& done, int seconds = 20) {
    return loop().runUntil(done, std::chrono::seconds(seconds));
  }
  // Counts events matching both event and request id, whichever listener got them. A count of 1
  // therefore also shows that the event was not delivered to both listeners.
  size_t count(int event, int requestId) const {
    size_t n = 0;
    for (const auto& e : events) n += e.event == event && e.requestId == requestId;
    return n;
  }
  // Builds a reply record in the shape `responseQ` holds, with numbers as text: state 22 becomes
  // "22". A null `response` marks a failed exchange, so the record gets either "response" or
  // "error", not both.
  static json reply(int state, int requestId, const char* response) {
    json r = {{"state", std::to_string(state)},
              {"requestId", std::to_string(requestId)},
              {"moduleId", "0"},
              {"moduleState", "0"},
              {"itemSellId", "0"}};
    if (response)
      r["response"] = response;
    else
      r["error"] = "1";
    return r;
  }

  FakeServer server;
  // The standard good answer. Tests also reuse it for other paths where the content does not
  // matter.
  FakeServer::Reply banner;
  std::vector<SchedulerEvent> events;
  // The check is set through a free function outside the fixture, so the earlier one is kept here
  // and put back in `TearDown`.
  host::net::HeldTransferCheck previousHeldCheck;
};

TEST_F(Scheduler, EachTickSendsTheHeadAndRepliesReachTheListener) {
  CoreController& c = controller();
  // Three requests for the same state are not merged: each keeps its own record, id and event, and
  // one leaves per tick (3, 2, 1, 0).
  const int a = queue(22), b = queue(22), d = queue(22);
  c.StartMTXTimer();
  tick();
  EXPECT_EQ(c.requestsQ.size(), 2u);
  tick();
  EXPECT_EQ(c.requestsQ.size(), 1u);
  tick();
  EXPECT_TRUE(c.requestsQ.empty());
  // Waiting for at least three events and then asking for exactly one per id catches both a
  // missing and a doubled event.
  ASSERT_TRUE(await([&] { return events.size() >= 3; }));
  for (int id : {a, b, d}) {
    EXPECT_EQ(count(Event_GetBannerDone, id), 1u) << id;
    EXPECT_EQ(c.networkRequests.count(std::to_string(id)), 0u);
  }
  EXPECT_EQ(events[0].data["m_Title"], "b");  // the banner record in its keyed form
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), 3u);
  EXPECT_TRUE(c.networkObjsDict.empty());
}

TEST_F(Scheduler, OneReplyIsRoutedPerTick) {
  CoreController& c = controller();
  // These ids were not queued and the timer is off, so each `Run()` routes just what is put here.
  // The front record goes first: id 7 comes out as the third event.
  for (int id : {5, 6, 7}) c.responseQ.push_back(reply(22, id, R"({"resultCode":0})"));
  c.Run();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(c.responseQ.size(), 2u);
  c.Run();
  c.Run();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].requestId, 7);
}

TEST_F(Scheduler, FailedExchangesBecomeTheirStatesErrorEvents) {
  CoreController& c = controller();
  struct Case {
    int state;
    // The event a failed reply of this state must produce.
    int event;  // -1: no event
    // `nullptr` becomes a JSON null, which stands for an event without data.
    json data;
  } cases[] = {{55, Event_SocialServerError, nullptr},
               {69, Event_CustomTorrikRequestError, "-1000"},
               {5, Event_GetLatestQZMobileIdError, {{"resultCode", "-1"}}},
               {81, Event_ServerError, {{"resultCode", "-1"}}},
               {82, Event_ServerError, {{"resultCode", "-1"}}},
               {22, Event_ServerError, nullptr},
               {11, Event_RegisterTokenError, nullptr},
               {33, -1, nullptr},
               {1, -1, nullptr}};
  int id = 100;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state);
    events.clear();
    // Each round starts paused, so the check at its end shows whether routing the reply lifted the
    // pause.
    c.pausePendingRequests();
    c.responseQ = {reply(k.state, ++id, nullptr)};
    c.Run();
    // The record is used up even for states that send no event; left at the front it would hold up
    // the replies behind it.
    EXPECT_TRUE(c.responseQ.empty());
    if (k.event < 0) {
      EXPECT_TRUE(events.empty());
    } else {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].event, k.event);
      EXPECT_EQ(events[0].requestId, id);
      EXPECT_EQ(events[0].data, k.data);
    }
    // Identity states unpause the queue once their reply is routed.
    EXPECT_EQ(c.isPendingRequestsPaused(), !IsQueuePausingState(k.state));
  }

  // End to end: an error status from the server.
  FakeServer::Reply failing;
  failing.status = 500;
  server.reply("/m2u/api/core/getBanner", failing);
  // The status 500 must give the same event as the hand-made failed reply for state 22 in the
  // table.
  const int failed = queue(22);
  // A round above may have left the queue paused, and then the banner request would stay unsent.
  c.unpausePendingRequests();
  c.StartMTXTimer();
  ASSERT_TRUE(await([&] { return count(Event_ServerError, failed) == 1; }));
}

TEST_F(Scheduler, AnExchangeWithoutAnswerGetsTheServerErrorAfterFortySeconds) {
  CoreController& c = controller();
  // The watch: once per exchange, with request id 0, only after 40 s without an answer.
  c.iCurrState = 2;
  c.bReceivedResponse = false;
  // 39,900 ms is just under the 40,000 ms limit and must stay quiet; the 40,100 ms set below is
  // just over it.
  c.requestStartTime = clock().wallMs() - 39900;
  c.Run();
  EXPECT_EQ(count(Event_ServerError, 0), 0u);
  c.requestStartTime = clock().wallMs() - 40100;
  c.Run();
  // The second run must not report again. The first one set `bReceivedResponse`, which ends the
  // watch for this exchange.
  c.Run();
  EXPECT_EQ(count(Event_ServerError, 0), 1u);
  EXPECT_TRUE(c.bReceivedResponse);

  // A stalled server: the exchange itself ends after 40 s in the request's error event.
  events.clear();
  FakeServer::Reply slow;
  // Longer than the 40 s limit, so the timeout and not the answer ends the exchange.
  slow.delayMs = 60000;
  server.reply("/m2u/api/core/getBanner", slow);
  const int id = queue(22);
  c.StartMTXTimer();
  tick();
  EXPECT_EQ(c.iCurrState, 2);
  EXPECT_FALSE(c.bReceivedResponse);
  // With the tick before it, 39,167 ms have passed since the timer started, still short of the
  // limit.
  advanceMs(39000);
  EXPECT_EQ(count(Event_ServerError, id), 0u);
  ASSERT_TRUE(await([&] { return count(Event_ServerError, id) == 1; }, 30));
}

TEST_F(Scheduler, IdentityRequestsPauseTheQueueUntilTheirReplyIsRouted) {
  CoreController& c = controller();
  FakeServer::Reply uid;
  uid.body = R"({"resultCode":0,"uid":"555"})";
  // The delay is longer than one tick of 167 ms, so the pause has to last over ticks in which the
  // banner would otherwise go out.
  uid.delayMs = 300;
  server.reply("/user/api/iphone/getLatestUid", uid);
  const int latest = queue(5);
  const int next = queue(22);
  c.StartMTXTimer();
  tick();
  EXPECT_TRUE(c.isPendingRequestsPaused());
  int ticks = 0;
  // Goes on while the user-id exchange is open; the bound of 3000 ticks ends the test if it does
  // not close. The queue is checked before the tick, while the exchange is known to be open, so
  // the banner record must still be waiting.
  while (c.networkObjsDict.count(std::to_string(latest)) && ticks++ < 3000) {
    EXPECT_EQ(c.requestsQ.size(), 1u);
    tick();
  }
  EXPECT_FALSE(c.isPendingRequestsPaused());
  ASSERT_TRUE(await([&] { return count(Event_GetBannerDone, next) == 1; }));
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/user/api/iphone/getLatestUid");
}

TEST_F(Scheduler, CancelOneRequestOrAll) {
  CoreController& c = controller();
  FakeServer::Reply slow;
  slow.delayMs = 60000;
  server.reply("/m2u/api/core/getBanner", slow);
  const int first = queue(22);
  // Sends the events of this request to listener 1, which shows below that cancelling respects the
  // mapping.
  MapRequestToListener(first, 1);
  c.StartMTXTimer();
  tick();
  ASSERT_EQ(c.networkObjsDict.count(std::to_string(first)), 1u);
  CancelListenerRequest(first);
  // Checked without running the loop: the cancel event is delivered inside the call itself.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].listener, 1);
  EXPECT_EQ(events[0].event, Event_GetBannerError);
  EXPECT_EQ(events[0].data, "-1111");
  EXPECT_TRUE(c.networkObjsDict.empty());
  EXPECT_EQ(c.networkRequests.count(std::to_string(first)), 0u);

  events.clear();
  // This one is sent and the next two stay queued. Just the sent one is answered when everything
  // is cancelled; the queued records go without an event.
  const int inFlight = queue(22);
  tick();
  queue(22);
  queue(33);
  // The pause and the return state are set to non-default values so that their reset can be seen.
  c.pausePendingRequests();
  c.iReturnState = 26;
  CancelAllRequests();
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_TRUE(c.networkRequests.empty());
  EXPECT_TRUE(c.networkObjsDict.empty());
  EXPECT_FALSE(c.isPendingRequestsPaused());
  EXPECT_EQ(c.iReturnState, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, Event_GetBannerError);
  EXPECT_EQ(events[0].requestId, inFlight);
  // Nothing comes back for the cancelled exchanges.
  advanceMs(2000);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(Scheduler, TicksInTheBackgroundWithoutSpaceAndTheLocalAnswer) {
  CoreController& c = controller();
  queue(22);
  c.responseQ.push_back(reply(22, 9, R"({"resultCode":0})"));
  SetAppInBackground(true);
  // Cleared so that the background tick has to set it again. That tick sends nothing and routes
  // nothing, which the two unchanged queue sizes show.
  c.bProcessStarted = false;
  c.Run();
  EXPECT_TRUE(c.bProcessStarted);
  EXPECT_EQ(c.requestsQ.size(), 1u);
  EXPECT_EQ(c.responseQ.size(), 1u);
  SetAppInBackground(false);

  // Without space the tick drops the queued requests and sends one error for the lot. Its request
  // id is 0, so it belongs to no single request.
  c.mFreeSpace = 0;
  c.Run();
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_EQ(c.responseQ.size(), 1u);  // not looked at in that tick
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, Event_GeneralError);
  EXPECT_EQ(events[0].requestId, 0);
  EXPECT_EQ(events[0].data, "-8888");
  c.responseQ.clear();
  events.clear();

  // One is enough to let the tick go on; just zero blocked it above.
  c.mFreeSpace = 1;
  // State 12 is answered locally: its reply record appears in `responseQ` within the same run,
  // with no exchange opened and nothing sent to the server.
  const int local = queue(12);
  c.bResponseInPending = true;  // keeps the answer in the reply queue for the test to see
  c.Run();
  ASSERT_EQ(c.responseQ.size(), 1u);
  EXPECT_EQ(c.responseQ[0]["state"], "12");
  EXPECT_EQ(c.responseQ[0]["requestId"], std::to_string(local));
  EXPECT_EQ(c.responseQ[0]["response"], "");
  EXPECT_TRUE(c.networkObjsDict.empty());
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(Scheduler, AFailedStateSixtyReplyDoesNotStopTheReplies) {
  CoreController& c = controller();
  // The failed state-60 record sits in front, so the banner behind it gets through only if the
  // failure leaves `bResponseInPending` unset.
  c.responseQ = {reply(60, 11, nullptr), reply(22, 12, R"({"resultCode":0})")};
  c.Run();
  EXPECT_FALSE(c.bResponseInPending);
  c.Run();
  EXPECT_EQ(count(Event_GetBannerDone, 12), 1u);
  // A good state-60 reply holds the replies until its handler has finished.
  c.responseQ = {reply(60, 13, "{}"), reply(22, 14, R"({"resultCode":0})")};
  c.Run();
  // The handler finishes within this run, so the flag is already down again and the next run can
  // route the banner.
  EXPECT_FALSE(c.bResponseInPending);
  c.Run();
  EXPECT_EQ(count(Event_GetBannerDone, 14), 1u);
  c.bResponseInPending = true;  // a handler still at work
  c.responseQ = {reply(22, 15, R"({"resultCode":0})")};
  c.Run();
  EXPECT_EQ(count(Event_GetBannerDone, 15), 0u);
}

TEST_F(Scheduler, EachUserIdGateResumesItsOwnCaller) {
  CoreController& c = controller();
  // Without a user id, requests that need one have to pass through `GetUID` first.
  userInfo().m_QZUID.reset();
  FakeServer::Reply uid;
  uid.body = R"({"resultCode":0,"uid":"555"})";
  server.reply("/user/api/iphone/getLatestUid", uid);
  server.reply("/m2u/api/core/getTickers", banner);
  const int bannerId = c.getNextRequestId();
  // Asks for the user id on behalf of a request: once it is there, state 22 goes on under
  // `bannerId`.
  GetUID(bannerId, 22);
  c.StartMTXTimer();
  tick();  // the first user-id request is out
  const int tickerId = c.getNextRequestId();
  // The ticker request takes its parameters from the shared slot, so they are set just before the
  // call, while the banner's lookup is still open.
  GetRequestParams() = {{"type", 1}, {"maxTickers", 2}};
  GetUID(tickerId, 23);
  // The sum alone could also be two banners and no tickers; the two exact counts that follow rule
  // that out.
  ASSERT_TRUE(await([&] {
    return server.requestCount("/m2u/api/core/getBanner") + server.requestCount("/m2u/api/core/getTickers") >=
           2;
  }));
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), 1u);
  EXPECT_EQ(server.requestCount("/m2u/api/core/getTickers"), 1u);
  ASSERT_TRUE(await([&] { return count(Event_GetBannerDone, bannerId) == 1; }));
  for (const auto& r : server.requests())
    if (r.path == "/m2u/api/core/getTickers") {
      // The closing & makes the match exact: a longer id such as 5551 would not pass.
      EXPECT_NE(r.target.find("uid=555&"), std::string::npos);
    }
}

TEST_F(Scheduler, InjectedDirectorRequestLeavesTheCallersListenerItsOwnResult) {
  CoreController& c = controller();
  // -1 means no hardware id yet, so a director request goes in front of the banner: one `queue`
  // call, two records.
  userInfo().m_iHWID = -1;
  FakeServer::Reply failing;
  failing.status = 503;
  server.reply("/director/api/iphone/getDirectionByBundle", failing);
  const int id = queue(22);
  MapRequestToListener(id, 1);
  ASSERT_EQ(c.requestsQ.size(), 2u);
  c.StartMTXTimer();
  ASSERT_TRUE(await([&] { return !events.empty(); }));
  // An extra second of virtual time, so that a late second event would be in the list before it is
  // counted.
  advanceMs(1000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].listener, 1);
  EXPECT_EQ(events[0].event, Event_ServerUnavailable);
  // The director request runs under the caller's id, so its failure reaches the caller as the
  // caller's own result and the banner is not sent.
  EXPECT_EQ(events[0].requestId, id);
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_EQ(c.networkRequests.count(std::to_string(id)), 0u);
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), 0u);
}

TEST_F(Scheduler, EncodedQueryValuesArriveIntact) {
  CoreController& c = controller();
  server.reply("/user/api/core/getUserProfile", banner);
  server.reply("/user/api/core/getPostStoryPrivacySettings", banner);
  // A raw + would decode to a space, and a raw &, = or # would split or cut the value in the next
  // request, so both must arrive encoded.
  queue(40, {{"velmarId", "a+b@x.com"}});
  queue(48, {{"uid", "tom & jerry=1#?"}});
  c.StartMTXTimer();
  ASSERT_TRUE(await([&] { return server.requests().size() == 2; }));
  // Finds a parameter and decodes it. The leading & keeps "uid" from matching the end of a longer
  // name, but also means the first parameter after the ? is not found. For "&uid=" at position 10
  // the value starts at 10 + 3 + 2 = 15. If no & follows, the length is huge and `substr` stops at
  // the end of the string.
  auto value = [&](const std::string& target, const std::string& key) {
    const size_t at = target.find("&" + key + "=");
    if (at == std::string::npos) return std::string("<missing>");
    const size_t from = at + key.size() + 2;
    return c.stringURLDecode(target.substr(from, target.find('&', from) - from));
  };
  const auto seen = server.requests();
  EXPECT_EQ(value(seen[0].target, "velmarId"), "a+b@x.com") << seen[0].target;
  EXPECT_EQ(value(seen[1].target, "uid"), "tom & jerry=1#?") << seen[1].target;
}

// Values a server sends back (here the user id) go into later requests: in a query they
// stay one value, and one with a line break never becomes a header of its own; the
// request carrying it fails with its error event instead.
TEST_F(Scheduler, RepliedValuesStayOneValueAndNeverAddAHeader) {
  CoreController& c = controller();
  userInfo().m_QZUID.reset();
  FakeServer::Reply uid;
  // Put into a query unescaped, this id would add a second hwId and a second sellId.
  uid.body = R"({"resultCode":0,"uid":"5&hwId=1&sellId=999"})";
  server.reply("/user/api/iphone/getLatestUid", uid);
  queue(5);
  const int waiting = queue(22);  // queued with the user id still to come
  c.StartMTXTimer();
  ASSERT_TRUE(await([&] { return count(Event_GetBannerDone, waiting) == 1; }));
  ASSERT_EQ(server.requestCount("/m2u/api/core/getBanner"), 1u);
  std::string target;
  for (const auto& r : server.requests())
    if (r.path == "/m2u/api/core/getBanner") target = r.target;
  std::map<std::string, std::vector<std::string>> query;
  // Splits the query at each &. For the last item `end` is the length of the target, so `i` passes
  // it and the loop stops.
  for (size_t i = target.find('?') + 1; i <= target.size();) {
    const size_t end = std::min(target.find('&', i), target.size());
    const std::string item = target.substr(i, end - i);
    const size_t eq = item.find('=');
    // Values are collected in a list per key, so a repeated key shows up as two entries. Comparing
    // with a one-element list thus checks both the value and that nothing was added. An item
    // without = is kept with an empty value.
    query[item.substr(0, eq)].push_back(
        c.stringURLDecode(eq == std::string::npos ? "" : item.substr(eq + 1)));
    i = end + 1;
  }
  EXPECT_EQ(query["uid"], std::vector<std::string>{"5&hwId=1&sellId=999"}) << target;
  EXPECT_EQ(query["sellId"], std::vector<std::string>{"1001"}) << target;
  EXPECT_EQ(query["hwId"], std::vector<std::string>{"77"}) << target;

  userInfo().m_QZUID = "555\r\nX-Injected: yes";
  const int broken = queue(22);
  ASSERT_TRUE(await([&] { return count(Event_ServerError, broken) == 1; }));
  EXPECT_EQ(count(Event_GetBannerDone, broken), 0u);
  // Still the one banner from before: the request with the line break did not reach the server at
  // all.
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), 1u);
  for (const auto& r : server.requests()) EXPECT_FALSE(r.hasHeader("x-injected")) << r.target;
}

// An answer too long to hold, however small it was on the wire, fails its request.
TEST_F(Scheduler, AnOverlongReplyEndsInTheRequestsErrorEvent) {
  FakeServer::Reply huge;
  // The title alone is as long as the limit, so the JSON around it takes the body over. One
  // repeated letter packs very small, so the limit has to be applied to the unpacked length.
  huge.body = R"({"resultCode":0,"title":")" + std::string(kMaxReplyBytes, 'b') + "\"}";
  huge.gzip = true;
  server.reply("/m2u/api/core/getBanner", huge);
  const int id = queue(22);
  controller().StartMTXTimer();
  ASSERT_TRUE(await([&] { return count(Event_ServerError, id) == 1; }));
  EXPECT_EQ(count(Event_GetBannerDone, id), 0u);
}

// Builds a request with a marked value in each place a secret can travel: query, body and headers.
// The end of each value names its place, so a leak found in the log tells where it came from.
// Replies and errors are ignored.
class SecretsModule : public MTX_Module {
 public:
  explicit SecretsModule(std::string server) : server_(std::move(server)) {}
  json buildRequest(int, const json&) override {
    return {{"requestType", "POST"},
            {"server", server_},
            {"apiCall", "/user/api/core/secrets"},
            {"apiVersion", "1.0.0"},
            {"params", "password=PWquery&sessionKey=SKquery&x=1"},
            {"postdict", {{"password", "PWbody"}, {"access_token", "ATbody"}, {"name", "visible"}}},
            {"requestHeaders", {{"tk_session_key", "SKheader"}, {"authToken", "TKheader"}}}};
  }
  void parseResponse(int, int, const json&) override {}
  void onServerError(int, int, const json&) override {}
  std::string getStateName(int) override { return "SECRETS"; }

 private:
  std::string server_;
};

TEST_F(Scheduler, TheDebugLogCarriesNoSecrets) {
  CoreController& c = controller();
  // With debugging off nothing would be logged and the search for secrets would pass without
  // testing anything.
  ASSERT_TRUE(IsDebugEnabled());
  // Has to exist before the first request, or its log lines would be missed.
  testsupport::LogCapture log;
  SecretsModule module(server.baseUrl());
  // Passed by address, so `module` must stay alive while its request is handled. `moduleId` is
  // read after this call.
  RegisterModule(&module);
  server.reply("/user/api/core/secrets", banner);
  server.reply("/user/api/core/changePostStoryPrivacySettings", banner);
  server.reply("/user/api/iphone/getEncryptedToken", banner);
  QueueModuleRequest(static_cast<int>(module.moduleId), 1, json::object(), -1);
  // Here the secrets sit in JSON text inside a string, so hiding values by the keys of the outer
  // object would not reach them.
  queue(49, {{"params", R"({"userId":"12","password":"PWjson","authToken":"TKjson"})"}});
  queue(6, {{"uid", "12"}, {"udidHash", "UHquery"}});
  c.StartMTXTimer();
  // Waits for the replies to be routed as well as for the requests to arrive, so that the log of
  // both directions is searched.
  ASSERT_TRUE(await(
      [&] { return server.requests().size() == 3 && c.responseQ.empty() && c.networkObjsDict.empty(); }));
  const std::string all = log.joined();
  EXPECT_NE(all.find("visible"), std::string::npos);  // the log is written
  for (const char* secret :
       {"PWquery", "SKquery", "PWbody", "ATbody", "SKheader", "TKheader", "PWjson", "TKjson"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  // The server got them all the same.
  bool found = false;
  // Hiding applies to the log alone: the real password must still be in the body that was sent.
  for (const auto& r : server.requests()) found = found || r.body.find("PWbody") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(Scheduler, CatalogueStatesFollowTheRequestFilter) {
  // -1 is the undecided setting. State 22 leaves it so, while the first catalogue state asked for
  // without a mapping to listener 1 settles it at 0.
  EXPECT_EQ(GetRequestFilterConfiguration(), -1);
  EXPECT_TRUE(IsStateAllowed(1, 22));
  EXPECT_EQ(GetRequestFilterConfiguration(), -1);
  EXPECT_TRUE(IsStateAllowed(1, 26));  // the game calls the catalogue itself
  EXPECT_EQ(GetRequestFilterConfiguration(), 0);
  SetRequestFilterConfiguration(1);
  // With the setting at 1 the same state 36 is refused for id 2 and allowed for id 3; the mapping
  // to listener 1 makes the difference.
  EXPECT_FALSE(IsStateAllowed(2, 36));
  MapRequestToListener(3, 1);  // the store screens' own request
  EXPECT_TRUE(IsStateAllowed(3, 36));
  // Refused while the store screens own the catalogue: dropped with a server error.
  CoreController& c = controller();
  const int id = queue(26);
  c.Run();
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_TRUE(c.networkObjsDict.empty());
  // The record is gone right after the run, while the error event is looked for after some more
  // time.
  advanceMs(200);
  EXPECT_EQ(count(Event_ServerError, id), 1u);
}

TEST_F(Scheduler, DownloadsEndInTheirKindsEvent) {
  CoreController& c = controller();
  struct Case {
    // The download kind filed under the request id, or -1 for none, in which case the item events
    // are expected.
    int kind;
    const char* bytes;
    int event;
    // The identifier the event data must carry: the item kind is known by its sell id, the other
    // two by "itemIdentifier".
    const char* key;
  } cases[] = {{2, "pack", Event_DownloadDescPackDone, "itemIdentifier"},
               {2, "", Event_DownloadDescPackError, "itemIdentifier"},
               {1, "asset", Event_DownloadAssetDone, "itemIdentifier"},
               {1, "", Event_DownloadAssetError, "itemIdentifier"},
               {-1, "item", Event_DownloadItemDone, "itemSellId"},
               {-1, "", Event_DownloadItemError, "itemSellId"}};
  int id = 300;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.event);
    events.clear();
    ++id;
    if (k.kind >= 0) SetDownloadKind(id, k.kind);
    json r = reply(13, id, k.bytes);
    r["download"] = "1";
    r["itemIdentifier"] = "http://cdn/p.zip";
    r["itemSellId"] = "4040";
    c.responseQ = {r};
    c.Run();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, k.event);
    EXPECT_EQ(events[0].data["content"], k.bytes);
    EXPECT_TRUE(events[0].data.contains(k.key));
    if (k.kind < 0) {
      EXPECT_EQ(events[0].data["itemSellId"], "4040");
    }
    // Routing the reply also forgets the kind, so nothing is left behind under that id.
    EXPECT_EQ(GetDownloadKind(id), -1);
  }
  // A download without bytes forgets the resumable item.
  events.clear();
  DownloadResumeSellId() = 4040;
  json none = reply(13, 399, nullptr);
  // `reply()` adds "error" when it gets no response. Taking it out leaves a record with neither,
  // which is a download that ended without bytes.
  none.erase("error");
  none["download"] = "1";
  c.responseQ = {none};
  c.Run();
  EXPECT_EQ(DownloadResumeSellId(), -1);
  EXPECT_EQ(count(Event_ServerError, 399), 1u);
}

TEST_F(Scheduler, FailedUserIdRequestAnswersItsCallerAndTheRequestsWithoutAUserId) {
  CoreController& c = controller();
  // Injected for a banner: the banner's listener hears of it, then every queued request
  // still without a user id gets the server error.
  userInfo().m_QZUID.reset();
  // A failed reply of state 33 sends no event, as the table of failed exchanges shows, so the
  // server error expected for this id comes from the clean-up of waiting requests.
  const int waiting = queue(33);
  json r = reply(3, 70, nullptr);
  // Names the state the user id was fetched for, here a banner.
  r["returnState"] = "22";
  c.responseQ = {r};
  c.pausePendingRequests();
  c.Run();
  EXPECT_EQ(count(Event_ServerError, 70), 1u);
  EXPECT_EQ(count(Event_ServerError, waiting), 1u);
  EXPECT_TRUE(c.requestsQ.empty());
  // Made for a state the clean-up does not know: its caller still hears once.
  events.clear();
  r["returnState"] = "48";
  c.responseQ = {r};
  c.Run();
  EXPECT_EQ(count(Event_ServerError, 70), 1u);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(Scheduler, LaunchOtherGameTriesTheSellIdThenTheProductId) {
  userInfo().m_iAppProdId = 2002;
  std::vector<std::string> opened;
  SetExternalURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return url.rfind("qz88://", 0) == 0;
  });
  EXPECT_TRUE(LaunchOtherGame(77, 88, "more games"));
  ASSERT_EQ(opened.size(), 2u);
  // The source id is the running game's product id, 2002, not its sell id 1001, and the space in
  // the text is sent as %20.
  EXPECT_EQ(opened[0],
            "qz77://?halvexLaunch=true&halvexLaunchSourceAppProdId=2002&halvexLaunchSourceUI=more%20games");
  EXPECT_EQ(opened[1].substr(0, 7), "qz88://");
  opened.clear();
  EXPECT_FALSE(LaunchOtherGame(5, 6, "x"));
  // When both addresses are refused there is no third attempt, and the call returns false.
  EXPECT_EQ(opened.size(), 2u);
  // The opener refers to the local `opened`, so it is removed before the test returns.
  SetExternalURLOpener(nullptr);
}

TEST_F(Scheduler, CancellingAnExchangeSendsItsStatesErrorWithMinusElevenEleven) {
  CoreController& c = controller();
  struct Case {
    int state;
    int kind;
    int event;  // -1: none
    // The code -1111 comes in three shapes: as the bare data, under "errorCode" for state 17, and
    // under "resultCode" for downloads.
    json data;
    // Independent of the event: state 1 sends one and lifts the pause, state 5 lifts it silently,
    // state 22 sends one and leaves the queue paused.
    bool unpauses;
  } cases[] = {{22, -1, Event_GetBannerError, "-1111", false},
               {26, -1, Event_GetAvailableItemsError, "-1111", false},
               {37, -1, Event_GetStoreBadgesCountError, "-1111", false},
               {58, -1, Event_SocialServerError, "-1111", false},
               {1, -1, Event_PostEventsError, "-1111", true},
               {17, -1, Event_ClearFeedsError, {{"errorCode", "-1111"}}, false},
               {13, 1, Event_DownloadAssetError, {{"resultCode", "-1111"}}, false},
               {29, 2, Event_DownloadDescPackError, {{"resultCode", "-1111"}}, false},
               {13, -1, Event_DownloadItemError, {{"resultCode", "-1111"}, {"itemSellId", "4040"}}, false},
               {5, -1, -1, nullptr, true},
               {33, -1, -1, nullptr, false}};
  int id = 500;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state);
    events.clear();
    ++id;
    // The exchange is made by hand and filed in both maps as an open one would be, but not sent,
    // so the events can come from the cancelling alone.
    auto exchange = CoreNetwork::create();
    exchange->networkState = k.state;
    exchange->requestId = id;
    // Set in each round, but expected in the data of just one case: state 13 without a download
    // kind.
    exchange->itemSellId = 4040;
    if (k.kind >= 0) SetDownloadKind(id, k.kind);
    c.networkObjsDict[std::to_string(id)] = exchange;
    c.networkRequests[std::to_string(id)] = std::to_string(id);
    c.pausePendingRequests();
    CancelRequestById(id);
    if (k.event < 0) {
      EXPECT_TRUE(events.empty());
    } else {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].event, k.event);
      EXPECT_EQ(events[0].requestId, id);
      EXPECT_EQ(events[0].data, k.data);
    }
    EXPECT_EQ(c.isPendingRequestsPaused(), !k.unpauses);
    EXPECT_TRUE(c.networkObjsDict.empty());
    EXPECT_EQ(c.networkRequests.count(std::to_string(id)), 0u);
  }
}

// A cancelled identity request has no reply to end the pause it started: the queue goes
// on at once. The director request put in front of a caller runs under the caller's id, so
// the caller cancelling its id cancels the director request and its own queued record.
TEST_F(Scheduler, CancellingAnIdentityExchangeLetsTheQueueGoOn) {
  CoreController& c = controller();
  FakeServer::Reply held;
  held.delayMs = FakeServer::kHoldMs;
  server.reply("/director/api/iphone/getDirectionByBundle", held);
  server.reply("/director/api/core/getSwitchesBasedOnSellId", held);
  c.StartMTXTimer();

  // Makes `queue` put the director request in front of the banner.
  userInfo().m_iHWID = -1;
  const int caller = queue(22);
  MapRequestToListener(caller, 1);
  ASSERT_EQ(c.requestsQ.size(), 2u);  // the director request, then the caller's
  tick();
  ASSERT_EQ(c.networkObjsDict.count(std::to_string(caller)), 1u);
  ASSERT_TRUE(c.isPendingRequestsPaused());
  CancelListenerRequest(caller);
  EXPECT_FALSE(c.isPendingRequestsPaused());
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_EQ(c.networkRequests.count(std::to_string(caller)), 0u);

  const int switches = GetDefensiveSwitches();
  tick();
  ASSERT_EQ(c.networkObjsDict.count(std::to_string(switches)), 1u);
  ASSERT_TRUE(c.isPendingRequestsPaused());
  CancelRequestById(switches);
  EXPECT_FALSE(c.isPendingRequestsPaused());

  // Later requests go out and are answered, however long the held answers stay away.
  userInfo().m_iHWID = 77;
  // 300 s is far beyond the 40 s limit of an exchange, so a leftover of a cancelled one would have
  // made itself known by now.
  advanceMs(300000);
  const int later = queue(22);
  ASSERT_TRUE(await([&] { return count(Event_GetBannerDone, later) == 1; }));
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), 1u);  // the cancelled caller's never went
  // Looks through the whole list: cancelling during the lookup is silent, and no banner or late
  // timeout follows under that id.
  for (const auto& e : events) EXPECT_NE(e.requestId, caller) << e.event;
}

// Requests queued behind a director lookup wait for its hardware id. When the lookup is
// cancelled, the first of them that needs the id gets a fresh lookup in front of it, under
// its own id, and goes out with the id it brings; within a minute of a failed lookup it is
// answered as a new request would be (57) instead.
TEST_F(Scheduler, RequestsBehindACancelledDirectorLookupWaitForAFreshOne) {
  CoreController& c = controller();
  constexpr const char* kDirector = "/director/api/iphone/getDirectionByBundle";
  // The second director's answer carries this server's own address, so a client that takes it up
  // still sends the banner here.
  const json serverData = json::array({{{"key", "zentari.m2u"}, {"value", server.baseUrl()}}});
  for (bool failedBefore : {false, true}) {
    SCOPED_TRACE(failedBefore);
    events.clear();
    FakeServer::Reply held;
    held.delayMs = FakeServer::kHoldMs;
    server.reply(kDirector, held);
    userInfo().m_iHWID = -1;
    // In the second round the lookup counts as having just failed, which must keep a new one from
    // being sent.
    SetDirectorLookupFailed(failedBefore);
    const int lookup = queue(8);
    const int caller = queue(22);
    MapRequestToListener(caller, 1);
    ASSERT_EQ(c.requestsQ.size(), 2u);  // the director request under its own id, then the banner
    c.StartMTXTimer();
    tick();
    ASSERT_EQ(c.networkObjsDict.count(std::to_string(lookup)), 1u);
    // The next lookup goes to a second director server: the held one keeps its address busy.
    FakeServer answering;
    answering.reply(kDirector,
                    onlinetest::JsonReply({{"resultCode", 0}, {"hwId", 78}, {"serverData", serverData}}));
    SetModuleBaseURL("director", answering.baseUrl());
    // The server is shared by both rounds, so the second one compares with the count so far
    // instead of with zero.
    const size_t bannersBefore = server.requestCount("/m2u/api/core/getBanner");
    CancelRequestById(lookup);
    // The first event alone is not enough: the queue and the open exchanges must be empty too, so
    // that the counts below are final.
    ASSERT_TRUE(await([&] { return !events.empty() && c.requestsQ.empty() && c.networkObjsDict.empty(); }));
    advanceMs(1000);
    if (failedBefore) {
      EXPECT_EQ(count(Event_ServerUnavailable, caller), 1u);
      EXPECT_EQ(answering.requests().size(), 0u);
      EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), bannersBefore);
    } else {
      EXPECT_EQ(count(Event_GetBannerDone, caller), 1u);
      EXPECT_EQ(userInfo().m_iHWID, 78);
      EXPECT_EQ(answering.requestCount(kDirector), 1u);
      const auto seen = server.requests();
      ASSERT_EQ(seen.size(), 2u);  // the cancelled lookup, then the banner
      EXPECT_EQ(seen[1].path, "/m2u/api/core/getBanner");
      // The id in the query is the one the fresh lookup brought, so the banner was completed after
      // the answer and not when it was queued.
      EXPECT_NE(seen[1].target.find("hwId=78"), std::string::npos) << seen[1].target;
    }
    // `answering` ends with this round, so the director address goes back to the server that lives
    // on.
    SetModuleBaseURL("director", server.baseUrl());
    EXPECT_EQ(c.networkRequests.count(std::to_string(caller)), 0u);
  }
}

TEST_F(Scheduler, TrackingPostIsDueAfterTheStartDelayThenEveryInterval) {
  CoreController& c = controller();
  // The clock values are in milliseconds while the two settings below are in seconds: 60 means
  // 60,000 ms after `startDate`.
  c.startDate = clock().wallMs();
  c.dEventsSendStartTime = 60;
  c.dTimeIntervalForEventsSending = 30;
  c.Run();
  EXPECT_EQ(GetLastEventsPostTime(), 0);
  advanceMs(60500);
  c.Run();
  const int64_t first = GetLastEventsPostTime();
  EXPECT_EQ(first, clock().wallMs());
  // -1 marks the start delay as used up; from here on the interval since the last post decides.
  EXPECT_EQ(c.dEventsSendStartTime, -1.0);
  advanceMs(20000);
  c.Run();
  EXPECT_EQ(GetLastEventsPostTime(), first);
  // 20,000 + 10,500 ms is 30.5 s since the first post, past the interval of 30 s; the run at 20 s
  // was too early.
  advanceMs(10500);
  c.Run();
  EXPECT_EQ(GetLastEventsPostTime(), clock().wallMs());
  // Forces a post just 100 ms after the last one. The flag counts once: the run that posts clears
  // it.
  c.bForcePostEventsData = true;
  advanceMs(100);
  c.Run();
  EXPECT_EQ(GetLastEventsPostTime(), clock().wallMs());
  EXPECT_FALSE(c.bForcePostEventsData);
}

}  // namespace
