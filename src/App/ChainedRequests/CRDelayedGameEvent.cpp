#include "App/ChainedRequests/CRDelayedGameEvent.h"

#include "App/CoreEvents.h"

void CRDelayedGameEvent::sendCompleteEvent() {
  SendEventToGameListener(completionEvent(), requestId_, results_);
  finishChainedRequest();
}
