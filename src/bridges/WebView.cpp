#include "bridges/WebView.h"

#include "host/foundation/Log.h"
#include "runtime/String.h"

namespace {
std::vector<std::string>& opened() {
  static std::vector<std::string> urls;
  return urls;
}
}  // namespace

void WebView::openExternalURL(midp::String* address) {
  if (!address) return;
  opened().push_back(address->toUtf8());
  ZLOG_INFO("WebView: external address %s kept (no URL opener yet)", opened().back().c_str());
}

const std::vector<std::string>& WebView::getOpenedURLs() { return opened(); }

void WebView::clearOpenedURLs() { opened().clear(); }
