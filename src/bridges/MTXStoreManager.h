#pragma once
// The game's bridge to the store and the promotional services of the online layer: it
// opens the store, fetches the new-items badge, the banner, the tickers and the in-app
// message, passes language and push token on, installs every downloaded store item, hands
// the unlock of an item without content to the game and links of the application's own
// scheme to the URL router. It is the game's listener of online events (listener 0).
//
// The bridge frame shared by the bridges of this folder: the bridge is a Displayable
// holding one reference on itself (the runtime's smart pointers never free it) and owns a
// companion "...Impl" whose methods run on the main thread; the bridge reaches it only by
// posting one of its methods there, waiting or not as fixed per call.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Displayable.h"
#include "runtime/Image.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {
class Display;
class DLCInstaller;
}  // namespace midp

class MTXStoreManager;

// The main-thread side of the store bridge. It keeps a plain pointer back and never owns
// the bridge.
class MTXStoreManagerImpl {
 public:
  explicit MTXStoreManagerImpl(MTXStoreManager* manager) : m_manager(manager) {}
  void registerToken();
  void connectToStore();
  void getBadge();
  void getBanner();
  void getTickers();
  MTXStoreManager* manager() const { return m_manager; }

 private:
  MTXStoreManager* m_manager;
};

class MTXStoreManager : public midp::Displayable {
 public:
  // The values compiled into the program.
  static constexpr const char* kVersion = "1.3.156";
  static constexpr const char* kHardwareId = "9999";
  static constexpr const char* kDeviceId = "9999";
  static constexpr const char* kProductId = "9999";
  static constexpr const char* kAppSellId = "9999";

  static MTXStoreManager* getInstance();
  ~MTXStoreManager() override;
  MTXStoreManager(const MTXStoreManager&) = delete;
  MTXStoreManager& operator=(const MTXStoreManager&) = delete;

  midp::Class* getClass() override;
  // The store bridge never becomes the current screen.
  void showNotify() override {}
  void hideNotify() override {}

  // Configuration from the compiled values (once); an invalid one prints its values and
  // leaves the bridge unconfigured and deaf.
  void configure();
  // The same from given texts (a null text leaves its id unset).
  void configure(const char* version, const char* hardwareIdText, const char* deviceIdText,
                 const char* productIdText, const char* appSellIdText);
  // Keeps the ids and the version; the first call registers the event callback.
  void setConfiguration(int32_t hardwareId, int32_t productId, int32_t appSellId, const std::string& version);
  bool isConfigured() const;
  bool isListening() const { return listening; }
  const std::string& getLanguage() const { return language; }
  // The configured version text; empty while unconfigured (see hasVersion).
  const std::string& getVersion() const { return version ? *version : empty(); }
  bool hasVersion() const { return version.has_value(); }
  int32_t getHardwareId() const { return hardwareId; }
  int32_t getProductId() const { return productId; }
  int32_t getAppSellId() const { return appSellId; }

  // A locale ("fr_FR") or code ("fr"): a new code drops the banner and the tickers and
  // reaches the online layer.
  void setLanguage(midp::String* locale);
  // Registers the stored push token on the main thread without waiting; answers whether
  // one was stored.
  bool registerPushToken();
  // Listening ends and the online layer shuts down, once.
  void shutdown();
  bool isShutDown() const { return shutDownCalled; }

  // Opens the store on the main thread (waiting) and keeps the installer for the items it
  // delivers.
  void connectToStore(midp::Display* display, midp::DLCInstaller* installer);

  // The badge image for the new-items count (1 to 10), else null; asks once.
  midp::Image* getBadgeCount();
  midp::Image* getBadgeImage() { return getBadgeCount(); }
  void requestBanner();
  midp::Image* getBannerImage();
  midp::String* getBannerURL() const { return bannerReceived ? bannerURL.get() : nullptr; }
  int32_t getBannerId() const { return bannerReceived ? bannerId : 0; }
  void requestTickers();
  int32_t getTickerCount() const { return tickersReceived ? static_cast<int32_t>(tickerIds.size()) : 0; }
  // Null or 0 for an index outside [0, count) and before the reply.
  midp::String* getTickerMessage(int32_t index);
  midp::String* getTickerURL(int32_t index) const;
  int32_t getTickerId(int32_t index) const;
  // Shows the pending in-app messages or asks the server for them.
  int getSdkMessage();

  // The online layer's events for the game (listener 0).
  static void onSdkEvent(int event, int requestId, const nlohmann::json& data);
  // Whether the game holds a delivered store item: its pack loaded, or its unlock kept.
  static bool holdsItem(int sellId, bool downloadable);

  // Diagnostics.
  int32_t getStoreOpenCount() const { return storeOpens; }
  int32_t getSdkMessageRequestCount() const { return sdkMessageRequests; }
  int32_t getBadgeRequestCount() const { return badgeRequests; }
  int32_t getBannerRequestCount() const { return bannerRequests; }
  int32_t getTickersRequestCount() const { return tickersRequests; }
  bool isBadgePending() const { return badgePending; }
  bool isBannerPending() const { return bannerPending; }
  bool isTickersPending() const { return tickersPending; }
  midp::DLCInstaller* getInstaller() const { return installer; }

  // Tests: a promotion as if its reply had arrived.
  struct Promotion {
    midp::ReferenceCountedPointer<midp::Image> image;
    midp::ReferenceCountedPointer<midp::String> message;
    midp::ReferenceCountedPointer<midp::String> url;
    int32_t id = -1;
  };
  void setBanner(Promotion promotion);
  void setTickers(std::vector<Promotion> messages);
  // Tests: where the outcome of a downloaded item goes (the store screens by default).
  using ItemReport = std::function<bool(int32_t sellId, bool installed)>;
  static void setItemReportForTesting(ItemReport report);
  // Tests start from the constructed state, unconfigured and not listening.
  void resetForTesting();

 private:
  friend class MTXStoreManagerImpl;
  MTXStoreManager();
  static const std::string& empty();
  void clearState();
  void post(void (MTXStoreManagerImpl::*method)(), bool waitUntilDone);
  void onItemDownloaded(const nlohmann::json& data);
  // An item without content (event 14): the game takes the unlock.
  void onUnlockItem(const nlohmann::json& data);
  void reportItem(int32_t sellId, bool installed);
  void onBadgeCount(const nlohmann::json& data);
  void onBadgeFailed();
  void onBanner(const nlohmann::json& data);
  void onBannerFailed();
  void onTickers(const nlohmann::json& data);
  void onTickersFailed();
  void onOpenURL(const nlohmann::json& data);

  MTXStoreManagerImpl* companion = nullptr;
  midp::DLCInstaller* installer = nullptr;
  bool listening = false;
  int32_t hardwareId = -1;
  int32_t productId = -1;
  int32_t appSellId = -1;
  // Empty until the game first tells its language: the first call always reaches the online
  // layer, whose record may hold the language of an earlier run.
  std::string language;
  std::optional<std::string> version;
  bool badgeReceived = false, badgePending = false, badgeFailed = false;
  int32_t badgeCount = -1;
  int32_t badgeShownCount = -1;
  midp::ReferenceCountedPointer<midp::Image> badgeImage;
  bool bannerReceived = false, bannerPending = false, bannerFailed = false;
  midp::ReferenceCountedPointer<midp::Image> bannerImage;
  midp::ReferenceCountedPointer<midp::String> bannerURL;
  int32_t bannerId = -1;
  bool tickersReceived = false, tickersPending = false, tickersFailed = false;
  std::vector<midp::ReferenceCountedPointer<midp::String>> tickerMessages;
  std::vector<midp::ReferenceCountedPointer<midp::String>> tickerURLs;
  std::vector<int32_t> tickerIds;

  bool shutDownCalled = false;
  int32_t storeOpens = 0;
  int32_t sdkMessageRequests = 0;
  int32_t badgeRequests = 0;
  int32_t bannerRequests = 0;
  int32_t tickersRequests = 0;
};

// Links of the application's own scheme, as paths ("/store/", "/vxg/"): the first marker
// found anywhere in the text decides. "/options/" and "/help/" are known and do nothing.
class UrlRouter {
 public:
  enum class Route { None, Store, Gallery, Options, Help };
  // Null text or text that is not UTF-8 routes nowhere.
  static Route route(const char* utf8Path, MTXStoreManager* store = nullptr);
  // The decision alone, without acting.
  static Route classify(const char* utf8Path);
};
