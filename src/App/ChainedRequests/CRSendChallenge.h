#pragma once
// Sends a challenge to another player with its push notification, reporting one result under its request id.
// This form keeps what it was made with and takes no step; its steps come with the social workflows.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRSendChallenge : public ChainedRequest {
 public:
  CRSendChallenge(std::optional<std::string> targetZentariId, std::optional<std::string> metadata,
                  std::optional<std::string> pushNotificationTemplateLabel,
                  nlohmann::json pushNotificationOverrideValues, nlohmann::json pushNotificationCustomParams)
      : m_TargetZentariId(std::move(targetZentariId)),
        m_Metadata(std::move(metadata)),
        m_PushNotificationTemplateLabel(std::move(pushNotificationTemplateLabel)),
        m_PushNotificationOverrideValues(std::move(pushNotificationOverrideValues)),
        m_PushNotificationCustomParams(std::move(pushNotificationCustomParams)) {}

  const std::optional<std::string>& targetZentariId() const { return m_TargetZentariId; }
  const std::optional<std::string>& metadata() const { return m_Metadata; }
  const std::optional<std::string>& pushNotificationTemplateLabel() const {
    return m_PushNotificationTemplateLabel;
  }
  const nlohmann::json& pushNotificationOverrideValues() const { return m_PushNotificationOverrideValues; }
  const nlohmann::json& pushNotificationCustomParams() const { return m_PushNotificationCustomParams; }

 private:
  std::optional<std::string> m_TargetZentariId;
  std::optional<std::string> m_Metadata;
  std::optional<std::string> m_PushNotificationTemplateLabel;
  nlohmann::json m_PushNotificationOverrideValues;
  nlohmann::json m_PushNotificationCustomParams;
};
