/*
 * Hands a link to the runtime's opener and keeps a short record of links opened, shared by the
 * whole program.
 */
#include "bridges/WebView.h"

#include "bridges/WebViewImpl.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace {
std::vector<std::string>& openedLinks() {
  static std::vector<std::string> urls;
  return urls;
}
}  // namespace

WebView::WebView(midp::String* link) : impl(std::make_shared<WebViewImpl>(this)), url(link) {}

WebView::~WebView() {
  // Takes a page that is still showing off the window before the companion is released.
  if (impl) impl->hide();
}

void WebView::openExternalURL(midp::String* address) {
  midp::ReferenceCountedPointer<midp::String> held(address);
  if (!address) return;
  const std::string text = address->toUtf8();
  auto& list = openedLinks();
  // With 64 links held, the oldest goes before the new one is added.
  if (list.size() >= 64) list.erase(list.begin());
  list.push_back(text);
  midp::RuntimeIPhone::openURL(text.c_str());
}

const std::vector<std::string>& WebView::getOpenedURLs() { return openedLinks(); }

void WebView::clearOpenedURLs() { openedLinks().clear(); }
