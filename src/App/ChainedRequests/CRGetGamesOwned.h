#pragma once
// Fetches the games that users own, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetGamesOwned : public ChainedRequest {
 public:
  explicit CRGetGamesOwned(std::optional<std::vector<std::string>> zentariIds)
      : m_ZentariIds(std::move(zentariIds)) {}

  const std::optional<std::vector<std::string>>& zentariIds() const { return m_ZentariIds; }

 private:
  std::optional<std::vector<std::string>> m_ZentariIds;
};
