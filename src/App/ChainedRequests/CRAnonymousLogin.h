#pragma once
// Signs in again as the device's anonymous user, reporting one result under its request id. This form keeps
// what it was made with and takes no step; its steps come with the social workflows.

#include "App/ChainedRequests/ChainedRequest.h"

class CRAnonymousLogin : public ChainedRequest {
 public:
  explicit CRAnonymousLogin(bool updatePriority) : m_UpdatePriority(updatePriority) {}

  bool updatePriority() const { return m_UpdatePriority; }

 private:
  bool m_UpdatePriority;
};
