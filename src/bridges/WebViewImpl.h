#pragma once
// The companion of the WebView bridge: a page view over the key window showing the
// bridge's link, scaled to fit, in the screen's portrait frame. Every load is allowed; it
// turns only to landscape right.
#include <memory>

#include "host/uikit/WebView.h"

class WebView;

class WebViewImpl : public host::uikit::WebViewDelegate, public std::enable_shared_from_this<WebViewImpl> {
 public:
  explicit WebViewImpl(WebView* manager) : m_manager(manager) {}
  // Makes the page view (0, 0, screen short side, screen long side), loads the link and
  // adds the view to the key window; false (logged) without a key window.
  bool showURL();
  // Removes the page view and lets it go.
  void hide();
  bool shouldStartLoadWithRequest(host::uikit::WebView&, const std::string& url,
                                  host::uikit::WebViewNavigationType) override;
  static bool shouldAutorotateToInterfaceOrientation(long orientation) { return orientation == 3; }
  const std::shared_ptr<host::uikit::WebView>& view() const { return view_; }
  bool scalesPageToFit() const { return scalesPageToFit_; }

 private:
  WebView* m_manager;
  std::shared_ptr<host::uikit::WebView> view_;
  bool scalesPageToFit_ = false;
};
