#pragma once
// The application's main Info.plist: "<bundle>/Info.plist" (Directories.h), read once on
// first use with readPropertyListDictionary (a missing or malformed file gives an empty
// dictionary and a log line). Values follow PropertyList.h's mapping.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace host {

// The whole dictionary (a copy: safe to keep while another thread reloads).
nlohmann::json infoPlist();
// The value of one key, or null json when absent.
nlohmann::json infoPlistValue(const std::string& key);
// The value of one key when it is a string; nullopt when absent or not a string.
std::optional<std::string> infoPlistString(const std::string& key);
bool infoPlistHas(const std::string& key);

// Drops the loaded dictionary: the next call reads the bundle's file again.
void reloadInfoPlist();
// Replaces the dictionary (tests); reloadInfoPlist() goes back to the file.
void setInfoPlistForTesting(nlohmann::json dict);

}  // namespace host
