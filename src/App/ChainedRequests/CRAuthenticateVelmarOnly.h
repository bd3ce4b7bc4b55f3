#pragma once
// Signs in an account that has no game user yet, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAuthenticateVelmarOnly : public ChainedRequest {
 public:
  CRAuthenticateVelmarOnly(std::optional<std::string> email, std::optional<std::string> password,
                           std::optional<std::string> username)
      : m_Email(std::move(email)), m_Password(std::move(password)), m_Username(std::move(username)) {}

  const std::optional<std::string>& email() const { return m_Email; }
  const std::optional<std::string>& password() const { return m_Password; }
  const std::optional<std::string>& username() const { return m_Username; }

 private:
  std::optional<std::string> m_Email;
  std::optional<std::string> m_Password;
  std::optional<std::string> m_Username;
};
