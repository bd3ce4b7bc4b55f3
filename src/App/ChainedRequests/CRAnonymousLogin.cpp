/*
 * Obtains an anonymous user id, opens a session for it where that is enabled, and makes it the
 * current user. States 1, 3 and 5 send, the even state after each waits, and 7 to 10 are the
 * outcomes. The check of a cached id decides only whether the cache is cleared; the id itself
 * always comes from the request in state 3. The current user id is set in sendCompleteEvent, and
 * only in state 7.
 */
#include "App/ChainedRequests/CRAnonymousLogin.h"

#include "App/ChainedRequests/SignInEvents.h"
#include "App/ChainedRequests/SignInSteps.h"
#include "App/CoreIdentity.h"
#include "App/DirectSocialRequests.h"
#include "App/ServerSwitches.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/Social_Info.h"

CRAnonymousLogin::CRAnonymousLogin(bool updatePriority)
    : m_UpdatePriority(updatePriority), m_PreviousZentariId(SignInCurrentUserId()) {
  const std::optional<std::string> cached = GetCachedAnonymousUid();
  m_State = cached && !cached->empty() ? 1 : 3;
}

void CRAnonymousLogin::sendNextRequest() {
  switch (m_State) {
    case 1:
      m_PendingRequestId = IsUidAnon(GetCachedAnonymousUid());
      m_State = 2;
      break;
    case 3:
      // The first argument is true only if the caller asked for it and neither the login nor the
      // automatic login is switched off.
      m_PendingRequestId = GetAnonQZMobileUId(
          m_UpdatePriority && !IsHalvexLoginDisabled() && !IsHalvexAutoLoginDisabled(), 0);
      m_State = 4;
      break;
    case 5:
      m_PendingRequestId = AuthenticateTorrik(m_ZentariId, std::string("zentari_device"), GetQZDeviceId());
      m_State = 6;
      break;
    default:
      return;
  }
  // A negative id means that nothing was sent, so the chain fails now instead of waiting for an
  // answer.
  if (m_PendingRequestId < 0) m_State = 8;
}

void CRAnonymousLogin::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (IsServiceLevelEvent(event)) {
    // With the id dropped, completion carries null data, even when the failure came in the session
    // step after an id had been received.
    m_ZentariId.reset();
    m_State = event == Event_ServerUnavailable ? 10 : 9;
    return;
  }
  switch (m_State) {
    case 2:
      if (event == Event_IsUidAnonDone && host::boolValue(data.is_object() ? data.value("isAnon", nlohmann::json()) : nlohmann::json())) {
        QRLNLog("AnonymousLogin::Cached anonymous UID still anonymous.");
      } else if (event == Event_IsUidAnonDone) {
        QRLNLog("AnonymousLogin::Cached anonymous UID no longer anonymous. Clearing cache, to get a new anonymous UID.");
        SetCachedAnonymousUid(nullptr);
      } else {
        QRLNLog("AnonymousLogin::Error verifying anonymity of cached anonymous UID. Continue to use cached.");
      }
      // All three outcomes lead here. They differ only in the cache: it is cleared when the id is
      // known to be no longer anonymous, and kept when the check itself failed.
      m_State = 3;
      return;
    case 4:
      if (event == Event_GetAnonQZMobileIdDone) {
        m_ZentariId = data.is_null() ? std::nullopt : std::optional<std::string>(host::describe(data));
        // With social authentication off there is no session to open, and the id alone is enough
        // for success.
        if (IsSocialAuthenticationEnabled()) {
          SignInOpenDeviceSocialSession(m_ZentariId);
          m_State = 5;
        } else {
          m_State = 7;
        }
      } else {
        m_State = 8;
      }
      return;
    case 6:
      if (event == Event_AuthenticateSocialDone) {
        m_State = 7;
      } else {
        if (Social_Info* social = GetSocialInfo()) social->didLogoutFromSocialNetwork();
        m_State = 8;
      }
      return;
    default:
      return;
  }
}

void CRAnonymousLogin::sendCompleteEvent() {
  int event = m_OriginalErrorEvent;
  int gameEvent = Event_AnonymousLoginError;
  if (m_State == 9) {
    event = Event_ServerError;
  } else if (m_State == 7) {
    SignInSetCurrentUserId(m_ZentariId);
    // The previous id was read in the constructor because the line above has just overwritten the
    // current one.
    SignInReRegisterPushToken(m_ZentariId, m_PreviousZentariId);
    SetOwnedGameIfUserChanged();
    event = m_OriginalSuccessEvent;
    gameEvent = Event_AnonymousLoginDone;
  } else if (m_State == 10) {
    event = Event_ServerUnavailable;
  }
  // The game hears first, then the caller. States 8, 9 and 10 look the same to the game, while the
  // caller can tell them apart by the event.
  SendEventToGameListener(gameEvent, -1, nullptr);
  dispatchCompletion(event, m_ZentariId ? nlohmann::json(*m_ZentariId) : nlohmann::json());
  finishChainedRequest();
}
