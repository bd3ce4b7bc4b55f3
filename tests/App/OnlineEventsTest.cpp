/*
 * Checks how online events find their receiver: through the map from request to listener, to the
 * game's listener 0, to every listener, or first to a workflow that waits for that request id and
 * event. The fixture starts the core and registers listeners 0, 1 and 3, which append to one list,
 * so the order in that list is the order of delivery. Delayed events are posted first and reach
 * the list only once virtual time has moved on.
 */
#include <gtest/gtest.h>

#include "App/ChainedRequests/ChainedRequest.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "OnlineTestSupport.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

struct EventSeen {
  int listener;
  int event;
  int requestId;
  json data;
};

// A workflow waiting for one event of one request.
class WaitingWorkflow : public ChainedRequest {
 public:
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override {
    // Matches event 22 of request 7 alone, so the test can send the same request another event and
    // watch it pass the workflow by.
    return requestId == 7 && event == 22;
  }
  void handleResponseFromRequestId(int, int, const json& data) override { got.push_back(data); }
  // Never reports completion, so the test has to cancel it at the end.
  bool isComplete() const override { return false; }
  std::vector<json> got;
};

class OnlineEvents : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    for (int l : {0, 1, 3}) listen(l);
  }
  void listen(int l) {
    RegisterEventListener([this, l](int e, int r, const json& d) { got.push_back({l, e, r, d}); }, l);
  }
  std::vector<int> listeners() const {
    std::vector<int> v;
    for (const auto& d : got) v.push_back(d.listener);
    return v;
  }
  std::vector<EventSeen> got;
};

TEST_F(OnlineEvents, MappingLivesUntilTheFirstEventThatIsNotABeginEvent) {
  SendEventToListener(22, 40, nullptr);  // never mapped: the game
  MapRequestToListener(41, 1);
  EXPECT_TRUE(IsRequestMapped(41));
  SendEventToListener(15, 41, nullptr);  // Event_PurchaseItemBegin keeps it
  SendEventToListener(17, 41, nullptr);
  EXPECT_FALSE(IsRequestMapped(41));
  SendEventToListener(18, 41, nullptr);
  // Request 40 goes to 0 for want of a mapping; 15 and 17 go to listener 1; 17 ends the mapping,
  // so 18 falls back to 0.
  EXPECT_EQ(listeners(), (std::vector<int>{0, 1, 1, 0}));

  // The game's listener and every listener, whatever the mapping.
  got.clear();
  MapRequestToListener(42, 3);
  SendEventToGameListener(22, 42, nullptr);
  EXPECT_TRUE(IsRequestMapped(42));
  SendEventToAllListeners(118, 42, nullptr);
  // The game's copy leaves the mapping of 42 alone; then 118 reaches 0, 1 and 3 in turn although
  // 42 is mapped to 3.
  EXPECT_EQ(listeners(), (std::vector<int>{0, 0, 1, 3}));

  // An unregistered listener's event is dropped, and its user message with it.
  got.clear();
  UnregisterEventListener(3);
  ErrorMessageLog::getInstance().logMessage(std::string("Try later"), 42);
  // A message without text is not stored, hence the count of one below.
  ErrorMessageLog::getInstance().logMessage(std::nullopt, 43);
  EXPECT_EQ(ErrorMessageLog::getInstance().getNumMessages(), 1u);
  EXPECT_EQ(ErrorMessageLog::getInstance().getMessage(42), "Try later");
  SendEventToListener(23, 42, nullptr);
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(ErrorMessageLog::getInstance().getMessage(42));
  EXPECT_FALSE(IsRequestMapped(42));
}

TEST_F(OnlineEvents, AWaitingWorkflowGetsTheEventFirst) {
  auto waiting = std::make_shared<WaitingWorkflow>();
  waiting->initOriginalRequestId(7, 1, 2);
  ChainedRequestManager::getInstance().addChainedRequest(waiting);
  DispatchEvent(22, 7, {{"n", 1}}, false);
  ASSERT_EQ(waiting->got.size(), 1u);
  EXPECT_TRUE(got.empty());
  DispatchEvent(23, 7, nullptr, true);  // only for workflows: nobody waits for it
  EXPECT_TRUE(got.empty());
  DispatchEvent(23, 7, nullptr, false);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event, 23);
  ChainedRequestManager::getInstance().cancelChainedRequest(7);
}

TEST_F(OnlineEvents, DelayedEventsArriveOnALaterPass) {
  CoreController& c = controller();
  const int errorId = PostDelayedErrorEvent(84, -1004);
  ASSERT_GE(errorId, 0);
  EXPECT_EQ(c.networkRequests.count(std::to_string(errorId)), 1u);
  // Ids 50 and 51 are marked as in use by callers, so the end of the test can tell them from the
  // error event's own id.
  c.networkRequests["50"] = "50";
  c.networkRequests["51"] = "51";
  MapRequestToListener(50, 1);
  MapRequestToListener(51, 1);
  PostDelayedEvent(22, 50, "kept", false);
  PostDelayedGameEvent(23, 51, "game");
  EXPECT_TRUE(got.empty());
  advanceMs(200);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].event, 84);
  EXPECT_EQ(got[0].requestId, errorId);
  // The number arrives as text inside the five-key error dictionary: -1004 becomes "-1004".
  EXPECT_EQ(got[0].data, MakeErrorDictionary("", nullptr, "-1004", nullptr, ""));
  for (const char* key : {"errorType", "errorField", "errorCode", "errorReason", "errorSeverity"})
    EXPECT_TRUE(got[0].data.contains(key)) << key;
  EXPECT_EQ(got[1].listener, 1);
  EXPECT_EQ(got[2].listener, 0);  // the game's, though mapped to 1
  // The error event's id was its own and is free again; the others belong to callers.
  EXPECT_EQ(c.networkRequests.count(std::to_string(errorId)), 0u);
  EXPECT_EQ(c.networkRequests.count("50"), 1u);
  EXPECT_EQ(c.networkRequests.count("51"), 1u);
}

TEST_F(OnlineEvents, AnIgnoredRequestsEventReachesNoListener) {
  // Either 22 or 23 of request 60 uses up the entry. Here 23 comes first, so the later 22 gets
  // through.
  IgnoreResponse(60, 22, 23);
  DispatchEvent(23, 60, nullptr, false);
  DispatchEvent(23, 61, nullptr, false);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].requestId, 61);
  advanceMs(200);
  // After a pass the used entry has left the manager too.
  EXPECT_EQ(ChainedRequestManager::getInstance().count(), 0u);
  DispatchEvent(22, 60, nullptr, false);  // only the first one is swallowed
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(OnlineEvents, Names) {
  EXPECT_EQ(GetEventName(0), "Event_None");
  EXPECT_EQ(GetEventName(189), "Event_GetQZDeviceIdError");
  EXPECT_EQ(GetEventName(93), "Event_CustomTorrikRequestError");
  // Numbers inside the range that have no name answer like those outside it: 9 and 62 just as -1
  // and 190.
  for (int gap : {-1, 9, 10, 16, 62, 65, 190}) EXPECT_EQ(GetEventName(gap), "UNKNOWN EVENT ID, " + std::to_string(gap));
  EXPECT_EQ(GetStateName(60, 0, 0), "MTX_STATE_POST_USER_LIST_STATS");
  EXPECT_EQ(GetStateName(82, 0, 0), "MTX_STATE_GETQZDEVICEID");
  for (int gap : {27, 77, 83, -3}) EXPECT_EQ(GetStateName(gap, 0, 0), "UNKNOWN STATE ID, " + std::to_string(gap));
}

}  // namespace
