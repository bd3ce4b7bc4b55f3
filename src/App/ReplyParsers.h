#pragma once
// The parsers that turn promotion, message, news-feed, registration and game replies into
// service records, and the promotion caches they fill. Records reach listeners in their
// keyed form (ServiceRecords.h).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/ServiceRecords.h"

struct PromotionCaches {
  std::optional<Banner> bannerCache;
  std::optional<std::string> bannerCacheLanguage;
  double bannerCacheTime = 0;  // seconds; 0 for never
  std::optional<std::vector<Banner>> bannersCache;
  double bannersCacheTime = 0;
  std::optional<std::vector<Ticker>> tickerCache;
  std::optional<std::string> tickerCacheLanguage;
  double tickerCacheTime = 0;
  std::optional<Ticker> lastParsedTicker;
};
PromotionCaches& GetPromotionCaches();
void ResetPromotionCachesForTesting();

enum class NewsFeedKind { News, Challenges };

Banner ParseBanner(const nlohmann::json& banner);
std::vector<Banner> ParseBanners(const nlohmann::json& reply);
Ticker ParseTicker(const nlohmann::json& ticker);
std::vector<Ticker> ParseTickers(const nlohmann::json& reply);
NewsFeed_Content ParseNewsFeedContent(const nlohmann::json& element);
// Delivers 43 (news, with the cache's page) or 160 (challenges, with the records received).
void ParseNewsFeed(const nlohmann::json& reply, int requestId, int resultCode, NewsFeedKind kind);
// "resultCode" and "registrationMessagesData".
nlohmann::json ParseRegistrationMessages(const nlohmann::json& reply, int resultCode);
// Delivers 244.
void ParseOptionalRegistrationFields(const nlohmann::json& reply, int requestId, int resultCode);
// Delivers 172; one record per message type, the later one winning.
void ParseLogoMessages(const nlohmann::json& reply, int requestId, int resultCode);
// Delivers 180 with the reply's "games" unchanged under "uids".
void FillGetGamesOwned(const nlohmann::json& reply, int requestId, int resultCode);
// Delivers 182 with the games keyed by their sell id's text; asks the picture cache for
// every icon ahead of the screens.
void ParseGameInfo(const nlohmann::json& reply, int requestId, int resultCode);

// Keyed forms of a list of records.
template <typename Record>
nlohmann::json EncodeRecords(const std::vector<Record>& records) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& r : records) out.push_back(r.encode());
  return out;
}
