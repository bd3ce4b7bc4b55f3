#pragma once
// A multi-step service workflow that reports one result under the request id it was
// created with.
#include <nlohmann/json.hpp>

class ChainedRequest {
 public:
  virtual ~ChainedRequest() = default;

  ChainedRequest& initOriginalRequestId(int requestId, int successEvent, int errorEvent);
  void removeRequestIdOnFinish(bool flag) { freeRequestIdOnFinish_ = flag; }
  // Frees the request id when the flag is set and the id is 0 or more.
  void finishChainedRequest();

  int getOriginalRequestId() const { return requestId_; }
  int successEvent() const { return successEvent_; }
  int errorEvent() const { return errorEvent_; }

  // Called by the manager on its passes.
  virtual bool isComplete() const { return complete_; }
  virtual void sendCompleteEvent() { finishChainedRequest(); }
  virtual void step() {}
  virtual bool isWaitingForResponseFromRequestId(int /*requestId*/, int /*event*/) const { return false; }
  virtual void handleResponse(int /*requestId*/, int /*event*/, const nlohmann::json& /*data*/) {}
  // True when the workflow handles its cancel itself.
  virtual bool cancel() { return false; }

 protected:
  int requestId_ = -101;
  int successEvent_ = -1;
  int errorEvent_ = -1;
  bool freeRequestIdOnFinish_ = true;
  bool complete_ = false;
};
