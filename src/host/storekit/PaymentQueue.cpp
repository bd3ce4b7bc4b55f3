#include "host/storekit/PaymentQueue.h"

#include <algorithm>

#include "host/foundation/Log.h"
#include "host/storekit/SimulatedStore.h"

namespace host::storekit {

bool productClassAvailable() { return SimulatedStore::shared().isPresent(); }
void setProductClassAvailable(bool available) { SimulatedStore::shared().setPresent(available); }

std::shared_ptr<ProductsRequest> ProductsRequest::create(std::set<std::string> identifiers) {
  return std::shared_ptr<ProductsRequest>(new ProductsRequest(std::move(identifiers)));
}

ProductsRequest::~ProductsRequest() {
  if (perform_) RunLoop::main().cancelPerform(perform_);
}

void ProductsRequest::start() {
  if (isPending()) return;
  SimulatedStore& store = SimulatedStore::shared();
  const auto delay = store.productsDelay();
  if (!delay) {
    // Never answered: the request waits until it is cancelled.
    waitingForever_ = true;
    self_ = shared_from_this();
    return;
  }
  self_ = shared_from_this();
  const uint64_t generation = store.generation();
  perform_ = RunLoop::main().performAfterDelay(Duration(static_cast<int64_t>(*delay * 1e9)), [this, generation] {
    perform_ = 0;
    auto keep = std::move(self_);
    if (generation == SimulatedStore::shared().generation()) answer();
  });
}

void ProductsRequest::answer() {
  const ProductsResponse response = SimulatedStore::shared().answerProducts(identifiers_);
  if (delegate_) delegate_->productsRequestDidReceiveResponse(*this, response);
}

void ProductsRequest::cancel() {
  if (perform_) RunLoop::main().cancelPerform(perform_);
  perform_ = 0;
  waitingForever_ = false;
  delegate_ = nullptr;
  self_.reset();
}

PaymentQueue& PaymentQueue::defaultQueue() {
  static PaymentQueue queue;
  return queue;
}

bool PaymentQueue::canMakePayments() {
  SimulatedStore& store = SimulatedStore::shared();
  return store.isPresent() && store.canMakePayments();
}

void PaymentQueue::addTransactionObserver(PaymentTransactionObserver* observer) {
  if (!observer || hasTransactionObserver(observer)) return;
  observers_.push_back(observer);
  const auto pending = transactions();
  if (pending.empty()) return;
  const uint64_t generation = SimulatedStore::shared().generation();
  RunLoop::main().performOnMain([this, observer, generation] {
    if (generation != SimulatedStore::shared().generation() || !hasTransactionObserver(observer)) return;
    // Only what is still unfinished and settled by now.
    std::vector<TransactionRef> settled;
    for (const auto& t : transactions())
      if (t->transactionState != kTransactionPurchasing) settled.push_back(t);
    if (settled.empty()) return;
    ZLOG_INFO("storekit: %zu unfinished transaction(s) handed over again", settled.size());
    observer->updatedTransactions(*this, settled);
  });
}

void PaymentQueue::removeTransactionObserver(PaymentTransactionObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

bool PaymentQueue::hasTransactionObserver(const PaymentTransactionObserver* observer) const {
  return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
}

void PaymentQueue::addPayment(const Payment& payment) {
  if (!canMakePayments()) {
    ZLOG_WARN("storekit: payments are not possible; payment for %s dropped", payment.productIdentifier.c_str());
    return;
  }
  ++payments_;
  SimulatedStore::shared().queuePayment(payment);
}

void PaymentQueue::finishTransaction(const TransactionRef& transaction) { SimulatedStore::shared().finish(transaction); }

void PaymentQueue::restoreCompletedTransactions() {
  ++restoreRequests_;
  SimulatedStore::shared().restore();
}

std::vector<TransactionRef> PaymentQueue::transactions() const {
  if (!SimulatedStore::shared().isPresent()) return {};
  return SimulatedStore::shared().unfinished();
}

void PaymentQueue::notifyUpdated(const std::vector<TransactionRef>& transactions) {
  // An observer removed meanwhile hears nothing.
  const auto observers = observers_;
  for (auto* o : observers)
    if (hasTransactionObserver(o)) o->updatedTransactions(*this, transactions);
}

void PaymentQueue::notifyRestoreFailed(int errorCode) {
  const auto observers = observers_;
  for (auto* o : observers)
    if (hasTransactionObserver(o)) o->restoreCompletedTransactionsFailed(*this, errorCode);
}

void PaymentQueue::notifyRestoreFinished() {
  const auto observers = observers_;
  for (auto* o : observers)
    if (hasTransactionObserver(o)) o->restoreCompletedTransactionsFinished(*this);
}

void PaymentQueue::resetForTesting() {
  observers_.clear();
  restoreRequests_ = 0;
  payments_ = 0;
}

}  // namespace host::storekit
