// The frames the friends, news, profile and settings screens set when they appear or turn:
// overlay mode 3 by orientation, a tall phone's display in modes 0 and 3, and every other
// case left alone; the news screen's table shortened under its banner.
#include <gtest/gtest.h>

#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_NewsViewController.h"
#include "KORVAUI/KORVA_ProfileScreens.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KorvaTestSupport.h"
#include "host/device/Device.h"

namespace {

using host::uikit::Rect;

// Puts the overlay screens through resetFrames() and checks the geometry against tables of
// expected heights. Each row of a table swaps in a display height, resets the utilities, sets the
// orientation and the root's mode, and only then builds fresh screens with the root as their
// delegate. The frames are copied before resetFrames() runs, because a row that expects no change
// has nothing else to compare with. The orientation is static state, so TearDown sets it back to 1
// before the base class is torn down.
class ScreenFrames : public korvatest::DataLayerTest {
 protected:
  void TearDown() override {
    KORVA_UniversalUtilities::setOrientation(1);
    KORVA_UniversalUtilities::resetForTesting();
    DataLayerTest::TearDown();
  }
  // The screens are handed the address of this root, so it lives in the fixture and outlasts the
  // shared pointers local to each test.
  KORVAUIMainViewController root;
};

TEST_F(ScreenFrames, ModeThreeAndTallDisplaysSetTheFramesAndOtherCasesKeepThem) {
  // The tall portrait heights are the 480 ones plus the 88 points of extra display: 354 + 88 = 442
  // and 339 + 88 = 427. In landscape the display height makes no difference, so both rows expect
  // 296, 291 and 281.
  const struct {
    const char* name;
    int mode;
    long orientation;
    double screenHeight;
    bool changed;
    double content, table, network;  // heights; the content at (0, 53) and 320 wide
  } rows[] = {
      {"mode 3, landscape", 3, 3, 480, true, 296, 291, 281},
      {"mode 3, landscape, tall", 3, 4, 568, true, 296, 291, 281},
      {"mode 3, portrait", 3, 1, 480, true, 354, 339, 339},
      {"mode 3, portrait, tall", 3, 1, 568, true, 442, 427, 427},
      {"mode 0, tall", 0, 1, 568, true, 442, 427, 427},
      {"mode 0", 0, 1, 480, false, 0, 0, 0},
      {"mode 1, tall", 1, 1, 568, false, 0, 0, 0},
      {"mode 2, tall", 2, 1, 568, false, 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A copy of the current settings with one field replaced, so the screen height is all that
    // differs. The scoped object lives until the end of the iteration and covers the building of
    // the screens as well as the reset.
    host::DeviceConfig device = host::deviceConfig();
    device.screenHeight = r.screenHeight;
    host::ScopedDeviceConfig scoped(device);
    KORVA_UniversalUtilities::resetForTesting();
    KORVA_UniversalUtilities::setOrientation(r.orientation);
    root.setKORVAUIMode(r.mode);
    auto news = std::make_shared<KORVA_NewsViewController>();
    auto friends = std::make_shared<KORVA_FriendsViewController>();
    for (KORVA_TabsAndTableViewController* screen :
         std::initializer_list<KORVA_TabsAndTableViewController*>{news.get(), friends.get()}) {
      screen->setRootControllerDelegate(&root);
      screen->getView();
    }
    struct Before {
      Rect content, table;
    };
    const Before newsBefore{news->mContentView->frame(), news->mMainTableView->frame()};
    const Before friendsBefore{friends->mContentView->frame(), friends->mMainTableView->frame()};
    // Copied by value like the frames above; a reference could follow the view to its new frame
    // and make the comparison below meaningless.
    const Rect networkBefore = friends->mNetworkView->view()->frame();
    news->resetFrames();
    friends->resetFrames();
    // The zeros in these rows are placeholders. The whole frames are compared with the copies, and
    // the continue keeps the zero heights from being expected of a view.
    if (!r.changed) {
      EXPECT_EQ(news->mContentView->frame(), newsBefore.content);
      EXPECT_EQ(news->mMainTableView->frame(), newsBefore.table);
      EXPECT_EQ(friends->mContentView->frame(), friendsBefore.content);
      EXPECT_EQ(friends->mMainTableView->frame(), friendsBefore.table);
      EXPECT_EQ(friends->mNetworkView->view()->frame(), networkBefore);
      continue;
    }
    const Rect content{0, 53, 320, r.content};
    EXPECT_EQ(news->mContentView->frame(), content);
    EXPECT_EQ(friends->mContentView->frame(), content);
    EXPECT_EQ(news->mainTableViewHeight, float(r.table));
    EXPECT_EQ(news->mMainTableView->frame().height, r.table);
    EXPECT_EQ(friends->mMainTableView->frame(), (Rect{0, 0, 320, r.table}));
    EXPECT_EQ(friends->mNetworkView->view()->frame(), (Rect{0, 0, 320, r.network}));
  }
}

// No orientation is set here: 339 is the portrait table height of mode 3 on a 480 display, as in
// the first test's rows. The banner's height and 4 more points come off it, so a banner 50 high
// would leave 285.
TEST_F(ScreenFrames, TheNewsTableMakesRoomForTheBannerCentredAboveTheCategoryBar) {
  host::DeviceConfig device = host::deviceConfig();
  device.screenHeight = 480;
  host::ScopedDeviceConfig scoped(device);
  KORVA_UniversalUtilities::resetForTesting();
  root.loadViewIfNeeded();
  root.setKORVAUIMode(3);
  auto news = std::make_shared<KORVA_NewsViewController>();
  news->setRootControllerDelegate(&root);
  news->getView();
  news->mFeedBanner = std::make_shared<KORVA_FeedBannerViewController>();
  ASSERT_TRUE(news->mFeedBanner->getView());
  // Taken before the reset, which moves the banner. Its width and height feed the expected values
  // below.
  const Rect banner = news->mFeedBanner->view()->frame();
  news->resetFrames();
  EXPECT_EQ(news->mMainTableView->frame().height, 339 - banner.height - 4);
  const Rect main = root.getMainRect();
  const Rect placed = news->mFeedBanner->view()->frame();
  EXPECT_EQ(placed.x, (main.width - banner.width) / 2);
  EXPECT_FLOAT_EQ(float(placed.y), float(main.height) - root.getCatBarHeight() - float(banner.height) - 2);
}

}  // namespace

namespace {

// The profile and settings screens' tables by overlay mode, orientation and display; mode
// 3 also ends a settings edit.
TEST_F(ScreenFrames, TheProfileAndSettingsTablesFollowModeThreeAndTallDisplays) {
  // A zero means that the value from before the reset must survive. Settings content has its own
  // column because mode 3 on a 480 display resizes the table while the content keeps its height.
  const struct {
    const char* name;
    int mode;
    long orientation;
    double screenHeight;
    double profile, settings, settingsContent;  // table heights (0: left alone) and content height
  } rows[] = {
      {"mode 3, landscape", 3, 3, 568, 281, 281, 0},
      {"mode 3, portrait", 3, 1, 480, 339, 339, 0},
      {"mode 3, portrait, tall", 3, 1, 568, 427, 427, 442},
      {"mode 0, tall", 0, 1, 568, 427, 427, 442},
      {"mode 0", 0, 1, 480, 0, 0, 0},
      {"mode 1, tall", 1, 3, 568, 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    host::DeviceConfig device = host::deviceConfig();
    device.screenHeight = r.screenHeight;
    host::ScopedDeviceConfig scoped(device);
    KORVA_UniversalUtilities::resetForTesting();
    KORVA_UniversalUtilities::setOrientation(r.orientation);
    root.setKORVAUIMode(r.mode);
    auto profile = std::make_shared<KORVA_ProfileViewController>();
    auto settings = std::make_shared<KORVA_ProfileSettingsViewController>();
    profile->setRootControllerDelegate(&root);
    settings->setRootControllerDelegate(&root);
    profile->getView();
    settings->setMMyProfile(std::make_shared<KORVA_MyProfile>());
    settings->getView();
    // Opens an edit on the gender row before the reset, so that the last check of the row can tell
    // whether resetFrames() ended it.
    settings->editSetting({0, KORVA_ProfileSettingsViewController::kGender});
    const Rect profileBefore = profile->mMainTableView->frame();
    const Rect settingsBefore = settings->mMainTableView->frame();
    const Rect contentBefore = settings->mContentView->frame();
    profile->resetFrames();
    settings->resetFrames();
    const Rect profileAfter = r.profile ? Rect{0, 51, 320, r.profile} : profileBefore;
    const Rect settingsAfter = r.settings ? Rect{0, 0, 320, r.settings} : settingsBefore;
    EXPECT_EQ(profile->mMainTableView->frame(), profileAfter);
    EXPECT_EQ(settings->mMainTableView->frame(), settingsAfter);
    EXPECT_EQ(settings->mContentView->frame().height, r.settingsContent ? r.settingsContent : contentBefore.height);
    // The mode decides this, not the resizing: the tall mode 0 row gets new table heights and
    // still keeps its edit.
    EXPECT_EQ(settings->mCurrentEditingRow.has_value(), r.mode != 3) << "mode 3 ends the edit";
  }
}

}  // namespace
