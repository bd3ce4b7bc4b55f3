/*
 * Sends one delete request and waits in state 2 for its reply. On success the handler keeps the
 * friend's cached record and drops the cached friend ids; sendCompleteEvent then answers the
 * requester first and tells the game second.
 */
#include "App/ChainedRequests/CRDeleteFriend.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

void CRDeleteFriend::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = DeleteFriendPrivate(m_FriendVelmarId);
  m_State = 2;
}

bool CRDeleteFriend::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  return event == kDeleteFriendDone || event == kDeleteFriendError || IsServiceLevelEvent(event);
}

void CRDeleteFriend::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  m_CompletedResults = data;
  if (event == kDeleteFriendDone) {
    // May come back empty, in which case the game event carries null data.
    m_RemovedFriend = GetCachedUserByVelmarId(m_FriendVelmarId);
    // Cleared only on success, so after a failure the cached ids stay as they were.
    QZMTX_KORVAData::getInstance().clearCachedAllFriendsIds();
    m_State = 3;
  } else {
    m_State = 4;
  }
}

void CRDeleteFriend::sendCompleteEvent() {
  dispatchCompletion(m_State == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_CompletedResults);
  if (m_State == 3)
    SendEventToGameListener(kFriendRemoved, -1,
                            m_RemovedFriend ? m_RemovedFriend->encode() : nlohmann::json());
  finishChainedRequest();
}
