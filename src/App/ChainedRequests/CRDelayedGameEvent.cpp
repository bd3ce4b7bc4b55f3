/*
 * Sends the stored results straight to the game listener, bypassing dispatchCompletion.
 */
#include "App/ChainedRequests/CRDelayedGameEvent.h"

#include "App/CoreEvents.h"

void CRDelayedGameEvent::sendCompleteEvent() {
  SendEventToGameListener(completionEvent(), m_OriginalRequestId, m_Results);
  finishChainedRequest();
}
