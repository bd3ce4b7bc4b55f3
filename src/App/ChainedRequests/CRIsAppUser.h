#pragma once
// Asks which users own this game, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRIsAppUser : public ChainedRequest {
 public:
  explicit CRIsAppUser(std::optional<std::vector<std::string>> zentariIds)
      : m_ZentariIds(std::move(zentariIds)) {}

  const std::optional<std::vector<std::string>>& zentariIds() const { return m_ZentariIds; }

 private:
  std::optional<std::vector<std::string>> m_ZentariIds;
};
