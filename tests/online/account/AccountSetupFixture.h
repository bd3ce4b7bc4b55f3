#pragma once
// The set-up and recovery screens inside the account flow of an overlay root, against the
// real online core and identity module on the fake server: the set-up routes, the sign-in
// services (the user-name sign-in and the token sign-in after it), the sample bundle's
// texts and pictures, and the funnel's tracking events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/LogServer.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OnlineTestSupport.h"
#include "fakeservices/AccountSetupRoutes.h"
#include "host/foundation/Directories.h"
#include "online/account/RegistrationController.h"
#include "online/social/IdentityModule.h"

namespace accounttest {

class AccountSetupScreens : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    fakeservices::addAccountSetupRoutes(server);
    // The e-mail entry the flow opens with asks for its messages: none here.
    server.reply(
        "/m2u/api/core/getRegistrationMessages",
        onlinetest::JsonReply({{"resultCode", 0}, {"registrationMessages", nlohmann::json::array()}}));
    services = std::make_unique<onlinetest::SignInServices>(server);
    startKnownCore({"user", "torrik", "m2u", "drm", "product", "cipgl", "avatars", "friends"});
    userInfo().m_LangCode = "en";
    // A known device and leaderboard game: the token sign-in after the set-up runs through.
    controller().mQZDeviceId = "D123";
    userInfo().m_TorrikGameCode = "zibs";
    IdentityModuleInit();
    controller().StartMTXTimer();
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_KORVA_BUNDLE, previous.home});
    // Read again from this bundle: an earlier test may have loaded the table without one.
    KORVA_StringManager::getSharedInstance().setLanguage(0);
    KORVA_StringManager::getSharedInstance().setLanguage(2);
    ResetLoggedServerEventsForTesting();
    root = std::make_shared<KORVAUIMainViewController>();
    root->loadViewIfNeeded();
    root->showRegistrationUI();
    flow = root->mRegViewController;
    ASSERT_TRUE(flow);
    settle();
    ASSERT_FALSE(flow->errorView()) << "the flow starts without an alert";
  }
  void TearDown() override {
    flow.reset();
    root.reset();
    host::setDirectoryRoots(previous);
    FakeServerCoreTest::TearDown();
  }

  // Opens the screen with its parameters and answers it as its class.
  template <class Screen>
  Screen* open(int screen, const nlohmann::json& parameters) {
    flow->gotoScreen(screen, parameters);
    return dynamic_cast<Screen*>(flow->getSubState());
  }
  // Runs the loop until every request the core sent has been answered and handled.
  void settle() {
    await([&] { return controller().networkRequests.empty(); });
    advanceMs(1000);
  }
  size_t requests(const std::string& call) const { return server.requestCount("/user/api/core/" + call); }
  // The funnel's tracking events as "<label> - <event>", oldest first.
  static std::vector<std::string> funnel(int type) {
    std::vector<std::string> out;
    for (const LoggedServerEvent& e : LoggedServerEvents())
      if (e.type == type && e.value1.is_string()) out.push_back(e.value1.get<std::string>());
    return out;
  }
  // The error pop-up's message, "" when none shows.
  std::string alert() const {
    auto* popup = flow->errorView();
    return popup && popup->mMessageLblView ? popup->mMessageLblView->text() : std::string();
  }
  // The views in the root's view with that name.
  int viewsNamed(const std::string& name) const {
    int n = 0;
    for (const auto& v : root->view()->subviews()) n += v->name() == name;
    return n;
  }

  std::unique_ptr<onlinetest::SignInServices> services;
  std::shared_ptr<KORVAUIMainViewController> root;
  std::shared_ptr<RegistrationController> flow;
  host::DirectoryRoots previous;
};

}  // namespace accounttest
