/*
 * Keeps a JSON object of settings in memory over a file. The first lookup or change loads the file
 * through loadLocked; changes stay in memory, marked by dirty_, until synchronize writes them.
 * standard holds one shared instance and replaces it when the home directory's path differs. An
 * instance guards its values with its own mutex, and a separate one guards the shared slot.
 */
#include "host/foundation/UserDefaults.h"

#include <memory>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"

namespace host {
namespace {
std::mutex& defaultsSlotMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<UserDefaults>& defaultsSlot() {
  static std::unique_ptr<UserDefaults> slot;
  return slot;
}
}  // namespace

UserDefaults& UserDefaults::standard() {
  std::lock_guard<std::mutex> lock(defaultsSlotMutex());
  auto& slot = defaultsSlot();
  const std::string path = joinPath(homeDirectory(), "Library/Preferences/defaults.json");
  // Replacing the instance destroys the old one with its unsaved changes, so a reference from an
  // earlier call must not be used after the home changes.
  if (!slot || slot->path() != path) slot = std::make_unique<UserDefaults>(path);
  return *slot;
}

void UserDefaults::resetStandard() {
  std::lock_guard<std::mutex> lock(defaultsSlotMutex());
  defaultsSlot().reset();
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {}

void UserDefaults::loadLocked() {
  if (loaded_) return;
  // Set before the read, so a missing or malformed file is not tried again.
  loaded_ = true;
  values_ = nlohmann::json::object();
  auto bytes = readWholeFile(path_);
  if (!bytes) return;
  nlohmann::json v = nlohmann::json::parse(*bytes, nullptr, false);
  if (v.is_object())
    values_ = std::move(v);
  else
    ZLOG_WARN("user defaults: %s is not a JSON object; starting empty", path_.c_str());
}

nlohmann::json UserDefaults::objectForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  auto it = values_.find(key);
  return it == values_.end() ? nlohmann::json() : *it;
}

std::string UserDefaults::stringForKey(const std::string& key) {
  // Takes no lock here: objectForKey locks the mutex, which is not recursive.
  nlohmann::json v = objectForKey(key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

bool UserDefaults::boolForKey(const std::string& key) { return boolValue(objectForKey(key)); }

void UserDefaults::setObject(const std::string& key, const nlohmann::json& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  if (value.is_null())
    values_.erase(key);
  else
    values_[key] = value;
  dirty_ = true;
}

void UserDefaults::removeObjectForKey(const std::string& key) { setObject(key, nullptr); }

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dirty_) return true;
  // A failed write leaves dirty_ set, so the next call tries again.
  if (!writeFileReplacing(path_, values_.dump(2))) return false;
  dirty_ = false;
  return true;
}

}  // namespace host
