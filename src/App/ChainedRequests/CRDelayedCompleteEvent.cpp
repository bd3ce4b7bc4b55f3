/*
 * Delivers the stored results through dispatchCompletion, then finishes the workflow.
 */
#include "App/ChainedRequests/CRDelayedCompleteEvent.h"

void CRDelayedCompleteEvent::sendCompleteEvent() {
  dispatchCompletion(completionEvent(), m_Results);
  finishChainedRequest();
}
