#pragma once
// The store's product catalogue as the online core keeps it: the product cache filled
// from the product-list reply, the descriptor packs of the products, and the item list
// delivered to the caller.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct MTXProduct {
  int m_iSellId = 0;
  std::string m_ProdIdentifier;
  std::string m_Title;
  std::string m_Desc;
  std::string m_Version;
  std::optional<int64_t> m_ReleaseDate;  // wall ms, UTC midnight of "yyyyMMdd"
  std::optional<std::string> m_BinPack;  // descriptor-pack content
  std::optional<std::string> m_BinPackURL;
  std::string m_Category;  // category ids separated by ","
  int m_iPackSize = 0;
  bool m_bFreeItem = false;
  bool m_bConsumable = false;
  bool m_bDownlodable = false;
  bool m_bGranted = false;
  bool m_bItemNew = false;
  double m_dItemPrice = 0.0;
  std::string m_CurrencySymbol = "$";
  std::string m_LocalCurrency = "USD";

  // The record as it travels in an event's data.
  nlohmann::json toJson() const;
  // The keyed form kept in the products archive: numbers and flags as "%d" text, the
  // price as "%f" text. Decoding never trusts it: a missing key reads as 0, NO or empty.
  nlohmann::json encode() const;
  static MTXProduct decode(const nlohmann::json& coded);
  // One line for the log.
  std::string description() const;
};

// The payment observer's note of one completed platform transaction (or of a free item's
// purchase, with an empty transaction id).
struct MTX_TransactionRecord {
  int mItemSellId = 0;
  std::optional<std::string> mTransactionId;
  std::optional<std::string> mLastState;  // kTransactionRecordPurchased or ...Restored
  int mLastRequestId = 0;
  std::optional<int64_t> mTimestamp;  // wall ms
  // The platform's receipt of the transaction; none on this platform.
  std::string mReceipt;
};
inline constexpr const char* kTransactionRecordPurchased = "purchased";
inline constexpr const char* kTransactionRecordRestored = "restored";

// A platform transaction granted and written to the products archive but perhaps not yet
// finished: a transaction handed over again after the end of a run is not granted twice.
bool IsTransactionGranted(const std::string& transactionId);
void MarkTransactionGranted(const std::string& transactionId);
// After the finish: the platform never hands it over again.
void ForgetGrantedTransaction(const std::string& transactionId);
nlohmann::json EncodeGrantedTransactions();
void RestoreGrantedTransactions(const nlohmann::json& coded);

// The archived forms of the product cache (sell-id text to keyed product) and of the
// category badge lists (key to sell-id texts). Restoring skips what is not of its kind.
nlohmann::json EncodeProductCache();
void RestoreProductCache(const nlohmann::json& coded);
nlohmann::json EncodeCategoryItemLists();
void RestoreCategoryItemLists(const nlohmann::json& coded);

// A store category of the categories reply; the badge is the count of its products not
// seen before, as text.
struct MTXCategory {
  int m_iCategoryId = 0;
  std::string m_Title;
  std::optional<std::string> m_SelImgData;  // selected image
  std::optional<std::string> m_RegImgData;  // normal image
  int m_BadgesCount = 0;

  nlohmann::json toJson() const;
  nlohmann::json encode() const;
  static MTXCategory decode(const nlohmann::json& coded);
};

// The platform identifier of a sell id ("com.qz.mtx.<sell id>"), and the sell id of an
// identifier of that form (nullopt for any other text).
std::string ProductIdentifierForSellId(int sellId);
std::optional<int> SellIdForProductIdentifier(const std::string& identifier);

// Whether the platform's payment service can be used: it has the product class and the
// bundle does not hold it back ("LowVersionHack"). Worked out once.
bool IsStoreSupported();
bool IsStoreBusy();
void SetStoreBusy(bool busy);
// -1 unset, 0 the game's catalogue calls, 1 the store screens; only one may be used.
bool SetIACConfiguration(int configuration);
bool CanDownloadItem(int sellId);

// Categories (event 30), their badge counts and the state-36 reply.
int GetCategories();
int GetCategoryBadgeCount(const std::optional<std::string>& key);
int GetNewItemsBadgeCount();
MTXCategory ParseCategory(const nlohmann::json& element);
std::vector<MTXCategory> ParseCategoryList(const nlohmann::json& reply);
void ParseCategories(const nlohmann::json& reply, int requestId);
const std::vector<MTXCategory>& GetCategoryCache();
void CountItemsPerCategory(const MTXProduct& product);
void RemoveItemFromCategoryCounts(const std::string& sellIdText);
void UpdateCategoryCounts(const MTXProduct& product);
void MarkNewItems(std::vector<MTXProduct>& products);

// The store badge: products the server lists that the cache lacks, capped at 10 (event 32
// with the count as text); the state-37 reply.
int GetStoreBadgesCount();
void ParseBadgeCount(const nlohmann::json& reply, int requestId);
const std::optional<std::vector<std::string>>& GetStoreIdentifiers();
// The badge check's identifiers (new paid products) and those added to its answer
// unchecked (new free products); the check's answer replaces the store identifiers.
const std::vector<std::string>& GetBadgeCheckIdentifiers();
std::vector<std::string> TakeUncheckedBadgeIdentifiers();
// The currency code of the purchase in progress.
const std::string& GetCurrentCurrencyCode();
void SetCurrentCurrencyCode(const std::string& code);
void SetStoreIdentifiers(std::optional<std::vector<std::string>> identifiers);

// Promotions and the in-app message: from the fresh cache in the current language, else
// from the server (events 24, 22, 26, 28).
int GetThumbs(int type);
int GetBanner(int type);
int GetTickers(int type, int mostTickers);
int GetMessage(int type, bool show);

// Push-token registration (state 11); the token is kept as given.
// The token last given to RegisterPushToken.
std::optional<std::string> GetPushDeviceToken();
int RegisterPushToken(const std::optional<std::string>& token,
                      const std::optional<std::string>& revokeUserId);
int RegisterToken(const std::optional<std::string>& token);

// Purchases and restores through the platform payment queue (events 17, 18, 20).
int PurchaseItem(int sellId);
int RestoreItems();
// The download address of a bought item (state 29) and the download's progress (percent).
int GetDownloadItemUrl(int sellId);
int GetItemDownloadProgress(int sellId);

// Asks for the item list (event 7 with the products, 8 on failure); with the flag the
// products' descriptor packs are downloaded before the list is delivered.
int GetAvailableItems(bool fetchDescriptorPacks);
// The item list of one category ("" for every product), of the products owned, or of the
// ten newest products.
int GetItemsInCategory(const std::optional<std::string>& category, bool fetchDescriptorPacks);
int GetAllItems(bool fetchDescriptorPacks);
int GetNewItems(bool fetchDescriptorPacks);
// Drops the badge list of a category when the store stops showing it.
void ClearItemListFilter(const std::string& key);
// The category key of the item list shown last ("" for every product, "new").
const std::string& GetItemListFilter();
// Empties every store container (the layer's shut-down).
void ReleaseStoreCatalogue();
// The product-list reply: rebuilds the product cache, then the descriptor packs or the
// prices, and finally the item list under requestId.
void ParseProductList(const nlohmann::json& reply, int requestId);
// A failed product-list reply drops the cache.
void DropProductCache();
void RequestStoreProductData(int requestId);
// Builds the item list by the current filter and mode and delivers event 7; delayed, on
// the manager's next pass.
void BuildItemList(int requestId, bool delayed = false);
// Results of the descriptor-pack downloads (pack URL to {"content", "itemIdentifier"}):
// put on the products, then the list goes on to the prices.
void AttachDescriptorPackContent(const nlohmann::json& results, int requestId);
void AttachDownloadedPack(const std::string& content, const std::string& itemIdentifier);
// The content held for a pack URL, when a product holds it.
std::optional<std::string> FindProductByPackURL(const std::string& url);
// Answers on the next manager pass when the content is held, else queues the download.
int DownloadDescriptorPack(const std::string& url);

bool HasProductCache();
const MTXProduct* GetCachedProduct(int sellId);
const std::vector<std::string>& GetProductOrder();
const std::map<std::string, std::vector<std::string>>& GetCategoryItemLists();
void SetProductGranted(int sellId, bool granted);
// The cached product, for the payment observer's price and grant updates.
MTXProduct* GetMutableCachedProduct(int sellId);
// Takes a paid product the platform store does not know out of the catalogue.
void DropUnknownProduct(int sellId);
void ResetStoreCatalogueForTesting();
