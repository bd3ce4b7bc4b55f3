// The account set-up screen against the fake identity service: the proposed name or the
// address's local part, availability answers (an older one dropped, the player's edit
// winning), the licence fetched once into one panel at a time, and completing the account
// with the box ticked, refused names and no typed password in the log.
#include <gtest/gtest.h>

#include "AccountSetupFixture.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "online/account/HTMLDocumentViewController.h"
#include "online/account/SetupAccountViewController.h"
#include "support/TestSupport.h"

namespace {

using accounttest::AccountSetupScreens;
using nlohmann::json;

class SetupAccount : public AccountSetupScreens {
 protected:
  SetupAccountViewController* openSetup(const std::string& accountId, const std::string& email) {
    return open<SetupAccountViewController>(
        kRegistrationScreenSetupAccount,
        {{"email", email}, {"password", kPassword}, {"velmarId", accountId}});
  }
  static constexpr const char* kPassword = "Pw-0f-the-player";
};

TEST_F(SetupAccount, TheProposalOrTheAddressLocalPartFillsTheName) {
  struct Case {
    const char* account;
    const char* email;
    const char* shown;
    size_t checks;  // availability requests sent
  };
  const Case cases[] = {
      {"5150", "sam@example.com", "sam_5150", 0},     // proposed: shown as available at once
      {"7000", "kim.lee@example.com", "kim.lee", 1},  // no proposal: the local part, checked
      {"7000", "no-at-sign", "no-at-sign", 1},        // no "@": the whole address
      {"6660", "taken@example.com", "taken77", 1},    // proposal failed; taken: its first suggestion
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    const size_t checksBefore = requests("isUsernameAvailableWithProfanity");
    SetupAccountViewController* screen = openSetup(c.account, c.email);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->tosOn) << "the box starts ticked";
    ASSERT_TRUE(await([&] { return !screen->usernameMark().empty(); }));
    settle();
    EXPECT_EQ(screen->m_txtUsername->text(), c.shown);
    EXPECT_EQ(screen->usernameMark(), "confirm_verify.png");
    EXPECT_EQ(requests("isUsernameAvailableWithProfanity") - checksBefore, c.checks);
  }
}

TEST_F(SetupAccount, OnlyTheLatestAvailabilityAnswerCounts) {
  SetupAccountViewController* screen = openSetup("5150", "sam@example.com");
  ASSERT_TRUE(await([&] { return !screen->usernameMark().empty(); }));
  // Two checks in flight: the answer to the first ("taken", with suggestions) would put its
  // suggestion in the field if it were not dropped.
  const size_t before = requests("isUsernameAvailableWithProfanity");
  screen->callIsUsernameAvailable("taken");
  screen->callIsUsernameAvailable("fresh_name");
  ASSERT_TRUE(await([&] { return requests("isUsernameAvailableWithProfanity") == before + 2; }));
  settle();
  EXPECT_EQ(screen->m_txtUsername->text(), "fresh_name");
  EXPECT_EQ(screen->usernameMark(), "confirm_verify.png");
  EXPECT_FALSE(screen->m_UsernameBeingChecked);
}

TEST_F(SetupAccount, ThePlayersEditWinsOverProposalAndSuggestions) {
  SetupAccountViewController* screen = openSetup("5150", "sam@example.com");
  screen->actionUsernameEditDidBegin();
  screen->m_txtUsername->setText("mine");
  ASSERT_TRUE(await([&] { return requests("getAvailableUsername") == 1; }));
  settle();
  EXPECT_EQ(screen->m_txtUsername->text(), "mine") << "the proposal arrived after the edit began";
  EXPECT_EQ(screen->usernameMark(), "");

  // A taken name after an edit keeps the player's text and shows the refusal.
  screen->m_txtUsername->setText("taken");
  screen->actionUsernameEditDidFinish();
  settle();
  EXPECT_EQ(screen->m_txtUsername->text(), "taken");
  EXPECT_EQ(screen->usernameMark(), "error.png");

  // A field emptied while the check ran is refilled with the name checked.
  screen->m_txtUsername->setText("sam");
  screen->actionUsernameEditDidFinish();
  screen->m_txtUsername->setText("");
  settle();
  EXPECT_EQ(screen->m_txtUsername->text(), "sam");
  EXPECT_EQ(screen->usernameMark(), "error.png");
}

TEST_F(SetupAccount, TheLicenceIsFetchedOnceAndShowsInOnePanelAtATime) {
  SetupAccountViewController* screen = openSetup("5150", "sam@example.com");
  settle();
  // The agreement's link, as the page writes it ("http://eula"), opens the licence.
  ASSERT_EQ(screen->m_TOSWebView->links(), std::vector<std::string>{"http://eula"});
  screen->m_TOSWebView->followLink("http://eula");
  EXPECT_TRUE(flow->isLoading());
  ASSERT_TRUE(await([&] { return screen->webViewController != nullptr; }));
  EXPECT_FALSE(flow->isLoading());
  EXPECT_EQ(viewsNamed("HTMLDocumentPanel"), 1);
  std::weak_ptr<HTMLDocumentViewController> first = screen->webViewController;
  const auto firstPanel = screen->webViewController->view();
  advanceMs(100);
  EXPECT_NE(screen->webViewController->m_wbvWebView->pageText().find("QZ License"), std::string::npos);

  // A second tap shows the kept text: no request, and the earlier panel is gone.
  screen->m_TOSWebView->followLink("http://eula");
  EXPECT_FALSE(flow->isLoading());
  EXPECT_EQ(requests("getDocument"), 1u);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(firstPanel->superview(), nullptr);
  EXPECT_EQ(viewsNamed("HTMLDocumentPanel"), 1);
  EXPECT_TRUE(screen->m_TOSWebView->recordedAddresses().empty()) << "the link never loads in the line";

  // The panel goes with the screen that opened it.
  flow->gotoScreen(kRegistrationScreenNone, nullptr);
  EXPECT_EQ(viewsNamed("HTMLDocumentPanel"), 0);
}

// In the phone's landscape layouts (mode 1, and mode 3 while the device lies on its side)
// the licence panel moves right by the screen's x and is as tall as the overlay's main
// rect; in the portrait layouts it keeps its own frame.
TEST_F(SetupAccount, InTheLandscapeLayoutsTheLicencePanelFollowsTheScreenAndTheMainHeight) {
  SetupAccountViewController* screen = openSetup("5150", "sam@example.com");
  ASSERT_TRUE(screen);
  settle();
  host::uikit::Rect own = screen->view()->frame();
  own.x = 12;
  screen->view()->setFrame(own);
  const struct {
    const char* name;
    int mode;
    long orientation;
    bool landscapeLayout;
  } cases[] = {
      {"phone portrait", 0, 1, false},
      {"phone landscape", 1, 3, true},
      {"following, on its side", 3, 4, true},
      {"following, upright", 3, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KORVA_UniversalUtilities::setOrientation(c.orientation);
    root->setKORVAUIMode(c.mode);
    screen->displayHTMLModalView("<p>QZ License</p>");
    ASSERT_TRUE(screen->webViewController);
    const host::uikit::Rect panel = screen->webViewController->view()->frame();
    const double mainHeight = root->getMainRect().height;
    if (c.landscapeLayout) {
      ASSERT_NE(mainHeight, 480);
      EXPECT_EQ(panel, (host::uikit::Rect{12, 0, 320, mainHeight}));
    } else {
      // The panel's own place, down to the foot of the screen (568 points here).
      ASSERT_EQ(mainHeight, 568);
      EXPECT_EQ(panel, (host::uikit::Rect{0, 0, 320, mainHeight}));
    }
    EXPECT_EQ(viewsNamed("HTMLDocumentPanel"), 1);
  }
  KORVA_UniversalUtilities::setOrientation(1);
  root->setKORVAUIMode(0);
}

TEST_F(SetupAccount, CompletingTheAccountNeedsTheBoxAndReportsRefusals) {
  struct Case {
    const char* name;
    testsupport::FakeServer::Reply reply;
    KorvaText::Key alert;
  };
  const Case cases[] = {
      {"not_allowed", onlinetest::SignInServices::json({{"resultCode", -20052}, {"errorCode", "-20052"}}),
       KorvaText::KORVA_ERROR_USERNAME_NOT_ALLOWED_STR},
      {"other_refusal", onlinetest::SignInServices::json({{"resultCode", -20017}, {"errorCode", "-20017"}}),
       KorvaText::KORVA_ERROR_LOGIN_FAILED_STR},
  };
  SetupAccountViewController* screen = openSetup("5150", "sam@example.com");
  settle();
  screen->tosClicked();
  EXPECT_FALSE(screen->tosOn);
  screen->actionSetupAccount();
  EXPECT_EQ(alert(), KORVA_Text(KorvaText::KORVA_ERROR_MUST_AGREE_TOS_AND_PP_STR));
  EXPECT_EQ(services->count("accountSignIn"), 0u);
  flow->closeErrorView();
  screen->tosClicked();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services->set("accountSignIn", c.reply);
    screen->m_txtUsername->setText(c.name);
    const size_t before = services->count("accountSignIn");
    screen->actionSetupAccount();
    EXPECT_TRUE(flow->isLoading());
    ASSERT_TRUE(await([&] { return !alert().empty(); }));
    EXPECT_EQ(services->count("accountSignIn"), before + 1);
    EXPECT_FALSE(flow->isLoading());
    EXPECT_EQ(alert(), KORVA_Text(c.alert));
    EXPECT_EQ(flow->getSubState(), screen) << "the screen stays";
    flow->closeErrorView();
  }
}

TEST_F(SetupAccount, TheSecondSignInCarriesTheNameAndEndsTheFlowWithoutLoggingThePassword) {
  testsupport::LogCapture log;
  SetupAccountViewController* screen = openSetup("5150", "sam@example.com");
  settle();
  screen->actionSetupAccount();
  ASSERT_TRUE(await([&] { return !root->isRegUIShowing(); })) << log.joined();
  const auto sent = services->requestsOf("accountSignIn");
  ASSERT_EQ(sent.size(), 1u);
  const json body = json::parse(sent[0].body, nullptr, false);
  EXPECT_EQ(body.value("userName", ""), "sam_5150");
  EXPECT_EQ(body.value("email", ""), "sam@example.com");
  EXPECT_EQ(services->count("tokenSignIn"), 1u);
  EXPECT_EQ(funnel(flow->getKORVATrackingFunnelType()),
            (std::vector<std::string>{"1a - SetUsername_Screen", "2a - UsernameSet_Success",
                                      "2 - SignIn_Success"}));
  EXPECT_FALSE(log.contains(kPassword)) << log.joined();
}

}  // namespace
