#pragma once
// Removes a friend, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRDeleteFriend : public ChainedRequest {
 public:
  explicit CRDeleteFriend(std::optional<std::string> friendVelmarId)
      : m_FriendVelmarId(std::move(friendVelmarId)) {}

  const std::optional<std::string>& friendVelmarId() const { return m_FriendVelmarId; }

 private:
  std::optional<std::string> m_FriendVelmarId;
};
