#pragma once
// Maps user ids to leaderboard ids: answers from the cache and asks the server only for
// the ids it lacks. Reports 105 with {"idPairs", "resultCode": "0"}, else 106, or 37/57
// when the call itself failed.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetTorrikIds : public ChainedRequest {
 public:
  explicit CRGetTorrikIds(std::optional<std::vector<std::string>> zentariIds);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3; }
  void sendCompleteEvent() override;

  const std::optional<std::vector<std::string>>& zentariIds() const { return m_ZentariIds; }
  const std::vector<std::string>& zentariIdsToRequest() const { return m_ZentariIdsToRequest; }

 private:
  void buildSuccessResults();

  std::optional<std::vector<std::string>> m_ZentariIds;
  std::vector<std::string> m_ZentariIdsToRequest;
  int m_PendingRequestId = -1;
  // 1 to send, 2 waiting, 3 succeeded, 4 failed, 5 the call failed at the service level.
  int m_State = 0;
  int m_ServiceEvent = 0;
  nlohmann::json m_CompletedResults;
};
