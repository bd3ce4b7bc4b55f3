#pragma once
// The online layer's archived files: one file per key in Documents or Caches, written
// private to the user through a checked replacing write. A file that cannot be read as
// what it should hold reads as missing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The extended attribute that keeps a Documents file out of device backups (one byte 1).
inline constexpr const char* kDoNotBackupAttribute = "user.zibs.DoNotBackup";

// Writes bytes under key; Documents when inDocuments, else Caches. A Documents file not
// kept in backups gets the attribute above where the file system has user attributes.
// False when the file could not be written whole: the old file is then untouched.
bool SaveBytesForKey(const std::string& key, const std::string& bytes, bool inDocuments, bool backup);
std::optional<std::string> LoadBytesForKey(const std::string& key, bool inDocuments);
// The same with a keyed archive of value (made from className).
bool SaveDataForKey(const std::string& key, const std::string& className, const nlohmann::json& value,
                    bool inDocuments, bool backup);
// The archived value under key, or nullopt when there is none or it cannot be read.
std::optional<nlohmann::json> LoadDataForKey(const std::string& key, bool inDocuments);
void RemoveDataForKey(const std::string& key, bool inDocuments);
std::string PathForKey(const std::string& key, bool inDocuments);

// "anonymousId": the anonymous user id as UTF-8 bytes.
void LoadCachedAnonymousUid();
bool SaveCachedAnonymousUid();
// "mtxprods": the user record, the product cache and the category badge lists.
nlohmann::json ArchiveProductsData();
void LoadProductsData();
bool SaveProductsData();
// Whether a fresh products archive fits in the free space (its growth over the stored).
bool LoadProductsList();
// "UseUdid" and "UseMacAddress": the two device-identifier switches with their dates.
bool SaveUseUdidSwitch();
bool SaveUseMacAddressSwitch();
void LoadUseUdidSwitch();
void LoadUseMacAddressSwitch();
