/*
 * Stores small pieces of online state on disk, one file per key, and puts them back at start.
 * Bytes pass through SaveBytesForKey and LoadBytesForKey; SaveDataForKey and LoadDataForKey add
 * the keyed archive encoding on top, and the products and switch functions build on that pair,
 * while the anonymous id is kept as raw text. The loaders push what they read into state held by
 * other modules, and leave that state alone when the file is missing or unreadable.
 */
#include "App/CoreData.h"

#include <sys/xattr.h>

#include <cctype>
#include <filesystem>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/ServerSwitches.h"
#include "App/StoreCatalogue.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/Values.h"

namespace {

constexpr size_t kAnonymousIdMaxBytes = 256;

// User ids are short texts of letters, digits, ".", "_" and "-"; anything else in the
// file is damage and reads as no id.
bool CoreDataPrintable(const std::string& text) {
  // The empty test matters because the loop below would accept a text without characters. 256
  // bytes still pass, 257 do not.
  if (text.empty() || text.size() > kAnonymousIdMaxBytes) return false;
  for (unsigned char c : text)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

// Calls set at most once. A missing or unreadable file, or a root that is neither null nor an
// object, leaves the switch as it was.
void CoreDataLoadSwitch(const char* key, void (*set)(bool, SwitchDate)) {
  auto value = LoadDataForKey(key, false);
  if (!value) return;
  // Archived before any switches reply came, the file holds no entry: the switch is off, undated.
  if (value->is_null()) {
    set(false, SwitchDate());
    return;
  }
  if (!value->is_object()) return;
  const QRLNCacheEntry entry = QRLNCacheEntry::decode(*value);
  set(host::boolValue(entry.mData), entry.mUpdateTimeStamp);
}

// A missing entry is archived as a JSON null, which CoreDataLoadSwitch reads back as off. The file
// goes to Caches, where the backup argument has no effect.
bool CoreDataSaveSwitch(const char* key, const QRLNCacheEntry* entry) {
  return SaveDataForKey(key, "QRLNCacheEntry", entry ? entry->encode() : nlohmann::json(), false, true);
}

}  // namespace

// The key becomes the file name unchanged, so saving and loading must agree on both the key and
// the directory.
std::string PathForKey(const std::string& key, bool inDocuments) {
  return host::joinPath(inDocuments ? host::documentsDirectory() : host::cachesDirectory(), key);
}

bool SaveBytesForKey(const std::string& key, const std::string& bytes, bool inDocuments, bool backup) {
  const std::string path = PathForKey(key, inDocuments);
  if (!host::writeFileReplacing(path, bytes)) {
    QRLNLog("Data Saving Error -- Key: " + key);
    return false;
  }
  QRLNLog("Data Saved -- Key: " + key);
  // setxattr needs an existing file, so this follows the write. A failure is only logged: the data
  // is already on disk and the result stays true.
  if (inDocuments && !backup) {
    const char one = 1;
    if (setxattr(path.c_str(), kDoNotBackupAttribute, &one, 1, 0) == 0)
      QRLNLog("DoNotBackup Attribute Set -- Key: " + key);
    else
      QRLNLog("DoNotBackup Attribute error -- Key: " + key);
  }
  return true;
}

std::optional<std::string> LoadBytesForKey(const std::string& key, bool inDocuments) {
  QRLNLog("Data Loaded -- Key: " + key);
  return host::readWholeFile(PathForKey(key, inDocuments));
}

bool SaveDataForKey(const std::string& key, const std::string& className, const nlohmann::json& value,
                    bool inDocuments, bool backup) {
  return SaveBytesForKey(key, host::archiveData(className, value), inDocuments, backup);
}

// A stored JSON null is still a value: the caller gets an optional that holds null, which differs
// from nullopt. An empty file counts as missing.
std::optional<nlohmann::json> LoadDataForKey(const std::string& key, bool inDocuments) {
  auto bytes = LoadBytesForKey(key, inDocuments);
  if (!bytes || bytes->empty()) return std::nullopt;
  auto archived = host::unarchiveData(*bytes);
  if (!archived) return std::nullopt;
  return archived->root;
}

void RemoveDataForKey(const std::string& key, bool inDocuments) {
  // With an error code the removal does not throw for file system errors, and a missing file is no
  // error.
  std::error_code ec;
  std::filesystem::remove(PathForKey(key, inDocuments), ec);
}

void LoadCachedAnonymousUid() {
  QRLNLog("Loading cached anonymous Zentari ID...");
  auto bytes = LoadBytesForKey("anonymousId", true);
  if (bytes && CoreDataPrintable(*bytes)) SetCachedAnonymousUid(*bytes);
  QRLNLog("Loaded cached anonymous Zentari ID, " + GetCachedAnonymousUid().value_or("(null)") + ".");
}

bool SaveCachedAnonymousUid() {
  auto uid = GetCachedAnonymousUid();
  // Having no id counts as success and writes nothing.
  if (!uid) return true;
  QRLNLog("Saving anonymous ID, " + *uid + ".");
  return SaveBytesForKey("anonymousId", *uid, true, true);
}

// The order of the entries is the file format, since LoadProductsData reads them by index. Without
// a user record the first entry is null, which the loader skips.
nlohmann::json ArchiveProductsData() {
  // No CheckMTXController here: the controller's own start saves through this, and a
  // nested check would start the scheduler before the start has finished.
  CoreUserInfo* info = GetCoreUserInfo();
  // The fourth entry lists store transactions granted but maybe not finished yet; older
  // archives have three entries.
  return nlohmann::json::array({info ? info->encode() : nlohmann::json(), EncodeProductCache(),
                                EncodeCategoryItemLists(), EncodeGrantedTransactions()});
}

void LoadProductsData() {
  QRLNLog("Loading products data...");
  auto value = LoadDataForKey("mtxprods", true);
  if (!value) return;
  // The shape is checked before anything is restored, so a damaged archive changes no state.
  if (!value->is_array() || value->size() < 3) {
    QRLNLog("Exception unarchiving products data");
    return;
  }
  const nlohmann::json& user = (*value)[0];
  // The record of a subclass comes back as the base class.
  const std::string userClass = user.is_object() && user.contains("$class") && user["$class"].is_string()
                                    ? user["$class"].get<std::string>()
                                    : std::string();
  if (userClass == "CoreUserInfo" || userClass == "QZMTX_UserInfo")
    SetCoreUserInfo(CoreUserInfo::decode(user));
  RestoreProductCache((*value)[1]);
  RestoreCategoryItemLists((*value)[2]);
  // An archive of three entries passes null here instead of reading past its end.
  RestoreGrantedTransactions(value->size() > 3 ? (*value)[3] : nlohmann::json());
}

bool SaveProductsData() {
  QRLNLog("Saving Products Data... Start");
  const bool ok = SaveDataForKey("mtxprods", "NSArray", ArchiveProductsData(), true, false);
  QRLNLog("Saving Products Data... Done");
  return ok;
}

// Builds the whole archive in memory to measure it and writes nothing. With 1000 bytes stored and
// 1500 fresh, growth is 500 and more than 500 bytes must be free. A smaller fresh archive gives 0,
// as the unsigned subtraction would otherwise wrap.
bool LoadProductsList() {
  const auto stored = LoadBytesForKey("mtxprods", true);
  const uint64_t storedSize = stored ? stored->size() : 0;
  const uint64_t freshSize = host::archiveData("NSArray", ArchiveProductsData()).size();
  const uint64_t growth = freshSize > storedSize ? freshSize - storedSize : 0;
  return growth < GetFreeDiskSpace();
}

// Each save and its load below must use the same key text, or the switch is never found again.
bool SaveUseUdidSwitch() { return CoreDataSaveSwitch("UseUdid", GetSendUDIDEntry()); }
bool SaveUseMacAddressSwitch() { return CoreDataSaveSwitch("UseMacAddress", GetSendMacAddressEntry()); }
void LoadUseUdidSwitch() { CoreDataLoadSwitch("UseUdid", SetSendUDID); }
void LoadUseMacAddressSwitch() { CoreDataLoadSwitch("UseMacAddress", SetSendMacAddress); }
