/*
 * Holds the store's products, categories, badge lists and granted transactions in memory and
 * answers requests about them with events. A request function takes a new id, then answers from a
 * fresh cache, waits in StoreGate for a user id, or queues a controller state whose reply goes to
 * one of the parse functions. A product list runs from GetAvailableItems through ParseProductList,
 * an optional fetch of descriptor packs and RequestStoreProductData to BuildItemList. All of this
 * shares one Catalogue, in which products are keyed by the decimal text of their sell id. An id
 * answered from a cache has no server reply to end it, so its event is posted with the flag that
 * frees it.
 */
#include "App/StoreCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "App/ChainedRequests/CRGetDescriptorPacks.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/RecordCoding.h"
#include "App/ReplyHandler.h"
#include "App/ReplyParsers.h"
#include "App/CoreData.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXTransObserver.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/PropertyList.h"
#include "host/foundation/Values.h"
#include "host/storekit/PaymentQueue.h"
#include "host/storekit/SimulatedStore.h"

namespace {

constexpr int kEventGetAvailableItemsDone = 7;
constexpr int kDownloadKindDescriptorPack = 2;

struct Catalogue {
  // Unset means no list was loaded or asked for; an empty map means one was asked for but holds
  // nothing yet. HasProductCache reports only whether it is set.
  std::optional<std::map<std::string, MTXProduct>> productCache;
  std::vector<MTXCategory> categoryCache;
  int64_t categoryCacheTime = 0;  // wall ms; 0 for never
  // Unset makes GetStoreBadgesCount ask the server; once set, even to an empty list, the badge
  // count is worked out locally.
  std::optional<std::vector<std::string>> storeIdentifiers;
  // The identifiers from the last badge reply that the product cache lacked, not cut to the ten
  // that the shown count stops at.
  std::vector<std::string> newProductIds;
  std::vector<std::string> newFreeProductIds;
  std::optional<bool> storeSupported;
  bool storeBusy = false;
  int bannerType = 0;
  int tickerType = 0;
  int tickerCount = 0;
  int thumbsType = 0;
  int messageType = 0;
  bool messageShow = false;
  std::optional<std::string> pushToken;
  std::string pushTokenText;
  // The sell ids as the server listed them. The map can't give this order, because it sorts its
  // keys as text, with "10" before "9".
  std::vector<std::string> productOrder;
  // The language the product list was last requested in; a change of language makes
  // GetAvailableItems ask again even while the list is fresh.
  std::optional<std::string> productCacheLanguage;
  bool anyPaidProduct = true;
  // Kept from the call until the reply, when ParseProductList decides whether to fetch the packs.
  bool fetchDescriptorPacks = false;
  // Category id text, or "new", to the sell ids still counted in that badge. The badge number is
  // the size of the list.
  std::map<std::string, std::vector<std::string>> categoryItemLists;
  std::vector<std::string> grantedTransactions;
  std::string currencyCode = "USD";
  std::vector<MTXProduct> itemList;
  std::string itemListFilter;
  int itemListMode = 0;  // 0 a category, 1 owned products, 3 the newest
};

Catalogue& catalogue() {
  // Built on first use and shared by every function here. ReleaseStoreCatalogue assigns a fresh
  // value to this same object, so a reference to a member stays valid while pointers to products
  // inside it do not.
  static Catalogue c;
  return c;
}

// "yyyyMMdd" as UTC midnight in wall milliseconds.
std::optional<int64_t> CatalogueReleaseDate(const std::string& text) {
  // Only eight plain digits get through, so the stoi calls below can neither throw nor overflow.
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)),
            d = std::stoi(text.substr(6, 2));
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // Days from the civil date (proleptic Gregorian).
  const int yy = y - (m <= 2);
  // The year is counted from March, so a leap day falls at the end and needs no special case. For
  // "20240301": yy 2024, era 5, yoe 24, doy 0, doe 24 * 365 + 6 = 8766, days 5 * 146097 + 8766 -
  // 719468 = 19783, which gives 1709251200000 ms. The -399 makes the division round down for a
  // negative year, as with January of year 0.
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(yy - era * 400);
  // March becomes month 0 and February month 11; 153 is the number of days in each run of five
  // months from March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
  return days * 86400000LL;
}

// The user-id gate: without a user id (and none asked for) the call waits for one under
// its id; true when it does.
bool StoreGate(CoreController& controller, int id, int state) {
  // False lets the caller go on: a user id is present, one is already being asked for, or there is
  // no user info at all. On true the caller must return its id without adding the state, since
  // GetUID was given both.
  CoreUserInfo* info = GetCoreUserInfo();
  if (!info || (info->m_QZUID && !info->m_QZUID->empty()) || controller.isUIDReqInQ()) return false;
  GetUID(id, state);
  return true;
}

// A time of 0 is never fresh, so clearing a timestamp is enough to force a new request.
bool CatalogueFresh(int64_t wallMs) { return wallMs != 0 && host::withinLastSeconds(wallMs, GetCacheTime()); }

// Absent and null values both read as empty text, and so does any key of an element that is not an
// object. Numbers are turned into text, so a reply may send a version or category either way.
std::string CatalogueText(const nlohmann::json& element, const char* key) {
  return element.contains(key) && !element[key].is_null() ? host::describe(element[key]) : std::string();
}

}  // namespace

// Adds the sell id to the badge list of each comma-separated category and to "new". For sell id 42
// in "3,21" the lists "3", "21" and "new" each gain "42". The search before the push keeps an id
// from counting twice in one list.
void CountItemsPerCategory(const MTXProduct& product) {
  auto& lists = catalogue().categoryItemLists;
  const std::string sellId = std::to_string(product.m_iSellId);
  auto add = [&](const std::string& key) {
    auto& list = lists[key];
    if (std::find(list.begin(), list.end(), sellId) == list.end()) list.push_back(sellId);
  };
  size_t start = 0;
  while (true) {
    const size_t comma = product.m_Category.find(',', start);
    add(product.m_Category.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  add("new");
}

// New means released within the last 15 days (1296000 seconds), due in the future, or without a
// release date. This sets the flag on the product only; the "new" badge list is kept separately.
void MarkNewItems(std::vector<MTXProduct>& products) {
  const int64_t now = host::nowWallMs();
  for (auto& p : products) p.m_bItemNew = !p.m_ReleaseDate || *p.m_ReleaseDate - now > -1296000LL * 1000;
}

// The form sent to listeners, not the archived one, which encode writes. The pack and its URL
// appear only when held, so a reader must allow for missing keys.
nlohmann::json MTXProduct::toJson() const {
  nlohmann::json j = {{"sellId", m_iSellId},
                      {"identifier", m_ProdIdentifier},
                      {"title", m_Title},
                      {"desc", m_Desc},
                      {"version", m_Version},
                      {"categories", m_Category},
                      {"packSize", m_iPackSize},
                      {"free", m_bFreeItem},
                      {"consumable", m_bConsumable},
                      {"downloadable", m_bDownlodable},
                      {"granted", m_bGranted},
                      {"new", m_bItemNew},
                      {"price", m_dItemPrice},
                      {"currencySymbol", m_CurrencySymbol},
                      {"currency", m_LocalCurrency}};
  if (m_BinPack) j["binaryPack"] = *m_BinPack;
  if (m_BinPackURL) j["packUrl"] = *m_BinPackURL;
  return j;
}

namespace {
constexpr const char* kProductIdentifierPrefix = "com.qz.mtx.";
}  // namespace

// Sell id 42 becomes "com.qz.mtx.42"; SellIdForProductIdentifier turns it back.
std::string ProductIdentifierForSellId(int sellId) { return kProductIdentifierPrefix + std::to_string(sellId); }

std::optional<int> SellIdForProductIdentifier(const std::string& identifier) {
  const std::string prefix = kProductIdentifierPrefix;
  // The bare prefix is refused along with foreign identifiers, so at least one character is left
  // for the digit test.
  if (identifier.size() <= prefix.size() || identifier.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string digits = identifier.substr(prefix.size());
  // Nine digits give at most 999999999, which fits an int, so stoi can't overflow. A sign is not a
  // digit, so "com.qz.mtx.-5" is refused.
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::nullopt;
  // One text per sell id: no leading zeros.
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  return std::stoi(digits);
}

bool IsStoreSupported() {
  // Asked of the payment service each time: its state file may come or go between runs
  // of the tests, and the question is cheap.
  return host::storekit::productClassAvailable() && !host::boolValue(host::infoPlistValue("LowVersionHack"));
}

namespace {
// The platform's warning names a system version; here the store is missing for one of two
// other reasons, said beside it so the log does not send anyone after the version.
void WarnStoreNotSupported() {
  ZLOG_WARN("Warning!!!!!!QZ MTX Store requires iPhone OS3.0 or later.");
  const std::string version = host::systemVersion();
  if (host::boolValue(host::infoPlistValue("LowVersionHack")))
    ZLOG_WARN("store: not supported because the bundle's Info.plist sets LowVersionHack (system %s is not the "
              "reason)",
              version.c_str());
  else
    ZLOG_WARN("store: not supported because this device has no payment service: no %s (system %s is not the "
              "reason)",
              host::storekit::SimulatedStore::defaultStatePath().c_str(), version.c_str());
}
}  // namespace

bool HasProductCache() { return catalogue().productCache.has_value(); }

// Null when no list is loaded or the product is unknown. The pointer leads into the cache and must
// not be kept across a call that replaces the cache or drops the product, such as ParseProductList
// or DropProductCache.
const MTXProduct* GetCachedProduct(int sellId) {
  auto& cache = catalogue().productCache;
  if (!cache) return nullptr;
  auto it = cache->find(std::to_string(sellId));
  return it == cache->end() ? nullptr : &it->second;
}

const std::vector<std::string>& GetProductOrder() { return catalogue().productOrder; }

const std::map<std::string, std::vector<std::string>>& GetCategoryItemLists() {
  return catalogue().categoryItemLists;
}

const std::string& GetItemListFilter() { return catalogue().itemListFilter; }
// Clears everything at once, including granted transactions and badge lists; DropProductCache is
// the narrower call.
void ReleaseStoreCatalogue() { catalogue() = Catalogue(); }

void ResetStoreCatalogueForTesting() {
  catalogue() = Catalogue();
  host::storekit::setProductClassAvailable(false);
}

MTXProduct* GetMutableCachedProduct(int sellId) {
  auto& cache = catalogue().productCache;
  if (!cache) return nullptr;
  auto it = cache->find(std::to_string(sellId));
  return it == cache->end() ? nullptr : &it->second;
}

// Removes a paid product from the cache, the order and the badges together. Free products are left
// alone.
void DropUnknownProduct(int sellId) {
  auto& cache = catalogue().productCache;
  if (!cache) return;
  auto it = cache->find(std::to_string(sellId));
  if (it == cache->end() || it->second.m_bFreeItem) return;
  // Must come before the erase: the reference points into the entry, and its category text says
  // which badge lists to clean.
  UpdateCategoryCounts(it->second);
  cache->erase(it);
  auto& order = catalogue().productOrder;
  order.erase(std::remove(order.begin(), order.end(), std::to_string(sellId)), order.end());
}

bool IsTransactionGranted(const std::string& transactionId) {
  const auto& g = catalogue().grantedTransactions;
  return std::find(g.begin(), g.end(), transactionId) != g.end();
}

// The check first keeps each transaction id in the list at most once.
void MarkTransactionGranted(const std::string& transactionId) {
  if (!IsTransactionGranted(transactionId)) catalogue().grantedTransactions.push_back(transactionId);
}

void ForgetGrantedTransaction(const std::string& transactionId) {
  auto& g = catalogue().grantedTransactions;
  g.erase(std::remove(g.begin(), g.end(), transactionId), g.end());
}

nlohmann::json EncodeGrantedTransactions() { return catalogue().grantedTransactions; }

// Replaces the whole list, dropping entries that are empty or not text. Anything but an array
// leaves no granted transactions, whereas RestoreProductCache keeps what it has when its input is
// unusable.
void RestoreGrantedTransactions(const nlohmann::json& coded) {
  std::vector<std::string> ids;
  if (coded.is_array())
    for (const auto& id : coded)
      if (id.is_string() && !id.get<std::string>().empty()) ids.push_back(id.get<std::string>());
  catalogue().grantedTransactions = std::move(ids);
}

// Does nothing for a product that is not in the cache, so a grant made before the list is loaded
// is not remembered here.
void SetProductGranted(int sellId, bool granted) {
  auto& cache = catalogue().productCache;
  if (!cache) return;
  auto it = cache->find(std::to_string(sellId));
  if (it != cache->end()) it->second.m_bGranted = granted;
}

// Returns the request id, or -1 without a controller; the list itself comes as an event. Which
// products it holds is decided by the mode and filter that GetItemsInCategory, GetAllItems or
// GetNewItems set just before calling this.
int GetAvailableItems(bool fetchDescriptorPacks) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  if (!c.productCache) c.productCache.emplace();
  const int id = controller->getNextRequestId();
  c.fetchDescriptorPacks = fetchDescriptorPacks;
  CoreUserInfo* info = GetCoreUserInfo();
  // Tested before the cache, so a call without a user id waits even when a fresh list is held.
  if (StoreGate(*controller, id, 26)) return id;
  const std::optional<std::string> lang = info ? info->m_LangCode : std::nullopt;
  // The time is kept in seconds and compared in milliseconds; 0 means the list was never
  // completed.
  const int64_t updated = info ? static_cast<int64_t>(info->m_ItemsLastUpdatedTime * 1000) : 0;
  if (updated != 0 && host::withinLastSeconds(updated, GetCacheTime()) && c.productCacheLanguage == lang) {
    // Answered from the cache on the next pass, after the caller has had the id (and,
    // through the listener entries, mapped it to its listener).
    BuildItemList(id, true);
    return id;
  }
  c.productCacheLanguage = lang;
  // Categories are kept only if a product names them, so those chosen against the old product list
  // go with it.
  c.categoryCache.clear();
  c.categoryCacheTime = 0;
  controller->addState(26, id);
  return id;
}

// Turns the server's reply into a new cache and hands the request on. Only descriptor packs and
// ownership are carried over from the old products. A reply without a "productData" array counts
// as an empty list and empties the cache.
void ParseProductList(const nlohmann::json& reply, int requestId) {
  CoreController* controller = GetCoreController();
  Catalogue& c = catalogue();
  if (!c.productCache) c.productCache.emplace();
  // A copy, not a reference: the cache is rebuilt below while the old entries are still being read
  // through it.
  const auto previous = *c.productCache;
  std::vector<std::string> packURLs;
  std::vector<MTXProduct> products;
  c.anyPaidProduct = false;
  const nlohmann::json list =
      reply.is_object() && reply.contains("productData") && reply["productData"].is_array()
          ? reply["productData"]
          : nlohmann::json::array();
  for (const auto& element : list) {
    // Calling value() on anything but an object throws, so other elements are skipped first.
    if (!element.is_object()) continue;
    MTXProduct p;
    p.m_iSellId = host::intValue(element.value("sellId", nlohmann::json(0)));
    p.m_ProdIdentifier = ProductIdentifierForSellId(p.m_iSellId);
    p.m_Title = CatalogueText(element, "title");
    p.m_Desc = CatalogueText(element, "desc");
    p.m_Version = CatalogueText(element, "ver");
    p.m_ReleaseDate = CatalogueReleaseDate(CatalogueText(element, "released"));
    p.m_Category = CatalogueText(element, "categories");
    // Saturates: a size beyond an int (a damaged or hostile reply) must not overflow the cast.
    p.m_iPackSize = host::intValue(element.value("size", nlohmann::json(0)));
    p.m_bFreeItem = host::boolValue(element.value("free", nlohmann::json(false)));
    p.m_bConsumable = host::boolValue(element.value("consumable", nlohmann::json(false)));
    p.m_bDownlodable = p.m_iPackSize != 0;
    const std::string binaryPack = CatalogueText(element, "binaryPack");
    const std::string packUrl = CatalogueText(element, "packUrl");
    auto prev = previous.find(std::to_string(p.m_iSellId));
    const MTXProduct* before = prev == previous.end() ? nullptr : &prev->second;
    // Inline data wins. Otherwise a URL is fetched unless the old product already holds the pack
    // from that same URL, in which case the held one is kept. If the URL has changed, the old pack
    // is not carried over, and the product has none until the new one arrives.
    if (!binaryPack.empty()) {
      if (controller) p.m_BinPack = controller->base64DataFromString(binaryPack);
    } else if (!packUrl.empty() && !(before && before->m_BinPackURL == packUrl && before->m_BinPack)) {
      p.m_BinPackURL = packUrl;
      // Collected even when packs were not asked for; the test near the end decides. A product
      // left without its pack is collected again by the next reply.
      packURLs.push_back(packUrl);
    } else if (before && before->m_BinPack) {
      p.m_BinPack = before->m_BinPack;
      if (element.contains("packUrl")) p.m_BinPackURL = packUrl;
    }
    // Ownership survives a new catalogue.
    if (before) p.m_bGranted = before->m_bGranted;
    if (!p.m_bFreeItem) c.anyPaidProduct = true;
    products.push_back(std::move(p));
  }
  // Runs before the products are moved into the cache, since the log and the badge lists still
  // read their text.
  for (const auto& p : products) {
    QRLNLog("Idx Pos: " + std::to_string(&p - products.data()) + " :: Title: " + p.m_Title +
            " :: SellId: " + std::to_string(p.m_iSellId) + " :: isFree: " + (p.m_bFreeItem ? "1" : "0") +
            " :: Categories: " + p.m_Category);
    // Only products unknown before are counted. Counting all of them would bring back badges that
    // the player has already cleared by opening a category.
    if (!previous.count(std::to_string(p.m_iSellId))) CountItemsPerCategory(p);
  }
  c.productCache.emplace();
  c.productOrder.clear();
  for (auto& p : products) {
    const std::string key = std::to_string(p.m_iSellId);
    c.productOrder.push_back(key);
    (*c.productCache)[key] = std::move(p);
  }
  SetHasPaidItems(c.anyPaidProduct);
  // With no packs to fetch, the request goes straight on to the prices. Otherwise the chained
  // request carries the original id, and AttachDescriptorPackContent goes on to the same next step
  // once it has filled in the packs.
  if (!c.fetchDescriptorPacks || packURLs.empty()) {
    RequestStoreProductData(requestId);
    return;
  }
  auto packs = std::make_shared<CRGetDescriptorPacks>(std::move(packURLs));
  packs->initOriginalRequestId(requestId, kEventGetAvailableItemsDone, 8);
  ChainedRequestManager::getInstance().addChainedRequest(packs);
}

// Clearing the language as well means that a user with a language set no longer matches in
// GetAvailableItems, so the list is asked for again however recent it is.
void DropProductCache() {
  catalogue().productCache.reset();
  catalogue().productCacheLanguage.reset();
}

void RequestStoreProductData(int requestId) {
  // With a platform store the prices come first (the observer builds the list when they
  // arrive, at once for a catalogue of free products); without one the list goes out as
  // it is.
  if (!IsStoreSupported()) {
    BuildItemList(requestId);
    return;
  }
  // With only free products there are no prices to wait for, so the list counts as complete here
  // and its time is stamped now, in seconds.
  if (!catalogue().anyPaidProduct)
    if (CoreUserInfo* info = GetCoreUserInfo()) info->m_ItemsLastUpdatedTime = host::nowWallMs() / 1000.0;
  MTXTransObserver& observer = MTXTransObserver::getInstance();
  // The id and state must be set before the call below, because a catalogue of free products is
  // answered at once. State 1 stands for a product list, while ParseBadgeCount uses 2 for a badge
  // count.
  observer.setRequestId(requestId);
  observer.setM_TransState(1);
  observer.requestProductData();
}

// Chooses the products for the current mode, in the server's order, and sends them under the
// request id. A call answered from the cache passes delayed, so that the caller has the id before
// the event.
void BuildItemList(int requestId, bool delayed) {
  Catalogue& c = catalogue();
  c.itemList.clear();
  if (c.productCache)
    for (const auto& key : c.productOrder) {
      auto it = c.productCache->find(key);
      if (it == c.productCache->end()) continue;
      const MTXProduct& p = it->second;
      if (c.itemListMode == 1 && !p.m_bGranted) continue;
      // An empty filter lets every product through. The match is on a substring, so filter "1"
      // also finds a product in category "21".
      if (c.itemListMode == 0 && !c.itemListFilter.empty() &&
          p.m_Category.find(c.itemListFilter) == std::string::npos)
        continue;
      // A copy, so marking items as new below doesn't touch the cached products.
      c.itemList.push_back(p);
    }
  if (c.itemListMode == 3) {
    // The ten newest, shown in the server's order.
    std::stable_sort(c.itemList.begin(), c.itemList.end(), [](const MTXProduct& a, const MTXProduct& b) {
      // A product without a release date sorts as the oldest, although MarkNewItems flags it as
      // new, so it reaches the ten only when dated products don't fill them.
      return a.m_ReleaseDate.value_or(INT64_MIN) > b.m_ReleaseDate.value_or(INT64_MIN);
    });
    if (c.itemList.size() > 10) c.itemList.resize(10);
    // The cut to ten needs date order and the display needs the server's order, so the list is
    // sorted twice. Products released in the order A, C, B but listed by the server as A, B, C are
    // shown as A, B, C.
    auto position = [&](const MTXProduct& p) {
      auto at = std::find(c.productOrder.begin(), c.productOrder.end(), std::to_string(p.m_iSellId));
      return at - c.productOrder.begin();
    };
    std::stable_sort(c.itemList.begin(), c.itemList.end(),
                     [&](const MTXProduct& a, const MTXProduct& b) { return position(a) < position(b); });
  }
  MarkNewItems(c.itemList);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& p : c.itemList) items.push_back(p.toJson());
  if (delayed)
    // Nobody else ends this id: it is freed once the list is delivered.
    PostDelayedEvent(kEventGetAvailableItemsDone, requestId, items, true);
  else
    DispatchEvent(kEventGetAvailableItemsDone, requestId, items, false);
}

// Erases the badge list under the key, so its count becomes 0. The filter text itself is not
// changed.
void ClearItemListFilter(const std::string& key) { catalogue().categoryItemLists.erase(key); }

int GetItemsInCategory(const std::optional<std::string>& category, bool fetchDescriptorPacks) {
  // Clears the badge of the category being left, so it must run before the filter is overwritten;
  // after that it would wipe the one being opened. Following GetNewItems, for example, a call for
  // category "3" clears "new".
  ClearItemListFilter(catalogue().itemListFilter);
  // No category gives an empty filter, which lists every product.
  catalogue().itemListFilter = category.value_or("");
  catalogue().itemListMode = 0;
  return GetAvailableItems(fetchDescriptorPacks);
}

int GetAllItems(bool fetchDescriptorPacks) {
  ClearItemListFilter(catalogue().itemListFilter);
  // Mode 1 ignores the filter, so its text can stay as it was.
  catalogue().itemListMode = 1;
  return GetAvailableItems(fetchDescriptorPacks);
}

int GetNewItems(bool fetchDescriptorPacks) {
  ClearItemListFilter(catalogue().itemListFilter);
  // In mode 3 the filter chooses nothing; it is set so that the next call clears the "new" badge.
  catalogue().itemListFilter = "new";
  catalogue().itemListMode = 3;
  return GetAvailableItems(fetchDescriptorPacks);
}

// The results are keyed by pack URL, and each product with that URL gets the content. Entries
// without text content leave the product as it was. The request goes on in every case, even with
// no results, because the list still has to be delivered.
void AttachDescriptorPackContent(const nlohmann::json& results, int requestId) {
  auto& cache = catalogue().productCache;
  if (cache && results.is_object() && !results.empty())
    for (auto& [key, product] : *cache) {
      if (!product.m_BinPackURL || !results.contains(*product.m_BinPackURL)) continue;
      const auto& entry = results[*product.m_BinPackURL];
      if (entry.is_object() && entry.contains("content") && entry["content"].is_string())
        product.m_BinPack = entry["content"].get<std::string>();
    }
  RequestStoreProductData(requestId);
}

// The identifier is the pack URL, as DownloadDescriptorPack sends it. Only the first product with
// that URL, in the server's order, receives the content.
void AttachDownloadedPack(const std::string& content, const std::string& itemIdentifier) {
  auto& cache = catalogue().productCache;
  if (!cache) return;
  for (const auto& key : catalogue().productOrder) {
    auto it = cache->find(key);
    if (it == cache->end() || it->second.m_BinPackURL != itemIdentifier) continue;
    it->second.m_BinPack = content;
    return;
  }
}

// Returns the pack, not the product. The first product with the URL decides: if it holds no pack
// yet, the result is empty and DownloadDescriptorPack fetches it.
std::optional<std::string> FindProductByPackURL(const std::string& url) {
  auto& cache = catalogue().productCache;
  if (!cache) return std::nullopt;
  for (const auto& key : catalogue().productOrder) {
    auto it = cache->find(key);
    if (it != cache->end() && it->second.m_BinPackURL == url) return it->second.m_BinPack;
  }
  return std::nullopt;
}

int DownloadDescriptorPack(const std::string& url) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  if (auto held = FindProductByPackURL(url)) {
    // Nobody else holds the id: it is freed once the answer is delivered.
    PostDelayedEvent(Event_DownloadDescPackDone, id, {{"content", *held}, {"itemIdentifier", url}}, true);
    return id;
  }
  // The kind is stored under the id so that this download can be told from an item download, for
  // which GetDownloadItemUrl stores 0.
  SetDownloadKind(id, kDownloadKindDescriptorPack);
  GetRequestParams() = {{"fileURL", url}, {"itemIdentifier", url}};
  controller->addState(13, id);
  return id;
}

// ---------------------------------------------------------------------------------------
// Categories and badges.

namespace {

constexpr int kEventPurchaseItemDone = 17;
constexpr int kEventPurchaseItemError = 18;
constexpr int kEventRestoreItemsDone = 20;
constexpr int kEventGetBannersDone = 24;
constexpr int kEventGetTickerDone = 26;
constexpr int kEventGetMessageDone = 28;
constexpr int kEventGetCategoriesDone = 30;
constexpr int kEventGetStoreBadgesCountDone = 32;
constexpr int kUnsupportedStoreCode = -7777;

nlohmann::json StoreCategoriesJson(const std::vector<MTXCategory>& categories) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : categories) list.push_back(c.toJson());
  return list;
}

// The category ids of a product's "categories" text, each part exactly as written.
std::vector<std::string> StoreCategoryParts(const std::string& categories) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = categories.find(',', start);
    parts.push_back(categories.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// An emptied list stays in the map and counts as 0, the same as a missing one.
void StoreRemoveFromList(const std::string& key, const std::string& sellId) {
  auto& lists = catalogue().categoryItemLists;
  auto it = lists.find(key);
  if (it == lists.end()) return;
  it->second.erase(std::remove(it->second.begin(), it->second.end(), sellId), it->second.end());
}

// The identifiers of the sell ids in list that the product cache lacks (all of them when
// the cache is missing or empty).
std::vector<std::string> StoreNewIdentifiers(const nlohmann::json& list) {
  std::vector<std::string> ids;
  if (!list.is_array()) return ids;
  const auto& cache = catalogue().productCache;
  for (const auto& v : list) {
    const int sellId = host::intValue(v);
    if (!cache || cache->empty() || !cache->count(std::to_string(sellId)))
      ids.push_back(ProductIdentifierForSellId(sellId));
  }
  return ids;
}

}  // namespace

nlohmann::json MTXCategory::toJson() const {
  nlohmann::json j = {
      {"categoryId", m_iCategoryId}, {"title", m_Title}, {"badgesCount", std::to_string(m_BadgesCount)}};
  if (m_SelImgData) j["imageOn"] = {{"$data", host::base64Encode(*m_SelImgData)}};
  if (m_RegImgData) j["imageOff"] = {{"$data", host::base64Encode(*m_RegImgData)}};
  return j;
}

// Finds the categories through the cached product, so it must run while the product is still
// cached. UpdateCategoryCounts does the same work from a product the caller already holds.
void RemoveItemFromCategoryCounts(const std::string& sellIdText) {
  auto& cache = catalogue().productCache;
  if (!cache) return;
  auto it = cache->find(sellIdText);
  if (it == cache->end()) return;
  for (const auto& part : StoreCategoryParts(it->second.m_Category)) {
    auto list = catalogue().categoryItemLists.find(part);
    if (list == catalogue().categoryItemLists.end()) continue;
    QRLNLog("Prod: " + it->second.m_Title + " :: Cat: " + part +
            " :: Count: " + std::to_string(list->second.size()));
    StoreRemoveFromList(part, sellIdText);
  }
  StoreRemoveFromList("new", sellIdText);
}

void UpdateCategoryCounts(const MTXProduct& product) {
  if (catalogue().categoryItemLists.empty()) return;
  const std::string sellId = std::to_string(product.m_iSellId);
  QRLNLog("Cats Array: " + product.m_Category);
  for (const auto& part : StoreCategoryParts(product.m_Category)) StoreRemoveFromList(part, sellId);
  StoreRemoveFromList("new", sellId);
}

int GetCategoryBadgeCount(const std::optional<std::string>& key) {
  if (!key) return 0;
  const auto& lists = catalogue().categoryItemLists;
  auto it = lists.find(*key);
  if (it == lists.end()) return 0;
  QRLNLog("Badges Count: Curr Cat: " + *key + " :: Badges: " + std::to_string(it->second.size()));
  return static_cast<int>(it->second.size());
}

int GetNewItemsBadgeCount() { return GetCategoryBadgeCount(std::string("new")); }

// The element must be an object, which ParseCategoryList checks. The category id as text is also
// the key of its badge list, so the count reflects the products counted so far.
MTXCategory ParseCategory(const nlohmann::json& element) {
  MTXCategory c;
  c.m_iCategoryId = host::intValue(element.value("categoryId", nlohmann::json(0)));
  c.m_Title = CatalogueText(element, "title");
  CoreController* controller = GetCoreController();
  const std::string on = CatalogueText(element, "imageOn"), off = CatalogueText(element, "imageOff");
  if (controller && !on.empty()) c.m_SelImgData = controller->base64DataFromString(on);
  if (controller && !off.empty()) c.m_RegImgData = controller->base64DataFromString(off);
  c.m_BadgesCount = GetCategoryBadgeCount(std::to_string(c.m_iCategoryId));
  return c;
}

std::vector<MTXCategory> ParseCategoryList(const nlohmann::json& reply) {
  std::vector<MTXCategory> list;
  if (!reply.is_object() || !reply.contains("gameCategoryData") || !reply["gameCategoryData"].is_array())
    return list;
  for (const auto& element : reply["gameCategoryData"]) {
    if (!element.is_object()) continue;
    list.push_back(ParseCategory(element));
    QRLNLog("Category Id: " + std::to_string(list.back().m_iCategoryId) +
            " :: Category Name: " + list.back().m_Title);
  }
  return list;
}

void ParseCategories(const nlohmann::json& reply, int requestId) {
  Catalogue& c = catalogue();
  std::vector<MTXCategory> kept;
  for (auto& category : ParseCategoryList(reply)) {
    // A plain substring match: category 1 stays for a product in category 21.
    const std::string id = std::to_string(category.m_iCategoryId);
    bool named = false;
    // Without a product cache no category is kept. The cache then stays empty, and GetCategories
    // asks the server again instead of answering with nothing.
    if (c.productCache)
      for (const auto& [key, product] : *c.productCache)
        if (product.m_Category.find(id) != std::string::npos) named = true;
    if (named) kept.push_back(std::move(category));
  }
  c.categoryCache = std::move(kept);
  c.categoryCacheTime = host::nowWallMs();
  // The reply's handling frees the id; the list arrives on the next pass.
  PostDelayedEvent(kEventGetCategoriesDone, requestId, StoreCategoriesJson(c.categoryCache), false);
}

const std::vector<MTXCategory>& GetCategoryCache() { return catalogue().categoryCache; }

int GetCategories() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  const int id = controller->getNextRequestId();
  if (!c.categoryCache.empty() && CatalogueFresh(c.categoryCacheTime)) {
    // The stored counts date from when the categories were parsed, and items may have been opened
    // or dropped since, so they are worked out again before sending.
    for (auto& category : c.categoryCache)
      category.m_BadgesCount = GetCategoryBadgeCount(std::to_string(category.m_iCategoryId));
    PostDelayedEvent(kEventGetCategoriesDone, id, StoreCategoriesJson(c.categoryCache), true);
  } else {
    controller->addState(36, id);
  }
  QRLNLog("Done Categories");
  return id;
}

int GetStoreBadgesCount() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  if (!c.productCache) c.productCache.emplace();
  const int id = controller->getNextRequestId();
  if (StoreGate(*controller, id, 37)) return id;
  // Counts the store's identifiers that the catalogue lacks, up to 10. The text after the last dot
  // is the sell id, so "com.qz.mtx.42" is looked up as "42". While the product cache is empty the
  // answer is 0.
  if (c.storeIdentifiers) {
    int count = 0;
    if (!c.productCache->empty())
      for (const auto& identifier : *c.storeIdentifiers) {
        const size_t dot = identifier.rfind('.');
        if (!c.productCache->count(dot == std::string::npos ? identifier : identifier.substr(dot + 1)))
          ++count;
      }
    PostDelayedEvent(kEventGetStoreBadgesCountDone, id, std::to_string(std::min(count, 10)), true);
    return id;
  }
  controller->addState(37, id);
  return id;
}

// Works out how many of the server's sell ids are missing from the catalogue. If there are some
// and the store is supported, the observer asks the payment service about them first and the
// answer waits; otherwise the count goes out at once.
void ParseBadgeCount(const nlohmann::json& reply, int requestId) {
  Catalogue& c = catalogue();
  const nlohmann::json sellIds =
      reply.is_object() && reply.contains("sellId") ? reply["sellId"] : nlohmann::json();
  c.newProductIds = StoreNewIdentifiers(sellIds);
  // The event reports at most 10, so 14 missing products are sent as "10".
  const int count = std::min(static_cast<int>(c.newProductIds.size()), 10);
  if (count >= 1 && IsStoreSupported()) {
    c.newFreeProductIds = StoreNewIdentifiers(
        reply.is_object() && reply.contains("sellIdFree") ? reply["sellIdFree"] : nlohmann::json());
    MTXTransObserver& observer = MTXTransObserver::getInstance();
    observer.setRequestId(requestId);
    observer.setM_TransState(2);
    observer.requestProductData();
    return;
  }
  SendEventToListener(kEventGetStoreBadgesCountDone, requestId, std::to_string(count));
}

const std::optional<std::vector<std::string>>& GetStoreIdentifiers() { return catalogue().storeIdentifiers; }
const std::vector<std::string>& GetBadgeCheckIdentifiers() { return catalogue().newProductIds; }
// Hands the list over and leaves it empty, so each badge reply's free products are taken once.
std::vector<std::string> TakeUncheckedBadgeIdentifiers() { return std::exchange(catalogue().newFreeProductIds, {}); }
const std::string& GetCurrentCurrencyCode() { return catalogue().currencyCode; }
void SetCurrentCurrencyCode(const std::string& code) { catalogue().currencyCode = code; }
void SetStoreIdentifiers(std::optional<std::vector<std::string>> identifiers) {
  catalogue().storeIdentifiers = std::move(identifiers);
}

bool IsStoreBusy() { return catalogue().storeBusy; }
void SetStoreBusy(bool busy) { catalogue().storeBusy = busy; }

bool SetIACConfiguration(int configuration) {
  CheckMTXController();
  const int current = GetRequestFilterConfiguration();
  // -1 means nothing is chosen yet. The first choice then holds: setting it again succeeds, and a
  // different one is refused.
  if (current == -1 || current == configuration) {
    SetRequestFilterConfiguration(configuration);
    return true;
  }
  ZLOG_WARN("Warning!!!!!!Game can set and use only one IAC configuration either DL or UI.");
  return false;
}

// An unknown product can't be downloaded, so the catalogue must be loaded before this can say yes.
bool CanDownloadItem(int sellId) {
  CheckMTXController();
  const MTXProduct* product = GetCachedProduct(sellId);
  if (!product) return false;
  return product->m_bFreeItem || product->m_bGranted;
}

// ---------------------------------------------------------------------------------------
// Promotions and the in-app message.

int GetThumbs(int type) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  catalogue().thumbsType = type;
  // Set before the gate, because a call that waits for a user id still needs its parameters when
  // it is sent.
  GetRequestParams() = {{"type", type}};
  if (!StoreGate(*controller, id, 35)) {
    // The type is not compared: the store shows one set of thumbs.
    PromotionCaches& caches = GetPromotionCaches();
    if (caches.bannersCache && !caches.bannersCache->empty() &&
        CatalogueFresh(static_cast<int64_t>(caches.bannersCacheTime * 1000))) {
      // Nothing will be sent, so the parameters are cleared rather than left for a later request
      // to carry.
      GetRequestParams() = nlohmann::json::object();
      PostDelayedEvent(kEventGetBannersDone, id, EncodeRecords(*caches.bannersCache), true);
    } else {
      controller->addState(35, id);
    }
  }
  QRLNLog("Done Thumbs");
  return id;
}

int GetBanner(int type) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  const int id = controller->getNextRequestId();
  GetRequestParams() = {{"type", type}};
  if (StoreGate(*controller, id, 22)) {
    // The waiting request will fetch this type, so it is recorded now for the comparison made by
    // the next call.
    c.bannerType = type;
    return id;
  }
  PromotionCaches& caches = GetPromotionCaches();
  CoreUserInfo* info = GetCoreUserInfo();
  const std::optional<std::string> lang = info ? info->m_LangCode : std::nullopt;
  // A cached banner serves only the same type and language, and only while fresh. Without a known
  // language it never matches, and the server is asked.
  if (caches.bannerCache && c.bannerType == type && caches.bannerCacheLanguage &&
      caches.bannerCacheLanguage == lang &&
      CatalogueFresh(static_cast<int64_t>(caches.bannerCacheTime * 1000))) {
    GetRequestParams() = nlohmann::json::object();
    PostDelayedEvent(Event_GetBannerDone, id, caches.bannerCache->encode(), true);
    return id;
  }
  // The type and language below describe the new request. An old banner left in place would then
  // pass the test above as if it were of the new type.
  caches.bannerCache.reset();
  caches.bannerCacheLanguage = lang;
  c.bannerType = type;
  controller->addState(22, id);
  return id;
}

int GetTickers(int type, int mostTickers) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  const int id = controller->getNextRequestId();
  c.tickerCount = mostTickers;
  GetRequestParams() = {{"type", type}, {"maxTickers", mostTickers}};
  if (!StoreGate(*controller, id, 23)) {
    PromotionCaches& caches = GetPromotionCaches();
    CoreUserInfo* info = GetCoreUserInfo();
    const std::optional<std::string> lang = info ? info->m_LangCode : std::nullopt;
    if (caches.tickerCache && c.tickerType == type && caches.tickerCacheLanguage &&
        caches.tickerCacheLanguage == lang &&
        CatalogueFresh(static_cast<int64_t>(caches.tickerCacheTime * 1000))) {
      GetRequestParams() = nlohmann::json::object();
      PostDelayedEvent(kEventGetTickerDone, id, EncodeRecords(*caches.tickerCache), true);
    } else {
      caches.tickerCacheLanguage = lang;
      c.tickerType = type;
      controller->addState(23, id);
    }
  } else {
    // As in GetBanner, the waiting request's type is recorded so that its reply is matched to it
    // later.
    c.tickerType = type;
  }
  QRLNLog("Done Tickers");
  return id;
}

int GetMessage(int type, bool show) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  const int id = controller->getNextRequestId();
  c.messageType = type;
  c.messageShow = show;
  // Recorded before anything is sent, since a message that comes from the server arrives after
  // this call has returned.
  SetShowMessageAtOnce(show);
  CoreUserInfo* info = GetCoreUserInfo();
  // With no message held, the server is asked; otherwise the held ones serve and nothing is sent.
  if (!info || info->m_Messages.empty()) {
    GetRequestParams() = {{"type", type}};
    if (!StoreGate(*controller, id, 24)) controller->addState(24, id);
    return id;
  }
  if (show) {
    // Shown, not answered: nothing follows under the id.
    FreeRequestId(id);
    const auto& alert = InAppMessageAlert();
    // An alert already on screen is left alone, so a second one is not put over it.
    if (!(alert && alert->isVisible())) info->showMessages();
    return id;
  }
  PostDelayedEvent(kEventGetMessageDone, id, info->m_Messages.front()->encode(), true);
  return id;
}

std::optional<std::string> GetPushDeviceToken() { return catalogue().pushToken; }

// A missing token forgets the saved one and registers empty text. The token is stored before the
// gate, so a registration that waits for a user id already has it.
int RegisterPushToken(const std::optional<std::string>& token,
                      const std::optional<std::string>& revokeUserId) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  if (token != c.pushToken) c.pushToken = token;
  const int id = controller->getNextRequestId();
  // Starts from an empty object so that nothing from an earlier request goes out with the
  // registration.
  GetRequestParams() = nlohmann::json::object();
  if (revokeUserId) {
    QRLNLog("******** Revoking device token for uid (" + *revokeUserId + ") ********");
    GetRequestParams()["revokeId"] = *revokeUserId;
  }
  c.pushTokenText = token.value_or("");
  if (CoreUserInfo* info = GetCoreUserInfo()) info->m_DeviceToken = c.pushTokenText;
  if (StoreGate(*controller, id, 11)) return id;
  controller->addState(11, id);
  return id;
}

int RegisterToken(const std::optional<std::string>& token) { return RegisterPushToken(token, std::nullopt); }

// ---------------------------------------------------------------------------------------
// Purchases, restores and downloads.

int PurchaseItem(int sellId) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  const std::string sellText = std::to_string(sellId);
  if (!IsStoreSupported()) {
    WarnStoreNotSupported();
    PostDelayedEvent(kEventPurchaseItemError, id,
                     {{"itemSellId", sellText}, {"resultCode", std::to_string(kUnsupportedStoreCode)}}, true);
    return id;
  }
  SetCurrentItemSellId(sellId);
  MTXTransObserver& observer = MTXTransObserver::getInstance();
  auto& cache = catalogue().productCache;
  // The default iterator only gives the expression a value when there is no cache. It is never
  // compared, because the test below checks the cache first.
  auto it = cache ? cache->find(sellText) : decltype(cache->end()){};
  if (!cache || it == cache->end()) {
    // Nothing starts for a product the catalogue does not hold: the id ends here.
    FreeRequestId(id);
    return id;
  }
  MTXProduct& product = it->second;
  QRLNLog("Purchasing Item: Product Identifier: " + product.m_ProdIdentifier);
  if (product.m_bFreeItem) {
    // No platform payment: completed as the observer completes a paid one, with an empty
    // transaction id and an empty price.
    MTX_TransactionRecord record;
    record.mItemSellId = sellId;
    record.mTransactionId = "";
    record.mLastState = kTransactionRecordPurchased;
    record.mLastRequestId = id;
    observer.updateTransactionRecord(&record);
    // Set before the save that follows, so that the product is owned by the time it is written.
    product.m_bGranted = true;
    SaveProductsData();
    SetCurrentCurrencyCode(product.m_LocalCurrency);
    AdTracking::sharedInstance().trackItemPurchased(GetCurrentCurrencyCode(), "");
    // "SP" tells the promotions the player has paid: a free item leaves it as it is.
    PostDelayedEvent(kEventPurchaseItemDone, id, {{"itemSellId", sellText}, {"granted", "1"}, {"transactionId", ""}},
                     true);
    return id;
  }
  // The state and id must be in place before the product is asked for, so that the observer knows
  // the answer belongs to a purchase and whose it is.
  observer.setM_PurchaseState(1);
  observer.setRequestId(id);
  observer.getProductForPurchase(product.m_ProdIdentifier);
  return id;
}

int RestoreItems() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  if (!IsStoreSupported()) {
    WarnStoreNotSupported();
    PostDelayedEvent(kEventRestoreItemsDone, id, nlohmann::json::object(), true);
    return id;
  }
  // Counting starts again for each restore, so items from an earlier one are not added in.
  controller->iTotalRestoredItems = 0;
  // Nothing can have been bought when the catalogue has no paid product, so the payment queue is
  // not asked and the event carries null.
  if (!HasPaidItems()) {
    PostDelayedEvent(kEventRestoreItemsDone, id, nullptr, true);
    return id;
  }
  MTXTransObserver& observer = MTXTransObserver::getInstance();
  observer.setM_RestoreState(1);
  observer.setRequestId(id);
  host::storekit::PaymentQueue::defaultQueue().restoreCompletedTransactions();
  return id;
}

int GetDownloadItemUrl(int sellId) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  SetDownloadKind(id, 0);
  SetCurrentItemSellId(sellId);
  // Bytes kept from an earlier download are dropped, so they are neither joined to this item nor
  // counted in its progress.
  DownloadResumeBuffer().reset();
  GetRequestParams() = nlohmann::json::object();
  if (StoreGate(*controller, id, 29)) return id;
  controller->addState(29, id);
  return id;
}

// Percentage of the pack received, counting bytes kept from an interrupted download. It is 0
// unless the item is the current one and a download was the last state sent.
int GetItemDownloadProgress(int sellId) {
  const MTXProduct* product = GetCachedProduct(sellId);
  if (!product || sellId != GetCurrentItemSellId() || GetLastStateSent() != 13) return 0;
  const int64_t before = DownloadResumeBuffer() ? static_cast<int64_t>(DownloadResumeBuffer()->size()) : 0;
  // With 1000 bytes kept, 2000 received and a pack size of 6000, the result is 3000 * 100 / 6000 =
  // 50. The 64-bit sum matters because 30 million bytes times 100 no longer fits an int.
  const int64_t received = before + static_cast<int64_t>(DownloadReceivedBytes());
  return product->m_iPackSize == 0 ? 0 : static_cast<int>(received * 100 / product->m_iPackSize);
}

// ---------------------------------------------------------------------------------------
// The archived catalogue.

nlohmann::json MTXProduct::encode() const {
  namespace rc = recordcoding;
  nlohmann::json out = rc::begin("MTXProduct");
  rc::putText(out, "title", m_Title);
  rc::putIntText(out, "sellId", m_iSellId);
  rc::putText(out, "desc", m_Desc);
  rc::putText(out, "version", m_Version);
  rc::putText(out, "prodIdentifier", m_ProdIdentifier);
  rc::putIntText(out, "freeItem", m_bFreeItem);
  // "%f" of a large price runs past any fixed buffer (1e300 has 301 digits): sized first,
  // so the archive never holds a truncated, different number.
  std::string price(static_cast<size_t>(std::snprintf(nullptr, 0, "%f", m_dItemPrice)), '\0');
  // The size passed includes the closing zero, which lands on the string's own terminator; without
  // the + 1 the last digit would be cut off.
  std::snprintf(price.data(), price.size() + 1, "%f", m_dItemPrice);
  out["itemPrice"] = price;
  if (m_ReleaseDate) rc::putDate(out, "releaseDate", static_cast<double>(*m_ReleaseDate) / 1000.0);
  rc::putText(out, "category", m_Category);
  rc::putIntText(out, "packSize", m_iPackSize);
  rc::putData(out, "binPack", m_BinPack);
  rc::putText(out, "binPackURL", m_BinPackURL);
  rc::putIntText(out, "granted", m_bGranted);
  rc::putIntText(out, "downloadable", m_bDownlodable);
  rc::putIntText(out, "itemNew", m_bItemNew);
  rc::putText(out, "localCurrency", m_LocalCurrency);
  // The archive key "currency" holds the symbol, while toJson uses "currency" for the local
  // currency. decode reads it back the same way.
  rc::putText(out, "currency", m_CurrencySymbol);
  rc::putIntText(out, "consumable", m_bConsumable);
  return out;
}

// Reads what encode wrote, with the same keys; a changed key must be changed in both, or the field
// is lost from existing archives. Missing texts become empty, while a missing pack or pack URL
// stays unset.
MTXProduct MTXProduct::decode(const nlohmann::json& coded) {
  namespace rc = recordcoding;
  MTXProduct p;
  p.m_Title = rc::getText(coded, "title").value_or("");
  p.m_Version = rc::getText(coded, "version").value_or("");
  p.m_ProdIdentifier = rc::getText(coded, "prodIdentifier").value_or("");
  // Dates beyond any calendar (or not numbers) read as missing.
  if (auto date = rc::getDate(coded, "releaseDate"); date && std::fabs(*date) < 1e11)
    p.m_ReleaseDate = std::llround(*date * 1000.0);
  p.m_Category = rc::getText(coded, "category").value_or("");
  p.m_BinPack = rc::getData(coded, "binPack");
  p.m_Desc = rc::getText(coded, "desc").value_or("");
  p.m_CurrencySymbol = rc::getText(coded, "currency").value_or("");
  p.m_LocalCurrency = rc::getText(coded, "localCurrency").value_or("");
  p.m_BinPackURL = rc::getText(coded, "binPackURL");
  p.m_iSellId = rc::getIntText(coded, "sellId");
  p.m_bFreeItem = rc::getBoolText(coded, "freeItem");
  const auto price = rc::getText(coded, "itemPrice");
  p.m_dItemPrice = price ? host::doubleValue(*price) : 0.0;
  // "%f" writes infinity and NaN as words, so a damaged price may read back as one of them; it
  // becomes 0.
  if (!std::isfinite(p.m_dItemPrice)) p.m_dItemPrice = 0.0;
  p.m_iPackSize = rc::getIntText(coded, "packSize");
  p.m_bGranted = rc::getBoolText(coded, "granted");
  p.m_bDownlodable = rc::getBoolText(coded, "downloadable");
  p.m_bItemNew = rc::getBoolText(coded, "itemNew");
  p.m_bConsumable = rc::getBoolText(coded, "consumable");
  return p;
}

// Gives the size of the pack instead of its bytes, which keeps binary data out of the text.
std::string MTXProduct::description() const {
  return "Title(" + m_Title + ") ProdId(" + m_ProdIdentifier + ") Cat(" + m_Category + ") BinPackURL(" +
         m_BinPackURL.value_or("(null)") + ") BinPackSize(" + std::to_string(m_BinPack ? m_BinPack->size() : 0) +
         ") Ver(" + m_Version + ") Desc(" + m_Desc + ")";
}

nlohmann::json MTXCategory::encode() const {
  namespace rc = recordcoding;
  nlohmann::json out = rc::begin("MTXCategory");
  rc::putIntText(out, "categoryId", m_iCategoryId);
  rc::putText(out, "title", m_Title);
  rc::putData(out, "selImgData", m_SelImgData);
  rc::putData(out, "regImgData", m_RegImgData);
  rc::putIntText(out, "badgesCount", m_BadgesCount);
  return out;
}

MTXCategory MTXCategory::decode(const nlohmann::json& coded) {
  namespace rc = recordcoding;
  MTXCategory c;
  c.m_iCategoryId = rc::getIntText(coded, "categoryId");
  c.m_Title = rc::getText(coded, "title").value_or("");
  c.m_SelImgData = rc::getData(coded, "selImgData");
  c.m_RegImgData = rc::getData(coded, "regImgData");
  c.m_BadgesCount = rc::getIntText(coded, "badgesCount");
  return c;
}

nlohmann::json EncodeProductCache() {
  // A missing cache archives as an empty one but stays missing: the payment observer is
  // added only once a product list was loaded.
  nlohmann::json out = nlohmann::json::object();
  if (const auto& cache = catalogue().productCache)
    for (const auto& [key, product] : *cache) out[key] = product.encode();
  return out;
}

// Input that is not an object leaves the cache alone, and entries without a class name are
// skipped. Only the cache is replaced, not productOrder, which ParseProductList fills. That
// function then takes ownership and packs over from the restored products.
void RestoreProductCache(const nlohmann::json& coded) {
  if (!coded.is_object()) return;
  std::map<std::string, MTXProduct> cache;
  for (const auto& [key, value] : coded.items())
    if (value.is_object() && !recordcoding::classOf(value).empty()) cache[key] = MTXProduct::decode(value);
  catalogue().productCache = std::move(cache);
}

nlohmann::json EncodeCategoryItemLists() { return catalogue().categoryItemLists; }

// Rebuilds the badge lists, dropping ids that are repeated or not text, so that each still counts
// once. Input that is not an object keeps the present lists.
void RestoreCategoryItemLists(const nlohmann::json& coded) {
  if (!coded.is_object()) return;
  std::map<std::string, std::vector<std::string>> lists;
  for (const auto& [key, value] : coded.items()) {
    if (!value.is_array()) continue;
    auto& list = lists[key];
    for (const auto& id : value)
      if (id.is_string() && std::find(list.begin(), list.end(), id.get<std::string>()) == list.end())
        list.push_back(id.get<std::string>());
  }
  catalogue().categoryItemLists = std::move(lists);
}
