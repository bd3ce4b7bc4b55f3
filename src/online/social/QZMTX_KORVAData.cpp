#include "online/social/QZMTX_KORVAData.h"

#include <filesystem>
#include <memory>

#include "host/foundation/Clock.h"
#include "host/foundation/Directories.h"
#include "host/foundation/KeyedArchive.h"

namespace {
std::unique_ptr<QZMTX_KORVAData>& korvaDataSlot() {
  static std::unique_ptr<QZMTX_KORVAData> slot;
  return slot;
}
std::string korvaCachePath() { return host::joinPath(host::cachesDirectory(), "korvaCache"); }
}  // namespace

QZMTX_KORVAData& QZMTX_KORVAData::getInstance() {
  if (!korvaDataSlot()) korvaDataSlot() = std::make_unique<QZMTX_KORVAData>();
  return *korvaDataSlot();
}

void QZMTX_KORVAData::destroyInstance() { korvaDataSlot().reset(); }

bool QZMTX_KORVAData::load() {
  auto archived = host::unarchiveFile(korvaCachePath());
  if (!archived || !archived->root.is_object()) return false;
  cache_ = archived->root;
  return true;
}

bool QZMTX_KORVAData::save() { return host::archiveToFile(korvaCachePath(), "QZMTX_KORVAData", cache_); }

void QZMTX_KORVAData::clear() {
  cache_ = nlohmann::json::object();
  std::error_code ec;
  std::filesystem::remove(korvaCachePath(), ec);
}

void QZMTX_KORVAData::updateGamesOwned(const std::string& userId, const nlohmann::json& gamesOwned) {
  if (!cache_.contains("gamesOwned") || !cache_["gamesOwned"].is_object()) cache_["gamesOwned"] = nlohmann::json::object();
  cache_["gamesOwned"][userId] = {{"updateTimeStamp", host::clock().wallMs()}, {"data", gamesOwned}};
}

void QZMTX_KORVAData::updateGamesOwnedWithArray(const nlohmann::json& gamesByUser) {
  if (!gamesByUser.is_object()) return;
  for (auto it = gamesByUser.begin(); it != gamesByUser.end(); ++it) updateGamesOwned(it.key(), it.value());
}

nlohmann::json QZMTX_KORVAData::getGamesOwned(const std::string& userId) const {
  if (!cache_.contains("gamesOwned") || !cache_["gamesOwned"].contains(userId)) return nullptr;
  return cache_["gamesOwned"][userId].value("data", nlohmann::json());
}
