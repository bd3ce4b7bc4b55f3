#pragma once
// A workflow that is complete from the start: on the manager's next completion pass it
// delivers its results under its request id, to a workflow waiting for them or else to
// the request's listener.
#include "App/ChainedRequests/ChainedRequest.h"

class CRDelayedCompleteEvent : public ChainedRequest {
 public:
  explicit CRDelayedCompleteEvent(nlohmann::json results) : m_Results(std::move(results)) {}
  bool isComplete() const override { return true; }
  void sendCompleteEvent() override;
  const nlohmann::json& results() const { return m_Results; }

 protected:
  // The success event when it is 0 or more, else the error event.
  int completionEvent() const {
    return m_OriginalSuccessEvent >= 0 ? m_OriginalSuccessEvent : m_OriginalErrorEvent;
  }
  nlohmann::json m_Results;
};
