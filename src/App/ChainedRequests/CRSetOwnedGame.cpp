/*
 * Sends one owned-game request, records the user id on success, and passes the reply on under the
 * original success or error event before finishing.
 */
#include "App/ChainedRequests/CRSetOwnedGame.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreUserInfo.h"
#include "App/DirectSocialRequests.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

void CRSetOwnedGame::sendNextRequest() {
  if (m_state != 1) return;
  m_pendingRequestId = SetOwnedGamePrivate();
  m_state = 2;
}

bool CRSetOwnedGame::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_state != 2 || requestId != m_pendingRequestId) return false;
  return event == kSetOwnedGameDone || event == kSetOwnedGameError || IsServiceLevelEvent(event);
}

void CRSetOwnedGame::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  // Stored for both outcomes, so the error event carries its reply data too, including after a
  // service-level failure.
  m_completedResults = data;
  if (event == kSetOwnedGameDone) {
    // The user current when the answer arrives is the one recorded.
    CoreUserInfo* info = GetCoreUserInfo();
    // Without user info an empty id is recorded, which replaces the earlier one.
    QZMTX_KORVAData::getInstance().updateLastUIDBySetOwnedGame(info ? info->m_QZUID : std::nullopt);
    m_state = 3;
  } else {
    m_state = 4;
  }
}

void CRSetOwnedGame::sendCompleteEvent() {
  // Must run only once the state is 3 or 4, since anything but 3 is reported as an error.
  dispatchCompletion(m_state == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_completedResults);
  finishChainedRequest();
}
