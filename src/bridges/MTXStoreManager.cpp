#include "bridges/MTXStoreManager.h"

#include <cstring>

#include "App/DirectSocialRequests.h"
#include "App/OnlineLifecycle.h"
#include "StoreUI/MTXStoreMain.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/String.h"

MTXStoreManager* MTXStoreManager::getInstance() {
  static MTXStoreManager instance;
  return &instance;
}

void MTXStoreManager::configure(int32_t hw, int32_t product, int32_t sellId, const std::string& lang,
                                const std::string& ver) {
  hardwareId = hw;
  productId = product;
  appSellId = sellId;
  language = lang;
  version = ver;
  languageSet = true;
  versionSet = true;
}

bool MTXStoreManager::isConfigured() const {
  return hardwareId != -1 && productId != -1 && appSellId != -1 && languageSet && versionSet;
}

void MTXStoreManager::setLanguage(midp::String* languageCode) {
  midp::ReferenceCountedPointer<midp::String> held(languageCode);
  if (!languageCode) return;
  language = languageCode->toUtf8();
  languageSet = true;
}

bool MTXStoreManager::registerPushToken() {
  std::string token = midp::RuntimeIPhone::getInstance()->getPushToken();
  if (token.empty()) return false;
  host::RunLoop::main().performOnMain(
      [token]() { ZLOG_INFO("push token registered (%zu bytes)", token.size()); }, false);
  return true;
}

void MTXStoreManager::shutdown() {
  if (shutDown) return;
  shutDown = true;
  ShutdownSDK();
}

midp::String* MTXStoreManager::getTickerMessage(int32_t index) const {
  return index >= 0 && index < getTickerCount() ? tickers[index].message.get() : nullptr;
}

midp::String* MTXStoreManager::getTickerURL(int32_t index) const {
  return index >= 0 && index < getTickerCount() ? tickers[index].url.get() : nullptr;
}

int32_t MTXStoreManager::getTickerId(int32_t index) const {
  return index >= 0 && index < getTickerCount() ? tickers[index].id : -1;
}

void MTXStoreManager::connectToStore(midp::Display* /*display*/, midp::DLCInstaller* installer) {
  ++storeOpens;
  ZLOG_INFO("store requested from the menu (%s pack installer)", installer ? "with" : "without");
}

void MTXStoreManager::resetForTesting() { *this = MTXStoreManager(); }

UrlRouter::Route UrlRouter::route(const char* utf8Path) {
  if (!utf8Path) return Route::None;
  if (std::strstr(utf8Path, "/store/")) {
    // The store's menu entry point, in landscape, nothing excluded.
    ConnectToStore(std::string("menu"), true, std::nullopt, 0);
    return Route::Store;
  }
  if (std::strstr(utf8Path, "/vxg/")) {
    // The more-games gallery from the menu.
    ShowMoreGames(std::string("menu"));
    return Route::Gallery;
  }
  if (std::strstr(utf8Path, "/options/")) return Route::Options;
  if (std::strstr(utf8Path, "/help/")) return Route::Help;
  return Route::None;
}
