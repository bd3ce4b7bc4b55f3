#pragma once
// Swallows the next success or error event of an abandoned request, so that no listener
// sees it, and then completes without an event of its own and without freeing the id.
// A service-level failure of that request (37, 57, 111) is its end too and is swallowed
// the same way; otherwise it would reach a listener that gave the request up.
#include "App/ChainedRequests/ChainedRequest.h"
#include "App/CoreEvents.h"
#include "App/ServiceFunctions.h"

class CRIgnoreResponse : public ChainedRequest {
 public:
  CRIgnoreResponse() = default;
  explicit CRIgnoreResponse(int pendingRequestIdToIgnore)
      : m_PendingRequestId(pendingRequestIdToIgnore), m_State(1) {}

  bool isWaitingForResponseFromRequestId(int requestId, int event) const override {
    return m_State == 1 && requestId == m_PendingRequestId &&
           (event == m_OriginalSuccessEvent || event == m_OriginalErrorEvent || event == Event_ServerError ||
            event == Event_ServerUnavailable || event == Event_HalvexServerError);
  }
  void handleResponseFromRequestId(int, int, const nlohmann::json&) override { m_State = 2; }
  // A request no longer in flight has had its answer (delivered before its id is freed) or
  // will have none: an entry made after its answer came would otherwise wait for ever.
  bool isComplete() const override { return m_State == 2 || (m_State == 1 && !IsRequestIdInUse(m_PendingRequestId)); }

  int m_PendingRequestId = -1;
  int m_State = 0;  // 0 idle, 1 waiting, 2 done
};
