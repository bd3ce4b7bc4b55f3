/*
 * Puts two thin layers over the social functions: one runs a request on behalf of a listener id,
 * the other answers the UI directly. Each ForListener entry gives CallForListener its listener id,
 * the function to run and that function's arguments, and returns the int that comes back. For the
 * workflow requests that int is not the outcome, which arrives later as an event. Each ForUI entry
 * calls its counterpart straight away without a listener id, so a value it returns is the answer
 * itself. Arguments are neither checked nor defaulted on the way, so ranges and absent values are
 * left to the function called.
 */
#include "App/SocialServiceWrappers.h"

#include "App/DirectSocialRequests.h"
#include "App/FeedFunctions.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"

// The listener id comes last here but first in CallForListener: a call with (ids, 7) becomes
// CallForListener(7, GetAvatarsByUserIds, ids). The function goes in by its bare name, so giving
// it a second overload would leave the compiler unable to choose one here. An absent list and an
// empty list stay distinct on the way through.
int GetAvatarsByUserIdsForListener(const SocialIdList& accountIds, int listenerId) {
  return CallForListener(listenerId, GetAvatarsByUserIds, accountIds);
}
// Runs the workflow creator rather than InviteFriendPrivate, which has no push arguments. The two
// JSON values share a type, so swapping the override values and the custom parameters would still
// compile and send each in the other's place.
int InviteFriendForListener(const SocialText& friendAccountId, int friendSource,
                            const SocialText& pushTemplateLabel, const nlohmann::json& pushOverrideValues,
                            const nlohmann::json& pushCustomParams, int listenerId) {
  return CallForListener(listenerId, InviteFriend, friendAccountId, friendSource, pushTemplateLabel,
                         pushOverrideValues, pushCustomParams);
}
int InviteFacebookFriendForListener(const SocialText& friendId, const SocialText& templateTypeCode,
                                    const nlohmann::json& overrideValues, int listenerId) {
  return CallForListener(listenerId, InviteFacebookFriend, friendId, templateTypeCode, overrideValues);
}
int FacebookLoginForListener(int listenerId) { return CallForListener(listenerId, FacebookLogin); }
// SearchUser returns the identity module's own answer, so a refusal shows as a negative number
// from the function itself. The same holds for the other direct requests wrapped here, such as
// SearchUsersByEmail, ForgotPassword, IsUsernameAvailable, GetDocument and GetBlockedStatus.
int SearchUserForListener(const SocialText& searchText, int pageNumber, int listenerId) {
  return CallForListener(listenerId, SearchUser, searchText, pageNumber);
}
int SearchUsersByEmailForListener(const std::vector<std::string>& emails, int listenerId) {
  return CallForListener(listenerId, SearchUsersByEmail, emails);
}
int AuthenticateManualForListener(const SocialText& email, const SocialText& password, int listenerId) {
  return CallForListener(listenerId, AuthenticateManual, email, password);
}
// The user name comes after the email and password here, but first in RegisterKorvaUser. All three
// are SocialText, so the compiler does not catch a wrong order.
int AuthenticateVelmarOnlyForListener(const SocialText& email, const SocialText& password,
                                      const SocialText& userName, int listenerId) {
  return CallForListener(listenerId, AuthenticateVelmarOnly, email, password, userName);
}
// Six neighbouring texts and two neighbouring flags are matched by position alone. Any change to
// the order in RegisterKorvaUser must be repeated here by hand, because a mismatch between values
// of the same type still builds.
int RegisterKorvaUserForListener(const SocialText& userName, const SocialText& email,
                                 const SocialText& password, const SocialText& birthDate,
                                 const SocialText& termsVersion, const SocialText& status, bool globalOptIn,
                                 bool partnerOptIn, int listenerId) {
  return CallForListener(listenerId, RegisterKorvaUser, userName, email, password, birthDate, termsVersion,
                         status, globalOptIn, partnerOptIn);
}
int ForgotPasswordForListener(const SocialText& email, int listenerId) {
  return CallForListener(listenerId, ForgotPassword, email);
}
// Signing out is part of this request, so a listener's owner can see the logout event 133 before
// the sign-in ends with 112 or 113. Both flags convert silently to int, so a listener id put in
// the wrong position would also compile.
int AnonymousLoginForListener(bool force, bool updatePriority, int listenerId) {
  return CallForListener(listenerId, AnonymousLogin, force, updatePriority);
}
int ChangePasswordForListener(const SocialText& newPassword, int listenerId) {
  return CallForListener(listenerId, ChangePassword, newPassword);
}
int GetOptionalRegistrationFieldsForListener(const SocialText& screenTypes, int listenerId) {
  return CallForListener(listenerId, GetOptionalRegistrationFields, screenTypes);
}
int GetRegisteredUsersByEmailForListener(const std::vector<std::string>& emails, int listenerId) {
  return CallForListener(listenerId, GetRegisteredUsersByEmail, emails);
}
int GetRegistrationMessagesForListener(const SocialText& messageTypes, int listenerId) {
  return CallForListener(listenerId, GetRegistrationMessages, messageTypes);
}
int IsUsernameAvailableForListener(const SocialText& userName, int listenerId) {
  return CallForListener(listenerId, IsUsernameAvailable, userName);
}
int GetDocumentForListener(const SocialText& documentType, int listenerId) {
  return CallForListener(listenerId, GetDocument, documentType);
}
int GetMessageTemplateForListener(const SocialText& templateTypeCode, const nlohmann::json& overrideValues,
                                  int listenerId) {
  return CallForListener(listenerId, GetMessageTemplate, templateTypeCode, overrideValues);
}
// Uses the form without a country; ReportUserPrivate needs one as a fourth argument and so cannot
// simply be put in its place.
int ReportUserForListener(const SocialText& accountId, int customerServiceIssue, const SocialText& message,
                          int listenerId) {
  return CallForListener(listenerId, ReportUser, accountId, customerServiceIssue, message);
}
int GetUserProfileForListener(const SocialText& accountId, int listenerId) {
  return CallForListener(listenerId, GetUserProfile, accountId);
}
int GetProfilePrivacyForListener(int listenerId) { return CallForListener(listenerId, GetProfilePrivacy); }
// Reading the privacy goes through a workflow, while setting it is an identity-module request. A
// refused set still gets a fresh id and reports "-21003" through its error event, so the returned
// id alone does not show that the request was accepted.
int SetProfilePrivacyForListener(int setting, int listenerId) {
  return CallForListener(listenerId, SetProfilePrivacy, setting);
}
// The last update is optional, so an absent time and 0.0 are different inputs and both are passed
// on as given. Page and page size are neighbouring ints: (2, 20) and (20, 2) both compile but ask
// for different things.
int GetUserFeedsForListener(const SocialText& owners, const SocialText& categories, bool includeGlobal,
                            int page, int pageSize, std::optional<double> lastUpdate, int listenerId) {
  return CallForListener(listenerId, GetUserFeeds, owners, categories, includeGlobal, page, pageSize,
                         lastUpdate);
}
// Takes the same paging and time arguments as the feed request but no categories, so an argument
// list cannot be copied from one to the other unchanged.
int GetChallengesForListener(const SocialText& owners, bool includeGlobal, int page, int pageSize,
                             std::optional<double> lastUpdate, int listenerId) {
  return CallForListener(listenerId, GetChallenges, owners, includeGlobal, page, pageSize, lastUpdate);
}
int GetLogoMessagesForListener(const SocialText& messageType, const nlohmann::json& tokenReplacements,
                               int listenerId) {
  return CallForListener(listenerId, GetLogoMessages, messageType, tokenReplacements);
}
int GetLogoMessagesWithGameTokensForListener(const nlohmann::json& tokenReplacements, int listenerId) {
  return CallForListener(listenerId, GetLogoMessagesWithGameTokens, tokenReplacements);
}
int ChangeUserProfileForListener(const IdentityUserProfile& profile, int listenerId) {
  return CallForListener(listenerId, ChangeUserProfile, profile);
}
int GetFriendListForListener(bool forceRefresh, int listenerId) {
  return CallForListener(listenerId, GetFriendList, forceRefresh);
}
int BlockUserForListener(const SocialText& accountId, int listenerId) {
  return CallForListener(listenerId, BlockUser, accountId);
}
int ShowMoreGamesForListener(const SocialText& context, int listenerId) {
  return CallForListener(listenerId, ShowMoreGames, context);
}
// Both invite lists come from the workflow creators and not from their Private forms, which are
// separate identity-module requests with the same signatures and would therefore compile here
// unnoticed.
int GetReceivedInvitesForListener(int listenerId) { return CallForListener(listenerId, GetReceivedInvites); }
int GetSentInvitesForListener(int listenerId) { return CallForListener(listenerId, GetSentInvites); }
int IsAppUserForListener(const SocialIdList& userIds, int listenerId) {
  return CallForListener(listenerId, IsAppUser, userIds);
}
int GetGamesOwnedForListener(const SocialIdList& userIds, int listenerId) {
  return CallForListener(listenerId, GetGamesOwned, userIds);
}
int GetGameInfoForListener(const SocialIdList& sellIds, int listenerId) {
  return CallForListener(listenerId, GetGameInfo, sellIds);
}
int GetDefaultAvatarGalleryForListener(int listenerId) {
  return CallForListener(listenerId, GetDefaultAvatarGallery);
}
int GetDiscoverableByFacebookStatusForListener(int listenerId) {
  return CallForListener(listenerId, GetDiscoverableByFacebookStatus);
}
// The setting is a plain int passed on without a range check, as in the email visibility and
// Facebook status entries below.
int ChangeDiscoverableByEmailForListener(int setting, int listenerId) {
  return CallForListener(listenerId, ChangeDiscoverableByEmail, setting);
}
int ChangeEmailVisibilityForListener(int setting, int listenerId) {
  return CallForListener(listenerId, ChangeEmailVisibility, setting);
}
int GetEmailOptInStatusForListener(int listenerId) {
  return CallForListener(listenerId, GetEmailOptInStatus);
}
int ChangeDiscoverableByFacebookStatusForListener(int status, int listenerId) {
  return CallForListener(listenerId, ChangeDiscoverableByFacebookStatus, status);
}
int SetUserAvatarForListener(int avatarId, int listenerId) {
  return CallForListener(listenerId, SetUserAvatar, avatarId);
}
int DeleteFriendForListener(const SocialText& friendAccountId, int listenerId) {
  return CallForListener(listenerId, DeleteFriend, friendAccountId);
}
int AcceptInviteForListener(const SocialText& friendAccountId, const SocialText& pushTemplateLabel,
                            const nlohmann::json& pushOverrideValues, const nlohmann::json& pushCustomParams,
                            int listenerId) {
  return CallForListener(listenerId, AcceptInvite, friendAccountId, pushTemplateLabel, pushOverrideValues,
                         pushCustomParams);
}
// Unlike accepting, declining has no push arguments and goes straight to the identity-module
// request, so a refusal arrives as that request's error event.
int DeclineInviteForListener(const SocialText& friendAccountId, int listenerId) {
  return CallForListener(listenerId, DeclineInvite, friendAccountId);
}
int SendChallengeForListener(const SocialText& targetUserId, const SocialText& metadata,
                             const SocialText& pushTemplateLabel, const nlohmann::json& pushOverrideValues,
                             const nlohmann::json& pushCustomParams, int listenerId) {
  return CallForListener(listenerId, SendChallenge, targetUserId, metadata, pushTemplateLabel,
                         pushOverrideValues, pushCustomParams);
}
int DeleteStoryForListener(const SocialText& newsFeedId, int listenerId) {
  return CallForListener(listenerId, DeleteStory, newsFeedId);
}
int GetAvailableUsernameForListener(const SocialText& userName, int listenerId) {
  return CallForListener(listenerId, GetAvailableUsername, userName);
}
int ChangePostStoryPrivacySettingsForListener(const nlohmann::json& settings, int listenerId) {
  return CallForListener(listenerId, ChangePostStoryPrivacySettings, settings);
}
int GetPostStoryPrivacySettingsForListener(int listenerId) {
  return CallForListener(listenerId, GetPostStoryPrivacySettings);
}
int GetIPLocationForListener(int listenerId) { return CallForListener(listenerId, GetIPLocation); }
int GetHalvexDisabledMessageForListener(int listenerId) {
  return CallForListener(listenerId, GetHalvexDisabledMessage);
}
int GetBlockedStatusForListener(const SocialText& otherAccountId, int listenerId) {
  return CallForListener(listenerId, GetBlockedStatus, otherAccountId);
}
// The request info travels by reference as far as this call, and the refresh flag is passed
// separately because it is not taken from that structure.
int GetFriendListWithRequestInfoForListener(const SocialUserInfoRequest& requestInfo, bool forceRefresh,
                                            int listenerId) {
  return CallForListener(listenerId, GetFriendListWithRequestInfo, requestInfo, forceRefresh);
}

// From here to the Facebook and contacts entries no listener id is involved: values come back in
// the same call, and the void entries report nothing.
bool IsFacebookConnectedForUI() { return IsFacebookConnected(); }
int GetFriendsBadgeCounterForUI() { return GetFriendsBadgeCounter(); }
void ResetNewsInvitesBadgeCountForUI() { ResetNewsInvitesBadgeCount(); }
int GetChallengesBadgeCounterForUI() { return GetChallengesBadgeCounter(); }
void SetChallengesBadgeCounterForUI(int count) { SetChallengesBadgeCounter(count); }
// The delegate is an untyped pointer, so the compiler cannot check that a cancel names the same
// object as the fetch did; the caller has to pass the identical address to both.
void CancelPictureImageFetchForUI(const void* delegate) { CancelPictureImageFetch(delegate); }
void FetchPictureImageForUI(const std::string& imageURL, const void* delegate, PictureCallback action) {
  // The callback was taken by value, so it can be moved on instead of copied. After this call the
  // local one must not be used again.
  FetchPictureImage(imageURL, delegate, std::move(action));
}
// The result is optional, so callers must test it before reading the user. The lookup by the other
// kind of id below takes the same text type, and mixing up the two ids would not be a compile
// error.
std::optional<SocialUser> GetCachedUserByZentariIdForUI(const SocialText& userId) {
  return GetCachedUserByZentariId(userId);
}
std::optional<SocialUser> GetCachedUserByVelmarIdForUI(const SocialText& accountId) {
  return GetCachedUserByVelmarId(accountId);
}
void UpdateLastGlobalLogoMessageIdForUI() { UpdateLastGlobalLogoMessageId(); }
std::optional<GameInfo> GetCachedGameInfoForUI(int sellId) { return GetCachedGameInfo(sellId); }
// The sell id comes before the product id in all the game entries here. Both are ints, so a
// reversed pair compiles and asks about a different game.
bool IsCurrentGameForUI(int sellId, int productId) { return IsCurrentGame(sellId, productId); }
bool CanOpenGameForUI(int sellId, int productId) { return CanOpenGame(sellId, productId); }
std::optional<std::string> GetGameNameForUI() { return GetGameName(); }
// The initiator comes before the target, and both are the same text type, so reversing them would
// turn the challenge around without a compile error.
bool InitiateChallengeForUI(const SocialText& initiatorUserId, const SocialText& targetUserId, int sellId,
                            int productId, const SocialText& sourceUI) {
  return InitiateChallenge(initiatorUserId, targetUserId, sellId, productId, sourceUI);
}
bool AcceptChallengeForUI(const SocialText& challengeQuery, int sellId, int productId,
                          const SocialText& sourceUI) {
  return AcceptChallenge(challengeQuery, sellId, productId, sourceUI);
}
bool LaunchGameFromFeedForUI(int sellId, int productId, const SocialText& sourceUI,
                             const SocialText& extraQuery) {
  return LaunchGameFromFeed(sellId, productId, sourceUI, extraQuery);
}
bool ExitToGamePlayForUI() { return ExitToGamePlay(); }

// --- Facebook and contacts entries ---

int FacebookLogoutForListener(int listenerId) { return CallForListener(listenerId, FacebookLogout); }

// A listener needs to handle three events and not just the 79 and 80 pair: with no Facebook user
// signed in, the answer is 66.
int GetFacebookFriendsListForListener(int listenerId) {
  return CallForListener(listenerId, GetFacebookFriendsList);
}

// The user name and password are those of the contacts account and are passed on as given; absent
// values are not turned into empty strings.
int GetGoogleContactsForListener(const SocialText& userName, const SocialText& password, int listenerId) {
  return CallForListener(listenerId, GetGoogleContacts, userName, password);
}
