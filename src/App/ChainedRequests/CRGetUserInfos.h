#pragma once
// Fetches the user records of accounts and users, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetUserInfos : public ChainedRequest {
 public:
  CRGetUserInfos(std::optional<std::vector<std::string>> velmarIds,
                 std::optional<std::vector<std::string>> zentariIds)
      : m_VelmarIds(std::move(velmarIds)), m_ZentariIds(std::move(zentariIds)) {}

  const std::optional<std::vector<std::string>>& velmarIds() const { return m_VelmarIds; }
  const std::optional<std::vector<std::string>>& zentariIds() const { return m_ZentariIds; }

 private:
  std::optional<std::vector<std::string>> m_VelmarIds;
  std::optional<std::vector<std::string>> m_ZentariIds;
};
