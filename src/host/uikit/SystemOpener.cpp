/*
 * Keeps one process-wide list of addresses behind a mutex: openURLInSystem appends to it,
 * systemOpenedURLs returns a copy that can be read without the lock, and resetSystemOpenedURLs
 * empties it.
 */
#include "host/uikit/SystemOpener.h"

#include <mutex>

#include "host/foundation/Log.h"
#include "host/net/UrlConnection.h"

namespace host::uikit {
namespace {
struct SystemOpenerState {
  std::mutex lock;
  std::vector<std::string> opened;
};
SystemOpenerState& systemOpener() {
  static SystemOpenerState state;
  return state;
}
}  // namespace

void openURLInSystem(const std::string& url) {
  // The log gets the loggableUrl form, while the list keeps the address unchanged.
  ZLOG_INFO("system opener: %s", host::net::loggableUrl(url).c_str());
  SystemOpenerState& s = systemOpener();
  std::lock_guard<std::mutex> hold(s.lock);
  s.opened.push_back(url);
}

std::vector<std::string> systemOpenedURLs() {
  SystemOpenerState& s = systemOpener();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.opened;
}

void resetSystemOpenedURLs() {
  SystemOpenerState& s = systemOpener();
  std::lock_guard<std::mutex> hold(s.lock);
  s.opened.clear();
}

}  // namespace host::uikit
