// The opened overlay as the player sees it in each layout: the news, friends and own
// profile screens inside the root on a tall phone upright, on its side and following the
// device both ways, and on a tablet both ways, against the fake server's sample data. Each
// picture is composited by GL on both versions and compared with its golden
// (ZIBS_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_CatBarViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KorvaTestSupport.h"
#include "OverlayPictureSupport.h"
#include "fakeservices/CoreReplyRoutes.h"
#include "fakeservices/FriendRoutes.h"
#include "fakeservices/NewsRoutes.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/ProfileRoutes.h"
#include "host/device/Device.h"
#include "host/uikit/Application.h"
#include "online/social/PictureImageCache.h"

namespace {

using host::uikit::Rect;
using overlaypicture::near;
namespace uu = KORVA_UniversalUtilities;

class OverlayLayoutPictures : public korvatest::DataManagerOnServerFixture {
 protected:
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    copyOverlayTextTables();
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(fs::path(ZIBS_KORVA_BUNDLE) / "res"))
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), bundle / "res" / e.path().filename(), fs::copy_options::overwrite_existing);
    fakeservices::addOverlayRoutes(server, "1001");
    ASSERT_TRUE(fakeservices::AddCoreReplyRoutes(server, ZIBS_APP_REPLIES_DIR));
    fakeservices::addFriendRoutes(server);
    fakeservices::addProfileRoutes(server);
    auto news = fakeservices::addNewsRoutes(server);
    fakeservices::addNewsGameRoutes(server, news);
    startSignedIn({"user", "friends", "avatars", "drm", "m2u", "product", "torrik"});
    const std::string self = userInfo().m_QZUID.value_or("");
    news->edit([&](fakeservices::NewsFixture& f) { f.selfUid = self; });
    KORVA_StringManager::getSharedInstance().setLanguage(0);
    KORVA_StringManager::resetLanguage();
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
  }
  void TearDown() override {
    root.reset();
    window.reset();
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
    PictureImageCache::destroyInstance();
    uu::resetForTesting();
    DataManagerOnServerFixture::TearDown();
  }
  // The calls that stood before a screen opened (the sign-in's listeners for server errors
  // and the auto-login, which nothing here answers) are not that screen's.
  void noteStandingCalls() {
    standing.clear();
    for (const auto& call : dm().mCalls) standing.insert(call.get());
  }
  // Every call the screen made answered (the persistent ones stay in the list, answered)
  // and no picture asked for still downloading.
  bool answered() {
    for (const auto& call : dm().mCalls)
      if (!call->mIsComplete && !standing.count(call.get())) return false;
    auto& cache = PictureImageCache::sharedPictureImageCache();
    for (const auto& url : cache.requestedURLs())
      if (const ImageCacheEntry* e = cache.entry(url); e && e->isLoading()) return false;
    return true;
  }
  // Eight seconds of the game's clock in short steps, paced by real time (the server's
  // answers and the downloads come in real time) only while something is unanswered.
  void settle() {
    for (int waited = 0; waited < 8000; waited += 5) {
      loop().runFor(std::chrono::milliseconds(5));
      if (waited <= 400 || !answered()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::shared_ptr<KORVAUIMainViewController> root;
  std::shared_ptr<host::uikit::Window> window;
  std::set<const KORVA_DataCall*> standing;
};

TEST_F(OverlayLayoutPictures, NewsFriendsAndProfileInEveryLayout) {
  struct Layout {
    const char* name;
    bool tablet;
    int mode;
    long orientation;  // the device's, 1 upright, 3 on its side
  } layouts[] = {
      {"phone-mode0-portrait", false, 0, 1},   {"phone-mode1-landscape", false, 1, 3},
      {"phone-mode3-portrait", false, 3, 1},   {"phone-mode3-landscape", false, 3, 3},
      {"tablet-mode2-portrait", true, 2, 1},   {"tablet-mode2-landscape", true, 2, 3},
  };
  struct Screen {
    const char* name;
    int number;
    void (KORVAUIMainViewController::*open)();
  } screens[] = {{"news", 1, &KORVAUIMainViewController::goToNewsFeed},
                 {"friends", 2, &KORVAUIMainViewController::goToFriends},
                 {"profile", 3, &KORVAUIMainViewController::goToProfile}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    host::ScopedDeviceConfig device(l.tablet ? korvatest::tabletConfig() : korvatest::phoneConfig(320, 568));
    uu::resetForTesting();
    uu::setOrientation(1);
    uu::getDeviceScreenHeight();  // measured upright, as the device starts
    KORVAUIMainViewController::setStatusBarOrientation(1);
    host::uikit::setDeviceOrientation(1);
    const double longSide = l.tablet ? 1024 : 568, shortSide = l.tablet ? 768 : 320;
    window = std::make_shared<host::uikit::Window>(Rect{0, 0, shortSide, longSide});
    auto game = std::make_shared<host::uikit::ViewController>();
    game->setView(std::make_shared<host::uikit::View>(Rect{0, 0, shortSide, longSide}));
    window->setRootViewController(game);
    window->makeKeyAndVisible();
    root = std::make_shared<KORVAUIMainViewController>();
    root->setKORVAUIMode(l.mode);
    root->loadViewIfNeeded();
    root->setGameWindow(window);
    if (l.mode == 1) uu::setOrientation(l.orientation);
    root->showKORVAUI();
    if (l.orientation != 1 && l.mode != 1) {
      ASSERT_TRUE(root->shouldAutorotateToInterfaceOrientation(l.orientation));
    }
    const bool landscape = l.orientation != 1;
    // The window turns the root's view with the device: the picture is the screen's.
    root->view()->setFrame({0, 0, landscape ? longSide : shortSide, landscape ? shortSide : longSide});
    for (const Screen& s : screens) {
      SCOPED_TRACE(s.name);
      noteStandingCalls();
      (root.get()->*s.open)();
      settle();
      ASSERT_EQ(root->mECurrentScreen, s.number);
      const std::string name = std::string("overlay-") + l.name + "-" + s.name;
      const auto picture = overlaypicture::drawAndCompare(name, root->view());
      ASSERT_FALSE(picture.empty());
      // The screen's column lies wholly on the screen, beside or above the category bar,
      // and nothing shows an error.
      const Rect column = root->mCurrentViewController->view()->frame(), bar = root->mCatBar->view()->frame();
      EXPECT_GE(column.x, 0);
      EXPECT_LE(column.x + column.width, picture.width);
      EXPECT_LE(column.y + column.height, picture.height + 0.5);
      EXPECT_LE(bar.x + bar.width, picture.width);
      EXPECT_LE(bar.y + bar.height, picture.height + 0.5);
      if (landscape || l.tablet) {
        EXPECT_GT(bar.height, bar.width) << "a vertical category bar";
        EXPECT_TRUE(column.x >= bar.x + bar.width || column.x + column.width <= bar.x) << "beside the bar";
      } else {
        EXPECT_NEAR(bar.y + bar.height, picture.height, 0.5) << "the bar across the foot";
        EXPECT_LE(column.y + column.height, bar.y + 0.5);
      }
      if (!landscape || l.tablet) {
        // The navigation bar's foot beside its title stays the bar's: no screen covers it.
        const Rect nav = root->mNavBar->view()->frame();
        EXPECT_LT(overlaypicture::red(picture.pixel(int(nav.x + nav.width / 2 + 60), int(nav.y + nav.height - 6))),
                  120);
      }
      EXPECT_FALSE(KORVA_PopupMessageManager::getSharedInstance().shownErrorPopup()) << "an error shows";
      // The column's middle is drawn by the screen, not left to what lies behind.
      EXPECT_FALSE(near(picture.pixel(int(column.x + column.width / 2), int(column.y + column.height / 2)),
                        0x000000, 8));
    }
    root.reset();
    window.reset();
  }
}

}  // namespace
