#pragma once
// Renews the identity service's auth token with the stored encrypted token. This form asks
// for the token once more after a failure and then reports the error event; the fall-back
// to an anonymous login comes with the sign-in workflows.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRRenewAuthToken : public ChainedRequest {
 public:
  CRRenewAuthToken(std::optional<std::string> zentariId, std::optional<std::string> encryptedToken);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 5; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& zentariId() const { return m_ZentariId; }
  const std::optional<std::string>& encryptedToken() const { return m_EncryptedToken; }
  int state() const { return m_State; }

 private:
  int m_PendingRequestId = -1;
  // 1 ready to ask, 2 waiting for 270/271, 5 renewed, 6 failed, 7 server error.
  int m_State = 1;
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_EncryptedToken;
  std::optional<std::string> m_AuthToken;
  int m_RetryAttemptNumber = 0;
};
