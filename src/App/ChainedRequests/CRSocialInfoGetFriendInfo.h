#pragma once
// Fetches the friend list for the social-network session, which starts the friends
// leaderboard from it. A failed list hands the error event to every request waiting in
// the session's friends-leaderboard queue, or, when none waits, to its own request id.
// Nothing in the system creates it; its creator chooses the events.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRSocialInfoGetFriendInfo : public ChainedRequest {
 public:
  // The ids are not used: the friend list decides.
  CRSocialInfoGetFriendInfo(std::optional<std::vector<std::string>> velmarIds,
                            std::optional<std::vector<std::string>> zentariIds);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 3 || m_State == 4; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

 private:
  int m_State = 1;  // 1 ready, 2 sent, 3 succeeded, 4 failed
  int m_PendingRequestId = -1;
  nlohmann::json m_CompleteResults;
};
