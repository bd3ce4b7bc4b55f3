#pragma once
// The more-games gallery's page logic: the page address, the text table, the network type
// from the reachability flags, the guest login's body, the offline copy's rewrite of a
// loaded page (image addresses to saved files) and the query of a tapped game link.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct VXGPageRequest {
  std::string baseUrl;
  int gameId = 0;
  std::string language;
  std::string country;
  std::string deviceId;  // the server-issued device id; "0" while none is known
  int sellId = 0;
  double width = 0, height = 0;
  int hardwareId = 0;
  std::optional<std::string> category;  // a phone's category; a tablet sends none
};
std::string VXGPageAddress(const VXGPageRequest& request);

// The gallery's text file (UTF-16 JSON): the table under "strings" for the language, else
// for "en"; nullopt without either.
std::optional<nlohmann::json> VXGTextTable(const std::string& fileBytes, const std::string& language);

// Reachability flags of the default route: "G" reachable over a transient (cellular)
// connection, "W" reachable, "N" otherwise or when the flags could not be read.
inline constexpr uint32_t kReachabilityTransientConnection = 1u << 0;
inline constexpr uint32_t kReachabilityReachable = 1u << 1;
std::string VXGNetworkTypeFromFlags(std::optional<uint32_t> flags);

std::string VXGLoginBody(const std::string& deviceId, const std::string& password, int gameId);

// The 32 upper-case hex digits of the MD5 of the text's UTF-8 bytes: a saved image's name.
std::string VXGImageName(const std::string& address);

struct VXGPageImage {
  std::string address;  // as written in the page, quotes included for background images
  std::string name;
};
struct VXGRewrittenPage {
  bool serverError = false;  // the page is the server's error page: nothing rewritten
  std::string html;          // image references point at "images/<name>"
  std::vector<VXGPageImage> images;
};
// Rewrites a loaded page for the offline copy. imageSources is the page script's answer:
// the "src" of its img elements joined by ",".
VXGRewrittenPage VXGRewritePage(const std::string& html, const std::string& imageSources);
// A background image's address as fetched: one leading and one trailing quote removed.
std::string VXGUnquotedAddress(const std::string& address);

struct VXGLink {
  std::string productId;
  bool featured = false;
  std::string category;
  int sidebar = 0;
};
// The query of a tapped game link; parts without exactly one "=" are ignored.
VXGLink VXGParseLinkQuery(const std::string& query);
// The query (after "?", before "#") and the fragment (after "#") of an address.
std::string VXGUrlQuery(const std::string& url);
std::string VXGUrlFragment(const std::string& url);
// Whether the system opener may be handed the address: http and https only.
bool VXGMayOpenExternally(const std::string& url);
