#include <gtest/gtest.h>

#include <filesystem>

#include "App/ChainedRequests/CRAppStart.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "App/OnlineLifecycle.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "StoreUI/MTXTransObserver.h"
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
  EXPECT_TRUE(c.requestsQ.empty());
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
  EXPECT_TRUE(ShutdownSDK());
}

}  // namespace
