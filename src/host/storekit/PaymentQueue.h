#pragma once
// The platform payment service as the store sees it: product requests, the default
// payment queue with its transaction observers, and restores. Behind it stands the
// simulated store (SimulatedStore.h), which answers requests and decides each payment's
// outcome. A transaction leaves the queue only through finishTransaction.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/foundation/RunLoop.h"

namespace host::storekit {

// Whether the payment service exists on this device (the simulated store is present).
bool productClassAvailable();
// Makes the simulated store present or absent for this run (tests, device settings).
void setProductClassAvailable(bool available);

enum TransactionState : int {
  kTransactionPurchasing = 0,
  kTransactionPurchased = 1,
  kTransactionFailed = 2,
  kTransactionRestored = 3,
  kTransactionDeferred = 4,
};

// Error codes of a failed payment or restore.
enum PaymentError : int {
  kErrorUnknown = 0,
  kErrorClientInvalid = 1,
  kErrorPaymentCancelled = 2,
  kErrorPaymentInvalid = 3,
  kErrorPaymentNotAllowed = 4,
};

struct Product {
  std::string productIdentifier;
  std::string localizedTitle;
  std::string localizedDescription;
  double price = 0.0;
  std::string currencySymbol = "$";
  std::string currencyCode = "USD";
};

struct Payment {
  std::string productIdentifier;
  int quantity = 1;
};

struct PaymentTransaction {
  std::string transactionIdentifier;
  Payment payment;
  int transactionState = kTransactionPurchasing;
  int errorCode = kErrorUnknown;  // failed transactions only
  std::string errorText;
  // A restored transaction names the purchase it restores.
  std::string originalTransactionIdentifier;
};
using TransactionRef = std::shared_ptr<PaymentTransaction>;

struct ProductsResponse {
  std::vector<Product> products;
  std::vector<std::string> invalidProductIdentifiers;
};

class ProductsRequest;

class ProductsRequestDelegate {
 public:
  virtual ~ProductsRequestDelegate() = default;
  virtual void productsRequestDidReceiveResponse(ProductsRequest& request, const ProductsResponse& response) = 0;
};

// One question to the store about a set of product identifiers, answered once on the
// main run loop after the store's delay (or never, when the store is scripted so).
class ProductsRequest : public std::enable_shared_from_this<ProductsRequest> {
 public:
  static std::shared_ptr<ProductsRequest> create(std::set<std::string> identifiers);
  ~ProductsRequest();
  // The delegate is not owned; it must cancel the request before it goes.
  void setDelegate(ProductsRequestDelegate* delegate) { delegate_ = delegate; }
  // The request keeps itself alive until it is answered or cancelled.
  void start();
  void cancel();
  bool isPending() const { return perform_ != 0 || waitingForever_; }
  const std::set<std::string>& identifiers() const { return identifiers_; }

 private:
  explicit ProductsRequest(std::set<std::string> identifiers) : identifiers_(std::move(identifiers)) {}
  void answer();

  std::set<std::string> identifiers_;
  ProductsRequestDelegate* delegate_ = nullptr;
  RunLoop::PerformId perform_ = 0;
  bool waitingForever_ = false;
  std::shared_ptr<ProductsRequest> self_;
};

class PaymentQueue;

class PaymentTransactionObserver {
 public:
  virtual ~PaymentTransactionObserver() = default;
  virtual void updatedTransactions(PaymentQueue& queue, const std::vector<TransactionRef>& transactions) = 0;
  virtual void restoreCompletedTransactionsFailed(PaymentQueue& queue, int errorCode) = 0;
  virtual void restoreCompletedTransactionsFinished(PaymentQueue& queue) = 0;
};

class PaymentQueue {
 public:
  static PaymentQueue& defaultQueue();
  static bool canMakePayments();

  // An observer added while the queue holds unfinished transactions hears them again on
  // the next turn of the main run loop (purchases interrupted by the end of a run).
  void addTransactionObserver(PaymentTransactionObserver* observer);
  void removeTransactionObserver(PaymentTransactionObserver* observer);
  bool hasTransactionObserver(const PaymentTransactionObserver* observer) const;

  // Queues a payment: observers hear it purchasing, then its scripted outcome.
  void addPayment(const Payment& payment);
  // Takes a transaction out of the queue for good; any other state is kept across runs.
  void finishTransaction(const TransactionRef& transaction);
  // Observers hear a restored transaction for every item owned, then the end (or the
  // scripted failure), on later turns of the main run loop.
  void restoreCompletedTransactions();
  // The unfinished transactions, oldest first.
  std::vector<TransactionRef> transactions() const;

  int restoreRequestCount() const { return restoreRequests_; }
  int paymentCount() const { return payments_; }
  // Observers of the queue hear the transactions (internal; used by the simulated store).
  void notifyUpdated(const std::vector<TransactionRef>& transactions);
  void notifyRestoreFailed(int errorCode);
  void notifyRestoreFinished();
  void resetForTesting();

 private:
  std::vector<PaymentTransactionObserver*> observers_;
  int restoreRequests_ = 0;
  int payments_ = 0;
};

}  // namespace host::storekit
