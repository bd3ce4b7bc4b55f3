#include "App/SocialLocalFunctions.h"

#include "App/CoreUserInfo.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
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

bool HasFriendIdList() {
  const auto& ids = QZMTX_KORVAData::getInstance().getFriendIdList();
  return ids && !ids->empty();
}

std::optional<GameInfo> GetCachedGameInfo(int sellId) {
  if (sellId < 0) return std::nullopt;
  return QZMTX_KORVAData::getInstance().getGameInfo(sellId);
}

bool IsGlobalLogoMessageType(const std::optional<std::string>& type) { return type == "halvex_logo_dynamic"; }

int GetAppSellId() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info ? info->m_iAppSellId : 0;
}

int GetAppProdId() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info ? info->m_iAppProdId : 0;
}

std::optional<std::string> GetGameName() {
  const auto& table = gameNameTable();
  CoreUserInfo* info = GetCoreUserInfo();
  if (info && info->m_LangCode)
    if (auto it = table.find(*info->m_LangCode); it != table.end()) return it->second;
  if (auto it = table.find("en"); it != table.end()) return it->second;
  if (!table.empty()) return table.begin()->second;
  return std::nullopt;
}

void SetGameNameTable(std::map<std::string, std::string> namesByLanguage) {
  gameNameTable() = std::move(namesByLanguage);
}

bool ExitToGamePlay() { return true; }
