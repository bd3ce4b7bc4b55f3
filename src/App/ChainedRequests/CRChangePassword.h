#pragma once
// Changes the signed-in account's password, reporting one result under its request id. This form keeps what
// it was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRChangePassword : public ChainedRequest {
 public:
  explicit CRChangePassword(std::optional<std::string> password) : m_Password(std::move(password)) {}

  const std::optional<std::string>& password() const { return m_Password; }

 private:
  std::optional<std::string> m_Password;
};
