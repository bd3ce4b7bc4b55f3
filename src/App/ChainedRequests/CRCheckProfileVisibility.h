#pragma once
// Asks whether an account's profile may be seen, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRCheckProfileVisibility : public ChainedRequest {
 public:
  explicit CRCheckProfileVisibility(std::optional<std::string> velmarId) : m_VelmarId(std::move(velmarId)) {}

  const std::optional<std::string>& velmarId() const { return m_VelmarId; }

 private:
  std::optional<std::string> m_VelmarId;
};
