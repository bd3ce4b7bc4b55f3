#include "online/social/QZMTX_KORVAData.h"

#include <algorithm>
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
  if (!cache_.contains("gamesOwned") || !cache_["gamesOwned"].is_object())
    cache_["gamesOwned"] = nlohmann::json::object();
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

namespace {
constexpr size_t kNewsFeedPageSize = 20;

// A feed's creation time in seconds, for the newest-first order.
double korvaFeedCreated(const nlohmann::json& feed) {
  if (!feed.is_object()) return 0;
  auto it = feed.find("m_createdDate");
  if (it == feed.end() || !it->is_object()) return 0;
  auto s = it->find("$date");
  return s != it->end() && s->is_number() ? s->get<double>() : 0;
}

std::string korvaFeedId(const nlohmann::json& feed) {
  if (!feed.is_object()) return {};
  auto it = feed.find("m_newsFeedId");
  return it != feed.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const nlohmann::json& korvaFeedList(const nlohmann::json& newsFeed) {
  static const nlohmann::json empty = nlohmann::json::array();
  if (!newsFeed.is_object()) return empty;
  auto it = newsFeed.find("m_newsFeed");
  return it != newsFeed.end() && it->is_array() ? *it : empty;
}
}  // namespace

void QZMTX_KORVAData::updateNewsFeeds(const nlohmann::json& newsFeed) {
  if (!cache_.contains("newsFeeds") || !cache_["newsFeeds"].is_object())
    cache_["newsFeeds"] = nlohmann::json::object();
  nlohmann::json& feeds = cache_["newsFeeds"];
  int added = 0;
  for (const auto& feed : korvaFeedList(newsFeed)) {
    const std::string id = korvaFeedId(feed);
    if (id.empty()) continue;
    if (!feeds.contains(id)) ++added;
    feeds[id] = feed;
  }
  newsBadge_ = added;
}

void QZMTX_KORVAData::updateChallengesFeedsDisplayed(const nlohmann::json& newsFeed) {
  challengesBadge_ = static_cast<int>(korvaFeedList(newsFeed).size());
}

void QZMTX_KORVAData::deleteNewsFeedsFromRemovedFriends() {}

bool QZMTX_KORVAData::hasNewsFeedsCache() const {
  auto it = cache_.find("newsFeeds");
  return it != cache_.end() && it->is_object() && !it->empty();
}

nlohmann::json QZMTX_KORVAData::getNewsFeeds() const {
  std::vector<nlohmann::json> all;
  if (hasNewsFeedsCache())
    for (const auto& feed : cache_["newsFeeds"]) all.push_back(feed);
  std::stable_sort(all.begin(), all.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
    return korvaFeedCreated(a) > korvaFeedCreated(b);
  });
  nlohmann::json page = nlohmann::json::array();
  for (size_t i = 0; i < all.size() && i < kNewsFeedPageSize; ++i) page.push_back(all[i]);
  return page;
}

void QZMTX_KORVAData::clearNewsFeeds() {
  cache_.erase("newsFeeds");
  newsBadge_ = 0;
}
