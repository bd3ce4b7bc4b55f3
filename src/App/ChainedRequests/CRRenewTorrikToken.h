#pragma once
// Renews the leaderboard service's session key for the signed-in user. This form keeps
// what it is started with and stays idle (it never sends nor completes); the requests,
// the new key and the renewed timer come with the leaderboard workflows.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRRenewTorrikToken : public ChainedRequest {
 public:
  using Text = std::optional<std::string>;
  CRRenewTorrikToken(Text zentariId, Text torrikUserId, std::string authMethod, std::string authParams)
      : m_ZentariId(std::move(zentariId)),
        m_TorrikUserId(std::move(torrikUserId)),
        m_AuthMethod(std::move(authMethod)),
        m_AuthParams(std::move(authParams)) {}

  const Text& zentariId() const { return m_ZentariId; }
  const Text& torrikUserId() const { return m_TorrikUserId; }
  const std::string& authMethod() const { return m_AuthMethod; }
  const std::string& authParams() const { return m_AuthParams; }

 private:
  Text m_ZentariId;
  Text m_TorrikUserId;
  std::string m_AuthMethod;
  std::string m_AuthParams;
};
