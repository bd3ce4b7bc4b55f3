#pragma once
// A friend's achievements from the leaderboard service, after looking up the friend's
// leaderboard id when the cache lacks it. Nothing in the system creates it; its creator
// chooses the events. Not signed in to the leaderboard service: the error event with
// "-1001" at once; a service-level failure: 37 (57 for an unavailable server, 67 for
// a failed exchange with the leaderboard service).
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetFriendAchievements : public ChainedRequest {
 public:
  explicit CRGetFriendAchievements(std::optional<std::string> zentariId);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 5 && m_State <= 7; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  const std::optional<std::string>& torrikId() const { return m_TorrikId; }

 private:
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_TorrikId;
  int m_PendingRequestId = -1;
  // 1 ready to look up the leaderboard id, 2 waiting for it, 3 ready to ask for the
  // achievements, 4 waiting for them, 5 succeeded, 6 failed, 7 failed by a service-level event.
  int m_State = 0;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
