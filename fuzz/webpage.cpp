// The web view's page reader: whatever the bytes, reading answers blocks of text (each
// ending a line; line breaks inside add more) and a title on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/foundation/Log.h"
#include "host/uikit/WebView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    host::setLogThreshold(host::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  std::string title, text;
  const size_t blocks = host::uikit::parseWebPageForTesting(
      std::string(reinterpret_cast<const char*>(data), size), title, text);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (lines < blocks || (blocks > 0 && text.back() != '\n')) std::abort();
  for (char c : title)
    if (c == '\n' || c == '\t' || c == '\r') std::abort();
  return 0;
}
