#pragma once
// Accepts a friend invitation with its push notification, reporting one result under its request id. This
// form keeps what it was made with and takes no step; its steps come with the social workflows.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAcceptInvite : public ChainedRequest {
 public:
  CRAcceptInvite(std::optional<std::string> friendVelmarId,
                 std::optional<std::string> pushNotificationTemplateLabel,
                 nlohmann::json pushNotificationOverrideValues, nlohmann::json pushNotificationCustomParams)
      : m_FriendVelmarId(std::move(friendVelmarId)),
        m_PushNotificationTemplateLabel(std::move(pushNotificationTemplateLabel)),
        m_PushNotificationOverrideValues(std::move(pushNotificationOverrideValues)),
        m_PushNotificationCustomParams(std::move(pushNotificationCustomParams)) {}

  const std::optional<std::string>& friendVelmarId() const { return m_FriendVelmarId; }
  const std::optional<std::string>& pushNotificationTemplateLabel() const {
    return m_PushNotificationTemplateLabel;
  }
  const nlohmann::json& pushNotificationOverrideValues() const { return m_PushNotificationOverrideValues; }
  const nlohmann::json& pushNotificationCustomParams() const { return m_PushNotificationCustomParams; }

 private:
  std::optional<std::string> m_FriendVelmarId;
  std::optional<std::string> m_PushNotificationTemplateLabel;
  nlohmann::json m_PushNotificationOverrideValues;
  nlohmann::json m_PushNotificationCustomParams;
};
