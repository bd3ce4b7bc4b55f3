#include "App/ChainedRequests/CRAppStart.h"

namespace {
int gAppStartInPausePhase = 0;
int gAppStartPendingRequestId = -1;
}  // namespace

CRAppStart::CRAppStart() { ++gAppStartInPausePhase; }

CRAppStart::~CRAppStart() { leavePausePhase(); }

void CRAppStart::leavePausePhase() {
  if (!inPausePhase_) return;
  inPausePhase_ = false;
  --gAppStartInPausePhase;
}

void CRAppStart::sendCompleteEvent() {
  leavePausePhase();
  gAppStartPendingRequestId = -1;
  finishChainedRequest();
}

bool CRAppStart::isPauseRequestQueuePhaseFinished() { return gAppStartInPausePhase == 0; }
int CRAppStart::getPendingRequestId() { return gAppStartPendingRequestId; }
