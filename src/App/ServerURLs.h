#pragma once
// The base URLs of the server modules: built-in per server environment, replaced by the
// director module's reply.
#include <nlohmann/json.hpp>
#include <string>

// The built-in base URL of a module for an environment.
const char* GetDefaultServerURL(const std::string& environment, const std::string& module);
// Fills every module's base URL from the built-in table (start-up).
void InitModuleBaseURLs(const std::string& environment);
// The current base URL of a module key ("user", "friends", ...); "" when unknown.
std::string GetModuleBaseURL(const std::string& module);
void SetModuleBaseURL(const std::string& module, const std::string& url);
void ClearModuleBaseURLs();

const std::string& GetUserServerURL();
const std::string& GetFriendsServerURL();
const std::string& GetAvatarsServerURL();
const std::string& GetVXGServerURL();
const std::string& GetTorrikServerURL();

// Logs the module keys missing from a director reply; always true.
bool CheckModuleURLs(const nlohmann::json& serverData);
// Rewrites the queued requests from the built-in base URLs to the current ones.
void ApplyServerURLs();
// The director reply's "serverData" entries: replaces the module base URLs (with the
// bundle's overrides in a "-custom" environment). The caller rewrites the queued
// requests (hardware id, sell id, then ApplyServerURLs).
void ReplaceModuleURLsFromDirector(const nlohmann::json& serverDataArray);
