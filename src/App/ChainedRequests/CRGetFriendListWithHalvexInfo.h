#pragma once
// Fetches the friend list with the player-network details, reporting one result under its request id. This
// form keeps what it was made with and takes no step; its steps come with the social workflows.

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetFriendListWithHalvexInfo : public ChainedRequest {
 public:
  CRGetFriendListWithHalvexInfo() = default;
};
