#pragma once
// Fetches the leaderboard ids of users, reporting one result under its request id. This form keeps what it
// was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetTorrikIds : public ChainedRequest {
 public:
  explicit CRGetTorrikIds(std::optional<std::vector<std::string>> zentariIds)
      : m_ZentariIds(std::move(zentariIds)) {}

  const std::optional<std::vector<std::string>>& zentariIds() const { return m_ZentariIds; }

 private:
  std::optional<std::vector<std::string>> m_ZentariIds;
};
