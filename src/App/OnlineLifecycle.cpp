#include "App/OnlineLifecycle.h"

#include <algorithm>
#include <cmath>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/StoreCatalogue.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/MTXTransObserver.h"
#include "StoreUI/VXGController.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "host/uikit/AlertView.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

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
  // The user-id block is measured from the failure; the interruption lifts it as well.
  SetUserIdLookupFailed(false);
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
  StorePauseApp();
  // The alert's handler sees the flag and keeps the message for the return.
  if (auto alert = InAppMessageAlert(); alert && alert->isVisible()) {
    SetInAppMessageInterrupted(true);
    alert->dismissWithClickedButtonIndex(0, false);
  }
  if (IsGalleryOpen()) VXGPauseApp();
  ForgetRequestTimes();
}

void OnAppDidBecomeActive() {
  if (IsOnlineLayerShutDown()) return;
  StoreResumeApp();
  if (Social_Info* social = GetSocialInfo(); social && social->mFacebookAgent)
    social->mFacebookAgent->extendAccessToken();
  // The alert is gone once dismissed; the flag alone says a message was cut short.
  if (IsInAppMessageInterrupted()) {
    SetInAppMessageInterrupted(false);
    if (CoreUserInfo* info = GetCoreUserInfo()) info->showMessages();
  }
  if (IsGalleryOpen()) VXGShowWindow();
  // The renewal timer does not run while the application is away: restart it from what
  // is left of the token's life, or sign in again once the token has expired.
  if (IdentityModuleIsInitialised() && IdentityModuleIsLoggedIn()) {
    const AuthTokenRenewal plan = PlanAuthTokenRenewal(IdentityModuleGetAuthTokenTime());
    if (plan.autoLogin)
      AutoLogin();
    else
      IdentityModuleResetRenewTimerWithInterval(plan.renewInSeconds);
  }
}

AuthTokenRenewal PlanAuthTokenRenewal(std::optional<int64_t> tokenWallMs) {
  constexpr double kLifetime = 1200.0;
  AuthTokenRenewal plan;
  const double elapsed = tokenWallMs ? host::secondsSince(*tokenWallMs) : 0.0;
  if (tokenWallMs && elapsed >= kLifetime) {
    plan.autoLogin = true;
    return plan;
  }
  double remaining = kLifetime - std::fabs(std::trunc(elapsed));
  if (remaining > 60.0) remaining -= 60.0;
  // A token stamped far ahead of the clock: renew now rather than set a negative timer.
  plan.renewInSeconds = std::max(0.0, remaining);
  return plan;
}

void OnAppDidEnterBackground() {
  if (IsOnlineLayerShutDown() || !GetCoreController()) return;
  const int64_t now = host::clock().wallMs();
  if (IdentityModuleIsInitialised())
    LogServer(80049, 8, std::to_string(QZMTX_KORVAData::getInstance().getNewsFeedsCountNewerThanLoginTime()), 0,
              nullptr, now);
  StoreEnterBackground();
  CancelAllRequests();
  QRLNLog("Saving No UDID switches");
  SaveUseUdidSwitch();
  SaveUseMacAddressSwitch();
  // The session ends here; a return to the foreground takes the end back and starts a
  // new session.
  if (CoreUserInfo* info = GetCoreUserInfo();
      info && info->m_EventsCounter.is_object() && info->m_TrackingData.is_object()) {
    info->m_EventsCounter["20000"] = "0";
    LogServer(20003, 15, std::to_string(GetLastTrackingEventType()), 0, nullptr, now);
    LogServer(20000, 0, nullptr, 0, nullptr, now);
  }
  QRLNLog("Saving Products Data");
  SaveProductsData();
  SaveCachedAnonymousUid();
  VXGEnterBackground();
  QZMTX_KORVAData::getInstance().save();
  if (KORVAUIMainViewController* overlay = GetKorvaUIMainViewController();
      overlay && overlay->isKORVAUIShowing())
    overlay->pause();
  ResetLoginInProgressCount();
  if (AdTracking::hasInstance()) AdTracking::sharedInstance().saveAdEvents();
  SetAppInBackground(true);
  // Every running workflow ends without an answer.
  ChainedRequestManager::destroyInstance();
  ForgetRequestTimes();
}

void OnAppResume() {
  if (IsOnlineLayerShutDown()) return;
  AdTracking::sharedInstance().trackAppResume("Resume");
  StoreEnterForeground();
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return;
  CoreUserInfo* info = GetCoreUserInfo();
  const int64_t lastReply = GetLastDirectorReplyTime();
  const bool stale =
      (info && info->m_iHWID < 1) || lastReply == 0 || !host::withinLastSeconds(lastReply, 300.0);
  if (stale && !controller->isHWIDReqInQ()) StartAppStart();
  if (IdentityModuleIsInitialised()) {
    QRLNLog("Entering foreground, AutoLogin Korva.");
    AutoLogin();
  }
  if (KORVAUIMainViewController* overlay = GetKorvaUIMainViewController();
      overlay && overlay->isKORVAUIShowing())
    overlay->resume();
  if (info && info->m_EventsCounter.is_object() && info->m_TrackingData.is_object()) {
    // The session end recorded when going to the background: the session goes on.
    info->m_TrackingData.erase("20000-1-" + GetTrackingSessionId().value_or(""));
    SetTrackingStepCounter(GetTrackingStepCounter() - 1);
    info->m_EventsCounter["20000"] = "0";
  }
  QRLNLog("Old MTX Session Id: " + GetTrackingSessionId().value_or("(null)"));
  StartTrackingSession();
  SetTrackingStepCounter(0);
  QRLNLog("New MTX Session Id: " + GetTrackingSessionId().value_or("(null)"));
  LogServer(10004, 0, nullptr, 0, nullptr, host::clock().wallMs());
  if (IsGalleryOpen()) VXGResumeApp();
  controller->mFreeSpace = GetFreeDiskSpace();
  SetAppInBackground(false);
  if (MTXTransObserver::hasInstance()) MTXTransObserver::getInstance().processUnfinishedTransactions();
}

void ResetOnlineLifecycleForTesting() {
  lifecycle() = LifecycleValues();
  MTXTransObserver::destroyInstance();
}
