#pragma once
// Maps account ids to user ids: answers from the cache and asks the server only for the
// accounts whose user id it lacks. Reports 306 with {"zentariIds", "idPairs",
// "resultCode": "0"}; every failure is reported as 37 (57 for an unavailable server),
// which tells a friend-list fetch to fetch full user records instead.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetZentariIdsWithVelmarIds : public ChainedRequest {
 public:
  explicit CRGetZentariIdsWithVelmarIds(std::optional<std::vector<std::string>> velmarIds);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 3 || m_State == 5; }
  void sendCompleteEvent() override;

  const std::optional<std::vector<std::string>>& velmarIds() const { return m_VelmarIds; }
  const std::vector<std::string>& velmarIdsToRequest() const { return m_VelmarIdsToRequest; }

 private:
  void buildSuccessResults();

  std::optional<std::vector<std::string>> m_VelmarIds;
  std::vector<std::string> m_VelmarIdsToRequest;
  int m_PendingRequestId = -1;
  // 1 to send, 2 waiting, 3 succeeded, 5 failed.
  int m_State = 0;
  int m_FailureEvent = 37;
  nlohmann::json m_CompletedResults;
};
