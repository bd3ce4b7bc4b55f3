#pragma once
// Opens links for the game: the link goes to the runtime's URL opener, which hands it to
// the online layer's launch-link handler. A link of the application's own scheme becomes
// an in-game route (store, more games); any other link with "://" opens outside.
// A WebView object also keeps one link to show in a page over the game (its companion,
// WebViewImpl); nothing in the game makes one today.
#include <memory>
#include <string>
#include <vector>

#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

class WebViewImpl;

class WebView {
 public:
  explicit WebView(midp::String* url = nullptr);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // The link to show.
  midp::String* getURL() const { return url.get(); }
  WebViewImpl& companion() const { return *impl; }

  // Null opens nothing.
  static void openExternalURL(midp::String* address);
  // The links handed on, newest last (at most 64; diagnostics and tests).
  static const std::vector<std::string>& getOpenedURLs();
  static void clearOpenedURLs();

 private:
  std::shared_ptr<WebViewImpl> impl;
  midp::ReferenceCountedPointer<midp::String> url;
};
