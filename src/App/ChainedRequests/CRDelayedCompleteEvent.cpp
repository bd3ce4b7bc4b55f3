#include "App/ChainedRequests/CRDelayedCompleteEvent.h"

#include "App/CoreEvents.h"

void CRDelayedCompleteEvent::sendCompleteEvent() {
  DispatchEvent(completionEvent(), requestId_, results_, false);
  finishChainedRequest();
}
