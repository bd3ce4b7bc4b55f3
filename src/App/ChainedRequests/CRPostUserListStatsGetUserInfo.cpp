/*
 * Runs one user lookup as a small state machine. sendNextRequest issues it and keeps its id,
 * handleResponseFromRequestId stores the reply and settles on state 3 or 4, and sendCompleteEvent
 * delivers the outcome and then finishes the request. A reply counts only in state 2 and under the
 * pending id, so a late or repeated one changes nothing.
 */
#include "App/ChainedRequests/CRPostUserListStatsGetUserInfo.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/Social_Info.h"

using namespace socialwf;

void CRPostUserListStatsGetUserInfo::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = GetUserInfos(m_VelmarIds, m_ZentariIds);
  m_State = 2;
}

std::vector<int> CRPostUserListStatsGetUserInfo::getSubRequestIds() const {
  if (m_State == 2 && m_PendingRequestId >= 0) return {m_PendingRequestId};
  return {};
}

bool CRPostUserListStatsGetUserInfo::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  return event == kUserInfoDone || event == kUserInfoError || IsServiceLevelEvent(event);
}

void CRPostUserListStatsGetUserInfo::handleResponseFromRequestId(int requestId, int event,
                                                                 const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  // A service-level failure is a failed lookup: the caller hears 82 like any other.
  m_CompleteResults = data;
  m_State = event == kUserInfoDone ? 3 : 4;
}

void CRPostUserListStatsGetUserInfo::sendCompleteEvent() {
  Social_Info* session = GetSocialInfo();
  // A successful lookup without a session also takes the else branch, so the caller still gets an
  // answer.
  if (m_State == 3 && session) {
    session->setRequestId(m_OriginalRequestId);
    // A reply that is not an object reaches DecodeUsers as null.
    session->didReceiveUserInfo(
        DecodeUsers(m_CompleteResults.is_object() ? m_CompleteResults.value("userInfo", nlohmann::json())
                                                  : nullptr),
        "korva");
  } else {
    HandOver(m_OriginalErrorEvent, m_OriginalRequestId, m_CompleteResults);
  }
  finishChainedRequest();
}
