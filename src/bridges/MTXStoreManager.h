#pragma once
// The game's bridge to the store and the online services: it holds the configuration the
// online layer needs (hardware, product and sell ids, language, version), passes the
// language on, registers the push token and shuts the online services down at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Image.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {
class Display;
class DLCInstaller;
}  // namespace midp

class MTXStoreManager {
 public:
  static MTXStoreManager* getInstance();
  virtual ~MTXStoreManager() = default;

  // The configuration; the bridge is configured once every part is given.
  void configure(int32_t hardwareId, int32_t productId, int32_t appSellId, const std::string& language,
                 const std::string& version);
  bool isConfigured() const;
  const std::string& getLanguage() const { return language; }
  const std::string& getVersion() const { return version; }

  // Passes the language code to the store (null leaves it unchanged).
  void setLanguage(midp::String* languageCode);
  // Registers a stored remote-notification token with the online services, on the main
  // thread without waiting; nothing when no token is stored. Answers whether one was queued.
  bool registerPushToken();
  // Shuts the online services down once; later calls do nothing.
  void shutdown();
  bool isShutDown() const { return shutDown; }
  // The store's new-items badge for the main menu; null until the store reports a count
  // (the calls are counted until then).
  midp::Image* getBadgeImage() {
    ++badgeRequests;
    return nullptr;
  }
  int32_t getBadgeRequestCount() const { return badgeRequests; }

  // The main menu's promotional banner and news ticker. Until the online layer delivers
  // them the bridge answers what it was given (nothing by default) and counts the calls.
  midp::Image* getBannerImage() {
    ++bannerRequests;
    return banner.image.get();
  }
  midp::String* getBannerURL() const { return banner.url.get(); }
  int32_t getBannerId() const { return banner.id; }
  int32_t getTickerCount() const { return static_cast<int32_t>(tickers.size()); }
  // Null, empty and -1 for an index outside the messages.
  midp::String* getTickerMessage(int32_t index) const;
  midp::String* getTickerURL(int32_t index) const;
  int32_t getTickerId(int32_t index) const;
  int32_t getBannerRequestCount() const { return bannerRequests; }
  struct Promotion {
    midp::ReferenceCountedPointer<midp::Image> image;
    midp::ReferenceCountedPointer<midp::String> message;
    midp::ReferenceCountedPointer<midp::String> url;
    int32_t id = -1;
  };
  void setBanner(Promotion promotion) { banner = std::move(promotion); }
  void setTickers(std::vector<Promotion> messages) { tickers = std::move(messages); }

  // Opens the store screens over the display; recorded until the store's screens are
  // wired to the menu.
  void connectToStore(midp::Display* display, midp::DLCInstaller* installer);
  int32_t getStoreOpenCount() const { return storeOpens; }
  // Asks the online layer for its in-app message once the menu is up (counted).
  void getSdkMessage() { ++sdkMessageRequests; }
  int32_t getSdkMessageRequestCount() const { return sdkMessageRequests; }
  // Tests start from an unconfigured bridge.
  void resetForTesting();

 private:
  MTXStoreManager() = default;

  int32_t hardwareId = -1;
  int32_t productId = -1;
  int32_t appSellId = -1;
  std::string language;
  std::string version;
  bool languageSet = false;
  bool versionSet = false;
  bool shutDown = false;
  int32_t badgeRequests = 0;
  int32_t bannerRequests = 0;
  int32_t storeOpens = 0;
  int32_t sdkMessageRequests = 0;
  Promotion banner;
  std::vector<Promotion> tickers;
};

// Paths of the application's own links ("qz<sell id>://..."): "/store/" and "/vxg/" open the
// store and the more-games gallery from the menu entry point; "/options/" and "/help/" are
// known and do nothing.
class UrlRouter {
 public:
  enum class Route { None, Store, Gallery, Options, Help };
  // Null or unknown paths route nowhere.
  static Route route(const char* utf8Path);
};
