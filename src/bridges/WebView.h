#pragma once
// Opens links for the game: the link goes to the runtime's URL opener, which hands it to
// the online layer's launch-link handler. A link of the application's own scheme becomes
// an in-game route (store, more games); any other link with "://" opens outside.
#include <string>
#include <vector>

namespace midp {
class String;
}

class WebView {
 public:
  // Null opens nothing.
  static void openExternalURL(midp::String* address);
  // The links handed on, newest last (at most 64; diagnostics and tests).
  static const std::vector<std::string>& getOpenedURLs();
  static void clearOpenedURLs();
};
