// XML property lists: whatever the bytes, parsing answers a value or nothing, and a
// value written back parses to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/foundation/PropertyList.h"

static bool plistHasNaN(const nlohmann::json& v) {
  if (v.is_number_float()) return v.get<double>() != v.get<double>();
  if (v.is_structured())
    for (const auto& e : v)
      if (plistHasNaN(e)) return true;
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<nlohmann::json> value = host::parsePropertyList(text);
  if (value) {
    std::optional<nlohmann::json> again = host::parsePropertyList(host::writePropertyList(*value));
    // NaN never equals itself; only check documents without one.
    if (!again || (*again != *value && !plistHasNaN(*value))) std::abort();
  }
  std::optional<std::string> bytes = host::base64Decode(text);
  if (bytes && host::base64Decode(host::base64Encode(*bytes)) != bytes) std::abort();
  return 0;
}
