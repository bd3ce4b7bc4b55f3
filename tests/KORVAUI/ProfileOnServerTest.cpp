// The own profile screen against the loopback fake server on the real core: the profile
// batch, the owned games (installed first), the banner with its picture and a document
// shown in the viewer.
#include <gtest/gtest.h>

#include "App/HandleLaunchURL.h"
#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "fakeservices/CoreReplyRoutes.h"
#include "fakeservices/FriendRoutes.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/ProfileRoutes.h"
#include "online/account/HTMLDocumentViewController.h"

namespace {

class ProfileOnServer : public korvatest::DataManagerOnServerFixture {
 protected:
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    fakeservices::addOverlayRoutes(server, "1001");
    ASSERT_TRUE(fakeservices::AddCoreReplyRoutes(server, ZIBS_APP_REPLIES_DIR));
    fakeservices::addFriendRoutes(server);
    fakeservices::addProfileRoutes(server);
    startSignedIn({"user", "friends", "avatars", "drm", "m2u", "product", "torrik"});
    SetExternalURLCanOpen([](const std::string& link) { return link == "qz1003://" || link == "qz1005://"; });
    root.loadViewIfNeeded();
    root.createSubViewControllers();
  }
  void TearDown() override {
    SetExternalURLCanOpen({});
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
    DataManagerOnServerFixture::TearDown();
  }
  KORVAUIMainViewController root;
};

TEST_F(ProfileOnServer, TheOwnProfileShowsTheServersProfileGamesBannerAndDocument) {
  root.gotoScreen(KORVAUIMainViewController::kProfile, nullptr);
  auto& screen = *root.mProfileViewController;
  EXPECT_TRUE(screen.mMainTableView->isHidden());
  ASSERT_TRUE(await([&] { return screen.mProfileBanner.has_value(); }));
  EXPECT_FALSE(screen.mMainTableView->isHidden());
  ASSERT_TRUE(screen.mCurrentUser);
  ASSERT_TRUE(screen.mGames);
  std::vector<int> order;
  for (const GameInfo& g : *screen.mGames) order.push_back(g.m_sellId);
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), 1);  // the more-games tile
  EXPECT_EQ(order, (std::vector<int>{1003, 1005, 1001, 1002, 1004, 1}));
  EXPECT_EQ(screen.mProfileBanner->m_ImgData, fakeservices::profileBannerPng());
  EXPECT_EQ(screen.numberOfRowsInSection(*screen.mMainTableView, 0), 4);

  screen.showTermsOfUse();
  ASSERT_TRUE(await([&] { return screen.webViewController != nullptr; }));
  advanceMs(10);
  EXPECT_FALSE(screen.webViewController->m_wbvWebView->pageText().empty());
  EXPECT_FALSE(KORVA_PopupMessageManager::getSharedInstance().loadingMessage());
  EXPECT_NE(screen.webViewController->m_wbvWebView->pageText().find("Terms of service"), std::string::npos);
}

}  // namespace
