// The e-mail entry and sign-in screens inside the flow: their checks before anything is
// sent, the lookup and registration messages, and the sign-in result table.
#include <gtest/gtest.h>

#include "AccountFlowSupport.h"
#include "App/ServerSwitches.h"
#include "App/ServiceRecords.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "online/account/EnterEmailViewController.h"
#include "online/account/SignInViewController.h"
#include "support/TestSupport.h"

using accounttest::AccountFlowTest;
using accounttest::tracked;
using nlohmann::json;

namespace {

// Null for the user id or the name leaves that field unset in the record, which differs from
// sending "0" or an empty text. The sign-in result table relies on telling these apart.
json userRecord(const char* velmarId, const char* userId, const char* userName) {
  SocialUser u;
  u.velmarId = velmarId;
  if (userId) u.qzmobileUserId = userId;
  if (userName) u.username = userName;
  u.email = "ann@example.com";
  return u.encode();
}

json message(int id, int type, const char* text) {
  RegistrationMessage m;
  m.m_messageId = id;
  m.m_type = type;
  m.m_message = text;
  return m.encode();
}

// The flow already opens on the e-mail entry, so no further set-up is needed. The screen is looked
// up on each call because changing screens replaces it, and it may be used only while the e-mail
// entry is on show.
class EmailEntry : public AccountFlowTest {
 protected:
  EnterEmailViewController& screen() { return *shown<EnterEmailViewController>(); }
  void type(const std::string& address) { screen().m_txfEmail->setText(address); }
};

// Opens the sign-in screen with the address and account id that a successful lookup would pass on.
// The event record is emptied afterwards, since opening the screen logs a step that would spoil
// the tests' exact counts.
class SignIn : public AccountFlowTest {
 protected:
  void SetUp() override {
    AccountFlowTest::SetUp();
    flow->gotoScreen(3, json{{"email", "ann@example.com"}, {"velmarId", "4242"}});
    ResetLoggedServerEventsForTesting();
  }
  SignInViewController& screen() { return *shown<SignInViewController>(); }
  // Types the password and presses the login button.
  void signInWith(const std::string& password) {
    screen().m_txfPassword->setText(password);
    screen().actionContinue();
  }
  // Answers with the id the flow is waiting for at this moment, so it has to follow a sign-in that
  // was really sent.
  void answer(int event, const json& data) { RegistrationEventCallback(event, flow->m_WaitingRequestId, data); }
};


// Two refusals come first, one for the login switch and one for the address, and neither may open
// the loading pop-up. Only the third attempt, valid and with login enabled, registers a request
// and logs the event.
TEST_F(EmailEntry, AnAddressIsCheckedBeforeAnythingIsSent) {
  const int before = requestsRegistered();
  SetHalvexLoginDisabled(true, std::nullopt);
  // The address is a valid one, so the refusal can only come from the login switch.
  type("ann@example.com");
  screen().actionOk();
  EXPECT_EQ(alertMessage(), KORVA_Text(KorvaText::KORVA_ERROR_HALVEX_LOGIN_DISABLED));
  EXPECT_FALSE(flow->isLoading());
  // The switch is not part of the fixture. Left on, it would refuse the remaining attempts here
  // and those of later tests.
  SetHalvexLoginDisabled(false, std::nullopt);

  type("ann@localhost");
  screen().actionOk();
  EXPECT_EQ(alertMessage(), KORVA_Text(KorvaText::KORVA_ERROR_ENTER_VALID_EMAIL_STR));
  EXPECT_FALSE(flow->isLoading());
  EXPECT_TRUE(tracked(80033).empty());
  // Compared with the count from before both refusals, so a request registered by either of them
  // would show up.
  EXPECT_EQ(requestsRegistered(), before);

  type("ann@example.com");
  screen().actionOk();
  ASSERT_TRUE(flow->isLoading());
  EXPECT_GE(flow->m_WaitingRequestId, 0);
  EXPECT_TRUE(IsRequestMapped(flow->m_WaitingRequestId));
  ASSERT_EQ(tracked(80033).size(), 1u);
  EXPECT_EQ(tracked(80033)[0].value1, "-1");
  EXPECT_EQ(tracked(80033)[0].value2, "Logo");
}

// The number of accounts found picks the next screen. An empty list leads to registration, with
// the form's message handed along. Otherwise the flow goes to sign-in with the account id of the
// first record, "4242", and ignores the second.
TEST_F(EmailEntry, TheLookupSendsTheAddressOnToSignInOrRegistration) {
  // The registration messages: the later welcome message wins; type 11 is kept for the form.
  RegistrationEventCallback(
      Event_GetRegistrationMessagesDone, 1,
      json{{"registrationMessagesData", json::array({message(5, 10, "<p>First</p>"), message(6, 11, "Form words"),
                                                     message(7, 12, "other"),
                                                     message(8, 10, "<p>Welcome, player</p>")})}});
  // Messages 5 and 8 are both of type 10, and the one listed last is kept. Its id is then logged
  // as the value of event 80032.
  EXPECT_EQ(screen().messageId, 8);
  advanceMs(10);
  EXPECT_EQ(screen().m_wvMessage->pageText(), "Welcome, player\n");
  ASSERT_EQ(tracked(80032).size(), 1u);
  EXPECT_EQ(tracked(80032)[0].value1, "8");

  type("ann@example.com");
  screen().actionOk();
  RegistrationEventCallback(Event_GetRegisteredUsersByEmailDone, flow->m_WaitingRequestId,
                            json{{"registeredUsersData", json::array()}});
  EXPECT_FALSE(flow->isLoading());
  EXPECT_EQ(flow->getCurrentScreen(), 2);
  EXPECT_EQ(flow->screenParameters(), (json{{"email", "ann@example.com"}, {"regMessage", "Form words"}}));

  // Returning to the e-mail entry lets the second lookup start from the same point as the first.
  // The helpers find the new screen by themselves.
  flow->gotoScreen(1, nullptr);
  type("ann@example.com");
  screen().actionOk();
  RegistrationEventCallback(
      Event_GetRegisteredUsersByEmailDone, flow->m_WaitingRequestId,
      json{{"registeredUsersData", json::array({userRecord("4242", "U9", "ann"), userRecord("99", "U1", "x")})}});
  EXPECT_EQ(flow->getCurrentScreen(), 3);
  EXPECT_EQ(flow->screenParameters(), (json{{"email", "ann@example.com"}, {"velmarId", "4242"}}));
  ASSERT_NE(shown<SignInViewController>(), nullptr);
  EXPECT_EQ(shown<SignInViewController>()->m_lblEmailId->text(), "ann@example.com");
}

TEST_F(EmailEntry, WithoutAFormMessageTheFormGetsOnlyTheAddressAndFailuresShowTheNetworkAlert) {
  RegistrationEventCallback(Event_GetRegistrationMessagesError, 1, json::object());
  ASSERT_EQ(tracked(80032).size(), 1u);
  EXPECT_EQ(tracked(80032)[0].value1, "");
  type("bo@example.org");
  screen().actionOk();
  // An answer without the list is treated like one with an empty list. As no messages arrived, the
  // parameters hold the address alone, without an empty "regMessage" key.
  RegistrationEventCallback(Event_GetRegisteredUsersByEmailDone, flow->m_WaitingRequestId, json::object());
  EXPECT_EQ(flow->screenParameters(), (json{{"email", "bo@example.org"}}));

  for (int failure : {Event_GetRegisteredUsersByEmailError, Event_ServerUnavailable}) {
    flow->closeErrorView();
    // The address is typed again after the screen is reopened, because the lookup is sent only for
    // a valid one.
    flow->gotoScreen(1, nullptr);
    type("bo@example.org");
    screen().actionOk();
    RegistrationEventCallback(failure, flow->m_WaitingRequestId, json{{"errorCode", "-1"}});
    EXPECT_FALSE(flow->isLoading());
    EXPECT_TRUE(flow->networkError);
    EXPECT_EQ(alertMessage(), KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR));
  }
}

// The player empties the field while the lookup runs: the answer goes nowhere, and the
// loading pop-up it ended does not stay up for good.
TEST_F(EmailEntry, ALookupAnswerAfterTheFieldWasEmptiedIsIgnoredAndEndsTheWait) {
  type("ann@example.com");
  screen().actionOk();
  ASSERT_TRUE(flow->isLoading());
  type("");
  // The same record leads to the sign-in screen in the lookup test above, so staying on screen 1
  // here is due to the emptied field alone.
  RegistrationEventCallback(Event_GetRegisteredUsersByEmailDone, flow->m_WaitingRequestId,
                            json{{"registeredUsersData", json::array({userRecord("4242", "U9", "ann")})}});
  EXPECT_FALSE(flow->isLoading());
  EXPECT_EQ(flow->getCurrentScreen(), 1);
  EXPECT_TRUE(screen().view()->isUserInteractionEnabled());
}

// In the phone's landscape layouts the e-mail entry scrolls further by how far its right
// edge, in the window, lies from the main rect's height; the layout that follows the device
// sizes its content and frame again when the device turns.
TEST_F(EmailEntry, TheLandscapeLayoutsLengthenTheScrollContent) {
  // The main rect is 480 by 320, a phone on its side. With the right edge at 80 + 320 = 400, the
  // landscape layouts have to add 400 - 320 = 80 to the content height.
  root.main = {0, 0, 480, 320};
  host::uikit::Rect at = screen().view()->frame();
  at.x = 80;  // the screen's right edge at 400 in the window
  screen().view()->setFrame(at);
  const host::uikit::Size original = screen().mOriginalScrollViewContentSize;
  const struct {
    int mode;
    long orientation;
    double added;
  } cases[] = {{0, 3, 0}, {1, 3, 400 - 320}, {3, 3, 400 - 320}, {3, 1, 0}, {2, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", orientation " << c.orientation);
    root.mode = c.mode;
    KORVA_UniversalUtilities::setOrientation(c.orientation);
    // The sizing happens as the screen appears, so that step is called directly. Each call has to
    // start from the original size: rows two and three both expect 80 more, where adding to the
    // previous result would give 160.
    screen().viewWillAppear(false);
    EXPECT_EQ(screen().m_ScrollView->contentSize(), (host::uikit::Size{original.width, original.height + c.added}));
  }

  // Turning: only the following layout (mode 3) resizes, by 363 less the main height on
  // its side.
  root.mode = 1;
  // The loop's last row left the device on its side and the content at its original size. The
  // checks below depend on that, so a row added at the end must leave the same state.
  const host::uikit::Rect frame = screen().m_ScrollView->frame();
  screen().orientationChanged();
  EXPECT_EQ(screen().m_ScrollView->frame(), frame);
  root.mode = 3;
  screen().orientationChanged();
  // The frame starts at 32 and is 331 high, so it ends at 363. The content grows by 363 - 320 =
  // 43.
  EXPECT_EQ(screen().m_ScrollView->frame(), (host::uikit::Rect{0, 32, 320, 331}));
  EXPECT_EQ(screen().m_ScrollView->contentSize(), (host::uikit::Size{original.width, original.height + 363 - 320}));
  // Turning back upright has to undo the 43 added above, and it also restores the shared
  // orientation for later tests.
  KORVA_UniversalUtilities::setOrientation(1);
  screen().orientationChanged();
  EXPECT_EQ(screen().m_ScrollView->contentSize(), original);
}

// Each password is either refused with its own message and no request, or sent, with the request
// both pending and mapped. Five blanks would satisfy the length rule, so their refusal shows that
// blanks are checked separately.
TEST_F(SignIn, ThePasswordIsCheckedLocallyBeforeAnythingIsSent) {
  EXPECT_TRUE(screen().m_txfPassword->secureTextEntry);
  screen().m_txfPassword->setText("hunter22");
  EXPECT_EQ(screen().m_txfPassword->displayedText().find("hunter"), std::string::npos);

  // Each of these letters takes two bytes in UTF-8. Counting bytes would accept 3 of them as 6 and
  // refuse 16 as 32, the opposite of what the table expects.
  const auto accents = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\u00e9";
    return text;
  };
  const struct {
    std::string password;
    int refusal;  // 0: sent
  } cases[] = {
      {"", KorvaText::KORVA_ERROR_PASSWORD_REQUIRED_STR},
      {"     ", KorvaText::KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR},
      {"ab cd", KorvaText::KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR},
      {"abc", KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR},
      {std::string(17, 'p'), KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR},
      {"abcd", 0},
      {std::string(16, 'p'), 0},
      // Counted in characters, as the registration form counts them, not in bytes.
      {"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9\u00e8\u00e0", 0},
      {accents(16), 0},
      {accents(3), KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR},
      {accents(17), KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR},
  };
  // The length refusal explains the length rule.
  EXPECT_NE(KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR).find("4 to 16"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.password + "\"");
    flow->closeErrorView();
    // A password that was sent is never answered in this test, so its loading pop-up is still up
    // when the next pass begins.
    flow->closeLoadingView();
    const int before = requestsRegistered();
    signInWith(c.password);
    if (c.refusal) {
      EXPECT_EQ(alertMessage(), KORVA_Text(c.refusal));
      EXPECT_FALSE(flow->isLoading());
      EXPECT_EQ(requestsRegistered(), before);
    } else {
      EXPECT_EQ(flow->errorView(), nullptr);
      ASSERT_TRUE(flow->isLoading());
      // The request registered for the sign-in's error event must be the very one the flow is
      // waiting for, or its answer would not end the wait.
      EXPECT_EQ(requestFor(Event_AuthenticateManualError), flow->m_WaitingRequestId);
      EXPECT_EQ(dm().mPendingRequests.count(flow->m_WaitingRequestId), 1u);
      EXPECT_TRUE(IsRequestMapped(flow->m_WaitingRequestId));
    }
  }
}

// The code may arrive as a number or as text, as -20090 and "-1013" show. Two codes send the
// player back to the e-mail entry with an alert, an unknown user id goes to set-up, and a wrong
// password stays on the sign-in screen without an alert. Other codes, and null, show the general
// error.
TEST_F(SignIn, EachRefusalCodeLeadsWhereItShould) {
  const std::string unexpected = KORVA_Text(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR);
  const struct {
    json code;
    int screen;
    std::string alert;
    const char* tag;  // 80038's, "" none
  } cases[] = {
      {-20090, 1, KORVA_Text(KorvaText::KORVA_ERROR_TOO_MANY_ATTEMPTS), "Lockout"},
      {"-1013", 1, KORVA_Text(KorvaText::KORVA_ERROR_HALVEX_LOGIN_DISABLED), ""},
      {-20022, 6, "", "Unknown User ID"},
      {-20017, 3, "", "Incorrect Password"},
      {-1, 3, unexpected, ""},
      {nullptr, 3, unexpected, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.dump());
    flow->closeErrorView();
    // Earlier rows leave the sign-in screen, so each pass opens it anew. The event record is
    // emptied after that, not before.
    flow->gotoScreen(3, json{{"email", "ann@example.com"}, {"velmarId", "4242"}});
    ResetLoggedServerEventsForTesting();
    signInWith("s3cret");
    answer(Event_AuthenticateManualError, json{{"errorCode", c.code}});
    EXPECT_FALSE(flow->isLoading());
    // A refusal must also take the request off the pending list, not only close the pop-up.
    EXPECT_TRUE(dm().mPendingRequests.empty()) << "no longer pending";
    EXPECT_EQ(flow->getCurrentScreen(), c.screen);
    EXPECT_EQ(alertMessage(), c.alert);
    const auto tags = tracked(80038);
    if (*c.tag) {
      ASSERT_EQ(tags.size(), 1u);
      EXPECT_EQ(tags[0].value1, c.tag);
      EXPECT_EQ(tags[0].value2, "Logo");
    } else {
      EXPECT_TRUE(tags.empty());
    }
  }
  // The last two cases: the retry alert's title, the password emptied.
  EXPECT_EQ(alertTitle(), KORVA_Text(KorvaText::KORVA_LOGIN_SOMETHING_WENT_WRONG_STR));
  // A retry starts with an empty field, so the refused password is not sent again by mistake.
  EXPECT_EQ(screen().m_txfPassword->text(), "");
}

TEST_F(SignIn, AnUnknownUserIdGoesToSetUpWithTheAccountIdReceived) {
  signInWith("s3cret");
  answer(Event_AuthenticateManualError, json{{"errorCode", "-20022"}});
  EXPECT_EQ(flow->getCurrentScreen(), 6);
  // The answer held only the code. The address and account id therefore come from the parameters
  // the sign-in screen was opened with, and the password from its field.
  EXPECT_EQ(flow->screenParameters(),
            (json{{"email", "ann@example.com"}, {"password", "s3cret"}, {"velmarId", "4242"}}));
}

// The screen has two views and shows one at a time: the login view is taken out of its parent
// while the wrong-password view is up, and trying again swaps them back.
TEST_F(SignIn, AWrongPasswordShowsItsViewUntilThePlayerTriesAgain) {
  signInWith("s3cret");
  answer(Event_AuthenticateManualError, json{{"errorCode", -20017}});
  ASSERT_TRUE(screen().showsBadPasswordView());
  EXPECT_TRUE(screen().m_viewBadPassword->isDescendantOf(flow->view().get()));
  EXPECT_EQ(screen().m_viewLogin->superview(), nullptr);
  EXPECT_EQ(screen().m_lblEmailBadPassword->text(), "ann@example.com");
  // Emptied here so that the single sign-in step counted below can only come from the retry.
  ResetLoggedServerEventsForTesting();
  screen().actionReenterPassword();
  EXPECT_FALSE(screen().showsBadPasswordView());
  EXPECT_TRUE(screen().m_viewLogin->isDescendantOf(flow->view().get()));
  EXPECT_EQ(screen().m_txfPassword->text(), "");
  ASSERT_EQ(tracked(80037).size(), 1u);
  EXPECT_EQ(tracked(80037)[0].value1, "1 - SignIn_Screen");
}

// A missing "authenticated" flag counts as success, and only an explicit false shows the failure
// alert. After that the user record decides: an id of "0", a missing id, an empty name or no
// record at all means the account is unfinished and goes to set-up, screen 6.
TEST_F(SignIn, ASignInResultEndsTheFlowOnlyForAUserWithAnIdAndAName) {
  signIn();  // the identity service reports a signed-in user when screen 0 is asked for
  const struct {
    json data;
    int screen;        // afterwards, 0 for the flow's end
    bool failedAlert;  // KORVA_ERROR_LOGIN_FAILED_STR
  } cases[] = {
      {json{{"userInfo", userRecord("4242", "77", "ann")}}, 0, false},
      {json{{"authenticated", true}, {"userInfo", userRecord("4242", "77", "ann")}}, 0, false},
      {json{{"authenticated", false}, {"userInfo", userRecord("4242", "77", "ann")}}, 3, true},
      {json{{"userInfo", userRecord("4242", "0", "ann")}}, 6, false},
      {json{{"userInfo", userRecord("4242", "77", "")}}, 6, false},
      {json{{"userInfo", userRecord("4242", nullptr, "ann")}}, 6, false},
      {json::object(), 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.dump());
    flow->closeErrorView();
    flow->gotoScreen(3, json{{"email", "ann@example.com"}, {"velmarId", "4242"}});
    // Opening the sign-in screen reports "enter password" to the root, which would otherwise
    // appear in the calls compared below.
    root.calls.clear();
    ResetLoggedServerEventsForTesting();
    signInWith("s3cret");
    answer(Event_AuthenticateManualDone, c.data);
    EXPECT_FALSE(flow->isLoading());
    EXPECT_TRUE(dm().mPendingRequests.empty());
    // Ending the flow leaves the screen number as it was, so the end is recognised by the call to
    // the root and the success step, not by the number.
    if (c.screen == 0) {
      EXPECT_EQ(root.calls, std::vector<std::string>{"done NO"});
      ASSERT_EQ(tracked(80037).size(), 1u);
      EXPECT_EQ(tracked(80037)[0].value1, "2 - SignIn_Success");
    } else {
      EXPECT_TRUE(root.calls.empty());
      EXPECT_EQ(flow->getCurrentScreen(), c.screen);
      EXPECT_EQ(alertMessage(), c.failedAlert ? KORVA_Text(KorvaText::KORVA_ERROR_LOGIN_FAILED_STR) : "");
    }
  }
}

TEST_F(SignIn, NoTypedPasswordReachesTheLog) {
  // The capture has to exist before the first sign-in, so that the lines written while sending are
  // checked as well.
  testsupport::LogCapture log;
  const std::string password = "Zq7secretPw";
  signInWith(password);
  // The password is planted twice in the result, as a field of its own and inside a longer request
  // text, so hiding the field alone would not be enough. This code also hands the password on to
  // the set-up screen, which takes that step into the check.
  answer(Event_AuthenticateManualError,
         json{{"errorCode", -20022}, {"password", password}, {"request", "email=a&password=" + password}});
  flow->gotoScreen(3, json{{"email", "ann@example.com"}, {"velmarId", "4242"}});
  signInWith(password);
  answer(Event_AuthenticateManualDone, json{{"password", password}, {"userInfo", userRecord("4242", "0", "ann")}});
  // Without this check the search below would pass on an empty log and prove nothing.
  ASSERT_FALSE(log.lines().empty()) << "the results were logged";
  EXPECT_TRUE(log.contains("Sign-in result"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

// Going back passes no parameters. Creating an account also returns to the e-mail entry, not
// straight to the registration form, but carries the address along. Recovery receives the address
// too.
TEST_F(SignIn, TheScreensLinksLeadBackRecoverOrCreate) {
  const struct {
    void (SignInViewController::*action)();
    int screen;
    json parameters;
  } cases[] = {
      {&SignInViewController::actionBack, 1, nullptr},
      {&SignInViewController::actionRecoverPassword, 5, json{{"email", "ann@example.com"}}},
      {&SignInViewController::actionCreateAccount, 1, json{{"email", "ann@example.com"}}},
  };
  for (const auto& c : cases) {
    // Each link leaves the sign-in screen, so it is opened again before the next one is pressed.
    flow->gotoScreen(3, json{{"email", "ann@example.com"}});
    (screen().*c.action)();
    EXPECT_EQ(flow->getCurrentScreen(), c.screen);
    EXPECT_EQ(flow->screenParameters(), c.parameters);
  }
}

}  // namespace
