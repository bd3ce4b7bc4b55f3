#pragma once
// Makes sure the cache knows the avatar of each account and returns their records,
// asking only for the accounts it cannot answer. Reports 109 with {"userInfo",
// "resultCode": "0"}, else 110 with the normalised error, or 57 when the server was
// unavailable.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetAvatarsByUserIds : public ChainedRequest {
 public:
  explicit CRGetAvatarsByUserIds(std::optional<std::vector<std::string>> velmarIds);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 3 || m_State == 4; }
  void sendCompleteEvent() override;

  const std::optional<std::vector<std::string>>& velmarIds() const { return m_VelmarIds; }
  const std::vector<std::string>& velmarIdsToRequest() const { return m_VelmarIdsToRequest; }
  const nlohmann::json& results() const { return m_CompletedResults; }

 private:
  void buildSuccessResults();

  std::optional<std::vector<std::string>> m_VelmarIds;
  std::vector<std::string> m_VelmarIdsToRequest;
  int m_PendingRequestId = -1;
  // 1 to send, 2 waiting, 3 succeeded, 4 failed.
  int m_State = 0;
  int m_FailureEvent = -1;
  nlohmann::json m_CompletedResults;
};
