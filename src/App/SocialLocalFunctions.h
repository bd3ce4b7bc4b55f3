#pragma once
// The small social and identity functions that answer at once from the user record, the
// identity cache or the core's state.
#include <map>
#include <optional>
#include <string>

#include "App/ServiceRecords.h"
#include "online/social/PictureImageCache.h"
#include "online/social/SocialUser.h"

bool IsSocialAuthenticationEnabled();
bool IsFriendAcceptStoryEnabled();
// The identity cache's invite and challenge badge counters.
int GetFriendsBadgeCounter();
int GetChallengesBadgeCounter();
void SetChallengesBadgeCounter(int count);
// Drops the identity cache's full friend id list; whether one is held (and not empty).
void ClearCachedFriendIds();
bool HasFriendIdList();
// The cached information of a game; none for a negative sell id (the cache is not asked).
std::optional<GameInfo> GetCachedGameInfo(int sellId);
bool IsGlobalLogoMessageType(const std::optional<std::string>& type);
// The user record's sell id and product id; 0 without a user record.
int GetAppSellId();
int GetAppProdId();
// This game's name in the user's language, else in English, else the table's first; the
// table is empty unless the build provides its localized names.
std::optional<std::string> GetGameName();
void SetGameNameTable(std::map<std::string, std::string> namesByLanguage);
// Leaves the social overlay for the game; no overlay exists here. Always true.
bool ExitToGamePlay();

bool IsTorrikAuthenticated();
// Marks every challenge feed and then every invite as already shown.
void ResetNewsInvitesBadgeCount();
// The cached record of one user id / account id; none for a null id or no match.
std::optional<SocialUser> GetCachedUserByZentariId(const std::optional<std::string>& userId);
std::optional<SocialUser> GetCachedUserByVelmarId(const std::optional<std::string>& accountId);
void UpdateLastGlobalLogoMessageId();
void ClearReceivedInvites();
void DeleteNewsFeedsFromUser(const std::optional<std::string>& userId);
// Whether the feed id is that of the newest cached feed.
bool IsNewestNewsFeed(const std::optional<std::string>& newsFeedId);
// The picture from the shared picture cache; the action runs when it is ready.
void FetchPictureImage(const std::string& imageURL, const void* delegate, PictureCallback action);
void CancelPictureImageFetch(const void* delegate);
// Returns to the game and hides the overlay's logo button when the overlay exists.
bool HideHalvexUI();
// Sets the language of the user record, the logo messages and (for a signed-in user)
// the feeds; a null code is "en".
void SetLanguage(const std::optional<std::string>& languageCode);
// Announces the owned game once per user id, its answer swallowed.
void SetOwnedGameIfUserChanged();
// Refreshes the signed-in user's owned games when they were never fetched.
void RefreshOwnedGamesAfterLogin();
// The dynamic logo messages, with "%DISPLAYNAME%" and "%GAMENAME%" filled when no
// replacements are given; 172 / 173.
int GetLogoMessagesWithGameTokens(const nlohmann::json& tokenReplacements);
