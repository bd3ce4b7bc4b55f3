#pragma once
// Renews the identity service's auth token with the stored encrypted token. One failure
// is retried; a second falls back to an anonymous login and reports 115 (37 or 57 when
// that login met a server failure) under request id -1. A renewal is silent on success.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRRenewAuthToken : public ChainedRequest {
 public:
  CRRenewAuthToken(std::optional<std::string> zentariId, std::optional<std::string> encryptedToken);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 5 && m_State <= 8; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& zentariId() const { return m_ZentariId; }
  const std::optional<std::string>& encryptedToken() const { return m_EncryptedToken; }
  int state() const { return m_State; }

 private:
  int m_PendingRequestId = -1;
  // 1 token to ask, 2 waiting for 270/271; 3 anonymous login to start, 4 waiting for
  // 112/113; 5 renewed, 6 fell back to anonymous, 7 server error, 8 server unavailable.
  int m_State = 1;
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_EncryptedToken;
  std::optional<std::string> m_AuthToken;
  int m_RetryAttemptNumber = 0;
  bool m_RenewFailedWithServerError = false;
};
