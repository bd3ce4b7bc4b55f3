#pragma once
// Swallows the next success or error event of an abandoned request, so that no listener
// sees it, and then completes without an event of its own.
#include "App/ChainedRequests/ChainedRequest.h"

class CRIgnoreResponse : public ChainedRequest {
 public:
  CRIgnoreResponse() { freeRequestIdOnFinish_ = false; }
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override {
    return !complete_ && requestId == requestId_ && (event == successEvent_ || event == errorEvent_);
  }
  void handleResponse(int, int, const nlohmann::json&) override { complete_ = true; }
  void sendCompleteEvent() override { finishChainedRequest(); }
};
