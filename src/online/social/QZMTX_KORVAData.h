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

 private:
  nlohmann::json cache_ = nlohmann::json::object();
};
