#pragma once
// Signs an account in with its e-mail and password, then signs its user id in with the
// encrypted token the answer carries. Reports 169 with the token sign-in's data, else
// 168, 37 or 57; a cancelled one reports nothing.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/CredentialSignIn.h"

class CRAuthenticateManual : public CredentialSignIn {
 public:
  CRAuthenticateManual(std::optional<std::string> zentariId, std::optional<std::string> email,
                       std::optional<std::string> password)
      : m_Email(std::move(email)), m_Password(std::move(password)) {
    m_ZentariId = std::move(zentariId);
  }

  bool cancel() override;

  const std::optional<std::string>& zentariId() const { return m_ZentariId; }
  const std::optional<std::string>& email() const { return m_Email; }
  const std::optional<std::string>& password() const { return m_Password; }

 protected:
  int sendCredentials() override;
  int credentialsDoneEvent() const override { return 169; }
  int credentialsErrorEvent() const override { return 168; }
  nlohmann::json credentialsFailureData(const nlohmann::json& data) const override {
    return logErrorStageInResultDictionary(data, "AuthenticateHalvexUser", false);
  }
  nlohmann::json tokenFailureData(const nlohmann::json& data) const override {
    return logErrorStageInResultDictionary(data, "AuthenticateEncryptedToken", false);
  }

 private:
  std::optional<std::string> m_Email;
  std::optional<std::string> m_Password;
};
