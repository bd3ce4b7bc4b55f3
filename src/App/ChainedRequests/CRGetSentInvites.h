#pragma once
// Fetches the invitations the user sent, reporting one result under its request id. This form keeps what it
// was made with and takes no step; its steps come with the social workflows.

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetSentInvites : public ChainedRequest {
 public:
  CRGetSentInvites() = default;
};
