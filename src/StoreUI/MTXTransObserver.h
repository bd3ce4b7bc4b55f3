#pragma once
// The one object that talks to the platform payment service: it asks for product data
// (catalogue prices, the badge check, the product of a purchase), queues payments,
// observes the payment queue and restores, and reports each outcome as an online event
// to the listener of the request that started it.
//
// A paid item is granted, the grant written to the products archive, and only then is
// the platform transaction finished: a run that ends between two of these steps hands
// the transaction over again at the next start, and the written grant keeps it from
// being granted twice.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "App/StoreCatalogue.h"
#include "host/foundation/RunLoop.h"
#include "host/storekit/PaymentQueue.h"

class MTXTransObserver : public host::storekit::PaymentTransactionObserver,
                         public host::storekit::ProductsRequestDelegate {
 public:
  // The first call makes the observer and adds it to the default payment queue.
  static MTXTransObserver& getInstance();
  static bool hasInstance();
  static void destroyInstance();
  MTXTransObserver();
  ~MTXTransObserver() override;

  void setRequestId(int id) { requestId = id; }
  void setM_PurchaseState(int state) { m_PurchaseState = state; }
  void setM_RestoreState(int state) { m_RestoreState = state; }
  void setM_TransState(int state) { m_TransState = state; }

  // Products requests: the catalogue prices (state 1) or the badge check (state 2); the
  // one product of a purchase, with its 30 s time-out.
  void requestProductData();
  void getProductForPurchase(const std::string& identifier);
  void purchaseItem(const host::storekit::Product& product);
  void productsRequestDidReceiveResponse(host::storekit::ProductsRequest& request,
                                         const host::storekit::ProductsResponse& response) override;
  void prodRequestTimedOut();

  // Payment-queue callbacks.
  void updatedTransactions(host::storekit::PaymentQueue& queue,
                           const std::vector<host::storekit::TransactionRef>& transactions) override;
  void restoreCompletedTransactionsFailed(host::storekit::PaymentQueue& queue, int errorCode) override;
  void restoreCompletedTransactionsFinished(host::storekit::PaymentQueue& queue) override;

  void completeTransaction(const host::storekit::TransactionRef& transaction);
  void failedTransaction(const host::storekit::TransactionRef& transaction);
  void restoreTransaction(const host::storekit::TransactionRef& transaction);
  // A payment that waits for approval ends the running purchase with this result code.
  void deferredTransaction(const host::storekit::TransactionRef& transaction);
  static constexpr int kPurchaseAwaitingApproval = -4445;
  // Grants, writes and reports a purchase; false when the grant could not be written
  // (the transaction must then stay unfinished).
  bool recordTransaction(const host::storekit::TransactionRef& transaction);
  void returnError(int event, int code);
  bool restoreAborted() const { return m_RestoreState > 1; }

  const MTX_TransactionRecord* getTransactionRecord(int sellId) const;
  void updateTransactionRecord(const MTX_TransactionRecord* record);

  // Completes the transactions held while the application was in the background (and
  // those whose product a catalogue now lists); the core calls it on the return to the
  // foreground and after a catalogue update.
  void processUnfinishedTransactions();
  size_t heldTransactionCount() const { return m_UnfinishedTransactions.size(); }
  const std::vector<nlohmann::json>& restoredItems() const { return restoredItems_; }

  int requestId = -1;
  int m_RestoreState = 0;   // 0 idle, 1 running, 2 cancelled, 3 out of space
  int m_TransState = 0;     // 1 catalogue prices, 2 badge check, 4 purchase under way
  int m_PurchaseState = 0;  // 0 none, 1 running, 2 cancelled
  bool m_RequestingProductForPurchase = false;
  host::TimerRef mTimeoutTimer;

 private:
  // The sell id a transaction paid for, from its product identifier; the product must be
  // listed in the catalogue.
  MTXProduct* listedProduct(const host::storekit::TransactionRef& transaction, int* sellId = nullptr) const;
  void hold(const host::storekit::TransactionRef& transaction);
  void finish(const host::storekit::TransactionRef& transaction);
  void startRequest(std::set<std::string> identifiers);

  std::map<int, MTX_TransactionRecord> m_TransactionRecords;
  std::vector<host::storekit::TransactionRef> m_UnfinishedTransactions;
  std::shared_ptr<host::storekit::ProductsRequest> productsRequest_;
  std::vector<nlohmann::json> restoredItems_;
  std::set<std::string> announced_;
};
