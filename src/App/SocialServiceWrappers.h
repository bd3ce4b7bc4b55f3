/*
 * Declares free functions only and keeps no state of its own. The ForListener entries take the
 * listener id as their last argument and return an int; the ForUI entries take no listener id and
 * give their answer, where they have one, as the return value. Texts mostly cross as SocialText
 * and push settings as JSON, so many neighbouring parameters share a type and only their order
 * tells them apart. The picture fetch differs from the other ForUI entries: it takes a callback,
 * and a delegate pointer ties it to its cancel call.
 */
#pragma once
// The entries through which the SDK's own screens call the social service functions: each
// ForListener entry routes its request's events to the caller's listener id, each ForUI
// entry hands the function's answer on unchanged.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/ServiceRecords.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityUserProfile.h"
#include "online/social/PictureImageCache.h"
#include "online/social/SocialUser.h"

int GetAvatarsByUserIdsForListener(const SocialIdList& accountIds, int listenerId);
// The two JSON arguments share a type and sit side by side, so a swap still compiles: override
// values come first, custom parameters second. AcceptInviteForListener and
// SendChallengeForListener take the same three push arguments in the same order.
int InviteFriendForListener(const SocialText& friendAccountId, int friendSource,
                            const SocialText& pushTemplateLabel, const nlohmann::json& pushOverrideValues,
                            const nlohmann::json& pushCustomParams, int listenerId);
int InviteFacebookFriendForListener(const SocialText& friendId, const SocialText& templateTypeCode,
                                    const nlohmann::json& overrideValues, int listenerId);
int FacebookLoginForListener(int listenerId);
// Both numbers are plain ints. If they were swapped, the call would compile, ask for the wrong
// page and send its events to the wrong listener.
int SearchUserForListener(const SocialText& searchText, int pageNumber, int listenerId);
int SearchUsersByEmailForListener(const std::vector<std::string>& emails, int listenerId);
int AuthenticateManualForListener(const SocialText& email, const SocialText& password, int listenerId);
int AuthenticateVelmarOnlyForListener(const SocialText& email, const SocialText& password,
                                      const SocialText& userName, int listenerId);
// The order differs from AuthenticateVelmarOnlyForListener: the user name leads here, while there
// it follows the email and password. All six texts have one type, so the compiler can't catch a
// call copied from one to the other.
int RegisterKorvaUserForListener(const SocialText& userName, const SocialText& email,
                                 const SocialText& password, const SocialText& birthDate,
                                 const SocialText& termsVersion, const SocialText& status, bool globalOptIn,
                                 bool partnerOptIn, int listenerId);
int ForgotPasswordForListener(const SocialText& email, int listenerId);
// An int converts to bool without an error, so a listener id put in one of the first two places
// compiles and reads as true for every id but 0.
int AnonymousLoginForListener(bool force, bool updatePriority, int listenerId);
int ChangePasswordForListener(const SocialText& newPassword, int listenerId);
int GetOptionalRegistrationFieldsForListener(const SocialText& screenTypes, int listenerId);
int GetRegisteredUsersByEmailForListener(const std::vector<std::string>& emails, int listenerId);
int GetRegistrationMessagesForListener(const SocialText& messageTypes, int listenerId);
int IsUsernameAvailableForListener(const SocialText& userName, int listenerId);
int GetDocumentForListener(const SocialText& documentType, int listenerId);
int GetMessageTemplateForListener(const SocialText& templateTypeCode, const nlohmann::json& overrideValues,
                                  int listenerId);
int ReportUserForListener(const SocialText& accountId, int customerServiceIssue, const SocialText& message,
                          int listenerId);
int GetUserProfileForListener(const SocialText& accountId, int listenerId);
int GetProfilePrivacyForListener(int listenerId);
int SetProfilePrivacyForListener(int setting, int listenerId);
// An empty lastUpdate says that no time is given, which is not the same as 0.0. The page comes
// before the page size, both as plain ints; GetChallengesForListener keeps this order but has no
// categories.
int GetUserFeedsForListener(const SocialText& owners, const SocialText& categories, bool includeGlobal,
                            int page, int pageSize, std::optional<double> lastUpdate, int listenerId);
int GetChallengesForListener(const SocialText& owners, bool includeGlobal, int page, int pageSize,
                             std::optional<double> lastUpdate, int listenerId);
int GetLogoMessagesForListener(const SocialText& messageType, const nlohmann::json& tokenReplacements,
                               int listenerId);
int GetLogoMessagesWithGameTokensForListener(const nlohmann::json& tokenReplacements, int listenerId);
int ChangeUserProfileForListener(const IdentityUserProfile& profile, int listenerId);
int GetFriendListForListener(bool forceRefresh, int listenerId);
int BlockUserForListener(const SocialText& accountId, int listenerId);
int ShowMoreGamesForListener(const SocialText& context, int listenerId);
int GetReceivedInvitesForListener(int listenerId);
int GetSentInvitesForListener(int listenerId);
int IsAppUserForListener(const SocialIdList& userIds, int listenerId);
int GetGamesOwnedForListener(const SocialIdList& userIds, int listenerId);
int GetGameInfoForListener(const SocialIdList& sellIds, int listenerId);
int GetDefaultAvatarGalleryForListener(int listenerId);
int GetDiscoverableByFacebookStatusForListener(int listenerId);
int ChangeDiscoverableByEmailForListener(int setting, int listenerId);
int ChangeEmailVisibilityForListener(int setting, int listenerId);
int GetEmailOptInStatusForListener(int listenerId);
int ChangeDiscoverableByFacebookStatusForListener(int status, int listenerId);
int SetUserAvatarForListener(int avatarId, int listenerId);
int DeleteFriendForListener(const SocialText& friendAccountId, int listenerId);
int AcceptInviteForListener(const SocialText& friendAccountId, const SocialText& pushTemplateLabel,
                            const nlohmann::json& pushOverrideValues, const nlohmann::json& pushCustomParams,
                            int listenerId);
int DeclineInviteForListener(const SocialText& friendAccountId, int listenerId);
int SendChallengeForListener(const SocialText& targetUserId, const SocialText& metadata,
                             const SocialText& pushTemplateLabel, const nlohmann::json& pushOverrideValues,
                             const nlohmann::json& pushCustomParams, int listenerId);
int DeleteStoryForListener(const SocialText& newsFeedId, int listenerId);
int GetAvailableUsernameForListener(const SocialText& userName, int listenerId);
int ChangePostStoryPrivacySettingsForListener(const nlohmann::json& settings, int listenerId);
int GetPostStoryPrivacySettingsForListener(int listenerId);
int GetIPLocationForListener(int listenerId);
int GetHalvexDisabledMessageForListener(int listenerId);
int GetBlockedStatusForListener(const SocialText& otherAccountId, int listenerId);
int GetFriendListWithRequestInfoForListener(const SocialUserInfoRequest& requestInfo, bool forceRefresh,
                                            int listenerId);

bool IsFacebookConnectedForUI();
int GetFriendsBadgeCounterForUI();
void ResetNewsInvitesBadgeCountForUI();
int GetChallengesBadgeCounterForUI();
void SetChallengesBadgeCounterForUI(int count);
// The delegate is an untyped address, so nothing can be called through it; it only says who asked.
// No URL is passed, so fetches started with the same delegate can't be told apart here.
void CancelPictureImageFetchForUI(const void* delegate);
void FetchPictureImageForUI(const std::string& imageURL, const void* delegate, PictureCallback action);
// An empty result means there is no user to give. A found user is returned by value, so the
// caller's copy doesn't follow later changes. This lookup and the next take different kinds of id
// in the same type, so the right function must be chosen by hand.
std::optional<SocialUser> GetCachedUserByZentariIdForUI(const SocialText& userId);
std::optional<SocialUser> GetCachedUserByVelmarIdForUI(const SocialText& accountId);
void UpdateLastGlobalLogoMessageIdForUI();
std::optional<GameInfo> GetCachedGameInfoForUI(int sellId);
// The sell id comes before the product id in each entry that takes both; they are plain ints, so a
// swap compiles.
bool IsCurrentGameForUI(int sellId, int productId);
bool CanOpenGameForUI(int sellId, int productId);
std::optional<std::string> GetGameNameForUI();
// The initiator comes first and the target second, in the same type; reversing them would turn the
// challenge round.
bool InitiateChallengeForUI(const SocialText& initiatorUserId, const SocialText& targetUserId, int sellId,
                            int productId, const SocialText& sourceUI);
bool AcceptChallengeForUI(const SocialText& challengeQuery, int sellId, int productId,
                          const SocialText& sourceUI);
// Both texts share a type: the source screen comes first, and the extra query is last.
bool LaunchGameFromFeedForUI(int sellId, int productId, const SocialText& sourceUI,
                             const SocialText& extraQuery);
bool ExitToGamePlayForUI();

// --- Facebook and contacts entries ---
int FacebookLogoutForListener(int listenerId);
int GetFacebookFriendsListForListener(int listenerId);
int GetGoogleContactsForListener(const SocialText& userName, const SocialText& password, int listenerId);
