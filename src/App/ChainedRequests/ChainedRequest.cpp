#include "App/ChainedRequests/ChainedRequest.h"

#include "App/CoreEvents.h"

ChainedRequest& ChainedRequest::initOriginalRequestId(int requestId, int successEvent, int errorEvent) {
  requestId_ = requestId;
  successEvent_ = successEvent;
  errorEvent_ = errorEvent;
  return *this;
}

void ChainedRequest::finishChainedRequest() {
  if (freeRequestIdOnFinish_ && requestId_ >= 0) FreeRequestId(requestId_);
}
