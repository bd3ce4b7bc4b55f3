/*
 * Turns text into text for the gallery: addresses, the login body, the text table and the
 * rewritten offline page. The functions keep no state and touch neither screen nor network, so a
 * result depends on the arguments alone. Page rewriting ties the helpers together: it splits the
 * page at its image markers, names each image by its hash and swaps the address for that name. A
 * caller has to save the listed images under the same names for the result to display.
 */
#include "StoreUI/VXGPage.h"

#include <cctype>
#include <cstdio>

#include "StoreUI/MTXStoreController.h"
#include "host/foundation/Values.h"
#include "host/net/Digest.h"

namespace {
void vxgReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search resumes behind the inserted text, so replacing "&" with "&amp;" does not find the
  // new "&" again and loop without end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string vxgAmpersands(std::string address) {
  vxgReplaceAll(address, "&", "&amp;");
  return address;
}

std::vector<std::string> vxgSplit(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  // The rest after the last separator is kept even when empty, so n separators give n + 1 parts.
  parts.push_back(text.substr(from));
  return parts;
}
}  // namespace

std::string VXGPageAddress(const VXGPageRequest& r) {
  char size[64];
  std::snprintf(size, sizeof size, "&width=%.0f&height=%.0f", r.width, r.height);
  std::string url = r.baseUrl + "/frimbo-iphone-gameframe/moregames.jsp?gameid=" + std::to_string(r.gameId) +
                    "&gamelocale=" + r.language + "&country=" + r.country +
                    "&qzdeviceid=" + (r.deviceId.empty() ? std::string("0") : r.deviceId) +
                    "&sellid=" + std::to_string(r.sellId) + size + "&deviceId=" + std::to_string(r.hardwareId);
  if (r.category) url += "&cat=" + *r.category;
  return url;
}

std::optional<nlohmann::json> VXGTextTable(const std::string& fileBytes, const std::string& language) {
  const auto text = DecodeUtf16Text(fileBytes);
  if (!text) return std::nullopt;
  // Parsing with exceptions off hands malformed JSON on as a discarded value instead of throwing.
  return StoreConfigTable(nlohmann::json::parse(*text, nullptr, false), "strings", language);
}

std::string VXGNetworkTypeFromFlags(std::optional<uint32_t> flags) {
  if (!flags) return "N";
  const uint32_t both = kReachabilityReachable | kReachabilityTransientConnection;
  // Flags 3 give "G" and 2 gives "W"; 1 alone lacks the reachable bit and falls through to "N".
  if ((*flags & both) == both) return "G";
  if ((*flags & both) == kReachabilityReachable) return "W";
  return "N";
}

std::string VXGLoginBody(const std::string& deviceId, const std::string& password, int gameId) {
  return "socialid=" + deviceId + "&password=" + password + "&networkname=apple&screenname=guest&gameid=" +
         std::to_string(gameId) + "&clienttype=iphone";
}

std::string VXGImageName(const std::string& address) { return host::net::hexUpper(host::net::md5(address)); }

std::string VXGUnquotedAddress(const std::string& address) {
  std::string a = address;
  if (!a.empty() && (a.front() == '\'' || a.front() == '"')) a.erase(0, 1);
  // Emptiness is tested again because a text of one quote is already used up by the line above.
  if (!a.empty() && (a.back() == '\'' || a.back() == '"')) a.pop_back();
  return a;
}

VXGRewrittenPage VXGRewritePage(const std::string& html, const std::string& imageSources) {
  VXGRewrittenPage out;
  if (html.find("HTTP ERROR") != std::string::npos) {
    out.serverError = true;
    return out;
  }
  out.html = html;
  const std::vector<std::string> pieces = vxgSplit(html, "background-image:url(");
  // Piece 0 is the text before the first marker and holds no address. A piece without ")" is taken
  // whole.
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string address = pieces[i].substr(0, pieces[i].find(')'));
    if (address.find("http") == std::string::npos) continue;
    const std::string name = VXGImageName(address);
    out.images.push_back({address, name});
    // The address still carries any quotes it had in the page, so the replacement brings its own
    // pair.
    vxgReplaceAll(out.html, vxgAmpersands(address), "'images/" + name + "'");
  }
  if (!imageSources.empty())
    for (const std::string& address : vxgSplit(imageSources, ",")) {
      if (address.empty()) continue;
      const std::string name = VXGImageName(address);
      out.images.push_back({address, name});
      // The script reports plain addresses while the serialised page writes "&" as "&amp;", so the
      // search uses the escaped form.
      vxgReplaceAll(out.html, vxgAmpersands(address), "images/" + name);
    }
  return out;
}

VXGLink VXGParseLinkQuery(const std::string& query) {
  VXGLink link;
  for (const std::string& part : vxgSplit(query, "&")) {
    const std::vector<std::string> kv = vxgSplit(part, "=");
    // "cat=" still has two parts and sets an empty category. A repeated key keeps its last value.
    if (kv.size() != 2) continue;
    if (kv[0] == "p")
      link.productId = kv[1];
    else if (kv[0] == "ft")
      link.featured = host::textToBool(kv[1]);
    else if (kv[0] == "cat")
      link.category = kv[1];
    else if (kv[0] == "sb")
      link.sidebar = static_cast<int>(host::textToLongLong(kv[1]));
  }
  return link;
}

std::string VXGUrlQuery(const std::string& url) {
  const size_t hash = url.find('#');
  // Cutting the fragment first keeps a "?" behind "#" from counting as a query: "a#b?c" has none.
  const std::string head = url.substr(0, hash);
  const size_t q = head.find('?');
  return q == std::string::npos ? std::string() : head.substr(q + 1);
}

std::string VXGUrlFragment(const std::string& url) {
  const size_t hash = url.find('#');
  return hash == std::string::npos ? std::string() : url.substr(hash + 1);
}

bool VXGMayOpenExternally(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}
