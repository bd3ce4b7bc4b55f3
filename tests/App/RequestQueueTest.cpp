/*
 * Drives the core controller's request queue by hand and checks the JSON records left in
 * `requestsQ`, the ids held in `networkRequests` and the events posted to a listener. The user
 * values are shared state and must be set before a state is added, because `addState` decides from
 * them whether another request has to go first. Request parameters travel through one shared
 * object that the next record takes over, so several tests check who gets them. Some answers
 * arrive only on a later pass, and those tests step the clock with `advanceMs`.
 */
#include <gtest/gtest.h>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "OnlineTestSupport.h"
#include "host/foundation/DateFormat.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

struct Delivered {
  int event;
  int requestId;
};

class RequestQueue : public OnlineCoreTest {
 protected:
  // The queue is cleared after `startCore` so that nothing start-up queued shows up in `states()`,
  // and the listener comes last so that earlier events are not recorded.
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    controller().requestsQ.clear();
    RegisterEventListener([this](int e, int r, const json&) { events.push_back({e, r}); }, 0);
  }
  // Records hold their numbers as text, so `RecordInt` turns `currState` back into an int; the
  // result keeps queue order.
  std::vector<int> states() const {
    std::vector<int> s;
    for (const auto& r : GetCoreController()->requestsQ) s.push_back(RecordInt(r, "currState"));
    return s;
  }
  std::vector<Delivered> events;
};

TEST_F(RequestQueue, IdsRunToNineThousandNineHundredNinetyNineThenWrapSkippingIdsInFlight) {
  CoreController& c = controller();
  c.networkRequests.clear();
  c.iNextRequestId = 0;
  EXPECT_EQ(c.getNextRequestId(), 1);
  c.iNextRequestId = 9998;
  // 9998 + 1 gives 9999, the last id before the wrap.
  EXPECT_EQ(c.getNextRequestId(), 9999);
  FreeRequestId(1);
  // With 1 and 2 in flight, the round after 9999 hands out 0 and then steps over both to 3. The
  // allocator enters 3 in `networkRequests` itself, so callers need not register it.
  c.networkRequests["2"] = "2";
  c.networkRequests["1"] = "1";
  EXPECT_EQ(c.getNextRequestId(), 0);
  EXPECT_EQ(c.getNextRequestId(), 3);
  EXPECT_EQ(c.networkRequests.count("3"), 1u);
}

TEST_F(RequestQueue, NoFreeIdAfterOneFullRoundGivesMinusOne) {
  CoreController& c = controller();
  // Fills all 10000 ids, 0 to 9999, so the search comes back to its start without a hit. Once 4321
  // is freed it is the sole possible answer.
  for (int i = 0; i < 10000; ++i) c.networkRequests[std::to_string(i)] = std::to_string(i);
  testsupport::LogCapture log;
  EXPECT_EQ(c.getNextRequestId(), -1);
  EXPECT_TRUE(log.contains("No free request id"));
  FreeRequestId(4321);
  EXPECT_EQ(c.getNextRequestId(), 4321);
}

TEST_F(RequestQueue, DirectorRequestIsInjectedWhileTheHardwareIdIsUnknown) {
  CoreController& c = controller();
  // An id of -1 makes `addState` put a director request (state 8) ahead of the caller's. Both
  // records carry request id 40, so the caller's one id covers the pair.
  userInfo().m_iHWID = -1;
  c.addState(22, 40);
  EXPECT_EQ(states(), (std::vector<int>{8, 22}));
  EXPECT_EQ(c.requestsQ[0]["requestId"], "40");
  EXPECT_EQ(c.requestsQ[1]["requestId"], "40");
  EXPECT_NE(
      c.requestsQ[0]["url"].get<std::string>().find("/director/api/iphone/getDirectionByBundle?apiVer=1.1.3"),
      std::string::npos);
  c.addState(22, 41);  // a director request is queued already
  EXPECT_EQ(states(), (std::vector<int>{8, 22, 22}));

  c.requestsQ.clear();
  // State 8 gets no second director request in front of itself, and 13 then adds just its own
  // record.
  for (int s : {8, 13}) c.addState(s, 50 + s);
  EXPECT_EQ(states(), (std::vector<int>{8, 13}));
  c.requestsQ.clear();
  userInfo().m_iHWID = 9879;  // the server's "unknown" value
  c.addState(22, 60);
  EXPECT_EQ(states(), (std::vector<int>{8, 22}));
  c.requestsQ.clear();
  userInfo().m_iHWID = 77;
  c.addState(22, 61);
  EXPECT_EQ(states(), (std::vector<int>{22}));
  EXPECT_NE(c.requestsQ[0]["url"].get<std::string>().find("hwId=77&apiVer=1.0.1"), std::string::npos);
}

TEST_F(RequestQueue, StatesWithoutRequestsQueueNothingAndLeaveNoParametersBehind) {
  CoreController& c = controller();
  userInfo().m_iHWID = 77;
  for (int s : {0, 2, 7, 9, 53, 62, 71, 84}) {
    // Parameters must be dropped even when the state queues nothing. Otherwise the request for
    // state 22 below would pick up "leak".
    GetRequestParams()["itemIdentifier"] = "leak";
    c.addState(s, 70);
    EXPECT_EQ(c.iCurrState, s);
    EXPECT_TRUE(c.requestsQ.empty()) << s;
    EXPECT_TRUE(GetRequestParams().empty()) << s;
  }
  c.addState(22, 71);
  EXPECT_FALSE(c.requestsQ[0].contains("itemIdentifier"));
}

TEST_F(RequestQueue, InjectionKeepsTheCallersParametersForItsOwnRecord) {
  CoreController& c = controller();
  userInfo().m_iHWID = -1;
  GetRequestParams()["itemIdentifier"] = "pack-7";
  c.addState(22, 80);
  // The director record is built first, so it must not use up the parameters meant for the second
  // record.
  ASSERT_EQ(states(), (std::vector<int>{8, 22}));
  EXPECT_EQ(c.requestsQ[1]["itemIdentifier"], "pack-7");
  EXPECT_TRUE(GetRequestParams().empty());
}

TEST_F(RequestQueue, UserIdGateKeepsTheCallersParametersForTheWaitingState) {
  CoreController& c = controller();
  userInfo().m_iHWID = 77;
  GetRequestParams()["itemIdentifier"] = "pack-9";
  // Without a user id request done yet, state 22 is only remembered in `iReturnState` and state 3
  // is queued in its place. The parameters are set aside, leaving the shared object empty, until
  // `QueueStateWaitingForUserId` hands them to the record for 22.
  GetUID(90, 22);
  EXPECT_EQ(states(), (std::vector<int>{3}));
  EXPECT_FALSE(c.requestsQ[0].contains("itemIdentifier"));
  EXPECT_EQ(c.iReturnState, 22);
  EXPECT_TRUE(GetRequestParams().empty());
  c.addState(26, 91);  // an unrelated request in between gets nothing of them
  EXPECT_FALSE(c.requestsQ[1].contains("itemIdentifier"));
  QueueStateWaitingForUserId(90, 22);
  ASSERT_EQ(states(), (std::vector<int>{3, 26, 22}));
  EXPECT_EQ(c.requestsQ[2]["itemIdentifier"], "pack-9");
}

TEST_F(RequestQueue, RecentDirectorFailureAnswersServerUnavailable) {
  CoreController& c = controller();
  userInfo().m_iHWID = -1;
  SetDirectorLookupFailed(true);
  // The failure flag and a recent request time together open the window in which `addState` queues
  // nothing and answers with an event instead.
  SetLastDirectorRequestTime(host::nowWallMs());
  c.networkRequests["95"] = "95";
  c.addState(22, 95);
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_TRUE(events.empty());
  advanceMs(200);  // the workflow manager's next pass
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, Event_ServerUnavailable);
  EXPECT_EQ(events[0].requestId, 95);

  advanceMs(60000);  // the window has closed
  c.addState(22, 96);
  EXPECT_EQ(states(), (std::vector<int>{8, 22}));
}

TEST_F(RequestQueue, PlaceholdersAreRewrittenOnceTheValuesArrive) {
  CoreController& c = controller();
  // The `hwId=0` inside the value of `x` is no parameter of its own and must survive. In the body
  // only top-level keys are filled in, so the nested `uid` stays "-1"; `masterSellId` is rewritten
  // in the URL but keeps its "0" in the body.
  c.addRequestWithDictionary(
      record(22, 1, "http://h/a?hwId=-1&x=hwId=0&uid=(null)&sellId=0&masterSellId=0",
             R"({"hwId":"-1","uid":"0","other":{"uid":"-1"},"sellId":"","masterSellId":"0"})"));
  c.addRequestWithDictionary(
      record(26, 2, "http://h/b?hwId=0&uid=0&udid=0&qzdeviceid=(null)", R"({"deviceId":"0"})"));
  // 9879 counts as a placeholder just like -1 and 0. A record without a body must not gain one
  // from the rewriting.
  c.addRequestWithDictionary(record(26, 3, "http://h/c?hwId=9879"));
  userInfo().m_iHWID = 123;
  userInfo().m_QZUID = "555";
  userInfo().m_iAppSellId = 1001;
  c.storeQZDeviceId(std::string("QZD"));
  c.replaceHWIdInPendingRequests();
  c.replaceQZUIdInPendingRequests();
  c.replaceAppSellIdInPendingRequests();
  c.replaceQZDIDInPendingRequests();
  EXPECT_EQ(c.requestsQ[0]["url"], "http://h/a?hwId=123&x=hwId=0&uid=555&sellId=1001&masterSellId=1001");
  EXPECT_EQ(c.requestsQ[0]["postData"],
            R"({"hwId":"123","uid":"555","other":{"uid":"-1"},"sellId":"1001","masterSellId":"0"})");
  EXPECT_EQ(c.requestsQ[1]["url"], "http://h/b?hwId=123&uid=555&udid=QZD&qzdeviceid=QZD");
  EXPECT_EQ(c.requestsQ[1]["postData"], R"({"deviceId":"QZD"})");
  EXPECT_EQ(c.requestsQ[2]["url"], "http://h/c?hwId=123");
  EXPECT_FALSE(c.requestsQ[2].contains("postData"));

  // Values from replies stay one value: encoded in a query, escaped in a JSON body.
  c.requestsQ.clear();
  c.addRequestWithDictionary(record(22, 4, "http://h/d?uid=(null)&sellId=1", R"({"uid":"0"})"));
  c.addRequestWithDictionary(record(26, 5, "http://h/e?qzdeviceid=0&x=1", R"({"deviceId":"0"})"));
  // The value contains "&" and "=", so pasting it in raw would add a second `sellId`. Encoded, it
  // remains the value of `uid` and the record's own `sellId=1` stands.
  userInfo().m_QZUID = "5&hwId=1&sellId=999";
  c.storeQZDeviceId(std::string("Q\"Z&x=2"));
  c.replaceQZUIdInPendingRequests();
  c.replaceQZDIDInPendingRequests();
  EXPECT_EQ(c.requestsQ[0]["url"], "http://h/d?uid=5%26hwId%3D1%26sellId%3D999&sellId=1");
  EXPECT_EQ(json::parse(c.requestsQ[0]["postData"].get<std::string>()),
            json({{"uid", "5&hwId=1&sellId=999"}}));
  EXPECT_EQ(c.requestsQ[1]["url"], "http://h/e?qzdeviceid=Q%22Z%26x%3D2&x=1");
  EXPECT_EQ(json::parse(c.requestsQ[1]["postData"].get<std::string>()), json({{"deviceId", "Q\"Z&x=2"}}));
  c.requestsQ.clear();
  userInfo().m_iHWID = 5;
  ValidateDeviceId(std::nullopt, std::nullopt, std::string("D1&vendorID=forged"));
  ASSERT_EQ(c.requestsQ.size(), 1u);
  const std::string url = c.requestsQ[0]["url"];
  EXPECT_NE(url.find("&qzdeviceid=D1%26vendorID%3Dforged&vendorID="), std::string::npos) << url;
}

TEST_F(RequestQueue, PrioritiesPausingAndQueries) {
  CoreController& c = controller();
  for (int i = 1; i <= 5; ++i) c.addRequestWithDictionary(record(i == 3 ? 8 : 22, i, "u"));
  // The arguments are priority, then request id: id 2 gets 2, id 3 gets 4 and id 5 gets 1. Higher
  // goes first, so the order is 3, 2, 5, and then 1 and 4, which were given no priority and keep
  // their queue order.
  c.setRequestPriority(2, 2);
  c.setRequestPriority(4, 3);
  c.setRequestPriority(1, 5);
  c.prioritySortRequestQueue();
  std::vector<std::string> order;
  for (const auto& r : c.requestsQ) order.push_back(r["requestId"]);
  EXPECT_EQ(order, (std::vector<std::string>{"3", "2", "5", "1", "4"}));
  EXPECT_TRUE(c.isHWIDReqInQ());
  EXPECT_FALSE(c.isUIDReqInQ());
  json module = record(8, 9, "u");
  module["moduleId"] = "65536";
  c.requestsQ = {module};
  EXPECT_FALSE(c.isHWIDReqInQ());  // module records never count
  c.pausePendingRequests();
  EXPECT_TRUE(c.isPendingRequestsPaused());
  c.unpausePendingRequests();
  EXPECT_FALSE(c.isPendingRequestsPaused());
}

TEST_F(RequestQueue, RemovalsPostTheirEventAndFreeTheIds) {
  CoreController& c = controller();
  for (int id : {11, 12, 13, 14}) c.networkRequests[std::to_string(id)] = std::to_string(id);
  c.addRequestWithDictionary(record(22, 11, "http://h?uid=(null)"));
  c.addRequestWithDictionary(record(22, 12, "http://h?uid=5"));
  c.addRequestWithDictionary(record(26, 13, "http://h?x", R"({"deviceId":"1"})"));
  c.addRequestWithDictionary(record(8, 14, "http://h?dir"));
  // Request 11 still has a placeholder for its user id and goes, while 12 already carries `uid=5`
  // and stays. Request 13 is matched through the `deviceId` in its body.
  c.removeRequestsUsingUIDWithEvent(37);
  c.removeRequestsUsingQZDIDWithEvent(38);
  // Removes the director record and frees its id without posting an event, hence two events for
  // three removals.
  c.removeHWIDReqInQ();
  ASSERT_EQ(c.requestsQ.size(), 1u);
  EXPECT_EQ(c.requestsQ[0]["requestId"], "12");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, 37);
  EXPECT_EQ(events[0].requestId, 11);
  EXPECT_EQ(events[1].event, 38);
  EXPECT_EQ(events[1].requestId, 13);
  EXPECT_EQ(c.networkRequests.count("11") + c.networkRequests.count("13") + c.networkRequests.count("14"),
            0u);
  c.removeAllPendingRequestsWithEvent(66);
  EXPECT_TRUE(c.requestsQ.empty());
  EXPECT_EQ(events.back().event, 66);
}

TEST_F(RequestQueue, DependentCallGetsOneDeviceIdRequestAtTheHead) {
  CoreController& c = controller();
  advanceMs(200);  // the start-up refresh leaves its pausing phase
  ASSERT_FALSE(c.isAppStartServerRefreshInProgress());
  userInfo().m_iHWID = 77;
  // A device id of "000" counts as missing, which is what makes state 55 need state 82 first.
  c.storeQZDeviceId(std::string("000"));
  c.addRequestWithDictionary(record(26, 20, "http://h/x"));
  c.addRequestWithDictionary(record(55, 21, "http://h/y"));
  // A copy, because the predecessor is inserted at the head and shifts the records behind it.
  const json dependent = c.requestsQ[1];
  EXPECT_EQ(c.getPredecessorStateForDependentCall(dependent), 82);
  EXPECT_TRUE(c.missingPredecessorDataForDependentCall(dependent));
  c.makePredecessorCallForDependentCall(dependent);
  // The repeated call finds state 82 queued already and adds nothing.
  c.makePredecessorCallForDependentCall(dependent);
  EXPECT_EQ(states(), (std::vector<int>{82, 26, 55}));
  EXPECT_EQ(c.requestsQ[0]["requestPriority"], "2");
  c.storeQZDeviceId(std::string("Q1"));
  EXPECT_FALSE(c.missingPredecessorDataForDependentCall(dependent));
  EXPECT_FALSE(c.missingPredecessorDataForDependentCall(c.requestsQ[1]));
}

}  // namespace
