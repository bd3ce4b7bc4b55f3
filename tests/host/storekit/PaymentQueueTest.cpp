// The simulated payment service: scripted outcomes, the state file that keeps unfinished
// transactions across runs, product requests answered late or never, and restores.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "host/device/Device.h"
#include "host/foundation/FileIO.h"
#include "host/storekit/PaymentQueue.h"
#include "host/storekit/SimulatedStore.h"
#include "support/TestSupport.h"

namespace {

using namespace host::storekit;

// A snapshot taken at the moment of the notice. The same transaction is reported again as its
// state changes, so keeping just the reference would not show what each notice said.
struct Heard {
  std::string id;
  std::string product;
  int state;
  int error;
};

class Recorder : public PaymentTransactionObserver, public ProductsRequestDelegate {
 public:
  void updatedTransactions(PaymentQueue&, const std::vector<TransactionRef>& ts) override {
    for (const auto& t : ts) heard.push_back({t->transactionIdentifier, t->payment.productIdentifier, t->transactionState, t->errorCode});
    // Holds the batch of the latest notice and replaces the one before, while heard keeps growing
    // until a test clears it.
    last = ts;
  }
  void restoreCompletedTransactionsFailed(PaymentQueue&, int code) override { restoreFailures.push_back(code); }
  void restoreCompletedTransactionsFinished(PaymentQueue&) override { ++restoresFinished; }
  void productsRequestDidReceiveResponse(ProductsRequest&, const ProductsResponse& r) override { responses.push_back(r); }

  std::vector<Heard> heard;
  std::vector<TransactionRef> last;
  std::vector<int> restoreFailures;
  int restoresFinished = 0;
  std::vector<ProductsResponse> responses;
};

class StoreKit : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    // Store and queue are shared by the whole process, so both are emptied before and after each
    // test; otherwise payments would leak from one test to the next.
    SimulatedStore::shared().resetForTesting();
    PaymentQueue::defaultQueue().resetForTesting();
    statePath = (dir / "Library" / "StoreKit" / "state.json").string();
    testsupport::TempDir* d = &dir;
    // Two products to start with. The second has its own currency and is already owned, which
    // gives the restore test something to hand over without a purchase.
    d->write("Library/StoreKit/state.json", nlohmann::json{
        {"products", {{{"identifier", "com.qz.mtx.1"}, {"title", "Lamp"}, {"price", 0.99}},
                      {{"identifier", "com.qz.mtx.2"}, {"title", "Rug"}, {"price", 250}, {"currencySymbol", "CHF"}, {"currencyCode", "CHF"}}}},
        {"owned", {"com.qz.mtx.2"}}}.dump());
    ASSERT_TRUE(SimulatedStore::shared().loadState(statePath));
    PaymentQueue::defaultQueue().addTransactionObserver(&rec);
  }
  void TearDown() override {
    // The queue holds a pointer to rec, so it has to forget its observers before the fixture is
    // destroyed.
    PaymentQueue::defaultQueue().resetForTesting();
    SimulatedStore::shared().resetForTesting();
    VirtualLoopTest::TearDown();
  }
  nlohmann::json onDisk() const {
    // A file that cannot be read becomes JSON null, and a damaged one becomes a discarded value
    // instead of throwing.
    return nlohmann::json::parse(host::readWholeFile(statePath).value_or("null"), nullptr, false);
  }
  // A new run: the queue and store forget everything but the file.
  void restart() {
    PaymentQueue::defaultQueue().resetForTesting();
    ASSERT_TRUE(SimulatedStore::shared().loadState(statePath));
    // Assigning a fresh Recorder empties the lists but keeps the address, so the same pointer can
    // be registered again. It comes before the registration, which is what starts the handover of
    // unfinished transactions.
    rec = Recorder();
    PaymentQueue::defaultQueue().addTransactionObserver(&rec);
  }

  testsupport::TempDir dir;
  std::string statePath;
  Recorder rec;
};

TEST_F(StoreKit, EachScriptedOutcomeReachesTheObserversAndTheFile) {
  // One row per script word, with the state and error code the observer should see. "cancelled"
  // and "notallowed" are failures with the fixed codes 2 and 4, "failed 3" carries its own code,
  // and plain "failed" gives 0.
  struct Case {
    const char* script;
    int state;
    int error;
  } cases[] = {
      {"purchased", kTransactionPurchased, 0}, {"failed 3", kTransactionFailed, 3},
      {"cancelled", kTransactionFailed, 2},    {"notallowed", kTransactionFailed, 4},
      {"restored", kTransactionRestored, 0},   {"deferred", kTransactionDeferred, 0},
      {"failed", kTransactionFailed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    rec.heard.clear();
    const auto outcome = PaymentOutcome::parse(c.script);
    ASSERT_TRUE(outcome);
    SimulatedStore::shared().scriptNext(*outcome);
    PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
    EXPECT_TRUE(rec.heard.empty()) << "heard before the run loop turned";
    advanceMs(10);
    // Each payment is heard twice, first as purchasing and then with its scripted outcome.
    ASSERT_EQ(rec.heard.size(), 2u);
    EXPECT_EQ(rec.heard[0].state, kTransactionPurchasing);
    EXPECT_EQ(rec.heard[1].state, c.state);
    EXPECT_EQ(rec.heard[1].error, c.error);
    const auto t = rec.last.at(0);
    // New transactions are appended, so the last one in the file is the one just heard. It has to
    // be there before it is finished.
    const auto disk = onDisk()["transactions"].back();
    EXPECT_EQ(disk["id"], t->transactionIdentifier);
    if (c.state != kTransactionDeferred) PaymentQueue::defaultQueue().finishTransaction(t);
  }
  // Only the deferred one is left; unknown script words are refused.
  EXPECT_EQ(onDisk()["transactions"].size(), 1u);
  // Seven cases less the deferred one leave six finished identifiers.
  EXPECT_EQ(onDisk()["finished"].size(), 6u);
  // Near misses are refused as well: a code that is no number, the code 7, a doubled space and the
  // empty string.
  for (const char* bad : {"purchase", "failed x", "failed 7", "failed  2", ""}) EXPECT_FALSE(PaymentOutcome::parse(bad)) << bad;
}

TEST_F(StoreKit, DeferredPaymentsAreApprovedOrDeclinedAndCannotBeFinishedBefore) {
  // Scripted outcomes queue up, one per payment in the order they were added, so both payments
  // below are deferred.
  SimulatedStore::shared().scriptNext(PaymentOutcome{PaymentOutcome::Deferred, 0});
  SimulatedStore::shared().scriptNext(PaymentOutcome{PaymentOutcome::Deferred, 0});
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
  advanceMs(10);
  // Finishing a deferred transaction has no effect: both stay in the queue to be decided later.
  PaymentQueue::defaultQueue().finishTransaction(rec.last.at(0));
  EXPECT_EQ(PaymentQueue::defaultQueue().transactions().size(), 2u);
  rec.heard.clear();
  // Each call settles one deferred payment, the first approved and the second declined, so the
  // third call finds none and answers false. The observers hear of it inside these calls; the loop
  // is not run in between.
  EXPECT_TRUE(SimulatedStore::shared().approveDeferred());
  EXPECT_TRUE(SimulatedStore::shared().declineDeferred());
  EXPECT_FALSE(SimulatedStore::shared().approveDeferred());
  ASSERT_EQ(rec.heard.size(), 2u);
  EXPECT_EQ(rec.heard[0].state, kTransactionPurchased);
  EXPECT_EQ(rec.heard[1].state, kTransactionFailed);
  EXPECT_EQ(rec.heard[1].error, kErrorPaymentNotAllowed);
}

TEST_F(StoreKit, UnfinishedTransactionsSurviveTheRunAndAreHandedOverOnceAnObserverIsAdded) {
  SimulatedStore::shared().scriptNext(PaymentOutcome::purchased());
  SimulatedStore::shared().scriptNext(PaymentOutcome::cancelled());
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.2", 1});
  advanceMs(10);
  ASSERT_EQ(rec.heard.size(), 4u);  // each payment: purchasing, then its outcome
  // The notices are purchasing, purchased, purchasing, failed, so index 1 is the first payment's
  // outcome. Its identifier must be the same after the restart.
  const std::string first = rec.heard[1].id;
  EXPECT_EQ(rec.heard[1].state, kTransactionPurchased);

  restart();
  // Adding the observer does not call it back at once; the handover waits for the loop.
  EXPECT_TRUE(rec.heard.empty());
  advanceMs(10);
  // Two notices and not four: a reloaded transaction is reported with its outcome and does not
  // pass through purchasing again.
  ASSERT_EQ(rec.heard.size(), 2u);
  EXPECT_EQ(rec.heard[0].id, first);
  EXPECT_EQ(rec.heard[0].state, kTransactionPurchased);
  EXPECT_EQ(rec.heard[1].state, kTransactionFailed);
  EXPECT_EQ(rec.heard[1].error, 2);
  for (const auto& t : rec.last) PaymentQueue::defaultQueue().finishTransaction(t);

  // Finished ones never come back; new identifiers continue after the old ones.
  restart();
  advanceMs(10);
  EXPECT_TRUE(rec.heard.empty());
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
  advanceMs(10);
  // The earlier payments used up the first two numbers. The count goes on from the file even
  // though both are finished, so an old identifier is not given out twice.
  EXPECT_EQ(rec.heard.back().id, "T3");
  EXPECT_EQ(onDisk()["finished"].size(), 2u);
}

TEST_F(StoreKit, AnInterruptedPurchaseIsChargedButItsFinishEndsTheRunInstead) {
  int interruptions = 0;
  // The handler is called where the run would end; here it just counts, so the test can go on and
  // look at the file.
  SimulatedStore::shared().setInterruptHandler([&] { ++interruptions; });
  SimulatedStore::shared().scriptNext(PaymentOutcome::parse("interrupted").value());
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
  advanceMs(10);
  ASSERT_EQ(rec.heard.back().state, kTransactionPurchased);
  // Ownership is recorded with the purchase and does not wait for the transaction to be finished.
  EXPECT_TRUE(SimulatedStore::shared().owns("com.qz.mtx.1"));
  PaymentQueue::defaultQueue().finishTransaction(rec.last.at(0));
  EXPECT_EQ(interruptions, 1);
  // The finish did not go through: the transaction is still in the file, as if the program had
  // died just before it.
  EXPECT_EQ(onDisk()["transactions"].size(), 1u);
  // The next run hands it over and finishes it normally.
  restart();
  advanceMs(10);
  ASSERT_EQ(rec.heard.size(), 1u);
  PaymentQueue::defaultQueue().finishTransaction(rec.last.at(0));
  // The interruption does not carry over to the next run, so the count stays at 1 and this finish
  // empties the list.
  EXPECT_EQ(interruptions, 1);
  EXPECT_TRUE(onDisk()["transactions"].empty());
}

TEST_F(StoreKit, ProductRequestsAreAnsweredAfterTheDelayOrNever) {
  SimulatedStore::shared().setProductsDelay(2.0);
  auto request = ProductsRequest::create({"com.qz.mtx.2", "com.qz.mtx.1", "com.qz.mtx.9"});
  request->setDelegate(&rec);
  request->start();
  request.reset();  // kept alive by its own start
  // The checks sit on both sides of the two-second delay: 1990 ms is too early, and 1990 + 20 =
  // 2010 ms is past it.
  advanceMs(1990);
  EXPECT_TRUE(rec.responses.empty());
  advanceMs(20);
  ASSERT_EQ(rec.responses.size(), 1u);
  ASSERT_EQ(rec.responses[0].products.size(), 2u);
  // The CHF product was requested first but comes second, so the answer does not follow the order
  // of the request.
  EXPECT_EQ(rec.responses[0].products[1].currencySymbol, "CHF");
  EXPECT_DOUBLE_EQ(rec.responses[0].products[1].price, 250);
  // An identifier the store does not know is listed here and does not fail the whole request.
  EXPECT_EQ(rec.responses[0].invalidProductIdentifiers, std::vector<std::string>{"com.qz.mtx.9"});

  // Cancelled: never answered. Never: still waiting after an hour.
  auto cancelled = ProductsRequest::create({"com.qz.mtx.1"});
  cancelled->setDelegate(&rec);
  cancelled->start();
  cancelled->cancel();
  // No delay value means no answer at all, unlike a delay of zero.
  SimulatedStore::shared().setProductsDelay(std::nullopt);
  auto never = ProductsRequest::create({"com.qz.mtx.1"});
  never->setDelegate(&rec);
  never->start();
  advanceMs(3600 * 1000);
  EXPECT_EQ(rec.responses.size(), 1u);
  EXPECT_TRUE(never->isPending());
  never->cancel();
}

// The platform gives a product's texts in the device's language when it has them, and the
// state file keeps every language's texts across its rewrites.
TEST_F(StoreKit, ProductTextsFollowTheDevicesLanguage) {
  testsupport::TempDir* d = &dir;
  d->write("Library/StoreKit/state.json", nlohmann::json{
      {"products", {{{"identifier", "com.qz.mtx.1"}, {"title", "Lamp"}, {"description", "Bright."},
                     {"localized", {{"fr", {{"title", "Lampe"}, {"description", "Claire."}}}}}},
                    {{"identifier", "com.qz.mtx.2"}, {"title", "Rug"}}}}}.dump());
  // The file was replaced after SetUp had loaded it, so the store has to read it again.
  restart();
  struct Case {
    std::vector<std::string> languages;
    const char* title;
    const char* description;
  };
  // "fr-CA" falls back to the texts for "fr". With "en" before "fr" the French texts are passed
  // over although the product has them, and the product's own texts are used, as they are for
  // "de", which has none.
  for (const Case& c : {Case{{"fr"}, "Lampe", "Claire."}, Case{{"fr-CA", "en"}, "Lampe", "Claire."},
                        Case{{"en", "fr"}, "Lamp", "Bright."}, Case{{"de"}, "Lamp", "Bright."}}) {
    SCOPED_TRACE(c.languages.front());
    host::DeviceConfig config;
    config.preferredLanguages = c.languages;
    host::ScopedDeviceConfig device(config);
    // The store is not reloaded between passes, so the language is applied at each lookup and not
    // when the file is read.
    const auto lamp = SimulatedStore::shared().product("com.qz.mtx.1");
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->localizedTitle, c.title);
    EXPECT_EQ(lamp->localizedDescription, c.description);
    // A product without texts in the language keeps its own.
    EXPECT_EQ(SimulatedStore::shared().product("com.qz.mtx.2")->localizedTitle, "Rug");
  }
  ASSERT_TRUE(SimulatedStore::shared().saveState());
  // The language picked for display must not overwrite the product's own title, and the French
  // texts must survive the rewrite.
  EXPECT_EQ(onDisk()["products"][0]["title"], "Lamp");
  EXPECT_EQ(onDisk()["products"][0]["localized"]["fr"]["title"], "Lampe");
  // A product that had no localized texts does not gain an empty entry when saved.
  EXPECT_FALSE(onDisk()["products"][1].contains("localized"));
}

TEST_F(StoreKit, RestoresHandOverOwnedItemsOrFailOnce) {
  PaymentQueue::defaultQueue().restoreCompletedTransactions();
  // The one owned item comes from the file written in SetUp; nothing was bought in this test.
  advanceMs(10);
  ASSERT_EQ(rec.heard.size(), 1u);
  EXPECT_EQ(rec.heard[0].product, "com.qz.mtx.2");
  EXPECT_EQ(rec.heard[0].state, kTransactionRestored);
  EXPECT_EQ(rec.restoresFinished, 1);
  // Restored transactions wait in the queue for their finish like any other.
  EXPECT_EQ(onDisk()["transactions"].size(), 1u);
  PaymentQueue::defaultQueue().finishTransaction(rec.last.at(0));
  // The scripted failure is used up by the first of the two restores below. The second succeeds,
  // which brings the finished count from 1 to 2.
  SimulatedStore::shared().scriptRestoreFailure(kErrorPaymentCancelled);
  PaymentQueue::defaultQueue().restoreCompletedTransactions();
  PaymentQueue::defaultQueue().restoreCompletedTransactions();
  advanceMs(10);
  EXPECT_EQ(rec.restoreFailures, std::vector<int>{2});
  EXPECT_EQ(rec.restoresFinished, 2);
}

TEST_F(StoreKit, WithoutAStateFileOrWithADamagedOneThereIsNoPaymentService) {
  // Only the store is reset. The recorder stays registered with the queue, so its silence below
  // means that no transaction was made.
  SimulatedStore::shared().resetForTesting();
  EXPECT_FALSE(SimulatedStore::shared().loadState((dir / "missing.json").string()));
  dir.write("bad.json", "{\"products\": [");
  EXPECT_FALSE(SimulatedStore::shared().loadState((dir / "bad.json").string()));
  // Valid JSON is not enough: the top level must be an object, so a list is refused like the
  // cut-off file before it.
  dir.write("list.json", "[1,2]");
  EXPECT_FALSE(SimulatedStore::shared().loadState((dir / "list.json").string()));
  SimulatedStore::shared().setPresent(false);
  EXPECT_FALSE(productClassAvailable());
  EXPECT_FALSE(PaymentQueue::canMakePayments());
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
  advanceMs(10);
  EXPECT_TRUE(rec.heard.empty());
  // A store that may not take payments answers products but queues nothing.
  ASSERT_TRUE(SimulatedStore::shared().loadState(statePath));
  // Being present and taking payments are separate: the product class stays available while
  // canMakePayments() turns false.
  SimulatedStore::shared().setCanMakePayments(false);
  EXPECT_TRUE(productClassAvailable());
  EXPECT_FALSE(PaymentQueue::canMakePayments());
  PaymentQueue::defaultQueue().addPayment({"com.qz.mtx.1", 1});
  advanceMs(10);
  EXPECT_TRUE(rec.heard.empty());
}

}  // namespace
