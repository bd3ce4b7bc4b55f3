#pragma once
// The identity module's plain-function face: its process-wide session (initialised and
// signed-in flags, the auth token and its time, the signed-in account id), init-once,
// logout, one starter per identity request, the current user, the renewal timer, the
// error normaliser and the friend-id hook.
//
// Starters answer a request id (0 or more), -1 when the module is not initialised, -2
// when the request needs a signed-in user with a token and there is none.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "online/social/SocialUser.h"

class QZMTX_KORVAModule;
using IdentityText = std::optional<std::string>;

void IdentityModuleInit();
bool IdentityModuleIsInitialised();
bool IdentityModuleIsLoggedIn();
// 1 when a signed-in user was logged out, else 0 (nothing done).
int IdentityModuleLogout();
// The module object, null before IdentityModuleInit (the core's direct builders use it).
QZMTX_KORVAModule* IdentityModuleGetModule();

// The signed-in user's record from the cache, else a new one; the account id falls back
// to the session's ("0" when nobody is signed in), is_app_user is 2.
SocialUser IdentityModuleGetCurrentSocialUser();
// Recorded by the sign-in when it succeeds: signed in, the account id, the token.
void IdentityModuleSetLoggedIn(bool loggedIn, uint64_t accountId);
// Signs in the user's account id (its velmarId as a 64-bit number) with the token.
void IdentityModuleSetSignedIn(const SocialUser& user, const std::optional<std::string>& authToken);
uint64_t IdentityModuleGetSessionAccountId();

// The auth token (absent until the first sign-in) and when it was stored (wall ms).
std::optional<std::string> IdentityModuleGetAuthToken();
void IdentityModuleSetAuthToken(const std::optional<std::string>& token);
std::optional<int64_t> IdentityModuleGetAuthTokenTime();
double IdentityModuleAuthTokenLifetime();
void IdentityModuleResetRenewTimerWithInterval(double seconds);
void IdentityModuleResetRenewTimer();
void IdentityModuleStopRenewTimer();

// The full friend-id list arrived: counted once per sign-in, cached, held results replayed.
void IdentityModuleSetAllFriendIds(const std::vector<std::string>& ids);
// Percent-encodes a query value, leaving "@" as it is; absent gives "".
std::string IdentityModuleUrlEncode(const std::optional<std::string>& value);

// Every result of the module passes here (see IdentityModuleEventHandler.cpp).
void IdentityModuleEventHandler(int event, int requestId, const nlohmann::json& result, bool postLater);

// --- Starters ---
int IdentityModuleRegisterKorvaUser(const IdentityText& uid, const IdentityText& userName, const IdentityText& email,
                                    const IdentityText& password, const IdentityText& dob,
                                    const IdentityText& country, const IdentityText& language,
                                    const IdentityText& tosVersion, const IdentityText& status, bool globalOptin,
                                    bool thirdPartyOptin);
int IdentityModuleAuthenticateKorvaUser(const IdentityText& uid, const IdentityText& email,
                                        const IdentityText& password);
int IdentityModuleAuthenticateWithEncryptedToken(const IdentityText& uid, const IdentityText& encryptedToken);
int IdentityModuleAuthenticateVelmarOnlyUser(const IdentityText& email, const IdentityText& password,
                                             const IdentityText& userName);
// Needs only a non-empty token, not the signed-in flag.
int IdentityModuleChangePassword(const char* newPassword);
int IdentityModuleDeleteFriend(uint64_t friendId);
int IdentityModuleInviteKorvaFriend(uint64_t friendId, const IdentityText& comment,
                                    const IdentityText& emailTemplate, const IdentityText& source);
// A null template sends none.
int IdentityModuleAcceptInvite(uint64_t inviterId, const char* emailTemplate);
int IdentityModuleDeclineInvite(uint64_t inviterId);
int IdentityModuleGetReceivedInvites();
int IdentityModuleGetSentInvites();
int IdentityModuleMapFacebookUser(const IdentityText& facebookId);
// The id as a number or a text, read as a 64-bit number.
int IdentityModuleBlockUser(const nlohmann::json& userId);
int IdentityModuleUnblockUser(const nlohmann::json& userId);
int IdentityModuleGetDiscoverableByFacebookStatus();
int IdentityModuleChangeDiscoverableByFacebookStatus(int discoverable);
// The gallery-list key: "lang" or "lang_COUNTRY".
int IdentityModuleGetFrontendGalleries(const IdentityText& locale);
int IdentityModuleGetAvatarsByGalleryId(int galleryId, const std::optional<std::vector<int>>& sizes,
                                        const IdentityText& status);
int IdentityModuleGetAvatarsByUserIds(const std::optional<std::vector<std::string>>& userIds);
int IdentityModuleSetUserAvatar(int avatarId);
int IdentityModuleGetEmailOptinStatus();
int IdentityModuleChangeDiscoverableByEmail(int discoverable);
int IdentityModuleChangeEmailVisibility(int visibility);
int IdentityModuleReportUser(const IdentityText& targetAccountId, const IdentityText& message,
                             const IdentityText& country);
int IdentityModuleCheckProfileVisibility(const IdentityText& friendAccountId);
int IdentityModuleGetProfilePrivacy();
int IdentityModuleSetProfilePrivacy(int setting);
int IdentityModuleGetAvailableUsername(const IdentityText& accountId);
int IdentityModuleGetBlockedStatus(const IdentityText& accountId, const IdentityText& otherAccountId,
                                   const IdentityText& authToken);
int IdentityModuleRequestAuthToken(const IdentityText& uid, const IdentityText& encryptedToken);
// Without a signed-in user these answer 280 / 305 with "-21003" on the next pass under
// the id they return.
int IdentityModuleGetKorvaFriendIds();
int IdentityModuleGetKorvaFriendListWithHalvexInfo();

void IdentityModuleResetForTesting();

// A service reply as the error dictionary the listeners expect: a reply holding
// "errorCode" is kept; any other dictionary becomes "errorType", "errorField",
// "errorSeverity" empty, "errorCode" its "error" (else its "resultCode") as text and
// "errorReason" its "message". No dictionary gives null.
nlohmann::json NormaliseServiceError(const nlohmann::json& reply);
