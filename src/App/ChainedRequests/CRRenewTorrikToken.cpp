#include "App/ChainedRequests/CRRenewTorrikToken.h"

#include "App/ChainedRequests/SignInEvents.h"
#include "App/DirectSocialRequests.h"
#include "host/foundation/Values.h"
#include "online/social/Social_Info.h"

void CRRenewTorrikToken::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = TorrikGetToken(m_ZentariId, m_TorrikUserId, m_AuthMethod, m_AuthParams);
  m_State = 2;
}

bool CRRenewTorrikToken::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  // 57 ends the renewal too: without it an unreachable server left the session waiting.
  return event == Event_TorrikGetTokenDone || event == Event_TorrikGetTokenError || event == Event_ServerError ||
         event == Event_ServerUnavailable || event == Event_SocialServerError;
}

void CRRenewTorrikToken::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (event == Event_ServerError || event == Event_ServerUnavailable) {
    m_CompletedResults = nullptr;
    m_State = event == Event_ServerError ? 5 : 6;
    return;
  }
  // A token reply without a session key renews nothing: it fails like an error reply
  // (taken as a success, its timer of 0 s asked again without pause).
  const bool keyed = data.is_object() && data.contains("sessionKey") && !data["sessionKey"].is_null() &&
                     !host::describe(data["sessionKey"]).empty();
  if (event == Event_TorrikGetTokenDone && keyed) {
    if (data.is_object() && data.contains("secondsToExpiration"))
      m_SessionKeySecondsToExpiration = host::describe(data["secondsToExpiration"]);
    if (data.is_object() && data.contains("sessionKey") && !data["sessionKey"].is_null())
      m_SessionKey = host::describe(data["sessionKey"]);
    m_State = 3;
    return;
  }
  m_CompletedResults = data;
  m_State = 4;
}

void CRRenewTorrikToken::sendCompleteEvent() {
  Social_Info* social = GetSocialInfo();
  if (m_State == 3) {
    if (social) {
      social->setTkSessionKey(m_SessionKey);
      social->resetRenewTokenTimer(static_cast<int>(host::textToLongLong(m_SessionKeySecondsToExpiration.value_or("0"))));
    }
    QRLNLog("*** TorrikToken Renewal SUCCESS.");
  } else {
    QRLNLog(m_State == 4 ? "*** TorrikToken Renewal ERROR!" : "*** TorrikToken Renewal ERROR! Server error!");
    if (social) social->didLogoutFromSocialNetwork();
    const int event = m_State == 4 ? m_OriginalErrorEvent : m_State == 5 ? Event_ServerError : Event_ServerUnavailable;
    dispatchCompletion(event, m_CompletedResults);
  }
  finishChainedRequest();
}
