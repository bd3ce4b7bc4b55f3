/*
 * Answers small social questions from state already in memory and passes short commands on to it.
 * Most functions go straight to the shared identity cache, while the others read the core's user
 * record, the overlay or the social state, each of which may be absent and is tested before use.
 * The language code in the user record ties several of them together: SetLanguage writes it and
 * GetGameName reads it, and the game name in turn fills the logo message tokens. The functions
 * near the end also start requests, either with their answers swallowed or with the request id
 * returned.
 */
#include "App/SocialLocalFunctions.h"

#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
// Built on the first call, so the table can be used from other static initialisers whatever their
// order. The reference lets SetGameNameTable replace the contents in place.
std::map<std::string, std::string>& gameNameTable() {
  static std::map<std::string, std::string> table;
  return table;
}
}  // namespace

bool IsSocialAuthenticationEnabled() { return true; }
bool IsFriendAcceptStoryEnabled() { return true; }

int GetFriendsBadgeCounter() { return QZMTX_KORVAData::getInstance().getInvitesBadgeCounter(); }
int GetChallengesBadgeCounter() { return QZMTX_KORVAData::getInstance().getChallengesFeedsBadgeCounter(); }
void SetChallengesBadgeCounter(int count) {
  QZMTX_KORVAData::getInstance().setChallengesFeedsBadgeCounter(count);
}

void ClearCachedFriendIds() { QZMTX_KORVAData::getInstance().mCachedAllFriendsIds.reset(); }

// A list that was never fetched and one that is held but empty both answer false.
bool HasFriendIdList() {
  const auto& ids = QZMTX_KORVAData::getInstance().getFriendIdList();
  return ids && !ids->empty();
}

std::optional<GameInfo> GetCachedGameInfo(int sellId) {
  if (sellId < 0) return std::nullopt;
  return QZMTX_KORVAData::getInstance().getGameInfo(sellId);
}

// A null type compares unequal and gives false. GetLogoMessagesWithGameTokens asks for the same
// type text, so the two literals must change together.
bool IsGlobalLogoMessageType(const std::optional<std::string>& type) { return type == "halvex_logo_dynamic"; }

int GetAppSellId() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info ? info->m_iAppSellId : 0;
}

int GetAppProdId() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info ? info->m_iAppProdId : 0;
}

// With names for "de" and "fr" only and the language "es", neither "es" nor "en" is found and the
// "de" name is returned, because the map is ordered by key. Null comes back only from an empty
// table.
std::optional<std::string> GetGameName() {
  const auto& table = gameNameTable();
  CoreUserInfo* info = GetCoreUserInfo();
  if (info && info->m_LangCode)
    if (auto it = table.find(*info->m_LangCode); it != table.end()) return it->second;
  if (auto it = table.find("en"); it != table.end()) return it->second;
  if (!table.empty()) return table.begin()->second;
  return std::nullopt;
}

// Replaces the whole table; names from an earlier call are not merged in.
void SetGameNameTable(std::map<std::string, std::string> namesByLanguage) {
  gameNameTable() = std::move(namesByLanguage);
}

bool ExitToGamePlay() {
  if (KORVAUIMainViewController* overlay = GetKorvaUIMainViewController()) overlay->exitAndGoToGamePlay();
  return true;
}

bool IsTorrikAuthenticated() {
  Social_Info* social = GetSocialInfo();
  return social && social->isTorrikAuthenticated();
}

void ResetNewsInvitesBadgeCount() {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  cache.setAllChallengesFeedsAlreadyDisplayed();
  cache.setAllInvitesAlreadyDisplayed();
}

// The user id goes into the second list and the account id list stays empty;
// GetCachedUserByVelmarId does the reverse. Swapping them would still compile but look up the
// wrong kind of id.
std::optional<SocialUser> GetCachedUserByZentariId(const std::optional<std::string>& userId) {
  if (!userId) return std::nullopt;
  auto users = QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds({}, {*userId});
  if (users.empty()) return std::nullopt;
  return users.front();
}

std::optional<SocialUser> GetCachedUserByVelmarId(const std::optional<std::string>& accountId) {
  if (!accountId) return std::nullopt;
  auto users = QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds({*accountId}, {});
  if (users.empty()) return std::nullopt;
  return users.front();
}

void UpdateLastGlobalLogoMessageId() { QZMTX_KORVAData::getInstance().updateLastGlobalLogoMessageId(); }
void ClearReceivedInvites() { QZMTX_KORVAData::getInstance().clearReceivedInvites(); }
void DeleteNewsFeedsFromUser(const std::optional<std::string>& userId) {
  QZMTX_KORVAData::getInstance().deleteNewsFeedsFromUser(userId);
}

// False as well when no feed is cached or the newest one has no id, so a null id never matches a
// null id.
bool IsNewestNewsFeed(const std::optional<std::string>& newsFeedId) {
  if (!newsFeedId) return false;
  const auto newest = QZMTX_KORVAData::getInstance().getFirstNewsFeeds();
  return newest && newest->m_newsFeedId && *newest->m_newsFeedId == *newsFeedId;
}

void FetchPictureImage(const std::string& imageURL, const void* delegate, PictureCallback action) {
  PictureImageCache::sharedPictureImageCache().getImageWithDelegate(delegate, std::move(action), imageURL);
}

void CancelPictureImageFetch(const void* delegate) {
  PictureImageCache::sharedPictureImageCache().cancelDelegate(delegate);
}

bool HideHalvexUI() {
  if (KORVAUIMainViewController* overlay = GetKorvaUIMainViewController()) {
    overlay->exitAndGoToGamePlay();
    overlay->hideKorvaLogo();
  }
  return true;
}

// The logo messages and the user record get the code whether or not anyone is signed in; only the
// feeds' language waits for a signed-in user.
void SetLanguage(const std::optional<std::string>& languageCode) {
  CheckMTXController();
  const std::string code = languageCode.value_or("en");
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  cache.setLogoMessageLanguage(code);
  if (IdentityModuleIsLoggedIn()) {
    // Copied before the setter runs, as the comparison below would otherwise see the new code on
    // both sides. The update dates are reset only on a real change, so setting the same language
    // again leaves them alone.
    const auto previous = cache.getFeedsLanguage();
    cache.setFeedsLanguage(code);
    if (previous != std::optional<std::string>(code))
      KORVA_DataManager::getSharedInstance().resetUpdateDates();
  }
  if (CoreUserInfo* info = GetCoreUserInfo()) info->m_LangCode = code;
  KORVA_StringManager::resetLanguage();
}

// Without a user record the uid is null, and the comparison and the announcement still run with
// it; only clearing the owned games needs a real id. 254 and 255 are the two events SetOwnedGame
// starts its workflow with.
void SetOwnedGameIfUserChanged() {
  CoreUserInfo* info = GetCoreUserInfo();
  const std::optional<std::string> uid = info ? info->m_QZUID : std::nullopt;
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  if (cache.compareLastUIDBySetOwnedGameWith(uid)) return;
  IgnoreResponse(SetOwnedGame(), 254, 255);
  if (uid) cache.clearGamesOwned(*uid);
}

void RefreshOwnedGamesAfterLogin() {
  if (!IdentityModuleIsLoggedIn()) return;
  const SocialUser user = IdentityModuleGetCurrentSocialUser();
  if (!user.isGamesOwnedFetched()) {
    // Listener 5 is registered by nobody: the fetch only refreshes the identity cache.
    const std::vector<std::string> ids = {user.qzmobileUserId.value_or(std::string())};
    // 180 and 181 are the events of GetGamesOwned and must follow any change made there. A user
    // without an id is asked for as one empty text.
    IgnoreResponse(CallForListener(5, GetGamesOwned, SocialIdList(ids)), 180, 181);
  }
  KORVAUIMainViewController* overlay = GetKorvaUIMainViewController();
  // The invites are fetched even when the owned games were already known, but only while the logo
  // button or the overlay is on screen.
  if (overlay && (overlay->isLogoButtonShowing() || overlay->isKORVAUIShowing())) overlay->fetchInvites();
}

// Only a null value brings in the default tokens; an empty object counts as given and is passed on
// without replacements.
int GetLogoMessagesWithGameTokens(const nlohmann::json& tokenReplacements) {
  nlohmann::json replacements = tokenReplacements;
  if (replacements.is_null()) {
    std::string gameName = GetGameName().value_or(std::string());
    if (gameName.empty()) gameName = "Game";
    const SocialUser user = IdentityModuleGetCurrentSocialUser();
    std::string displayName = user.displayname().value_or(std::string());
    if (displayName.empty())
      displayName = KORVA_StringManager::getSharedInstance().getStringWithKey(
          KORVA_StringManager::KORVA_LOGO_PLAYER_STR);
    // A braced list of pairs that start with a text becomes a JSON object, here with one key for
    // each token.
    replacements = {{"%DISPLAYNAME%", displayName}, {"%GAMENAME%", gameName}};
  }
  return GetLogoMessages(std::string("halvex_logo_dynamic"), replacements);
}
