/*
 * Runs chained requests through their manager on a test clock. A workflow receives an id and two
 * events, joins the manager, sends on a timer pass, takes the answer to its call and reports on a
 * later completion pass. advanceMs moves the clock over these passes, DispatchEvent plays the
 * answers, and the listeners record what comes out. The cases then vary one thing at a time:
 * nesting, shared ids, a busy manager, cancelling, a failed lookup, a missing id, and a manager
 * destroyed during its own pass.
 */
#include <gtest/gtest.h>

#include <functional>

#include "App/ChainedRequests/CRDelayedCompleteEvent.h"
#include "App/ChainedRequests/ChainedRequest.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreScheduler.h"
#include "OnlineTestSupport.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

// A two-step workflow: its send starts one call (a new request id, or a nested
// workflow made by `start`), it waits for that call's done or error event and reports
// its own success or error with what it got.
class StepWorkflow : public ChainedRequest {
 public:
  // Events of the calls a step makes. create() gives workflows 210 and 211 for their own reports,
  // so a parent waiting for a child must set doneEvent and errorEvent to those.
  static constexpr int kDone = 200, kError = 201;
  std::function<int()> start;
  int doneEvent = kDone, errorEvent = kError;
  int m_State = 1;  // 1 ready, 2 waiting, 3 done, 4 failed
  // -1 while no call has been made, and also after a send without a start function.
  int m_PendingRequestId = -1;
  json m_CompletedResults;
  int sends = 0;

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  // m_State changes after start returns, so an answer dispatched from inside start would not be
  // matched: the workflow does not count as waiting yet. start may itself create a workflow, which
  // then joins the manager during the send.
  void sendNextRequest() override {
    ++sends;
    m_PendingRequestId = start ? start() : -1;
    m_State = 2;
  }
  // The id and the event must both match, and only in state 2, so a second answer to the same call
  // is not taken.
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override {
    return m_State == 2 && requestId == m_PendingRequestId && (event == doneEvent || event == errorEvent);
  }
  void handleResponseFromRequestId(int, int event, const json& data) override {
    m_CompletedResults = data;
    m_State = event == doneEvent ? 3 : 4;
  }
  bool isComplete() const override { return m_State >= 3; }
  // Reports before finishing, because finishing can free the request id that the report carries.
  void sendCompleteEvent() override {
    dispatchCompletion(m_State == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_CompletedResults);
    finishChainedRequest();
  }
  // The id is not cleared when the answer arrives, so a completed workflow still names its call.
  std::vector<int> getSubRequestIds() const override {
    return m_PendingRequestId >= 0 ? std::vector<int>{m_PendingRequestId} : std::vector<int>{};
  }
};

struct Seen {
  int event;
  int requestId;
  json data;
};

// Starts the core with a known hardware id and collects in `seen` each event that reaches the game
// listener. Results mapped to another listener, or taken by a waiting workflow, do not show up
// there.
class Workflows : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
    // The server-unavailable test sets this to -1 to get its refusal; the others need sending to
    // work.
    userInfo().m_iHWID = 77;
    RegisterGameListener([this](int e, int r, const json& d) { seen.push_back({e, r, d}); });
  }
  ChainedRequestManager& manager() { return ChainedRequestManager::getInstance(); }
  // Creates a workflow as a creating function does: a new id, its events, the manager.
  std::shared_ptr<StepWorkflow> create(std::function<int()> start = nullptr) {
    auto w = std::make_shared<StepWorkflow>();
    w->start = std::move(start);
    // The id has to be set before the workflow is added, since the manager refuses one without it.
    w->initOriginalRequestId(controller().getNextRequestId(), 210, 211);
    manager().addChainedRequest(w);
    return w;
  }
  // The controller keys its requests by the decimal text of the id.
  bool inFlight(int id) { return controller().networkRequests.count(std::to_string(id)) > 0; }
  std::vector<Seen> seen;
};

TEST_F(Workflows, BaseIsIdleAndFinishingFreesTheIdOnlyWhenAsked) {
  ChainedRequest base;
  EXPECT_EQ(base.getOriginalRequestId(), -101);
  EXPECT_FALSE(base.isWaitingToSendNextRequest());
  EXPECT_FALSE(base.isComplete());
  EXPECT_FALSE(base.isWaitingForResponseFromRequestId(1, 1));
  // A base workflow has nothing to stop, so cancel returns false, yet it is marked as cancelled
  // all the same.
  EXPECT_FALSE(base.cancel());
  EXPECT_TRUE(base.isCanceled());

  struct Case {
    int id;
    bool flag;
    bool freed;
  } cases[] = {{-1, true, false}, {0, false, false}, {0, true, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    // -1 is used as it stands; the other cases take a real id from the controller, which lists it
    // as in flight until it is freed.
    const int id = k.id < 0 ? k.id : controller().getNextRequestId();
    ChainedRequest w;
    w.initOriginalRequestId(id, 1, 2);
    w.removeRequestIdOnFinish(k.flag);
    w.finishChainedRequest();
    if (id >= 0) {
      EXPECT_EQ(inFlight(id), !k.freed);
    }
  }
}

TEST_F(Workflows, ErrorStagesAreListedNewestFirst) {
  // A null dictionary is accepted and becomes one holding just the stage.
  const json first = ChainedRequest::logErrorStageInResultDictionary(nullptr, "GetLatestUid", false);
  EXPECT_EQ(first, (json{{"errorStages", {"GetLatestUid"}}}));
  const json given = {{"errorCode", "-1"}, {"errorStages", {"GetAuthToken", "AuthenticateSocial"}}};
  const json third = ChainedRequest::logErrorStageInResultDictionary(given, "TorrikGetUser", true);
  EXPECT_EQ(third["errorStages"], (json{"TorrikGetUser", "GetAuthToken", "AuthenticateSocial"}));
  EXPECT_EQ(third["errorCode"], "-1");
  EXPECT_EQ(given["errorStages"].size(), 2u);  // the caller's dictionary is left as it was
}

TEST_F(Workflows, AWorkflowSendsOnTheNextPassAndReportsOnceToItsListener) {
  int call = -1;
  auto w = create([&] { return call = controller().getNextRequestId(); });
  // Sends this workflow's result to listener 1, so `seen` must stay empty to the end.
  MapRequestToListener(w->getOriginalRequestId(), 1);
  std::vector<Seen> store;
  RegisterEventListener([&](int e, int r, const json& d) { store.push_back({e, r, d}); }, 1);
  EXPECT_TRUE(manager().isSendTimerArmed());
  // The send pass falls between 100 and 160 ms after creation, which is why the tests advance by
  // 160 to cover one pass.
  advanceMs(100);
  EXPECT_EQ(w->sends, 0);
  advanceMs(60);
  EXPECT_EQ(w->sends, 1);
  EXPECT_FALSE(manager().isSendTimerArmed());  // nothing more to send: no timer

  DispatchEvent(StepWorkflow::kDone, call, {{"resultCode", "0"}}, false);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(store.empty());  // reported on the completion pass, not at once
  advanceMs(160);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].event, 210);
  EXPECT_EQ(store[0].requestId, w->getOriginalRequestId());
  EXPECT_EQ(store[0].data, (json{{"resultCode", "0"}}));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(manager().count(), 0u);
  // No one called removeRequestIdOnFinish here: freeing the id is what a workflow does by default.
  EXPECT_FALSE(inFlight(w->getOriginalRequestId()));
  EXPECT_FALSE(manager().isCompletionTimerArmed());
}

TEST_F(Workflows, ANestedWorkflowsResultGoesToItsParentOnly) {
  std::shared_ptr<StepWorkflow> child;
  int call = -1;
  // The child is created inside the parent's send, while the manager is in the middle of its pass.
  auto parent = create([&] {
    child = create([&] { return call = controller().getNextRequestId(); });
    return child->getOriginalRequestId();
  });
  parent->doneEvent = 210;  // the child reports with these
  parent->errorEvent = 211;
  advanceMs(160);  // the parent's send: the child joins the list after the pass
  ASSERT_TRUE(child);
  EXPECT_EQ(manager().count(), 2u);
  EXPECT_EQ(child->sends, 0);
  EXPECT_EQ(manager().getParentRequestIdOfChildRequestId(child->getOriginalRequestId()),
            parent->getOriginalRequestId());
  advanceMs(160);  // the child's send, on the next pass
  EXPECT_EQ(child->sends, 1);
  // The lookup climbs all levels: the call belongs to the child, but the answer is the id of the
  // outermost workflow.
  EXPECT_EQ(manager().getParentRequestIdOfChildRequestId(call), parent->getOriginalRequestId());

  DispatchEvent(StepWorkflow::kError, call, "boom", false);
  // Long enough for two completion passes. The child turns 201 into its own 211, the parent takes
  // that as its errorEvent, and then reports 211 under its own id.
  advanceMs(400);
  ASSERT_EQ(seen.size(), 1u);  // only the parent's own result reaches the listener
  EXPECT_EQ(seen[0].event, 211);
  EXPECT_EQ(seen[0].requestId, parent->getOriginalRequestId());
  EXPECT_EQ(seen[0].data, "boom");
  EXPECT_EQ(manager().count(), 0u);
}

TEST_F(Workflows, EveryWorkflowWaitingForTheEventReceivesIt) {
  const int call = 42;
  // Both starts return the same fixed id, so two workflows wait for one call.
  auto a = create([] { return 42; });
  auto b = create([] { return 42; });
  advanceMs(160);
  EXPECT_TRUE(manager().isChainedRequestWaitingforResponseFromRequestId(call, StepWorkflow::kDone));
  DispatchEvent(StepWorkflow::kDone, call, 1, false);
  // Answers are handed over during the dispatch itself, with no clock movement; just the reports
  // wait for a pass.
  EXPECT_TRUE(a->isComplete());
  EXPECT_TRUE(b->isComplete());
  advanceMs(160);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Workflows, ATimerThatFindsTheManagerBusyWaitsAnotherPass) {
  auto w = create();
  manager().setBusy(true);
  advanceMs(160);
  EXPECT_EQ(w->sends, 0);
  // The timer fired without sending and was armed again; otherwise the workflow would stay unsent
  // once the manager is free.
  EXPECT_TRUE(manager().isSendTimerArmed());
  manager().setBusy(false);
  advanceMs(160);
  EXPECT_EQ(w->sends, 1);
}

TEST_F(Workflows, CancelledWorkflowsEndSilentlyAndTakeTheirChildrenWithThem) {
  std::shared_ptr<StepWorkflow> child;
  auto parent = create([&] {
    child = create([] { return 900; });
    return child->getOriginalRequestId();
  });
  auto twinA = create([] { return 901; });
  // Built by hand, because create() takes a new id for each workflow and this one must share
  // twinA's.
  auto twinB = std::make_shared<StepWorkflow>();
  twinB->start = [] { return 902; };
  twinB->initOriginalRequestId(twinA->getOriginalRequestId(), 210, 211);
  manager().addChainedRequest(twinB);
  // Covers two send passes: the parent's, which creates the child, and then the child's own.
  advanceMs(400);
  ASSERT_TRUE(child);

  // Cancelling the parent cancels the workflow it started; of two workflows under one
  // id only the first is cancelled.
  CancelRequestById(parent->getOriginalRequestId());
  EXPECT_TRUE(parent->isCanceled());
  EXPECT_TRUE(child->isCanceled());
  manager().cancelChainedRequest(twinA->getOriginalRequestId());
  EXPECT_TRUE(twinA->isCanceled());
  EXPECT_FALSE(twinB->isCanceled());

  // Their results are swallowed: the workflows complete without an event.
  DispatchEvent(StepWorkflow::kDone, 900, nullptr, false);
  DispatchEvent(StepWorkflow::kDone, 901, nullptr, false);
  DispatchEvent(StepWorkflow::kDone, 902, nullptr, false);
  advanceMs(400);
  // 900 completes the child and 901 completes twinA, both cancelled and so silent; 902 completes
  // twinB, which reports.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].requestId, twinB->getOriginalRequestId());
  EXPECT_FALSE(parent->isComplete());  // waits for a child that ended silently
  EXPECT_EQ(manager().count(), 1u);
  manager().cancelAllChainedRequests();
  EXPECT_TRUE(parent->isCanceled());
}

// No id was set, so the manager logs the refusal and drops the workflow: it is not counted and no
// later pass sends it.
TEST_F(Workflows, AWorkflowWithoutARequestIdIsRefusedWithoutStopping) {
  testsupport::LogCapture log;
  auto w = std::make_shared<StepWorkflow>();
  manager().addChainedRequest(w);
  EXPECT_EQ(manager().count(), 0u);
  EXPECT_TRUE(log.contains("*** Adding ChainedRequest to manager with an undefined request ID ***"));
  advanceMs(400);
  EXPECT_EQ(w->sends, 0);
}

TEST_F(Workflows, AfterAFailedDirectorLookupNewWorkflowsGetServerUnavailable) {
  // The three settings together bring the refusal about: no hardware id, a failed lookup, and a
  // lookup time that is recent.
  userInfo().m_iHWID = -1;
  SetDirectorLookupFailed(true);
  SetLastDirectorRequestTime(clock().wallMs());
  auto w = create();
  const int id = w->getOriginalRequestId();
  advanceMs(160);
  EXPECT_EQ(w->sends, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, Event_ServerUnavailable);
  EXPECT_EQ(seen[0].requestId, id);
  EXPECT_TRUE(seen[0].data.is_null());
  EXPECT_FALSE(inFlight(id));

  advanceMs(60000);  // the window has passed
  // The hardware id and the failure flag are unchanged; the passing of time alone lets this
  // workflow send.
  auto later = create();
  advanceMs(160);
  EXPECT_EQ(later->sends, 1);
}

TEST_F(Workflows, DestroyingTheManagerFromACompletionIsSafe) {
  // A listener that sends the application to the background from inside the pass.
  RegisterGameListener([this](int e, int r, const json& d) {
    seen.push_back({e, r, d});
    ChainedRequestManager::destroyInstance();
  });
  PostDelayedEvent(5, controller().getNextRequestId(), nullptr, true);
  // Both events fall in one pass. The first destroys the manager, and the second must still be
  // delivered from that same pass.
  PostDelayedEvent(6, controller().getNextRequestId(), nullptr, true);
  advanceMs(160);
  EXPECT_EQ(seen.size(), 2u);  // the pass finishes on the manager it started on
  EXPECT_FALSE(ChainedRequestManager::hasInstance());
  advanceMs(400);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Workflows, DelayedCompletionGoesToAWaitingWorkflowFirst) {
  auto w = create([] { return 77; });
  advanceMs(160);
  PostDelayedEvent(StepWorkflow::kDone, 77, "held", false);
  advanceMs(160);  // the delayed event's pass hands it to w
  // The waiting workflow takes the delayed event, so the listener sees w's own 210 and not the 200
  // posted here.
  EXPECT_TRUE(w->isComplete());
  EXPECT_EQ(w->m_CompletedResults, "held");
  advanceMs(160);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, 210);
}

}  // namespace
