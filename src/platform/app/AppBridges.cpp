/*
 * Passes telemetry events, link paths and the push token on to the bridge singletons. Each call
 * first notes itself in one process-wide trail, which records() shows and clearRecords() empties,
 * so the trail tells what was handed over even when the bridge does nothing with it.
 */
#include "platform/app/AppBridges.h"

#include <algorithm>

#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"
#include "host/foundation/Log.h"
#include "host/net/UrlConnection.h"
#include "platform/RuntimeIPhone.h"

namespace appbridges {
namespace {
std::vector<Record>& recordList() {
  static std::vector<Record> list;
  return list;
}
void remember(const char* kind, std::string value) {
  auto& list = recordList();
  // The 257th entry pushes out the first, so the newest 256 stay in order.
  if (list.size() >= 256) list.erase(list.begin());  // a bounded trail
  list.push_back({kind, std::move(value)});
}
const char* routeName(UrlRouter::Route r) {
  switch (r) {
    case UrlRouter::Route::Store:
      return "store";
    case UrlRouter::Route::Gallery:
      return "more games";
    case UrlRouter::Route::Options:
      return "options";
    case UrlRouter::Route::Help:
      return "help";
    case UrlRouter::Route::None:
      break;
  }
  return "nowhere";
}
// Query and fragment values of a link can carry passwords and tokens: the log shows each
// as the online layer's redaction mask, keeping the names and the path.
std::string redactLinkValues(const std::string& path) {
  // "/store/?id=5&t=abc#x" becomes "/store/?id=***&t=***#***": an item without '=' is masked
  // whole, as it may itself be the value.
  const size_t start = path.find_first_of("?#");
  if (start == std::string::npos) return path;
  std::string out = path.substr(0, start);
  size_t i = start;
  while (i < path.size()) {
    out += path[i++];  // '?', '#', '&' or ';'
    const size_t end = std::min(path.find_first_of("&;#", i), path.size());
    const std::string item = path.substr(i, end - i);
    const size_t equals = item.find('=');
    if (equals != std::string::npos)
      out += item.substr(0, equals + 1) + "***";
    else if (!item.empty())
      out += "***";
    i = end;
  }
  return out;
}

}  // namespace

void logTelemetryEvent(int eventId) {
  remember("telemetry", std::to_string(eventId));
  QZSpywareManager::getInstance()->logEvent(eventId);
}

void routeUrlPath(const std::string& path) {
  remember("route", path);
  const UrlRouter::Route r = UrlRouter::route(path.c_str(), MTXStoreManager::getInstance());
  // Masking comes first, while the separators still stand as they came in the link.
  ZLOG_INFO("incoming URL path \"%s\" routed to %s",
            midp::RuntimeIPhone::escapeForLog(host::net::cutForLog(redactLinkValues(path)).c_str()).c_str(),
            routeName(r));
}

void registerPushToken() {
  // Only the token's length goes into the trail, not its bytes.
  remember("pushToken", std::to_string(midp::RuntimeIPhone::getInstance()->getPushToken().size()) + " bytes");
  MTXStoreManager::getInstance()->registerPushToken();
}

// This is the live list: the next event may move or drop its entries, so copy what must outlast
// it.
const std::vector<Record>& records() { return recordList(); }
void clearRecords() { recordList().clear(); }

}  // namespace appbridges
