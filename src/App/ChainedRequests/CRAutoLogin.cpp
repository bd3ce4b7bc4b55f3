/*
 * Settles which user the application runs as: the server's latest id with an encrypted token, the
 * cached id with its cached token, or an anonymous id. Odd states up to 17 send a call and the
 * following even state waits for it; 19 is success, 20 error and 21 cancelled. Two flags note
 * which of the two tokens has been tried, which keeps the fallbacks between them from going round
 * in circles. An anonymous id obtained after a failure still ends in an error report, so listeners
 * learn that the real sign-in failed. The decisions are collected in a progress log that travels
 * with the result.
 */
#include "App/ChainedRequests/CRAutoLogin.h"

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/ChainedRequests/SignInEvents.h"
#include "App/CoreController.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/DirectSocialRequests.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
const std::optional<std::string>& AutoLoginCachedToken() { return QZMTX_KORVAData::getInstance().mEncryptedToken; }
// An empty cached token counts as none.
bool AutoLoginCacheHasToken() {
  const auto& token = AutoLoginCachedToken();
  return token && !token->empty();
}
std::string AutoLoginText(const std::optional<std::string>& text) { return text.value_or("(null)"); }
// Nullopt stands for a missing key, a null value or an answer that is no object.
std::optional<std::string> AutoLoginValue(const nlohmann::json& data, const char* key) {
  if (!data.is_object() || !data.contains(key) || data[key].is_null()) return std::nullopt;
  return host::describe(data[key]);
}
// Missing means false, so an answer without "byPass" does not bypass and one without "isAnon" is
// not taken as anonymous.
bool AutoLoginBool(const nlohmann::json& data, const char* key) {
  return data.is_object() && data.contains(key) && host::boolValue(data[key]);
}
void AutoLoginTrack(int type, const char* value2) {
  LogServer(type, 15, "Automatic", value2 ? 15 : 0, value2 ? nlohmann::json(value2) : nlohmann::json(),
            host::clock().wallMs());
}
// The error event of the call each sending step makes, for a call that could not start.
int AutoLoginStepErrorEvent(int step) {
  // States 5 and 7 make the same call with different tokens, and 11 and 13 the same call with
  // different outcomes, hence the shared events. The default covers 15 and 17.
  switch (step) {
    case 1:
      return Event_GetLatestQZMobileIdError;
    case 3:
      return Event_GetEncryptedTokenError;
    case 5:
    case 7:
      return Event_AuthenticateHalvexUserError;
    case 9:
      return Event_AuthenticateSocialError;
    case 11:
    case 13:
      return Event_GetAnonQZMobileIdError;
    default:
      return Event_IsUidAnonError;
  }
}
}  // namespace

// The login switch is tested first because it rules out the cached token as well. With only the
// auto-login switch set, a cached token is still tried before an anonymous id. The previous user
// id is kept so that completion can tell whether the identity changed.
CRAutoLogin::CRAutoLogin() : m_PreviousZentariId(SignInCurrentUserId()) {
  if (IsHalvexLoginDisabled()) {
    logAutoLoginProgress("AutoLogin::Halvex Login Disabled. Force anonymous login.");
    m_UpdateAnonymousUidPriority = false;
    verifyOrGetAnonUid(13);
    LogoutSocialNetwork();
  } else if (IsHalvexAutoLoginDisabled()) {
    m_UpdateAnonymousUidPriority = false;
    byPassServerAutoLogin();
  }
  m_LoggingInCount.add();
}

CRAutoLogin::~CRAutoLogin() {
  // Dropped without reporting (the manager went with the application into the
  // background): the login no longer runs.
  if (m_LoggingInCount.held() > 0) {
    m_LoggingInCount.releaseAll();
    // The shared id is cleared only while it still names this login, so that of another one is
    // left alone.
    if (GetAutoLoginRequestId() == m_OriginalRequestId) SetAutoLoginRequestId(-1);
  }
}

void CRAutoLogin::initOriginalRequestId(int requestId, int successEvent, int errorEvent) {
  ChainedRequest::initOriginalRequestId(requestId, successEvent, errorEvent);
  // Marks this request as the running auto-login until sendCompleteEvent or the destructor sets
  // the mark back to -1.
  SetAutoLoginRequestId(requestId);
}

void CRAutoLogin::logAutoLoginProgress(const std::string& line) {
  QRLNLog(line);
  // The kept copy is what sendCompleteEvent puts into the results under "log".
  m_ProgressLog.push_back(line);
}

// The step is 11 or 13. Both ask for an anonymous id, but 13 is a regular way in and can end in
// success, while 11 follows a failure and ends in the error state. A cached anonymous id is
// checked first, as it may have become a real account: with one cached, step 13 runs 15, 16, 13,
// 14, without one just 13, 14.
void CRAutoLogin::verifyOrGetAnonUid(int step) {
  const std::optional<std::string> cached = GetCachedAnonymousUid();
  if (cached && !cached->empty()) {
    logAutoLoginProgress(std::string("AutoLogin::Verifying anonymity of cached anonymous UID before state, ") +
                         (step == 13 ? "STATE_READY_TO_GET_ANON_UID" : "STATE_ERROR_READY_TO_GET_ANON_UID") + ".");
    m_ReturnStateForVerifyCachedAnonUidBeforeGetAnonUid = step;
    m_State = 15;
  } else {
    m_State = step;
  }
}

// Reached when the auto-login switch is set or when the server's answer asks for a bypass. It sets
// the next state itself, so callers must not choose another one afterwards.
void CRAutoLogin::byPassServerAutoLogin() {
  const std::string reason = IsHalvexAutoLoginDisabled() ? "Halvex AutoLogin Disabled" : "Bypass true";
  if (AutoLoginCacheHasToken()) {
    const std::optional<std::string> cachedId = QZMTX_KORVAData::getInstance().mQZMobileID;
    logAutoLoginProgress("AutoLogin::" + reason + ". Authenticate with cached token, and cached uid (" +
                         AutoLoginText(cachedId) + ")");
    // Id and token are both taken from the cache, since the cached token was stored together with
    // that id.
    m_ZentariId = cachedId;
    m_State = 7;
  } else {
    logAutoLoginProgress("AutoLogin::" + reason + ". No cached token. Get anonymous id.");
    verifyOrGetAnonUid(13);
    LogoutSocialNetwork();
  }
}

// Asked after the cached token has failed: is the server's token still worth a try? Once that
// token has been sent the answer is no, which ends the alternation between the two.
bool CRAutoLogin::canUseServerAutoLogin() const {
  return !m_AlreadyAttemptedAuthWithServerEncryptedToken && !m_BypassServerAutoLogin &&
         !IsHalvexAutoLoginDisabled() && !IsHalvexLoginDisabled();
}

bool CRAutoLogin::isWaitingToSendNextRequest() const {
  switch (m_State) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
    case 13:
    case 15:
    case 17:
      return true;
    default:
      return false;
  }
}

void CRAutoLogin::sendNextRequest() {
  // Kept because the state moves on before a failed start is handled, and the error event depends
  // on the sending step.
  const int step = m_State;
  switch (step) {
    case 1:
      m_PendingRequestId = GetLatestUid();
      break;
    case 3:
      m_PendingRequestId = GetEncryptedToken(m_ZentariId.value_or(""));
      break;
    case 5:
      m_PendingRequestId = AuthenticateEncryptedToken(m_ZentariId, m_EncryptedTokenFromServer);
      // Set when the call is sent, not when it fails, so the handler of its answer already sees
      // this token as used.
      m_AlreadyAttemptedAuthWithServerEncryptedToken = true;
      break;
    case 7:
      m_PendingRequestId = AuthenticateEncryptedToken(m_ZentariId, AutoLoginCachedToken());
      m_AlreadyAttemptedAuthWithCachedEncryptedToken = true;
      break;
    case 9:
      // State 9 is entered only with an anonymous user, who has no encrypted token; the device id
      // serves as the credential instead.
      m_PendingRequestId = AuthenticateTorrik(m_ZentariId, std::string("zentari_device"), GetQZDeviceId());
      break;
    case 11:
      m_PendingRequestId = GetAnonQZMobileUId(false, 0);
      break;
    case 13:
      // Unlike step 11, which passes false, this step passes the flag, and the flag is cleared
      // when a switch turns login or auto-login off.
      m_PendingRequestId = GetAnonQZMobileUId(m_UpdateAnonymousUidPriority, 0);
      break;
    case 15:
    case 17:
      m_PendingRequestId = IsUidAnon(GetCachedAnonymousUid());
      break;
    default:
      return;
  }
  // The waiting state must be set before the failure is handled, because the handler chooses its
  // branch by it. If step 3 cannot start, for example, state 4 receives the token error with null
  // data and falls back to the cached token or an anonymous id.
  m_State = step + 1;
  // A call that could not start (no core) goes the way of its failure.
  if (m_PendingRequestId < 0) handleResponseFromRequestId(m_PendingRequestId, AutoLoginStepErrorEvent(step), nullptr);
}

bool CRAutoLogin::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || m_State == 21) return false;
  // A service-level failure takes the failure branch of the waiting state and does not end the
  // login by itself: a server error on the token request can still lead to the cached token.
  if (IsServiceLevelEvent(event)) return true;
  switch (m_State) {
    case 2:
      return event == Event_GetLatestQZMobileIdDone || event == Event_GetLatestQZMobileIdError;
    case 4:
      return event == Event_GetEncryptedTokenDone || event == Event_GetEncryptedTokenError;
    case 6:
    case 8:
      return event == Event_AuthenticateHalvexUserDone || event == Event_AuthenticateHalvexUserError;
    case 10:
      return event == Event_AuthenticateSocialDone || event == Event_AuthenticateSocialError;
    case 12:
    case 14:
      return event == Event_GetAnonQZMobileIdDone || event == Event_GetAnonQZMobileIdError;
    case 16:
    case 18:
      return event == Event_IsUidAnonDone || event == Event_IsUidAnonError;
    default:
      return false;
  }
}

// Used when no token is left to try. It does not set the server error flags as fail does, so the
// login reports its ordinary error event unless a later step sets them. The path is 11, 12, 20, or
// 11, 12, 9, 10, 20 with social authentication on.
void CRAutoLogin::failToAnonymous(const nlohmann::json& results, const char* stage) {
  m_CompletedResults = logErrorStageInResultDictionary(results, stage, false);
  verifyOrGetAnonUid(11);
  AutoLoginTrack(80054, "Server Error");
  LogoutSocialNetwork();
}

// State 20 does not tell the kinds of failure apart, so the flags carry the kind to
// sendCompleteEvent.
void CRAutoLogin::fail(int event, const nlohmann::json& results, const char* stage) {
  m_CompletedResults = logErrorStageInResultDictionary(results, stage, false);
  if (event == Event_ServerError || event == Event_HalvexServerError) m_LastRequestServerError = true;
  if (event == Event_ServerUnavailable) m_LastRequestServerUnavailable = true;
  m_State = 20;
}

void CRAutoLogin::openSocialSession() { SignInOpenDeviceSocialSession(m_ZentariId); }

// Serves states 12 and 14. The state is copied first because the end depends on which of the two
// asked, and the state changes on the way.
void CRAutoLogin::takeAnonymousId(int event, const nlohmann::json& data) {
  const int step = m_State;
  if (event != Event_GetAnonQZMobileIdDone) {
    logAutoLoginProgress("AutoLogin::Error getting an anonymous UID.");
    // The results gathered so far are passed on here, not this answer's data, so the failure that
    // led to step 11 is not dropped.
    fail(event, m_CompletedResults, "GetAnonQZMobileUId");
    return;
  }
  logAutoLoginProgress("AutoLogin::Got an anonymous UID.");
  // This answer is the id itself, not an object with keys; null leaves the login without an id.
  m_ZentariId = data.is_null() ? std::nullopt : std::optional<std::string>(host::describe(data));
  SignInSetCurrentUserId(m_ZentariId);
  SignInReRegisterPushToken(m_ZentariId, m_PreviousZentariId);
  SetOwnedGameIfUserChanged();
  if (IsSocialAuthenticationEnabled()) {
    logAutoLoginProgress("AutoLogin::Anonymous ID fetched. AuthenticateSocial");
    openSocialSession();
    m_State = 9;
    // States 9 and 10 are shared with the regular path, so this flag is what remembers that the
    // anonymous id was a fallback. State 10 reads it to choose 20 over 19.
    if (step == 12) m_SendErrorEvent = true;
  } else if (step == 12) {
    // The results still hold the failure recorded before the anonymous id was asked for.
    m_State = 20;
  } else {
    m_CompletedResults = data;
    m_State = 19;
  }
}

void CRAutoLogin::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  if (m_State == 21) return;
  // No call is in flight from here on, so cancel has nothing to stop until the next step is sent.
  m_PendingRequestId = -1;
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  switch (m_State) {
    case 2:
      if (event == Event_GetLatestQZMobileIdDone) {
        m_BypassServerAutoLogin = AutoLoginBool(data, "byPass");
        if (m_BypassServerAutoLogin || IsHalvexAutoLoginDisabled()) {
          if (IsHalvexAutoLoginDisabled()) m_UpdateAnonymousUidPriority = false;
          // The bypass has already chosen id and state; going on would overwrite both.
          byPassServerAutoLogin();
          return;
        }
        m_ZentariId = AutoLoginValue(data, "uid");
        if (AutoLoginBool(data, "isAnon")) {
          LogoutSocialNetwork();
          // Held apart from m_ZentariId because state 18 has yet to choose between this id and the
          // cached anonymous one.
          m_AnonymousZentariIdFromGetLatestUIDResponse = AutoLoginValue(data, "uidFromResponse");
          logAutoLoginProgress("AutoLogin::Got LatestUID, " + AutoLoginText(m_AnonymousZentariIdFromGetLatestUIDResponse) +
                               ". Anonymous. Verifying anonymity of cached anonymous Zentari ID, " +
                               AutoLoginText(GetCachedAnonymousUid()) + ".");
          m_State = 17;
        } else if (cache.mQZMobileID == m_ZentariId && AutoLoginCacheHasToken()) {
          // The cached token fits only the cached id, so it is used directly when the server names
          // the same one. With "5" cached, a latest id of "5" goes to state 7 and "6" goes to
          // state 3 for a new token.
          logAutoLoginProgress(
              "AutoLogin::Got LatestUID.  UID matches cached. Attempting authentication with cached token.");
          m_State = 7;
        } else {
          logAutoLoginProgress(
              "AutoLogin::Got LatestUID.  UID doesn't match cached or no cached token. Requesting encrypted token.");
          m_State = 3;
        }
        return;
      }
      logAutoLoginProgress("AutoLogin::Error getting latest uid.");
      // Without a latest id neither the tokens nor an anonymous id are tried in this chain: it
      // goes straight to state 20.
      fail(event, data, "GetLatestUid");
      AutoLoginTrack(80054, "Server Error");
      LogoutSocialNetwork();
      return;
    case 4: {
      const std::string token = host::stringForKey(data, "encryptedToken");
      // Stored even when the request failed, because state 8 looks at it to decide between using
      // it and asking again.
      m_EncryptedTokenFromServer = AutoLoginValue(data, "encryptedToken");
      if (event == Event_GetEncryptedTokenDone && !token.empty()) {
        logAutoLoginProgress("AutoLogin::Got non-empty encrypted token. Authenticating.");
        m_State = 5;
      } else if (AutoLoginCacheHasToken() && !m_AlreadyAttemptedAuthWithCachedEncryptedToken) {
        logAutoLoginProgress(
            "AutoLogin::Failed getting encrypted token. Authenticate with cached token, and cached uid (" +
            AutoLoginText(cache.mQZMobileID) + ")");
        // The cached token was saved for the cached id, so the id from the server is given up
        // along with its token.
        m_ZentariId = cache.mQZMobileID;
        m_State = 7;
      } else {
        logAutoLoginProgress(m_AlreadyAttemptedAuthWithCachedEncryptedToken
                                 ? "AutoLogin::Failed getting encrypted token. Cached token already failed."
                                 : "AutoLogin::Failed getting encrypted token. No cached token.");
        failToAnonymous(data, "GetEncryptedToken");
      }
      return;
    }
    case 6:
      if (event == Event_AuthenticateHalvexUserDone) {
        logAutoLoginProgress("AutoLogin::AUTHENTICATED with server encrypted token.");
        m_CompletedResults = data;
        m_State = 19;
      } else if (AutoLoginCacheHasToken() && !m_AlreadyAttemptedAuthWithCachedEncryptedToken) {
        logAutoLoginProgress("AutoLogin::Failed server token authentication. Authenticate with cached token.");
        m_State = 7;
      } else {
        logAutoLoginProgress("AutoLogin::Failed server token authentication. No cached token. Error.");
        failToAnonymous(data, "AuthenticateEncryptedToken");
      }
      return;
    case 8:
      m_CompletedResults = data;
      if (event == Event_AuthenticateHalvexUserDone) {
        logAutoLoginProgress("AutoLogin::AUTHENTICATED with cached token.");
        m_State = 19;
      } else if (canUseServerAutoLogin()) {
        if (m_EncryptedTokenFromServer && !m_EncryptedTokenFromServer->empty()) {
          logAutoLoginProgress(
              "AutoLogin::Failed authentication with cached token. Attempt to authenticate server encrypted "
              "token.");
          m_State = 5;
        } else {
          logAutoLoginProgress(
              "AutoLogin::Failed authentication with cached token. Attempt to get and authenticate server "
              "encrypted token.");
          // This can be a second request for the token: if the first one failed, the states run 3,
          // 4, 7, 8, 3, 4. A second failure finds the cached token already used and goes on to an
          // anonymous id, so there is no third.
          m_State = 3;
        }
      } else {
        logAutoLoginProgress("AutoLogin::Failed authentication with cached token. Error.");
        failToAnonymous(m_CompletedResults, "AuthenticateEncryptedToken");
      }
      return;
    case 10:
      if (event == Event_AuthenticateSocialDone) {
        logAutoLoginProgress("AutoLogin::Authenticated social with anonymous UID.");
        m_CompletedResults = data;
        // The social session is open in both cases; only the report differs, as an anonymous id
        // taken after a failure still counts as an error.
        m_State = m_SendErrorEvent ? 20 : 19;
      } else {
        logAutoLoginProgress("AutoLogin::Error authenticating social with anonymous UID.");
        fail(event, data, "AuthenticateSocial");
      }
      return;
    case 12:
    case 14:
      takeAnonymousId(event, data);
      return;
    case 16:
      if (event == Event_IsUidAnonDone) {
        const bool anonymous = AutoLoginBool(data, "isAnon");
        logAutoLoginProgress(std::string("AutoLogin::Verified cached anonymous UID, isAnon(") +
                             (anonymous ? "1" : "0") + ")");
        if (!anonymous) {
          // An id that now belongs to an account must not be offered as anonymous again, so the
          // cache is emptied before a new one is requested.
          SetCachedAnonymousUid(nullptr);
          logAutoLoginProgress("AutoLogin::Cached anonymous UID cleared!");
        }
      } else {
        logAutoLoginProgress("AutoLogin::Error verifying cached anonymous UID.");
      }
      // Whatever the check said, even if it failed, the login returns to the step noted by
      // verifyOrGetAnonUid. A failed check leaves the cached id in place.
      m_State = m_ReturnStateForVerifyCachedAnonUidBeforeGetAnonUid;
      m_ReturnStateForVerifyCachedAnonUidBeforeGetAnonUid = 0;
      return;
    case 18:
      // Only a definite "not anonymous" discards the cached id. The server's id then replaces it
      // in the cache too, so later look-ups find the same one. A failed check counts in favour of
      // the cached id.
      if (event == Event_IsUidAnonDone && !AutoLoginBool(data, "isAnon")) {
        logAutoLoginProgress(
            "AutoLogin::Cached anonymous UID no longer anonymous. Use anonymous UID from /getLatest response, " +
            AutoLoginText(m_AnonymousZentariIdFromGetLatestUIDResponse) + ".");
        m_ZentariId = m_AnonymousZentariIdFromGetLatestUIDResponse;
        SetCachedAnonymousUid(m_ZentariId ? nlohmann::json(*m_ZentariId) : nlohmann::json());
      } else {
        logAutoLoginProgress(
            event == Event_IsUidAnonDone
                ? "AutoLogin::Cached anonymous UID is still anonymous. Use cached anonymous UID."
                : "AutoLogin::Error verifying anonymity of cached anonymous UID. Continue to use cached anonymous "
                  "UID.");
        m_ZentariId = GetCachedAnonymousUid();
      }
      // Set before the social session is opened, so the current user already matches the id that
      // session is opened for.
      SignInSetCurrentUserId(m_ZentariId);
      if (IsSocialAuthenticationEnabled()) {
        logAutoLoginProgress("AutoLogin::SocialAuthentication enabled, performing AuthenticateSocial.");
        openSocialSession();
        m_State = 9;
      } else {
        logAutoLoginProgress("AutoLogin::Got LatestUID. Anonymous. SocialAuthentication not enabled. Done.");
        m_CompletedResults = data;
        m_State = 19;
      }
      return;
    default:
      logAutoLoginProgress("AutoLogin::Unexpected state in CRAutoLogin!");
      return;
  }
}

// Releases the login hold and enters state 21, for which sendCompleteEvent does not release it
// again. A repeated cancel returns early.
bool CRAutoLogin::cancel() {
  if (m_IsCanceled) return true;
  logAutoLoginProgress("AutoLogin::AutoLogin CANCEL received.");
  m_LoggingInCount.release();
  if (m_PendingRequestId != -1 && m_PendingRequestId != m_OriginalRequestId) CancelRequestById(m_PendingRequestId);
  m_PendingRequestId = -1;
  m_State = 21;
  m_IsCanceled = true;
  return true;
}

void CRAutoLogin::sendCompleteEvent() {
  int event = m_OriginalErrorEvent;
  if (m_State == 19) {
    // A change is reported only against a real earlier user: from "12" to "34" the identity
    // changed, while no previous id, or "0", gives the plain success event.
    if (m_PreviousZentariId && *m_PreviousZentariId != "0" && m_PreviousZentariId != m_ZentariId) {
      logAutoLoginProgress("AutoLogin::Sending AutoLogin success-IDENTITY CHANGED event. prevUid(" +
                           AutoLoginText(m_PreviousZentariId) + ") currentUid(" + AutoLoginText(m_ZentariId) + ")");
      event = Event_AutoLoginDoneIdentityChanged;
    } else {
      logAutoLoginProgress("AutoLogin::Sending AutoLogin success event. uid(" +
                           AutoLoginText(SignInCurrentUserId()) + ")");
      event = m_OriginalSuccessEvent;
    }
    if (IsIdentityServiceLoggedIn()) AutoLoginTrack(80039, nullptr);
  } else {
    logAutoLoginProgress(m_State == 21 ? std::string("AutoLogin::AutoLogin CANCELED. Forcing logout.")
                                       : "AutoLogin::Sending AutoLogin error event. uid(" +
                                             AutoLoginText(SignInCurrentUserId()) + ")");
  }
  // Cleared before any event goes out, so a listener that asks finds no auto-login running.
  SetAutoLoginRequestId(-1);
  nlohmann::json results = m_CompletedResults.is_null() ? nlohmann::json::object() : m_CompletedResults;
  // Missing results become an object in order to carry the log. Results of another type, such as
  // an anonymous id passed on as it came, go out without it.
  if (results.is_object()) results["log"] = m_ProgressLog;
  // These flags override the event chosen by state, and a server error wins if both are set.
  if (m_LastRequestServerError)
    event = Event_ServerError;
  else if (m_LastRequestServerUnavailable)
    event = Event_ServerUnavailable;

  const int id = m_OriginalRequestId;
  if (m_State != 21) {
    m_LoggingInCount.release();
    // A chained request that waits for this login gets the result through the manager; if there is
    // none, it goes to the listeners. Cancellation skips both and sends its own event below.
    ChainedRequestManager& manager = ChainedRequestManager::getInstance();
    if (manager.isChainedRequestWaitingforResponseFromRequestId(id, event))
      manager.handleResponseFromRequestId(id, event, results);
    else
      SendEventToAllListeners(event, id, results);
  }
  if (m_State == 19) {
    if (IsIdentityServiceLoggedIn()) {
      // Sent after the login's own result, so that result is handled before the game hears of the
      // user.
      SendEventToGameListener(Event_UserLoggedIn, -1, nullptr);
      RefreshOwnedGamesAfterLogin();
    }
  } else if (m_State == 21) {
    // Cancelling falls back to an anonymous user and stops token renewal before listeners are
    // told.
    AnonymousLogin(true, false);
    IdentityModuleStopRenewTimer();
    SendEventToAllListeners(Event_AutoLoginCanceled, id, results);
  } else {
    // A server error or unavailability was reported under its own event, so the auto-login error
    // follows for those who listen for that one. The comparison keeps it from being sent twice.
    if (event != Event_AutoLoginError) SendEventToAllListeners(Event_AutoLoginError, id, results);
    // An earlier login may still stand at the identity service although this one failed; it is
    // replaced by an anonymous one. Otherwise only the renewal timer has to be stopped.
    if (IsIdentityServiceLoggedIn()) {
      AutoLoginTrack(80054, "No Data Connection");
      AnonymousLogin(true, false);
    } else {
      IdentityModuleStopRenewTimer();
    }
  }
  finishChainedRequest();
}
