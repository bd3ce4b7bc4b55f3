// Arbitrary bytes as a store configuration table (UTF-16 JSON, looked up in three
// languages), as an unarchived "itemState", and as archived store records, which must
// archive again to what they read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "App/StoreCatalogue.h"
#include "StoreUI/MTXStoreController.h"
#include "host/foundation/KeyedArchive.h"

namespace {
void decodeRecords(const nlohmann::json& v, int depth) {
  if (depth > 4) return;
  const MTXProduct p = MTXProduct::decode(v);
  const nlohmann::json coded = p.encode();
  if (MTXProduct::decode(coded).encode() != coded) __builtin_trap();
  (void)p.description();
  const MTXCategory c = MTXCategory::decode(v);
  if (MTXCategory::decode(c.encode()).encode() != c.encode()) __builtin_trap();
  (void)SellIdForProductIdentifier(v.is_string() ? v.get<std::string>() : std::string());
  if (v.is_object() || v.is_array())
    for (const auto& child : v) decodeRecords(child, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto text = DecodeUtf16Text(bytes)) {
    const nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    for (const char* lang : {"en", "fr", ""})
      for (const char* key : {"strings", "image_names"}) (void)StoreConfigTable(root, key, lang);
  }
  if (auto archived = host::unarchiveData(bytes)) {
    std::map<std::string, std::string> states, versions;
    if (MTXStoreInfo::readStatusArchive(archived->root, states, versions) && !archived->root.is_array())
      __builtin_trap();
    decodeRecords(archived->root, 0);
  }
  return 0;
}
