// The own and friend profile screens drawn from their view factories and composited by
// GL on both versions, each compared with its golden (ZIBS_UPDATE_GOLDEN=1 rewrites
// them): the own card, games (installed first, the more-games tile last), a banner and
// the document links; a friend's expanded card with remove, block and report. Avatars
// and game pictures come from the fake server through the picture cache.
#include <gtest/gtest.h>

#include "App/HandleLaunchURL.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "ProfileTestSupport.h"
#include "OverlayPictureSupport.h"
#include "fakeservices/OverlayRoutes.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "online/social/PictureImageCache.h"
#include "online/social/QZMTX_KORVAData.h"
#include "support/FakeServer.h"

namespace {

using overlaypicture::near;

class ProfilePictures : public korvatest::ProfileDataTest {
 protected:
  void SetUp() override {
    ProfileDataTest::SetUp();
    fakeservices::addOverlayAvatarRoutes(server, {"ann", "bob", "cy", "ivy", "kim"});
    SetExternalURLCanOpen([](const std::string& link) { return link == "qz12://"; });
    root.loadViewIfNeeded();
    root.createSubViewControllers();
  }
  std::string picture(const std::string& name) const { return server.baseUrl() + "/avatars/" + name + ".png"; }
  GameInfo game(int sellId, const std::string& image) {
    GameInfo g;
    g.m_sellId = sellId;
    g.m_productId = sellId * 10;
    g.m_title = "Game " + std::to_string(sellId);
    g.m_imageUrl = picture(image);
    QZMTX_KORVAData::getInstance().updateGameInfo(g);
    return g;
  }
  SocialUser withAvatar(SocialUser user, const std::string& name) {
    user.avatar = std::make_shared<IdentityAvatar>();
    user.avatar->imageUrlMedium = picture(name);
    return user;
  }
  // The profile answered, every picture arrived, the table tall enough for every row.
  void show(KORVA_ProfileViewController& screen, const SocialUser& user, const std::vector<GameInfo>& games,
            const std::vector<std::string>& pictures) {
    profileArrives(user, games);
    Banner banner;
    banner.m_iBannerId = 3;
    banner.m_URL = "http://127.0.0.1/store/product/30";
    banner.m_ImgData = fakeservices::overlayAvatarPng("ivy");
    dm().handleDataLayerCallCompleted("DL_BANNER_RETRIEVED", nlohmann::json::array({banner.encode()}));
    auto ready = [&] {
      for (const auto& url : pictures) {
        const ImageCacheEntry* e = PictureImageCache::sharedPictureImageCache().entry(url);
        if (!e || !e->isImageReady()) return false;
      }
      return true;
    };
    ASSERT_TRUE(loop().runUntil(ready, std::chrono::seconds(30)));
    advanceMs(100);
    auto& table = *screen.mMainTableView;
    double rows = 0;
    for (int r = 0; r < screen.numberOfRowsInSection(table, 0); ++r) rows += screen.heightForRowAtIndexPath(table, {0, r});
    screen.view()->removeFromSuperview();
    screen.view()->setFrame({0, 0, 320, 51 + rows});
    table.setFrame({0, 51, 320, rows});
    table.reloadData();
    table.layoutIfNeeded();
    advanceMs(100);
    table.layoutIfNeeded();
  }

  testsupport::FakeServer server;
  KORVAUIMainViewController root;
};

TEST_F(ProfilePictures, TheOwnProfile) {
  self.username = "ann";
  self.gender = 0;
  self.email = "ann@example.test";
  self.mobileNumber = "555 0100";
  root.gotoScreen(KORVAUIMainViewController::kProfile, nullptr);
  auto& screen = *root.mProfileViewController;
  show(screen, withAvatar(self, "ann"), {game(11, "cy"), game(12, "kim"), game(13, "bob")},
       {picture("ann"), picture("cy"), picture("kim"), picture("bob")});
  ASSERT_EQ(screen.mGames->front().m_sellId, 12);  // the installed game first
  const host::gl::FrameImage shot = overlaypicture::drawAndCompare("overlay-profile-own", screen.view());
  ASSERT_FALSE(shot.empty());
  // The avatar shows the server's picture, not the default one.
  EXPECT_TRUE(near(shot.pixel(20, 51 + 16), fakeservices::overlayAvatarColour("ann"), 40));
}

TEST_F(ProfilePictures, AFriendsExpandedCardWithRemoveBlockAndReport) {
  SocialUser bob;
  bob.username = "bob";
  bob.velmarId = "1009";
  bob.qzmobileUserId = "U9";
  bob.is_friend = 2;
  bob.gender = 1;
  bob.email = "bob@example.test";
  bob.lastLogin = double(host::nowWallMs() / 1000 - 3 * 86400);
  bob = withAvatar(bob, "bob");
  root.goToFriendProfile(bob);
  auto& screen = *root.mProfileFriendViewController;
  screen.switchLayout();
  show(screen, bob, {game(12, "kim")}, {picture("bob"), picture("kim")});
  auto card = std::dynamic_pointer_cast<KORVA_ProfileFriendInfoExpandedCell>(
      screen.mMainTableView->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->mRemoveBtn->isHidden());
  const host::gl::FrameImage shot = overlaypicture::drawAndCompare("overlay-profile-friend", screen.view());
  ASSERT_FALSE(shot.empty());
  EXPECT_TRUE(near(shot.pixel(20, 51 + 16), fakeservices::overlayAvatarColour("bob"), 40));
}

}  // namespace
