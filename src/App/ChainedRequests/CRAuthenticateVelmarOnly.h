#pragma once
// Signs in at the account service alone with e-mail, password and user name, then signs
// the user id in with the encrypted token the answer carries. Reports 169, else 168, 37
// or 57; a cancelled one is dropped by the manager without an event.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/CredentialSignIn.h"

class CRAuthenticateVelmarOnly : public CredentialSignIn {
 public:
  CRAuthenticateVelmarOnly(std::optional<std::string> email, std::optional<std::string> password,
                           std::optional<std::string> username)
      : m_Email(std::move(email)), m_Password(std::move(password)), m_Username(std::move(username)) {}

  const std::optional<std::string>& email() const { return m_Email; }
  const std::optional<std::string>& username() const { return m_Username; }

 protected:
  int sendCredentials() override;
  int credentialsDoneEvent() const override { return 296; }
  int credentialsErrorEvent() const override { return 297; }
  nlohmann::json credentialsFailureData(const nlohmann::json& data) const override { return data; }
  nlohmann::json tokenFailureData(const nlohmann::json& data) const override { return data; }

 private:
  std::optional<std::string> m_Email;
  std::optional<std::string> m_Password;
  std::optional<std::string> m_Username;
};
