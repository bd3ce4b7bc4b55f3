#pragma once
// Deletes one story on the server and, once the server confirmed (48), from the cache.
// Reports 48 or 49 with the reply's data, also after a service-level failure.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRDeleteStory : public ChainedRequest {
 public:
  explicit CRDeleteStory(std::optional<std::string> newsFeedId)
      : m_newsFeedId(std::move(newsFeedId)), m_state(1) {}

  bool isWaitingToSendNextRequest() const override { return m_state == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_state == 3 || m_state == 4; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& newsFeedId() const { return m_newsFeedId; }

 private:
  std::optional<std::string> m_newsFeedId;
  int m_pendingRequestId = -1;
  int m_state;  // 1 ready, 2 waiting for 48/49, 3 succeeded, 4 failed
  nlohmann::json m_completedResults;
};
