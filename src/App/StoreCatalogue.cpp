#include "App/StoreCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "App/ChainedRequests/CRGetDescriptorPacks.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"

namespace {

constexpr int kEventGetAvailableItemsDone = 7;
constexpr int kDownloadKindDescriptorPack = 2;

struct Catalogue {
  std::optional<std::map<std::string, MTXProduct>> productCache;
  std::vector<std::string> productOrder;
  std::optional<std::string> productCacheLanguage;
  bool anyPaidProduct = true;
  bool fetchDescriptorPacks = false;
  std::map<std::string, std::vector<std::string>> categoryItemLists;
  std::vector<MTXProduct> itemList;
  std::string itemListFilter;
  int itemListMode = 0;  // 0 a category, 1 owned products, 3 the newest
};

Catalogue& catalogue() {
  static Catalogue c;
  return c;
}

// "yyyyMMdd" as UTC midnight in wall milliseconds.
std::optional<int64_t> CatalogueReleaseDate(const std::string& text) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)),
            d = std::stoi(text.substr(6, 2));
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // Days from the civil date (proleptic Gregorian).
  const int yy = y - (m <= 2);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(yy - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
  return days * 86400000LL;
}

std::string CatalogueText(const nlohmann::json& element, const char* key) {
  return element.contains(key) && !element[key].is_null() ? host::describe(element[key]) : std::string();
}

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

void MarkNewItems(std::vector<MTXProduct>& products) {
  const int64_t now = host::nowWallMs();
  for (auto& p : products) p.m_bItemNew = !p.m_ReleaseDate || *p.m_ReleaseDate - now > -1296000LL * 1000;
}

}  // namespace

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

std::string ProductIdentifierForSellId(int sellId) { return "com.zentari.mtx." + std::to_string(sellId); }

// The platform payment service is not part of this build: no price requests, no
// purchases through it.
bool IsStoreSupported() { return false; }

bool HasProductCache() { return catalogue().productCache.has_value(); }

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

void ResetStoreCatalogueForTesting() { catalogue() = Catalogue(); }

int GetAvailableItems(bool fetchDescriptorPacks) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  Catalogue& c = catalogue();
  if (!c.productCache) c.productCache.emplace();
  const int id = controller->getNextRequestId();
  c.fetchDescriptorPacks = fetchDescriptorPacks;
  CoreUserInfo* info = GetCoreUserInfo();
  if (info && !(info->m_QZUID && !info->m_QZUID->empty()) && !controller->isUIDReqInQ())
    return GetUID(id, 26);
  const std::optional<std::string> lang = info ? info->m_LangCode : std::nullopt;
  const int64_t updated = info ? static_cast<int64_t>(info->m_ItemsLastUpdatedTime * 1000) : 0;
  if (updated != 0 && host::withinLastSeconds(updated, GetCacheTime()) && c.productCacheLanguage == lang) {
    // Answered from the cache on the next pass, after the caller has had the id (and,
    // through the listener entries, mapped it to its listener).
    BuildItemList(id, true);
    return id;
  }
  c.productCacheLanguage = lang;
  controller->addState(26, id);
  return id;
}

void ParseProductList(const nlohmann::json& reply, int requestId) {
  CoreController* controller = GetCoreController();
  Catalogue& c = catalogue();
  if (!c.productCache) c.productCache.emplace();
  const auto previous = *c.productCache;
  std::vector<std::string> packURLs;
  std::vector<MTXProduct> products;
  c.anyPaidProduct = false;
  const nlohmann::json list =
      reply.is_object() && reply.contains("productData") && reply["productData"].is_array()
          ? reply["productData"]
          : nlohmann::json::array();
  for (const auto& element : list) {
    if (!element.is_object()) continue;
    MTXProduct p;
    p.m_iSellId = host::intValue(element.value("sellId", nlohmann::json(0)));
    p.m_ProdIdentifier = ProductIdentifierForSellId(p.m_iSellId);
    p.m_Title = CatalogueText(element, "title");
    p.m_Desc = CatalogueText(element, "desc");
    p.m_Version = CatalogueText(element, "ver");
    p.m_ReleaseDate = CatalogueReleaseDate(CatalogueText(element, "released"));
    p.m_Category = CatalogueText(element, "categories");
    p.m_iPackSize = static_cast<int>(host::doubleValue(element.value("size", nlohmann::json(0))));
    p.m_bFreeItem = host::boolValue(element.value("free", nlohmann::json(false)));
    p.m_bConsumable = host::boolValue(element.value("consumable", nlohmann::json(false)));
    p.m_bDownlodable = p.m_iPackSize != 0;
    const std::string binaryPack = CatalogueText(element, "binaryPack");
    const std::string packUrl = CatalogueText(element, "packUrl");
    auto prev = previous.find(std::to_string(p.m_iSellId));
    const MTXProduct* before = prev == previous.end() ? nullptr : &prev->second;
    if (!binaryPack.empty()) {
      if (controller) p.m_BinPack = controller->base64DataFromString(binaryPack);
    } else if (!packUrl.empty() && !(before && before->m_BinPackURL == packUrl && before->m_BinPack)) {
      p.m_BinPackURL = packUrl;
      packURLs.push_back(packUrl);
    } else if (before && before->m_BinPack) {
      p.m_BinPack = before->m_BinPack;
      if (element.contains("packUrl")) p.m_BinPackURL = packUrl;
    }
    if (!p.m_bFreeItem) c.anyPaidProduct = true;
    products.push_back(std::move(p));
  }
  for (const auto& p : products) {
    QRLNLog("Idx Pos: " + std::to_string(&p - products.data()) + " :: Title: " + p.m_Title +
            " :: SellId: " + std::to_string(p.m_iSellId) + " :: isFree: " + (p.m_bFreeItem ? "1" : "0") +
            " :: Categories: " + p.m_Category);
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
  if (!c.fetchDescriptorPacks || packURLs.empty()) {
    RequestStoreProductData(requestId);
    return;
  }
  auto packs = std::make_shared<CRGetDescriptorPacks>(std::move(packURLs));
  packs->initOriginalRequestId(requestId, kEventGetAvailableItemsDone, 8);
  ChainedRequestManager::getInstance().addChainedRequest(packs);
}

void DropProductCache() {
  catalogue().productCache.reset();
  catalogue().productCacheLanguage.reset();
}

void RequestStoreProductData(int requestId) {
  // With a platform store the prices come first (for paid products) and a list of free
  // products is stamped for the cache; without one the list goes out as it is.
  if (IsStoreSupported() && !catalogue().anyPaidProduct)
    if (CoreUserInfo* info = GetCoreUserInfo()) info->m_ItemsLastUpdatedTime = host::nowWallMs() / 1000.0;
  BuildItemList(requestId);
}

void BuildItemList(int requestId, bool delayed) {
  Catalogue& c = catalogue();
  c.itemList.clear();
  if (c.productCache)
    for (const auto& key : c.productOrder) {
      auto it = c.productCache->find(key);
      if (it == c.productCache->end()) continue;
      const MTXProduct& p = it->second;
      if (c.itemListMode == 1 && !p.m_bGranted) continue;
      if (c.itemListMode == 0 && !c.itemListFilter.empty() &&
          p.m_Category.find(c.itemListFilter) == std::string::npos)
        continue;
      c.itemList.push_back(p);
    }
  if (c.itemListMode == 3) {
    // The ten newest, shown in the server's order.
    std::stable_sort(c.itemList.begin(), c.itemList.end(), [](const MTXProduct& a, const MTXProduct& b) {
      return a.m_ReleaseDate.value_or(INT64_MIN) > b.m_ReleaseDate.value_or(INT64_MIN);
    });
    if (c.itemList.size() > 10) c.itemList.resize(10);
    auto position = [&](const MTXProduct& p) {
      auto at = std::find(c.productOrder.begin(), c.productOrder.end(), std::to_string(p.m_iSellId));
      return at - c.productOrder.begin();
    };
    std::stable_sort(c.itemList.begin(), c.itemList.end(),
                     [&](const MTXProduct& a, const MTXProduct& b) { return position(a) < position(b); });
  }
  if (c.itemListMode != 1) MarkNewItems(c.itemList);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& p : c.itemList) items.push_back(p.toJson());
  if (delayed)
    PostDelayedEvent(kEventGetAvailableItemsDone, requestId, items, false);
  else
    DispatchEvent(kEventGetAvailableItemsDone, requestId, items, false);
}

void ClearItemListFilter(const std::string& key) { catalogue().categoryItemLists.erase(key); }

int GetItemsInCategory(const std::optional<std::string>& category, bool fetchDescriptorPacks) {
  ClearItemListFilter(catalogue().itemListFilter);
  catalogue().itemListFilter = category.value_or("");
  catalogue().itemListMode = 0;
  return GetAvailableItems(fetchDescriptorPacks);
}

int GetAllItems(bool fetchDescriptorPacks) {
  ClearItemListFilter(catalogue().itemListFilter);
  catalogue().itemListMode = 1;
  return GetAvailableItems(fetchDescriptorPacks);
}

int GetNewItems(bool fetchDescriptorPacks) {
  ClearItemListFilter(catalogue().itemListFilter);
  catalogue().itemListFilter = "new";
  catalogue().itemListMode = 3;
  return GetAvailableItems(fetchDescriptorPacks);
}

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
  SetDownloadKind(id, kDownloadKindDescriptorPack);
  GetRequestParams() = {{"fileURL", url}, {"itemIdentifier", url}};
  controller->addState(13, id);
  return id;
}
