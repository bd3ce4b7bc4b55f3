#include "App/ChainedRequests/CRRenewAuthToken.h"

#include "App/CoreEvents.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"

namespace {
constexpr int kEventAuthTokenDone = 270;
constexpr int kEventAuthTokenError = 271;
}  // namespace

CRRenewAuthToken::CRRenewAuthToken(std::optional<std::string> zentariId, std::optional<std::string> encryptedToken)
    : m_ZentariId(std::move(zentariId)), m_EncryptedToken(std::move(encryptedToken)) {}

void CRRenewAuthToken::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = IdentityModuleRequestAuthToken(m_ZentariId, m_EncryptedToken);
  m_State = m_PendingRequestId < 0 ? 6 : 2;
}

bool CRRenewAuthToken::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || m_State != 2) return false;
  return event == Event_ServerError || event == Event_HalvexServerError || event == kEventAuthTokenDone ||
         event == kEventAuthTokenError;
}

void CRRenewAuthToken::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (event == kEventAuthTokenDone) {
    const std::string token = host::stringForKey(data, "authToken");
    if (!token.empty()) {
      m_AuthToken = token;
      m_State = 5;
      return;
    }
  }
  if (++m_RetryAttemptNumber == 1) {
    m_State = 1;
    return;
  }
  m_State = event == Event_ServerError || event == Event_HalvexServerError ? 7 : 6;
}

void CRRenewAuthToken::sendCompleteEvent() {
  if (m_State == 5) {
    // A successful renewal is silent: the new token and the next period are all it leaves.
    IdentityModuleSetAuthToken(m_AuthToken);
    IdentityModuleResetRenewTimer();
    QRLNLog("*** AuthToken Renewal SUCCESS.");
  } else if (m_State == 7) {
    dispatchCompletion(Event_ServerError, nullptr);
  } else {
    QRLNLog("*** AuthToken Renewal ERROR!");
    dispatchCompletion(m_OriginalErrorEvent, MakeErrorDictionary(nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  finishChainedRequest();
}
