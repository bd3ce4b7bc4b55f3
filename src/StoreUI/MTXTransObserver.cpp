/*
 * Runs the store's talk with the platform's payment queue: it asks for product details, queues
 * payments, and turns the queue's transactions into saved grants and posted events. A product
 * answer either refreshes the catalogue, completes a badge check or leads straight to a payment.
 * The payment returns later through updatedTransactions, where the grant is written to storage
 * before the transaction is finished. These steps share requestId and the purchase, restore and
 * transaction states, so an ending path settles the state before it posts the result and frees the
 * request. Transactions that cannot be completed yet are held and run again through the same path.
 */
#include "StoreUI/MTXTransObserver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"

namespace {

using host::storekit::PaymentQueue;
using host::storekit::TransactionRef;

// Numbers passed to PostEvent. PaymentDone goes out as soon as a listed payment arrives, before
// the grant is saved; PurchaseDone follows only after the save succeeded, so the two must not be
// treated as the same signal.
constexpr int kEventPurchaseBegin = 15;
constexpr int kEventPaymentDone = 16;
constexpr int kEventPurchaseDone = 17;
constexpr int kEventPurchaseError = 18;
constexpr int kEventRestoreDone = 20;
constexpr int kEventRestoreError = 21;
constexpr int kEventBadgesDone = 32;
constexpr int kEventServerErr = 37;
constexpr int kEventGeneralErr = 66;

// In seconds; getProductForPurchase multiplies by 1e9 because the timer's duration is built from
// nanoseconds.
constexpr double kPurchaseProductTimeout = 30.0;

std::unique_ptr<MTXTransObserver>& transObserverSlot() {
  // Made first, the queue outlives the slot at exit: the observer leaves it when destroyed.
  (void)host::storekit::PaymentQueue::defaultQueue();
  static std::unique_ptr<MTXTransObserver> slot;
  return slot;
}

// Callbacks that say so do nothing while the application is in the background.
bool HeldInBackground() { return IsAppInBackground() && !GetMTXMinimizeMod(); }

// Indexed directly by the error code, so the order of the names must follow codes 0 to 4.
const char* const kErrorNames[] = {"Unknown", "Client Invalid", "Payment Canceled", "Payment Invalid",
                                   "Payment Not Allowed"};

// Codes outside 0 to 4 give "Unknown" instead of reading past the table. Used for log lines only.
std::string ErrorName(int code) { return code >= 0 && code <= 4 ? kErrorNames[code] : "Unknown"; }

// Two decimals, or an empty string for a price that is practically zero: 4.989 gives "4.99",
// 0.000001 gives "".
std::string PriceText(double price) {
  if (std::fabs(price) < 0.00001) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", price);
  return text;
}

}  // namespace

// Creates the observer on first use and registers it with the queue exactly once per instance.
// After destroyInstance, the next call builds and registers a new one.
MTXTransObserver& MTXTransObserver::getInstance() {
  auto& slot = transObserverSlot();
  if (!slot) {
    // The slot is filled before registration, so code that runs during registration and calls
    // getInstance finds this object instead of making a second.
    slot = std::make_unique<MTXTransObserver>();
    PaymentQueue::defaultQueue().addTransactionObserver(slot.get());
  }
  return *slot;
}

// Tests for the observer without creating it, which late callbacks need: calling getInstance there
// would bring a destroyed observer back.
bool MTXTransObserver::hasInstance() { return transObserverSlot() != nullptr; }

void MTXTransObserver::destroyInstance() { transObserverSlot().reset(); }

MTXTransObserver::MTXTransObserver() = default;

// The queue, the products request and the timer can all call back later, so each is cut off before
// the object goes.
MTXTransObserver::~MTXTransObserver() {
  PaymentQueue::defaultQueue().removeTransactionObserver(this);
  if (productsRequest_) productsRequest_->cancel();
  if (mTimeoutTimer) mTimeoutTimer->invalidate();
}

// ---------------------------------------------------------------------------------------
// Products requests.

void MTXTransObserver::startRequest(std::set<std::string> identifiers) {
  // One products request runs at a time. The new one replaces the member, and the response handler
  // compares addresses to discard an answer from the old one.
  if (productsRequest_) productsRequest_->cancel();
  productsRequest_ = host::storekit::ProductsRequest::create(std::move(identifiers));
  productsRequest_->setDelegate(this);
  productsRequest_->start();
}

// Asks for the badge identifiers in transaction state 2, otherwise for the paid products of the
// catalogue. Collecting them in a set removes duplicates.
void MTXTransObserver::requestProductData() {
  // Cleared so that the answer is handled as a catalogue or badge answer and does not start a
  // payment.
  m_RequestingProductForPurchase = false;
  std::set<std::string> identifiers;
  if (m_TransState == 2) {
    for (const auto& id : GetBadgeCheckIdentifiers()) identifiers.insert(id);
  } else {
    for (const auto& key : GetProductOrder()) {
      // The keys of the product order must be numeric text, since std::stoi throws on anything
      // else.
      const MTXProduct* p = GetCachedProduct(std::stoi(key));
      // Free items are not sold through the platform, so it is not asked about them; the response
      // handler must therefore not drop them for being absent.
      if (!p || p->m_bFreeItem) continue;
      QRLNLog("Product Identifier: " + p->m_ProdIdentifier);
      identifiers.insert(p->m_ProdIdentifier);
    }
  }
  if (!identifiers.empty()) {
    QRLNLog("Requesting Products (" + std::to_string(identifiers.size()) + ") Information");
    startRequest(std::move(identifiers));
    return;
  }
  // Nothing to ask: the item list goes out at once; an empty badge check posts nothing.
  if (m_TransState != 2) BuildItemList(requestId);
}

// First half of a purchase: fetches the product afresh, and the answer hands it to purchaseItem.
// The flag set here routes that answer, ahead of any transaction state.
void MTXTransObserver::getProductForPurchase(const std::string& identifier) {
  m_RequestingProductForPurchase = true;
  startRequest({identifier});
  // A timer left from an earlier purchase would otherwise fire early and end this one.
  if (mTimeoutTimer) mTimeoutTimer->invalidate();
  mTimeoutTimer = host::RunLoop::main().scheduleTimer(
      host::Duration(static_cast<int64_t>(kPurchaseProductTimeout * 1e9)), false,
      [](host::Timer&) {
        // The callback captures no pointer and looks the observer up again, so a timer that
        // outlives the observer does nothing.
        if (MTXTransObserver::hasInstance()) MTXTransObserver::getInstance().prodRequestTimedOut();
      });
}

void MTXTransObserver::prodRequestTimedOut() {
  mTimeoutTimer.reset();
  // The purchase ends here: the product request is dropped, so an answer that comes
  // later queues no payment the player was told had failed.
  if (productsRequest_) productsRequest_->cancel();
  productsRequest_.reset();
  m_RequestingProductForPurchase = false;
  // The purchase is marked as over before the error is posted, so a listener that reacts to the
  // event finds the observer idle.
  m_PurchaseState = 0;
  QRLNLog("Product request timed out");
  returnError(kEventServerErr, -4444);
}

void MTXTransObserver::productsRequestDidReceiveResponse(host::storekit::ProductsRequest& request,
                                                         const host::storekit::ProductsResponse& response) {
  if (&request != productsRequest_.get()) return;  // an older request, replaced
  // This return comes before the request is taken and the timer stopped, so a purchase whose
  // answer is dropped here still ends through its timeout.
  if (HeldInBackground()) return;
  // Keeps the request alive until this handler returns while emptying the member. A request
  // started further down then does not cancel the one being answered, and a repeated answer fails
  // the address test above.
  auto keep = std::move(productsRequest_);
  if (mTimeoutTimer) {
    mTimeoutTimer->invalidate();
    mTimeoutTimer.reset();
  }
  QRLNLog("Received Products Information: nValid Products: " + std::to_string(response.products.size()) +
          " :: Invalid Products: " + std::to_string(response.invalidProductIdentifiers.size()));
  for (const auto& id : response.invalidProductIdentifiers) QRLNLog("Invalid Identifier: " + id);
  if (IsDebugEnabled()) {
    QRLNLog("Products Received:");
    for (const auto& p : response.products)
      QRLNLog("ProdId(" + p.productIdentifier + ") Price(" + PriceText(p.price) + ") Title(" + p.localizedTitle +
              ") Desc(" + p.localizedDescription + ")");
  }

  // Checked before the transaction state, because a purchase may start while that state still
  // holds a value from earlier work.
  if (m_RequestingProductForPurchase) {
    m_RequestingProductForPurchase = false;
    if (response.products.empty()) {
      QRLNLog("Product Not Found on iTunes Connect.");
      m_PurchaseState = 0;
      returnError(kEventPurchaseError, -4444);
      return;
    }
    // Only one identifier was asked for, so the first product is the one being bought.
    purchaseItem(response.products.front());
    return;
  }

  if (m_TransState == 2) {
    if (GetBadgeCheckIdentifiers().empty() && !GetStoreIdentifiers()) return;
    std::vector<std::string> identifiers;
    for (const auto& p : response.products) identifiers.push_back(p.productIdentifier);
    // Identifiers that were not checked with the platform are added to the ones it confirmed, so
    // both kinds count as store identifiers.
    for (auto& id : TakeUncheckedBadgeIdentifiers()) identifiers.push_back(std::move(id));
    // Taken before the list is moved away. The event's number is capped while the full list is
    // stored: 14 identifiers are all kept, but the event says "10".
    const int count = std::min(static_cast<int>(identifiers.size()), 10);
    SetStoreIdentifiers(std::move(identifiers));
    PostEvent(kEventBadgesDone, requestId, std::to_string(count));
    FreeRequestId(requestId);
    return;
  }

  // Catalogue prices: the platform's localized texts and prices; paid products it does
  // not know are never offered.
  const std::vector<std::string> order = GetProductOrder();
  // Runs over a local copy of the order, so dropping a product inside the loop cannot disturb the
  // iteration.
  for (const auto& key : order) {
    const int sellId = std::stoi(key);
    MTXProduct* product = GetMutableCachedProduct(sellId);
    if (!product) continue;
    auto it = std::find_if(response.products.begin(), response.products.end(),
                           [&](const host::storekit::Product& p) { return p.productIdentifier == product->m_ProdIdentifier; });
    if (it != response.products.end()) {
      product->m_Title = it->localizedTitle;
      product->m_Desc = it->localizedDescription;
      product->m_dItemPrice = it->price;
      product->m_CurrencySymbol = it->currencySymbol;
      product->m_LocalCurrency = it->currencyCode;
    } else if (!product->m_bFreeItem) {
      DropUnknownProduct(sellId);
    }
  }
  // Milliseconds to seconds; the floating divisor keeps the fraction, so 1500 becomes 1.5.
  if (CoreUserInfo* info = GetCoreUserInfo()) info->m_ItemsLastUpdatedTime = host::nowWallMs() / 1000.0;
  // Built only after the texts and prices are in place and unknown products are gone, since the
  // list is made from the cached products.
  BuildItemList(requestId);
  // A catalogue may now list products of transactions held for it.
  if (!m_UnfinishedTransactions.empty() && !IsAppInBackground()) processUnfinishedTransactions();
}

// Second half of a purchase. It either ends at once with -3333 or queues the payment, whose
// outcome arrives later in updatedTransactions; requestId stays in use until then.
void MTXTransObserver::purchaseItem(const host::storekit::Product& product) {
  if (m_PurchaseState == 2) {
    m_PurchaseState = 0;
    returnError(kEventPurchaseError, -3333);
    return;
  }
  if (!PaymentQueue::canMakePayments()) {
    // A payment the queue would drop must not leave the purchase waiting for ever.
    m_PurchaseState = 0;
    returnError(kEventPurchaseError, -3333);
    return;
  }
  PostEvent(kEventPurchaseBegin, requestId, nullptr);
  // Set before the payment is queued, so a callback made during addPayment already sees the new
  // state.
  m_TransState = 4;
  QRLNLog("Purchase Item: " + product.productIdentifier);
  PaymentQueue::defaultQueue().addPayment({product.productIdentifier, 1});
}

// ---------------------------------------------------------------------------------------
// Transactions.

MTXProduct* MTXTransObserver::listedProduct(const TransactionRef& transaction, int* sellIdOut) const {
  // Returns null in two cases: the identifier has no sell id, and sellIdOut is left untouched, or
  // the id is known but the product is not cached, and sellIdOut is still written. Callers must
  // test the returned pointer, not the id.
  const auto sellId = SellIdForProductIdentifier(transaction->payment.productIdentifier);
  if (!sellId) return nullptr;
  if (sellIdOut) *sellIdOut = *sellId;
  return GetMutableCachedProduct(*sellId);
}

// Keeps a transaction for processUnfinishedTransactions. The queue may deliver the same one again
// as a different object, so the identifiers are compared as well as the pointers.
void MTXTransObserver::hold(const TransactionRef& transaction) {
  for (const auto& t : m_UnfinishedTransactions)
    if (t == transaction || t->transactionIdentifier == transaction->transactionIdentifier) return;
  m_UnfinishedTransactions.push_back(transaction);
}

void MTXTransObserver::finish(const TransactionRef& transaction) {
  // Copied first, because it is needed after the queue has dealt with the transaction.
  const std::string id = transaction->transactionIdentifier;
  PaymentQueue::defaultQueue().finishTransaction(transaction);
  // Finished for good, the platform never hands it over again: the archive forgets it
  // with its next write. One the queue still holds keeps its written grant.
  const auto left = PaymentQueue::defaultQueue().transactions();
  if (std::none_of(left.begin(), left.end(),
                   [&](const TransactionRef& t) { return t->transactionIdentifier == id; }))
    ForgetGrantedTransaction(id);
}

// Entry point for the queue's updates and for held transactions being retried, so each branch must
// tolerate seeing a transaction more than once.
void MTXTransObserver::updatedTransactions(PaymentQueue&, const std::vector<TransactionRef>& transactions) {
  for (const auto& t : transactions) {
    QRLNLog("Transaction State: " + std::to_string(t->transactionState) +
            " -- Trans: " + t->payment.productIdentifier);
    switch (t->transactionState) {
      case host::storekit::kTransactionPurchasing:
        QRLNLog("Purchasing ... ");
        break;
      case host::storekit::kTransactionPurchased: {
        QRLNLog("Purchased ... ");
        // Comes before the catalogue lookup: an already saved grant needs only the finish, even
        // when the product is no longer listed.
        if (IsTransactionGranted(t->transactionIdentifier)) {
          // Granted and written by an earlier run that ended before the finish.
          QRLNLog("Transaction " + t->transactionIdentifier + " already granted; finishing it");
          finish(t);
          break;
        }
        int sellId = 0;
        if (!listedProduct(t, &sellId)) {
          // Paid for something no catalogue lists (yet): nothing is granted and the
          // transaction stays in the queue until a catalogue lists it.
          QRLNLog("Product " + t->payment.productIdentifier + " not listed; transaction held");
          hold(t);
          break;
        }
        // The insert reports true only for an identifier not seen before. Posting before
        // completion lets the game hear of the payment even when the grant has to wait.
        QRLNLog("Notifying game immediately");
        // Once per transaction, also when its completion waited for the foreground.
        if (announced_.insert(t->transactionIdentifier).second)
          PostEvent(kEventPaymentDone, -1,
                    {{"itemSellId", std::to_string(sellId)}, {"transactionId", t->transactionIdentifier}});
        completeTransaction(t);
        break;
      }
      case host::storekit::kTransactionFailed:
        QRLNLog("Failed ... ");
        failedTransaction(t);
        break;
      case host::storekit::kTransactionRestored:
        QRLNLog("Restored ... ");
        restoreTransaction(t);
        break;
      case host::storekit::kTransactionDeferred:
        QRLNLog("Deferred ... ");
        deferredTransaction(t);
        break;
      default:
        break;
    }
  }
}

// Finishes the transaction only when the grant was saved. In the background, or when recording
// fails, it is held and stays unfinished in the queue, so the payment is not lost.
void MTXTransObserver::completeTransaction(const TransactionRef& transaction) {
  if (HeldInBackground()) {
    hold(transaction);
    return;
  }
  if (recordTransaction(transaction))
    finish(transaction);
  else
    hold(transaction);
}

// Returns true only once the grant is on storage, which is the caller's permission to finish.
// Before that point nothing is announced as bought, and a failed save is undone in memory.
bool MTXTransObserver::recordTransaction(const TransactionRef& transaction) {
  QRLNLog("Record Transaction");
  int sellId = 0;
  MTXProduct* product = listedProduct(transaction, &sellId);
  if (!product) return false;
  // True only when a purchase is running and this is its item. It decides whether the player's
  // request is answered and closed, or the event goes out separately.
  const bool ofPurchase = m_PurchaseState == 1 && GetCurrentItemSellId() == sellId;
  MTX_TransactionRecord record;
  record.mTransactionId = transaction->transactionIdentifier;
  record.mItemSellId = sellId;
  record.mLastRequestId = ofPurchase ? requestId : -1;
  record.mLastState = kTransactionRecordPurchased;

  // Grant, then write the grant; only a written grant lets the transaction finish.
  const bool wasGranted = product->m_bGranted;
  product->m_bGranted = true;
  // Marked before the save so that the product's grant and the transaction's identifier are
  // written together; a later run can then recognise the transaction and just finish it.
  MarkTransactionGranted(transaction->transactionIdentifier);
  if (!SaveProductsData()) {
    // Puts back the earlier value instead of false, because the player may have owned the item
    // before this transaction.
    product->m_bGranted = wasGranted;
    ForgetGrantedTransaction(transaction->transactionIdentifier);
    QRLNLog("Grant of " + transaction->transactionIdentifier + " could not be written; transaction kept");
    PostEvent(kEventGeneralErr, ofPurchase ? requestId : -1, "-8888");
    return false;
  }
  // Done after the save, so no purchase record exists for a grant that was rolled back.
  updateTransactionRecord(&record);
  if (ofPurchase || m_PurchaseState != 1) {
    // Another product's transaction (handed over again) leaves the purchase in progress alone.
    SetCurrentItemSellId(sellId);
    SetCurrentCurrencyCode(product->m_LocalCurrency);
  }
  AdTracking::sharedInstance().trackItemPurchased(GetCurrentCurrencyCode(), PriceText(product->m_dItemPrice));
  WexoTargetedCrossPromotion::getComponent().updateTag(0, "Y");
  const nlohmann::json data = {
      {"itemSellId", std::to_string(sellId)}, {"granted", "1"}, {"transactionId", *record.mTransactionId}};
  if (ofPurchase) {
    // Cleared before the event, so a listener may start the next purchase from it. The request id
    // is freed last, since the event still carries it.
    m_PurchaseState = 0;
    PostEvent(kEventPurchaseDone, requestId, data);
    FreeRequestId(requestId);
  } else if (StoreController()) {
    // Approved later ("ask to buy") or handed over again while the store is open: the
    // store shows the item bought and installs it, and tells the game as for its own.
    CoreController* controller = GetCoreController();
    const int id = controller ? controller->getNextRequestId() : -1;
    // The id must be mapped to the store's listener before the event is posted, and is freed only
    // afterwards. Without a controller the id stays -1 and both steps are skipped.
    if (id >= 0) MapRequestToListener(id, kStoreListenerId);
    PostEvent(kEventPurchaseDone, id, data);
    if (id >= 0) FreeRequestId(id);
  } else {
    PostEvent(kEventPurchaseDone, -1, data);
  }
  return true;
}

void MTXTransObserver::failedTransaction(const TransactionRef& transaction) {
  QRLNLog("failedTransaction: Error: " + transaction->errorText);
  // Finished whether or not anyone waits for it; a failed payment grants nothing, and leaving it
  // would keep it in the queue.
  finish(transaction);
  const int code = transaction->errorCode;
  QRLNLog("Purchase Error: " + ErrorName(code));
  const auto sellId = SellIdForProductIdentifier(transaction->payment.productIdentifier);
  if (m_PurchaseState != 1 || !sellId || *sellId != GetCurrentItemSellId()) {
    // The failure of an earlier run's payment: nobody waits for it.
    QRLNLog("Failed transaction " + transaction->transactionIdentifier + " of no running purchase");
    return;
  }
  m_PurchaseState = 0;
  // A cancelled or disallowed payment reports -3333, the same code purchaseItem uses when it
  // declines to pay; other failures report -4444.
  returnError(kEventPurchaseError,
              code == host::storekit::kErrorPaymentCancelled || code == host::storekit::kErrorPaymentNotAllowed
                  ? -3333
                  : -4444);
}

// The transaction is neither finished nor held here; it stays in the queue. With the purchase
// state back at 0, its later approval is recorded as one outside a running purchase.
void MTXTransObserver::deferredTransaction(const TransactionRef& transaction) {
  const auto sellId = SellIdForProductIdentifier(transaction->payment.productIdentifier);
  if (m_PurchaseState != 1 || !sellId || *sellId != GetCurrentItemSellId()) return;
  // The purchase waits for someone else's approval, maybe for days: it ends here for the
  // player, and the approved transaction is granted when the queue hands it over.
  m_PurchaseState = 0;
  returnError(kEventPurchaseError, kPurchaseAwaitingApproval);
}

// Handles one restored transaction. Successful items are only collected here; the event listing
// them is posted when the queue reports that the whole restore has finished.
void MTXTransObserver::restoreTransaction(const TransactionRef& transaction) {
  if (HeldInBackground()) return;
  const std::string& identifier = transaction->payment.productIdentifier;
  const auto sellId = SellIdForProductIdentifier(identifier);
  const std::string sellText = sellId ? std::to_string(*sellId) : std::string("(null)");
  // Also catches the rest of a restore that was stopped below: once the state is no longer 1, the
  // remaining transactions are finished without a grant.
  if (m_RestoreState != 1) {
    QRLNLog("Ignoring transaction restore request: " + identifier + ", sellID: " + sellText);
    finish(transaction);
    return;
  }
  QRLNLog("Restoring Transaction: " + identifier + ", sellID: " + sellText);
  MTXProduct* product = sellId ? GetMutableCachedProduct(*sellId) : nullptr;
  if (!product) {
    QRLNLog("Product " + sellText + " not found.  Unable to restore.");
    finish(transaction);
    return;
  }
  // A negative size counts as 0. Cast directly, -1 would become the largest 64-bit value and no
  // disk would have enough space.
  if (GetFreeDiskSpace() < static_cast<uint64_t>(std::max(product->m_iPackSize, 0))) {
    QRLNLog("Insufficient space - unable to restore: " + product->m_Title);
    // Set before the error is posted, so the transactions that follow take the ignoring branch and
    // the error is not repeated for each.
    m_RestoreState = 3;
    returnError(kEventRestoreError, -8888);
    finish(transaction);
    return;
  }
  MTX_TransactionRecord record;
  record.mTransactionId = transaction->transactionIdentifier;
  record.mItemSellId = *sellId;
  record.mLastRequestId = requestId;
  record.mLastState = kTransactionRecordRestored;
  updateTransactionRecord(&record);
  SetCurrentItemSellId(*sellId);
  SetCurrentCurrencyCode(product->m_LocalCurrency);
  const bool wasGranted = product->m_bGranted;
  product->m_bGranted = true;
  if (!SaveProductsData()) {
    // Left in the queue: the next start hands it over again.
    product->m_bGranted = wasGranted;
    return;
  }
  // Counted only after the save, so the total covers items whose grant was written.
  if (CoreController* controller = GetCoreController()) ++controller->iTotalRestoredItems;
  restoredItems_.push_back(
      {{"itemSellId", sellText}, {"granted", "1"}, {"transactionId", transaction->transactionIdentifier}});
  finish(transaction);
}

void MTXTransObserver::restoreCompletedTransactionsFinished(PaymentQueue&) {
  if (HeldInBackground()) return;
  CoreController* controller = GetCoreController();
  const int total = controller ? controller->iTotalRestoredItems : 0;
  QRLNLog("Restoring Finished - Total Restored Items: " + std::to_string(total));
  // The collected items are moved out and cleared before the abort test, so a stopped restore
  // leaves none behind for the next one.
  nlohmann::json items = nlohmann::json::array();
  for (auto& item : restoredItems_) items.push_back(std::move(item));
  restoredItems_.clear();
  if (restoreAborted()) {
    returnError(kEventRestoreError, -5555);
    return;
  }
  m_RestoreState = 0;
  // The total kept by the controller decides: at 0 an empty array is sent, whatever was collected.
  PostEvent(kEventRestoreDone, requestId, total == 0 ? nlohmann::json::array() : items);
  FreeRequestId(requestId);
}

// Drops the collected items, so no list is reported for a failed restore; grants already saved
// stay. A cancelled restore gives -5555, other errors -6666.
void MTXTransObserver::restoreCompletedTransactionsFailed(PaymentQueue&, int errorCode) {
  if (HeldInBackground()) return;
  QRLNLog("Restore Error: " + std::to_string(errorCode));
  QRLNLog("Restore Error: " + ErrorName(errorCode));
  restoredItems_.clear();
  m_RestoreState = 0;
  returnError(kEventRestoreError, errorCode == host::storekit::kErrorPaymentCancelled ? -5555 : -6666);
}

// Posts the failure for the current item, then frees the request, in that order because the event
// uses the id. It changes no state, so callers reset theirs first.
void MTXTransObserver::returnError(int event, int code) {
  PostEvent(event, requestId,
            {{"itemSellId", std::to_string(GetCurrentItemSellId())}, {"resultCode", std::to_string(code)}});
  FreeRequestId(requestId);
}

// Looks up without creating an entry and gives null when there is none. The pointer leads into the
// map, so a later update for the same item changes what it shows.
const MTX_TransactionRecord* MTXTransObserver::getTransactionRecord(int sellId) const {
  auto it = m_TransactionRecords.find(sellId);
  return it == m_TransactionRecords.end() ? nullptr : &it->second;
}

void MTXTransObserver::updateTransactionRecord(const MTX_TransactionRecord* record) {
  if (!record) return;
  // The time is set on a copy, leaving the caller's record as it was. One record is kept per sell
  // id, so a newer transaction replaces the older.
  MTX_TransactionRecord stamped = *record;
  stamped.mTimestamp = host::nowWallMs();
  m_TransactionRecords[stamped.mItemSellId] = stamped;
}

void MTXTransObserver::processUnfinishedTransactions() {
  // Empties the member before the loop. A transaction that still cannot be completed is held again
  // during the loop, and that must go into a fresh list, not the one being walked.
  auto held = std::exchange(m_UnfinishedTransactions, {});
  const auto unfinished = PaymentQueue::defaultQueue().transactions();
  for (const auto& t : held) {
    // Finished meanwhile (by another path): nothing to do.
    const bool queued = std::any_of(unfinished.begin(), unfinished.end(), [&](const TransactionRef& u) {
      return u->transactionIdentifier == t->transactionIdentifier;
    });
    if (!queued) continue;
    // Goes through the normal update path, so the granted check, the catalogue lookup and the hold
    // apply again. With two held and only one now listed, that one is granted and the other is
    // held again.
    updatedTransactions(PaymentQueue::defaultQueue(), {t});
  }
}
