/*
 * Stands between the game and the online store layer: it fetches the badge count, banner and
 * tickers for the menu, and handles downloaded items, unlocks and links. A request sets its
 * pending flag and posts a companion method to the main thread; the answer comes back through
 * onSdkEvent, whose handlers fill the fields, set the received flag and clear the pending one. The
 * three kinds of request hold each other back, so a new one starts only when none is pending.
 * Requests need listening, which setConfiguration turns on when it registers the event listener
 * and shutdown turns off.
 */
#include "bridges/MTXStoreManager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "App/CoreEvents.h"
#include "App/DirectSocialRequests.h"
#include "App/OnlineLifecycle.h"
#include "App/ServiceRecords.h"
#include "App/SocialLocalFunctions.h"
#include "App/StoreCatalogue.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/MTXStoreMain.h"
#include "game/assets/DLCHandler.h"
#include "game/assets/StoreUnlocks.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "platform/Files.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/SharedText.h"
#include "runtime/System.h"
#include "runtime/Thread.h"

using midp::ReferenceCountedPointer;

namespace {

// While this is empty, reportItem tells the online layer directly; a function set here takes the
// report instead.
MTXStoreManager::ItemReport& itemReport() {
  static MTXStoreManager::ItemReport report;
  return report;
}

// An event value as a whole number: numbers as they are, texts through parseInt's rules.
int32_t eventInt(const nlohmann::json& value, int32_t otherwise) {
  // Integers are read at 64 bits and then narrowed to 32; the next line cuts fractions toward
  // zero, so 3.9 gives 3.
  if (value.is_number_integer()) return static_cast<int32_t>(value.get<int64_t>());
  if (value.is_number()) return static_cast<int32_t>(value.get<double>());
  if (value.is_string()) {
    ReferenceCountedPointer<midp::String> text(midp::String::fromUtf8(value.get<std::string>()));
    return text->parseInt();
  }
  // Null, booleans, arrays and objects end here. The handlers pass null for a missing key, so that
  // case takes the fallback too.
  return otherwise;
}

// An absent text stays a null pointer, so it remains distinct from a text that is present but
// empty.
midp::String* newText(const std::optional<std::string>& utf8) {
  return utf8 ? midp::String::fromUtf8(*utf8) : nullptr;
}

}  // namespace

// ---- companion ------------------------------------------------------------------------

void MTXStoreManagerImpl::registerToken() {
  RegisterToken(midp::RuntimeIPhone::getInstance()->getPushToken());
}

void MTXStoreManagerImpl::connectToStore() { ConnectToStore(std::nullopt, true, std::nullopt, 0); }

void MTXStoreManagerImpl::getBadge() { GetStoreBadgesCount(); }

void MTXStoreManagerImpl::getBanner() { GetBanner(1); }

void MTXStoreManagerImpl::getTickers() { GetTickers(1, 10); }

// ---- bridge ---------------------------------------------------------------------------

MTXStoreManager* MTXStoreManager::getInstance() {
  static MTXStoreManager instance;
  return &instance;
}

MTXStoreManager::MTXStoreManager() {
  addRef();  // the runtime's references never free the bridge
  companion = new MTXStoreManagerImpl(this);
  // With valid built-in values this already registers the event listener, so the first getInstance
  // call is what starts listening.
  configure();
}

MTXStoreManager::~MTXStoreManager() {
  // At program exit the online layer's own state may already be gone, so the layer is
  // shut down by the MIDlet's destroy step (shutdown), not from here.
  delete companion;
  companion = nullptr;
}

midp::Class* MTXStoreManager::getClass() { return new midp::NamedClass("MTXStoreManager"); }

const std::string& MTXStoreManager::empty() {
  static const std::string text;
  return text;
}

// Runs a companion method on the main thread. Without waiting, the caller goes on at once and the
// work holds only the raw companion pointer, which is why the companion lives as long as the
// bridge.
void MTXStoreManager::post(void (MTXStoreManagerImpl::*method)(), bool waitUntilDone) {
  MTXStoreManagerImpl* impl = companion;
  // The menu asks for its banner and tickers from the game's frame: on the model whose
  // frames run on a thread of their own, the wait for the main thread counts as off the
  // frame, so that the main thread (which otherwise waits for the frame) does the work.
  std::optional<midp::MainThreadWaitScope> offFrame;
  // Made only for a waiting call, and kept to the end of the function so that it covers the whole
  // wait.
  if (waitUntilDone) offFrame.emplace();
  host::RunLoop::main().performOnMain([impl, method]() { (impl->*method)(); }, waitUntilDone);
}

void MTXStoreManager::configure() { configure(kVersion, kHardwareId, kDeviceId, kProductId, kAppSellId); }

void MTXStoreManager::configure(const char* versionText, const char* hardwareIdText, const char* deviceIdText,
                                const char* productIdText, const char* appSellIdText) {
  // The first complete configuration wins; later calls change nothing.
  if (isConfigured()) return;
  const char* texts[] = {hardwareIdText, deviceIdText, productIdText, appSellIdText};
  // -1 marks an id as missing. A null text leaves it in place, and a text that parses to -1 is
  // refused just the same.
  int32_t ids[4] = {-1, -1, -1, -1};
  for (int i = 0; i < 4; ++i)
    if (texts[i]) {
      ReferenceCountedPointer<midp::String> text(midp::String::fromUtf8(texts[i]));
      ids[i] = text->parseInt();
    }
  // The device id must be valid like the others, but it is only checked here and not passed on.
  if (ids[0] != -1 && ids[1] != -1 && ids[2] != -1 && ids[3] != -1 && versionText) {
    setConfiguration(ids[0], ids[2], ids[3], versionText);
    return;
  }
  // Standard output carries only what a flag asks for: the five lines go to the log stream.
  midp::DebugPrintf("invalid MTX configuration!");
  midp::DebugPrintf("  hardwareId: %i", ids[0]);
  midp::DebugPrintf("  deviceId: %i", ids[1]);
  midp::DebugPrintf("  prodId: %i", ids[2]);
  midp::DebugPrintf("  appSellId: %i", ids[3]);
}

void MTXStoreManager::setConfiguration(int32_t hw, int32_t product, int32_t sellId, const std::string& ver) {
  hardwareId = hw;
  productId = product;
  appSellId = sellId;
  version = ver;
  // The listener and the delivery check are registered once per listening period; a further call
  // while listening only replaces the ids and version.
  if (!listening) {
    listening = true;
    RegisterGameListener(&MTXStoreManager::onSdkEvent);
    MTXStoreInfo::setDeliveryCheck(&MTXStoreManager::holdsItem);
  }
}

// Tells the store whether the player already has an item: plain unlocks are looked up by sell id
// in the unlock records, downloadable ones by their installed pack.
bool MTXStoreManager::holdsItem(int sellId, bool downloadable) {
  if (!downloadable) return midp::StoreUnlocks::getInstance()->isUnlocked(sellId);
  // The user handler asks the bundle handler for the packs it lacks.
  midp::DLCHandler* handler = midp::DLCHandler::getInstance();
  // Without a handler the item counts as not held.
  return handler && handler->findPackBySellId(sellId);
}

bool MTXStoreManager::isConfigured() const {
  return hardwareId != -1 && productId != -1 && appSellId != -1 && version.has_value();
}

void MTXStoreManager::setLanguage(midp::String* locale) {
  ReferenceCountedPointer<midp::String> held(locale);
  if (!locale) return;
  std::string code = locale->toUtf8();
  // Only the first two characters count: "en_US" becomes "en", and a later "en_GB" is then the
  // same language and keeps what was fetched.
  if (locale->length() != 2) {
    ReferenceCountedPointer<midp::String> two(locale->substring(0, std::min<int32_t>(2, locale->length())));
    code = two->toUtf8();
  }
  if (!language.empty() && code == language) return;
  // Clearing the received flags makes the next getter ask again in the new language. The badge
  // state and the pending flags are left alone, so a request already under way still blocks a new
  // one until it is answered.
  bannerImage = nullptr;
  bannerURL = nullptr;
  bannerId = -1;
  bannerReceived = bannerFailed = false;
  tickerMessages.clear();
  tickerURLs.clear();
  tickerIds.clear();
  tickersReceived = false;  // a tickers failure stays
  language = code;
  SetLanguage(language);
}

// True means only that a token existed and its registration was posted, not that it has been
// completed.
bool MTXStoreManager::registerPushToken() {
  if (midp::RuntimeIPhone::getInstance()->getPushToken().empty()) return false;
  post(&MTXStoreManagerImpl::registerToken, false);
  return true;
}

void MTXStoreManager::shutdown() {
  if (!listening) return;
  // Cleared before the layer goes down, so no getter starts a new request and a second shutdown
  // does nothing. Values already received can still be read.
  listening = false;
  shutDownCalled = true;
  ShutdownSDK();
}

void MTXStoreManager::connectToStore(midp::Display* /*display*/, midp::DLCInstaller* pack) {
  // Kept for onItemDownloaded, which may run long after this call. The pointer is not owned here,
  // so the installer must stay valid until another opening replaces it; null sends packs to the
  // user's handler.
  installer = pack;
  ++storeOpens;
  post(&MTXStoreManagerImpl::connectToStore, true);
}

midp::Image* MTXStoreManager::getBadgeCount() {
  // Meant to be called repeatedly: the first call that finds no other request pending posts the
  // question and returns null, and later calls return null until the count is in.
  if (listening && !badgeReceived && !badgePending && !badgeFailed && !bannerPending && !tickersPending) {
    badgePending = true;
    ++badgeRequests;
    post(&MTXStoreManagerImpl::getBadge, false);
    return nullptr;
  }
  if (!badgeReceived) return nullptr;
  // The picture is loaded again only when the count has changed, not on each call.
  if (badgeCount != badgeShownCount) {
    badgeShownCount = badgeCount;
    badgeImage = nullptr;
    // There are pictures for 1 to 10 only: a count of 3 loads badge_mainmenu_3.png, while 0, 11 or
    // the -1 of a failure shows no badge.
    if (badgeCount >= 1 && badgeCount <= 10) {
      char name[32];
      std::snprintf(name, sizeof name, "badge_mainmenu_%d.png", badgeCount);
      ReferenceCountedPointer<midp::String> resource(midp::String::fromUtf8(name));
      badgeImage = midp::Image::createImage(resource.get());
    }
  }
  return badgeImage.get();
}

void MTXStoreManager::requestBanner() {
  // A failed banner is not asked for again until setLanguage clears the failure.
  if (!listening || bannerPending || bannerFailed || bannerReceived || badgePending || tickersPending) return;
  // Must be set before the post: an answer that arrives during the wait clears it, and setting it
  // afterwards would leave the request pending for good and block the other two kinds.
  bannerPending = true;
  ++bannerRequests;
  post(&MTXStoreManagerImpl::getBanner, true);
}

midp::Image* MTXStoreManager::getBannerImage() {
  // The request waits for the main thread, so an answer delivered during that wait is returned by
  // this same call. After a failure the received flag is set and the image is null.
  if (!bannerReceived) requestBanner();
  return bannerReceived ? bannerImage.get() : nullptr;
}

void MTXStoreManager::requestTickers() {
  // Unlike the banner, a failed tickers request is not repeated even after a change of language.
  if (!listening || tickersPending || tickersFailed || tickersReceived || badgePending || bannerPending)
    return;
  tickersPending = true;
  ++tickersRequests;
  post(&MTXStoreManagerImpl::getTickers, true);
}

midp::String* MTXStoreManager::getTickerMessage(int32_t index) {
  // This is the getter that starts the request; getTickerURL and getTickerId only read what has
  // arrived, so the message has to be asked for first.
  if (!tickersReceived) requestTickers();
  // A negative index is outside the tickers as much as one past the end.
  return index >= 0 && index < getTickerCount() ? tickerMessages[index].get() : nullptr;
}

midp::String* MTXStoreManager::getTickerURL(int32_t index) const {
  return index >= 0 && index < getTickerCount() ? tickerURLs[index].get() : nullptr;
}

int32_t MTXStoreManager::getTickerId(int32_t index) const {
  // An index outside the tickers gives 0, whereas the entry stored after a failure has the id -1.
  return index >= 0 && index < getTickerCount() ? tickerIds[index] : 0;
}

int MTXStoreManager::getSdkMessage() {
  ++sdkMessageRequests;
  return GetMessage(4, true);
}

// ---- online events --------------------------------------------------------------------

void MTXStoreManager::onSdkEvent(int event, int /*requestId*/, const nlohmann::json& data) {
  MTXStoreManager* self = getInstance();
  // Each fetch has an answer event and a failure event: 22 and 23 for the banner, 26 and 27 for
  // the tickers, 32 and 33 for the badge. The request id is ignored.
  switch (event) {
    case 12:
      self->onItemDownloaded(data);
      break;
    case 14:
      self->onUnlockItem(data);
      break;
    case 22:
      self->onBanner(data);
      break;
    case 23:
      self->onBannerFailed();
      break;
    case 26:
      self->onTickers(data);
      break;
    case 27:
      self->onTickersFailed();
      break;
    case 32:
      self->onBadgeCount(data);
      break;
    case 33:
      self->onBadgeFailed();
      break;
    case 56:
      self->onOpenURL(data);
      break;
    default:  // 3, 4, 5 (token), 34, 35 (screens closed) and the rest
      break;
  }
}

void MTXStoreManager::onItemDownloaded(const nlohmann::json& data) {
  // Without an object there is no sell id to report, so the event is dropped silently. Past this
  // point every path ends in reportItem.
  if (data.is_null() || !data.is_object()) return;
  const int32_t sellId = eventInt(data.value("itemSellId", nlohmann::json()), 0);
  const nlohmann::json content = data.value("content", nlohmann::json());
  ReferenceCountedPointer<midp::String> name(midp::String::fromUtf8("dlc_content.zip"));
  ReferenceCountedPointer<midp::String> path(midp::GetDocumentsFilePath(name.get()));
  const std::string file = path ? path->toUtf8() : std::string();

  // Starts as failed so that a missing path, content that is not text or a failed write is
  // reported as not installed.
  bool failed = true;
  // The archive is written whole through a temporary file and a rename, so an installer
  // never reads a half-written one; a failed write is reported and never installed.
  if (!file.empty() && content.is_string() && host::writeFileReplacing(file, content.get<std::string>())) {
    // Content that arrives while no installer is held (the store opened by a link, or
    // before any opening) goes to the user's pack handler: a paid pack is never reported
    // installed without being installed.
    midp::DLCInstaller* target = installer ? installer : midp::DLCHandler::getInstance();
    // The installer's result is true on failure, and having no target counts as a failure too.
    failed = target ? target->install(path.get(), sellId) : true;
  } else {
    ZLOG_WARN("store item %d: its content could not be written", sellId);
  }
  if (!file.empty()) {
    std::error_code ec;
    // The archive goes whether or not it was installed, so install must be finished with the file
    // when it returns. The error code form keeps a missing file from throwing.
    std::filesystem::remove(file, ec);
  }
  ZLOG_INFO("store item %d %s", sellId, failed ? "not installed" : "installed");
  reportItem(sellId, !failed);
}

void MTXStoreManager::onUnlockItem(const nlohmann::json& data) {
  if (!data.is_object()) return;
  const int32_t sellId = eventInt(data.value("itemSellId", nlohmann::json()), 0);
  // The item counts as delivered only once the game has kept the unlock.
  const bool taken = midp::StoreUnlocks::getInstance()->take(sellId);
  ZLOG_INFO("store item %d %s", sellId, taken ? "unlocked" : "not unlocked");
  reportItem(sellId, taken);
}

void MTXStoreManager::reportItem(int32_t sellId, bool installed) {
  if (itemReport())
    itemReport()(sellId, installed);
  else
    StoreItemDownloaded(sellId, installed);
}

void MTXStoreManager::onBadgeCount(const nlohmann::json& data) {
  // A number or a numeric text is accepted, so 4 and "4" both give 4; null or another kind gives
  // -1, which shows no badge.
  badgeCount = data.is_null() ? -1 : eventInt(data, -1);
  badgeReceived = true;
  badgePending = false;
}

void MTXStoreManager::onBadgeFailed() {
  badgeCount = -1;
  // A failure also counts as received: getBadgeCount then stops asking and returns no image.
  badgeFailed = badgeReceived = true;
  badgePending = false;
}

void MTXStoreManager::onBanner(const nlohmann::json& data) {
  // The old banner is cleared first, so data that cannot be used leaves no image or link from an
  // earlier one behind.
  bannerImage = nullptr;
  bannerURL = nullptr;
  bannerId = -1;
  if (data.is_object()) {
    std::unique_ptr<Banner> banner = DecodeBannerArchive(data);
    if (banner->m_ImgData && !banner->m_ImgData->empty()) {
      // A reference into banner, which outlives the stream built over these bytes.
      const std::string& bytes = *banner->m_ImgData;
      // Counted like every runtime object: the image's reader takes and drops a reference.
      ReferenceCountedPointer<midp::ByteArrayInputStream> in(new midp::ByteArrayInputStream(
          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
      bannerImage = midp::Image::createImage(in.get());
    }
    // The id is taken only along with a link; a banner without one keeps -1.
    if (banner->m_URL) {
      bannerURL = newText(banner->m_URL);
      bannerId = banner->m_iBannerId;
    }
  }
  // Set even when no image came, so an empty answer is not requested again and again.
  bannerReceived = true;
  bannerPending = false;
}

void MTXStoreManager::onBannerFailed() {
  bannerImage = nullptr;
  bannerURL = nullptr;
  bannerId = -1;
  bannerFailed = bannerReceived = true;
  bannerPending = false;
}

void MTXStoreManager::onTickers(const nlohmann::json& data) {
  tickerMessages.clear();
  tickerURLs.clear();
  tickerIds.clear();
  if (data.is_array()) {
    const size_t n = data.size();
    // The three lists run in parallel by index. A null entry keeps its place: for [A, null, B]
    // index 1 has null texts and id 0, and B stays at index 2.
    tickerMessages.resize(n);
    tickerURLs.resize(n);
    tickerIds.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
      if (data[i].is_null()) continue;
      std::unique_ptr<Ticker> ticker = DecodeTickerArchive(data[i]);
      tickerMessages[i] = newText(ticker->m_Message);
      tickerURLs[i] = newText(ticker->m_URL);
      tickerIds[i] = ticker->m_iTickerId;
    }
  }
  // Data that is not an array ends up as zero tickers, still marked as received.
  tickersReceived = true;
  tickersPending = false;
}

void MTXStoreManager::onTickersFailed() {
  // A failure leaves one entry with null texts and id -1, unlike an empty answer, which leaves
  // none.
  tickerMessages.assign(1, nullptr);
  tickerURLs.assign(1, nullptr);
  tickerIds.assign(1, -1);
  tickersFailed = tickersReceived = true;
  tickersPending = false;
}

void MTXStoreManager::onOpenURL(const nlohmann::json& data) {
  if (!data.is_string()) return;
  const std::string text = data.get<std::string>();
  UrlRouter::route(text.c_str(), this);
}

// ---- tests ----------------------------------------------------------------------------

void MTXStoreManager::setBanner(Promotion promotion) {
  bannerImage = promotion.image;
  bannerURL = promotion.url;
  // Follows the rule of onBanner: no link, no id.
  bannerId = promotion.url ? promotion.id : -1;
  bannerReceived = true;
  bannerPending = bannerFailed = false;
}

void MTXStoreManager::setTickers(std::vector<Promotion> messages) {
  tickerMessages.clear();
  tickerURLs.clear();
  tickerIds.clear();
  for (Promotion& p : messages) {
    tickerMessages.push_back(p.message);
    tickerURLs.push_back(p.url);
    tickerIds.push_back(p.id);
  }
  tickersReceived = true;
  tickersPending = tickersFailed = false;
}

// Passing an empty function restores the direct report to the online layer.
void MTXStoreManager::setItemReportForTesting(ItemReport report) { itemReport() = std::move(report); }

void MTXStoreManager::resetForTesting() {
  installer = nullptr;
  // Only the flag is dropped; the online layer is not shut down. With the ids back at -1,
  // configure accepts values again and the next valid set registers the listener anew.
  listening = false;
  hardwareId = productId = appSellId = -1;
  language.clear();
  version.reset();
  badgeReceived = badgePending = badgeFailed = false;
  badgeCount = badgeShownCount = -1;
  badgeImage = nullptr;
  bannerReceived = bannerPending = bannerFailed = false;
  bannerImage = nullptr;
  bannerURL = nullptr;
  bannerId = -1;
  tickersReceived = tickersPending = tickersFailed = false;
  tickerMessages.clear();
  tickerURLs.clear();
  tickerIds.clear();
  shutDownCalled = false;
  storeOpens = sdkMessageRequests = badgeRequests = bannerRequests = tickersRequests = 0;
}

// ---- router ---------------------------------------------------------------------------

UrlRouter::Route UrlRouter::classify(const char* utf8Path) {
  if (!utf8Path) return Route::None;
  std::u16string units;
  // The decoded units are not used: decoding serves as a check, so malformed UTF-8 matches no
  // route.
  if (!midp::textcodec::decodeUtf8(reinterpret_cast<const uint8_t*>(utf8Path), std::strlen(utf8Path), units))
    return Route::None;
  // The first match wins, wherever it stands in the text: "/vxg/store/" is a store link. Both
  // slashes are needed, so a text ending in "/store" does not match.
  if (std::strstr(utf8Path, "/store/")) return Route::Store;
  if (std::strstr(utf8Path, "/vxg/")) return Route::Gallery;
  if (std::strstr(utf8Path, "/options/")) return Route::Options;
  if (std::strstr(utf8Path, "/help/")) return Route::Help;
  return Route::None;
}

UrlRouter::Route UrlRouter::route(const char* utf8Path, MTXStoreManager* /*store*/) {
  const Route r = classify(utf8Path);
  switch (r) {
    case Route::Store:
      // The store's menu entry point, in landscape, nothing excluded; no installer is
      // handed over (downloaded packs then go to the user's pack handler).
      ConnectToStore(std::string("menu"), true, std::nullopt, 0);
      break;
    case Route::Gallery:
      ShowMoreGames(std::string("menu"));
      break;
    // Options and help links open nothing here; the caller learns of them from the returned route.
    default:
      break;
  }
  return r;
}
