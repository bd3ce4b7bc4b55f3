#pragma once
// The store's observer of the platform payment queue: which request a purchase, a restore
// or a price request answers for, and how far each has got. This build has no platform
// payment service, so the observer only keeps those values.
#include <memory>

class MTXTransObserver {
 public:
  static MTXTransObserver& getInstance();
  static bool hasInstance();
  static void destroyInstance();

  // Completes the purchases the platform still reports as open; none exist here.
  void processUnfinishedTransactions() {}

  int requestId = -1;
  int m_PurchaseState = 0;  // 1 in progress, 2 ended
  int m_RestoreState = 0;   // 1 in progress, 2 ended
  int m_TransState = 0;     // 1 prices for the item list, 2 the badge count
};
