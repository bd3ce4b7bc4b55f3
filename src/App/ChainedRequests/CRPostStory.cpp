/*
 * Sends a single post request and passes its outcome on. The state guards make it send once and
 * accept one answer, and the state reached then selects the event to report.
 */
#include "App/ChainedRequests/CRPostStory.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/FeedFunctions.h"

using namespace socialwf;

void CRPostStory::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = PostStoryPrivate(m_OwnerId, m_Category, m_TemplateLabel, m_OverrideValues,
                                        m_ActionLink, m_Metadata, m_ImageURL);
  m_State = 2;
}

bool CRPostStory::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  return event == kPostStoryDone || event == kPostStoryError || IsServiceLevelEvent(event);
}

void CRPostStory::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  // Stored before the outcome is known, so success, error and service-level failure all hand over
  // the reply's data unchanged.
  m_CompletedResults = data;
  if (IsServiceLevelEvent(event)) {
    // Must be set along with state 5, since sendCompleteEvent reads serviceEvent_ only in that
    // state.
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 5;
  } else {
    m_State = event == kPostStoryDone ? 3 : 4;
  }
}

void CRPostStory::sendCompleteEvent() {
  const int event = m_State == 3   ? m_OriginalSuccessEvent
                    : m_State == 5 ? serviceEvent_
                                   : m_OriginalErrorEvent;
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}
