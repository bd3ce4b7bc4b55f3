#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "App/ChainedRequests/CRAppStart.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/MTX_Module.h"
#include "App/OnlineLifecycle.h"
#include "App/ReplyHandler.h"
#include "App/StoreCatalogue.h"
#include "RecordingOverlayRoot.h"
#include "OnlineTestSupport.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/MTXStoreMain.h"
#include "StoreUI/MTXTransObserver.h"
#include "StoreUI/VXGController.h"
#include "host/foundation/KeyedArchive.h"
#include "host/uikit/AlertView.h"
#include "online/social/AuthTokenRenewer.h"
#include "online/social/IdentityModule.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

class Lifecycle : public OnlineCoreTest {
 protected:
  bool refreshQueued() {
    return ChainedRequestManager::hasInstance() && CRAppStart::getAppStartInstanceCount() > 0;
  }
};

TEST_F(Lifecycle, TheStoreObserverEntryStartsTheLayerAndAddsTheObserverOnce) {
  ASSERT_EQ(GetCoreController(), nullptr);
  AddStoreTransactionObserver();
  ASSERT_NE(GetCoreController(), nullptr);
  EXPECT_TRUE(refreshQueued());                     // the start queued its start-up refresh
  EXPECT_FALSE(IsStoreTransactionObserverAdded());  // no product list yet
  userInfo().m_QZUID = "U5";
  ParseProductList({{"resultCode", 0}, {"productData", {{{"sellId", 11}, {"free", true}}}}}, 3);
  AddStoreTransactionObserver();
  ASSERT_TRUE(IsStoreTransactionObserverAdded());
  MTXTransObserver* observer = &MTXTransObserver::getInstance();
  AddStoreTransactionObserver();
  EXPECT_EQ(&MTXTransObserver::getInstance(), observer);
}

TEST_F(Lifecycle, BackgroundCancelsSavesAndDropsTheWorkflowsThenResumeRestarts) {
  CoreController& c = startCore();
  c.mFreeSpace = 1u << 30;
  userInfo().m_iHWID = 5;
  SetCachedAnonymousUid("anon-1");
  std::vector<int> seen;
  RegisterGameListener([&](int e, int, const json&) { seen.push_back(e); });
  const int banner = c.getNextRequestId();
  c.addState(22, banner);
  PostDelayedEvent(22, c.getNextRequestId(), nullptr, true);  // a workflow still to report

  OnAppDidEnterBackground();
  // The banner is cancelled; what the session's end queues after the cancel waits for
  // the return.
  for (const auto& r : c.requestsQ) EXPECT_NE(RecordInt(r, "requestId"), banner);
  EXPECT_FALSE(ChainedRequestManager::hasInstance());
  EXPECT_TRUE(IsAppInBackground());
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/mtxprods"));
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/anonymousId"));
  advanceMs(500);
  EXPECT_TRUE(seen.empty());  // the dropped workflow never answers

  // Back within 300 s of the last director reply, with a hardware id: no refresh.
  SetLastDirectorReplyTime(clock().wallMs());
  advanceMs(299000);
  OnAppResume();
  EXPECT_FALSE(IsAppInBackground());
  EXPECT_FALSE(refreshQueued());
  advanceMs(1000);
  OnAppResume();
  EXPECT_TRUE(refreshQueued());

  // Without a hardware id the refresh runs again, unless a director request is queued.
  ChainedRequestManager::destroyInstance();
  SetLastDirectorReplyTime(clock().wallMs());
  userInfo().m_iHWID = 0;
  c.addState(8, c.getNextRequestId());
  OnAppResume();
  EXPECT_FALSE(refreshQueued());
  c.requestsQ.clear();
  OnAppResume();
  EXPECT_TRUE(refreshQueued());
}

TEST_F(Lifecycle, ResigningActiveLiftsTheFailureWindows) {
  CoreController& c = startCore();
  userInfo().m_iHWID = -1;
  SetDirectorLookupFailed(true);
  SetLastDirectorRequestTime(clock().wallMs());
  std::vector<int> seen;
  RegisterGameListener([&](int e, int, const json&) { seen.push_back(e); });
  c.addState(22, c.getNextRequestId());
  advanceMs(200);
  EXPECT_EQ(seen, (std::vector<int>{Event_ServerUnavailable}));
  OnAppWillResignActive();
  c.addState(22, c.getNextRequestId());  // asks the director first again
  EXPECT_EQ(c.requestsQ.size(), 2u);
  EXPECT_TRUE(c.isHWIDReqInQ());

  // A failed user-id look-up refuses gated calls for a minute, until the interruption.
  c.requestsQ.clear();
  seen.clear();
  userInfo().m_iHWID = 77;  // the director answered: its failures no longer turn events into 57
  SetUserIdLookupFailed(true);
  GetUID(c.getNextRequestId(), 22);
  advanceMs(200);
  EXPECT_EQ(seen, (std::vector<int>{Event_ServerError}));
  EXPECT_TRUE(c.requestsQ.empty());
  OnAppWillResignActive();
  seen.clear();
  GetUID(c.getNextRequestId(), 22);
  EXPECT_TRUE(c.isUIDReqInQ()) << "the user id is asked again";
  advanceMs(200);
  // No server answers here: the look-up itself fails, not the block.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Event_ServerError), 0) << "still blocked";
}

TEST_F(Lifecycle, CancellingEndsThePaymentObserversWaitAndKeepsTheFacebookLogin) {
  CoreController& c = startCore();
  MTXTransObserver& observer = MTXTransObserver::getInstance();
  observer.requestId = 40;
  observer.m_PurchaseState = 1;
  c.networkRequests["40"] = "40";
  CancelRequestById(40);
  EXPECT_EQ(observer.m_PurchaseState, 2);
  EXPECT_EQ(observer.m_RestoreState, 2);

  observer.m_RestoreState = 1;
  GetSocialInfo()->setFbLoginRequestId(41);
  c.networkRequests["41"] = "41";
  c.networkRequests["42"] = "42";
  CancelAllRequests();
  EXPECT_EQ(c.networkRequests, (std::map<std::string, std::string>{{"41", "41"}}));
  EXPECT_EQ(observer.m_RestoreState, 2);
}

TEST_F(Lifecycle, ShutdownEndsTheLayerForGood) {
  CoreController& c = startCore();
  c.addState(22, c.getNextRequestId());
  EXPECT_TRUE(ShutdownSDK());
  EXPECT_EQ(GetCoreController(), nullptr);
  EXPECT_FALSE(ChainedRequestManager::hasInstance());
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/mtxprods"));
  CheckMTXController();
  AddStoreTransactionObserver();
  OnAppResume();
  EXPECT_EQ(GetCoreController(), nullptr);
  // Calls that need the core are refused without one.
  EXPECT_EQ(QueueModuleRequest(static_cast<int>(kModuleIdFlag), 1, nlohmann::json::object(), -1), -1);
  EXPECT_EQ(QueueModuleRequest(static_cast<int>(kModuleIdFlag), 1, nlohmann::json::object(), 25), -1);
  EXPECT_EQ(ValidateDeviceId(std::nullopt, std::nullopt, std::string("D123")), -1);
  EXPECT_EQ(GetCoreController(), nullptr);
  EXPECT_TRUE(ShutdownSDK());
}

TEST_F(Lifecycle, TheOpenGalleryAndTheShowingOverlayFollowTheApplication) {
  CoreController& c = startCore();
  c.mFreeSpace = 1u << 30;
  userInfo().m_iHWID = 5;
  RecordingOverlayRoot overlay;
  SetKorvaUIMainViewController(&overlay);
  auto names = [] {
    std::vector<std::string> out;
    for (const auto& call : VXGCalls()) out.push_back(call.name);
    return out;
  };
  // Closed gallery, hidden overlay: only the background saves the gallery's page.
  ResetVXGForTesting();
  OnAppWillResignActive();
  OnAppDidBecomeActive();
  OnAppDidEnterBackground();
  OnAppResume();
  EXPECT_EQ(names(), (std::vector<std::string>{"VXGEnterBackground"}));
  EXPECT_TRUE(overlay.calls().empty());

  ResetVXGForTesting();
  SetGalleryOpen(true);
  VXGSetCachedPage("<p>3 games</p>");
  overlay.setShowing(false, true);
  OnAppWillResignActive();
  OnAppDidBecomeActive();
  OnAppDidEnterBackground();
  OnAppResume();
  EXPECT_EQ(names(),
            (std::vector<std::string>{"VXGPauseApp", "VXGShowWindow", "VXGEnterBackground", "VXGResumeApp"}));
  EXPECT_EQ(overlay.calls(), (std::vector<std::string>{"pause", "resume"}));
  const auto page = host::unarchiveFile((home / "Caches/cachedPage").string());
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->root, "<p>3 games</p>");
  SetKorvaUIMainViewController(nullptr);
  ResetVXGForTesting();
}

TEST_F(Lifecycle, ShutdownDropsTheShownListsBadgesAndReleasesWhatTheLayerHeld) {
  startCore();
  userInfo().m_QZUID = "U5";
  ParseProductList(
      {{"resultCode", 0},
       {"productData", {{{"sellId", 11}, {"categories", "3"}}, {{"sellId", 12}, {"categories", "4"}}}}},
      3);
  GetItemsInCategory(std::string("3"), false);
  ASSERT_EQ(GetItemListFilter(), "3");
  ASSERT_TRUE(GetCategoryItemLists().count("3"));
  RecordingOverlayRoot overlay;
  SetKorvaUIMainViewController(&overlay);
  ResetVXGForTesting();
  StartTrackingSession();
  IdentityModuleInit();
  ASSERT_NE(GetRegisteredModule(static_cast<int>(kModuleIdFlag)), nullptr);
  ASSERT_TRUE(ShutdownSDK());
  // The saved products keep every category list but the one of the list shown last.
  const auto saved = host::unarchiveFile((home / "Documents/mtxprods").string());
  ASSERT_TRUE(saved.has_value());
  const std::string text = saved->root.dump();
  EXPECT_EQ(text.find("\"3\":["), std::string::npos) << text;
  EXPECT_NE(text.find("\"4\":["), std::string::npos) << text;
  ASSERT_FALSE(VXGCalls().empty());
  EXPECT_EQ(VXGCalls().back().name, "VXGShutdown");
  EXPECT_EQ(GetCoreUserInfo(), nullptr);
  EXPECT_TRUE(GetCategoryItemLists().empty());
  EXPECT_FALSE(GetTrackingSessionId().has_value());
  EXPECT_EQ(GetKorvaUIMainViewController(), nullptr);
  EXPECT_EQ(GetRegisteredModule(static_cast<int>(kModuleIdFlag)), nullptr);
}

TEST_F(Lifecycle, BackgroundEndsTheSessionAndResumeTakesTheEndBackAndStartsANewOne) {
  CoreController& c = startCore();
  c.mFreeSpace = 1u << 30;
  userInfo().m_iHWID = 5;
  IdentityModuleInit();
  SetLastDirectorReplyTime(clock().wallMs());
  std::vector<int> gameEvents;
  RegisterGameListener([&](int e, int, const json&) { gameEvents.push_back(e); });
  const std::string before = StartTrackingSession();
  LogServer(30001, 0, nullptr, 0, nullptr, clock().wallMs());
  ResetLoggedServerEventsForTesting();
  UpdateLoginInProgressCount(true);
  AdTracking::sharedInstance();

  OnAppDidEnterBackground();
  std::vector<int> types;
  for (const auto& e : LoggedServerEvents()) types.push_back(e.type);
  // The feed count first, then the last event's type, then the session end.
  ASSERT_EQ(types, (std::vector<int>{80049, 20003, 20000}));
  EXPECT_EQ(LoggedServerEvents()[0].value1, "0");
  EXPECT_EQ(LoggedServerEvents()[1].value1, "80049");
  EXPECT_TRUE(userInfo().m_TrackingData.contains("20000-1-" + before));
  EXPECT_EQ(IsLoginInProgress(), 0);
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/adtrackingevents"));
  EXPECT_TRUE(std::filesystem::exists(home / "Caches/UseUdid"));
  EXPECT_TRUE(std::filesystem::exists(home / "Caches/UseMacAddress"));
  EXPECT_TRUE(std::filesystem::exists(home / "Caches/korvaCache"));

  ResetLoggedServerEventsForTesting();
  advanceMs(10000);
  OnAppResume();
  // The resume is reported to the advertising tracker, the automatic login starts.
  ASSERT_FALSE(AdTracking::sharedInstance().events().empty());
  EXPECT_EQ(AdTracking::sharedInstance().events().back().mType, 103);
  EXPECT_EQ(AdTracking::sharedInstance().events().back().mName, "Resume");
  EXPECT_EQ(gameEvents, std::vector<int>{Event_AutoLoginStarted});
  EXPECT_EQ(IsLoginInProgress(), 1);
  EXPECT_FALSE(refreshQueued());  // 10 s after the director's reply, with a hardware id
  // The session end is taken back and a new session starts with its own start event.
  EXPECT_FALSE(userInfo().m_TrackingData.contains("20000-1-" + before));
  ASSERT_TRUE(GetTrackingSessionId());
  EXPECT_NE(*GetTrackingSessionId(), before);
  types.clear();
  for (const auto& e : LoggedServerEvents()) types.push_back(e.type);
  EXPECT_EQ(types, std::vector<int>{10004});
  EXPECT_EQ(GetTrackingStepCounter(), 1);
  EXPECT_FALSE(IsAppInBackground());
}

TEST_F(Lifecycle, TheTokenRenewalWaitsForWhatIsLeftOfTheTokensLifeAndSignsInAgainOnceItHasExpired) {
  startCore();
  const struct {
    std::optional<int64_t> ageMs;
    bool autoLogin;
    double renewIn;
  } rows[] = {
      {1199000, false, 1},         {1000000, false, 140}, {1200000, true, 0},  {5000000, true, 0},
      {std::nullopt, false, 1140}, {1140500, false, 60},  {1139000, false, 1}, {0, false, 1140},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ageMs ? std::to_string(*row.ageMs) + " ms" : std::string("no token time"));
    const std::optional<int64_t> received =
        row.ageMs ? std::optional<int64_t>(clock().wallMs() - *row.ageMs) : std::nullopt;
    const AuthTokenRenewal plan = PlanAuthTokenRenewal(received);
    EXPECT_EQ(plan.autoLogin, row.autoLogin);
    if (!row.autoLogin) {
      EXPECT_DOUBLE_EQ(plan.renewInSeconds, row.renewIn);
    }
  }
  // A token stamped ahead of the clock renews at once instead of setting a negative timer.
  EXPECT_DOUBLE_EQ(PlanAuthTokenRenewal(clock().wallMs() + 3000000).renewInSeconds, 0.0);
}

TEST_F(Lifecycle, AMessageCutShortByResigningIsShownAgainOnBecomingActive) {
  startCore();
  userInfo().addMessage(
      MakeInAppMessage({{"messageId", 7}, {"title", "Title 7"}, {"message", "Body"}}, "en"));
  userInfo().showMessages();
  ASSERT_TRUE(InAppMessageAlert());
  OnAppWillResignActive();
  EXPECT_FALSE(host::uikit::AlertView::frontAlert() && host::uikit::AlertView::frontAlert()->isVisible());
  EXPECT_TRUE(IsInAppMessageInterrupted());
  ASSERT_EQ(userInfo().m_Messages.size(), 1u);
  OnAppDidBecomeActive();
  EXPECT_FALSE(IsInAppMessageInterrupted());
  ASSERT_TRUE(host::uikit::AlertView::frontAlert());
  EXPECT_EQ(host::uikit::AlertView::frontAlert()->title(), "Title 7");
  // Answered now, it goes.
  host::uikit::AlertView::frontAlert()->tapButton(0);
  EXPECT_TRUE(userInfo().m_Messages.empty());
  // Without an interruption, becoming active shows nothing.
  OnAppDidBecomeActive();
  EXPECT_FALSE(host::uikit::AlertView::frontAlert() && host::uikit::AlertView::frontAlert()->isVisible());
}

TEST_F(Lifecycle, BecomingActiveRestartsTheRenewalTimerFromWhatIsLeftOrSignsInAgain) {
  startCore();
  std::vector<int> seen;
  RegisterGameListener([&](int e, int, const json&) { seen.push_back(e); });
  IdentityModuleInit();
  // Signed out: nothing is planned.
  OnAppDidBecomeActive();
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  IdentityModuleSetLoggedIn(true, 42);
  IdentityModuleSetAuthToken(std::string("token"));
  AuthTokenRenewer::stopTimer();

  // 1000 s after the token: the renewal is due 140 s later, not at the default 1140 s.
  clock().advance(std::chrono::seconds(1000));
  OnAppDidBecomeActive();
  ASSERT_TRUE(AuthTokenRenewer::isTimerPending());
  advanceMs(139000);
  EXPECT_TRUE(AuthTokenRenewer::isTimerPending());
  advanceMs(2000);
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Event_AutoLoginStarted), 0);

  // Past the token's 1200 s: the automatic login starts instead of a timer.
  IdentityModuleSetAuthToken(std::string("token"));
  AuthTokenRenewer::stopTimer();
  clock().advance(std::chrono::seconds(1200));
  OnAppDidBecomeActive();
  EXPECT_FALSE(AuthTokenRenewer::isTimerPending());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Event_AutoLoginStarted), 1);
}

TEST_F(Lifecycle, TheHooksPassTheBackgroundAndForegroundToTheOpenStore) {
  startCore();
  ResetStoreForTesting();
  // The store's pause and resume hooks change nothing that can be seen; they must not
  // disturb an open store either.
  ASSERT_TRUE(ConnectToStore(std::nullopt, true, std::nullopt, 0));
  MTXStoreController* store = StoreController();
  store->m_bLoadStoreFirstTime = false;
  OnAppWillResignActive();
  OnAppDidBecomeActive();
  ASSERT_EQ(StoreController(), store);
  EXPECT_FALSE(store->m_bAppPaused);

  OnAppDidEnterBackground();
  ASSERT_EQ(StoreController(), store);
  EXPECT_TRUE(store->m_bAppPaused);
  OnAppResume();
  EXPECT_FALSE(store->m_bAppPaused);

  // A store still in its first load closes when the application goes to the background.
  store->m_bLoadStoreFirstTime = true;
  OnAppDidEnterBackground();
  EXPECT_EQ(StoreController(), nullptr);
  ResetStoreForTesting();
}

}  // namespace
