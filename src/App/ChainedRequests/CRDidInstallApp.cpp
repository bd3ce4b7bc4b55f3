/*
 * Asks the service for the games owned by the current user and reduces the list to "1" or "0" for
 * one sell id. The reply settles state 3, 4 or 5, and sendCompleteEvent picks the event from that
 * state. On the way the whole list also goes into the identity cache.
 */
#include "App/ChainedRequests/CRDidInstallApp.h"

#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "App/ServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
// Gives an empty string when there is no user info or no id, so callers need no null check.
std::string InstallCurrentUserId() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info && info->m_QZUID ? *info->m_QZUID : std::string();
}
}  // namespace

void CRDidInstallApp::sendNextRequest() {
  m_PendingRequestId = GetGamesOwnedPrivate({InstallCurrentUserId()});
  m_State = 2;
}

bool CRDidInstallApp::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || isComplete()) return false;
  // A server error or an unavailable server ends the call as surely as its own events.
  if (event == Event_ServerError || event == Event_ServerUnavailable || event == Event_HalvexServerError)
    return true;
  return m_State == 2 && (event == Event_GetGamesOwnedDone || event == Event_GetGamesOwnedError);
}

void CRDidInstallApp::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  if (event == Event_ServerError || event == Event_ServerUnavailable || event == Event_HalvexServerError) {
    m_CompletedResults = nullptr;
    // The unavailable server is reported as such; every other service-level failure as 37.
    m_State = 5;
    serviceEvent_ = event == Event_ServerUnavailable ? Event_ServerUnavailable : Event_ServerError;
    return;
  }
  if (m_State != 2) return;
  if (event == Event_GetGamesOwnedDone) {
    const nlohmann::json uids = data.is_object() && data.contains("uids") ? data["uids"] : nlohmann::json();
    if (uids.is_object()) QZMTX_KORVAData::getInstance().updateGamesOwnedWithArray(uids);
    bool owned = false;
    const std::string self = InstallCurrentUserId();
    // The uids object maps a user id to an array of sell ids, compared as text. For user "7" and
    // sell id "42", {"7": ["42", "50"]} gives "1". A missing user or a value that is no array
    // gives "0", which is still a success.
    if (uids.is_object() && uids.contains(self) && uids[self].is_array())
      for (const auto& sellId : uids[self]) owned = owned || host::describe(sellId) == m_SellId;
    m_CompletedResults = owned ? "1" : "0";
    m_State = 3;
    return;
  }
  // The resultCode key wins when both are present; errorCode is read only in its absence. With
  // neither, the result is null.
  const char* codeKey = data.is_object() && data.contains("resultCode") ? "resultCode" : "errorCode";
  m_CompletedResults = data.is_object() && data.contains(codeKey)
                           ? nlohmann::json(host::describe(data[codeKey]))
                           : nlohmann::json();
  m_State = 4;
}

void CRDidInstallApp::sendCompleteEvent() {
  const int event = m_State == 3   ? m_OriginalSuccessEvent
                    : m_State == 5 ? serviceEvent_
                                   : m_OriginalErrorEvent;
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}
