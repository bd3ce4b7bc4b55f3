// The profile settings screen drawn from its view factories and composited by GL on both
// versions against goldens: the password editor with both marks shown and both fields
// masked, and the avatar gallery of the fake server's six avatars with one chosen.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
#include "OverlayBundleTest.h"
#include "OverlayPictureSupport.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/SettingsRoutes.h"
#include "online/social/PictureImageCache.h"
#include "support/FakeServer.h"

namespace {

using overlaypicture::near;
using Screen = KORVA_ProfileSettingsViewController;

// Each test opens one row's editor through showEditing(), changes it, draws the whole view and
// then samples pixels. Sampling works because the layout puts view points and picture pixels on
// the same scale, with the table unscrolled.
class ProfileSettingsPictures : public korvatest::OverlayBundleTest {
 protected:
  void SetUp() override {
    OverlayBundleTest::SetUp();
    fakeservices::addSettingsRoutes(server);
    profile = std::make_shared<KORVA_MyProfile>();
    profile->first_name = "Ann";
    profile->last_name = "Lee";
    profile->email = "ann@example.com";
    profile->mobileNumber = "(555) 123-4567";
    profile->gender = 1;
    screen = std::make_shared<Screen>();
    screen->setMMyProfile(profile);
    screen->getView();
  }
  // The data manager and the picture cache are shared by the whole process, so a gallery or
  // picture left there would reach the next test. The screen is released before them and the base
  // fixture goes last.
  void TearDown() override {
    screen.reset();
    KORVA_DataManager::getSharedInstance().avatarGallery.reset();
    PictureImageCache::destroyInstance();
    OverlayBundleTest::TearDown();
  }
  // Shows the screen with a row edited, the table tall enough for every row.
  void showEditing(int row) {
    screen->viewWillAppear(false);
    screen->openingView();
    screen->editSetting({0, row});
    double height = 0;
    // Heights are summed after editSetting(), so the open editor's larger height is counted. The
    // loop covers rows 0 to 8; a tenth row would be missing from the sum and leave the table too
    // short.
    for (int r = 0; r < 9; ++r) height += screen->heightForRowAtIndexPath(*screen->mMainTableView, {0, r});
    screen->view()->setFrame({0, 0, 320, 50 + height});
    screen->mContentView->setFrame({0, 50, 320, height});
    screen->mMainTableView->setFrame({0, 0, 320, height});
    // A scrolled table would shift the rows in the picture while rectForRowAtIndexPath() stayed
    // the same, and rowTop() would point at the wrong pixels.
    screen->mMainTableView->setContentOffset({0, 0});
    screen->mMainTableView->reloadData();
    screen->mMainTableView->layoutIfNeeded();
  }
  // The row's rectangle is in table coordinates, and showEditing() puts the table 50 points down
  // the view: a row at y 100 is drawn at 150. The two 50s must change together.
  double rowTop(int row) { return 50 + screen->mMainTableView->rectForRowAtIndexPath({0, row}).y; }

  testsupport::FakeServer server;
  std::shared_ptr<KORVA_MyProfile> profile;
  std::shared_ptr<Screen> screen;
};

TEST_F(ProfileSettingsPictures, ThePasswordEditorShowsBothMarksAndMasksBothFields) {
  showEditing(Screen::kPassword);
  auto editor = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingPasswordCell>(screen->editingCell());
  ASSERT_TRUE(editor);
  // The texts have eight characters each and differ only in the last, so the password passes its
  // own check while the confirmation fails to match it. Both are set before either check runs.
  editor->mPasswordTxtFieldView->setText("secret12");
  editor->mConfirmPasswordTxtFieldView->setText("secret13");
  editor->checkPasswordValidity();
  editor->checkConfirmValidity();
  const auto picture = overlaypicture::drawAndCompare("overlay-settings-password", screen->view());
  ASSERT_FALSE(picture.empty());
  const double top = rowTop(Screen::kPassword);
  // The password's mark is the green tick, the confirmation's the red cross.
  const host::uikit::Rect good = editor->mPasswordValidImgView->frame();
  const host::uikit::Rect bad = editor->mConfirmationPasswordValidImgView->frame();
  // An image view's frame is relative to its cell, so the row's top is added to y only. The small
  // offsets pick a point on the drawn mark itself.
  const uint32_t goodPixel = picture.pixel(int(good.x + 16), int(top + good.y + 15));
  const uint32_t badPixel = picture.pixel(int(bad.x + 11), int(top + bad.y + 4));
  EXPECT_TRUE(near(goodPixel, 0x2E9E4F, 30)) << std::hex << goodPixel << " at " << std::dec << good.x << "," << top + good.y;
  EXPECT_TRUE(near(badPixel, 0xD23B2F, 30)) << std::hex << badPixel;
  // Neither field shows its text: the fields draw as many bullets as characters.
  for (const auto& field : {editor->mPasswordTxtFieldView, editor->mConfirmPasswordTxtFieldView}) {
    EXPECT_EQ(field->displayedText().find("secret"), std::string::npos);
    // The length is taken in UTF-16 units because a bullet is one unit there but several bytes in
    // the UTF-8 string.
    EXPECT_EQ(host::uikit::utf16Length(field->displayedText()), 8u);
  }
  EXPECT_FALSE(editor->mPasswordMatchingLblView->isHidden());
}

TEST_F(ProfileSettingsPictures, TheAvatarGalleryShowsSixTilesInTwoRowsWithOneChosen) {
  auto gallery = std::make_shared<IdentityAvatarGallery>();
  gallery->avatars.emplace();
  std::vector<std::string> urls;
  int id = 80;
  for (const std::string& name : fakeservices::settingsGalleryAvatarNames()) {
    IdentityAvatar a;
    // The increment comes first, so the six avatars get ids 81 to 86.
    a.avatarId = ++id;
    a.imageUrl = server.baseUrl() + "/avatars/" + name + ".png";
    urls.push_back(*a.imageUrl);
    gallery->avatars->push_back(a);
  }
  // The gallery has to be in place before showEditing() lays out the image row.
  KORVA_DataManager::getSharedInstance().avatarGallery = gallery;
  showEditing(Screen::kImage);
  auto editor = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingImageCell>(screen->editingCell());
  ASSERT_TRUE(editor);
  // Drawing before the pictures have loaded would compare tiles without their avatars.
  ASSERT_TRUE(picturesArrive(urls));
  std::vector<KORVA_AvatarView*> tiles;
  // The tiles are collected in subview order, which has to match the order of the names, as both
  // are read with the same index below. The raw pointers stay valid while the editor holds its
  // subviews.
  for (const auto& v : editor->contentView()->subviews())
    if (auto* t = dynamic_cast<KORVA_AvatarView*>(v.get())) tiles.push_back(t);
  ASSERT_EQ(tiles.size(), 6u);
  // Index 1 is the second avatar, so an icon that merely showed the first one would fail the last
  // check.
  tiles[1]->gameBtnAction();
  const auto picture = overlaypicture::drawAndCompare("overlay-settings-avatars", screen->view());
  ASSERT_FALSE(picture.empty());
  const double top = rowTop(Screen::kImage);
  EXPECT_EQ(screen->mMainTableView->rectForRowAtIndexPath({0, Screen::kImage}).height, 181);
  const auto names = fakeservices::settingsGalleryAvatarNames();
  for (size_t i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const host::uikit::Rect f = tiles[i]->frame();
    EXPECT_TRUE(near(picture.pixel(int(f.x + 12), int(top + f.y + 10)), fakeservices::overlayAvatarColour(names[i]), 30));
  }
  // The chosen avatar's picture is now the icon's.
  const host::uikit::Rect icon = editor->mIconImgView->frame();
  EXPECT_TRUE(near(picture.pixel(int(icon.x + 5), int(top + icon.y + 5)), fakeservices::overlayAvatarColour(names[1]), 30));
}

}  // namespace
