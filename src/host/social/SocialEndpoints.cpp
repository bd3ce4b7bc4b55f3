/*
 * Supplies the service addresses and the URL checks that decide where credentials may go, along
 * with encoding and wiping helpers. Addresses come from a configured value if one is set,
 * otherwise from the environment, both behind one mutex. The checks share authority, which reduces
 * a URL to scheme, host and port and returns "" for one it does not accept.
 */
#include "host/social/SocialEndpoints.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "host/net/UrlConnection.h"

namespace host::social {
namespace {

std::mutex& endpointsMutex() {
  static std::mutex m;
  return m;
}
std::optional<Endpoints>& configuredSlot() {
  static std::optional<Endpoints> slot;
  return slot;
}

std::string envText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string lowerScheme(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// "host:port" of an http(s) URL with the scheme's default port filled in.
std::string authority(const std::string& url) {
  const std::string scheme = lowerScheme(url);
  if (scheme != "http" && scheme != "https") return {};
  const size_t start = url.find("://") + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string hostPort = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (hostPort.find('@') != std::string::npos) return {};  // no user info in our URLs
  const std::string host = net::urlHost(url);
  // A colon inside the brackets of an IPv6 host is not a port separator: "[::1]:8080" gives port
  // 8080, while "[::1]" keeps the default.
  const size_t closing = hostPort.rfind(']');
  const size_t colon = hostPort.rfind(':');
  std::string port = scheme == "https" ? "443" : "80";
  if (colon != std::string::npos && (closing == std::string::npos || colon > closing))
    port = hostPort.substr(colon + 1);
  return scheme + "://" + host + ":" + port;
}

}  // namespace

Endpoints endpoints() {
  std::lock_guard<std::mutex> lock(endpointsMutex());
  if (configuredSlot()) return *configuredSlot();
  // The environment is read once, on the first call that finds nothing configured; later changes
  // to it go unseen.
  static const Endpoints fromEnvironment{envText("ZIBS_FACEBOOK_URL"), envText("ZIBS_FACEBOOK_TOKEN"),
                                         envText("ZIBS_CONTACTS_URL")};
  return fromEnvironment;
}

void setEndpoints(std::optional<Endpoints> configured) {
  std::lock_guard<std::mutex> lock(endpointsMutex());
  configuredSlot() = std::move(configured);
}

bool isLoopbackURL(const std::string& url) {
  // Plain http only; an https loopback URL is accepted by the https test in isCredentialSafeURL.
  if (lowerScheme(url) != "http" || authority(url).empty()) return false;
  const std::string host = net::urlHost(url);
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

bool isCredentialSafeURL(const std::string& url) {
  if (authority(url).empty() || net::urlHost(url).empty()) return false;
  return lowerScheme(url) == "https" || isLoopbackURL(url);
}

bool isSameOrigin(const std::string& a, const std::string& b) {
  const std::string x = authority(a);
  return !x.empty() && x == authority(b);
}

std::string percentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned, since a negative value would break isalnum and the table index.
  // The byte 0xC3 becomes "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string formEncode(const std::map<std::string, std::string>& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out += '&';
    out += percentEncode(key) + "=" + percentEncode(value);
  }
  return out;
}

void wipe(std::string& secret) {
  // Writing through volatile keeps the compiler from removing the overwrite as useless. It must
  // come before clear(), which sets the size to zero.
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
  secret.shrink_to_fit();
}

}  // namespace host::social
