#pragma once
// An overlay screen against the loopback fake server, signed in as account 1001: the
// overlay's identity replies, the core's reply files, the friend list of FriendRoutes and
// the news services of NewsRoutes; the overlay root with its screens; links opened
// recorded, and a device that opens the games whose schemes are in `installed`.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "fakeservices/CoreReplyRoutes.h"
#include "fakeservices/FriendRoutes.h"
#include "fakeservices/NewsRoutes.h"
#include "fakeservices/OverlayRoutes.h"

namespace korvatest {

class OverlayScreenOnServerFixture : public DataManagerOnServerFixture {
 protected:
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    fakeservices::addOverlayRoutes(server, "1001");
    ASSERT_TRUE(fakeservices::AddCoreReplyRoutes(server, ZIBS_APP_REPLIES_DIR));
    fakeservices::addFriendRoutes(server, friendFixture());
    news = fakeservices::addNewsRoutes(server);
    fakeservices::addNewsGameRoutes(server, news);
    startSignedIn({"user", "friends", "avatars", "drm", "m2u", "product", "torrik"});
    const std::string self = userInfo().m_QZUID.value_or("");
    news->edit([&](fakeservices::NewsFixture& f) { f.selfUid = self; });
    popups().resetForTesting();
    ResetLoggedServerEventsForTesting();
    SetExternalURLOpener([this](const std::string& link) {
      opened.push_back(link);
      return true;
    });
    SetExternalURLCanOpen([this](const std::string& link) {
      return std::any_of(installed.begin(), installed.end(),
                         [&](const std::string& scheme) { return link.rfind(scheme, 0) == 0; });
    });
    root.loadViewIfNeeded();
    root.createSubViewControllers();
  }
  void TearDown() override {
    SetExternalURLOpener({});
    SetExternalURLCanOpen({});
    popups().resetForTesting();
    DataManagerOnServerFixture::TearDown();
  }
  virtual fakeservices::FriendFixture friendFixture() const { return fakeservices::FriendFixture::sample(); }
  // Runs the loop in short virtual steps paced by real time, so the server's answers are
  // taken as they come.
  bool awaitPaced(const std::function<bool()>& done, int realMs = 8000) {
    for (int waited = 0; waited < realMs; waited += 5) {
      loop().runFor(std::chrono::milliseconds(5));
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  bool allAnswered() { return awaitPaced([&] { return dm().mCalls.empty(); }); }
  KORVA_PopupMessageManager& popups() { return KORVA_PopupMessageManager::getSharedInstance(); }
  // The generic error: priority 1, no delegate.
  bool genericErrorShown() {
    const auto* p = popups().shownErrorPopup();
    return p && p->priority == 1 && !p->delegate;
  }

  std::shared_ptr<fakeservices::NewsServer> news;
  KORVAUIMainViewController root;
  std::vector<std::string> opened;
  std::set<std::string> installed;
};

// The fixture with one screen of the overlay made over its root.
template <class Screen>
class ScreenOnServerFixture : public OverlayScreenOnServerFixture {
 protected:
  void SetUp() override {
    OverlayScreenOnServerFixture::SetUp();
    screen = std::make_shared<Screen>();
    screen->setRootControllerDelegate(&root);
    screen->getView();
  }
  void TearDown() override {
    screen.reset();
    OverlayScreenOnServerFixture::TearDown();
  }
  std::shared_ptr<Screen> screen;
};

}  // namespace korvatest
