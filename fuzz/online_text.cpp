// Texts the online layer takes from server replies and links: lenient base64 fields,
// URL escaping and unescaping, the debug log's scrubber, the link handler's parsing of
// service URLs and the store's product-list reply. Whatever the bytes: no crash, escaped text holds only
// URL-safe bytes, base64 never yields more than three bytes per four characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/StoreCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CoreController controller;
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string decoded = controller.base64DataFromString(text);
  if (decoded.size() * 4 > size * 3) std::abort();

  const std::string escaped = controller.stringURLEncode(text);
  for (unsigned char c : escaped) {
    if (c <= 0x20 || c >= 0x7F) std::abort();
    for (char forbidden : std::string("$&+,/:;=?@#<>\"")) {
      if (c == static_cast<unsigned char>(forbidden)) std::abort();
    }
  }
  (void)controller.stringURLEncode(text, std::string("&/"));
  (void)controller.stringURLDecode(text);
  (void)controller.stringURLDecode(escaped);
  (void)ScrubSensitiveText(text);
  (void)PercentEscapeURLText(text);

  const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
  if (!reply.is_discarded()) {
    ParseProductList(reply, 1);
    (void)ChainedRequest::logErrorStageInResultDictionary(reply, "GetLatestUid", false);
    ResetStoreCatalogueForTesting();
  }
  return 0;
}
