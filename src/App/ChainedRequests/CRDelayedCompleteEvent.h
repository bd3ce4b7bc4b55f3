#pragma once
// A workflow that completes at once: on the manager's next pass it delivers its data
// under its request id with its event.
#include "App/ChainedRequests/ChainedRequest.h"

class CRDelayedCompleteEvent : public ChainedRequest {
 public:
  explicit CRDelayedCompleteEvent(nlohmann::json results) : results_(std::move(results)) { complete_ = true; }
  void sendCompleteEvent() override;
  const nlohmann::json& results() const { return results_; }

 protected:
  int completionEvent() const { return successEvent_ >= 0 ? successEvent_ : errorEvent_; }
  nlohmann::json results_;
};
