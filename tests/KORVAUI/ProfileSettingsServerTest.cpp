// The profile settings screen saving through the real core and identity module to the
// loopback fake server's settings routes: each answer, refusals included, reaches the
// screen, which keeps the saved profile unless the service took the value.
#include <gtest/gtest.h>

#include <filesystem>

#include "App/ServiceFunctions.h"
#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/SettingsRoutes.h"

namespace {

using Screen = KORVA_ProfileSettingsViewController;

// Each save here makes the whole trip: the test types into the row's editing cell, presses save,
// waits for the data manager's completion notice and compares the pop-up and the profile with the
// row's expectations. SetUp signs in against the fake server first, then gives the data manager a
// user and a known profile, and only then builds the screen on that same profile object. The cases
// share one screen and one profile, so a value the service accepts is still there in later cases.
class ProfileSettingsOnServer : public korvatest::DataManagerOnServerFixture {
 protected:
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    copyOverlayTextTables();
    fakeservices::addOverlayRoutes(server, "1001");
    fakeservices::addSettingsRoutes(server);
    startSignedIn({"user", "friends", "avatars"});
    KORVA_StringManager::getSharedInstance().setLanguage(0);
    KORVA_StringManager::resetLanguage();
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
    dm().setUser(GetCurrentSocialUserForUI());
    auto record = std::make_shared<IdentityUserProfile>();
    record->first_name = "Ann";
    record->last_name = "Lee";
    record->mobileNumber = "(555) 123-4567";
    dm().mMyProfile->setProfile(record);
    screen = std::make_shared<Screen>();
    screen->setMMyProfile(dm().mMyProfile);
    screen->getView();
    screen->viewWillAppear(false);
    screen->openingView();
  }
  void TearDown() override {
    screen.reset();
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
    DataManagerOnServerFixture::TearDown();
  }
  std::shared_ptr<Screen> screen;
};

TEST_F(ProfileSettingsOnServer, EachAnswerOfTheServiceReachesTheScreen) {
  // The order matters: the mobile number accepted in the third case is what the fourth and fifth
  // expect. The first name is 45 + 1 + 40 = 86 characters long.
  struct Case {
    const char* what;
    int row;
    std::string typed;
    int message;  // 0 none, -1 the generic error
    const char* first;
    const char* mobile;
  } cases[] = {
      {"a name the service finds too long", Screen::kRealName, std::string(45, 'B') + " " + std::string(40, 'C'),
       KorvaText::KORVA_ERROR_REAL_NAME_TOO_LONG, "Ann", "(555) 123-4567"},
      {"a mobile number refused with another code", Screen::kMobile, "5550001234", -1, "Ann", "(555) 123-4567"},
      {"a mobile number taken", Screen::kMobile, "5551112222", 0, "Ann", "(555) 111-2222"},
      {"a password refused", Screen::kPassword, fakeservices::kSettingsRefusedPassword,
       KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR, "Ann", "(555) 111-2222"},
      {"a name taken", Screen::kRealName, "Bea Lee", 0, "Bea", "(555) 111-2222"},
  };
  auto& popups = KORVA_PopupMessageManager::getSharedInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    popups.resetForTesting();
    // Forgets the notices of the case before; otherwise its DM_SAVE_SETTINGS_RETRIEVED would end
    // the wait below before this answer came.
    posted.clear();
    screen->editSetting({0, c.row});
    screen->mMainTableView->layoutIfNeeded();
    auto editor = screen->editingCell();
    ASSERT_TRUE(editor);
    // The password row has two fields, and both get the same text so that the refusal comes from
    // the service and not from a mismatch. Setting text from code is followed by the validity
    // check by hand.
    if (auto password = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingPasswordCell>(editor)) {
      password->mPasswordTxtFieldView->setText(c.typed);
      password->mConfirmPasswordTxtFieldView->setText(c.typed);
      password->checkPasswordValidity();
    } else {
      std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingTextCell>(editor)->mTextFieldView->setText(c.typed);
    }
    editor->saveBtnPressed();
    // The loading message must be up as soon as save returns, before the answer, and gone once the
    // notice is posted.
    ASSERT_TRUE(popups.loadingMessage().has_value());
    ASSERT_TRUE(await([&] { return count("DM_SAVE_SETTINGS_RETRIEVED") > 0; }));
    EXPECT_FALSE(popups.loadingMessage().has_value());
    const auto* shown = popups.shownErrorPopup();
    if (c.message == 0) {
      EXPECT_EQ(shown, nullptr);
    } else {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->priority, 1);
      EXPECT_EQ(*shown->message,
                KORVA_Text(c.message == -1 ? KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR : c.message));
    }
    EXPECT_EQ(dm().mMyProfile->first_name, c.first);
    EXPECT_EQ(dm().mMyProfile->mobileNumber, c.mobile);
    EXPECT_FALSE(dm().mMyProfile->mPassword.has_value());
    EXPECT_FALSE(screen->mCurrentEditingRow);
  }
  // Four of the five cases edit the name or the mobile number and one the password, so each save
  // sent exactly one request, refused or not.
  EXPECT_EQ(server.requestCount("/user/api/core/changeUserProfile"), 4u);
  EXPECT_EQ(server.requestCount("/user/api/core/changeUserPassword"), 1u);
}

}  // namespace
