#pragma once
// Swallows the next success or error event of an abandoned request, so that no listener
// sees it, and then completes without an event of its own and without freeing the id.
// A service-level failure of that request (37, 57, 111) is its end too and is swallowed
// the same way; otherwise it would reach a listener that gave the request up.
#include "App/ChainedRequests/ChainedRequest.h"
#include "App/CoreEvents.h"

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
  bool isComplete() const override { return m_State == 2; }

  int m_PendingRequestId = -1;
  int m_State = 0;  // 0 idle, 1 waiting, 2 done
};
