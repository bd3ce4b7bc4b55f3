#pragma once
// What the two credential sign-ins share: the login switch's refusal at creation, the
// credentials call, the nested token sign-in with the token its answer carries, and the
// report (the tracking event, 132 and the owned games after a success).
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"
#include "App/ChainedRequests/SignInSteps.h"

class CredentialSignIn : public ChainedRequest {
 public:
  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 5 && m_State <= 10; }
  void sendCompleteEvent() override;

  int state() const { return m_State; }

 protected:
  CredentialSignIn();
  // The credentials call and the pair of events that answers it.
  virtual int sendCredentials() = 0;
  virtual int credentialsDoneEvent() const = 0;
  virtual int credentialsErrorEvent() const = 0;
  // The failures' data: with its stage, or as it came.
  virtual nlohmann::json credentialsFailureData(const nlohmann::json& data) const = 0;
  virtual nlohmann::json tokenFailureData(const nlohmann::json& data) const = 0;

  nlohmann::json m_CompletedResults;
  std::optional<std::string> m_EncryptedToken;
  std::optional<std::string> m_ZentariId;
  // 1 credentials to send, 2 waiting; 3 token sign-in to start, 4 waiting; 5 signed in,
  // 6 failed, 7 server error, 8 server unavailable, 9 refused at creation, 10 cancelled.
  int m_State = 1;
  int m_PendingRequestId = -1;
  LoginCountHold m_LoggingInCount;
};
