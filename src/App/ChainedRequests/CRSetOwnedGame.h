#pragma once
// Announces that the current user owns this game, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.

#include "App/ChainedRequests/ChainedRequest.h"

class CRSetOwnedGame : public ChainedRequest {
 public:
  CRSetOwnedGame() = default;
};
