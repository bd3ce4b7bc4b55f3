#pragma once
// Signs an account in with its encrypted token, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAuthenticateEncryptedToken : public ChainedRequest {
 public:
  CRAuthenticateEncryptedToken(std::optional<std::string> encryptedToken,
                               std::optional<std::string> zentariId)
      : m_EncryptedToken(std::move(encryptedToken)), m_ZentariId(std::move(zentariId)) {}

  const std::optional<std::string>& encryptedToken() const { return m_EncryptedToken; }
  const std::optional<std::string>& zentariId() const { return m_ZentariId; }

 private:
  std::optional<std::string> m_EncryptedToken;
  std::optional<std::string> m_ZentariId;
};
