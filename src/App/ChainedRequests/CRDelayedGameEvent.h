#pragma once
// A delayed event for the game's own listener: on the manager's next pass it delivers
// its results to listener 0, whatever listener the request id is mapped to.
#include "App/ChainedRequests/CRDelayedCompleteEvent.h"

class CRDelayedGameEvent : public CRDelayedCompleteEvent {
 public:
  explicit CRDelayedGameEvent(nlohmann::json results) : CRDelayedCompleteEvent(std::move(results)) {}
  void sendCompleteEvent() override;
};
