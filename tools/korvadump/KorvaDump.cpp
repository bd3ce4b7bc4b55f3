/*
 * Turns the bytes of a keyed archive into an indented text listing. dumpKorvaCache unpacks the
 * archive, checks that its root is a dictionary, and passes the values to print, which walks
 * nested objects and arrays recursively and appends to one output string. The reference time
 * travels down through the recursion, so the dates in a listing are aged against the same moment.
 * Leaf values end in scalar, which asks isSecretKey whether a string has to be masked.
 */
#include "korvadump/KorvaDump.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/foundation/DateFormat.h"
#include "host/foundation/KeyedArchive.h"

namespace korvadump {

namespace {
using json = nlohmann::json;

// The cache's keys in the order it writes them.
const char* const kCacheKeys[] = {"qzMobileID",
                                  "encryptedToken",
                                  "velmarId",
                                  "newsFeedData",
                                  "newsFeedBadgeData",
                                  "challengesFeedData",
                                  "challengesFeedBadgeData",
                                  "invitesBadgeData",
                                  "invitesCached",
                                  "basicUserInfos",
                                  "avatars",
                                  "avatarGalleries",
                                  "defaultAvatarGalleryId",
                                  "userAvatarMap",
                                  "zentariTorrikMap",
                                  "isAppUser",
                                  "userProfiles",
                                  "profileVisibility",
                                  "globalLogoMessageLastUpdatedTime",
                                  "gameLogoMessageLastUpdatedTime",
                                  "lastGlobalLogoMessageId",
                                  "globalLogoMessages",
                                  "gameLogoMessages",
                                  "gamesInfo",
                                  "gamesOwned",
                                  "lastUIDBySetOwnedGame",
                                  "countryCache",
                                  "registrationCountryCache",
                                  "cachedAllFriendsIds",
                                  "cachedAllFriendsIdsTimeStamp",
                                  "cachedNewsFeedLanguage",
                                  "mustUpdateNewsFeedsLanguage",
                                  "cachedLogoMessageLanguage",
                                  "newsFeedsLastReceivedTime",
                                  "halvexDisabledMessage",
                                  "halvexLoginDisabled",
                                  "halvexAutoLoginDisabled",
                                  "halvexUIDisabled",
                                  "halvexLogoDisabled"};

// Deeply nested input is cut off rather than followed.
constexpr int kMaxDepth = 24;

// Prints up to three decimals and drops trailing zeros: 12.500 becomes "12.5" and 60.000 becomes
// "60". The decimal point stops the zero stripping, so the zeros of 100 survive, and the point
// itself goes last.
std::string seconds(double s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  std::string t = buf;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

// The finite and 1e13 checks come before llround because the value times 1000 must fit in an
// int64_t. Values that fail still show their raw number. With s = 60 and now = 100 the age is 40;
// a date after now gets a negative age.
std::string dateText(double s, double now) {
  std::string when = "(out of range)";
  if (std::isfinite(s) && std::fabs(s) < 1e13)
    when = host::formatDate(static_cast<int64_t>(std::llround(s * 1000.0)), "yyyy-MM-dd HH:mm:ss", true) +
           " UTC";
  return when + " (" + seconds(s) + ", age " + seconds(now - s) + " s)";
}

// Requires "$date" to be the sole key, so an object with further fields is listed as an ordinary
// record and loses none of them.
bool isDate(const json& v) {
  return v.is_object() && v.size() == 1 && v.contains("$date") && v["$date"].is_number();
}

// The masked length counts bytes, not displayed characters. For other values, dump escapes
// non-ASCII text and replaces invalid UTF-8, where the default handler would throw.
std::string scalar(const std::string& key, const json& v) {
  if (v.is_string() && isSecretKey(key))
    return "*** (" + std::to_string(v.get_ref<const std::string&>().size()) + " characters, masked)";
  return v.dump(-1, ' ', true, json::error_handler_t::replace);
}

// Appends one value, indented two spaces per depth, and recurses for children. The order of the
// tests matters: dates and cache entries are objects too, so both must be recognised before the
// general object case.
void print(std::string& out, const std::string& key, const json& v, int depth, double now) {
  const std::string pad(static_cast<size_t>(depth) * 2, ' ');
  out += pad + key + ": ";
  if (depth > kMaxDepth) {
    out += "(nested too deep)\n";
    return;
  }
  if (isDate(v)) {
    out += dateText(v["$date"].get<double>(), now) + "\n";
    return;
  }
  if (v.is_object()) {
    auto cls = v.find("$class");
    const bool isEntry = cls != v.end() && cls->is_string() && *cls == "QRLNCacheEntry";
    if (isEntry) {
      auto t = v.find("updateTimeStamp");
      out += "entry stored ";
      out +=
          t != v.end() && isDate(*t) ? dateText((*t)["$date"].get<double>(), now) : std::string("(no time)");
      out += "\n";
      // An entry without "data" passes a null value on, so the line reads "data: null" and is not
      // dropped.
      auto d = v.find("data");
      print(out, "data", d != v.end() ? *d : json(), depth + 1, now);
      return;
    }
    // A class name takes the place of the entry count, and the loop below skips "$class" so that
    // it does not appear twice.
    if (cls != v.end() && cls->is_string())
      out += cls->get<std::string>() + "\n";
    else
      out += std::to_string(v.size()) + (v.size() == 1 ? " entry\n" : " entries\n");
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "$class") print(out, it.key(), it.value(), depth + 1, now);
    return;
  }
  if (v.is_array()) {
    out += std::to_string(v.size()) + (v.size() == 1 ? " item\n" : " items\n");
    for (size_t i = 0; i < v.size(); ++i) print(out, "[" + std::to_string(i) + "]", v[i], depth + 1, now);
    return;
  }
  out += scalar(key, v) + "\n";
}
}  // namespace

// Matches substrings of a lowercased copy, so "encryptedToken" is caught by "token". The cast to
// unsigned char is required because tolower is undefined for negative char values.
bool isSecretKey(const std::string& key) {
  std::string k;
  for (char c : key) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k.find("token") != std::string::npos || k.find("password") != std::string::npos ||
         k.find("passcode") != std::string::npos || k.find("secret") != std::string::npos;
}

// The error pointer may be null, and it is written only on failure.
std::optional<std::string> dumpKorvaCache(const std::string& bytes, double nowSeconds, std::string* error) {
  auto archived = host::unarchiveData(bytes);
  if (!archived) {
    if (error) *error = "not a keyed archive";
    return std::nullopt;
  }
  if (!archived->root.is_object()) {
    if (error) *error = "the archive's root is not a dictionary";
    return std::nullopt;
  }
  const json& root = archived->root;
  std::string out = "korvaCache: " + std::to_string(bytes.size()) + " bytes, class " + archived->className +
                    ", " + std::to_string(root.size()) + " keys, ages at " +
                    dateText(nowSeconds, nowSeconds) + "\n";
  for (const char* key : kCacheKeys) {
    auto it = root.find(key);
    if (it == root.end())
      out += std::string(key) + ": (absent)\n";
    else
      print(out, key, *it, 0, nowSeconds);
  }
  // Set once the first unlisted key is found, so the "other keys:" heading appears once, and not
  // at all when every key is known.
  bool headed = false;
  for (auto it = root.begin(); it != root.end(); ++it) {
    bool known = false;
    for (const char* key : kCacheKeys) known = known || it.key() == key;
    if (known) continue;
    if (!headed) out += "other keys:\n";
    headed = true;
    print(out, it.key(), it.value(), 1, nowSeconds);
  }
  return out;
}

}  // namespace korvadump
