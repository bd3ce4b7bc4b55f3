#pragma once
// The one owner of every live workflow. A send pass lets each workflow that is ready
// start its next call; every result event is offered to the workflows before any
// listener; a completion pass has each finished workflow report its one result and drops
// it. Both passes run on one-shot 0.15 s timers armed only while there is work.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "host/foundation/RunLoop.h"

class ChainedRequest;

class ChainedRequestManager {
 public:
  static ChainedRequestManager& getInstance();
  static bool hasInstance();
  // Drops the manager with every workflow in it; no events are sent for them. Safe from
  // inside a pass: the manager goes once the pass has ended.
  static void destroyInstance();

  ~ChainedRequestManager();
  ChainedRequestManager(const ChainedRequestManager&) = delete;
  ChainedRequestManager& operator=(const ChainedRequestManager&) = delete;

  // Adds a workflow. One without a request id is refused (logged); within 60 s of a
  // failed director lookup the caller gets event 57 in its place.
  void addChainedRequest(std::shared_ptr<ChainedRequest> request);
  // Cancels the first workflow carrying the id, and then the workflows started under it.
  void cancelChainedRequest(int requestId);
  void cancelAllChainedRequests();
  bool isChainedRequestCancelled(const ChainedRequest& request) const;

  bool isChainedRequestWaitingforResponseFromRequestId(int requestId, int event) const;
  // The response pass: every workflow waiting for the pair receives it.
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data);
  bool isChainedRequestWaitingforResponseFromRequestIdState(int requestId, int state) const;
  void handleResponseFromRequestIdState(int requestId, int state, const nlohmann::json& data);
  bool isChainedRequestWaitingforNotificationEvent(int event) const;
  void handleNotificationEvent(int event, const nlohmann::json& data);

  void sendNextRequests();
  void sendCompletedChainedRequestEvents();
  bool hasNextRequestsToSend() const;
  bool hasCompletedChainedRequests() const;
  void checkDelayTimerCreation();
  void setBusy(bool busy) { m_bIsBusy = busy; }
  bool isBusy() const { return m_bIsBusy; }
  void checkNewCRsToAdd();

  // The top-most workflow that the request id was started under, -1 when none.
  int getParentRequestIdOfChildRequestId(int childId) const;
  void addParentChildRequestIdMappingWithParentId(int parentId, int childId);
  void removeParentChildRequestIdMappingWithChildId(int childId, int parentId);
  void removeAllChildRequestMappingsWithParentId(int parentId);

  // Debugging aid: delivers the event after the delay as if it had just arrived.
  void setDebugDelayedResponseWithEvent(int event, int requestId, const nlohmann::json& data,
                                        double delaySeconds);

  size_t count() const { return m_ChainedRequests.size(); }
  // The live workflows, those added during a pass last.
  std::vector<std::shared_ptr<ChainedRequest>> chainedRequests() const {
    auto all = m_ChainedRequests;
    all.insert(all.end(), m_ChainedRequestsWaitingToAdd.begin(), m_ChainedRequestsWaitingToAdd.end());
    return all;
  }
  size_t countWaitingToAdd() const { return m_ChainedRequestsWaitingToAdd.size(); }
  bool isSendTimerArmed() const { return m_SendRequestDelayTimer != nullptr; }
  bool isCompletionTimerArmed() const { return m_SendCompletedEventDelayTimer != nullptr; }

 private:
  ChainedRequestManager() = default;
  static std::shared_ptr<ChainedRequestManager>& slot();
  void createSendRequestDelayTimer();
  void createSendCompletedEventDelayTimer();
  void sendRequestDelayTimerExpired();
  void sendCompletedEventDelayTimerExpired();
  void appendNow(std::shared_ptr<ChainedRequest> request);
  // The frame every pass shares: busy, counted iteration, late additions, timers.
  template <typename Walk>
  void runPass(Walk walk);
  void cancelOne(const std::shared_ptr<ChainedRequest>& request);

  std::vector<std::shared_ptr<ChainedRequest>> m_ChainedRequests;
  host::TimerRef m_SendRequestDelayTimer;
  host::TimerRef m_SendCompletedEventDelayTimer;
  std::vector<std::shared_ptr<ChainedRequest>> m_ChainedRequestsWaitingToAdd;
  int m_nIsIteratingOnCRs = 0;
  bool m_bIsBusy = false;
  std::set<int> m_CancelledChainedRequests;
  std::map<int, int> m_ParentRequestIdMap;  // child -> parent
  // Workflows that reported during the current walk; removed when it ends.
  std::vector<std::shared_ptr<ChainedRequest>> m_FinishedDuringPass;
  std::vector<host::TimerRef> debugTimers_;
};
