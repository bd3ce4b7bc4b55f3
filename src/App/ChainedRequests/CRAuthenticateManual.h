#pragma once
// Signs an account in with its e-mail and password, reporting one result under its request id. This form
// keeps what it was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAuthenticateManual : public ChainedRequest {
 public:
  CRAuthenticateManual(std::optional<std::string> zentariId, std::optional<std::string> email,
                       std::optional<std::string> password)
      : m_ZentariId(std::move(zentariId)), m_Email(std::move(email)), m_Password(std::move(password)) {}

  const std::optional<std::string>& zentariId() const { return m_ZentariId; }
  const std::optional<std::string>& email() const { return m_Email; }
  const std::optional<std::string>& password() const { return m_Password; }

 private:
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_Email;
  std::optional<std::string> m_Password;
};
