#pragma once
// Signs the user in to the leaderboard service, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.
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
        m_AuthParams(std::move(authParams)) {}

  const std::optional<std::string>& zentariId() const { return m_ZentariId; }
  const std::optional<std::string>& authMethod() const { return m_AuthMethod; }
  const std::optional<std::string>& authParams() const { return m_AuthParams; }

 private:
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_AuthMethod;
  std::optional<std::string> m_AuthParams;
};
