/*
 * Sends one delete request and keeps its reply for the completion event. The cache is touched only
 * after kDeleteStoryDone, so a failure leaves the story and its displayed challenge entry as they
 * were.
 */
#include "App/ChainedRequests/CRDeleteStory.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/FeedFunctions.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

void CRDeleteStory::sendNextRequest() {
  if (m_state != 1) return;
  m_pendingRequestId = DeleteStoryPrivate(m_newsFeedId);
  m_state = 2;
}

bool CRDeleteStory::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_state != 2 || requestId != m_pendingRequestId) return false;
  return event == kDeleteStoryDone || event == kDeleteStoryError || IsServiceLevelEvent(event);
}

void CRDeleteStory::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  // Accepts one reply only: the first moves the state to 3 or 4, and a later one is dropped here.
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  // Kept unchanged for both outcomes, so the listener gets the failure's data too.
  m_completedResults = data;
  if (event == kDeleteStoryDone) {
    QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
    cache.deleteNewsFeed(m_newsFeedId.value_or(""));
    cache.deleteChallengesFeedsDisplayed(m_newsFeedId.value_or(""));
    m_state = 3;
  } else {
    m_state = 4;
  }
}

void CRDeleteStory::sendCompleteEvent() {
  dispatchCompletion(m_state == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_completedResults);
  finishChainedRequest();
}
