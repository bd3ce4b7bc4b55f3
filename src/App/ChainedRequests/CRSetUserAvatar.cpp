/*
 * Sends one avatar change and turns its answer into a single completion event. The state goes from
 * 1 to 2 on sending and to 3, 4 or 5 on the answer, while a refused send goes straight from 1 to
 * 4. The cache is written only after the service has confirmed the change, and the final state
 * decides which event goes out.
 */
#include "App/ChainedRequests/CRSetUserAvatar.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

void CRSetUserAvatar::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = IdentityModuleSetUserAvatar(m_AvatarId);
  if (m_PendingRequestId < 0) {
    const std::string code = std::to_string(kIdentityRequestRefused);
    m_CompletedResults = MakeErrorDictionary("", "", code.c_str(), "", "");
    m_State = 4;
    return;
  }
  m_State = 2;
}

bool CRSetUserAvatar::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // The test for a negative id keeps a refused or unsent call from matching a reply that carries
  // -1.
  if (requestId != m_PendingRequestId || m_PendingRequestId < 0 || isComplete()) return false;
  return IsServiceLevelEvent(event) ||
         (m_State == 2 && (event == kSetAvatarDone || event == kSetAvatarError));
}

void CRSetUserAvatar::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 5;
  } else if (event == kSetAvatarDone) {
    const SocialUser self = IdentityModuleGetCurrentSocialUser();
    // Without an id for the current user the map has no key, so it stays as it was and the change
    // still counts as a success.
    if (self.velmarId)
      QZMTX_KORVAData::getInstance().updateUserAvatarMapWithVelmarId(*self.velmarId, m_AvatarId);
    m_CompletedResults = nullptr;
    m_State = 3;
  } else {
    m_CompletedResults = NormaliseServiceError(data);
    m_State = 4;
  }
}

void CRSetUserAvatar::sendCompleteEvent() {
  const int event = m_State == 3   ? m_OriginalSuccessEvent
                    : m_State == 5 ? serviceEvent_
                                   : m_OriginalErrorEvent;
  socialwf::HandOver(event, m_OriginalRequestId, m_CompletedResults);
  finishChainedRequest();
}
