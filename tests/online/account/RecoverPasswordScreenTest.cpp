// The password recovery screen against the fake identity service: an invalid address is
// refused before anything is sent, an address without an account shows the no-account
// view and sends no password request, a known one gets the new password and the sent view;
// the recovery funnel records each step.
#include <gtest/gtest.h>

#include "AccountSetupFixture.h"
#include "online/account/RecoverPasswordViewController.h"

namespace {

using accounttest::AccountSetupScreens;

// Drives the recovery screen inside the fixture's registration flow, calling its actions directly
// instead of tapping buttons. The first two tests let the request run to the fake server and wait
// for the screen to change view, then compare request counts, labels and funnel entries. The last
// one sends nothing through the screen: it hands failure events straight to the registration
// callback. Request counts and logged events outlast a single screen, so checks rely on a baseline
// or a reset taken beforehand.
class RecoverPassword : public AccountSetupScreens {};

TEST_F(RecoverPassword, TheLookupDecidesBetweenTheSentAndNoAccountViews) {
  struct Case {
    const char* email;
    bool known;
  };
  for (const Case c : {Case{"sam@example.com", true}, Case{"nobody@example.com", false}}) {
    SCOPED_TRACE(c.email);
    // Must come before the screen opens, because opening it already logs step 1, which the
    // expected funnel includes.
    ResetLoggedServerEventsForTesting();
    // Both cases share one server, so counts are compared as differences: the known address raises
    // both by one, the unknown one raises only the look-up count.
    const size_t lookups = requests("getRegisteredUsersByEmail"), mails = requests("forgotPassword");
    auto* screen =
        open<RecoverPasswordViewController>(kRegistrationScreenRecoverPassword, {{"email", c.email}});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->m_txtEmail->text(), c.email);
    EXPECT_EQ(screen->view(), screen->m_ViewEnterEmail);
    EXPECT_EQ(screen->m_btnEnterEmail->title(), KORVA_Text(KorvaText::KORVA_LOGIN_CONTINUE_STR));
    EXPECT_EQ(screen->m_btnNextStep->title(), KORVA_Text(KorvaText::KORVA_LOGIN_CONTINUE_STR));
    screen->actionRecoverPassword();
    // The wait has begun by the time the action returns; the answer arrives only while await runs.
    EXPECT_TRUE(flow->isLoading());
    const auto shown = c.known ? screen->m_ViewEmailSent : screen->m_ViewAccountDoesNotExists;
    ASSERT_TRUE(await([&] { return screen->view() == shown; }));
    settle();
    EXPECT_FALSE(flow->isLoading());
    EXPECT_EQ(shown->superview(), flow->view().get()) << "the view on show takes the entry view's place";
    EXPECT_EQ(screen->m_ViewEnterEmail->superview(), nullptr);
    EXPECT_EQ(requests("getRegisteredUsersByEmail"), lookups + 1);
    EXPECT_EQ(requests("forgotPassword"), mails + (c.known ? 1 : 0));
    EXPECT_EQ((c.known ? screen->m_labelSentEmailTo_01 : screen->m_labelSentEmailTo_02)->text(), c.email);
    const std::vector<std::string> expected =
        c.known
            ? std::vector<std::string>{"1 - RecoverPassword_Screen", "2 - Email_Entered",
                                       "3 - RecoverPassword_Success"}
            : std::vector<std::string>{"1 - RecoverPassword_Screen", "2 - Email_Entered", "3a - NoAccount"};
    EXPECT_EQ(funnel(kFunnelRecoverPassword), expected);
  }
}

TEST_F(RecoverPassword, AnInvalidAddressIsRefusedAndAnotherCanBeEnteredAfterNoAccount) {
  auto* screen =
      open<RecoverPasswordViewController>(kRegistrationScreenRecoverPassword, {{"email", "not an address"}});
  screen->actionRecoverPassword();
  EXPECT_EQ(alert(), KORVA_Text(KorvaText::KORVA_ERROR_ENTER_VALID_EMAIL_STR));
  EXPECT_FALSE(flow->isLoading());
  // A zero count right after the action would prove little, so the flow settles first.
  settle();
  EXPECT_EQ(requests("getRegisteredUsersByEmail"), 0u);
  flow->closeErrorView();

  screen->m_txtEmail->setText("nobody@example.com");
  screen->actionRecoverPassword();
  ASSERT_TRUE(await([&] { return screen->view() == screen->m_ViewAccountDoesNotExists; }));
  // Drops the steps of the failed attempt, so the funnel below holds only what returning to the
  // entry view logs: step 1 again.
  ResetLoggedServerEventsForTesting();
  screen->actionEnterNewEmail();
  EXPECT_EQ(screen->view(), screen->m_ViewEnterEmail);
  EXPECT_EQ(screen->m_ViewEnterEmail->superview(), flow->view().get());
  EXPECT_EQ(funnel(kFunnelRecoverPassword), std::vector<std::string>{"1 - RecoverPassword_Screen"});

  // From there the registration form takes the address along.
  screen->actionCreateAccount();
  EXPECT_EQ(flow->getCurrentScreen(), kRegistrationScreenRegister);
  EXPECT_EQ(flow->screenParameters().value("email", ""), "nobody@example.com");
}

TEST_F(RecoverPassword, AFailedLookupOrPasswordRequestEndsTheWaitWithTheNetworkAlert) {
  for (int event : {192, 258}) {  // the look-up's failure, then the password request's
    SCOPED_TRACE(event);
    // Removes the alert left by the first pass, so the non-empty check below answers for this
    // pass's event.
    flow->closeErrorView();
    auto* screen =
        open<RecoverPasswordViewController>(kRegistrationScreenRecoverPassword, {{"email", "sam@example.com"}});
    ASSERT_TRUE(screen);
    // The wait is started by hand under request id 31, and the failure below carries the same id.
    flow->showLoadingAlert("Checking", 31);
    RegistrationEventCallback(event, 31, nlohmann::json{{"errorCode", "-5"}});
    EXPECT_FALSE(flow->isLoading());
    EXPECT_TRUE(flow->networkError);
    EXPECT_FALSE(alert().empty());
    EXPECT_EQ(screen->view(), screen->m_ViewEnterEmail) << "the entry view stays for another try";
  }
}

}  // namespace
