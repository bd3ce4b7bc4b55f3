// The store functions against the fake server: the catalogue's counting and caches, the
// category and store badges, promotions from fresh caches, purchases and restores with
// and without a platform store, download progress, and request ids that never leak.
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreScheduler.h"
#include "App/ReplyParsers.h"
#include "App/ServiceFunctions.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "StoreUI/MTXTransObserver.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/InfoPlist.h"
#include "host/storekit/PaymentQueue.h"
#include "host/storekit/SimulatedStore.h"

namespace {
using nlohmann::json;
using testsupport::FakeServer;

// One listener callback as it arrived. The tests compare events by their raw numbers, such as 7
// for an item list.
struct StoreSeen {
  int event;
  int requestId;
  json data;
};

// Fixture that runs the store functions against the fake server and records what the listener
// receives. Tests start a request, pass its id to answer() and check the single event that comes
// back, then read the server's request counts to tell a cached answer from a fetched one.
class StoreFunctions : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    // The three names match the first path segment of the routes the tests serve: /product, /m2u
    // and /drm.
    startKnownCore({"product", "m2u", "drm"});
    userInfo().m_iAppSellId = 1001;
    userInfo().m_LangCode = "en";
    // The 1 here is the listener number the tests pass to the ...ForListener calls, so their
    // answers end up in seen.
    RegisterEventListener([this](int e, int r, const json& d) { seen.push_back({e, r, d}); }, 1);
    controller().StartMTXTimer();
  }
  // Builds one entry as the product service would send it. The categories are one comma-separated
  // string, so "3,7" puts a product in two categories, and the release date is yyyymmdd text. The
  // size is fixed at 1000, which the download progress check relies on.
  static json product(int sellId, const std::string& categories, const std::string& released = "20260101",
                      bool free = false, const std::string& packUrl = "") {
    return {{"sellId", sellId},     {"title", "P" + std::to_string(sellId)},
            {"desc", ""},           {"ver", "1"},
            {"released", released}, {"binaryPack", ""},
            {"packUrl", packUrl},   {"categories", categories},
            {"size", 1000},         {"free", free},
            {"consumable", false}};
  }
  // Sets the reply for later list requests; it fetches nothing itself, so a test still has to ask
  // for a list before the catalogue holds these products.
  void serveProducts(const json& products) {
    server.reply("/product/api/core/getAvailableItems",
                 onlinetest::JsonReply({{"resultCode", 0}, {"productData", products}}));
  }
  // Waits for the id's one event; its id must be free then.
  StoreSeen answer(int id) {
    // Both conditions are needed: the event may be seen before its id is released, and a leaked id
    // would make this wait fail.
    EXPECT_TRUE(await([&] { return !eventsOf(id).empty() && !IsRequestIdInUse(id); }, 60)) << "id " << id;
    // The extra time lets a wrongly repeated event arrive, so the count of one below also catches
    // duplicates.
    advanceMs(200);
    const auto events = eventsOf(id);
    EXPECT_EQ(events.size(), 1u) << "id " << id;
    // With no event the result carries -1, so the caller's own comparison fails instead of reading
    // an empty vector.
    return events.empty() ? StoreSeen{-1, id, nullptr} : events[0];
  }
  std::vector<StoreSeen> eventsOf(int id) const {
    std::vector<StoreSeen> out;
    for (const auto& s : seen)
      if (s.requestId == id) out.push_back(s);
    return out;
  }
  // Keeps the order of the list, so comparing the result checks the order as well as the contents.
  static std::vector<int> sellIds(const json& items) {
    std::vector<int> ids;
    for (const auto& i : items) ids.push_back(i["sellId"]);
    return ids;
  }
  std::vector<StoreSeen> seen;
};

TEST_F(StoreFunctions, TheFirstListCountsEveryProductAndAnIdenticalOneCountsAndDownloadsNothing) {
  // Only product 12 has a pack address, and it points back at the fake server so that the download
  // can be counted.
  const json products = {product(12, "3,7", "20260101", false, server.baseUrl() + "/drm/p12.bin"),
                         product(13, "21"), product(14, "3")};
  serveProducts(products);
  server.reply("/drm/p12.bin", [] {
    FakeServer::Reply r;
    r.contentType = "application/octet-stream";
    r.body = "PACK";
    return r;
  }());
  EXPECT_EQ(answer(GetItemsInCategoryForListener(std::nullopt, true, 1)).event, 7);
  const auto& lists = GetCategoryItemLists();
  // Nothing was known before this list, so all three products count as new. The lists hold sell
  // ids as text.
  EXPECT_EQ(lists.at("new"), (std::vector<std::string>{"12", "13", "14"}));
  EXPECT_EQ(lists.at("3"), (std::vector<std::string>{"12", "14"}));
  EXPECT_EQ(lists.at("7"), (std::vector<std::string>{"12"}));
  EXPECT_EQ(GetCachedProduct(12)->m_BinPack, "PACK");

  // The same reply again, after the cache time: nothing new, no pack fetched again.
  userInfo().m_ItemsLastUpdatedTime = 0;
  // Counted before the second list, so the check holds however many fetches the first one took.
  const size_t packFetches = server.requestCount("/drm/p12.bin");
  EXPECT_EQ(answer(GetItemsInCategoryForListener(std::nullopt, true, 1)).event, 7);
  // Two list requests prove that the second answer really came from the server, so the unchanged
  // pack count is not just the result of a cached list.
  EXPECT_EQ(server.requestCount("/product/api/core/getAvailableItems"), 2u);
  EXPECT_EQ(server.requestCount("/drm/p12.bin"), packFetches);
  EXPECT_EQ(GetCategoryItemLists().at("new").size(), 3u);
  EXPECT_EQ(GetCachedProduct(12)->m_BinPack, "PACK");
  // Removing 12 takes it out of every list it was in: category 3 keeps only 14, and the new items
  // drop from three to two.
  RemoveItemFromCategoryCounts("12");
  EXPECT_EQ(GetCategoryItemLists().at("3"), (std::vector<std::string>{"14"}));
  EXPECT_EQ(GetNewItemsBadgeCount(), 2);

  // Categories: 1 stays for a product in 21, 5 names nobody; a fresh list is answered
  // from memory with the badges as they are now.
  server.reply("/product/api/core/getMTXGameCategories",
               onlinetest::JsonReply({{"resultCode", 0},
                                      {"gameCategoryData",
                                       {{{"categoryId", 1}, {"title", "One"}, {"imageOn", "UE5H"}},
                                        {{"categoryId", 5}, {"title", "Five"}},
                                        {{"categoryId", 3}, {"title", "Three"}}}}}));
  const StoreSeen cats = answer(GetCategoriesForListener(1));
  ASSERT_EQ(cats.event, 30);
  // Three categories were served and two come back, in server order: 5 is dropped because no
  // product belongs to it.
  ASSERT_EQ(cats.data.size(), 2u);
  EXPECT_EQ(cats.data[0]["categoryId"], 1);
  // The image text comes back wrapped in an object under "$data", not as a plain string.
  EXPECT_EQ(cats.data[0]["imageOn"]["$data"], "UE5H");
  // The badge follows the lists as they stand after the removal above: category 3 now holds only
  // 14, hence "1", given as text.
  EXPECT_EQ(cats.data[1]["badgesCount"], "1");
  const StoreSeen cached = answer(GetCategoriesForListener(1));
  EXPECT_EQ(cached.event, 30);
  EXPECT_EQ(server.requestCount("/product/api/core/getMTXGameCategories"), 1u);
}

TEST_F(StoreFunctions, NewItemsAreTheTenNewestInServerOrderAndOwnedItemsTheGrantedOnes) {
  json products = json::array();
  // 15 products; 104 and 112 share the tenth-newest date: the earlier in server order wins.
  const char* dates[] = {"20250101", "20250301", "20250201", "20251201", "20250501",
                         "20250701", "20250701", "20250401", "20251101", "20250901",
                         "20251001", "20250801", "20250501", "20251231", "20260101"};
  // Even offsets get category 21 and odd ones category 1, which the filter checks below depend on.
  for (int i = 0; i < 15; ++i) products.push_back(product(100 + i, i % 2 ? "1" : "21", dates[i]));
  serveProducts(products);
  // Nine products are dated 20250701 or later: 103, 105, 106, 108, 109, 110, 111, 113 and 114. The
  // tenth place falls to 20250501, shared by 104 and 112, and 104 takes it. The result is not
  // sorted by date.
  EXPECT_EQ(sellIds(answer(GetNewItemsForListener(false, 1)).data),
            (std::vector<int>{103, 104, 105, 106, 108, 109, 110, 111, 113, 114}));

  // From the cache (fresh, same language): no request; granted items only, or the
  // products whose categories contain the filter text anywhere.
  userInfo().m_ItemsLastUpdatedTime = host::nowWallMs() / 1000.0;
  SetProductGranted(103, true);
  SetProductGranted(110, true);
  EXPECT_EQ(sellIds(answer(GetAllItemsForListener(false, 1)).data), (std::vector<int>{103, 110}));
  // "2" is no category of its own here, yet it matches the text "21", so the eight even ids come
  // back.
  EXPECT_EQ(sellIds(answer(GetItemsInCategoryForListener(std::string("2"), false, 1)).data),
            (std::vector<int>{100, 102, 104, 106, 108, 110, 112, 114}));
  // "1" occurs in both "1" and "21", so all fifteen products match.
  EXPECT_EQ(sellIds(answer(GetItemsInCategoryForListener(std::string("1"), false, 1)).data).size(), 15u);
  EXPECT_EQ(server.requestCount("/product/api/core/getAvailableItems"), 1u);
  // A language change asks the server again.
  userInfo().m_LangCode = "fr";
  // The answer's contents do not matter here; only the extra request counted below does.
  answer(GetAllItemsForListener(false, 1));
  EXPECT_EQ(server.requestCount("/product/api/core/getAvailableItems"), 2u);
}

TEST_F(StoreFunctions, OwnedItemsCarryTheirNewFlagAsEveryList) {
  // Released long ago: not new; no release date: new.
  serveProducts(json::array({product(200, "1", "20200101"), product(201, "1", "")}));
  // These flags come from a category list and serve as the reference for the owned items, which
  // are built by another call.
  const json listed = answer(GetItemsInCategoryForListener(std::string("1"), false, 1)).data;
  ASSERT_EQ(listed.size(), 2u);
  userInfo().m_ItemsLastUpdatedTime = host::nowWallMs() / 1000.0;
  SetProductGranted(200, true);
  SetProductGranted(201, true);
  const json owned = answer(GetAllItemsForListener(false, 1)).data;
  ASSERT_EQ(owned.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(owned[i]["new"], listed[i]["new"]) << i;
  // Pins the actual value too, since two equal but wrong flags would pass the loop above.
  EXPECT_EQ(owned[1]["new"], true);
}

TEST_F(StoreFunctions, ThumbsIgnoreTheTypeTheBannerDoesNot) {
  server.reply("/m2u/api/core/getBanners",
               onlinetest::JsonReply({{"resultCode", 0}, {"banners", json::array({{{"bannerId", 1}}})}}));
  server.reply("/m2u/api/core/getBanner", onlinetest::JsonReply({{"resultCode", 0}, {"bannerId", 2}}));
  EXPECT_EQ(answer(GetThumbsForListener(1, 1)).event, 24);
  EXPECT_EQ(answer(GetThumbsForListener(2, 1)).event, 24);
  // Types 1 and 2 were both asked for, yet one request served them: the cached thumbs are shared
  // between types.
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanners"), 1u);
  EXPECT_EQ(answer(GetBannerForListener(1, 1)).event, Event_GetBannerDone);
  EXPECT_EQ(answer(GetBannerForListener(1, 1)).event, Event_GetBannerDone);
  // The repeated type 1 is answered from the cache, while type 2 below needs a request of its own.
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), 1u);
  EXPECT_EQ(answer(GetBannerForListener(2, 1)).event, Event_GetBannerDone);
  EXPECT_EQ(server.requestCount("/m2u/api/core/getBanner"), 2u);
}

TEST_F(StoreFunctions, StoreBadgesCapAtTen) {
  // The server's badge list: 14 sell ids the cache lacks, no platform store.
  json ids = json::array();
  for (int i = 0; i < 14; ++i) ids.push_back(500 + i);
  server.reply("/product/api/core/getBadgeCount",
               onlinetest::JsonReply({{"resultCode", 0}, {"sellId", ids}}));
  EXPECT_EQ(answer(CallForListener(1, GetStoreBadgesCount)).data, "10");
  server.reply("/product/api/core/getBadgeCount", onlinetest::JsonReply({{"resultCode", 0}}));
  EXPECT_EQ(answer(CallForListener(1, GetStoreBadgesCount)).data, "0");
  // Identifiers the platform store knows: 12 missing from a non-empty cache.
  serveProducts(json::array({product(1, "1")}));
  answer(CallForListener(1, GetAvailableItems, false));
  // Product 1 is in the cache and so adds nothing; the twelve from 600 to 611 are missing from it,
  // and 12 is capped to 10.
  std::vector<std::string> known = {"com.zentari.mtx.1"};
  for (int i = 0; i < 12; ++i) known.push_back("com.zentari.mtx." + std::to_string(600 + i));
  SetStoreIdentifiers(known);
  const size_t asked = server.requestCount("/product/api/core/getBadgeCount");
  EXPECT_EQ(answer(CallForListener(1, GetStoreBadgesCount)).data, "10");
  // The count is unchanged, so this badge was worked out from the identifiers and the cache
  // without asking the server.
  EXPECT_EQ(server.requestCount("/product/api/core/getBadgeCount"), asked);
}

// A store that is not supported logs the platform's warning, which names an old system
// version, and beside it the reason it has here, for purchases and restores alike.
TEST_F(StoreFunctions, AnUnsupportedStoreSaysWhyBesideTheVersionWarning) {
  struct Case {
    const char* what;
    bool store;
    bool lowVersionHack;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no payment service", false, false, "no payment service: no " + host::storekit::SimulatedStore::defaultStatePath()},
      {"held back by the bundle", true, true, "Info.plist sets LowVersionHack"},
  };
  // Each case edits a copy of this one, and the original is put back at the end so that later
  // tests do not see the changed setting.
  const json plist = host::infoPlist();
  for (const Case& c : cases) {
    ResetStoreCatalogueForTesting();
    host::storekit::setProductClassAvailable(c.store);
    json withHack = plist;
    withHack["LowVersionHack"] = c.lowVersionHack;
    host::setInfoPlistForTesting(withHack);
    for (const auto& start : std::vector<std::function<int()>>{[] { return RestoreItemsForListener(1); },
                                                               [] { return PurchaseItemForListener(8, 1); }}) {
      // A new capture for each call, so that a line logged by the restore cannot satisfy the
      // checks for the purchase.
      testsupport::LogCapture log;
      answer(start());
      EXPECT_TRUE(log.contains("requires iPhone OS3.0 or later")) << c.what;
      EXPECT_TRUE(log.contains(c.reason)) << c.what << "\n" << log.joined();
      EXPECT_TRUE(log.contains("(system 12.0 is not the reason)")) << c.what << "\n" << log.joined();
    }
  }
  host::setInfoPlistForTesting(plist);
}

TEST_F(StoreFunctions, PurchasesRestoresAndProgressWithAndWithoutAPlatformStore) {
  serveProducts(json::array({product(7, "1", "20260101", true), product(8, "1")}));
  answer(CallForListener(1, GetAvailableItems, false));
  // Without a platform store the purchase still answers: event 18 with the sell id and a result
  // code, both as text.
  const StoreSeen refused = answer(PurchaseItemForListener(8, 1));
  EXPECT_EQ(refused.event, 18);
  EXPECT_EQ(refused.data, (json{{"itemSellId", "8"}, {"resultCode", "-7777"}}));
  const StoreSeen empty = answer(RestoreItemsForListener(1));
  EXPECT_EQ(empty.event, 20);
  EXPECT_EQ(empty.data, json::object());
  // The restore above was answered without reaching the payment queue; the same count becomes 1
  // once a store is available.
  EXPECT_EQ(host::storekit::PaymentQueue::defaultQueue().restoreRequestCount(), 0);

  // With the platform's product class: a free item is granted at once, an unknown one
  // starts nothing and keeps no id, a restore goes through the payment queue.
  ResetStoreCatalogueForTesting();
  host::storekit::setProductClassAvailable(true);
  // The platform store knows the paid item (one it does not know leaves the catalogue).
  host::storekit::SimulatedStore::shared().addProduct({ProductIdentifierForSellId(8), "P8", "", 1.0, "$", "USD"});
  // The reset emptied the catalogue's state, so the products are loaded again before anything is
  // bought.
  answer(CallForListener(1, GetAvailableItems, false));
  const StoreSeen granted = answer(PurchaseItemForListener(7, 1));
  EXPECT_EQ(granted.event, 17);
  // The transaction id is empty because a free item is granted without a payment.
  EXPECT_EQ(granted.data, (json{{"itemSellId", "7"}, {"granted", "1"}, {"transactionId", ""}}));
  EXPECT_TRUE(CanDownloadItem(7));
  EXPECT_FALSE(CanDownloadItem(8));
  // answer() cannot be used here, as it waits for an event that must never come. The id is checked
  // at once, then time passes to show that nothing arrives late.
  const int unknown = PurchaseItemForListener(99, 1);
  EXPECT_FALSE(IsRequestIdInUse(unknown));
  advanceMs(500);
  EXPECT_TRUE(eventsOf(unknown).empty());
  EXPECT_EQ(answer(RestoreItemsForListener(1)).event, 20);
  EXPECT_EQ(host::storekit::PaymentQueue::defaultQueue().restoreRequestCount(), 1);

  // Progress of the running item download: 300 bytes before, 200 now, of 1000.
  SetCurrentItemSellId(8);
  DownloadResumeBuffer() = std::string(300, 'x');
  DownloadReceivedBytes() = 200;
  SetLastStateSent(13);
  // (300 + 200) * 100 / 1000 gives 50, the 1000 being the size set by product().
  EXPECT_EQ(GetItemDownloadProgress(8), 50);
  EXPECT_EQ(GetItemDownloadProgress(7), 0);
  // The bytes are the same as before; only the last state sent differs, and after 29 the item
  // reports no progress.
  SetLastStateSent(29);
  EXPECT_EQ(GetItemDownloadProgress(8), 0);
  // These accessors hand out shared state, so it is cleared here for whatever runs next.
  DownloadResumeBuffer().reset();
  DownloadReceivedBytes() = 0;
}

TEST_F(StoreFunctions, OnlyOneRequestFilterConfiguration) {
  // Clears any earlier choice, so that the first call below is the one that sets it.
  SetRequestFilterConfiguration(-1);
  EXPECT_TRUE(SetIACConfiguration(0));
  // A different value is refused once one is set, while repeating the same value succeeds and the
  // stored value stays 0.
  EXPECT_FALSE(SetIACConfiguration(1));
  EXPECT_TRUE(SetIACConfiguration(0));
  EXPECT_EQ(GetRequestFilterConfiguration(), 0);
}

TEST_F(StoreFunctions, TenThousandAndOneCachedAnswersInARowStillGetIds) {
  serveProducts(json::array({product(1, "1")}));
  answer(CallForListener(1, GetAvailableItems, false));
  // Marks the list as just updated, so the calls in the loop are answered from memory.
  userInfo().m_ItemsLastUpdatedTime = host::nowWallMs() / 1000.0;
  seen.clear();
  int answered = 0;
  RegisterEventListener([&](int e, int, const json&) { answered += e == 7; }, 1);
  for (int i = 0; i < 10001; ++i) {
    const int id = GetAllItemsForListener(false, 1);
    // A negative id would mean that none could be handed out; stopping at once names the call
    // where it happened.
    ASSERT_GE(id, 0) << "call " << i;
    // Waits after calls 500, 1000 and so on, letting the pending answers arrive so that at most
    // 500 are outstanding at a time. The wait after the loop covers the one call left over after
    // 10000.
    if (i % 500 == 499) {
      ASSERT_TRUE(await([&] { return answered == i + 1; }, 60));
    }
  }
  ASSERT_TRUE(await([&] { return answered == 10001; }, 60));
}

}  // namespace
