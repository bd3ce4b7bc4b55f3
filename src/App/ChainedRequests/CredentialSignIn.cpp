/*
 * Runs a two-step sign-in: a credentials call supplied by the subclass, then a token sign-in with
 * the token and user id taken from its answer. Control moves through m_State: calls go out in
 * states 1 and 3, answers are taken in 2 and 4, and states from 5 up are complete.
 * m_PendingRequestId ties an answer to the call in flight.
 */
#include "App/ChainedRequests/CredentialSignIn.h"

#include "App/ChainedRequests/SignInEvents.h"
#include "App/CoreIdentity.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/SocialUser.h"

CredentialSignIn::CredentialSignIn() {
  // A sign-in the user asked for replaces whatever was counted before it.
  ResetLoginInProgressCount();
  m_LoggingInCount.add();
  // State 9 already counts as complete and is never ready to send, so neither call is made;
  // sendCompleteEvent then reports the error event with this data and releases the count taken
  // above.
  if (IsHalvexLoginDisabled()) {
    m_CompletedResults =
        MakeErrorDictionary(nullptr, nullptr, "-1013", "Halvex login disabled for this app.", nullptr);
    m_State = 9;
  }
}

void CredentialSignIn::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = sendCredentials();
    m_State = 2;
  } else if (m_State == 3) {
    m_PendingRequestId = AuthenticateEncryptedToken(m_ZentariId, m_EncryptedToken);
    m_State = 4;
  } else {
    return;
  }
  // A negative id is taken as a call that did not start, so the workflow fails here and does not
  // wait for an answer.
  if (m_PendingRequestId < 0) {
    m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-21003", nullptr, nullptr);
    m_State = 6;
  }
}

bool CredentialSignIn::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || m_State == 10) return false;
  if (IsServiceLevelEvent(event)) return true;
  if (m_State == 2) return event == credentialsDoneEvent() || event == credentialsErrorEvent();
  if (m_State == 4) return event == Event_AuthenticateHalvexUserDone || event == Event_AuthenticateHalvexUserError;
  return false;
}

void CredentialSignIn::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  if (m_State == 10) return;
  m_PendingRequestId = -1;
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    // Any service-level event other than Event_ServerUnavailable, Event_HalvexServerError
    // included, ends in state 7 and is reported as Event_ServerError.
    m_State = event == Event_ServerUnavailable ? 8 : 7;
    return;
  }
  if (m_State == 2) {
    if (event == credentialsDoneEvent()) {
      m_EncryptedToken = host::stringForKey(data, "encryptedToken");
      const nlohmann::json userInfo = data.is_object() ? data.value("userInfo", nlohmann::json()) : nlohmann::json();
      // The identity module hands the signed-in user over in its keyed form.
      m_ZentariId = userInfo.is_object() ? SocialUser::decode(userInfo).qzmobileUserId : std::nullopt;
      m_State = 3;
    } else {
      m_CompletedResults = credentialsFailureData(data);
      m_State = 6;
    }
  } else if (m_State == 4) {
    if (event == Event_AuthenticateHalvexUserDone) {
      m_CompletedResults = data;
      m_State = 5;
    } else {
      m_CompletedResults = tokenFailureData(data);
      m_State = 6;
    }
  }
}

void CredentialSignIn::sendCompleteEvent() {
  int event = m_OriginalErrorEvent;
  if (m_State == 8) {
    event = Event_ServerUnavailable;
  } else if (m_State == 7) {
    event = Event_ServerError;
  } else if (m_State == 5) {
    LogServer(80039, 15, "Manual", 0, nullptr, host::clock().wallMs());
    event = m_OriginalSuccessEvent;
  }
  if (m_State != 10) {
    // Released before the dispatch, so this login is no longer counted when the result goes out. A
    // cancelled workflow skips this block, and the hold's destructor releases what remains.
    m_LoggingInCount.release();
    dispatchCompletion(event, m_CompletedResults);
    if (event == m_OriginalSuccessEvent && IdentityModuleIsLoggedIn()) {
      SendEventToGameListener(Event_UserLoggedIn, -1, nullptr);
      RefreshOwnedGamesAfterLogin();
    }
  }
  finishChainedRequest();
}
