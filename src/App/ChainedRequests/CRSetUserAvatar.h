#pragma once
// Sets the signed-in account's avatar, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.

#include "App/ChainedRequests/ChainedRequest.h"

class CRSetUserAvatar : public ChainedRequest {
 public:
  explicit CRSetUserAvatar(int avatarId) : m_AvatarId(avatarId) {}

  int avatarId() const { return m_AvatarId; }

 private:
  int m_AvatarId;
};
