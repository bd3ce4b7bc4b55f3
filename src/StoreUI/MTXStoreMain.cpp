/*
 * Carries one visit to the store from opening to closing. The free functions share one module
 * object with the controller, the info and the visit's flags. ConnectToStore computes the layout
 * and registers the callback before the controller enters. After that the answers drive the load:
 * in StoreEventCallback the items lead to the categories, then the thumbs (skipped when the
 * categories fill the slots), the tickers and the banner, and then loading stops. Purchase,
 * restore and download events go to the item screen, the game or both. ReleaseStoreObjects ends
 * the visit, and the game hears event 35 only after it.
 */
#include "StoreUI/MTXStoreMain.h"

#include <algorithm>
#include <memory>

#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/StoreCatalogue.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "StoreUI/MTXStoreController.h"
#include "game/assets/ZipUtil.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "host/uikit/Application.h"

namespace {

// State behind the free functions. Closing the store drops only the two objects; the other fields
// keep their values until ConnectToStore sets the layout and flags again, while itemReports just
// keeps counting.
struct StoreModule {
  std::shared_ptr<MTXStoreController> controller;
  std::unique_ptr<MTXStoreInfo> info;
  bool landscape = true;
  StoreLayoutMetrics layout;
  // Set by event 20 and cleared by the next event 7 or 8, so the item list that follows a restore
  // goes to the item screen instead of starting the category requests.
  bool restorePending = false;
  bool itemsFailed = false;
  // True from opening until the first item list that is filtered by exclusions; it keeps the
  // category counts from being reduced again on a reload.
  bool firstItems = false;
  // Outcomes reported to the screen; tells whether the game answered an unlock.
  int itemReports = 0;
};

// The module is built on first use and stays at the same address, so a reference taken from here
// remains valid even when ResetStoreForTesting assigns new contents.
StoreModule& store() {
  static StoreModule m;
  return m;
}

// Only exact sizes match: 375 gives 290, but 376 falls to the default 227. Portrait doesn't come
// here, as its row height is fixed at 75.
int StoreRowHeight(int shorterSide) {
  switch (shorterSide) {
    case 768: return 675;
    case 320: return 240;
    case 375: return 290;
    case 414:
    case 250: return 320;
    default: return 227;
  }
}

void StoreShowError(int code, bool reload) {
  if (auto* c = StoreController()) c->showError(code, reload);
}

// The request has already gone out when this runs, since its id is the argument; with the store
// closed only the id is dropped. Just the latest id is kept: StoreEnterBackground cancels by it
// and event 17 compares against it.
void StoreRequest(int id) {
  if (auto* c = StoreController()) c->m_currRequestId = id;
}

void StoreRequestThumbs() { StoreRequest(GetThumbsForListener(2, kStoreListenerId)); }
void StoreRequestTickers() { StoreRequest(GetTickersForListener(2, 3, kStoreListenerId)); }
void StoreRequestBanner() { StoreRequest(GetBannerForListener(3, kStoreListenerId)); }
void StoreRequestCategories() { StoreRequest(GetCategoriesForListener(kStoreListenerId)); }

// Null, {} and "" count as no data. An empty array, 0 and false do count as data, so an empty list
// passes this test.
bool StoreHasData(const nlohmann::json& data) {
  return !data.is_null() && !(data.is_object() && data.empty()) && !(data.is_string() && data.get<std::string>().empty());
}

// The exclusions are strings, so the id is turned into text before comparing. An entry without a
// sellId gives "" and is kept unless "" itself is excluded.
std::string StoreSellIdText(const nlohmann::json& item) {
  return item.is_object() && item.contains("sellId") ? host::describe(item["sellId"]) : std::string();
}

}  // namespace

// Bounds may come in either orientation, as the sides are sorted first. For 480 x 320 in
// landscape: screen 480 x 320, row height 240, items area 320 - 93 = 227. The same bounds in
// portrait with a delta of 88: screen 320 x 568, items area 475. Landscape ignores the delta.
StoreLayoutMetrics ComputeStoreLayout(int boundsWidth, int boundsHeight, bool landscape, int tallDisplayDelta) {
  StoreLayoutMetrics m;
  const int longer = std::max(boundsWidth, boundsHeight), shorter = std::min(boundsWidth, boundsHeight);
  if (landscape) {
    m.screenWidth = longer;
    m.screenHeight = shorter;
    m.rowWidth = 88;
    m.rowHeight = StoreRowHeight(shorter);
    m.expandedRowWidth = 178;
    m.expandedRowHeight = m.rowHeight;
    m.catButtonWidth = 68;
    m.categorySlots = 5;
    m.buttonX = 10;
    m.priceButtonShift = 19;
    m.cellTitleX = 10;
    m.expandedTitleX = 10;
    m.expandedTitleY = 14;
  } else {
    m.screenWidth = shorter;
    m.screenHeight = longer + tallDisplayDelta;
    m.rowWidth = 320;
    m.rowHeight = 75;
    m.expandedRowWidth = 320;
    m.expandedRowHeight = 150;
    m.catButtonWidth = 64;
    m.categorySlots = 3;
    m.buttonX = 240;
    m.priceButtonShift = 15;
    m.cellTitleX = 5;
    m.expandedTitleX = 5;
    m.expandedTitleY = 16;
  }
  m.catButtonHeight = 45;
  m.buttonY = 14;
  m.buyButtonWidth = 70;
  m.priceButtonWidth = 50;
  m.installButtonX = 53;
  m.installButtonWidth = 72;
  m.expandedTextX = 170;
  m.itemsAreaHeight = m.screenHeight - 93;
  return m;
}

const StoreLayoutMetrics& StoreLayout() { return store().layout; }
bool StoreLandscape() { return store().landscape; }
// Both accessors lend a pointer the module owns. It dies in ReleaseStoreObjects, so fetch it again
// after a call that may close the store.
MTXStoreController* StoreController() { return store().controller.get(); }
MTXStoreInfo* StoreInfo() { return store().info.get(); }
bool IsStoreRestorePending() { return store().restorePending; }
bool IsStoreItemsFailed() { return store().itemsFailed; }

bool ConnectToStore(const std::optional<std::string>& context, bool landscape,
                    const std::optional<std::vector<std::string>>& excludedSellIds, int initialHighlightRow) {
  CheckMTXController();
  // -1 is replaced by configuration 1 before the test for 0, so opening the store is refused only
  // when 0 was already set.
  if (GetRequestFilterConfiguration() == -1) SetIACConfiguration(1);
  if (GetRequestFilterConfiguration() == 0) {
    // The game chose the download-only configuration: the store screens are not part of it.
    DebugLog("************ This request is not supported in the current QRLN configuration! ************");
    return false;
  }
  StoreModule& m = store();
  // The arguments of this second call are ignored: layout, context and exclusions stay those of
  // the open visit, yet the caller still gets true.
  if (m.controller) {
    // Already open: a second entry would start a second screen timer.
    QRLNLog("Store already open");
    return true;
  }
  m.landscape = landscape;
  const host::uikit::Rect bounds = host::uikit::mainScreenBounds();
  // A tall display adds its extra height to the portrait store, where the screen's bounds
  // leave it out (bounds that already span the tall height would put the tab bar off screen).
  const int longerSide = static_cast<int>(std::max(bounds.width, bounds.height));
  const int delta = static_cast<int>(KORVA_UniversalUtilities::getTallDisplayHeightDelta());
  // With a delta of 88 and a device height of 568, bounds of 480 give 568, which fits, so 88 is
  // added. Bounds of 568 would give 656, so nothing is added.
  const int tallDelta = !landscape && KORVA_UniversalUtilities::isTallDisplay() &&
                                longerSide + delta <= static_cast<int>(KORVA_UniversalUtilities::getDeviceScreenHeight())
                            ? delta
                            : 0;
  m.layout = ComputeStoreLayout(static_cast<int>(bounds.width), static_cast<int>(bounds.height), landscape, tallDelta);
  // Must come before Enter, which starts the first load, because the answers arrive through this
  // callback.
  RegisterEventListener(StoreEventCallback, kStoreListenerId);
  m.firstItems = true;
  m.restorePending = false;
  m.itemsFailed = false;
  if (!m.info) m.info = std::make_unique<MTXStoreInfo>();
  // The visit goes through the tracking recorder like every other event (type, keys,
  // session and step), with the context as its key when the game gave one.
  if (context)
    LogServer(40004, 4, *context, 0, nullptr, host::nowWallMs());
  else
    LogServer(40000, 0, nullptr, 0, nullptr, host::nowWallMs());
  m.info->m_LangCode = GetLanguageCode();
  // Stored in the module and filled in before Enter, since the callback and the loading helpers
  // find the controller only through StoreController().
  m.controller = std::make_shared<MTXStoreController>();
  m.controller->context = context.value_or("");
  m.controller->m_ExcludedItems = excludedSellIds.value_or(std::vector<std::string>{});
  m.controller->m_InitialHighlightRow = initialHighlightRow;
  m.controller->Enter();
  return true;
}

void StoreEventCallback(int event, int requestId, const nlohmann::json& data) {
  StoreModule& m = store();
  MTXStoreController* c = StoreController();
  bool handled = true;
  switch (event) {
    case 7: {
      // An empty array is a valid answer, a catalogue with no items. Null, {} and "" show the
      // error and leave the old list in place.
      if (!StoreHasData(data) && !data.is_array()) {
        StoreShowError(-1111, true);
        break;
      }
      m.itemsFailed = false;
      // Data that has content but is no array becomes an empty list rather than an error.
      nlohmann::json items = data.is_array() ? data : nlohmann::json::array();
      // Each list is filtered again on arrival, but the category counts are corrected just once
      // per visit.
      if (c && !c->m_ExcludedItems.empty()) {
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& item : items)
          if (std::find(c->m_ExcludedItems.begin(), c->m_ExcludedItems.end(), StoreSellIdText(item)) ==
              c->m_ExcludedItems.end())
            kept.push_back(item);
        items = std::move(kept);
        if (m.firstItems) {
          m.firstItems = false;
          for (const auto& sellId : c->m_ExcludedItems) RemoveItemFromCategoryCounts(sellId);
        }
      }
      // Stored before the next step, so the item screen finds the new list when itemsRestored
      // runs.
      if (m.info) m.info->mtxItemsList = items;
      if (m.restorePending && c) {
        // The restore's result, even one that brought nothing back, goes to the item
        // screen, which says what was restored or that there was nothing to restore.
        m.restorePending = false;
        c->storeView->itemsRestored(c->mRestoredData);
      } else {
        StoreRequestCategories();
      }
      break;
    }
    case 8:
      if (!StoreHasData(data)) {
        StoreShowError(-1111, true);
        break;
      }
      // The categories are still requested after the error, so the chain goes on; the flag tells
      // event 22 at its end that the items never came.
      m.itemsFailed = true;
      m.restorePending = false;  // the error is the restore's answer
      StoreShowError(host::intValue(data), true);
      StoreRequestCategories();
      break;
    case 12:
      if (!StoreHasData(data)) {
        StoreShowError(-1111, false);
        break;
      }
      SendEventToGameListener(event, requestId, data);
      break;
    case 13: {
      if (!StoreHasData(data)) {
        StoreShowError(-1111, false);
        break;
      }
      // An object with fewer than two keys ends here without a message, though the busy state is
      // still cleared below.
      if (!data.is_object() || data.size() < 2) break;
      const int code = host::intValue(data.value("resultCode", nlohmann::json(0)));
      QRLNLog("Item Sell Id: " + host::describeKey(data, "itemSellId") + "****Error Code: " + std::to_string(code));
      // A restore goes on with its next item; the failed one stays to be installed.
      if (c && c->storeView->itemDownloadFailed(host::intValue(data.value("itemSellId", nlohmann::json(0))))) break;
      // A download that failed with -1111 stays silent, unlike the other events that show this
      // code.
      if (code != -1111) StoreShowError(code, false);
      break;
    }
    case 15:
      if (c) c->startLoading(1);
      SetStoreBusy(true);
      // Returns instead of breaking, because the end of the function would set the busy state back
      // to false.
      return;
    case 17:
      if (c && data.is_object()) {
        const int sellId = host::intValue(data.value("itemSellId", nlohmann::json(0)));
        const bool granted = host::boolValue(data.value("granted", nlohmann::json(false)));
        // The screen's own payment, else one approved later or handed over again.
        if (requestId == c->m_currRequestId || !granted)
          c->storeView->itemPurchased(sellId, granted);
        else
          c->storeView->itemBoughtLater(sellId);
      }
      SendEventToGameListener(event, requestId, data);
      break;
    case 18:
      QRLNLog("Purchase Item Error");
      [[fallthrough]];
    case 21:
      if (!StoreHasData(data)) {
        StoreShowError(-1111, false);
        break;
      }
      // The code comes either bare or as resultCode in an object; an object without that key gives
      // 0.
      StoreShowError(host::intValue(data.is_object() ? data.value("resultCode", nlohmann::json(0)) : data), false);
      break;
    case 20:
      QRLNLog("Restore Items Done");
      // Without data (nothing owned, or no payments here) the restore still ends on the
      // item screen: with an empty list.
      m.restorePending = true;
      if (c) c->mRestoredData = data.is_array() ? data : nlohmann::json::array();
      StoreRequest(GetAllItemsForListener(true, kStoreListenerId));
      SendEventToGameListener(event, requestId, data);
      break;
    case 22:
      if (StoreHasData(data) && m.info) m.info->mtxBanner = data;
      // After event 8 an error is already up, so loading is not stopped here. Event 23 makes no
      // such exception.
      if (m.itemsFailed) break;
      StopStoreLoading();
      break;
    case 23:
      StopStoreLoading();
      break;
    case 24:
      if (StoreHasData(data) && m.info) m.info->mtxThumbsList = data;
      StoreRequestTickers();
      break;
    // Events 25, 27 and 31 store nothing but send the next request all the same, so a missing part
    // doesn't leave the load hanging.
    case 25:
      StoreRequestTickers();
      break;
    case 26:
      if (StoreHasData(data) && m.info) m.info->mtxTickerList = data;
      StoreRequestBanner();
      break;
    case 27:
      StoreRequestBanner();
      break;
    case 30:
      QRLNLog("Get Categories Done");
      if (!data.is_array()) {
        StoreShowError(-1111, true);
        break;
      }
      if (m.info) m.info->mtxCatsList = data;
      // Landscape has 5 slots and portrait 3: four categories skip the thumbs in portrait but
      // request them in landscape.
      if (static_cast<int>(data.size()) >= m.layout.categorySlots)
        StoreRequestTickers();
      else
        StoreRequestThumbs();
      break;
    case 31:
      StoreRequestThumbs();
      break;
    case 34:
      // With the flag set, the event belongs to the store: its window becomes key again and the
      // game isn't told. While it is set, the four lifecycle hooks below do nothing either.
      if (c && c->m_bMGLaunchedInternal) {
        c->m_bMGLaunchedInternal = false;
        c->window->makeKeyAndVisible();
      } else {
        SendEventToGameListener(event, requestId, data);
      }
      break;
    case 36:
      StoreShowError(-1111, true);
      break;
    case 37:
    case 57:
      StoreShowError(-2222, true);
      break;
    case 66:
      if (host::intValue(data) == -8888) StoreShowError(-8888, false);
      break;
    // An unknown event leaves the busy state as it was.
    default:
      handled = false;
      break;
  }
  if (handled) SetStoreBusy(false);
}

void StartStoreLoading(int kind) {
  if (auto* c = StoreController()) c->startLoading(kind);
}

void StopStoreLoading() {
  MTXStoreController* c = StoreController();
  if (!c) return;
  // On an unsupported system the first load ends in a notice. With items in the list it is a
  // message over the store; without any it is error -9999.
  if (!IsStoreSupported() && c->m_bLoadStoreFirstTime) {
    c->stopLoading();
    MTXStoreInfo* info = StoreInfo();
    if (info && info->mtxItemsList.is_array() && !info->mtxItemsList.empty()) {
      c->m_bLowVersionMessage = true;
      c->storeView->showMessage(c->getString("LowVersionMsg").value_or(""), true);
    } else {
      c->m_bLowVersionError = true;
      c->showError(-9999, true);
    }
    return;
  }
  c->stopLoading();
}

bool GrantStoreItem(int sellId) {
  // The answer is seen by comparing the counter: 4 before and 5 after means the game reported. It
  // must call StoreItemDownloaded before the event call returns, as a later report isn't counted
  // here. A report of "not installed" counts too.
  const int before = store().itemReports;
  SendEventToGameListener(14, 0, {{"itemSellId", std::to_string(sellId)}});
  return store().itemReports != before;
}

bool StoreItemDownloaded(int sellId, bool installed) {
  MTXStoreInfo* info = StoreInfo();
  MTXStoreController* c = StoreController();
  // Without an open store nothing is recorded and the counter stays put, so GrantStoreItem returns
  // false as well.
  if (!info || !c) return false;
  ++store().itemReports;
  // State 3 stands for installed and 2 for downloaded only. It is written before the screen is
  // told, so the screen can already read the new state.
  info->updateItemStatus(sellId, installed ? 3 : 2);
  c->storeView->itemDownloaded(sellId, installed);
  return true;
}

// Can be called with the store already closed. The info goes first, so StoreInfo() is null while
// the controller shuts down. The timer stops and the window leaves the screen before the
// controller is released.
void ReleaseStoreObjects() {
  StoreModule& m = store();
  // The store info saves the item states as it goes.
  m.info.reset();
  if (m.controller) {
    // The visit ends now: the orientation comes back and no timer keeps the controller.
    m.controller->stopTimer();
    m.controller->leaveScreen();
    m.controller.reset();
  }
}

std::optional<std::vector<uint8_t>> LoadStoreZipFileData(const std::vector<uint8_t>& zip, const std::string& fileName) {
  if (zip.empty()) return std::nullopt;
  midp::ZipUtil util;
  return util.GetFileData(zip, fileName);
}

void ExitStore() {
  // Released before the event is sent, so a game that reacts to 35 finds the store closed and may
  // open it again.
  ReleaseStoreObjects();
  SendEventToGameListener(35, 0, nullptr);
}

void StorePauseApp() {
  if (auto* c = StoreController(); c && !c->m_bMGLaunchedInternal) c->pauseApp();
}

void StoreResumeApp() {
  if (auto* c = StoreController(); c && !c->m_bMGLaunchedInternal) c->resumeApp();
}

void StoreEnterBackground() {
  MTXStoreController* c = StoreController();
  if (!c || c->m_bMGLaunchedInternal) return;
  c->m_bAppPaused = true;
  // Going to the background during the first load closes the store for good instead of pausing it.
  // The return is needed because c no longer exists after the release.
  if (c->m_bLoadStoreFirstTime) {
    StopStoreLoading();
    c->m_bExitFromStore = true;
    ReleaseStoreObjects();
    SendEventToGameListener(35, 0, nullptr);
    return;
  }
  const int state = c->loadingState;
  // States 2 and 3 have a request to cancel, and the restore list is dropped with it. State 3
  // doesn't stop loading here and only leaves m_ForceStopLoading set. States 1 and 4 stop loading
  // without cancelling.
  if (state == 2 || state == 3) {
    c->m_ForceStopLoading = true;
    CancelRequestById(c->m_currRequestId);
    if (state != 3) StopStoreLoading();
    c->storeView->clearRestoreList();
  } else if (state == 4 || state == 1) {
    StopStoreLoading();
  }
  c->enterBackground();
}

void StoreEnterForeground() {
  MTXStoreController* c = StoreController();
  if (!c || c->m_bMGLaunchedInternal) return;
  c->m_bAppPaused = false;
  if (!c->m_bLoadStoreFirstTime) c->enterForeground();
}

void ResetStoreForTesting() {
  // Must come first: overwriting the module alone would drop the controller without stopTimer and
  // leaveScreen.
  ReleaseStoreObjects();
  store() = StoreModule();
}
