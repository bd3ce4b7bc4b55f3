#pragma once
// The online layer's archived files: one file per key in Documents or Caches.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Writes an archive of value (made from className) under key. Documents when
// inDocuments, else Caches. Files kept out of backups carry nothing special here.
bool SaveDataForKey(const std::string& key, const std::string& className, const nlohmann::json& value,
                    bool inDocuments, bool backup);
// The archived value under key, or nullopt when there is none or it cannot be read.
std::optional<nlohmann::json> LoadDataForKey(const std::string& key, bool inDocuments);
void RemoveDataForKey(const std::string& key, bool inDocuments);

void LoadCachedAnonymousUid();
void SaveCachedAnonymousUid();
void LoadProductsData();
void SaveProductsData();
void LoadUseUdidSwitch();
void LoadUseMacAddressSwitch();
