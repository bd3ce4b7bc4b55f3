// The set-up screen with its proposed name marked available, the recovery screen's sent
// view and the licence panel over the account screens, drawn in the overlay root and
// composited by GL on both versions, each compared with its golden (ZIBS_UPDATE_GOLDEN=1
// rewrites them).
#include <gtest/gtest.h>

#include "AccountSetupFixture.h"
#include "OverlayPictureSupport.h"
#include "online/account/RecoverPasswordViewController.h"
#include "online/account/SetupAccountViewController.h"

namespace {

using accounttest::AccountSetupScreens;
using overlaypicture::near;

class AccountSetupPictures : public AccountSetupScreens {
 protected:
  SetupAccountViewController* setup() {
    auto* screen = open<SetupAccountViewController>(
        kRegistrationScreenSetupAccount,
        {{"email", "sam@example.com"}, {"password", "Pw-0f-the-player"}, {"velmarId", "5150"}});
    EXPECT_TRUE(await([&] { return !screen->usernameMark().empty(); }));
    settle();
    return screen;
  }
  // The colour at a point of a view, in the picture of the root.
  uint32_t at(const host::gl::FrameImage& picture, const host::uikit::View& view, double x, double y) const {
    const host::uikit::Point p = view.convertToWindow({x, y}), origin = root->view()->convertToWindow({0, 0});
    return picture.pixel(int(p.x - origin.x), int(p.y - origin.y));
  }
  // The colour just above the category bar, where a screen laid out for a shorter phone
  // would leave the account area's own grey showing.
  uint32_t aboveCategoryBar(const host::gl::FrameImage& picture) const {
    return picture.pixel(160, int(root->mCatBar->view()->frame().y) - 3);
  }
};

constexpr uint32_t kScreenBackground = 0xF2F4F7, kPanelBackground = 0xF4F1EA;

TEST_F(AccountSetupPictures, SetupWithTheAvailableMark) {
  SetupAccountViewController* screen = setup();
  ASSERT_EQ(screen->usernameMark(), "confirm_verify.png");
  const auto picture = overlaypicture::drawAndCompare("account-setup", root->view());
  ASSERT_FALSE(picture.empty());
  // The mark is drawn beside the field: not the screen's background at its middle.
  EXPECT_FALSE(near(at(picture, *screen->m_imvUsernameOk, 12, 12), kScreenBackground));
  EXPECT_TRUE(near(aboveCategoryBar(picture), kScreenBackground, 1)) << std::hex << aboveCategoryBar(picture);
}

TEST_F(AccountSetupPictures, RecoverySentView) {
  auto* screen =
      open<RecoverPasswordViewController>(kRegistrationScreenRecoverPassword, {{"email", "sam@example.com"}});
  screen->actionRecoverPassword();
  ASSERT_TRUE(await([&] { return screen->view() == screen->m_ViewEmailSent; }));
  settle();
  const auto picture = overlaypicture::drawAndCompare("account-recover-sent", root->view());
  ASSERT_FALSE(picture.empty());
  EXPECT_TRUE(near(aboveCategoryBar(picture), kScreenBackground, 1)) << std::hex << aboveCategoryBar(picture);
}

TEST_F(AccountSetupPictures, TheLicencePanelOverTheAccountScreens) {
  SetupAccountViewController* screen = setup();
  screen->actionLicense();
  ASSERT_TRUE(await([&] { return screen->webViewController != nullptr; }));
  settle();
  const auto picture = overlaypicture::drawAndCompare("account-document", root->view());
  ASSERT_FALSE(picture.empty());
  // The panel covers the screen: its light background where the set-up form was.
  EXPECT_TRUE(near(at(picture, *screen->webViewController->view(), 300, 400), kPanelBackground));
  // It covers the whole height, the category bar too, as it does on a 480-point phone.
  EXPECT_TRUE(near(aboveCategoryBar(picture), kPanelBackground, 1)) << std::hex << aboveCategoryBar(picture);
  EXPECT_TRUE(near(picture.pixel(20, picture.height - 2), kPanelBackground, 1));
}

}  // namespace
