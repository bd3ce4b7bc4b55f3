/*
 * Builds a page view for the bridge's link on the key window, and takes it down again.
 */
#include "bridges/WebViewImpl.h"

#include "bridges/WebView.h"
#include "host/foundation/Log.h"
#include "host/uikit/Application.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/String.h"

bool WebViewImpl::showURL() {
  host::uikit::Application* app = host::uikit::Application::shared();
  host::uikit::Window* window = app ? app->keyWindow() : nullptr;
  if (!window) {
    ZLOG_WARN("web view: no key window to show a page in");
    return false;
  }
  // The kept sides are read the other way round: the page stands upright on the phone.
  view_ = std::make_shared<host::uikit::WebView>(
      host::uikit::Rect{0, 0, static_cast<double>(ScreenShortSide), static_cast<double>(ScreenLongSide)});
  // weak_from_this gives a usable pointer only while a shared_ptr owns this object, which the
  // bridge's make_shared provides.
  view_->setDelegate(weak_from_this());
  scalesPageToFit_ = true;
  midp::String* url = m_manager ? m_manager->getURL() : nullptr;
  // Without a link the page is still added, empty, and the answer is still true.
  if (url) view_->loadRequest(url->toUtf8());
  window->addSubview(view_);
  return true;
}

void WebViewImpl::hide() {
  // Hiding twice, or before any show, does nothing.
  if (!view_) return;
  view_->removeFromSuperview();
  view_.reset();
}

bool WebViewImpl::shouldStartLoadWithRequest(host::uikit::WebView&, const std::string&,
                                             host::uikit::WebViewNavigationType) {
  return true;
}
