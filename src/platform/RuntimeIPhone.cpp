/*
 * Provides the process-wide runtime object and its text services: opening links, escaping log text
 * and fetching the vendor identifier. A link is logged in escaped form first, then checked, and
 * only then passed on.
 */
#include "platform/RuntimeIPhone.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "App/HandleLaunchURL.h"
#include "host/device/Device.h"
#include "host/foundation/Log.h"
#include "host/net/UrlConnection.h"
#include "runtime/SharedText.h"
#include "runtime/String.h"

int32_t ScreenLongSide = 480;
int32_t ScreenShortSide = 320;

namespace midp {

RuntimeIPhone* RuntimeIPhone::getInstance() {
  static RuntimeIPhone* instance = [] {
    auto* made = new RuntimeIPhone();
    addReference(made);  // held for the whole run
    return made;
  }();
  return instance;
}

Class* RuntimeIPhone::getClass() { return new NamedClass("java.lang.Runtime"); }

std::string RuntimeIPhone::escapeForLog(const char* text) {
  std::string out;
  if (!text) return "(null)";
  for (const char* p = text; *p; ++p) {
    // Unsigned, so that bytes of 0x80 and above, as in UTF-8 sequences, do not compare as negative
    // and get escaped. A newline becomes the four characters \x0A, which with the terminator
    // exactly fill hex.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void RuntimeIPhone::openURL(const char* utf8) {
  ZLOG_INFO("openURL: %s", utf8 ? escapeForLog(host::net::loggableUrl(utf8).c_str()).c_str() : "(null)");
  if (!utf8) return;
  std::u16string units;
  // Decoding serves only as a validity check: units is discarded and the original bytes go to the
  // handler.
  if (!textcodec::decodeUtf8(reinterpret_cast<const uint8_t*>(utf8), std::strlen(utf8), units)) {
    ZLOG_WARN("openURL: text is not UTF-8, dropped");
    return;
  }
  HandleLaunchURL(std::string(utf8));  // its answer is not used
}

String* RuntimeIPhone::getVendorIdentifier() {
  std::string id = host::vendorIdentifier();
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return String::fromUtf8(id);
}

}  // namespace midp
