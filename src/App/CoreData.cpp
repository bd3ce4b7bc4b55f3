#include "App/CoreData.h"

#include <filesystem>

#include "App/CoreIdentity.h"
#include "App/CoreUserInfo.h"
#include "host/foundation/Directories.h"
#include "host/foundation/KeyedArchive.h"

namespace {
std::string CoreDataPath(const std::string& key, bool inDocuments) {
  return host::joinPath(inDocuments ? host::documentsDirectory() : host::cachesDirectory(), key);
}
}  // namespace

bool SaveDataForKey(const std::string& key, const std::string& className, const nlohmann::json& value,
                    bool inDocuments, bool /*backup*/) {
  return host::archiveToFile(CoreDataPath(key, inDocuments), className, value);
}

std::optional<nlohmann::json> LoadDataForKey(const std::string& key, bool inDocuments) {
  const std::string path = CoreDataPath(key, inDocuments);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  auto archived = host::unarchiveFile(path);
  if (!archived) return std::nullopt;
  return archived->root;
}

void RemoveDataForKey(const std::string& key, bool inDocuments) {
  std::error_code ec;
  std::filesystem::remove(CoreDataPath(key, inDocuments), ec);
}

void LoadCachedAnonymousUid() {
  if (auto value = LoadDataForKey("anonymousId", true)) SetCachedAnonymousUid(*value);
}

void SaveCachedAnonymousUid() {
  if (auto uid = GetCachedAnonymousUid()) SaveDataForKey("anonymousId", "NSString", *uid, true, true);
}

// The product list file also carries the user id recorded at the device-id change.
void LoadProductsData() {
  CoreUserInfo* info = GetCoreUserInfo();
  auto value = LoadDataForKey("mtxprods", true);
  if (!info || !value || !value->is_object()) return;
  auto it = value->find("m_QZUIDAtNoUdidUpdate");
  if (it != value->end() && it->is_string()) info->m_QZUIDAtNoUdidUpdate = it->get<std::string>();
}

void SaveProductsData() {
  CoreUserInfo* info = GetCoreUserInfo();
  if (!info) return;
  nlohmann::json value = nlohmann::json::object();
  if (info->m_QZUIDAtNoUdidUpdate) value["m_QZUIDAtNoUdidUpdate"] = *info->m_QZUIDAtNoUdidUpdate;
  SaveDataForKey("mtxprods", "NSMutableDictionary", value, true, false);
}

void LoadUseUdidSwitch() {}
void LoadUseMacAddressSwitch() {}
