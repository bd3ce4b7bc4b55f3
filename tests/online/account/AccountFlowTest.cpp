// The account flow's controller (screen switch, its listener, pop-ups, funnel events) and
// its free functions (the e-mail pattern, full names, opt-in countries).
#include <gtest/gtest.h>

#include "AccountFlowSupport.h"
#include "App/CoreEvents.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/device/DeviceNetwork.h"
#include "online/account/EnterEmailViewController.h"
#include "online/account/RegistrationViewController.h"
#include "online/social/IdentityModule.h"

using accounttest::AccountFlowTest;
using accounttest::tracked;
using nlohmann::json;

// The table pins what the pattern accepts, which is not everything a mail standard says. A
// 185-character domain label passes, and the longest accepted address here has 64 + 1 + 185 + 4 =
// 254 characters. One more "b" makes 255 and is refused. The two inputs of 10000 characters or
// more must simply come back refused.
TEST(AccountText, TheEmailPatternAcceptsAndRefusesTheseAddresses) {
  const struct {
    std::string address;
    bool valid;
  } cases[] = {
      {"first.last-name@my-host.example.com", true},
      {"a@b.co", true},
      {"o'neil+tag/x=y?{z}|~#$%&*^_`!@mail.example", true},
      {"Ann@Example.COM", true},      // upper case at a label's ends and in the last label
      {"ann@ExAmple.com", false},     // upper case inside a domain label before the last
      {"ann@localhost", false},       // no dot in the domain
      {"first..last@example.com", false},
      {".ann@example.com", false},
      {"ann.@example.com", false},
      {"ann@example.com.", false},
      {"ann@-example.com", false},
      {"ann@example-.com", false},
      {"ann@example..com", false},
      {"ann@@example.com", false},
      {"ann example@example.com", false},
      {"ann@exa_mple.com", false},
      {"anné@example.com", false},
      {"", false},
      {"@example.com", false},
      {std::string(64, 'a') + "@" + std::string(185, 'b') + ".com", true},   // 254 characters
      {std::string(64, 'a') + "@" + std::string(186, 'b') + ".com", false},  // 255
      {std::string(10000, 'a') + "@example.com", false},
      {std::string(10000, '.'), false},
  };
  for (const auto& c : cases) {
    // Cut to 80 characters so that a failure on one of the very long addresses does not flood the
    // output.
    SCOPED_TRACE(c.address.substr(0, 80));
    EXPECT_EQ(IsValidEmailAddress(c.address), c.valid);
  }
}

// "  Mary Ann Smith \n" is trimmed at both ends first, then cut at the blank after "Mary", so
// everything behind it, "Ann Smith", becomes the last name. A single word gives an empty last name
// and still counts as a success.
TEST(AccountText, AFullNameSplitsAtItsFirstBlankAfterTrimming) {
  const struct {
    const char* full;
    bool ok;
    const char* first;
    const char* last;
  } cases[] = {
      {"  Mary Ann Smith \n", true, "Mary", "Ann Smith"},
      {"Cher", true, "Cher", ""},
      {"\tJo Lee\r\n", true, "Jo", "Lee"},
      {"", false, "keep", "keep"},
      {" \n\t ", false, "keep", "keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full);
    // The preset words show whether the outputs were written. Blank input must return false and
    // leave both at "keep", while "Cher" must overwrite the last name with an empty string.
    std::string first = "keep", last = "keep";
    EXPECT_EQ(SplitFullName(c.full, first, last), c.ok);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

// The whole code has to match, in either case: "GBR" is refused although it begins with "GB", and
// so is the empty string.
TEST(AccountText, OptInCountriesAreReadInAnyCase) {
  for (const char* on : {"gb", "UK", "us", "Mx", "SE", "PR"}) EXPECT_TRUE(isDefaultOptInCountry(on)) << on;
  for (const char* off : {"CH", "JP", "DE", "HR", "", "GBR", "NO"}) EXPECT_FALSE(isDefaultOptInCountry(off)) << off;
}

TEST_F(AccountFlowTest, StartingOpensTheEmailEntryAndBecomesTheCurrentController) {
  EXPECT_EQ(GetRegistrationController(), flow.get());
  EXPECT_EQ(flow->getCurrentScreen(), 1);
  ASSERT_NE(shown<EnterEmailViewController>(), nullptr);
  EXPECT_EQ(shown<EnterEmailViewController>()->rootControllerDelegate, flow.get());
  EXPECT_TRUE(shown<EnterEmailViewController>()->view()->isDescendantOf(flow->view().get()));
  // Dropping the fixture's pointer must destroy the controller, and with it the global current
  // controller. If a screen or the listener shared ownership of the flow, it would live on and the
  // next check would fail.
  flow.reset();
  EXPECT_EQ(GetRegistrationController(), nullptr);
  // The listener stays registered: a late result finds no controller and does nothing.
  RegistrationEventCallback(Event_HalvexServerError, 7, json{{"errorCode", "1"}});
  RegistrationEventCallback(Event_AutoLoginDone, 7, json{{"authenticated", true}});
  EXPECT_TRUE(root.calls.empty());
}

// Screen 0 is a request to finish, not a screen. With a user signed in, the root is told the flow
// is done, and only the exact text "YES" under "newuser" reports a new account. "yes", a missing
// key and null parameters all report an existing one.
TEST_F(AccountFlowTest, ScreenZeroEndsTheFlowWhileSignedInTellingWhetherTheAccountIsNew) {
  signIn();
  const struct {
    json parameters;
    const char* call;
  } cases[] = {{nullptr, "done NO"},
               {json{{"newuser", "YES"}}, "done YES"},
               {json{{"newuser", "NO"}}, "done NO"},
               {json{{"newuser", "yes"}}, "done NO"},
               {json{{"email", "a@b.co"}}, "done NO"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters.dump());
    // Each pass opens the sign-in screen first, so that there is a screen to be freed and a
    // number, 3, that has to survive the request for screen 0.
    flow->gotoScreen(3, nullptr);
    root.calls.clear();
    flow->gotoScreen(0, c.parameters);
    EXPECT_EQ(root.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(flow->getCurrentScreen(), 3) << "the screen number is left as it was";
    EXPECT_EQ(flow->getSubState(), nullptr) << "the screen on show was freed";
  }
  // Without a signed-in user the same request must not end the flow: the root hears nothing and
  // the e-mail entry opens instead.
  IdentityModuleLogout();
  root.calls.clear();
  flow->gotoScreen(0, nullptr);
  EXPECT_TRUE(root.calls.empty());
  EXPECT_NE(shown<EnterEmailViewController>(), nullptr);
}

// A number without a controller still becomes the current screen, and the screen shown before it
// is removed. The second half walks through the real screens and checks which event type each one
// logs its first step under.
TEST_F(AccountFlowTest, ScreensWithoutAControllerShowNothingAndTheFunnelsStartOnTheirFirstScreen) {
  for (int none : {4, 7, 42}) {
    // Start from a real screen each time, otherwise there would be nothing on show for the unknown
    // number to remove.
    flow->gotoScreen(1, nullptr);
    flow->gotoScreen(none, nullptr);
    EXPECT_EQ(flow->getSubState(), nullptr);
    EXPECT_EQ(flow->getCurrentScreen(), none);
    EXPECT_EQ(flow->view()->subviews().size(), 0u);
  }

  // The screens opened so far may have logged steps of their own. The exact counts below hold only
  // from an empty record.
  ResetLoggedServerEventsForTesting();
  flow->gotoScreen(3, json{{"email", "a@b.co"}});
  EXPECT_EQ(root.calls, std::vector<std::string>{"enter password"});
  ASSERT_EQ(tracked(80037).size(), 1u);
  EXPECT_EQ(tracked(80037)[0].value1, "1 - SignIn_Screen");
  EXPECT_EQ(tracked(80037)[0].value2, "Logo");
  // Set-up keeps the funnel of the screen before it.
  flow->gotoScreen(6, nullptr);
  ASSERT_EQ(tracked(80037).size(), 2u);
  EXPECT_EQ(tracked(80037)[1].value1, "1a - SetUsername_Screen");
  flow->gotoScreen(5, nullptr);
  ASSERT_EQ(tracked(80053).size(), 1u);
  EXPECT_EQ(tracked(80053)[0].value1, "1 - RecoverPassword_Screen");
  flow->gotoScreen(2, nullptr);
  ASSERT_EQ(tracked(80034).size(), 1u);
  EXPECT_EQ(tracked(80034)[0].value1, "1 - Sign-Up Screen");
  // The funnel type follows the last screen that starts one: 80037 for sign-in, 80053 for recovery
  // and now 80034 for sign-up.
  EXPECT_EQ(flow->getKORVATrackingFunnelType(), 80034);
}

TEST_F(AccountFlowTest, ServerAndGeneralErrorsEndTheWaitWithTheNetworkAlert) {
  const std::string netText = KORVA_Text(KorvaText::KORVA_ERROR_Halvex_NET_NOT_REACHED_STR);
  for (int event : {Event_HalvexServerError, Event_GeneralError, Event_ServerError}) {
    SCOPED_TRACE(event);
    ResetLoggedServerEventsForTesting();
    // The earlier pass left an alert with the same text, which would satisfy the message check
    // even if this event showed nothing.
    flow->closeErrorView();
    flow->showLoadingAlert("Loading", 12);
    ASSERT_TRUE(flow->isLoading());
    EXPECT_FALSE(flow->getSubState()->view()->isUserInteractionEnabled());
    // The event carries the id the loading pop-up was opened with, 12, so it counts as the answer
    // to the request being waited for.
    RegistrationEventCallback(event, 12, json{{"errorCode", "-5"}, {"errorReason", "down"}});
    EXPECT_FALSE(flow->isLoading());
    EXPECT_EQ(alertMessage(), netText);
    EXPECT_TRUE(flow->networkError);
    ASSERT_EQ(tracked(80055).size(), 1u);
    EXPECT_EQ(tracked(80055)[0].value1, "Failed to Load");
    EXPECT_EQ(tracked(80055)[0].value2, "SignIn");
  }
  // An unreachable server ends the wait on every screen that waits for one.
  for (int screen : {1, 2, 3, 5, 6}) {
    SCOPED_TRACE("57 on screen " + std::to_string(screen));
    flow->closeErrorView();
    // Screen 4 is left out of this list because it has no controller. There the same event shows
    // no alert, as the automatic sign-in test below checks.
    flow->gotoScreen(screen, json{{"email", "a@b.co"}});
    flow->showLoadingAlert("Loading", 13);
    RegistrationEventCallback(Event_ServerUnavailable, 13, json::object());
    EXPECT_FALSE(flow->isLoading());
    EXPECT_EQ(alertMessage(), netText);
    EXPECT_EQ(flow->getCurrentScreen(), screen);
  }
  // Offline, the record says so.
  host::device::setNetworkTypeOverride("N");
  ResetLoggedServerEventsForTesting();
  // Nothing is loading any more at this point, so the failure is recorded even when there is no
  // wait to end.
  RegistrationEventCallback(Event_GeneralError, 1, json::object());
  ASSERT_EQ(tracked(80055).size(), 1u);
  EXPECT_EQ(tracked(80055)[0].value1, "No connection");
}

// With no screen to pass results to, the controller acts on the automatic sign-in's outcome
// itself. A result without the "authenticated" flag counts as not signed in and opens the e-mail
// entry. A success tells the root and leaves the number at 4.
TEST_F(AccountFlowTest, WithNoScreenShownOnlyTheAutomaticSignInResultsAreHandled) {
  const struct {
    int event;
    json data;
    const char* call;  // "" none
    int screen;        // afterwards
    bool alert;
  } cases[] = {
      {Event_AutoLoginDone, json{{"authenticated", true}}, "done NO", 4, false},
      {Event_AutoLoginDone, json{{"authenticated", false}}, "", 1, false},
      {Event_AutoLoginDone, json::object(), "", 1, false},
      {Event_AutoLoginError, json::object(), "", 4, true},
      {Event_AutoLoginStarted, json::object(), "", 4, false},
      {Event_ServerUnavailable, json::object(), "", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + " " + c.data.dump());
    root.calls.clear();
    flow->closeErrorView();
    // Screen 4 has no controller, which gives the state under test. It is asked for again in each
    // pass because a refused sign-in moves the flow to screen 1.
    flow->gotoScreen(4, nullptr);
    RegistrationEventCallback(c.event, 3, c.data);
    EXPECT_EQ(root.calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    EXPECT_EQ(flow->getCurrentScreen(), c.screen);
    EXPECT_EQ(flow->errorView() != nullptr, c.alert);
  }
}

TEST_F(AccountFlowTest, CancellingTheLoadingPopupCancelsItsRequestAndReturnsToTheEmailEntry) {
  flow->gotoScreen(3, json{{"email", "a@b.co"}});
  // The request is mapped by hand so that the cancel has something to remove. No real request is
  // sent here.
  MapRequestToListener(77, 4);
  flow->showLoadingAlert("Signing in", 77);
  // An error pop-up is up together with the loading one, to check that cancelling clears both.
  flow->showAlert(std::string("under"));
  flow->cancelLoading();
  EXPECT_FALSE(IsRequestMapped(77));
  EXPECT_FALSE(flow->isLoading());
  EXPECT_EQ(flow->errorView(), nullptr);
  EXPECT_EQ(flow->getCurrentScreen(), 1);
  // Showing the loading pop-up switches off touches on the screen, so the e-mail entry has to
  // accept them again after the cancel.
  EXPECT_TRUE(flow->getSubState()->view()->isUserInteractionEnabled());
}

// Leaving needs two things at the moment the alert is closed: the alert was a network alert, and
// the device is offline. The fixture starts online, so the first close only removes the pop-up.
TEST_F(AccountFlowTest, ClosingTheNetworkAlertLeavesTheAccountScreensOnlyWhileStillOffline) {
  flow->showGenericNetworkAlertWithErrorCode(66);
  flow->errorPopupClickedButtonAtIndex(0);
  EXPECT_TRUE(root.calls.empty()) << "online again: the flow goes on";
  EXPECT_EQ(flow->errorView(), nullptr);

  host::device::setNetworkTypeOverride("N");
  // A plain alert closed while offline must not leave the flow, so the mark set by the first
  // network alert may not linger until here.
  flow->showAlert(std::string("not a network failure"));
  flow->errorPopupClickedButtonAtIndex(0);
  EXPECT_TRUE(root.calls.empty());
  flow->showGenericNetworkAlertWithErrorCode(66);
  flow->errorPopupClickedButtonAtIndex(0);
  EXPECT_EQ(root.calls, std::vector<std::string>{"exit"});
  EXPECT_FALSE(flow->networkError);
}

// A new alert replaces the one on show instead of stacking, which is why two subviews remain after
// the second call. Passing no message at all selects the generic error text.
TEST_F(AccountFlowTest, AlertsTakeTheDefaultTitleAndTheGenericErrorWithoutAMessage) {
  flow->showAlert(std::string("Bad thing"));
  EXPECT_EQ(alertTitle(), KORVA_Text(KorvaText::KORVA_ERROR_ERROR_TITLE_STR));
  EXPECT_EQ(alertMessage(), "Bad thing");
  flow->showAlert(std::string("Other"), std::string("Own title"));
  EXPECT_EQ(alertTitle(), "Own title");
  EXPECT_EQ(flow->view()->subviews().size(), 2u) << "the screen and one pop-up";
  flow->showAlert(std::nullopt);
  EXPECT_EQ(alertMessage(), KORVA_Text(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR));
  // The flow's view is 320 by 367, so the pop-up's middle must lie at 320 / 2 = 160 and it may be
  // no taller than the view.
  const auto f = flow->errorView()->view()->frame();
  EXPECT_DOUBLE_EQ(f.x + f.width / 2, 160);
  EXPECT_LE(f.height, 367);
}

TEST_F(AccountFlowTest, PauseAndResumeBracketTheScreensTouches) {
  const auto& screen = flow->getSubState()->view();
  flow->pausingView();
  EXPECT_FALSE(screen->isUserInteractionEnabled());
  flow->resumingView();
  EXPECT_TRUE(screen->isUserInteractionEnabled());
  // Touches are off before the pause this time. Resuming has to bring back that earlier state, not
  // simply switch them on.
  flow->setViewUserInteractionEnabled(false);
  flow->pausingView();
  flow->resumingView();
  EXPECT_FALSE(screen->isUserInteractionEnabled());
}

// On a tablet (mode 2) the account screens sit in a wider overlay: the loading pop-up is
// centred on the screen shown, elsewhere on the whole controller.
TEST_F(AccountFlowTest, OnATabletTheLoadingPopupIsCentredOnTheScreenShown) {
  flow->getView()->setFrame({0, 0, 768, 900});
  flow->getSubState()->view()->setFrame({0, 0, 320, 370});
  const struct {
    int mode;
    double width, height;  // what it is centred in
  } cases[] = {{0, 768, 900}, {2, 320, 370}, {3, 768, 900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The mode is set before the pop-up is shown because it decides the centre. Mode 2 gives (160,
    // 185), the middle of the 320 by 370 screen, and the other two modes give (384, 450).
    root.mode = c.mode;
    flow->showLoadingAlert("Loading", 5);
    const host::uikit::Rect f = flow->loadingView()->view()->frame();
    EXPECT_DOUBLE_EQ(f.x + f.width / 2, c.width / 2);
    EXPECT_DOUBLE_EQ(f.y + f.height / 2, c.height / 2);
  }
}

// When the device turns, only the phone layout that follows it (mode 3) puts the pop-ups
// back: the loading pop-up centred again with its size, the error pop-up at the top as
// high as the orientation allows (320 on its side, 369 upright), and the registration
// form's keyboard away.
TEST_F(AccountFlowTest, TurningTheDeviceReplacesThePopupsAndHidesTheFormsKeyboardOnlyInTheFollowingLayout) {
  flow->gotoScreen(2, json{{"email", "a@b.co"}});
  // The pointer does not own the form. It stays valid because nothing in the loop below changes
  // the screen.
  auto* form = dynamic_cast<RegistrationViewController*>(flow->getSubState());
  ASSERT_NE(form, nullptr);
  const struct {
    int mode;
    long orientation;
    bool replaced;
    double errorHeight;
  } cases[] = {{0, 3, false, 0}, {1, 3, false, 0}, {3, 3, true, 320}, {3, 1, true, 369}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", orientation " << c.orientation);
    root.mode = c.mode;
    flow->showLoadingAlert("Loading", 5);
    flow->showAlert(std::string("Something"));
    const host::uikit::Rect loading = flow->loadingView()->view()->frame();
    const host::uikit::Rect error = flow->errorView()->view()->frame();
    // Giving the field the focus brings up the keyboard, so that turning the device has something
    // to put away.
    form->m_txfUsername->becomeFirstResponder();
    ASSERT_EQ(host::uikit::TextField::firstResponder(), form->m_txfUsername.get());
    ASSERT_TRUE(form->m_btnHideKeyboard->isEnabled());

    KORVA_UniversalUtilities::setOrientation(c.orientation);
    flow->orientationChanged();
    EXPECT_EQ(flow->loadingView()->view()->frame(), loading) << "centred in the same controller";
    const host::uikit::Rect replaced{0, 0, 320, c.errorHeight};
    EXPECT_EQ(flow->errorView()->view()->frame(), c.replaced ? replaced : error);
    ASSERT_FALSE(flow->view()->subviews().empty());
    // The order of subviews is the drawing order, so the error pop-up must still be last after the
    // loading pop-up has been placed again.
    EXPECT_EQ(flow->view()->subviews().back(), flow->errorView()->view()) << "the error pop-up on top";
    EXPECT_EQ(host::uikit::TextField::firstResponder() == nullptr, c.replaced);
    // Hidden as by the form's own button: the keyboard's room comes off the form and the
    // button greys.
    EXPECT_EQ(form->mAddedKeyboardScrollViewOffset, !c.replaced);
    EXPECT_EQ(form->m_btnHideKeyboard->isEnabled(), !c.replaced);
    // In modes 0 and 1 the keyboard is still up here. It is put away by hand, along with both
    // pop-ups, so that the next pass starts from the same state.
    form->hideKeyboard();
    flow->closeErrorView();
    flow->dismissLoadingAlert();
  }
  // The orientation is shared state outside the fixture, so it is put back upright for the tests
  // that follow.
  KORVA_UniversalUtilities::setOrientation(1);
}
