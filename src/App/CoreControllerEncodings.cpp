// The controller's encodings and device identifiers.
#include <cctype>
#include <cstdio>

#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Values.h"
#include "host/net/Digest.h"
#include "online/social/QRLNKeyChain.h"

namespace {

// Put in front of each generated id. Ids already stored in the key chain keep the prefix they were
// made with, so a change affects new ids only.
constexpr const char* kGeneratedDeviceIdPrefix = "233533342F2D";

struct EscapePair {
  char character;
  const char* escape;
};

// Used in both directions, by stringURLEncode and stringURLDecode. '%' is absent on purpose of the
// encoder's order: it has been escaped before the table is applied, and an entry here would escape
// the escapes.
const EscapePair kUrlEscapes[] = {{'$', "%24"}, {'&', "%26"},  {'+', "%2B"}, {',', "%2C"}, {'/', "%2F"},
                                  {':', "%3A"}, {';', "%3B"},  {'=', "%3D"}, {'?', "%3F"}, {'@', "%40"},
                                  {' ', "%20"}, {'\t', "%09"}, {'#', "%23"}, {'<', "%3C"}, {'>', "%3E"},
                                  {'"', "%22"}, {'\n', "%0A"}};

// Position of a character in the standard Base64 alphabet, or -1 for others, which the decoder
// skips.
int EncodingsBase64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int EncodingsHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void EncodingsReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Skips the inserted text so that it is not searched again. The search text must not be empty;
    // the callers pass a single character or a table escape.
    pos += to.size();
  }
}

std::string EncodingsLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Meant for a single value, not a whole URL, as '/' and '&' are escaped too: "a b/c" becomes
// "a%20b%2Fc".
std::string PercentEscapeAll(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned so that bytes above 127 give a valid index into kHex; the UTF-8 bytes C3 A9
  // become "%C3%A9".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Leaves '/', '?', '&' and '=' alone, so a complete URL keeps its structure. Since '%' is escaped,
// text that is already escaped changes again: "%20" becomes "%2520".
std::string PercentEscapeURLText(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool escape = c <= 0x20 || c >= 0x7F || c == '"' || c == '%' || c == '<' || c == '>' || c == '\\' ||
                        c == '^' || c == '`' || c == '{' || c == '|' || c == '}' || c == '[' || c == ']';
    if (escape) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Decodes Base64 text into raw bytes. Line breaks and other characters outside the alphabet are
// skipped, and missing text gives an empty result.
std::string CoreController::base64DataFromString(const std::optional<std::string>& text) const {
  std::string out;
  if (!text) return out;
  int group[4];
  int collected = 0;
  for (unsigned char c : *text) {
    // Padding ends the input. Two collected characters hold one byte and three hold two: "TQ=="
    // gives "M" and "TWE=" gives "Ma".
    if (c == '=') {
      if (collected == 2) {
        out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
      } else if (collected == 3) {
        out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
        out += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
      }
      return out;
    }
    const int v = EncodingsBase64Value(c);
    if (v < 0) continue;
    group[collected++] = v;
    // Four values of 6 bits make three bytes. "TWFu" reads as 19, 22, 5, 46 and gives 77, 97, 110,
    // which is "Man".
    if (collected == 4) {
      out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
      out += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
      out += static_cast<char>(((group[2] & 3) << 6) | group[3]);
      collected = 0;
    }
  }
  return out;
}

std::string CoreController::stringURLEncode(const std::string& text) const {
  return stringURLEncode(text, std::nullopt);
}

std::string CoreController::stringURLEncode(const std::string& text,
                                            const std::optional<std::string>& ignoreChars) const {
  // This pass must come first, as it escapes '%'. The table pass then adds the reserved
  // characters: "a&b%" becomes "a&b%25" and then "a%26b%25". A character listed in ignoreChars is
  // spared by the table pass only, so a space is escaped here even when listed.
  std::string out = PercentEscapeURLText(text);
  for (const auto& pair : kUrlEscapes) stringURLEncode(out, ignoreChars, pair.character, pair.escape);
  return out;
}

void CoreController::stringURLEncode(std::string& text, const std::optional<std::string>& ignoreChars,
                                     char charToReplace, const std::string& replaceWith) const {
  if (ignoreChars && ignoreChars->find(charToReplace) != std::string::npos) return;
  EncodingsReplaceAll(text, std::string(1, charToReplace), replaceWith);
}

std::string CoreController::stringURLDecode(const std::string& text) const {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the '%'; an incomplete or malformed one is copied as it
    // stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = EncodingsHexValue(text[i + 1]), lo = EncodingsHexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>((hi << 4) | lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  // A second pass over the decoded text, for escapes that appear only after the first: "%2526"
  // becomes "%26" in the loop and "&" here. Both letter cases are replaced because the table holds
  // upper-case digits.
  for (const auto& pair : kUrlEscapes) {
    const std::string upper = pair.escape;
    EncodingsReplaceAll(out, upper, std::string(1, pair.character));
    EncodingsReplaceAll(out, EncodingsLower(upper), std::string(1, pair.character));
  }
  return out;
}

bool CoreController::checkURLSchemes(int productId, int sellId) const {
  const std::string productScheme = "qz" + std::to_string(productId);
  const std::string sellScheme = "qz" + std::to_string(sellId);
  nlohmann::json types = host::infoPlistValue("CFBundleURLTypes");
  nlohmann::json schemes = nlohmann::json::array();
  // Only the first URL type entry is looked at, so both schemes have to be declared there. Any
  // other shape of the plist value leaves the list empty and the check fails.
  if (types.is_array() && !types.empty() && types[0].is_object() && types[0].contains("CFBundleURLSchemes") &&
      types[0]["CFBundleURLSchemes"].is_array())
    schemes = types[0]["CFBundleURLSchemes"];
  auto has = [&](const std::string& scheme) {
    for (const auto& s : schemes)
      if (s.is_string() && s.get<std::string>() == scheme) return true;
    return false;
  };
  if (!has(productScheme))
    return ConfigurationCheck(false, productScheme + " URL scheme is not defined in Info.plist.");
  if (!has(sellScheme))
    return ConfigurationCheck(false, sellScheme + " URL scheme is not defined in Info.plist");
  return true;
}

// The result is a SHA-256 digest in hex, which cannot be turned back into the text. The same input
// gives the same digest, which makes it usable as an identifier.
std::string CoreController::encryptData(const std::string& text) const {
  const std::string digest = host::net::sha256Hex(text);
  // Both identify the installation (the digest is also the gallery's guest password).
  QRLNLog("Device MAC Address: ***");
  QRLNLog("Encrypted MAC Address: ***");
  return digest;
}

std::string CoreController::getMACAddress(bool hash) const {
  auto address = host::device::hardwareAddress("en0");
  // Without an address the result is empty even when a hash is asked for, so callers can tell it
  // from a real digest.
  if (!address) return "";
  // Six pairs of digits, five dashes and the closing zero make 18. The digest is taken over this
  // exact text, so another separator or letter case would give the device a different identifier.
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", (*address)[0], (*address)[1],
                (*address)[2], (*address)[3], (*address)[4], (*address)[5]);
  return hash ? encryptData(text) : std::string(text);
}

std::string CoreController::getRandomDeviceId() {
  // A stored id wins, which keeps the identifier the same from one start to the next. On this path
  // m_DeviceId is not touched.
  if (auto stored = QRLNKeyChain::getInstance().getDeviceId()) return *stored;
  std::string uuid = host::device::newUuidString();
  QRLNLog("UUId: ***");
  std::string compact;
  for (char c : uuid)
    if (c != '-') compact += c;
  // A UUID without its four dashes has 32 characters; with the prefix the id is 44 long.
  const std::string deviceId = kGeneratedDeviceIdPrefix + compact;
  if (CoreUserInfo* info = GetCoreUserInfo()) info->m_DeviceId = deviceId;
  QRLNLog("Custom Device Id: ***");
  QRLNKeyChain::getInstance().storeDeviceId(deviceId);
  return deviceId;
}

// A missing, empty or non-text value becomes nullopt, so callers have a single case for "no id".
// Key and flag must stay the same as in storeQZDeviceId and removeCachedQZDeviceId.
std::optional<std::string> CoreController::getCachedQZDeviceId() const {
  auto value = LoadDataForKey("QZDeviceId", true);
  if (!value || !value->is_string() || value->get<std::string>().empty()) return std::nullopt;
  return value->get<std::string>();
}

void CoreController::storeQZDeviceId(const std::optional<std::string>& deviceId) {
  // A missing or empty id is ignored and the one already held stays; clearing it is the work of
  // removeCachedQZDeviceId.
  if (!deviceId || deviceId->empty()) return;
  mQZDeviceId = deviceId;
  SaveDataForKey("QZDeviceId", "NSString", *deviceId, true, false);
}

void CoreController::removeCachedQZDeviceId() {
  // The field and the stored value are dropped together, or Start would load the old id again.
  mQZDeviceId.reset();
  RemoveDataForKey("QZDeviceId", true);
}
