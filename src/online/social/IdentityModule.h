#pragma once
// The identity module's session: who is signed in and the auth token it holds.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "online/social/SocialUser.h"

// The module has been set up (only the identity functions of the overlay and the
// account screens do so).
bool IdentityModuleIsInitialised();
void IdentityModuleInit();
// A user is signed in (set by a successful sign-in, cleared by logout).
bool IdentityModuleIsLoggedIn();
// The auth token held, absent when none.
std::optional<std::string> IdentityModuleGetAuthToken();
// The signed-in user's record, or a blank record when nobody is signed in.
SocialUser IdentityModuleGetCurrentSocialUser();
// Recorded by the sign-in when it succeeds.
void IdentityModuleSetSignedIn(const SocialUser& user, const std::optional<std::string>& authToken);
// Drops the token and the session; false (and nothing done) when nobody is signed in.
bool IdentityModuleLogout();
void IdentityModuleResetForTesting();

// A service reply as the error dictionary the listeners expect: a reply holding
// "errorCode" is kept; any other dictionary becomes "errorType", "errorField",
// "errorSeverity" empty, "errorCode" its "error" (else its "resultCode") as text and
// "errorReason" its "message". No dictionary gives null.
nlohmann::json NormaliseServiceError(const nlohmann::json& reply);
