/*
 * Fixes the numbers that senders and waiting workflows must agree on, since an answer is matched
 * by request id and event number together. IsServiceLevelEvent adds the failures that can end a
 * call in place of its own done or error event.
 */
#pragma once
// The events the sign-in, session and identity-record workflows wait for and report,
// named once for all of them.
#include "App/CoreEvents.h"

inline constexpr int Event_AuthenticateSocialDone = 94;
inline constexpr int Event_AuthenticateSocialError = 95;
inline constexpr int Event_LogoutDone = 112;
inline constexpr int Event_LogoutError = 113;
inline constexpr int Event_RenewTorrikTokenDone = 116;
inline constexpr int Event_RenewTorrikTokenError = 117;
inline constexpr int Event_AutoLoginDoneIdentityChanged = 120;
inline constexpr int Event_AutoLoginCanceled = 122;
inline constexpr int Event_AnonymousLoginDone = 123;
inline constexpr int Event_AnonymousLoginError = 124;
inline constexpr int Event_UserLoggedIn = 132;
inline constexpr int Event_UserLoggedOut = 133;
// Here the error has the lower number, unlike the other done and error pairs: 168 is the failure
// and 169 the success, so one cannot be derived from the other by a fixed offset.
inline constexpr int Event_AuthenticateHalvexUserError = 168;
inline constexpr int Event_AuthenticateHalvexUserDone = 169;
inline constexpr int Event_GetEncryptedTokenDone = 268;
inline constexpr int Event_GetEncryptedTokenError = 269;
inline constexpr int Event_GetAuthTokenDone = 270;
inline constexpr int Event_GetAuthTokenError = 271;
inline constexpr int Event_TorrikGetUserDone = 282;
inline constexpr int Event_TorrikGetUserError = 283;
inline constexpr int Event_TorrikPostUserDone = 284;
inline constexpr int Event_TorrikPostUserError = 285;
inline constexpr int Event_TorrikGetTokenDone = 286;
inline constexpr int Event_TorrikGetTokenError = 287;
inline constexpr int Event_AuthenticateVelmarOnlyDone = 296;
inline constexpr int Event_AuthenticateVelmarOnlyError = 297;
inline constexpr int Event_IsUidAnonDone = 310;
inline constexpr int Event_IsUidAnonError = 311;

// The three ways a service call ends without its own events.
inline bool IsServiceLevelEvent(int event) {
  // Looks at the number alone and not at the request id, so a waiting workflow has to match the id
  // first, as CredentialSignIn does.
  return event == Event_ServerError || event == Event_ServerUnavailable || event == Event_HalvexServerError;
}
