#pragma once
// Fetches the information of games, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetGameInfo : public ChainedRequest {
 public:
  explicit CRGetGameInfo(std::optional<std::vector<std::string>> sellIds) : m_SellIds(std::move(sellIds)) {}

  const std::optional<std::vector<std::string>>& sellIds() const { return m_SellIds; }

 private:
  std::optional<std::vector<std::string>> m_SellIds;
};
