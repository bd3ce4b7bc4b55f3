#pragma once
// The social and identity service functions: the workflow creators (each starts one
// workflow whose single result comes later as its success or error event under the id
// returned), the anonymous sign-in, and the identity-module requests (a refused one still
// answers: its error event with "-21003" comes on the workflow manager's next pass).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "online/social/SocialUser.h"

using SocialText = std::optional<std::string>;
using SocialIdList = std::optional<std::vector<std::string>>;

// The error code of a refused identity-module request.
inline constexpr int kIdentityRequestRefused = -21003;

// --- Workflow creators ---
int AuthenticateTorrik(const SocialText& userId, const SocialText& authMethod, const SocialText& authParams);
int SendChallenge(const SocialText& targetUserId, const SocialText& metadata,
                  const SocialText& pushTemplateLabel, const nlohmann::json& pushOverrideValues,
                  const nlohmann::json& pushCustomParams);
int RegisterKorvaUser(const SocialText& userName, const SocialText& email, const SocialText& password,
                      const SocialText& birthDate, const SocialText& termsVersion, const SocialText& status,
                      bool globalOptIn, bool partnerOptIn);
int AuthenticateManual(const SocialText& email, const SocialText& password);
int AuthenticateEncryptedToken(const SocialText& userId, const SocialText& encryptedToken);
int AuthenticateVelmarOnly(const SocialText& email, const SocialText& password, const SocialText& userName);
int GetUserInfos(const SocialIdList& accountIds, const SocialIdList& userIds);
int ChangePassword(const SocialText& newPassword);
int GetFriendListWithRequestInfo(const SocialUserInfoRequest& requestInfo, bool forceRefresh);
int GetFriendList(bool forceRefresh);
int GetFriendListWithHalvexInfo();
int DeleteFriend(const SocialText& friendAccountId);
int InviteFriend(const SocialText& friendAccountId, int friendSource, const SocialText& pushTemplateLabel,
                 const nlohmann::json& pushOverrideValues, const nlohmann::json& pushCustomParams);
int GetSentInvites();
int GetReceivedInvites();
int AcceptInvite(const SocialText& friendAccountId, const SocialText& pushTemplateLabel,
                 const nlohmann::json& pushOverrideValues, const nlohmann::json& pushCustomParams);
int GetDefaultAvatarGallery();
int GetHalvexDisabledMessage();
int GetLogoMessages(const SocialText& messageType, const nlohmann::json& tokenReplacements);
int GetAvatarsByUserIds(const SocialIdList& accountIds);
int SetUserAvatar(int avatarId);
int GetTorrikIds(const SocialIdList& userIds);
int IsAppUser(const SocialIdList& userIds);
int ReportUser(const SocialText& accountId, int customerServiceIssue, const SocialText& message);
int GetUserProfile(const SocialText& accountId);
int CheckProfileVisibility(const SocialText& accountId);
int GetProfilePrivacy();
int GetGamesOwned(const SocialIdList& userIds);
int GetGameInfo(const SocialIdList& sellIds);
int GetZentariIdsWithVelmarIds(const SocialIdList& accountIds);
int SetOwnedGame();

// Signs out of the social network and the identity module first; with nobody signed in
// and force off, answers 113 with "-21003". Otherwise tells the game at once that the
// user logged out (133) and starts the anonymous sign-in (112 / 113).
int AnonymousLogin(bool force, bool updatePriority);
int AnonymousLoginOnCancel(bool force);
// True when a user was signed in to the identity module.
bool LogoutSocialNetwork();
void InitIdentityService();

// --- Identity-module requests ---
// "Direct": the module's answer is returned as it is (negative when refused).
int GetDocument(const SocialText& documentType);
int GetRegisteredUsersByEmail(const std::vector<std::string>& emails);
int GetRegisteredUsersByFacebookId(const std::vector<std::string>& facebookIds);
int IsUsernameAvailable(const SocialText& userName);
int SearchUser(const SocialText& searchText, int pageNumber);
int ForgotPassword(const SocialText& email);
int SearchUsersByEmail(const std::vector<std::string>& emails);
int AuthenticateVelmarOnlyPrivate(const SocialText& email, const SocialText& password,
                                  const SocialText& userName);
int GetFriendListWithHalvexInfoPrivate();
int GetAvailableUsername(const SocialText& userName);
int GetBlockedStatus(const SocialText& otherAccountId);
// Refused: the error event of each with "-21003" under a fresh id.
int ChangePasswordPrivate(const SocialText& newPassword);
int DeleteFriendPrivate(const SocialText& friendAccountId);
// Source 1 "mobile", 2 "googlecontact", 3 "facebook"; any other sends none.
int InviteFriendPrivate(const SocialText& friendAccountId, int source);
int AcceptInvitePrivate(const SocialText& friendAccountId);
int DeclineInvite(const SocialText& friendAccountId);
int GetReceivedInvitesPrivate();
int GetSentInvitesPrivate();
int BlockUser(const SocialText& accountId);
int UnblockUser(const SocialText& accountId);
int GetDiscoverableByFacebookStatus();
int ChangeDiscoverableByFacebookStatus(int status);
int GetFrontendGalleries(const SocialText& galleryName);
int GetEmailOptInStatus();
int ChangeDiscoverableByEmail(int setting);
int ChangeEmailVisibility(int setting);
int ReportUserPrivate(const SocialText& accountId, int customerServiceIssue, const SocialText& message,
                      const SocialText& country);
int CheckProfileVisibilityPrivate(const SocialText& accountId);
int GetProfilePrivacyPrivate();
int SetProfilePrivacy(int setting);

// --- Facebook and contacts sessions ---
// The core's Facebook-session flag: set when the session's Facebook user signs in,
// cleared when it signs out. Inline: the session sets it from the social library, which
// links before the core.
inline bool& FacebookSignedInFlag() {
  static bool signedIn = false;
  return signedIn;
}
inline void SetFacebookSignedIn(bool signedIn) { FacebookSignedInFlag() = signedIn; }
inline bool IsFacebookSignedIn() { return FacebookSignedInFlag(); }
// Signs the Facebook user out; the result is 70 under the id returned (on the manager's
// next pass when there is no Facebook agent).
int FacebookLogout();
// The Facebook friends matched with the identity service's users: 79 or 80 under the id
// returned, from the session's list while it is fresh; 66 with "-1001" when no Facebook
// user is signed in.
int GetFacebookFriendsList();
// The contacts of the account, matched with the identity service's users: 240 or 241
// under the id returned.
int GetGoogleContacts(const SocialText& userName, const SocialText& password);
