#pragma once
// The game records of a list of sell ids: the cached ones, and the missing ones from the
// service (cached for later). Reports 182 with "gamesData" (sell id to record) or 183
// with the failure's data, also after a service-level failure.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetGameInfo : public ChainedRequest {
 public:
  explicit CRGetGameInfo(std::optional<std::vector<std::string>> sellIds);

  bool isWaitingToSendNextRequest() const override { return m_state == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_state == 3 || m_state == 4; }
  void sendCompleteEvent() override;

  const std::optional<std::vector<std::string>>& sellIds() const { return m_sellIds; }
  const std::vector<std::string>& sellIdsToRequest() const { return m_sellIdsToRequest; }

 private:
  void buildSuccessResults();

  std::optional<std::vector<std::string>> m_sellIds;
  std::vector<std::string> m_sellIdsToRequest;
  int m_pendingRequestId = -1;
  int m_state = 0;  // 1 ready, 2 waiting, 3 succeeded, 4 failed
  nlohmann::json m_completedResults;
};
