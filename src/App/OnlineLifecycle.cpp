#include "App/OnlineLifecycle.h"

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/StoreCatalogue.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXTransObserver.h"
#include "host/foundation/DateFormat.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

struct LifecycleValues {
  int64_t lastDirectorReplyTime = 0;
};

LifecycleValues& lifecycle() {
  static LifecycleValues v;
  return v;
}

// No 60 s failure block survives an interruption of the application.
void ForgetRequestTimes() {
  SetLastDirectorRequestTime(0);
  SetLastUidRequestTime(0);
  SetLastDeviceIdRequestTime(0);
}

}  // namespace

void SetLastDirectorReplyTime(int64_t wallMs) { lifecycle().lastDirectorReplyTime = wallMs; }
int64_t GetLastDirectorReplyTime() { return lifecycle().lastDirectorReplyTime; }

void AddStoreTransactionObserver() {
  CheckMTXController();
  if (IsOnlineLayerShutDown() || MTXTransObserver::hasInstance()) return;
  // The observer is needed only once a product list has been loaded.
  if (!HasProductCache()) return;
  MTXTransObserver::getInstance();
  QRLNLog("Store transaction observer added");
}

bool IsStoreTransactionObserverAdded() { return MTXTransObserver::hasInstance(); }

void OnAppWillResignActive() {
  if (IsOnlineLayerShutDown()) return;
  ForgetRequestTimes();
}

void OnAppDidBecomeActive() {}

void OnAppDidEnterBackground() {
  if (IsOnlineLayerShutDown() || !GetCoreController()) return;
  CancelAllRequests();
  QRLNLog("Saving No UDID switches");
  SaveUseUdidSwitch();
  SaveUseMacAddressSwitch();
  QRLNLog("Saving Products Data");
  SaveProductsData();
  SaveCachedAnonymousUid();
  QZMTX_KORVAData::getInstance().save();
  if (AdTracking::hasInstance()) AdTracking::sharedInstance().saveAdEvents();
  SetAppInBackground(true);
  // Every running workflow ends without an answer.
  ChainedRequestManager::destroyInstance();
  ForgetRequestTimes();
}

void OnAppResume() {
  if (IsOnlineLayerShutDown()) return;
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return;
  CoreUserInfo* info = GetCoreUserInfo();
  const int64_t lastReply = GetLastDirectorReplyTime();
  const bool stale =
      (info && info->m_iHWID < 1) || lastReply == 0 || !host::withinLastSeconds(lastReply, 300.0);
  if (stale && !controller->isHWIDReqInQ()) StartAppStart();
  controller->mFreeSpace = GetFreeDiskSpace();
  SetAppInBackground(false);
  if (MTXTransObserver::hasInstance()) MTXTransObserver::getInstance().processUnfinishedTransactions();
}

void ResetOnlineLifecycleForTesting() {
  lifecycle() = LifecycleValues();
  MTXTransObserver::destroyInstance();
}
