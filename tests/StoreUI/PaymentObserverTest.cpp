// The payment observer against the online core and the simulated payment service on a
// virtual clock: prices, purchases and their failures, the time-out, transactions of
// other or unlisted products, the background hold, restores, the badge check, the
// archived records, and the payment invariant across runs that end at any step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreScheduler.h"
#include "App/OnlineLifecycle.h"
#include "App/ServiceFunctions.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXTransObserver.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/device/Device.h"
#include "host/foundation/KeyedArchive.h"
#include "host/storekit/PaymentQueue.h"
#include "host/storekit/SimulatedStore.h"
#include "support/FileSizeLimit.h"

namespace {

using host::storekit::PaymentOutcome;
using host::storekit::PaymentQueue;
using host::storekit::SimulatedStore;
using nlohmann::json;

struct Seen {
  int listener;
  int event;
  int requestId;
  json data;
};

json Product(int sellId, bool free = false, int size = 1000) {
  return {{"sellId", sellId}, {"title", "P" + std::to_string(sellId)}, {"ver", "1"}, {"categories", "1"},
          {"size", size},     {"free", free},                          {"released", "20260101"}};
}

class PaymentObserver : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    PaymentQueue::defaultQueue().resetForTesting();
    SimulatedStore::shared().resetForTesting();
    statePath = home.write("Library/StoreKit/state.json", storeState().dump()).string();
    boot();
    loadCatalogue({Product(1), Product(2), Product(3), Product(4, true)});
  }
  void TearDown() override {
    MTXTransObserver::destroyInstance();
    PaymentQueue::defaultQueue().resetForTesting();
    SimulatedStore::shared().resetForTesting();
    AdTracking::destroyInstance();
    WexoTargetedCrossPromotion::releaseComponent();
    OnlineCoreTest::TearDown();
  }
  virtual json storeState() const {
    return {{"products",
             {{{"identifier", "com.qz.mtx.1"}, {"title", "Lamp"}, {"description", "A lamp"}, {"price", 0.99}},
              {{"identifier", "com.qz.mtx.2"},
               {"title", "Rug"},
               {"price", 250},
               {"currencySymbol", "CHF"},
               {"currencyCode", "CHF"}},
              {{"identifier", "com.qz.mtx.77"}, {"title", "Vase"}, {"price", 1.99}}}},
            {"owned", json::array()},
            {"transactions", json::array()}};
  }
  void boot() {
    ASSERT_TRUE(SimulatedStore::shared().loadState(statePath));
    SimulatedStore::shared().setInterruptHandler([this] { ++interruptions; });
    startCore();
    controller().StartMTXTimer();
    for (int listener : {0, 1})
      RegisterEventListener([this, listener](int e, int r, const json& d) { seen.push_back({listener, e, r, d}); },
                            listener);
  }
  // The end of a run: the core and the observer go, the queue keeps only its file.
  void restart() {
    MTXTransObserver::destroyInstance();
    ResetOnlineCoreForTesting();
    PaymentQueue::defaultQueue().resetForTesting();
    boot();
    AddStoreTransactionObserver();
  }
  void loadCatalogue(const json& products) {
    ParseProductList({{"resultCode", 0}, {"productData", products}}, 900);
    advanceMs(500);
    ASSERT_TRUE(SaveProductsData());
  }
  std::vector<Seen> eventsOf(int requestId) const {
    std::vector<Seen> out;
    for (const auto& s : seen)
      if (s.requestId == requestId) out.push_back(s);
    return out;
  }
  std::vector<int> eventIds(int requestId) const {
    std::vector<int> out;
    for (const auto& s : eventsOf(requestId)) out.push_back(s.event);
    return out;
  }
  // The products archive as the next run reads it: sell id to granted.
  std::map<int, bool> grantsOnDisk() const {
    std::map<int, bool> out;
    auto archive = LoadDataForKey("mtxprods", true);
    if (!archive || !archive->is_array() || archive->size() < 2) return out;
    for (const auto& [key, coded] : (*archive)[1].items()) out[std::stoi(key)] = MTXProduct::decode(coded).m_bGranted;
    return out;
  }
  size_t queued() const { return PaymentQueue::defaultQueue().transactions().size(); }

  std::string statePath;
  std::vector<Seen> seen;
  int interruptions = 0;
};

TEST_F(PaymentObserver, PricesComeFromTheStoreAndUnknownPaidProductsAreDropped) {
  const MTXProduct* lamp = GetCachedProduct(1);
  ASSERT_TRUE(lamp);
  EXPECT_EQ(lamp->m_Title, "Lamp");
  EXPECT_EQ(lamp->m_Desc, "A lamp");
  EXPECT_DOUBLE_EQ(lamp->m_dItemPrice, 0.99);
  EXPECT_EQ(GetCachedProduct(2)->m_CurrencySymbol, "CHF");
  EXPECT_EQ(GetCachedProduct(2)->m_LocalCurrency, "CHF");
  // Paid and unknown to the store: never offered; free: no price, kept.
  EXPECT_EQ(GetCachedProduct(3), nullptr);
  EXPECT_EQ(GetCategoryItemLists().at("1"), (std::vector<std::string>{"1", "2", "4"}));
  const MTXProduct* free = GetCachedProduct(4);
  ASSERT_TRUE(free);
  EXPECT_EQ(free->m_dItemPrice, 0.0);
  EXPECT_EQ(free->m_CurrencySymbol, "$");
  EXPECT_EQ(free->m_LocalCurrency, "USD");
  const auto list = eventsOf(900);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].event, 7);
  EXPECT_EQ(list[0].data.size(), 3u);

  // A catalogue of free items asks the store nothing: the list comes even from a store
  // that never answers.
  SimulatedStore::shared().setProductsDelay(std::nullopt);
  ParseProductList({{"resultCode", 0}, {"productData", {Product(8, true), Product(9, true)}}}, 901);
  ASSERT_EQ(eventIds(901), std::vector<int>{7});
}

TEST_F(PaymentObserver, PurchaseOutcomesReachTheStoreListenerWithTheirCodes) {
  struct Case {
    const char* script;
    int sellId;
    std::vector<int> events;
    const char* resultCode;
  } cases[] = {
      {"failed 0", 2, {15, 18}, "-4444"},   {"failed 3", 2, {15, 18}, "-4444"},
      {"cancelled", 2, {15, 18}, "-3333"},  {"notallowed", 2, {15, 18}, "-3333"},
      {"failed 1", 2, {15, 18}, "-4444"},   {"purchased", 1, {15, 17}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    SimulatedStore::shared().scriptNext(PaymentOutcome::parse(c.script).value());
    const int id = PurchaseItemForListener(c.sellId, 1);
    advanceMs(1000);
    EXPECT_EQ(eventIds(id), c.events);
    const auto last = eventsOf(id).back();
    EXPECT_EQ(last.listener, 1);
    EXPECT_EQ(last.data["itemSellId"], std::to_string(c.sellId));
    if (c.resultCode) {
      EXPECT_EQ(last.data["resultCode"], c.resultCode);
      EXPECT_FALSE(grantsOnDisk()[c.sellId]);
    } else {
      EXPECT_EQ(last.data["granted"], "1");
      EXPECT_TRUE(grantsOnDisk()[c.sellId]);
      // The game heard the payment at once, under request id -1.
      const auto paid = eventsOf(-1);
      ASSERT_EQ(paid.size(), 1u);
      EXPECT_EQ(paid[0].event, 16);
      EXPECT_EQ(paid[0].listener, 0);
      EXPECT_EQ(paid[0].data["transactionId"], last.data["transactionId"]);
    }
    EXPECT_FALSE(IsRequestIdInUse(id));
    EXPECT_EQ(queued(), 0u) << "every outcome is finished";
  }
  // The paid purchase went to advertising attribution with its price and set the tag.
  ASSERT_EQ(AdTracking::sharedInstance().events().size(), 1u);
  const AdTrackingEvent& purchase = AdTracking::sharedInstance().events()[0];
  EXPECT_EQ(purchase.mType, 105);
  EXPECT_EQ(purchase.mKeyValue01, "USD");
  EXPECT_EQ(purchase.mKeyValue02, "0.99");
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().tagValue(0), "Y");
  const MTX_TransactionRecord* record = MTXTransObserver::getInstance().getTransactionRecord(1);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->mLastState, std::string(kTransactionRecordPurchased));
  EXPECT_TRUE(record->mTimestamp.has_value());
}

TEST_F(PaymentObserver, FreeItemsUnknownProductsAndCancelledPurchasesQueueNoPayment) {
  // Free: granted at once, the advertising call with no price; "SP" (a paid purchase) stays.
  WexoTargetedCrossPromotion::getComponent().updateTag(0, "N");
  const int free = PurchaseItemForListener(4, 1);
  advanceMs(500);
  ASSERT_EQ(eventIds(free), std::vector<int>{17});
  EXPECT_EQ(eventsOf(free)[0].data, (json{{"itemSellId", "4"}, {"granted", "1"}, {"transactionId", ""}}));
  EXPECT_EQ(AdTracking::sharedInstance().events().at(0).mKeyValue02, "");
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().tagValue(0), "N");
  EXPECT_TRUE(grantsOnDisk()[4]);

  // A product the store does not know: 18 with -4444, no 15.
  MTXTransObserver& observer = MTXTransObserver::getInstance();
  const int unknown = controller().getNextRequestId();
  observer.setM_PurchaseState(1);
  observer.setRequestId(unknown);
  observer.getProductForPurchase("com.qz.mtx.55");
  advanceMs(500);
  ASSERT_EQ(eventIds(unknown), std::vector<int>{18});
  EXPECT_EQ(eventsOf(unknown)[0].data["resultCode"], "-4444");

  // Cancelled by the core before the product arrived: -3333.
  const int cancelled = PurchaseItemForListener(1, 1);
  observer.m_PurchaseState = 2;
  advanceMs(500);
  ASSERT_EQ(eventIds(cancelled), std::vector<int>{18});
  EXPECT_EQ(eventsOf(cancelled)[0].data["resultCode"], "-3333");
  EXPECT_EQ(PaymentQueue::defaultQueue().paymentCount(), 0);
}

TEST_F(PaymentObserver, AProductAnswerAfterTheTimeOutQueuesNoPayment) {
  SimulatedStore::shared().setProductsDelay(31.0);
  const int id = PurchaseItemForListener(1, 1);
  advanceMs(29900);
  EXPECT_TRUE(eventsOf(id).empty());
  advanceMs(200);
  ASSERT_EQ(eventIds(id), std::vector<int>{37});
  EXPECT_EQ(eventsOf(id)[0].data, (json{{"itemSellId", "1"}, {"resultCode", "-4444"}}));
  // The store's answer would come at 31 s: nothing more happens.
  advanceMs(5000);
  EXPECT_EQ(eventIds(id), std::vector<int>{37});
  EXPECT_EQ(PaymentQueue::defaultQueue().paymentCount(), 0);
  EXPECT_FALSE(GetCachedProduct(1)->m_bGranted);
}

TEST_F(PaymentObserver, TransactionsAreGrantedByTheirOwnProductAndUnlistedOnesWait) {
  // The last run left a paid rug and a paid vase (not in the catalogue) unfinished.
  json state = storeState();
  state["productsDelay"] = 5.0;
  state["transactions"] = {{{"id", "T50"}, {"product", "com.qz.mtx.2"}, {"state", "purchased"}},
                           {{"id", "T51"}, {"product", "com.qz.mtx.77"}, {"state", "purchased"}}};
  home.write("Library/StoreKit/state.json", state.dump());
  restart();
  // The lamp is being bought when the old transactions are handed over.
  const int lamp = PurchaseItemForListener(1, 1);
  advanceMs(100);
  EXPECT_TRUE(grantsOnDisk()[2]);
  EXPECT_FALSE(grantsOnDisk()[1]);
  EXPECT_TRUE(eventsOf(lamp).empty()) << "the rug's grant is not the lamp's";
  ASSERT_EQ(eventsOf(-1).size(), 2u);  // 16 and 17 of the rug, to the game
  EXPECT_EQ(eventsOf(-1)[1].event, 17);
  EXPECT_EQ(eventsOf(-1)[1].data["itemSellId"], "2");
  EXPECT_EQ(eventsOf(-1)[1].listener, 0);
  // The vase: nothing granted, still in the queue.
  EXPECT_EQ(queued(), 1u);
  EXPECT_EQ(MTXTransObserver::getInstance().heldTransactionCount(), 1u);

  advanceMs(6000);
  EXPECT_EQ(eventIds(lamp), (std::vector<int>{15, 17}));
  EXPECT_EQ(eventsOf(lamp)[1].data["itemSellId"], "1");
  EXPECT_TRUE(grantsOnDisk()[1]);

  // A catalogue that lists the vase grants and finishes it.
  loadCatalogue({Product(1), Product(2), Product(77)});
  advanceMs(6000);
  EXPECT_TRUE(grantsOnDisk()[77]);
  EXPECT_EQ(queued(), 0u);
}

TEST_F(PaymentObserver, AGrantThatCannotBeWrittenLeavesTheTransactionUnfinished) {
  const int id = PurchaseItemForListener(1, 1);
  {
    testsupport::FileSizeLimit limit(64);
    advanceMs(1000);
  }
  // Paid but not written: not owned, a full-disk message, the transaction kept.
  EXPECT_EQ(eventIds(id), (std::vector<int>{15, 66}));
  EXPECT_FALSE(GetCachedProduct(1)->m_bGranted);
  EXPECT_FALSE(grantsOnDisk()[1]);
  EXPECT_EQ(queued(), 1u);
  // With room again, the return to the foreground grants and finishes it.
  MTXTransObserver::getInstance().processUnfinishedTransactions();
  EXPECT_EQ(eventIds(id), (std::vector<int>{15, 66, 17}));
  EXPECT_TRUE(grantsOnDisk()[1]);
  EXPECT_EQ(queued(), 0u);
}

// A payment waiting for approval ends the purchase at once (nothing waits on a button-less
// alert); its approval while the app is in the background is announced at once and
// granted in the foreground, to the game, as no purchase runs any more.
TEST_F(PaymentObserver, ADeferredPurchaseEndsAtOnceAndItsApprovalIsGrantedInTheForeground) {
  SimulatedStore::shared().scriptNext(PaymentOutcome{PaymentOutcome::Deferred, 0});
  const int id = PurchaseItemForListener(1, 1);
  advanceMs(500);
  EXPECT_EQ(eventIds(id), (std::vector<int>{15, 18}));
  EXPECT_EQ(eventsOf(id).back().data["resultCode"], std::to_string(MTXTransObserver::kPurchaseAwaitingApproval));
  EXPECT_FALSE(IsRequestIdInUse(id));
  SetAppInBackground(true);
  ASSERT_TRUE(SimulatedStore::shared().approveDeferred());
  advanceMs(100);
  EXPECT_EQ(eventIds(-1), std::vector<int>{16});
  EXPECT_EQ(queued(), 1u);
  EXPECT_FALSE(grantsOnDisk()[1]);

  SetAppInBackground(false);
  MTXTransObserver::getInstance().processUnfinishedTransactions();
  EXPECT_EQ(eventIds(-1), (std::vector<int>{16, 17})) << "announced once, then granted";
  EXPECT_EQ(eventIds(id), (std::vector<int>{15, 18}));
  EXPECT_EQ(queued(), 0u);
  EXPECT_TRUE(grantsOnDisk()[1]);
}

TEST_F(PaymentObserver, RestoresGrantOwnedItemsOrEndWithTheirCodes) {
  SimulatedStore::shared().setOwned("com.qz.mtx.1", true);
  SimulatedStore::shared().setOwned("com.qz.mtx.2", true);
  const int restore = RestoreItemsForListener(1);
  advanceMs(500);
  ASSERT_EQ(eventIds(restore), std::vector<int>{20});
  const json items = eventsOf(restore)[0].data;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["itemSellId"], "1");
  EXPECT_EQ(items[1]["itemSellId"], "2");
  EXPECT_EQ(items[1]["granted"], "1");
  EXPECT_TRUE(grantsOnDisk()[1] && grantsOnDisk()[2]);
  EXPECT_EQ(controller().iTotalRestoredItems, 2);
  EXPECT_EQ(queued(), 0u);

  // Nothing owned: an empty list.
  SimulatedStore::shared().setOwned("com.qz.mtx.1", false);
  SimulatedStore::shared().setOwned("com.qz.mtx.2", false);
  const int empty = RestoreItemsForListener(1);
  advanceMs(500);
  ASSERT_EQ(eventIds(empty), std::vector<int>{20});
  EXPECT_EQ(eventsOf(empty)[0].data, json::array());

  // The platform's failures: cancelled -5555, others -6666.
  for (auto [code, result] : {std::pair{2, "-5555"}, std::pair{0, "-6666"}, std::pair{3, "-6666"}}) {
    SimulatedStore::shared().scriptRestoreFailure(code);
    const int failed = RestoreItemsForListener(1);
    advanceMs(500);
    ASSERT_EQ(eventIds(failed), std::vector<int>{21});
    EXPECT_EQ(eventsOf(failed)[0].data["resultCode"], result);
  }
}

TEST_F(PaymentObserver, ARestoredItemLargerThanTheFreeSpaceStopsTheRestore) {
  loadCatalogue({Product(1, false, 7000000), Product(2)});
  SimulatedStore::shared().setOwned("com.qz.mtx.1", true);
  SimulatedStore::shared().setOwned("com.qz.mtx.2", true);
  host::DeviceConfig config;
  config.freeDiskFromSystem = false;
  config.freeDiskBytes = 6000000;
  host::ScopedDeviceConfig scoped(config);
  const int restore = RestoreItemsForListener(1);
  advanceMs(500);
  // -8888 at the big item, the next one ignored, the end -5555.
  ASSERT_EQ(eventIds(restore), (std::vector<int>{21, 21}));
  EXPECT_EQ(eventsOf(restore)[0].data["resultCode"], "-8888");
  EXPECT_EQ(eventsOf(restore)[1].data["resultCode"], "-5555");
  EXPECT_FALSE(GetCachedProduct(2)->m_bGranted);
  EXPECT_EQ(queued(), 0u);
}

TEST_F(PaymentObserver, TheBadgeCheckCountsWhatTheStoreKnowsCappedAtTen) {
  for (int i = 0; i < 12; ++i)
    SimulatedStore::shared().addProduct({"com.qz.mtx." + std::to_string(600 + i), "N", "", 1.0, "$", "USD"});
  json known = json::array(), unknown = json::array();
  for (int i = 0; i < 12; ++i) known.push_back(600 + i);
  for (int i = 0; i < 5; ++i) unknown.push_back(700 + i);
  struct Case {
    json paid;
    json free;
    const char* count;
  } cases[] = {{known, json::array({800}), "10"}, {unknown, json::array({801, 802, 803}), "3"}};
  int id = 950;
  for (const auto& c : cases) {
    ParseBadgeCount({{"sellId", c.paid}, {"sellIdFree", c.free}}, ++id);
    advanceMs(500);
    ASSERT_EQ(eventIds(id), std::vector<int>{32});
    EXPECT_EQ(eventsOf(id)[0].data, c.count);
  }
  EXPECT_EQ(GetStoreIdentifiers()->size(), 3u);
}

TEST_F(PaymentObserver, RecordsKeepEveryFieldThroughTheKeyedArchive) {
  MTXProduct p;
  p.m_Title = "Lamp";
  p.m_iSellId = 12;
  p.m_Desc = "d";
  p.m_Version = "3";
  p.m_ProdIdentifier = ProductIdentifierForSellId(12);
  p.m_bFreeItem = false;
  p.m_dItemPrice = 1.5;
  p.m_ReleaseDate = 1767225600000;
  p.m_Category = "1,3";
  p.m_iPackSize = 4096;
  p.m_BinPack = std::string("PK\x03\x04\0z", 6);
  p.m_BinPackURL = "http://127.0.0.1/p";
  p.m_bGranted = true;
  p.m_bDownlodable = true;
  p.m_bItemNew = false;
  p.m_LocalCurrency = "EUR";
  p.m_CurrencySymbol = "EUR";
  p.m_bConsumable = true;
  const json coded = p.encode();
  EXPECT_EQ(coded["itemPrice"], "1.500000");
  EXPECT_EQ(coded["granted"], "1");
  EXPECT_EQ(coded["itemNew"], "0");
  EXPECT_EQ(coded["sellId"], "12");
  const auto back = host::unarchiveData(host::archiveData("MTXProduct", coded));
  ASSERT_TRUE(back);
  const MTXProduct q = MTXProduct::decode(back->root);
  EXPECT_EQ(q.encode(), coded);
  EXPECT_EQ(q.m_BinPack, p.m_BinPack);
  EXPECT_EQ(q.m_ReleaseDate, p.m_ReleaseDate);
  EXPECT_DOUBLE_EQ(q.m_dItemPrice, 1.5);
  // A price whose "%f" text is hundreds of digits long is written whole and reads back.
  MTXProduct huge;
  huge.m_dItemPrice = 1e300;
  EXPECT_EQ(huge.encode()["itemPrice"].get<std::string>().size(), 301u + 7u);
  EXPECT_EQ(MTXProduct::decode(huge.encode()).m_dItemPrice, 1e300);
  EXPECT_EQ(p.description(),
            "Title(Lamp) ProdId(com.qz.mtx.12) Cat(1,3) BinPackURL(http://127.0.0.1/p) BinPackSize(6) Ver(3) Desc(d)");

  // Missing keys: 0, NO, nothing.
  const MTXProduct empty = MTXProduct::decode({{"$class", "MTXProduct"}});
  EXPECT_EQ(empty.m_iSellId, 0);
  EXPECT_FALSE(empty.m_bGranted);
  EXPECT_EQ(empty.m_dItemPrice, 0.0);
  EXPECT_EQ(empty.m_CurrencySymbol, "");
  EXPECT_FALSE(empty.m_BinPack || empty.m_BinPackURL || empty.m_ReleaseDate);

  MTXCategory c;
  c.m_iCategoryId = 7;
  c.m_Title = "Garden";
  c.m_SelImgData = "on";
  c.m_BadgesCount = 3;
  const MTXCategory d = MTXCategory::decode(host::unarchiveData(host::archiveData("MTXCategory", c.encode()))->root);
  EXPECT_EQ(d.encode(), c.encode());
  EXPECT_FALSE(d.m_RegImgData);

  // One function builds the identifier, one reads it back.
  for (int sellId : {0, 7, 1001, 999999999}) EXPECT_EQ(SellIdForProductIdentifier(ProductIdentifierForSellId(sellId)), sellId);
  for (const char* bad : {"com.qz.mtx.", "com.qz.mtx.x1", "com.qz.mtx.01", "org.qz.mtx.1", "com.qz.mtx.1.2",
                          "com.qz.mtx.99999999999"})
    EXPECT_FALSE(SellIdForProductIdentifier(bad)) << bad;
}

// Sequences of payments played with the end of a run after every step, the run cut after
// different amounts of time. When everything settles: every paid item owned has a finished
// transaction of its own product, every finished purchase is owned on disk, and each was
// reported granted exactly once.
TEST_F(PaymentObserver, NoItemWithoutAFinishedTransactionAndNoFinishedTransactionLost) {
  struct Step {
    const char* action;  // "buy", "approve", "decline", "restore"
    int sellId;
    const char* outcome;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{"buy", 1, "purchased"}},
      {{"buy", 1, "interrupted"}, {"buy", 2, "purchased"}},
      {{"buy", 1, "failed 0"}, {"buy", 1, "cancelled"}, {"buy", 2, "notallowed"}, {"buy", 1, "purchased"}},
      {{"buy", 2, "deferred"}, {"approve", 0, ""}, {"buy", 1, "deferred"}, {"decline", 0, ""}},
      {{"buy", 1, "purchased"}, {"restore", 0, ""}, {"buy", 2, "interrupted"}, {"restore", 0, ""}},
      {{"buy", 2, "restored"}, {"buy", 1, "interrupted"}, {"buy", 1, "interrupted"}},
  };
  const int cuts[] = {0, 150, 400, 5000};
  int sequenceNumber = 0;
  for (const auto& sequence : sequences) {
    ++sequenceNumber;
    for (int cut : cuts) {
      SCOPED_TRACE("sequence " + std::to_string(sequenceNumber) + ", run cut after " + std::to_string(cut) + " ms");
      // A fresh home for the sequence.
      std::filesystem::remove_all(home / "Documents");
      home.write("Library/StoreKit/state.json", storeState().dump());
      restart();
      loadCatalogue({Product(1), Product(2)});
      seen.clear();
      for (const auto& step : sequence) {
        const std::string action = step.action;
        if (action == "buy") {
          SimulatedStore::shared().scriptNext(PaymentOutcome::parse(step.outcome).value());
          PurchaseItemForListener(step.sellId, 1);
        } else if (action == "approve") {
          SimulatedStore::shared().approveDeferred();
        } else if (action == "decline") {
          SimulatedStore::shared().declineDeferred();
        } else {
          RestoreItemsForListener(1);
        }
        advanceMs(cut);
        restart();
      }
      // Everything settles; deferred payments nobody decided are declined.
      advanceMs(2000);
      SimulatedStore::shared().declineDeferred();
      advanceMs(2000);
      restart();
      advanceMs(2000);

      const auto disk = grantsOnDisk();
      const auto& finished = SimulatedStore::shared().finished();
      EXPECT_EQ(queued(), 0u);
      for (const auto& [sellId, granted] : disk) {
        if (!granted) continue;
        const std::string identifier = ProductIdentifierForSellId(sellId);
        const bool paid = std::any_of(finished.begin(), finished.end(), [&](const auto& f) {
          return f.productIdentifier == identifier && f.state != host::storekit::kTransactionFailed;
        });
        EXPECT_TRUE(paid) << "item " << sellId << " owned without a finished transaction";
      }
      std::map<std::string, int> grants;
      for (const auto& s : seen)
        if (s.event == 17) ++grants[s.data.value("transactionId", "")];
      for (const auto& f : finished) {
        if (f.state != host::storekit::kTransactionPurchased) continue;
        EXPECT_TRUE(disk.count(*SellIdForProductIdentifier(f.productIdentifier)) &&
                    disk.at(*SellIdForProductIdentifier(f.productIdentifier)))
            << f.transactionIdentifier << " finished but its grant is not on disk";
        EXPECT_EQ(grants[f.transactionIdentifier], 1) << f.transactionIdentifier << " granted once";
      }
      for (const auto& [transaction, count] : grants) EXPECT_LE(count, 1) << transaction;
    }
  }
}

}  // namespace
