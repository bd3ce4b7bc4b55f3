#pragma once
// The friend invitations the user has received and not yet answered (176/177); see
// CRPendingInvites.
#include "App/ChainedRequests/CRGetSentInvites.h"

class CRGetReceivedInvites : public CRPendingInvites {
 public:
  CRGetReceivedInvites() : CRPendingInvites(false) {}
};
