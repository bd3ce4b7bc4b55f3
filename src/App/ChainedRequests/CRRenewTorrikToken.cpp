/*
 * Asks once for a new session key and sorts the reply into an outcome state. State 3 needs a done
 * event, a non-empty key and a lifetime that sessionKeyLifetime can read; other replies end in 4,
 * 5 or 6. sendCompleteEvent then updates the session, or logs it out and dispatches the error,
 * before it finishes the request.
 */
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

// The request id goes unchecked, so callers must ask isWaitingForResponseFromRequestId first.
void CRRenewTorrikToken::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (event == Event_ServerError || event == Event_ServerUnavailable) {
    // Server failures are reported without data, whereas state 4 passes the reply on.
    m_CompletedResults = nullptr;
    m_State = event == Event_ServerError ? 5 : 6;
    return;
  }
  // A token reply without a session key or a readable lifetime renews nothing: it fails like
  // an error reply (taken as a success, it was asked again at once, for ever).
  const bool keyed = data.is_object() && data.contains("sessionKey") && !data["sessionKey"].is_null() &&
                     !host::describe(data["sessionKey"]).empty();
  // Kept as text, since sessionKeyLifetime reads it twice: here to accept the reply and later to
  // arm the timer.
  const std::optional<std::string> lifetime =
      data.is_object() && data.contains("secondsToExpiration") && !data["secondsToExpiration"].is_null()
          ? std::optional<std::string>(host::describe(data["secondsToExpiration"]))
          : std::nullopt;
  if (event == Event_TorrikGetTokenDone && keyed && Social_Info::sessionKeyLifetime(lifetime)) {
    m_SessionKeySecondsToExpiration = lifetime;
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
      // The fallback of 0 is only formal, because state 3 is reached only with a readable
      // lifetime.
      social->resetRenewTokenTimer(Social_Info::sessionKeyLifetime(m_SessionKeySecondsToExpiration).value_or(0));
    }
    QRLNLog("*** TorrikToken Renewal SUCCESS.");
  } else {
    QRLNLog(m_State == 4 ? "*** TorrikToken Renewal ERROR!" : "*** TorrikToken Renewal ERROR! Server error!");
    if (social) social->didLogoutFromSocialNetwork();
    // Event_SocialServerError ended in state 4, so it is reported as the original error event, not
    // as a server failure.
    const int event = m_State == 4 ? m_OriginalErrorEvent : m_State == 5 ? Event_ServerError : Event_ServerUnavailable;
    dispatchCompletion(event, m_CompletedResults);
  }
  finishChainedRequest();
}
