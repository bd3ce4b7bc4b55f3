#include "host/storekit/PaymentQueue.h"

#include <algorithm>

#include "host/foundation/RunLoop.h"

namespace host::storekit {

namespace {
bool& productClassFlag() {
  static bool available = false;
  return available;
}
}  // namespace

bool productClassAvailable() { return productClassFlag(); }
void setProductClassAvailable(bool available) { productClassFlag() = available; }

PaymentQueue& PaymentQueue::defaultQueue() {
  static PaymentQueue queue;
  return queue;
}

void PaymentQueue::addTransactionObserver(PaymentTransactionObserver* observer) {
  if (observer && !hasTransactionObserver(observer)) observers_.push_back(observer);
}

void PaymentQueue::removeTransactionObserver(PaymentTransactionObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

bool PaymentQueue::hasTransactionObserver(const PaymentTransactionObserver* observer) const {
  return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
}

void PaymentQueue::restoreCompletedTransactions() {
  ++restoreRequests_;
  RunLoop::main().performOnMain([this] {
    // An observer removed meanwhile hears nothing.
    const auto observers = observers_;
    for (auto* o : observers)
      if (hasTransactionObserver(o)) o->restoreCompletedTransactionsFinished();
  });
}

void PaymentQueue::resetForTesting() {
  observers_.clear();
  restoreRequests_ = 0;
}

}  // namespace host::storekit
