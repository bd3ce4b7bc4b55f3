/*
 * Creates, holds and ends the online core: one CoreController and the process-wide values in a
 * single OnlineCoreState. CheckMTXController is the way in; its first successful call builds
 * everything in a fixed order, and later calls just see that the timer runs. The short getters and
 * setters work directly on that state, and the request parameters are one shared JSON object with
 * a single save slot. ShutdownSDK saves first, then releases, then marks the layer as ended, after
 * which CheckMTXController does nothing. ResetOnlineCoreForTesting instead returns the state to
 * its initial values, so that the core can start again.
 */
#include "App/CoreMain.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/MTX_Module.h"
#include "App/OnlineLifecycle.h"
#include "App/ServerSwitches.h"
#include "App/ServerURLs.h"
#include "App/StoreCatalogue.h"
#include "App/TrackingStore.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXTransObserver.h"
#include "StoreUI/VXGController.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"
#include "host/net/UrlConnection.h"
#include "host/uikit/AlertView.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

#ifndef NDEBUG
// Just the starting value of configChecksFatal, tied to NDEBUG as assert is;
// SetConfigurationChecksFatal can change it at run time.
#define ZIBS_CONFIG_CHECKS_FATAL true
#else
#define ZIBS_CONFIG_CHECKS_FATAL false
#endif

namespace {

// The initial values matter beyond the first start: the test reset assigns a fresh object, so a
// new field needs an initial value that means "not started".
struct OnlineCoreState {
  std::unique_ptr<CoreController> controller;
  bool debugEnabled = false;
  bool minimizeMod = false;
  std::string serverEnvironment = "live";
  bool customServerEnvironment = false;
  int cacheTime = 3600;
  bool hasPaidItems = true;
  nlohmann::json requestParams = nlohmann::json::object();
  // Holds a value only between SaveRequestParams and RestoreRequestParams.
  std::optional<nlohmann::json> savedRequestParams;
  int requestFilterConfiguration = -1;
  std::vector<std::string> catalogueStates;
  int currentItemSellId = 0;
  std::optional<std::string> downloadResumeBuffer;
  int downloadResumeSellId = 0;
  size_t downloadReceivedBytes = 0;
  bool directorLookupFailed = false;
  int64_t lastUidRequestTime = 0;
  int64_t lastDeviceIdRequestTime = 0;
  int64_t lastDirectorRequestTime = 0;
  bool userIdLookupFailed = false;
  int64_t userIdLookupFailedTime = 0;
  bool deviceIdLookupFailed = false;
  bool configChecksFatal = ZIBS_CONFIG_CHECKS_FATAL;
  bool shutDown = false;
  // The bundle's Info.plist gives no usable version: the layer never starts.
  bool bundleIdentityUnusable = false;
};

OnlineCoreState& core() {
  static OnlineCoreState state;
  return state;
}

// "#.#.#": three components of decimal digits, none empty.
bool CoreBundleVersionWellFormed(const std::string& version) {
  // A dot is accepted only after a digit, and the end needs one too. "1.2.3" gives three parts and
  // passes; "1..3" fails at its second dot, "1.2." at the end without a digit, and "1.2" with two
  // parts. Empty text has one part and no digit, so it fails as well.
  int parts = 1;
  bool digitSeen = false;
  for (char c : version) {
    if (c == '.') {
      if (!digitSeen) return false;
      ++parts;
      digitSeen = false;
    } else if (c >= '0' && c <= '9') {
      digitSeen = true;
    } else {
      return false;
    }
  }
  return parts == 3 && digitSeen;
}

// A value from a damaged file, fit for one log line: control bytes as '?', at most 40.
std::string CoreLogSafeText(const std::string& text) {
  std::string out = text.substr(0, 40);
  // Without the cast, bytes from 0x80 up could be negative chars, compare below 0x20 and turn into
  // '?', which would spoil UTF-8 text. The limit of 40 counts bytes, not characters.
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
  return text.size() > 40 ? out + "..." : out;
}

// Keeps an absent key apart from one set to false, so that the caller can log a switch only when
// the bundle names it.
std::optional<bool> CorePlistBool(const char* key) {
  nlohmann::json v = host::infoPlistValue(key);
  if (v.is_null()) return std::nullopt;
  return host::boolValue(v);
}

}  // namespace

CoreController* GetCoreController() { return core().controller.get(); }

void CheckMTXController() {
  OnlineCoreState& c = core();
  // The layer ended by ShutdownSDK stays ended; one refused for its bundle never starts.
  if (c.shutDown || c.bundleIdentityUnusable) return;
  // The path of nearly every call once the core is up. A timer that is not running is started
  // here, so a repeated call also serves to wake the core.
  if (c.controller) {
    if (!c.controller->bProcessStarted) {
      QRLNLog("Attempting to start server");
      c.controller->StartTimer();
    }
    return;
  }

  // The servers tell application versions apart by the bundle's version: without one the
  // layer refuses to start, and start-up stops (IsBundleIdentityUsable).
  const nlohmann::json versionValue = host::infoPlistValue("CFBundleVersion");
  // Kept for later: the same text that passes the check goes into the user record as the
  // application version.
  const std::string version = host::describe(versionValue);
  if (!CoreBundleVersionWellFormed(version)) {
    const std::string plistPath = (std::filesystem::path(host::bundleDirectory()) / "Info.plist").string();
    ZLOG_ERROR("%s: key CFBundleVersion %s: BundleVersion not in #.#.# format", plistPath.c_str(),
               versionValue.is_null() ? "is missing" : ("is \"" + CoreLogSafeText(version) + "\"").c_str());
    // Remembered, so that later calls return at the top and the error is logged once instead of at
    // each request.
    c.bundleIdentityUnusable = true;
    return;
  }

  if (auto debug = CorePlistBool("DebugEnabled")) {
    c.debugEnabled = *debug;
    if (c.debugEnabled) QRLNLog("WARNING: Debug is enabled.");
  } else {
    c.debugEnabled = false;
  }
  if (auto minimize = CorePlistBool("MTXMinimizeMod")) {
    c.minimizeMod = *minimize;
    QRLNLog(std::string("WARNING: MTXMinimizeMod is ") + (c.minimizeMod ? "TRUE" : "FALSE") + ".");
  } else {
    c.minimizeMod = false;
  }

  CheckMTXUserInfo();
  // Stored before the rest of start-up runs, because functions called below, StartAppStart among
  // them, fetch it through GetCoreController.
  c.controller = std::make_unique<CoreController>();
  c.controller->Start();
  c.hasPaidItems = true;

  if (auto env = host::infoPlistString("ServerEnvironment")) {
    // The name is cut where "-custom" begins, so "beta-custom" gives the environment "beta" with
    // the custom flag set. Anything after the marker is dropped too.
    const size_t custom = env->find("-custom");
    if (custom != std::string::npos) {
      c.serverEnvironment = env->substr(0, custom);
      c.customServerEnvironment = true;
    } else {
      c.serverEnvironment = *env;
      c.customServerEnvironment = false;
    }
  } else {
    QRLNLog(
        "WARNING: ServerEnvironment is not specified in the info.plist file. SDK is connecting to live "
        "server.");
    c.serverEnvironment = "live";
    c.customServerEnvironment = false;
  }
  // Has to follow the choice of environment, and the director check has to follow it in turn,
  // since that reads a URL set up here. An unconfigured director is only logged; start-up goes on.
  InitModuleBaseURLs(c.serverEnvironment);
  if (host::net::isUnconfiguredServerURL(GetModuleBaseURL("director")))
    ZLOG_INFO("online services: the director server (%s) is not configured; running offline",
              GetModuleBaseURL("director").c_str());

  nlohmann::json cacheTime = host::infoPlistValue("CacheTime");
  // Only a missing key gives 3600. A value that is present is taken as it is, 0 included.
  c.cacheTime = cacheTime.is_null() ? 3600 : host::intValue(cacheTime);

  ZLOG_INFO("QRLN SDK Version: %s", kQRLNSdkVersion);
  ZLOG_INFO("SDK BUILD: %s %s", __DATE__, __TIME__);
  ZLOG_INFO("Phone Model: %s", GetDeviceModel().c_str());
  const host::DeviceConfig device = host::deviceConfig();
  ZLOG_INFO("Phone Name: %s", device.name.c_str());
  ZLOG_INFO("Phone System Name: %s", device.systemName.c_str());

  // The result is not used: the call brings the manager up ahead of StartAppStart, which adds a
  // workflow to it.
  ChainedRequestManager::getInstance();
  InitSocialInfo();
  VXGLoadCachedPage();

  // Filled before the first requests are started, because CoreNetwork puts both values into
  // service URLs and writes "(null)" for a missing one. A language already set is kept.
  if (CoreUserInfo* info = GetCoreUserInfo()) {
    info->m_AppVersion = version;
    if (!info->m_LangCode) info->m_LangCode = "en";
  }

  // Emptied before the start-up refresh; clearing them afterwards could wipe parameters filled for
  // a request of that refresh.
  c.requestParams = nlohmann::json::object();
  c.savedRequestParams.reset();

  if (!c.controller->isHWIDReqInQ()) StartAppStart();

  c.requestFilterConfiguration = -1;
  c.catalogueStates = {"26", "35", "36", "38"};
  ResetDownloadKinds();

  QZMTX_KORVAData& korva = QZMTX_KORVAData::getInstance();
  // When nothing could be loaded, the present contents are written at once.
  if (!korva.load()) korva.save();

  WexoTargetedCrossPromotion::getComponent();
}

bool IsBundleIdentityUsable() { return !core().bundleIdentityUnusable; }

bool IsDebugEnabled() { return core().debugEnabled; }
bool GetMTXMinimizeMod() { return core().minimizeMod; }
const std::string& GetServerEnvironment() { return core().serverEnvironment; }
bool IsCustomServerEnvironment() { return core().customServerEnvironment; }
int GetCacheTime() { return core().cacheTime; }
bool HasPaidItems() { return core().hasPaidItems; }
void SetHasPaidItems(bool value) { core().hasPaidItems = value; }

// Hands out the live object, so a kept reference sees every later change. Code that needs the
// values after queueing has to copy them, as GetUID does.
nlohmann::json& GetRequestParams() { return core().requestParams; }

// There is one slot: a second save before the restore overwrites the first, so save and restore
// pairs cannot be nested.
void SaveRequestParams() { core().savedRequestParams = core().requestParams; }

void RestoreRequestParams() {
  OnlineCoreState& c = core();
  // A restore without a save leaves the current parameters alone. The slot is emptied afterwards,
  // so one save serves one restore.
  if (!c.savedRequestParams) return;
  c.requestParams = std::move(*c.savedRequestParams);
  c.savedRequestParams.reset();
}

int GetRequestFilterConfiguration() { return core().requestFilterConfiguration; }
void SetRequestFilterConfiguration(int value) { core().requestFilterConfiguration = value; }
const std::vector<std::string>& GetCatalogueStateList() { return core().catalogueStates; }

int GetCurrentItemSellId() { return core().currentItemSellId; }
void SetCurrentItemSellId(int sellId) { core().currentItemSellId = sellId; }
// Given by reference, so that CoreNetwork can append a broken transfer's bytes in place and empty
// the buffer when done.
std::optional<std::string>& DownloadResumeBuffer() { return core().downloadResumeBuffer; }
int& DownloadResumeSellId() { return core().downloadResumeSellId; }
size_t& DownloadReceivedBytes() { return core().downloadReceivedBytes; }

void SetDirectorLookupFailed(bool failed) { core().directorLookupFailed = failed; }
bool IsDirectorLookupFailed() { return core().directorLookupFailed; }
void SetLastDirectorRequestTime(int64_t wallMs) { core().lastDirectorRequestTime = wallMs; }
int64_t GetLastDirectorRequestTime() { return core().lastDirectorRequestTime; }
void SetLastUidRequestTime(int64_t wallMs) { core().lastUidRequestTime = wallMs; }
int64_t GetLastUidRequestTime() { return core().lastUidRequestTime; }
void SetLastDeviceIdRequestTime(int64_t wallMs) { core().lastDeviceIdRequestTime = wallMs; }
int64_t GetLastDeviceIdRequestTime() { return core().lastDeviceIdRequestTime; }

void SetUserIdLookupFailed(bool failed) {
  core().userIdLookupFailed = failed;
  // Stamped only on failure. Clearing the flag leaves the old time behind, so the time means
  // something only while the flag is set; GetUID tests both.
  if (failed) core().userIdLookupFailedTime = host::clock().wallMs();
}
bool IsUserIdLookupFailed() { return core().userIdLookupFailed; }
int64_t GetUserIdLookupFailedTime() { return core().userIdLookupFailedTime; }
void SetDeviceIdLookupFailed(bool failed) { core().deviceIdLookupFailed = failed; }
bool IsDeviceIdLookupFailureRecent() {
  // The window runs from the request, not from its failure: a request made at 0 s that fails at 20
  // s blocks new ones for about 40 s more.
  return core().deviceIdLookupFailed && host::withinLastSeconds(GetLastDeviceIdRequestTime(), 60.0);
}

bool ConfigurationChecksAreFatal() { return core().configChecksFatal; }
void SetConfigurationChecksFatal(bool fatal) { core().configChecksFatal = fatal; }

// Callers must act on the answer, because in the non-fatal case the program goes on.
// ValidateDeviceId, for one, frees its request id and returns -1.
bool ConfigurationCheck(bool ok, const std::string& line) {
  if (ok) return true;
  if (core().configChecksFatal) {
    ZLOG_ERROR("QRLN::%s", line.c_str());
    std::abort();
  }
  ZLOG_ERROR("QRLN::%s (configuration error: refused)", line.c_str());
  return false;
}

bool IsOnlineLayerShutDown() { return core().shutDown; }

// Can be called again: once the layer has ended it returns true at once. Saving needs a running
// core, while the releases further down happen even if no controller was ever made.
bool ShutdownSDK() {
  OnlineCoreState& c = core();
  if (c.shutDown) return true;
  if (c.controller) {
    // The badge list of the item list shown last goes before the products are saved.
    ClearItemListFilter(GetItemListFilter());
    SaveProductsData();
    SaveCachedAnonymousUid();
    QZMTX_KORVAData::getInstance().save();
    if (AdTracking::hasInstance()) AdTracking::sharedInstance().saveAdEvents();
    AdTracking::destroyInstance();
    c.controller->iCurrState = 7;
    // The timer stops before the pending requests go, so that no tick works on a queue that is
    // being emptied.
    c.controller->StopMTXTimer();
    c.controller->removeAllPendingRequests();
  }
  if (auto alert = InAppMessageAlert(); alert && alert->isVisible())
    alert->dismissWithClickedButtonIndex(0, false);
  VXGShutdown();
  MTXTransObserver::destroyInstance();
  ReleaseCoreUserInfo();
  ReleaseStoreCatalogue();
  ReleaseTrackingSession();
  ReleaseModuleRegistry();
  SetKorvaUIMainViewController(nullptr);
  ReleaseServerSwitches();
  ClearModuleBaseURLs();
  ResetDownloadKinds();
  ChainedRequestManager::destroyInstance();
  // From here GetCoreController returns null, so the saving and releasing steps that may ask for
  // the controller come earlier.
  c.controller.reset();
  c.requestParams = nlohmann::json::object();
  c.savedRequestParams.reset();
  // Stays set for the rest of the process, apart from the test reset, so a late CheckMTXController
  // cannot bring the core back.
  c.shutDown = true;
  return true;
}

void ResetOnlineCoreForTesting() {
  OnlineCoreState& c = core();
  // Has to come before the state is replaced: that destroys the controller, and a live timer could
  // still fire for it.
  if (c.controller && c.controller->processTimer) c.controller->processTimer->invalidate();
  // The choice of fatal or logged checks belongs to the test run and not to one core, so it is
  // carried over.
  const bool fatal = c.configChecksFatal;
  // Destroys the controller and clears shutDown and bundleIdentityUnusable along with the rest,
  // which is what lets the next CheckMTXController start afresh. Unlike ShutdownSDK, this function
  // calls no save step of its own.
  c = OnlineCoreState();
  c.configChecksFatal = fatal;
  ChainedRequestManager::destroyInstance();
  ResetCoreUserInfoForTesting();
  ResetEventListenersForTesting();
  ResetModuleRegistryForTesting();
  ClearModuleBaseURLs();
  ResetDownloadKinds();
  ResetSchedulerValues();
  SetCachedAnonymousUid(nullptr);
  SetAutoLoginRequestId(-1);
  DestroySocialInfo();
  QZMTX_KORVAData::destroyInstance();
  WexoTargetedCrossPromotion::releaseComponent();
  VXGDropCachedPage();
  ResetOnlineLifecycleForTesting();
  ResetStoreCatalogueForTesting();
  IdentityModuleResetForTesting();
  ResetTrackingStoreForTesting();
  AdTracking::destroyInstance();
  // The overlay's texts were read for the old core's language and bundle.
  KORVA_StringManager::resetForTesting();
}
