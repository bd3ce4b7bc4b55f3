#pragma once
// Fetches the avatars of accounts, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetAvatarsByUserIds : public ChainedRequest {
 public:
  explicit CRGetAvatarsByUserIds(std::optional<std::vector<std::string>> velmarIds)
      : m_VelmarIds(std::move(velmarIds)) {}

  const std::optional<std::vector<std::string>>& velmarIds() const { return m_VelmarIds; }

 private:
  std::optional<std::vector<std::string>> m_VelmarIds;
};
