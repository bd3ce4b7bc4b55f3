#pragma once
// Removes one friend. Reports 212 and then tells the game (139 with the removed friend's
// record under request id -1), or 213 with the failure's data, also after a
// service-level failure.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/SocialUser.h"

class CRDeleteFriend : public ChainedRequest {
 public:
  explicit CRDeleteFriend(std::optional<std::string> friendVelmarId)
      : m_FriendVelmarId(std::move(friendVelmarId)), m_State(1) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 3 || m_State == 4; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& friendVelmarId() const { return m_FriendVelmarId; }
  int state() const { return m_State; }

 private:
  std::optional<std::string> m_FriendVelmarId;
  std::optional<SocialUser> m_RemovedFriend;
  int m_PendingRequestId = -1;
  int m_State;  // 1 ready, 2 waiting for 212/213, 3 succeeded, 4 failed
  nlohmann::json m_CompletedResults;
};
