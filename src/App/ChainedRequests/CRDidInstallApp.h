#pragma once
// Tells whether the signed-in user owns the game with a sell id, from the service's list
// of games owned by that user (kept in the identity cache). Reports "1" or "0" with its
// success event, the reply's result code with its error event, and event 37 after a
// service-level failure.
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRDidInstallApp : public ChainedRequest {
 public:
  explicit CRDidInstallApp(std::string sellId) : m_SellId(std::move(sellId)), m_State(1) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 5; }
  void sendCompleteEvent() override;

  std::string m_SellId;
  int m_State = 0;  // 1 ready, 2 sent, 3 succeeded, 4 failed, 5 failed by a service-level event
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;

 private:
  int serviceEvent_ = 37;
};
