#pragma once
// Tells which of a list of users play this game: the identity cache answers what it
// knows, the service the rest (the answer is cached). Reports 107 with full records for
// all the ids, 108 with the normalised error, or 37 (57 for an unavailable server)
// after a service-level failure.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRIsAppUser : public ChainedRequest {
 public:
  explicit CRIsAppUser(std::optional<std::vector<std::string>> zentariIds);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 5; }
  void sendCompleteEvent() override;

  const std::optional<std::vector<std::string>>& zentariIds() const { return m_ZentariIds; }
  const std::vector<std::string>& zentariIdsToRequest() const { return m_ZentariIdsToRequest; }

 private:
  void buildSuccessResults();

  std::optional<std::vector<std::string>> m_ZentariIds;
  std::vector<std::string> m_ZentariIdsToRequest;
  int m_State = 0;  // 1 ready, 2 sent, 3 succeeded, 4 failed, 5 failed by a service-level event
  int m_PendingRequestId = -1;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
