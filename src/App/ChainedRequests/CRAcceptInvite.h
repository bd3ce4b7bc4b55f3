#pragma once
// Accepts a friend invitation; afterwards fetches the new friend's record, sends the
// friend a push notification (when a template is given), fetches the user's own avatar
// and posts an acceptance story (when that step is enabled). Only the acceptance can
// fail it: 209 with its data, also after a service-level failure. Success reports 208
// and tells the game (138 with the friend's record under request id -1).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAcceptInvite : public ChainedRequest {
 public:
  CRAcceptInvite(std::optional<std::string> friendVelmarId,
                 std::optional<std::string> pushNotificationTemplateLabel,
                 nlohmann::json pushNotificationOverrideValues, nlohmann::json pushNotificationCustomParams)
      : m_FriendVelmarId(std::move(friendVelmarId)),
        m_PushNotificationTemplateLabel(std::move(pushNotificationTemplateLabel)),
        m_PushNotificationOverrideValues(std::move(pushNotificationOverrideValues)),
        m_PushNotificationCustomParams(std::move(pushNotificationCustomParams)),
        m_State(1) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3 || m_State == 5; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 7 || m_State == 8; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  const std::optional<std::string>& friendVelmarId() const { return m_FriendVelmarId; }
  const std::optional<std::string>& friendZentariId() const { return m_FriendZentariId; }
  const std::optional<std::string>& pushNotificationTemplateLabel() const {
    return m_PushNotificationTemplateLabel;
  }
  const nlohmann::json& pushNotificationOverrideValues() const { return m_PushNotificationOverrideValues; }
  const nlohmann::json& pushNotificationCustomParams() const { return m_PushNotificationCustomParams; }
  int state() const { return m_State; }

 private:
  bool hasPushLabel() const;

  std::optional<std::string> m_FriendVelmarId;
  std::optional<std::string> m_FriendZentariId;
  std::optional<std::string> m_PushNotificationTemplateLabel;
  nlohmann::json m_PushNotificationOverrideValues;
  nlohmann::json m_PushNotificationCustomParams;
  // 1 ready to accept, 2 waiting for 208/209, 3 ready to fetch the friend, 4 waiting for
  // 171/170, 5 ready to fetch the own avatar, 6 waiting for 109/110, 7 succeeded, 8 failed.
  int m_State;
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
};
