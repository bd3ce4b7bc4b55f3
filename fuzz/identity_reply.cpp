// Identity-service replies as the module takes them: the bytes go to the reply parser of
// every module state, once as the "data" text of a non-JSON reply and once parsed as JSON
// (when they are JSON). Whatever the bytes: no crash, no leak, exactly one event per reply,
// and XML replies never read anything outside themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/social/QZMTX_KORVAModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QZMTX_KORVAModule module;
  static int events = 0;
  module.eventHandler = [](int, int, const nlohmann::json&, bool) { ++events; };
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json asData = {{"data", text}, {"dataSize", text.size()}};
  const nlohmann::json asJson = nlohmann::json::parse(text, nullptr, false);
  for (int state = -1; state <= QZMTX_KORVAModule::kStateCount; ++state) {
    events = 0;
    module.parseResponse(1, state, asData);
    if (events != 1) std::abort();
    if (!asJson.is_discarded()) {
      module.parseResponse(1, state, asJson);
      if (events != 2) std::abort();
    }
  }
  return 0;
}
