#pragma once
// The start-up refresh workflow (server directory, switches, device id, user id). Until
// its steps run it only holds the requests that wait for the device id, and lets them go
// on its first pass.
#include "App/ChainedRequests/ChainedRequest.h"

class CRAppStart : public ChainedRequest {
 public:
  CRAppStart();
  ~CRAppStart() override;
  bool isComplete() const override { return true; }
  void sendCompleteEvent() override;

  // True once the refresh has passed the phase in which requests that depend on the
  // device id must wait (and while no refresh runs).
  static bool isPauseRequestQueuePhaseFinished();
  // The request id of the refresh's own request being waited for; -1 when none.
  static int getPendingRequestId();

 private:
  void leavePausePhase();
  bool inPausePhase_ = true;
};
