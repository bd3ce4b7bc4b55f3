#pragma once
// Signs a user id in to the leaderboard service: finds (or creates) the service's user
// for it, obtains a session key and hands the session to the social-network session.
// Each call is repeated once after an ordinary failure; a lookup answered "no such
// resource" creates the user instead. Reports 94 without data, else 95, 37 or 57.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAuthenticateTorrik : public ChainedRequest {
 public:
  CRAuthenticateTorrik(std::optional<std::string> zentariId, std::optional<std::string> authMethod,
                       std::optional<std::string> authParams)
      : m_ZentariId(std::move(zentariId)),
        m_AuthMethod(std::move(authMethod)),
        m_AuthParams(std::move(authParams)),
        m_State(1) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3 || m_State == 5; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 7 && m_State <= 10; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& zentariId() const { return m_ZentariId; }
  const std::optional<std::string>& authMethod() const { return m_AuthMethod; }
  const std::optional<std::string>& authParams() const { return m_AuthParams; }
  int state() const { return m_State; }

 private:
  void fail(int event, const nlohmann::json& data, const char* stage);

  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_AuthMethod;
  std::optional<std::string> m_AuthParams;
  // 1 look-up to send, 2 waiting; 3 creation to send, 4 waiting; 5 session key to ask,
  // 6 waiting; 7 signed in, 8 failed, 9 server error, 10 server unavailable.
  int m_State = 0;
  int m_PendingRequestId = -1;
  std::optional<std::string> m_TorrikUserId;
  std::optional<std::string> m_SessionKeySecondsToExpiration;
  std::optional<std::string> m_SessionKey;
  nlohmann::json m_CompletedResults;
  int m_GetUserRetryCount = 0;
  int m_GetAuthRetryCount = 0;
  int m_PostUserRetryCount = 0;
};
