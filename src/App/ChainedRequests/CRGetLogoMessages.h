#pragma once
// Fetches the logo messages with their tokens replaced, reporting one result under its request id. This form
// keeps what it was made with and takes no step; its steps come with the social workflows.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetLogoMessages : public ChainedRequest {
 public:
  CRGetLogoMessages(std::optional<std::string> messageType, nlohmann::json tokenReplacements)
      : m_MessageType(std::move(messageType)), m_TokenReplacements(std::move(tokenReplacements)) {}

  const std::optional<std::string>& messageType() const { return m_MessageType; }
  const nlohmann::json& tokenReplacements() const { return m_TokenReplacements; }

 private:
  std::optional<std::string> m_MessageType;
  nlohmann::json m_TokenReplacements;
};
