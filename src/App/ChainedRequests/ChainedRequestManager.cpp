/*
 * Drives the list of workflows from timers on the main run loop. A workflow that is ready to send
 * or complete arms a timer, and the pass that follows sends its next call or reports and removes
 * it. Replies and notifications are offered to the workflows in passes of the same kind. The
 * passes share runPass, which holds back additions and removals so that the list stays stable
 * while workflow code runs. Cancelled ids and a child-to-parent map are kept beside the list for
 * cancelling.
 */
#include "App/ChainedRequests/ChainedRequestManager.h"

#include <algorithm>
#include <chrono>

#include "App/ChainedRequests/CRDelayedCompleteEvent.h"
#include "App/ChainedRequests/ChainedRequest.h"
#include "App/CoreEvents.h"
#include "host/foundation/Log.h"

// Defined with the request queue.
bool IsHWIdMissing();
bool IsHWIdFailureRecent();

namespace {
// Delay between a workflow becoming ready and the pass that serves it; others that become ready
// meanwhile are served by the same pass.
constexpr auto kManagerPassDelay = std::chrono::milliseconds(150);
}  // namespace

std::shared_ptr<ChainedRequestManager>& ChainedRequestManager::slot() {
  static std::shared_ptr<ChainedRequestManager> instance;
  return instance;
}

ChainedRequestManager& ChainedRequestManager::getInstance() {
  auto& s = slot();
  // After destroyInstance the next use builds a new manager with an empty list.
  if (!s) s.reset(new ChainedRequestManager());
  return *s;
}

bool ChainedRequestManager::hasInstance() { return slot() != nullptr; }

// Only the slot's reference goes; a pass still running holds its own, so the destructor waits for
// it.
void ChainedRequestManager::destroyInstance() { slot().reset(); }

ChainedRequestManager::~ChainedRequestManager() {
  // The debug timers hold no link to the manager, so without this they would still dispatch their
  // events after it is gone.
  if (m_SendRequestDelayTimer) m_SendRequestDelayTimer->invalidate();
  if (m_SendCompletedEventDelayTimer) m_SendCompletedEventDelayTimer->invalidate();
  for (auto& t : debugTimers_) t->invalidate();
}

// Walks the list and lets each workflow act. Passes may nest, because a handler can dispatch an
// event that starts another one; the counter shows when the outermost has ended, and only then is
// the list changed.
template <typename Walk>
void ChainedRequestManager::runPass(Walk walk) {
  // A workflow may destroy the manager from inside the pass (the application going to
  // the background): the pass finishes on the object it started on.
  std::shared_ptr<ChainedRequestManager> keep = slot().get() == this ? slot() : nullptr;
  setBusy(true);
  ++m_nIsIteratingOnCRs;
  // Additions during the walk wait in their own list and removals happen after it, so
  // positions in the list stay put.
  for (size_t i = 0; i < m_ChainedRequests.size(); ++i) {
    // The copied pointer keeps the workflow alive while its own code runs.
    std::shared_ptr<ChainedRequest> request = m_ChainedRequests[i];
    walk(request);
  }
  --m_nIsIteratingOnCRs;
  // Finished workflows leave the list once no pass walks it any more.
  if (m_nIsIteratingOnCRs == 0 && !m_FinishedDuringPass.empty()) {
    auto finished = std::move(m_FinishedDuringPass);
    m_FinishedDuringPass.clear();
    std::erase_if(m_ChainedRequests, [&](const std::shared_ptr<ChainedRequest>& r) {
      return std::find(finished.begin(), finished.end(), r) != finished.end();
    });
  }
  // Waiting workflows must join the list before the timer check, or one added during this pass
  // would get no timer from it.
  checkNewCRsToAdd();
  checkDelayTimerCreation();
  setBusy(false);
}

void ChainedRequestManager::addChainedRequest(std::shared_ptr<ChainedRequest> request) {
  if (!request) return;
  if (request->getOriginalRequestId() == -101) {
    // A programming error of the creator; the rest of the layer carries on.
    ZLOG_ERROR("QRLN::*** Adding ChainedRequest to manager with an undefined request ID ***");
    return;
  }
  // When both checks hold, the given workflow is dropped without sending anything. A replacement
  // under the same request id reports Event_ServerUnavailable for success and error alike, so the
  // caller still gets an answer.
  if (IsHWIdMissing() && IsHWIdFailureRecent()) {
    auto unavailable = std::make_shared<CRDelayedCompleteEvent>(nullptr);
    unavailable->initOriginalRequestId(request->getOriginalRequestId(), Event_ServerUnavailable,
                                       Event_ServerUnavailable);
    unavailable->removeRequestIdOnFinish(true);
    request = std::move(unavailable);
  }
  // The former value is restored rather than cleared, because a workflow may be added from inside
  // a pass that must stay busy.
  const bool wasBusy = m_bIsBusy;
  setBusy(true);
  if (m_nIsIteratingOnCRs < 1) {
    appendNow(std::move(request));
  } else {
    m_ChainedRequestsWaitingToAdd.push_back(std::move(request));
  }
  setBusy(wasBusy);
}

void ChainedRequestManager::appendNow(std::shared_ptr<ChainedRequest> request) {
  m_ChainedRequests.push_back(std::move(request));
  checkDelayTimerCreation();
}

void ChainedRequestManager::checkNewCRsToAdd() {
  // At the end of a nested pass the counter is still above 0, so additions go on waiting for the
  // outermost one.
  if (m_nIsIteratingOnCRs != 0 || m_ChainedRequestsWaitingToAdd.empty()) return;
  auto waiting = std::move(m_ChainedRequestsWaitingToAdd);
  m_ChainedRequestsWaitingToAdd.clear();
  for (auto& r : waiting) m_ChainedRequests.push_back(std::move(r));
}

void ChainedRequestManager::checkDelayTimerCreation() {
  // One timer of each kind is enough, since its pass serves all workflows that are ready by then.
  if (!m_SendRequestDelayTimer && hasNextRequestsToSend()) createSendRequestDelayTimer();
  if (!m_SendCompletedEventDelayTimer && hasCompletedChainedRequests()) createSendCompletedEventDelayTimer();
}

void ChainedRequestManager::createSendRequestDelayTimer() {
  // The weak reference keeps the timer from prolonging the manager's life, and a tick after its
  // destruction does nothing. It stays empty if this object is no longer the one in the slot.
  std::weak_ptr<ChainedRequestManager> self = slot().get() == this ? slot() : nullptr;
  m_SendRequestDelayTimer =
      host::RunLoop::main().scheduleTimer(kManagerPassDelay, false, [self](host::Timer&) {
        if (auto m = self.lock()) m->sendRequestDelayTimerExpired();
      });
}

void ChainedRequestManager::createSendCompletedEventDelayTimer() {
  std::weak_ptr<ChainedRequestManager> self = slot().get() == this ? slot() : nullptr;
  m_SendCompletedEventDelayTimer =
      host::RunLoop::main().scheduleTimer(kManagerPassDelay, false, [self](host::Timer&) {
        if (auto m = self.lock()) m->sendCompletedEventDelayTimerExpired();
      });
}

void ChainedRequestManager::sendRequestDelayTimerExpired() {
  if (m_SendRequestDelayTimer) m_SendRequestDelayTimer->invalidate();
  // The pointer is cleared before the pass, because checkDelayTimerCreation arms a new timer only
  // when there is none.
  m_SendRequestDelayTimer.reset();
  if (m_bIsBusy) {
    createSendRequestDelayTimer();
    return;
  }
  sendNextRequests();
}

void ChainedRequestManager::sendCompletedEventDelayTimerExpired() {
  if (m_SendCompletedEventDelayTimer) m_SendCompletedEventDelayTimer->invalidate();
  m_SendCompletedEventDelayTimer.reset();
  // While the manager is busy the reports are put off by another 150 ms instead of starting inside
  // the running work.
  if (m_bIsBusy) {
    createSendCompletedEventDelayTimer();
    return;
  }
  sendCompletedChainedRequestEvents();
}

bool ChainedRequestManager::hasNextRequestsToSend() const {
  for (const auto& r : m_ChainedRequests)
    if (!r->isCanceled() && r->isWaitingToSendNextRequest()) return true;
  return false;
}

bool ChainedRequestManager::hasCompletedChainedRequests() const {
  // A workflow already reported in a running pass is still listed and still complete; counting it
  // would arm a timer for nothing.
  for (const auto& r : m_ChainedRequests)
    if (r->isComplete() &&
        std::find(m_FinishedDuringPass.begin(), m_FinishedDuringPass.end(), r) == m_FinishedDuringPass.end())
      return true;
  return false;
}

void ChainedRequestManager::sendNextRequests() {
  runPass([this](const std::shared_ptr<ChainedRequest>& r) {
    // A cancelled workflow starts no further calls.
    if (r->isCanceled() || !r->isWaitingToSendNextRequest()) return;
    r->sendNextRequest();
    // The calls just started are mapped to this workflow so that cancelling it can find them.
    for (int child : r->getSubRequestIds())
      addParentChildRequestIdMappingWithParentId(r->getOriginalRequestId(), child);
  });
}

void ChainedRequestManager::sendCompletedChainedRequestEvents() {
  runPass([&](const std::shared_ptr<ChainedRequest>& r) {
    if (!r->isComplete()) return;
    // Reported already by a completion pass nested in this one.
    if (std::find(m_FinishedDuringPass.begin(), m_FinishedDuringPass.end(), r) != m_FinishedDuringPass.end())
      return;
    // The mark must come before the event: its listener may start a nested completion pass, which
    // would otherwise report this workflow again.
    m_FinishedDuringPass.push_back(r);
    const int id = r->getOriginalRequestId();
    // An id in the cancelled set is removed and its event is not sent. A workflow whose cancel()
    // returned true is not in the set, so its sendCompleteEvent still runs.
    if (m_CancelledChainedRequests.erase(id) == 0) r->sendCompleteEvent();
    removeAllChildRequestMappingsWithParentId(id);
  });
}

bool ChainedRequestManager::isChainedRequestWaitingforResponseFromRequestId(int requestId, int event) const {
  for (const auto& r : m_ChainedRequests)
    if (r->isWaitingForResponseFromRequestId(requestId, event)) return true;
  return false;
}

void ChainedRequestManager::handleResponseFromRequestId(int requestId, int event,
                                                        const nlohmann::json& data) {
  runPass([&](const std::shared_ptr<ChainedRequest>& r) {
    // Asked afresh at each workflow's turn, because an earlier handler may have changed what this
    // one waits for.
    if (!r->isWaitingForResponseFromRequestId(requestId, event)) return;
    r->handleResponseFromRequestId(requestId, event, data);
    m_ParentRequestIdMap.erase(requestId);
  });
}

bool ChainedRequestManager::isChainedRequestWaitingforResponseFromRequestIdState(int requestId,
                                                                                 int state) const {
  for (const auto& r : m_ChainedRequests)
    if (r->isWaitingForResponseFromRequestIdState(requestId, state)) return true;
  return false;
}

void ChainedRequestManager::handleResponseFromRequestIdState(int requestId, int state,
                                                             const nlohmann::json& data) {
  runPass([&](const std::shared_ptr<ChainedRequest>& r) {
    if (!r->isWaitingForResponseFromRequestIdState(requestId, state)) return;
    r->handleResponseFromRequestIdState(requestId, state, data);
    m_ParentRequestIdMap.erase(requestId);
  });
}

bool ChainedRequestManager::isChainedRequestWaitingforNotificationEvent(int event) const {
  for (const auto& r : m_ChainedRequests)
    if (r->isWaitingForNotificationEvent(event)) return true;
  return false;
}

void ChainedRequestManager::handleNotificationEvent(int event, const nlohmann::json& /*data*/) {
  runPass([&](const std::shared_ptr<ChainedRequest>& r) {
    if (r->isWaitingForNotificationEvent(event)) r->handleNotificationEvent(event);
  });
}

void ChainedRequestManager::cancelOne(const std::shared_ptr<ChainedRequest>& request) {
  const int id = request->getOriginalRequestId();
  // False means that the workflow only marked itself; the set then makes the completion pass drop
  // its event.
  if (!request->cancel()) m_CancelledChainedRequests.insert(id);
}

void ChainedRequestManager::cancelChainedRequest(int requestId) {
  std::shared_ptr<ChainedRequest> found;
  for (const auto& r : m_ChainedRequests)
    if (r->getOriginalRequestId() == requestId) {
      found = r;
      break;
    }
  // A workflow already marked is passed over, which also ends the recursion if the map leads back
  // to it.
  if (found && !found->isCanceled()) {
    cancelOne(found);
    // The workflows started as steps of this one go with it.
    std::vector<int> children;
    // The children are collected first because the recursive calls run workflow code that could
    // change the map during the walk.
    for (const auto& [child, parent] : m_ParentRequestIdMap)
      if (parent == requestId && child != requestId) children.push_back(child);
    for (int child : children) cancelChainedRequest(child);
  }
  checkDelayTimerCreation();
}

void ChainedRequestManager::cancelAllChainedRequests() {
  // Works on a copy, as cancel() may run code that changes the list.
  auto all = m_ChainedRequests;
  for (const auto& r : all)
    if (!r->isCanceled()) cancelOne(r);
  checkDelayTimerCreation();
}

bool ChainedRequestManager::isChainedRequestCancelled(const ChainedRequest& request) const {
  // True only until the completion pass removes the id, and not for a workflow that handled its
  // own cancellation.
  return m_CancelledChainedRequests.count(request.getOriginalRequestId()) > 0;
}

// Follows the map up to the topmost parent. With 7 under 5 and 5 under 2, the answer for 7 is 2;
// an id without a parent gives -1.
int ChainedRequestManager::getParentRequestIdOfChildRequestId(int childId) const {
  int top = -1;
  std::set<int> seen = {childId};
  for (auto it = m_ParentRequestIdMap.find(childId); it != m_ParentRequestIdMap.end();
       it = m_ParentRequestIdMap.find(top)) {
    top = it->second;
    // A map that makes a request its own ancestor must not loop.
    if (!seen.insert(top).second) break;
  }
  return top;
}

void ChainedRequestManager::addParentChildRequestIdMappingWithParentId(int parentId, int childId) {
  if (parentId == childId) return;
  // A child has one parent, so a later mapping replaces the earlier one.
  m_ParentRequestIdMap[childId] = parentId;
}

void ChainedRequestManager::removeParentChildRequestIdMappingWithChildId(int childId, int /*parentId*/) {
  m_ParentRequestIdMap.erase(childId);
}

void ChainedRequestManager::removeAllChildRequestMappingsWithParentId(int parentId) {
  // Removes direct children only; their own children keep their entries.
  std::erase_if(m_ParentRequestIdMap, [&](const auto& entry) { return entry.second == parentId; });
}

void ChainedRequestManager::setDebugDelayedResponseWithEvent(int event, int requestId,
                                                             const nlohmann::json& data,
                                                             double delaySeconds) {
  const auto delay = std::chrono::duration_cast<host::Duration>(std::chrono::duration<double>(delaySeconds));
  // The data is copied into the callback because the caller's object may be gone when it fires.
  // The timer is kept so that the destructor can stop it.
  debugTimers_.push_back(
      host::RunLoop::main().scheduleTimer(delay, false, [event, requestId, data](host::Timer&) {
        QRLNLog("DebugDelay::Sending REQUEST ID: " + std::to_string(requestId) + ", event " +
                GetEventName(event) + ".");
        DispatchEvent(event, requestId, data, false);
      }));
}
