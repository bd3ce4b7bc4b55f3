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

 private:
  nlohmann::json cache_ = nlohmann::json::object();
};
