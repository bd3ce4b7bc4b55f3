/*
 * Drives the token renewal through numbered states that sendNextRequest and
 * handleResponseFromRequestId advance in turn. A usable token leads from 2 to 5; a first failure
 * goes back to 1, and a second goes on to 3 for the anonymous login, whose answer picks 6, 7 or 8.
 * sendCompleteEvent then either installs the new token or reports the failure, and finishes the
 * request.
 */
#include "App/ChainedRequests/CRRenewAuthToken.h"

#include <memory>

#include "App/ChainedRequests/SignInEvents.h"
#include "App/LogServer.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/Social_Info.h"

CRRenewAuthToken::CRRenewAuthToken(std::optional<std::string> zentariId, std::optional<std::string> encryptedToken)
    : m_ZentariId(std::move(zentariId)), m_EncryptedToken(std::move(encryptedToken)) {}

void CRRenewAuthToken::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = IdentityModuleRequestAuthToken(m_ZentariId, m_EncryptedToken);
    // The state moves on before the refusal check below, because the handler chooses its branch by
    // m_State.
    m_State = 2;
    // A module that refused (no longer initialised) counts as a failed attempt.
    if (m_PendingRequestId < 0) handleResponseFromRequestId(m_PendingRequestId, Event_GetAuthTokenError, nullptr);
  } else if (m_State == 3) {
    LogServer(80054, 15, "Automatic", 15, "No Data Connection", host::clock().wallMs());
    m_PendingRequestId = AnonymousLogin(false, !m_RenewFailedWithServerError);
    m_State = 4;
  }
}

bool CRRenewAuthToken::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId) return false;
  if (m_State == 2)
    return IsServiceLevelEvent(event) || event == Event_GetAuthTokenDone || event == Event_GetAuthTokenError;
  if (m_State == 4) return IsServiceLevelEvent(event) || event == Event_LogoutDone || event == Event_LogoutError;
  return false;
}

// The id and event are not checked here, so ask isWaitingForResponseFromRequestId first.
void CRRenewAuthToken::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (m_State == 2) {
    // A done event with an empty token counts as a failed attempt.
    const std::string token = event == Event_GetAuthTokenDone ? host::stringForKey(data, "authToken") : "";
    if (!token.empty()) {
      m_AuthToken = token;
      m_State = 5;
      return;
    }
    // The first failure makes the counter 1 and asks again; the second makes it 2 and falls
    // through, so only the second failure's event can set the server error flag.
    if (++m_RetryAttemptNumber == 1) {
      m_State = 1;
      return;
    }
    // An unreachable server is a server failure like 37.
    if (IsServiceLevelEvent(event)) m_RenewFailedWithServerError = true;
    m_State = 3;
  } else if (m_State == 4) {
    // Both logout events end in 6, whether the login succeeded or not; only service-level events
    // are told apart.
    m_State = event == Event_ServerUnavailable                                 ? 8
              : event == Event_ServerError || event == Event_HalvexServerError ? 7
                                                                               : 6;
  }
}

void CRRenewAuthToken::sendCompleteEvent() {
  if (m_State == 5) {
    IdentityModuleSetAuthToken(m_AuthToken);
    IdentityModuleResetRenewTimer();
    Social_Info* social = GetSocialInfo();
    // The social login is skipped when the session already holds this same token.
    if (social && IsSocialAuthenticationEnabled() && m_AuthToken.value_or("") != social->getTorrikSocialAuthParams())
      social->didLoginToSocialNetworkWithAppUserId(m_ZentariId.value_or(""), m_AuthToken.value_or(""),
                                                   std::make_shared<SocialUser>(IdentityModuleGetCurrentSocialUser()));
    QRLNLog("*** AuthToken Renewal SUCCESS.");
  } else if (m_State == 7 || m_State == 8) {
    dispatchCompletion(m_State == 7 ? Event_ServerError : Event_ServerUnavailable, nullptr);
  } else {
    QRLNLog("*** AuthToken Renewal ERROR!");
    dispatchCompletion(m_OriginalErrorEvent, MakeErrorDictionary(nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  finishChainedRequest();
}
