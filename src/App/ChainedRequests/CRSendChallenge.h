#pragma once
// Posts a challenge story to a user's feed. With a push template it refreshes the friend
// list alongside and sends the target a push notification when the target is a friend.
// Reports 98, or 99 with the story's failure data (also after a service-level failure);
// a failed friend list only leaves the push out.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRSendChallenge : public ChainedRequest {
 public:
  CRSendChallenge(std::optional<std::string> targetZentariId, std::optional<std::string> metadata,
                  std::optional<std::string> pushNotificationTemplateLabel,
                  nlohmann::json pushNotificationOverrideValues, nlohmann::json pushNotificationCustomParams);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_ParallelState == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override;
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  const std::optional<std::string>& targetZentariId() const { return m_FriendZentariId; }
  const std::optional<std::string>& metadata() const { return m_Metadata; }
  const std::optional<std::string>& pushNotificationTemplateLabel() const {
    return m_PushNotificationTemplateLabel;
  }
  const nlohmann::json& pushNotificationOverrideValues() const { return m_PushNotificationOverrideValues; }
  const nlohmann::json& pushNotificationCustomParams() const { return m_PushNotificationCustomParams; }
  // The story as it is posted.
  const std::string& newsFeedMetadata() const { return m_NewsFeedMetadata; }
  const nlohmann::json& newsFeedOverrides() const { return m_NewsFeedOverrides; }
  const std::string& newsFeedImageUrl() const { return m_NewsFeedImageUrl; }
  int parallelState() const { return m_ParallelState; }
  bool pushSent() const { return pushSent_; }

 private:
  std::optional<std::string> m_FriendZentariId;
  std::optional<std::string> m_Metadata;
  std::string m_NewsFeedMetadata;
  nlohmann::json m_NewsFeedOverrides;
  std::string m_NewsFeedImageUrl;
  std::optional<std::string> m_PushNotificationTemplateLabel;
  nlohmann::json m_PushNotificationOverrideValues;
  nlohmann::json m_PushNotificationCustomParams;
  int m_State = 1;          // 1 story ready, 2 story sent, 5 succeeded, 6 failed
  int m_ParallelState = 0;  // 0 none, 3 friend list ready, 4 sent, 5 done, 6 failed
  int m_PendingRequestId = -1;
  int m_ParallelPendingRequestId = -1;
  bool pushSent_ = false;
  nlohmann::json m_CompletedResults;
};
