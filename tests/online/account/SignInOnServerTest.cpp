// The e-mail entry and sign-in against the fake identity service on loopback: the lookup
// sends the address to sign-in, the local checks send nothing, each answer of the service
// leads where it should, and the right password ends the flow signed in (also for the
// local online server's sample account).
#include <gtest/gtest.h>

#include <filesystem>

#include "AccountFlowSupport.h"
#include "App/CoreIdentity.h"
#include "App/ServerSwitches.h"
#include "App/ServiceFunctions.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OnlineTestSupport.h"
#include "fakeservices/AccountSetupRoutes.h"
#include "fakeservices/AccountSignInRoutes.h"
#include "fakeservices/OnlineContentRoutes.h"
#include "online/account/EnterEmailViewController.h"
#include "online/account/SetupAccountViewController.h"
#include "online/account/SignInViewController.h"
#include "online/social/IdentityModule.h"

using nlohmann::json;

namespace {

constexpr const char* kSignInPath = "/user/api/iphone/authenticateUser";

// The flow started on a core whose identity service is the fake server; the subclasses
// choose the routes.
class AccountFlowOnServer : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(bundle / "res");
    for (const char* table : {"English Text.plist", "French Text.plist"})
      fs::copy_file(fs::path(ZIBS_KORVA_BUNDLE) / "res" / table, bundle / "res" / table,
                    fs::copy_options::overwrite_existing);
    startCoreWithRoutes();
    controller().storeQZDeviceId(std::string("D123"));
    controller().mQZDeviceId = "D123";
    userInfo().m_TorrikGameCode = "zibs";
    IdentityModuleInit();
    SetCachedAnonymousUid(nullptr);
    KORVA_DataManager::getSharedInstance().resetForTesting();
    KORVA_StringManager::getSharedInstance().setLanguage(0);
    KORVA_StringManager::resetLanguage();
    KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
    controller().StartMTXTimer();
    flow = accounttest::startFlow(root);
  }
  void TearDown() override {
    flow.reset();
    KORVA_DataManager::getSharedInstance().resetForTesting();
    FakeServerCoreTest::TearDown();
  }
  // Starts the core with the modules the routes serve, and adds the routes.
  virtual void startCoreWithRoutes() = 0;
  std::string alertMessage() const {
    auto* e = flow->errorView();
    return e && e->mMessageLblView ? e->mMessageLblView->text() : std::string();
  }
  // Types the address on the e-mail entry and waits for the lookup's answer.
  void enterEmail(const std::string& email) {
    auto* entry = dynamic_cast<EnterEmailViewController*>(flow->getSubState());
    ASSERT_NE(entry, nullptr);
    entry->m_txfEmail->setText(email);
    entry->actionOk();
    ASSERT_TRUE(flow->isLoading());
    ASSERT_TRUE(await([&] { return !flow->isLoading(); }));
  }
  SignInViewController* signInScreen() const { return dynamic_cast<SignInViewController*>(flow->getSubState()); }
  // Types the password and waits until the sign-in ended (at once when nothing was sent).
  void signInWith(const std::string& password) {
    auto* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    screen->m_txfPassword->setText(password);
    screen->actionContinue();
    ASSERT_TRUE(await([&] { return !flow->isLoading(); }, 60));
  }

  accounttest::RecordingRoot root;
  std::shared_ptr<RegistrationController> flow;
};

// The account routes' addresses over the rest of the sign-in chain's services.
class SignInOnServer : public AccountFlowOnServer {
 protected:
  void startCoreWithRoutes() override {
    startKnownCore({"user", "torrik", "m2u", "drm", "product", "tracking", "director"});
    services = std::make_unique<onlinetest::SignInServices>(server);
    // The set-up screen's proposal and checks answer (a failed one would show the network
    // alert over the next row's screen); the sign-in routes' lookup answers addresses.
    fakeservices::addAccountSetupRoutes(server);
    fakeservices::addAccountSignInRoutes(server);
  }
  std::unique_ptr<onlinetest::SignInServices> services;
};

// The local online server's sample data over the account routes, in the order the
// fakeservices program adds them with --online.
class SignInOnLocalServer : public AccountFlowOnServer {
 protected:
  void startCoreWithRoutes() override {
    startKnownCore({"user", "friends", "avatars", "drm", "m2u", "product", "torrik", "tracking", "cipgl", "s2s",
                    "director", "akamai", "vxg"});
    fakeservices::addAccountSignInRoutes(server);
    fakeservices::addAccountSetupRoutes(server);
    std::string error;
    ASSERT_TRUE(fakeservices::addOnlineContentRoutes(server, ZIBS_ONLINE_DIR, 1234, &error)) << error;
    ASSERT_TRUE(fakeservices::readOnlineAccount(ZIBS_ONLINE_DIR, &account, &error)) << error;
  }
  fakeservices::OnlineAccount account;
};

TEST_F(SignInOnServer, TheWelcomeMessageShowsAndAKnownAddressIsSentOnlyAfterTheLocalChecks) {
  ASSERT_TRUE(await([&] {
    auto* entry = dynamic_cast<EnterEmailViewController*>(flow->getSubState());
    return entry && entry->messageId == 21;
  }));
  enterEmail("ann@example.com");
  ASSERT_EQ(flow->getCurrentScreen(), 3);
  EXPECT_EQ(flow->screenParameters(), (json{{"email", "ann@example.com"}, {"velmarId", "4242"}}));

  for (const std::string refused : {"", "pass 1234", "abc", "pass1234pass1234x"}) {
    flow->closeErrorView();
    signInWith(refused);
    EXPECT_FALSE(alertMessage().empty()) << refused;
  }
  advanceMs(2000);
  EXPECT_EQ(server.requestCount(kSignInPath), 0u) << "the local checks send nothing";

  // The right password is sent, and the account, which has its user id and name, ends
  // the flow signed in: not a new account.
  flow->closeErrorView();
  root.calls.clear();
  signInWith(fakeservices::kAccountPassword);
  EXPECT_EQ(alertMessage(), "");
  EXPECT_EQ(root.calls, std::vector<std::string>{"done NO"});
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  ASSERT_GE(server.requestCount(kSignInPath), 1u);
  bool passwordSent = false;
  for (const auto& r : server.requests())
    if (r.path == kSignInPath && (r.target + r.body).find("password=pass1234") != std::string::npos) passwordSent = true;
  EXPECT_TRUE(passwordSent);
}

// Each row starts on a quiet flow: the set-up screen a row ends on has had its proposal and
// check answered, so no answer of one row reaches the next row's screens (an answer that
// failed would end the next lookup's wait with the network alert).
TEST_F(SignInOnServer, EachRefusalOfTheServiceLeadsWhereItShould) {
  const struct {
    const char* email;
    const char* password;
    int screen;
    int alert;  // 0 none
    bool badPasswordView;
    bool switchedOff = false;  // sign-in switched off once the address was found
  } cases[] = {
      {"locked@example.com", "pass1234", 1, KorvaText::KORVA_ERROR_TOO_MANY_ATTEMPTS, false},
      {"ann@example.com", "pass1234", 1, KorvaText::KORVA_ERROR_HALVEX_LOGIN_DISABLED, false, true},
      {"noid@example.com", "pass1234", 6, 0, false},
      {"ann@example.com", "wrong12", 3, 0, true},
  };
  double switchDate = 4e9;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.email);
    flow->closeErrorView();
    flow->gotoScreen(1, nullptr);
    enterEmail(c.email);
    ASSERT_EQ(flow->getCurrentScreen(), 3);
    root.calls.clear();
    // Each switch setting newer than the one before.
    SetHalvexLoginDisabled(c.switchedOff, switchDate += 1);
    signInWith(c.password);
    SetHalvexLoginDisabled(false, switchDate += 1);
    EXPECT_EQ(flow->getCurrentScreen(), c.screen);
    EXPECT_EQ(alertMessage(), c.alert ? KORVA_Text(c.alert) : std::string());
    if (c.screen == 6) {
      EXPECT_EQ(flow->screenParameters(),
                (json{{"email", c.email}, {"password", c.password}, {"velmarId", "4646"}}));
      auto* setup = dynamic_cast<SetupAccountViewController*>(flow->getSubState());
      ASSERT_NE(setup, nullptr);
      // No name proposed for the account: the address's local part, checked and free.
      ASSERT_TRUE(await([&] { return setup->m_txtUsername->text() == "noid" && !setup->m_UsernameBeingChecked; }));
      EXPECT_EQ(alertMessage(), "");
    }
    if (c.badPasswordView) {
      ASSERT_NE(signInScreen(), nullptr);
      EXPECT_TRUE(signInScreen()->showsBadPasswordView());
    }
    EXPECT_TRUE(root.calls.empty());
  }
}

TEST_F(SignInOnServer, AnUnknownAddressGoesToTheRegistrationFormWithTheFormsWords) {
  ASSERT_TRUE(await([&] {
    auto* entry = dynamic_cast<EnterEmailViewController*>(flow->getSubState());
    return entry && entry->registrationMessage.has_value();
  }));
  enterEmail("someone.new@example.org");
  EXPECT_EQ(flow->getCurrentScreen(), 2);
  EXPECT_EQ(flow->screenParameters(),
            (json{{"email", "someone.new@example.org"}, {"regMessage", fakeservices::accountRegistrationWords()}}));
}

// The sample account of the local online server signs in through the account screens as a
// player would, and the flow ends signed in as that account; a wrong password shows its
// view and another address goes to the registration form.
TEST_F(SignInOnLocalServer, TheSampleAccountSignsInThroughTheScreensAndEndsTheFlow) {
  enterEmail(account.email);
  ASSERT_EQ(flow->getCurrentScreen(), 3);
  EXPECT_EQ(flow->screenParameters(), (json{{"email", account.email}, {"velmarId", account.accountId}}));
  signInWith(account.password + "x");
  ASSERT_NE(signInScreen(), nullptr);
  EXPECT_TRUE(signInScreen()->showsBadPasswordView());
  EXPECT_FALSE(IdentityModuleIsLoggedIn());

  signInScreen()->actionReenterPassword();
  root.calls.clear();
  signInWith(account.password);
  EXPECT_EQ(alertMessage(), "");
  EXPECT_EQ(root.calls, std::vector<std::string>{"done NO"});
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  EXPECT_EQ(std::to_string(IdentityModuleGetSessionAccountId()), account.accountId);
  EXPECT_EQ(userInfo().m_QZUID, account.uid);

  flow->gotoScreen(1, nullptr);
  enterEmail("someone.else@example.com");
  EXPECT_EQ(flow->getCurrentScreen(), 2);
}

}  // namespace
