// The overlay's bars, cells, logo bubble and Gmail form drawn from their view factories and
// composited by GL on both versions; each picture is written into the test's build folder
// and compared with its golden (ZIBS_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_CatBarViewController.h"
#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_FRAFeedCell.h"
#include "KORVAUI/KORVA_FriendAddInviteCell.h"
#include "KORVAUI/KORVA_FriendSectionHeaderCell.h"
#include "KORVAUI/KORVA_FriendsNetworkSelectionTableView.h"
#include "KORVAUI/KORVA_GmailLoginViewController.h"
#include "KORVAUI/KORVA_LogoMessageViewController.h"
#include "KORVAUI/KORVA_NavBarViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_TwoBtnUserDescriptionCell.h"
#include "OverlayBundleTest.h"
#include "OverlayPictureSupport.h"
#include "host/foundation/Directories.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/TextField.h"
#include "online/social/PictureImageCache.h"
#include "support/TestSupport.h"

namespace {

using host::uikit::Point;
using host::uikit::Rect;
using overlaypicture::near;

class OverlayPictures : public korvatest::OverlayBundleTest {
 protected:
  void SetUp() override { OverlayBundleTest::SetUp(); }
  void TearDown() override {
    PictureImageCache::destroyInstance();
    OverlayBundleTest::TearDown();
  }
  static std::shared_ptr<host::uikit::View> board(double w, double h, uint32_t colour = 0xFFEEF1F4) {
    auto root = std::make_shared<host::uikit::View>(Rect{0, 0, w, h});
    root->setBackgroundColor(colour);
    return root;
  }
};

TEST_F(OverlayPictures, TheBarsMirrorAndTheCategoryBarShowsItsBadge) {
  auto root = board(320, 454);
  auto mirrored = std::make_shared<KORVA_NavBarViewController>();
  mirrored->getView()->setFrame({0, 0, 320, 44});
  mirrored->setTitle("Friends");
  mirrored->flipImage(true);
  auto plain = std::make_shared<KORVA_NavBarViewController>();
  plain->getView()->setFrame({0, 48, 320, 44});
  plain->setTitle("News");
  plain->flipImage(false);
  // The landscape bars stand at the side; the portrait bar is a strip across the foot.
  auto bar = std::make_shared<KORVA_CatBarViewController>("KORVA_LandscapeCatBar");
  bar->getView()->setFrame({0, 96, 64, 300});
  bar->selectCat(1);
  bar->setNewsBadgeCounter(5);
  auto right = std::make_shared<KORVA_CatBarViewController>("KORVA_LandscapeCatBar");
  right->getView()->setFrame({256, 96, 64, 300});
  right->selectCat(2);
  right->setNewsBadgeCounter(12);
  right->flipNavImage(true);
  auto strip = std::make_shared<KORVA_CatBarViewController>();
  const Rect stripFrame{0, 400, 320, strip->getView()->frame().height};
  strip->getView()->setFrame(stripFrame);
  strip->selectCat(2);
  strip->setNewsBadgeCounter(7);
  for (auto* c :
       {static_cast<KORVAUIViewController*>(mirrored.get()), static_cast<KORVAUIViewController*>(plain.get()),
        static_cast<KORVAUIViewController*>(bar.get()), static_cast<KORVAUIViewController*>(right.get()),
        static_cast<KORVAUIViewController*>(strip.get())})
    root->addSubview(c->getView());
  const auto picture = overlaypicture::drawAndCompare("overlay-bars", root);
  ASSERT_FALSE(picture.empty());
  // The bars' orange leading edge: right for the mirrored bar, left for the plain one; the
  // category bar's edge strip moves to the left when mirrored.
  EXPECT_TRUE(near(picture.pixel(317, 22), 0xF28C1E));
  EXPECT_FALSE(near(picture.pixel(2, 22), 0xF28C1E));
  EXPECT_TRUE(near(picture.pixel(2, 70), 0xF28C1E));
  EXPECT_TRUE(near(picture.pixel(62, 300), 0xF28C1E));
  EXPECT_TRUE(near(picture.pixel(257, 300), 0xF28C1E));
  // The news badge is orange while news is selected (its ring white, its middle orange).
  const Rect badge = bar->mNewsBadgeCounter->frame();
  EXPECT_TRUE(near(picture.pixel(int(badge.x + 4), int(96 + badge.y + 12)), 0xF28C1E));
  // The strip's orange edge runs along its top, towards the screens; its badge is red
  // while another category is selected.
  EXPECT_TRUE(near(picture.pixel(160, int(stripFrame.y) + 1), 0xF28C1E));
  EXPECT_FALSE(near(picture.pixel(2, int(stripFrame.y) + 30), 0xF28C1E));
  const Rect stripBadge = strip->mNewsBadgeCounter->frame();
  EXPECT_TRUE(near(picture.pixel(int(stripBadge.x + 4), int(stripFrame.y + stripBadge.y + 12)), 0xD7263D));
}

TEST_F(OverlayPictures, TheCellsInTheirStates) {
  auto root = board(320, 32 + 60 + 4 * 60 + 74, 0xFFFFFFFF);
  double y = 0;
  auto place = [&](const std::shared_ptr<host::uikit::View>& v) {
    Rect f = v->frame();
    f.y = y;
    v->setFrame(f);
    v->layoutSubviews();
    root->addSubview(v);
    y += f.height;
  };
  auto header = KORVA_TableViewCell::createCell<KORVA_FriendSectionHeaderCell>();
  header->setTitle("Friends playing");
  header->setCounterValue(3);
  header->setIsCollapsed(true);
  place(header);
  auto friendCell = KORVA_TableViewCell::createCell<KORVA_FriendCell>();
  friendCell->setName("Ann Moreau");
  // The friends screen gives the time after the last-login label.
  friendCell->setTime(KORVA_Text(KorvaText::KORVA_FRIENDS_LAST_LOGIN_STR) + " 2 hours ago");
  friendCell->setSelectable(true);
  place(friendCell);
  for (int state : {0, 1, 2, 3}) {
    auto cell = KORVA_TableViewCell::createCell<KORVA_FriendAddInviteCell>();
    auto user = std::make_shared<KORVA_SocialUserSearchResult>();
    user->mDisplayName = "Player " + std::to_string(state + 1);
    user->mFriendStatus = state;
    cell->setCellUser(user);
    place(cell);
  }
  auto challenge = KORVA_TableViewCell::createCell<KORVA_FriendChallengeAcceptCell>();
  challenge->mNameLblView->setText("Bob");
  challenge->mMessageLblView->setText("Bob challenges you!");
  place(challenge);
  const auto picture = overlaypicture::drawAndCompare("overlay-cells", root);
  ASSERT_FALSE(picture.empty());
  // The add and invite buttons are orange, the pending one grey, the friend's row has none.
  EXPECT_TRUE(near(picture.pixel(240, 92 + 22), 0xF28C1E));
  EXPECT_TRUE(near(picture.pixel(240, 152 + 22), 0xF28C1E));
  EXPECT_FALSE(near(picture.pixel(240, 212 + 22), 0xF28C1E));
  EXPECT_FALSE(near(picture.pixel(240, 272 + 22), 0xF28C1E));
}

TEST_F(OverlayPictures, TheLogoBubbleForEachPositionAndStyleWithItsTipOnTheAnchor) {
  const char* positions[] = {"topleft", "topright", "bottomright", "bottomleft", "custom"};
  const Point anchors[] = {{60, 40}, {260, 40}, {260, 200}, {60, 200}, {160, 200}};
  const double pad = 20;
  for (int style : {2, 1}) {
    for (int position = 0; position < 5; ++position) {
      auto root = board(320, 240);
      auto params = std::make_shared<KORVA_LogoMessageParams>();
      params->mTitle = "New friends";
      params->mMessage = "Two of your friends play now.";
      params->mButtonTitle = "Show";
      params->mImage = host::cg::loadNamedImage("more_games.png");
      params->mArrowStyle = style;
      params->mParentView = root;
      auto bubble = KORVA_LogoMessageViewController::createLogoMessageViewController(params);
      bubble->placeLogoMessageAtAnchorPoint(anchors[position], pad, position, 1, true);
      bubble->layoutContentView();
      // The anchor: a small red mark.
      auto mark =
          std::make_shared<host::uikit::View>(Rect{anchors[position].x - 2, anchors[position].y - 2, 4, 4});
      mark->setBackgroundColor(0xFFFF0000);
      root->addSubview(mark);
      const std::string name = std::string("overlay-logo-message-") + positions[position] + "-" +
                               (style == 2 ? "portrait" : "landscape");
      const auto picture = overlaypicture::drawAndCompare(name, root);
      ASSERT_FALSE(picture.empty());
      // The arrow's tip is drawn one pad from the anchor along its axis: the bubble's edge
      // colour there, the board's colour half a pad back towards the anchor.
      const Rect b = bubble->mAnchorButton->bounds();
      const Point tip = bubble->mAnchorButton->convertToWindow({b.width / 2, b.height / 2});
      const Point back{anchors[position].x + (tip.x - anchors[position].x) / 2,
                       anchors[position].y + (tip.y - anchors[position].y) / 2};
      const Point in{anchors[position].x + (tip.x - anchors[position].x) * 1.3,
                     anchors[position].y + (tip.y - anchors[position].y) * 1.3};
      EXPECT_TRUE(near(picture.pixel(int(back.x), int(back.y)), 0xEEF1F4)) << name;
      EXPECT_FALSE(near(picture.pixel(int(in.x), int(in.y)), 0xEEF1F4)) << name;
      EXPECT_TRUE(near(picture.pixel(int(anchors[position].x), int(anchors[position].y)), 0xFF0000)) << name;
    }
  }
}

TEST_F(OverlayPictures, TheGmailFormDrawsThePasswordMasked) {
  auto root = board(320, 320, 0xFF3A4655);
  auto form = std::make_shared<KORVA_GmailLoginViewController>();
  root->addSubview(form->getView());
  form->mUsernameTxfView->setText("anna");
  form->mPasswordTxfView->setText("WWWWWW");
  const auto picture = overlaypicture::drawAndCompare("overlay-gmail-form", root);
  ASSERT_FALSE(picture.empty());
  // The masked password is a row of small dots: far less ink than six wide letters.
  const Rect field = form->mPasswordTxfView->frame(), frame = form->getView()->frame();
  auto ink = [&](const Rect& r) {
    int dark = 0;
    for (int y = int(frame.y + r.y + 4); y < int(frame.y + r.y + r.height - 4); ++y)
      for (int x = int(frame.x + r.x + 6); x < int(frame.x + r.x + 80); ++x)
        if (overlaypicture::red(picture.pixel(x, y)) < 110) ++dark;
    return dark;
  };
  auto plainRoot = board(320, 320, 0xFF3A4655);
  auto plainForm = std::make_shared<KORVA_GmailLoginViewController>();
  plainRoot->addSubview(plainForm->getView());
  plainForm->mPasswordTxfView->secureTextEntry = false;
  plainForm->mPasswordTxfView->setText("WWWWWW");
  const auto unmasked = overlaypicture::onGL(2, plainRoot);
  ASSERT_FALSE(unmasked.empty());
  int plainInk = 0;
  for (int y = int(frame.y + field.y + 4); y < int(frame.y + field.y + field.height - 4); ++y)
    for (int x = int(frame.x + field.x + 6); x < int(frame.x + field.x + 80); ++x)
      if (overlaypicture::red(unmasked.pixel(x, y)) < 110) ++plainInk;
  EXPECT_GT(ink(field), 10);
  EXPECT_LT(ink(field) * 2, plainInk);
}

}  // namespace

namespace {

TEST_F(OverlayPictures, TheNetworkChoicesWithTheNoticeRow) {
  auto selection = std::make_shared<KORVA_FriendsNetworkSelectionTableView>();
  selection->getView();
  selection->initialize();
  selection->customTextColor = 0xFFB3261E;
  selection->showNoResultsFound(true);
  advanceMs(600);
  auto root = board(320, 416, 0xFFFFFFFF);
  root->addSubview(selection->getView());
  selection->table().layoutIfNeeded();
  auto invite = std::dynamic_pointer_cast<KORVA_FriendsNetworkHalvexInviteCell>(
      selection->table().cellForRowAtIndexPath({0, 5}));
  ASSERT_TRUE(invite);
  invite->smsBtnPressed();  // an interaction: the notice would go; shown again for the picture
  selection->showNoResultsFound(true);
  advanceMs(600);
  selection->table().layoutIfNeeded();
  const auto picture = overlaypicture::drawAndCompare("overlay-friends-add", root);
  ASSERT_FALSE(picture.empty());
  // The notice row's warm background at the top, then the search row's orange go button.
  EXPECT_TRUE(near(picture.pixel(300, 5), 0xFFF4E0, 6));
  EXPECT_TRUE(near(picture.pixel(261, 40 + 56), 0xF28C1E));
}

}  // namespace

namespace {

TEST_F(OverlayPictures, TheFeedsFriendRowsAndBanner) {
  auto root = board(320, 70 * 3 + 60, 0xFFFFFFFF);
  auto feed = KORVA_TableViewCell::createCell<KORVA_FRAFeedCell>();
  feed->setUserName("Ann");
  feed->setMessage("wants to be your friend");
  feed->mDecorationLblView->setText("2 hours ago");
  feed->setMIsAppUser(1);
  auto lonely = KORVA_TableViewCell::createCell<KORVA_FRAFeedCell>();
  lonely->setUserName("Bob Longname-Fitzgerald");
  lonely->setMessage("joined the game");
  lonely->setMIsChallengeable(false);
  auto action = KORVA_TableViewCell::createCell<KORVA_FriendActionCell>();
  action->setUserName("Cleo");
  action->setMessage("last seen yesterday");
  auto banner = KORVA_TableViewCell::createCell<KORVA_FeedBannerCell>();
  banner->setImage(host::cg::loadNamedImage("nav_bar_bg.png"));
  double y = 0;
  for (const std::shared_ptr<host::uikit::View>& v :
       std::vector<std::shared_ptr<host::uikit::View>>{feed, lonely, action, banner}) {
    Rect f = v->frame();
    f.y = y;
    v->setFrame(f);
    root->addSubview(v);
    y += f.height;
  }
  const auto picture = overlaypicture::drawAndCompare("overlay-feed-cells", root);
  ASSERT_FALSE(picture.empty());
  // The first row's challenge button is orange; the second row has none there, its grey
  // profile button in the challenge button's place.
  EXPECT_TRUE(near(picture.pixel(14, 50), 0xF28C1E));
  EXPECT_FALSE(near(picture.pixel(14, 70 + 50), 0xF28C1E));
}

}  // namespace
