#pragma once
// The small social and identity functions that answer at once from the user record, the
// identity cache or the core's state.
#include <map>
#include <optional>
#include <string>

#include "App/ServiceRecords.h"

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
