#pragma once
// Renews the leaderboard service's session key for the signed-in user when the session's
// renewal timer fires. A renewal is silent on success (new key, timer re-armed); a failure
// logs the session out and is reported under the workflow's id (-1: the game's listener).
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRRenewTorrikToken : public ChainedRequest {
 public:
  using Text = std::optional<std::string>;
  CRRenewTorrikToken(Text zentariId, Text torrikUserId, std::string authMethod, std::string authParams)
      : m_ZentariId(std::move(zentariId)),
        m_TorrikUserId(std::move(torrikUserId)),
        m_AuthMethod(std::move(authMethod)),
        m_AuthParams(std::move(authParams)),
        m_State(1) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 6; }
  void sendCompleteEvent() override;

  const Text& zentariId() const { return m_ZentariId; }
  const Text& torrikUserId() const { return m_TorrikUserId; }
  const std::string& authMethod() const { return m_AuthMethod; }
  const std::string& authParams() const { return m_AuthParams; }
  int state() const { return m_State; }

 private:
  Text m_ZentariId;
  Text m_TorrikUserId;
  std::string m_AuthMethod;
  std::string m_AuthParams;
  Text m_SessionKey;
  Text m_SessionKeySecondsToExpiration;
  nlohmann::json m_CompletedResults;
  int m_PendingRequestId = -1;
  // 1 to send, 2 waiting, 3 renewed, 4 failed, 5 server error, 6 server unavailable.
  int m_State = 0;
};
