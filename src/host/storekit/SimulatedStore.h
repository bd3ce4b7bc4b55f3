#pragma once
// The simulated payment service behind the payment queue: the products it sells with
// their localized texts and prices, the items the player owns (for restores), the
// transactions not yet finished, and a script of what the next payments do. Its state
// lives in one file (replaced through a temporary file and a rename at every change), so
// an unfinished transaction survives the end of a run and is handed over again.
//
// State file (JSON):
//   {"canMakePayments": true, "productsDelay": 0.2 | "never",
//    "products": [{"identifier", "title", "description", "price", "currencySymbol",
//                  "currencyCode", "localized": {"fr": {"title", "description"}}}],
//    "owned": [identifier...],
//    "transactions": [{"id", "product", "state": "purchasing|purchased|failed|restored|
//                      deferred", "error": code, "original": id}],
//    "finished": [{"id", "product", "state"}],
//    "script": ["purchased", "failed 3", "cancelled", "notallowed", "restored",
//               "deferred", "interrupted"],
//    "restoreError": code, "nextTransaction": n}
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/storekit/PaymentQueue.h"

namespace host::storekit {

// What a queued payment does.
struct PaymentOutcome {
  enum Kind { Purchased, Failed, Restored, Deferred, Interrupted };
  Kind kind = Purchased;
  int errorCode = kErrorUnknown;  // Failed only

  static PaymentOutcome purchased() { return {Purchased, 0}; }
  static PaymentOutcome failed(int code) { return {Failed, code}; }
  static PaymentOutcome cancelled() { return {Failed, kErrorPaymentCancelled}; }
  static PaymentOutcome notAllowed() { return {Failed, kErrorPaymentNotAllowed}; }
  // Parses "purchased", "failed CODE", "cancelled", "notallowed", "restored",
  // "deferred", "interrupted".
  static std::optional<PaymentOutcome> parse(const std::string& text);
  std::string text() const;
};

struct FinishedTransaction {
  std::string transactionIdentifier;
  std::string productIdentifier;
  int state = kTransactionPurchased;
};

class SimulatedStore {
 public:
  static SimulatedStore& shared();

  // Present when its state file exists in the home (read on first use) or when a test or
  // setting makes it so.
  bool isPresent();
  void setPresent(bool present);
  // "<home>/Library/StoreKit/state.json".
  static std::string defaultStatePath();
  // Reads a state file; false (and nothing changed) when it cannot be read as one. The
  // store writes its changes back to this path.
  bool loadState(const std::string& path);
  void setStatePath(const std::string& path) { statePath_ = path; }
  const std::string& statePath() const { return statePath_; }
  nlohmann::json stateJson() const;
  bool saveState();

  // Products and owned items. A product's texts are given in the device's language (its
  // first preferred language) when the product has them in it, else as added.
  void addProduct(const Product& product);
  std::optional<Product> product(const std::string& identifier) const;
  void setOwned(const std::string& identifier, bool owned);
  bool owns(const std::string& identifier) const;
  void setCanMakePayments(bool can) { canMakePayments_ = can; }
  bool canMakePayments() const { return canMakePayments_; }
  // Seconds until a products request is answered; nullopt: never answered.
  void setProductsDelay(std::optional<double> seconds) { productsDelay_ = seconds; }
  std::optional<double> productsDelay() const { return productsDelay_; }

  // The script of outcomes; an empty script purchases.
  void scriptNext(const PaymentOutcome& outcome);
  size_t scriptedCount() const { return script_.size(); }
  // The next restore fails with the code (once).
  void scriptRestoreFailure(int code) { restoreError_ = code; }
  // A deferred payment approved (purchased) or declined (failed, not allowed).
  bool approveDeferred();
  bool declineDeferred();
  // An interrupted purchase is charged and handed over; when the game finishes it, the
  // run ends instead (the handler; by default the process exits) and the transaction
  // stays unfinished for the next run.
  void setInterruptHandler(std::function<void()> handler) { interruptHandler_ = std::move(handler); }

  // The queue's side.
  std::vector<TransactionRef> unfinished() const { return transactions_; }
  const std::vector<FinishedTransaction>& finished() const { return finished_; }
  void queuePayment(const Payment& payment);
  void finish(const TransactionRef& transaction);
  void restore();
  ProductsResponse answerProducts(const std::set<std::string>& identifiers) const;
  // Work posted for later turns is dropped once the store is reset.
  uint64_t generation() const { return generation_; }

  void resetForTesting();

 private:
  void ensureLoaded();
  TransactionRef newTransaction(const std::string& productIdentifier, int state);
  void settle(const TransactionRef& transaction, const PaymentOutcome& outcome);
  void post(std::function<void()> fn, double delaySeconds = 0.0);

  bool loaded_ = false;
  bool present_ = false;
  std::string statePath_;
  bool canMakePayments_ = true;
  std::optional<double> productsDelay_ = 0.2;
  std::vector<Product> products_;
  // Identifier to language code to {"title", "description"}.
  std::map<std::string, nlohmann::json> localized_;
  std::vector<std::string> owned_;
  std::vector<TransactionRef> transactions_;
  std::vector<FinishedTransaction> finished_;
  std::vector<PaymentOutcome> script_;
  std::optional<int> restoreError_;
  std::vector<std::string> interrupting_;  // transaction ids whose finish ends the run
  int64_t nextTransaction_ = 1;
  uint64_t generation_ = 1;
  std::function<void()> interruptHandler_;
};

}  // namespace host::storekit
