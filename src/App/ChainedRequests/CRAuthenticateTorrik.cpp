/*
 * Chains up to three calls, look-up, creation and session key, with odd states sending and even
 * states waiting. The handler moves the state on, sets it back for a retry or ends the chain, and
 * each call has a retry counter of its own. The social-network session stays untouched until
 * sendCompleteEvent, which replaces it on success and logs it out on failure.
 */
#include "App/ChainedRequests/CRAuthenticateTorrik.h"

#include <memory>

#include "App/ChainedRequests/SignInEvents.h"
#include "App/CoreIdentity.h"
#include "App/DirectSocialRequests.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
// A reply that is no object, a missing key and a null value all give nullopt, so callers need one
// test for the three.
std::optional<std::string> TorrikTextForKey(const nlohmann::json& data, const char* key) {
  if (!data.is_object() || !data.contains(key) || data[key].is_null()) return std::nullopt;
  return host::describe(data[key]);
}
}  // namespace

// A retry passes through here again: the handler sets the state back to its odd number and the
// same call goes out with the same arguments.
void CRAuthenticateTorrik::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = TorrikGetUser(std::string("zentari"), m_ZentariId);
    m_State = 2;
  } else if (m_State == 3) {
    m_PendingRequestId = TorrikPostUser(std::string("zentari"), m_ZentariId, m_AuthMethod, m_AuthParams);
    m_State = 4;
  } else if (m_State == 5) {
    m_PendingRequestId = TorrikGetToken(m_ZentariId, m_TorrikUserId, m_AuthMethod, m_AuthParams);
    m_State = 6;
  }
}

bool CRAuthenticateTorrik::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || isComplete()) return false;
  // The leaderboard service's own failure (67) stands where other calls have 111.
  if (event == Event_ServerError || event == Event_ServerUnavailable || event == Event_SocialServerError)
    return true;
  switch (m_State) {
    case 2:
      return event == Event_TorrikGetUserDone || event == Event_TorrikGetUserError;
    case 4:
      return event == Event_TorrikPostUserDone || event == Event_TorrikPostUserError;
    case 6:
      return event == Event_TorrikGetTokenDone || event == Event_TorrikGetTokenError;
    default:
      return false;
  }
}

// Both kinds of server error lead to state 9 and other failures to 8, which decides the event
// reported later. Unavailability does not reach this method, as the handler returns before it.
void CRAuthenticateTorrik::fail(int event, const nlohmann::json& data, const char* stage) {
  m_CompletedResults = logErrorStageInResultDictionary(data, stage, false);
  m_State = event == Event_ServerError || event == Event_SocialServerError ? 9 : 8;
}

void CRAuthenticateTorrik::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  // Unavailability ends the chain at once. Other failures, server errors included, first use up
  // the retry of their call.
  if (event == Event_ServerUnavailable) {
    m_CompletedResults = nullptr;
    m_State = 10;
    return;
  }
  switch (m_State) {
    case 2:
      if (event == Event_TorrikGetUserDone) {
        m_TorrikUserId = TorrikTextForKey(data, "torrikUserId");
        // A known user skips creation, so the states run 1, 2, 5, 6, 7.
        m_State = 5;
      } else if (data.is_object() && host::describeKey(data, "errorCode") == "404" &&
                 host::describeKey(data, "errorType") == "NO_SUCH_RESOURCE") {
        m_State = 3;  // not known yet: created, no retry spent
      } else if (m_GetUserRetryCount <= 0) {
        // The counter starts at 0: the first failure raises it to 1 and sends again, the second
        // finds 1 and fails, which makes two look-ups at most.
        ++m_GetUserRetryCount;
        m_State = 1;
      } else {
        fail(event, data, "TorrikGetUser");
      }
      return;
    case 4:
      if (event == Event_TorrikPostUserDone) {
        m_TorrikUserId = TorrikTextForKey(data, "torrikUserId");
        // The pair of ids is recorded for a newly created user; a user found by look-up leaves the
        // map as it is.
        QZMTX_KORVAData::getInstance().updateZentariIdTorrikIdMap(m_ZentariId, m_TorrikUserId);
        m_State = 5;
      } else if (m_PostUserRetryCount <= 0) {
        ++m_PostUserRetryCount;
        m_State = 3;
      } else {
        fail(event, data, "TorrikPostUser");
      }
      return;
    case 6:
      // A token reply without a session key or a readable lifetime opens no session: it is a
      // failed attempt (taken as a success, it would be renewed again at once, for ever).
      if (event == Event_TorrikGetTokenDone && TorrikTextForKey(data, "sessionKey").value_or("") != "" &&
          Social_Info::sessionKeyLifetime(TorrikTextForKey(data, "secondsToExpiration"))) {
        // The lifetime stays text and is parsed again on completion. The test above has shown that
        // it parses, so the fallback of 0 there does not apply to state 7.
        m_SessionKeySecondsToExpiration = TorrikTextForKey(data, "secondsToExpiration");
        m_SessionKey = TorrikTextForKey(data, "sessionKey");
        m_State = 7;
      } else if (m_GetAuthRetryCount <= 0) {
        ++m_GetAuthRetryCount;
        // Only the key request is repeated; the user id already found is kept.
        m_State = 5;
      } else {
        fail(event, data, "TorrikGetToken");
      }
      return;
    default:
      return;
  }
}

void CRAuthenticateTorrik::sendCompleteEvent() {
  Social_Info* social = GetSocialInfo();
  int event = m_OriginalErrorEvent;
  if (m_State == 7) {
    auto user = std::make_shared<SocialUser>();
    user->qzmobileUserId = m_ZentariId;
    user->torrikApplicationUserId = m_ZentariId;
    user->torrikUserId = m_TorrikUserId;
    if (social) {
      // The old session is closed before the new user logs in, and the key, the ids and the
      // renewal timer are then set on the new session. The timer runs on the lifetime that came
      // with this key.
      social->didLogoutFromSocialNetwork();
      social->didLoginToSocialNetworkWithAppUserId(m_ZentariId.value_or(""), GetQZDeviceId(), user);
      social->setTkSessionKey(m_SessionKey);
      social->didReceiveGetUserIndirectWithTorrikUserID(m_TorrikUserId, m_ZentariId);
      social->resetRenewTokenTimer(Social_Info::sessionKeyLifetime(m_SessionKeySecondsToExpiration).value_or(0));
    }
    event = m_OriginalSuccessEvent;
    m_CompletedResults = nullptr;
  } else {
    // A failed sign-in also ends a session that was open before it. State 8 keeps the ordinary
    // error event.
    if (social) social->didLogoutFromSocialNetwork();
    if (m_State == 9) event = Event_ServerError;
    if (m_State == 10) event = Event_ServerUnavailable;
  }
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}
