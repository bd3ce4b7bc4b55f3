#pragma once
// User defaults: one JSON object kept in "<home>/Library/Preferences/defaults.json",
// read on first use and written back (temporary file and rename) by synchronize.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace host {

class UserDefaults {
 public:
  // The defaults of the installed home directory.
  static UserDefaults& standard();
  // Drops the loaded values; the next use reads the file again (tests change homes).
  static void resetStandard();

  explicit UserDefaults(std::string path);

  // The value under key, or null json.
  nlohmann::json objectForKey(const std::string& key);
  std::string stringForKey(const std::string& key);                     // "" unless a string
  bool boolForKey(const std::string& key);                              // loose conversion
  void setObject(const std::string& key, const nlohmann::json& value);  // null removes
  void removeObjectForKey(const std::string& key);
  // Writes the values when they changed; false when the write failed.
  bool synchronize();
  const std::string& path() const { return path_; }

 private:
  void loadLocked();
  std::mutex mutex_;
  std::string path_;
  nlohmann::json values_;
  bool loaded_ = false;
  bool dirty_ = false;
};

}  // namespace host
