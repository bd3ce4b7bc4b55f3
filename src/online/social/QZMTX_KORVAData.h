#pragma once
// The identity module's client cache, kept in the file "korvaCache" in Caches.
#include <nlohmann/json.hpp>

class QZMTX_KORVAData {
 public:
  static QZMTX_KORVAData& getInstance();
  static void destroyInstance();

  // Reads the cache file; false when there is none (or it cannot be read).
  bool load();
  bool save();
  void clear();
  const nlohmann::json& cache() const { return cache_; }

  // The games each user owns (user id to a list of sell ids), stamped with the time.
  void updateGamesOwned(const std::string& userId, const nlohmann::json& gamesOwned);
  void updateGamesOwnedWithArray(const nlohmann::json& gamesByUser);
  // The list kept for the user, or null when none is kept.
  nlohmann::json getGamesOwned(const std::string& userId) const;

  // The news-feed cache. Feeds are kept in their keyed form (a "NewsFeed_Content"
  // dictionary each) by feed id; a NewsFeed arrives in its keyed form too.
  void updateNewsFeeds(const nlohmann::json& newsFeed);
  void updateChallengesFeedsDisplayed(const nlohmann::json& newsFeed);
  // Without a friend list there is no one to drop yet.
  void deleteNewsFeedsFromRemovedFriends();
  bool hasNewsFeedsCache() const;
  // One page of the cached feeds, newest first (page 0 of 20 until pages are chosen).
  nlohmann::json getNewsFeeds() const;
  void clearNewsFeeds();
  int getNewsFeedsBadgeCounter() const { return newsBadge_; }
  int getChallengesFeedsBadgeCounter() const { return challengesBadge_; }

 private:
  nlohmann::json cache_ = nlohmann::json::object();
  int newsBadge_ = 0;
  int challengesBadge_ = 0;
};
