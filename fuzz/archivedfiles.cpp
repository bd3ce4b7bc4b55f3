// Arbitrary bytes as each of the online layer's archived files ("mtxprods", the two
// device-identifier switch files and "anonymousId"), read by the core's own loaders.
// What a loader accepted must save and load again to the same archive.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "App/CoreData.h"
#include "App/CoreIdentity.h"
#include "App/CoreUserInfo.h"
#include "App/ServerSwitches.h"
#include "App/StoreCatalogue.h"
#include "host/foundation/Directories.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/Values.h"

namespace {

const std::filesystem::path& fuzzHome() {
  static const std::filesystem::path home = [] {
    char pattern[] = "/tmp/zibs-fuzz-archivedfiles-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    std::filesystem::path root(made);
    std::filesystem::create_directories(root / "bundle");
    std::filesystem::create_directories(root / "home/Documents");
    std::filesystem::create_directories(root / "home/Caches");
    host::setDirectoryRoots({(root / "bundle").string(), (root / "home").string()});
    return root / "home";
  }();
  return home;
}

void put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string productsArchive() { return host::archiveData("NSArray", ArchiveProductsData()); }

// A file saved with no entry reads back as an entry that is off and undated: the same state.
std::string switchText(const QRLNCacheEntry* entry) {
  if (!entry || (!entry->mUpdateTimeStamp && !host::boolValue(entry->mData))) return "none";
  return entry->description();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto& home = fuzzHome();
  ResetCoreUserInfoForTesting();
  ResetStoreCatalogueForTesting();
  SetCachedAnonymousUid(nullptr);
  ReleaseServerSwitches();
  for (const char* file : {"Documents/mtxprods", "Documents/anonymousId", "Caches/UseUdid", "Caches/UseMacAddress"})
    put(home / file, bytes);

  LoadProductsData();
  LoadUseUdidSwitch();
  LoadUseMacAddressSwitch();
  LoadCachedAnonymousUid();
  (void)LoadProductsList();

  // An accepted anonymous id is short printable text only.
  if (auto uid = GetCachedAnonymousUid()) {
    if (uid->empty() || uid->size() > 256) __builtin_trap();
    for (unsigned char c : *uid)
      if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') __builtin_trap();
  }

  // Saved and read again, every file gives back what was held.
  const std::string products = productsArchive();
  const std::string udid = switchText(GetSendUDIDEntry());
  const std::string mac = switchText(GetSendMacAddressEntry());
  // A missing entry is saved as none and read back as off.
  const bool macOn = GetSendMacAddressEntry() ? IsSendMacAddressOn() : false;
  if (!SaveProductsData() || !SaveUseUdidSwitch() || !SaveUseMacAddressSwitch()) __builtin_trap();
  ResetCoreUserInfoForTesting();
  ResetStoreCatalogueForTesting();
  ReleaseServerSwitches();
  LoadProductsData();
  LoadUseUdidSwitch();
  LoadUseMacAddressSwitch();
  if (productsArchive() != products) __builtin_trap();
  if (switchText(GetSendUDIDEntry()) != udid || switchText(GetSendMacAddressEntry()) != mac) __builtin_trap();
  if (IsSendMacAddressOn() != macOn) __builtin_trap();
  return 0;
}
