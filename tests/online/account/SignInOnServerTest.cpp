// The e-mail entry and sign-in against the fake identity service on loopback: the lookup
// sends the address to sign-in, the local checks send nothing, and each answer of the
// service leads where it should.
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
#include "online/account/EnterEmailViewController.h"
#include "online/account/SetupAccountViewController.h"
#include "online/account/SignInViewController.h"
#include "online/social/IdentityModule.h"

using nlohmann::json;

namespace {

constexpr const char* kSignInPath = "/user/api/iphone/authenticateUser";

class SignInOnServer : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(bundle / "res");
    for (const char* table : {"English Text.plist", "French Text.plist"})
      fs::copy_file(fs::path(ZIBS_KORVA_BUNDLE) / "res" / table, bundle / "res" / table,
                    fs::copy_options::overwrite_existing);
    startKnownCore({"user", "torrik", "m2u", "drm", "product", "tracking", "director"});
    controller().storeQZDeviceId(std::string("D123"));
    controller().mQZDeviceId = "D123";
    userInfo().m_TorrikGameCode = "zibs";
    // The rest of the sign-in chain; the account routes answer the lookup and the sign-in.
    services = std::make_unique<onlinetest::SignInServices>(server);
    // The set-up screen's proposal and checks answer (a failed one would show the network
    // alert over the next row's screen); the sign-in routes' lookup answers addresses.
    fakeservices::addAccountSetupRoutes(server);
    fakeservices::addAccountSignInRoutes(server);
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

  std::unique_ptr<onlinetest::SignInServices> services;
  accounttest::RecordingRoot root;
  std::shared_ptr<RegistrationController> flow;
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

  // The right password is sent, and the sign-in ends without an alert. (Where it leads
  // depends on the user record the whole sign-in chain assembles: see the screen's tests.)
  flow->closeErrorView();
  signInWith(fakeservices::kAccountPassword);
  EXPECT_EQ(alertMessage(), "");
  EXPECT_NE(flow->getCurrentScreen(), 3);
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

}  // namespace
