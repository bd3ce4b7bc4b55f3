/*
 * Answers from the identity cache when it can, otherwise with one service request. The constructor
 * picks the starting state: a cache hit begins at 3, already complete, while 1 leads through
 * sendNextRequest and the matching reply to 3 or 4. Both successful routes build their result from
 * the cache, so a reply's answer is stored there before the records are read.
 */
#include "App/ChainedRequests/CRCheckProfileVisibility.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRCheckProfileVisibility::CRCheckProfileVisibility(std::optional<std::string> velmarId)
    : m_VelmarId(std::move(velmarId)) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // An absent id skips the lookup and starts in state 1.
  if (m_VelmarId && cache.getProfileVisibilityWithVelmarId(*m_VelmarId)) {
    buildSuccessResults();
    m_State = 3;
  } else {
    m_State = 1;
  }
}

void CRCheckProfileVisibility::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = CheckProfileVisibilityPrivate(m_VelmarId);
  m_State = 2;
}

bool CRCheckProfileVisibility::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  return event == kVisibilityDone || event == kVisibilityError || IsServiceLevelEvent(event);
}

void CRCheckProfileVisibility::handleResponseFromRequestId(int requestId, int event,
                                                           const nlohmann::json& data) {
  // Once a reply has moved the state to 3 or 4, a repeated one fails this check and cannot
  // overwrite the results.
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (event == kVisibilityDone) {
    // A reply that is no object, or lacks profileVisible, counts as not visible.
    const bool visible =
        data.is_object() && data.contains("profileVisible") && host::boolValue(data["profileVisible"]);
    QZMTX_KORVAData::getInstance().updateProfileVisibilityCacheWithVelmarId(m_VelmarId, visible);
    buildSuccessResults();
    m_State = 3;
    return;
  }
  // A service-level failure takes the road of 37: the error event, normalised.
  m_CompletedResults = NormaliseServiceError(data);
  m_State = 4;
}

void CRCheckProfileVisibility::buildSuccessResults() {
  // Without an id the lookup runs with an empty list.
  std::vector<std::string> ids;
  if (m_VelmarId) ids.push_back(*m_VelmarId);
  m_CompletedResults = {
      {"userInfo", EncodeUsers(QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds(ids, {}))},
      {"resultCode", "0"}};
}

void CRCheckProfileVisibility::sendCompleteEvent() {
  dispatchCompletion(m_State == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_CompletedResults);
  finishChainedRequest();
}
