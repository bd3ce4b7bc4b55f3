#pragma once
// The platform payment service as the store sees it: whether the platform has its product
// class, and the default payment queue with its transaction observers. This host has no
// payment service: the product class is missing unless a test provides it, and a restore
// finds nothing to restore.
#include <vector>

namespace host::storekit {

bool productClassAvailable();
void setProductClassAvailable(bool available);

class PaymentTransactionObserver {
 public:
  virtual ~PaymentTransactionObserver() = default;
  // Every completed transaction was handed over again (none here).
  virtual void restoreCompletedTransactionsFinished() = 0;
};

class PaymentQueue {
 public:
  static PaymentQueue& defaultQueue();
  void addTransactionObserver(PaymentTransactionObserver* observer);
  void removeTransactionObserver(PaymentTransactionObserver* observer);
  bool hasTransactionObserver(const PaymentTransactionObserver* observer) const;
  // Observers hear that the restore finished on a later turn of the main run loop.
  void restoreCompletedTransactions();
  int restoreRequestCount() const { return restoreRequests_; }
  void resetForTesting();

 private:
  std::vector<PaymentTransactionObserver*> observers_;
  int restoreRequests_ = 0;
};

}  // namespace host::storekit
