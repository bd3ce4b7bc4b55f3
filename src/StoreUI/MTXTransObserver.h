#pragma once
// The store's observer of the platform payment queue: which request a purchase, a restore
// or a price request answers for, and how far each has got. Purchases and prices come
// with the store screens; a restore ends through the handler the online core sets.
#include <functional>
#include <memory>
#include <string>

#include "host/storekit/PaymentQueue.h"

class MTXTransObserver : public host::storekit::PaymentTransactionObserver {
 public:
  // The first call makes the observer and adds it to the default payment queue.
  static MTXTransObserver& getInstance();
  static bool hasInstance();
  static void destroyInstance();
  ~MTXTransObserver() override;

  // Completes the purchases the platform still reports as open; none exist here.
  void processUnfinishedTransactions() {}
  void setRequestId(int id) { requestId = id; }
  void setM_PurchaseState(int state) { m_PurchaseState = state; }
  void setM_RestoreState(int state) { m_RestoreState = state; }
  void setM_TransState(int state) { m_TransState = state; }
  // Price requests reach the platform store with the store screens; counted until then.
  void requestProductData() { ++productDataRequests; }
  void getProductForPurchase(const std::string& identifier) { lastPurchaseIdentifier = identifier; }

  void restoreCompletedTransactionsFinished() override;
  // Called with the restore's request id when the platform has handed every restored
  // transaction over.
  std::function<void(int requestId)> onRestoreFinished;

  int requestId = -1;
  int m_PurchaseState = 0;  // 1 in progress, 2 ended
  int m_RestoreState = 0;   // 1 in progress, 2 ended
  int m_TransState = 0;     // 1 prices for the item list, 2 the badge count
  int productDataRequests = 0;
  std::string lastPurchaseIdentifier;
};
