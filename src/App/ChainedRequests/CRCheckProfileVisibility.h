#pragma once
// Tells whether another account's profile may be seen: from the identity cache when it
// knows, else from the service (the answer is cached). Reports 264 with the account's
// full records, or 265 with the normalised error, also after a service-level failure.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRCheckProfileVisibility : public ChainedRequest {
 public:
  explicit CRCheckProfileVisibility(std::optional<std::string> velmarId);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 3 || m_State == 4; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& velmarId() const { return m_VelmarId; }
  int state() const { return m_State; }
  const nlohmann::json& completedResults() const { return m_CompletedResults; }

 private:
  void buildSuccessResults();

  int m_State = 0;  // 1 ready, 2 waiting for 264/265, 3 succeeded, 4 failed
  int m_PendingRequestId = -1;
  std::optional<std::string> m_VelmarId;
  nlohmann::json m_CompletedResults;
};
