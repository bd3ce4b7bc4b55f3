/*
 * Keeps one parsed copy of the bundle's property list and answers the queries from it. Readers
 * take a shared pointer to an immutable dictionary, so the mutex covers the load and the pointer
 * copy, not the lookup; a reload or replacement swaps the pointer and leaves a dictionary still in
 * use intact.
 */
#include "host/foundation/InfoPlist.h"

#include <memory>
#include <mutex>

#include "host/foundation/Directories.h"
#include "host/foundation/PropertyList.h"

namespace host {
namespace {

struct InfoPlistState {
  std::mutex mutex;
  std::shared_ptr<const nlohmann::json> dict;  // null: read on next use
};

InfoPlistState& infoState() {
  static InfoPlistState s;
  return s;
}

std::shared_ptr<const nlohmann::json> infoLoaded() {
  InfoPlistState& s = infoState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The file is read with the lock held, so simultaneous first callers parse it once. The mutex is
  // not recursive: nothing called here may ask for the plist.
  if (!s.dict)
    s.dict = std::make_shared<const nlohmann::json>(
        readPropertyListDictionary(joinPath(bundleDirectory(), "Info.plist")));
  return s.dict;
}

}  // namespace

nlohmann::json infoPlist() { return *infoLoaded(); }

nlohmann::json infoPlistValue(const std::string& key) {
  // Holding d keeps the dictionary alive while the iterator points into it, even if another thread
  // resets the cached one.
  auto d = infoLoaded();
  auto it = d->find(key);
  return it == d->end() ? nlohmann::json() : *it;
}

std::optional<std::string> infoPlistString(const std::string& key) {
  auto d = infoLoaded();
  auto it = d->find(key);
  if (it == d->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool infoPlistHas(const std::string& key) { return infoLoaded()->contains(key); }

void reloadInfoPlist() {
  std::lock_guard<std::mutex> lock(infoState().mutex);
  infoState().dict.reset();
}

void setInfoPlistForTesting(nlohmann::json dict) {
  std::lock_guard<std::mutex> lock(infoState().mutex);
  infoState().dict = std::make_shared<const nlohmann::json>(std::move(dict));
}

}  // namespace host
