#pragma once
// Fetches an account's profile, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetUserProfile : public ChainedRequest {
 public:
  explicit CRGetUserProfile(std::optional<std::string> velmarId) : m_VelmarId(std::move(velmarId)) {}

  const std::optional<std::string>& velmarId() const { return m_VelmarId; }

 private:
  std::optional<std::string> m_VelmarId;
};
