#include "StoreUI/MTXTransObserver.h"

namespace {
std::unique_ptr<MTXTransObserver>& transObserverSlot() {
  // Made first, the queue outlives the slot at exit: the observer leaves it when destroyed.
  (void)host::storekit::PaymentQueue::defaultQueue();
  static std::unique_ptr<MTXTransObserver> slot;
  return slot;
}
}  // namespace

MTXTransObserver& MTXTransObserver::getInstance() {
  auto& slot = transObserverSlot();
  if (!slot) {
    slot = std::make_unique<MTXTransObserver>();
    host::storekit::PaymentQueue::defaultQueue().addTransactionObserver(slot.get());
  }
  return *slot;
}

bool MTXTransObserver::hasInstance() { return transObserverSlot() != nullptr; }

void MTXTransObserver::destroyInstance() { transObserverSlot().reset(); }

MTXTransObserver::~MTXTransObserver() {
  host::storekit::PaymentQueue::defaultQueue().removeTransactionObserver(this);
}

void MTXTransObserver::restoreCompletedTransactionsFinished() {
  if (m_RestoreState != 1) return;
  m_RestoreState = 2;
  const int id = requestId;
  if (onRestoreFinished) onRestoreFinished(id);
}
