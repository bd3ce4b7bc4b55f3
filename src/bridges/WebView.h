#pragma once
// Opens web pages outside the game. This form records the addresses it is given; the
// system browser is reached once the bridge to the host's URL opener exists.
#include <string>
#include <vector>

namespace midp {
class String;
}

class WebView {
 public:
  // Converts the text to UTF-8 and hands it to the URL opener; null opens nothing.
  static void openExternalURL(midp::String* address);
  static const std::vector<std::string>& getOpenedURLs();
  static void clearOpenedURLs();
};
