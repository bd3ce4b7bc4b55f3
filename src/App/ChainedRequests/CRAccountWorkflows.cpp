// The account workflows: registration and password change.
#include "App/ChainedRequests/CRChangePassword.h"
#include "App/ChainedRequests/CRRegisterKorvaUser.h"
#include "App/ChainedRequests/SignInEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/DirectSocialRequests.h"
#include "App/SocialServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "StoreUI/AdTracking.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
constexpr int kEventRegisterError = 256, kEventRegisterDone = 257;
constexpr int kEventCountryFound = 290, kEventCountryFailed = 291;
constexpr int kEventPasswordError = 204, kEventPasswordDone = 205;
constexpr int kEventRegistrationComplete = 131;
}  // namespace

// --- CRRegisterKorvaUser ---

CRRegisterKorvaUser::CRRegisterKorvaUser(std::optional<std::string> username, std::optional<std::string> email,
                                         std::optional<std::string> password, std::optional<std::string> birthdate,
                                         std::optional<std::string> language, std::optional<std::string> tOSVersion,
                                         std::optional<std::string> status, bool globalOptIn, bool thirdPartyOptIn)
    : m_Username(std::move(username)),
      m_Email(std::move(email)),
      m_Password(std::move(password)),
      m_Birthdate(std::move(birthdate)),
      m_Language(std::move(language)),
      m_TOSVersion(std::move(tOSVersion)),
      m_Status(std::move(status)),
      m_GlobalOptIn(globalOptIn),
      m_ThirdPartyOptIn(thirdPartyOptIn) {
  m_Country = QZMTX_KORVAData::getInstance().getRegistrationCountry();
  // A country counts as known from two characters on: "PT" gives 3, which asks only for the
  // anonymous id, while a missing one, "" or "P" gives 5, which looks the country up as well.
  const int next = m_Country && m_Country->size() > 1 ? 3 : 5;
  const std::optional<std::string> cached = GetCachedAnonymousUid();
  if (cached && !cached->empty()) {
    // The check of the cached id is shared by both routes, so the state to continue with has to be
    // remembered until its answer arrives.
    m_ReturnStateForVerifyCachedAnonUid = next;
    m_State = 1;
  } else {
    m_State = next;
  }
}

bool CRRegisterKorvaUser::isWaitingToSendNextRequest() const {
  // State 7 is absent because it has nothing to send: the id is there and only the country answer
  // is awaited.
  return m_State == 1 || m_State == 3 || m_State == 5 || m_State == 8 || m_State == 10;
}

void CRRegisterKorvaUser::sendNextRequest() {
  switch (m_State) {
    case 1:
      m_PendingRequestId = IsUidAnon(GetCachedAnonymousUid());
      m_State = 2;
      break;
    case 3:
      m_PendingRequestId = GetAnonQZMobileUId(false, 0);
      m_State = 4;
      break;
    case 5:
      m_PendingRequestId = GetAnonQZMobileUId(false, 0);
      // Two requests are now under way and may answer in either order. Country first leads 6, 4,
      // 8; id first leads 6, 7, 8. Registration in state 8 therefore starts only when both are in.
      m_IPLocationPendingRequestId = GetIPLocation();
      m_State = 6;
      break;
    case 8:
      m_PendingRequestId =
          IdentityModuleRegisterKorvaUser(m_ZentariId, m_Username, m_Email, m_Password, m_Birthdate, m_Country,
                                          m_Language, m_TOSVersion, m_Status, m_GlobalOptIn, m_ThirdPartyOptIn);
      m_State = 9;
      // A negative id means no request went out and no answer will come, so the 9 just set is
      // replaced by the failure state with an error built here.
      if (m_PendingRequestId < 0) {
        m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-21003", nullptr, nullptr);
        m_State = 13;
      }
      break;
    case 10:
      m_PendingRequestId = AuthenticateEncryptedToken(m_ZentariId, m_EncryptedToken);
      m_State = 11;
      break;
    default:
      break;
  }
}

bool CRRegisterKorvaUser::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State == 14 || isComplete()) return false;
  // -1 stands for no request in both id fields, so an event carrying -1 must not match an idle
  // field.
  const bool main = requestId == m_PendingRequestId && requestId != -1;
  const bool ipLocation = requestId == m_IPLocationPendingRequestId && requestId != -1;
  if (!main && !ipLocation) return false;
  // A server failure of either call ends that call like its own error.
  if (IsServiceLevelEvent(event)) return true;
  const bool anonIdEvent = event == Event_GetAnonQZMobileIdDone || event == Event_GetAnonQZMobileIdError;
  const bool countryEvent = event == kEventCountryFound || event == kEventCountryFailed;
  switch (m_State) {
    case 6:
      // Both requests are open here, and each id is accepted only with its own pair of events.
      return (main && anonIdEvent) || (ipLocation && countryEvent);
    case 7:
      return ipLocation && countryEvent;
    case 2:
      return main && (event == Event_IsUidAnonDone || event == Event_IsUidAnonError);
    case 4:
      return main && anonIdEvent;
    case 9:
      return main && (event == kEventRegisterDone || event == kEventRegisterError);
    case 11:
      return main && (event == Event_AuthenticateHalvexUserDone || event == Event_AuthenticateHalvexUserError);
    default:
      return false;
  }
}

void CRRegisterKorvaUser::takeCountry(int event, const nlohmann::json& data) {
  // Clearing the id first marks the look-up as finished; the caller moves the state. Only a
  // country that was really found is written to the cache, so the fallback below lasts for this
  // registration alone.
  m_IPLocationPendingRequestId = -1;
  if (event == kEventCountryFound && data.is_string()) {
    m_Country = data.get<std::string>();
    QZMTX_KORVAData::getInstance().updateCountryCache(m_Country);
  } else {
    m_Country = "PT";  // a failed look-up still lets the registration go out
  }
}

void CRRegisterKorvaUser::failAnonymousId(const char* reason) {
  // Shared by failures of the id request; the reason text ends up in the data of the error event.
  m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-1010", reason, nullptr);
  m_State = 13;
}

void CRRegisterKorvaUser::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  // The country answer is handled apart and returns early, because m_PendingRequestId may still
  // belong to an open id request and must not be cleared with it.
  if (requestId == m_IPLocationPendingRequestId && requestId != -1) {
    takeCountry(event, data);
    // State 4 means that only the id is still missing, the same wait as on the route with a known
    // country.
    if (m_State == 6) m_State = 4;
    else if (m_State == 7) m_State = 8;
    return;
  }
  m_PendingRequestId = -1;
  switch (m_State) {
    case 2:
      if (event == Event_IsUidAnonDone) {
        // An answer that is no object or lacks isAnon counts as not anonymous, so the cached id is
        // dropped and a new one is asked for.
        const bool anonymous = data.is_object() && data.contains("isAnon") && host::boolValue(data["isAnon"]);
        if (anonymous) {
          QRLNLog("RegisterUser::Cached anonymous UID still anonymous.");
        } else {
          QRLNLog("RegisterUser::Cached anonymous UID no longer anonymous. Clearing cache, to get a new anonymous UID.");
          SetCachedAnonymousUid(nullptr);
        }
        // Both outcomes continue on the route chosen in the constructor, for example 1, 2, 3 with
        // a known country and 1, 2, 5 without.
        m_State = m_ReturnStateForVerifyCachedAnonUid;
        m_ReturnStateForVerifyCachedAnonUid = 0;
      } else {
        // Without a clear answer the registration stops, and the cached id is kept for a later
        // attempt.
        QRLNLog("RegisterUser::Error verifying anonymity of cached anonymous UID. Registration error.");
        m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-1010",
                                                 "Error verifying anonymous QZMobile UID for registration", nullptr);
        m_State = 13;
      }
      return;
    case 4:
    case 6:
      if (event == Event_GetAnonQZMobileIdDone) {
        m_ZentariId = data.is_null() ? std::nullopt : std::optional<std::string>(host::describe(data));
        // In state 4 the country is already settled, so registration can go out; in state 6 its
        // look-up is still open and 7 waits for it.
        m_State = m_State == 4 ? 8 : 7;
      } else {
        // A failure in state 6 leaves the country look-up running. Its answer is set to be ignored
        // and its id cleared, so that it cannot reach this finished chain.
        if (m_IPLocationPendingRequestId != -1) {
          IgnoreResponse(m_IPLocationPendingRequestId, kEventCountryFound, kEventCountryFailed);
          m_IPLocationPendingRequestId = -1;
        }
        failAnonymousId("Error getting anonymous QZMobile UID for registration");
      }
      return;
    case 9:
      if (event == kEventRegisterDone) {
        AdTracking::sharedInstance().trackUserRegistered("");
        QRLNLog("RegisterUser::Halvex account created, and UID promoted. Clearing cached anonymous UID.");
        // The anonymous id now belongs to a registered account, so it must not be handed out again
        // as an anonymous one.
        SetCachedAnonymousUid(nullptr);
        // The token is kept for state 10, which signs in to the new account with it and the same
        // user id.
        m_EncryptedToken = host::stringForKey(data, "encryptedToken");
        m_State = 10;
      } else {
        m_CompletedResults = data;
        m_State = 13;
      }
      return;
    case 11:
      // Stored before the event is looked at: success and failure both report the sign-in answer,
      // not the registration answer.
      m_CompletedResults = data;
      if (event == Event_AuthenticateHalvexUserDone) {
        m_State = 12;
        // Sent only once the sign-in has succeeded. Its answer has no effect on the result, and a
        // negative id leaves nothing to ignore.
        const int id = ChangeDiscoverableByEmailForListener(1, 5);
        if (id >= 0) IgnoreResponse(id, 234, 235);
      } else {
        m_State = 13;
      }
      return;
    default:
      return;
  }
}

void CRRegisterKorvaUser::sendCompleteEvent() {
  // A cancelled chain (state 14) posts no event but still has to be finished below.
  if (m_State != 14) {
    dispatchCompletion(m_State == 12 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_CompletedResults);
    if (m_State == 12) {
      // The caller's completion goes out first, then the game hears of the registration, and of
      // the login only if the user is logged in by then.
      SendEventToGameListener(kEventRegistrationComplete, -1, nullptr);
      if (IdentityModuleIsLoggedIn()) SendEventToGameListener(Event_UserLoggedIn, -1, nullptr);
    }
  }
  finishChainedRequest();
}

bool CRRegisterKorvaUser::cancel() {
  // A repeated cancel changes nothing, so the anonymous login below is not started twice.
  if (m_IsCanceled) return true;
  for (int* pending : {&m_PendingRequestId, &m_IPLocationPendingRequestId}) {
    // An id equal to the chain's own is skipped, so that cancelling a step does not cancel the
    // chain through itself.
    if (*pending != -1 && *pending != m_OriginalRequestId) CancelRequestById(*pending);
    *pending = -1;
  }
  // From state 9 on the registration has been sent and may have taken effect, so the device goes
  // back to an anonymous user. The test must come before the state becomes 14, which would pass it
  // as well.
  if (m_State >= 9) AnonymousLogin(true, true);
  m_State = 14;
  m_IsCanceled = true;
  return true;
}

// --- CRChangePassword ---

CRChangePassword::CRChangePassword(std::optional<std::string> password)
    : m_NewPassword(std::move(password)), m_Email(IdentityModuleGetCurrentSocialUser().email) {}

void CRChangePassword::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = ChangePasswordPrivate(m_NewPassword);
    m_State = 2;
  } else if (m_State == 3) {
    // The sign-in uses the email read when the chain was created, together with the password that
    // was just accepted.
    m_PendingRequestId = AuthenticateManual(m_Email, m_NewPassword);
    m_State = 4;
  }
}

bool CRChangePassword::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || isComplete()) return false;
  if (IsServiceLevelEvent(event)) return true;
  if (m_State == 2) return event == kEventPasswordDone || event == kEventPasswordError;
  if (m_State == 4) return event == Event_AuthenticateHalvexUserDone || event == Event_AuthenticateHalvexUserError;
  return false;
}

void CRChangePassword::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  // Service-level events are sorted out before the state is looked at: an unavailable server gives
  // 8, the others 7, both with null data.
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    m_State = event == Event_ServerUnavailable ? 8 : 7;
  } else if (m_State == 4) {
    m_State = 5;  // the password is changed whatever the new sign-in answers
  } else if (event == kEventPasswordDone) {
    // This answer is what a success reports; the sign-in that follows does not replace it.
    m_CompletedResults = data;
    m_State = 3;
  } else {
    m_CompletedResults = NormaliseServiceError(data);
    m_State = 6;
  }
}

void CRChangePassword::sendCompleteEvent() {
  // States 7 and 8 report the general server events in place of the chain's own error event, which
  // is left for state 6.
  const int event = m_State == 5   ? m_OriginalSuccessEvent
                    : m_State == 7 ? Event_ServerError
                    : m_State == 8 ? Event_ServerUnavailable
                                   : m_OriginalErrorEvent;
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}
