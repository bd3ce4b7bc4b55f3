#pragma once
// Fetches the signed-in account's profile privacy, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetProfilePrivacy : public ChainedRequest {
 public:
  CRGetProfilePrivacy() = default;
};
