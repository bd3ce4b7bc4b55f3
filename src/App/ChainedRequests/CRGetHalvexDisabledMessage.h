#pragma once
// Fetches the text shown while the player network is off, reporting one result under its request id. This
// form keeps what it was made with and takes no step; its steps come with the social workflows.

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetHalvexDisabledMessage : public ChainedRequest {
 public:
  CRGetHalvexDisabledMessage() = default;
};
