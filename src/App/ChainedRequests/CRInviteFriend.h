#pragma once
// Invites one user to be a friend. Refused because of a block (22011), it unblocks the
// user and invites once more; a second 22011 ends it. After the invitation it fetches
// the invitee's record while, from the start, it asks whether the invitee blocks the
// user; with both known and no block it sends the invitee a push notification (when a
// template is given). Reports 101 and tells the game (137 under request id -1), or 102
// with the failing reply's data, also after a service-level failure.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRInviteFriend : public ChainedRequest {
 public:
  CRInviteFriend(std::optional<std::string> friendVelmarId, int friendSource,
                 std::optional<std::string> pushNotificationTemplateLabel,
                 nlohmann::json pushNotificationOverrideValues, nlohmann::json pushNotificationCustomParams)
      : m_friendVelmarId(std::move(friendVelmarId)),
        m_friendSource(friendSource),
        m_pushNotificationTemplateLabel(std::move(pushNotificationTemplateLabel)),
        m_pushNotificationOverrideValues(std::move(pushNotificationOverrideValues)),
        m_pushNotificationCustomParams(std::move(pushNotificationCustomParams)) {}

  bool isWaitingToSendNextRequest() const override;
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_state == 7 || m_state == 8; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  bool isGetBlockedStatusComplete() const { return m_parallelState == 7 || m_parallelState == 8; }
  void onBlockedStatusAndUserInfoReceived();

  const std::optional<std::string>& friendVelmarId() const { return m_friendVelmarId; }
  int friendSource() const { return m_friendSource; }
  const std::optional<std::string>& pushNotificationTemplateLabel() const {
    return m_pushNotificationTemplateLabel;
  }
  const nlohmann::json& pushNotificationOverrideValues() const { return m_pushNotificationOverrideValues; }
  const nlohmann::json& pushNotificationCustomParams() const { return m_pushNotificationCustomParams; }
  int state() const { return m_state; }
  int parallelState() const { return m_parallelState; }
  bool pushSent() const { return pushSent_; }

 private:
  std::optional<std::string> m_friendVelmarId;
  int m_friendSource;
  std::optional<std::string> m_pushNotificationTemplateLabel;
  nlohmann::json m_pushNotificationOverrideValues;
  nlohmann::json m_pushNotificationCustomParams;
  // 1 invite ready, 2 invite sent, 3 unblock ready, 4 unblock sent, 5 user info ready,
  // 6 user info sent, 7 succeeded, 8 failed, 10 user info received, waiting for the
  // blocked status.
  int m_state = 1;
  // 9 blocked-status query ready, 10 sent, 7 answered, 8 failed.
  int m_parallelState = 9;
  int m_pendingRequestId = -1;
  int m_parallelPendingRequestId = -1;
  bool m_friendBlockingUs = false;
  bool unblocked_ = false;  // the one unblock-and-invite-again has been used
  bool pushSent_ = false;
  nlohmann::json m_completedResults;
};
