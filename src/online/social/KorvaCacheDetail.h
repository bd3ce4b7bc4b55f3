#pragma once
// Entry helpers shared by the two halves of the identity cache.
#include <map>
#include <utility>

#include "host/foundation/Clock.h"
#include "online/social/QZMTX_KORVAData.h"

namespace korvadetail {

inline double now() { return host::clock().wallSeconds(); }
// Strictly older than the limit.
inline bool expired(double storedAt, double limit) { return now() - storedAt > limit; }

// Creates the entry, or replaces the time and value of the one under the key.
template <typename K, typename V>
void store(std::map<K, QZMTX_KORVAData::Entry<V>>& map, const K& key, V value) {
  auto& e = map[key];
  e.mUpdateTimeStamp = now();
  e.mData = std::move(value);
}

// The value of a fresh entry; an expired one is removed and reads as nothing.
template <typename K, typename V>
const V* fresh(std::map<K, QZMTX_KORVAData::Entry<V>>& map, const K& key, double limit) {
  auto it = map.find(key);
  if (it == map.end()) return nullptr;
  if (expired(it->second.mUpdateTimeStamp, limit)) {
    map.erase(it);
    return nullptr;
  }
  return &it->second.mData;
}

}  // namespace korvadetail
