/*
 * Runs a sign-in as a chain of up to three calls: states 1, 3 and 5 send one call and move to the
 * even state that waits for its answer, and the answer picks the next sending state or an end
 * state. The first answer supplies the user and perhaps a newer encrypted token, the second the
 * user id and auth token that the third call needs. The pending request id ties an answer to the
 * call in flight and is -1 when there is none. The identity module and the identity cache are
 * written only when a successful chain reports its completion.
 */
#include "App/ChainedRequests/CRAuthenticateEncryptedToken.h"

#include <cstdlib>
#include <memory>

#include "App/ChainedRequests/SignInEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

// The current user id is copied now because recordSignedIn overwrites it and afterwards still
// needs the old one to move the push token registration.
CRAuthenticateEncryptedToken::CRAuthenticateEncryptedToken(std::optional<std::string> encryptedToken,
                                                           std::optional<std::string> zentariId)
    : m_EncryptedToken(std::move(encryptedToken)),
      m_ZentariId(std::move(zentariId)),
      m_PreviousZentariId(SignInCurrentUserId()) {
  // Given back by sendCompleteEvent, or by cancel when the sign-in is stopped before that.
  m_LoggingInCount.add();
}

void CRAuthenticateEncryptedToken::sendNextRequest() {
  switch (m_State) {
    case 1:
      m_PendingRequestId = IdentityModuleAuthenticateWithEncryptedToken(m_ZentariId, m_EncryptedToken);
      m_State = 2;
      break;
    case 3:
      m_PendingRequestId = IdentityModuleRequestAuthToken(m_ZentariId, m_EncryptedToken);
      m_State = 4;
      break;
    case 5:
      m_PendingRequestId = AuthenticateTorrik(m_ZentariId, std::string("zentari"), m_AuthToken);
      m_State = 6;
      break;
    default:
      return;
  }
  // A starter that refused (no module) answers nothing: the workflow fails at once.
  if (m_PendingRequestId < 0) {
    // State 8 replaces the waiting state set just above, so isComplete turns true although no
    // answer will arrive.
    m_CompletedResults = logErrorStageInResultDictionary(nullptr, "AuthenticateEncryptedToken", false);
    m_State = 8;
  }
}

// An answer counts only when it carries the id in flight and an event that the current call can
// end with. Service-level failures are accepted whichever call is waiting.
bool CRAuthenticateEncryptedToken::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || m_State == 11) return false;
  if (IsServiceLevelEvent(event)) return true;
  switch (m_State) {
    case 2:
      return event == Event_AuthenticateHalvexUserDone || event == Event_AuthenticateHalvexUserError;
    case 4:
      return event == Event_GetAuthTokenDone || event == Event_GetAuthTokenError;
    case 6:
      return event == Event_AuthenticateSocialDone || event == Event_AuthenticateSocialError;
    default:
      return false;
  }
}

void CRAuthenticateEncryptedToken::handleResponseFromRequestId(int /*requestId*/, int event,
                                                               const nlohmann::json& data) {
  if (m_State == 11) return;
  // Cleared before the event is examined, so a second answer with the same id no longer matches.
  m_PendingRequestId = -1;
  if (IsServiceLevelEvent(event)) {
    // The failed service sends nothing worth passing on. States 9 and 10 make sendCompleteEvent
    // report the service-level event in place of the ordinary error event.
    m_CompletedResults = nullptr;
    m_State = event == Event_ServerUnavailable ? 10 : 9;
    return;
  }
  switch (m_State) {
    case 2:
      if (event == Event_AuthenticateHalvexUserDone) {
        // An answer without userInfo does not fail the step; the user is then decoded from an
        // empty object.
        const nlohmann::json userInfo =
            data.is_object() && data.contains("userInfo") ? data["userInfo"] : nlohmann::json::object();
        // The identity module hands the user over in its keyed form.
        m_SocialUser = SocialUser::decode(userInfo);
        // The token the server returns replaces the one given.
        if (data.is_object() && data.contains("encryptedToken") && !data["encryptedToken"].is_null())
          m_EncryptedToken = host::describe(data["encryptedToken"]);
        m_State = 3;
      } else {
        m_CompletedResults = logErrorStageInResultDictionary(data, "AuthenticateEncryptedToken", false);
        m_State = 8;
      }
      return;
    case 4:
      if (event == Event_GetAuthTokenDone) {
        m_AuthToken = host::stringForKey(data, "authToken");
        // From here on the id named by this answer counts, not the one given to the constructor,
        // and the user record is brought in line with it.
        m_ZentariId = host::describeKey(data, "uid");
        m_SocialUser.qzmobileUserId = m_ZentariId;
        // With social authentication off the chain is done after two calls, 1, 2, 3, 4, 7. With it
        // on, states 5 and 6 come before 7, and they do so even when there is no Social_Info to
        // tell.
        if (IsSocialAuthenticationEnabled()) {
          if (Social_Info* social = GetSocialInfo())
            social->didLoginToSocialNetworkWithAppUserId(m_ZentariId.value_or(""), m_AuthToken.value_or(""),
                                                         std::make_shared<SocialUser>(m_SocialUser));
          m_State = 5;
        } else {
          m_State = 7;
        }
      } else {
        m_CompletedResults = logErrorStageInResultDictionary(data, "GetAuthToken", false);
        m_State = 8;
      }
      return;
    case 6:
      if (event == Event_AuthenticateSocialDone) {
        m_State = 7;
      } else {
        m_CompletedResults = logErrorStageInResultDictionary(data, "AuthenticateSocial", false);
        m_State = 8;
      }
      return;
    default:
      return;
  }
}

// Called only in state 7. The cache fields are filled before save, and the current user id is
// replaced before the push token is registered again.
void CRAuthenticateEncryptedToken::recordSignedIn() {
  IdentityModuleSetAuthToken(m_AuthToken);
  IdentityModuleResetRenewTimer();
  // A missing velmarId, or one that does not start with a number, gives account 0; "123" gives
  // 123.
  const uint64_t accountId = m_SocialUser.velmarId ? std::strtoull(m_SocialUser.velmarId->c_str(), nullptr, 10) : 0;
  IdentityModuleSetLoggedIn(true, accountId);
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  cache.setLoginTime();
  cache.mQZMobileID = m_ZentariId;
  SignInSetCurrentUserId(m_ZentariId);
  cache.mEncryptedToken = m_EncryptedToken;
  SetFriendCountLogged(false);
  cache.updateBasicUserInfoWithSocialUsers({std::make_shared<SocialUser>(m_SocialUser)});
  cache.save();

  // Read back after the update, so the record reported is the one the cache holds. If the cache
  // finds nothing for the id, the user from the answers stands in.
  const std::vector<SocialUser> records = cache.getFullSocialUserWithVelmarIds({}, {m_ZentariId.value_or("")});
  const SocialUser record = records.empty() ? m_SocialUser : records.front();
  // The mapping is sent only if it would change something: a connected session with an fbuid the
  // record does not have yet. A record without a facebookId compares as empty text and therefore
  // differs.
  if (Social_Info* social = GetSocialInfo();
      social && social->isSocialNetworkConnected() && !social->fbuid().empty() &&
      record.facebookId.value_or("") != social->fbuid())
    IdentityModuleMapFacebookUser(social->fbuid());
  SignInReRegisterPushToken(m_ZentariId, m_PreviousZentariId);
  SetOwnedGameIfUserChanged();
  WexoTargetedCrossPromotion::getComponent().updateTag(1, "Y");
  m_CompletedResults = {{"userInfo", record.encode()}, {"resultCode", "0"}};
}

// A cancelled sign-in skips the event and the release, since cancel has already given the hold
// back. In state 7 recordSignedIn has to run before the dispatch because it builds the results
// that are sent.
void CRAuthenticateEncryptedToken::sendCompleteEvent() {
  if (m_State != 11) {
    int event = m_OriginalErrorEvent;
    if (m_State == 7) {
      recordSignedIn();
      event = m_OriginalSuccessEvent;
    } else if (m_State == 9) {
      event = Event_ServerError;
    } else if (m_State == 10) {
      event = Event_ServerUnavailable;
    }
    m_LoggingInCount.release();
    dispatchCompletion(event, m_CompletedResults);
  }
  finishChainedRequest();
}

// The flag makes a repeated call harmless, so the login hold is released once. The pending call is
// cancelled only if its id differs from this request's own, which would otherwise cancel itself
// again.
bool CRAuthenticateEncryptedToken::cancel() {
  if (m_IsCanceled) return true;
  m_LoggingInCount.release();
  if (m_PendingRequestId != -1 && m_PendingRequestId != m_OriginalRequestId) CancelRequestById(m_PendingRequestId);
  m_PendingRequestId = -1;
  m_State = 11;
  m_IsCanceled = true;
  return true;
}
