#pragma once
// Tells the service that the signed-in user owns this game and remembers which user id
// did. Reports 254 or 255 with the reply's data, also after a service-level failure.
#include "App/ChainedRequests/ChainedRequest.h"

class CRSetOwnedGame : public ChainedRequest {
 public:
  CRSetOwnedGame() = default;

  bool isWaitingToSendNextRequest() const override { return m_state == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_state == 3 || m_state == 4; }
  void sendCompleteEvent() override;

 private:
  int m_state = 1;  // 1 ready, 2 sent, 3 succeeded, 4 failed
  int m_pendingRequestId = -1;
  nlohmann::json m_completedResults;
};
