// The own profile screen against the loopback fake server on the real core: the profile
// batch, the owned games (installed first), the banner with its picture and a document
// shown in the viewer.
#include <gtest/gtest.h>

#include <map>

#include "App/HandleLaunchURL.h"
#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "fakeservices/CoreReplyRoutes.h"
#include "fakeservices/FriendRoutes.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/ProfileRoutes.h"
#include "fakeservices/SettingsRoutes.h"
#include "online/account/HTMLDocumentViewController.h"

namespace {

// Runs the profile and settings screens against a fake server, with requests and replies passing
// through the real data layer. The fixture registers the server's routes, signs a user in and
// builds the root controller, and each test then moves that root to the profile screen. Replies
// arrive asynchronously, so the tests wait on a screen's state or on an event count before they
// check anything. The second test goes on from the profile card to the settings editors and
// compares what is displayed with the request bodies the server recorded.
class ProfileOnServer : public korvatest::DataManagerOnServerFixture {
 protected:
  // The base fixture comes first because the routes are added to its server, and they are in place
  // before the sign-in that may call them. The screens are built last, once the text tables are
  // copied and the language is set.
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    copyOverlayTextTables();
    fakeservices::addOverlayRoutes(server, "1001");
    ASSERT_TRUE(fakeservices::AddCoreReplyRoutes(server, ZIBS_APP_REPLIES_DIR));
    fakeservices::addFriendRoutes(server);
    fakeservices::addProfileRoutes(server);
    fakeservices::addSettingsRoutes(server);
    startSignedIn({"user", "friends", "avatars", "drm", "m2u", "product", "torrik"});
    // Decides which games count as installed: links for 1003 and 1005 open, so those two lead the
    // expected order, ahead of 1001, 1002 and 1004.
    SetExternalURLCanOpen([](const std::string& link) { return link == "qz1003://" || link == "qz1005://"; });
    KORVA_StringManager::getSharedInstance().setLanguage(0);
    KORVA_StringManager::resetLanguage();
    root.loadViewIfNeeded();
    root.createSubViewControllers();
  }
  // The link check and the popup manager outlive the fixture, so both are reset here; otherwise
  // the next test would inherit them.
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
  // The table stays hidden until the profile batch is in. The banner serves as the sign of that,
  // and the user and games are then expected to be set too.
  ASSERT_TRUE(await([&] { return screen.mProfileBanner.has_value(); }));
  EXPECT_FALSE(screen.mMainTableView->isHidden());
  ASSERT_TRUE(screen.mCurrentUser);
  ASSERT_TRUE(screen.mGames);
  std::vector<int> order;
  for (const GameInfo& g : *screen.mGames) order.push_back(g.m_sellId);
  // Stops the test on an empty list, where back() would be undefined.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), 1);  // the more-games tile
  EXPECT_EQ(order, (std::vector<int>{1003, 1005, 1001, 1002, 1004, 1}));
  EXPECT_EQ(screen.mProfileBanner->m_ImgData, fakeservices::profileBannerPng());
  EXPECT_EQ(screen.numberOfRowsInSection(*screen.mMainTableView, 0), 4);

  screen.showTermsOfUse();
  ASSERT_TRUE(await([&] { return screen.webViewController != nullptr; }));
  // The wait ends as soon as the viewer exists, so the loop runs a little longer before the page
  // text is read.
  advanceMs(10);
  EXPECT_FALSE(screen.webViewController->m_wbvWebView->pageText().empty());
  EXPECT_FALSE(KORVA_PopupMessageManager::getSharedInstance().loadingMessage());
  EXPECT_NE(screen.webViewController->m_wbvWebView->pageText().find("Terms of service"), std::string::npos);
}

// The service's profile carries gender and mobile number: the card shows them, the
// settings screen opened from the card shows and edits them, and a save of one sends the
// other as the service gave it.
TEST_F(ProfileOnServer, TheServersGenderAndMobileReachTheCardAndTheSettingsAndEachSaveKeepsTheOther) {
  root.gotoScreen(KORVAUIMainViewController::kProfile, nullptr);
  auto& screen = *root.mProfileViewController;
  // The user is tested before its profile, which keeps the condition valid while no user is set.
  ASSERT_TRUE(await([&] { return screen.mCurrentUser && screen.mCurrentUser->profile(); }));
  EXPECT_EQ(screen.mCurrentUser->gender, 1);
  EXPECT_EQ(screen.mCurrentUser->mobileNumber, "555 0100");
  screen.mMainTableView->layoutIfNeeded();
  auto card = std::dynamic_pointer_cast<KORVA_ProfileInfoExpandedCell>(
      screen.mMainTableView->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(card);
  // Keyed by label, so the checks don't depend on row order; a missing label yields an empty
  // string and fails the comparison.
  std::map<std::string, std::string> entries;
  for (int i = 0; i < card->mNumEntries; ++i)
    entries[card->mEntries[i]->mCategoryLbl->text()] = card->mEntries[i]->mDataLbl->text();
  EXPECT_EQ(entries[KORVA_Text(KorvaText::KORVA_PROFILE_GENDER_STR)],
            KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR));
  EXPECT_EQ(entries[KORVA_Text(KorvaText::KORVA_PROFILE_MOBILE_STR)], "555 0100");
  EXPECT_EQ(entries[KORVA_Text(KorvaText::KORVA_PROFILE_REAL_NAME_STR)], "Ann Lee");

  card->editPressed();
  ASSERT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kSettings);
  auto& settings = *root.mProfileSettingsViewController;
  using Settings = KORVA_ProfileSettingsViewController;
  // Lays the table out on each call, since a save can change the cells, and returns a marker when
  // the row has no such cell.
  auto shown = [&](int row) {
    settings.mMainTableView->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditCell>(
        settings.mMainTableView->cellForRowAtIndexPath({0, row}));
    return cell ? cell->mValueLblView->text() : std::string("(no row)");
  };
  EXPECT_EQ(shown(Settings::kGender), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR));
  EXPECT_EQ(shown(Settings::kMobile), "555 0100");

  // Keeps the last matching request, so after two saves it gives the second body. With no match
  // the result is null, and value() on it would throw.
  auto lastChange = [&] {
    nlohmann::json body;
    for (const auto& r : server.requests())
      if (r.path == "/user/api/core/changeUserProfile") body = nlohmann::json::parse(r.body, nullptr, false);
    return body;
  };
  // The count is taken before the press, so the second save can't pass on the first one's event.
  auto saveAndAwait = [&](const std::shared_ptr<KORVA_ProfileSettingsEditingCell>& editor) {
    const size_t before = count("DM_SAVE_SETTINGS_RETRIEVED");
    editor->saveBtnPressed();
    return await([&] { return count("DM_SAVE_SETTINGS_RETRIEVED") > before; });
  };

  settings.editSetting({0, Settings::kGender});
  settings.mMainTableView->layoutIfNeeded();
  auto gender = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingGenderCell>(settings.editingCell());
  ASSERT_TRUE(gender);
  EXPECT_EQ(gender->getGender(), 1);
  gender->maleBtnPressed();
  ASSERT_TRUE(saveAndAwait(gender));
  nlohmann::json body = lastChange();
  EXPECT_EQ(body.value("gender", ""), "male");
  // The untouched number goes back exactly as the server gave it, without reformatting.
  EXPECT_EQ(body.value("mobileNumber", ""), "555 0100");
  EXPECT_EQ(body.value("firstName", ""), "Ann");
  EXPECT_EQ(shown(Settings::kGender), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_MALE_STR));

  settings.editSetting({0, Settings::kMobile});
  settings.mMainTableView->layoutIfNeeded();
  auto mobile = std::dynamic_pointer_cast<KORVA_ProfileSettingsEditingTextCell>(settings.editingCell());
  ASSERT_TRUE(mobile);
  EXPECT_EQ(mobile->getValue(), "555 0100");
  mobile->mTextFieldView->setText("5551112222");
  ASSERT_TRUE(saveAndAwait(mobile));
  body = lastChange();
  // Ten typed digits are sent formatted: 5551112222 becomes (555) 111-2222. The gender sent along
  // is the one saved just before, not the one first loaded.
  EXPECT_EQ(body.value("mobileNumber", ""), "(555) 111-2222");
  EXPECT_EQ(body.value("gender", ""), "male");
  EXPECT_EQ(shown(Settings::kMobile), "(555) 111-2222");
  EXPECT_EQ(screen.mCurrentUser->mobileNumber, "(555) 111-2222") << "the card's profile is the one saved";
}

}  // namespace
