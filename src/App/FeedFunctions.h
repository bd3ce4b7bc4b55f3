#pragma once
// The news feed, its stories and the message templates of social posts: the single
// server requests that the feed workflows make. Each takes a request id and queues its
// state; answers come as the events of those states.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Default feed categories, in the order they are asked for.
inline constexpr const char* kDefaultFeedCategories =
    "halvex_promotion,halvex_score,halvex_achievement,halvex_news,halvex_info,halvex_gameplay";
inline constexpr const char* kChallengeFeedCategory = "halvex_challenge";

// State 76. The override values (name to value) are sent as a name/value list.
int GetMessageTemplate(const std::optional<std::string>& templateTypeCode,
                       const nlohmann::json& overrideValues);
// State 14, or 42 for the challenge category. Owners and categories are comma-separated
// lists, sent without repeats (owner "0" left out); lastUpdate is seconds since 1970.
int GetUserFeedsPrivate(const std::optional<std::string>& owners,
                        const std::optional<std::string>& categories, bool includeGlobal, int page,
                        int pageSize, std::optional<double> lastUpdate);
// State 15; without an owner, event 47 with "errorCode" "-2000" on the next pass.
int PostStoryPrivate(const std::optional<std::string>& owner, const std::optional<std::string>& category,
                     const std::optional<std::string>& templateLabel, const nlohmann::json& overrideValues,
                     const std::optional<std::string>& actionLink, const std::optional<std::string>& metadata,
                     const std::optional<std::string>& imageUrl);
// State 16.
int DeleteStoryPrivate(const std::optional<std::string>& newsFeedId);

// The workflows of the feed: each gathers what it needs, then makes its single request
// above; the result comes as 43/44, 160/161, 46/47 or 48/49 under the id returned.
int GetUserFeeds(const std::optional<std::string>& owners, const std::optional<std::string>& categories,
                 bool includeGlobal, int page, int pageSize, std::optional<double> lastUpdate);
int GetChallenges(const std::optional<std::string>& owners, bool includeGlobal, int page, int pageSize,
                  std::optional<double> lastUpdate);
int PostStory(const std::optional<std::string>& owner, const std::optional<std::string>& category,
              const std::optional<std::string>& templateLabel, const nlohmann::json& overrideValues,
              const std::optional<std::string>& actionLink, const std::optional<std::string>& metadata,
              const std::optional<std::string>& imageUrl);
int DeleteStory(const std::optional<std::string>& newsFeedId);
