// The registration form: what each field accepts, the live password checks, the rows
// re-stacked under a growing message line, keyboard avoidance and the user-name checks
// against the fake identity service.
#include <set>

#include "RegistrationFormSupport.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/KeyboardView.h"
#include "host/uikit/TextField.h"
#include "support/TestSupport.h"

using registrationtest::RegistrationFormTest;
using host::uikit::Point;
using host::uikit::Rect;
using host::uikit::TextField;
using host::uikit::TextRange;

namespace {

double bottom(const host::uikit::View& v) { return v.frame().y + v.frame().height; }

// The fixture's result images differ in size (see RegistrationFormSupport.h).
bool showsImage(const host::uikit::ImageView& view, const char* name) {
  auto expected = host::cg::loadNamedImage(name);
  return view.image() && expected && view.image()->width() == expected->width();
}

}  // namespace

TEST_F(RegistrationFormTest, EachFieldAcceptsOnlyWhatItsLimitAllows) {
  RegistrationViewController& f = open();
  struct Case {
    TextField* field;
    const char* text;
    TextRange range;
    const char* replacement;
    bool accepted;
  } cases[] = {
      {f.m_txfDateofBirth.get(), "1", {1, 0}, "3", true},
      {f.m_txfDateofBirth.get(), "13", {2, 0}, "5", false},    // a third character
      {f.m_txfDateofBirth.get(), "1", {1, 0}, "a", false},     // a letter
      {f.m_txfDateofBirth.get(), "13", {1, 1}, "", true},      // deleting
      {f.m_txfDateofBirth.get(), "", {0, 0}, "", true},        // nothing typed reads as a digit
      {f.m_txfPassword.get(), "abcdefghijklmnop", {16, 0}, "q", false},
      {f.m_txfPassword.get(), "abcdefghijklmno", {15, 0}, "p", true},
      {f.m_txfPassword.get(), "abcdefghijklmnop", {16, 0}, "\n", true},
      {f.m_txfPasswordVerify.get(), "abcdefghijklmnop", {16, 0}, "q", false},
      {f.m_txfUsername.get(), "abcdefghijklmnop", {16, 0}, "q", false},
      {f.m_txfUsername.get(), "abcdefghijklmnop", {3, 1}, "a long pasted name", true},  // over one character
      {f.m_txfUsername.get(), "abcdefghijklmnop", {3, 2}, "xyz", false},
      {f.m_txfUsername.get(), "abcdefghijklmnop", {16, 0}, "\n", true},
      {f.m_txfHome.get(), "abcdefghijklmnopqrstuvwxyz", {26, 0}, "more", true},  // no limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " + " + c.replacement);
    c.field->setText(c.text);
    EXPECT_EQ(f.shouldChangeCharactersInRange(*c.field, c.range, c.replacement), c.accepted);
  }
  // The phone row exists only when the service asks for it: a field of the form's own.
  auto phoneField = std::make_shared<TextField>();
  f.m_txfPhoneNumber = phoneField;
  phoneField->setText(std::string(21, '5'));
  EXPECT_FALSE(f.shouldChangeCharactersInRange(*phoneField, {21, 0}, "5"));
  EXPECT_TRUE(f.shouldChangeCharactersInRange(*phoneField, {21, 0}, "\n"));
  phoneField->setText(std::string(20, '5'));
  EXPECT_TRUE(f.shouldChangeCharactersInRange(*phoneField, {20, 0}, "5"));
  // After editing: a US or Canadian number of 10 digits is shown formatted, any other trimmed.
  for (const char* typed : {"4155550123", "  +44 20 7946 0958 "}) {
    SCOPED_TRACE(typed);
    phoneField->setText(typed);
    f.textFieldDidEndEditing(*phoneField);
    const std::string expected = KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada(typed)
                                     ? KORVA_Utilities::formatPhoneNumber(typed).value_or(typed)
                                     : KORVA_Utilities::trimPhoneNumber(typed);
    EXPECT_EQ(phoneField->text(), expected);
    EXPECT_NE(phoneField->text(), typed);
  }
}

TEST_F(RegistrationFormTest, PasswordFieldsMaskWhatIsTyped) {
  RegistrationViewController& f = open();
  for (TextField* field : {f.m_txfPassword.get(), f.m_txfPasswordVerify.get()}) {
    field->setText("secret1");
    EXPECT_TRUE(field->secureTextEntry);
    EXPECT_EQ(field->displayedText().find("secret1"), std::string::npos);
  }
}

TEST_F(RegistrationFormTest, LivePasswordChecksShowTheFirstFailureAndTheMismatchBeforeAnything) {
  RegistrationViewController& f = open();
  const std::string restrictions = text(KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR);
  const std::string spaces = text(KorvaText::KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR);
  const std::string invalid = text(KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR);
  const std::string mismatch = text(KorvaText::KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR);
  struct Case {
    const char* password;
    const char* confirmation;
    std::string passwordMessage, confirmationMessage;
  } cases[] = {
      {"abc", "", restrictions, ""},
      {"abcdefghijklmnopq", "", restrictions, ""},
      {"ab cd", "", spaces, ""},
      {"abcd?", "", invalid, ""},
      {"secret1", "sec", "", mismatch},  // too short as well, but the mismatch is what shows
      {"abcd?", "abcd?", invalid, invalid},
      {"secret1", "secret1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " / " + c.confirmation);
    f.m_lblConfirmError->setText(std::string("stale"));
    f.m_txfPassword->setText(c.password);
    f.m_txfPasswordVerify->setText(c.confirmation);
    f.actionPasswordEditDidFinish();  // runs the confirmation check too when it has text
    EXPECT_EQ(f.m_lblPasswordInfo->text(), c.passwordMessage);
    EXPECT_TRUE(showsImage(*f.m_imvPasswordOk, c.passwordMessage.empty() ? "confirm_verify.png" : "error.png"));
    if (*c.confirmation) {
      EXPECT_EQ(f.m_lblConfirmError->text(), c.confirmationMessage);
      EXPECT_TRUE(showsImage(*f.m_imvConfirmOk, c.confirmationMessage.empty() ? "confirm_verify.png" : "error.png"));
    } else {
      EXPECT_EQ(f.m_lblConfirmError->text(), "stale");  // an empty confirmation is not checked
    }
    EXPECT_FALSE(f.mVerifiedPwd);
    EXPECT_FALSE(f.mVerifiedPwdConfirm);
  }
  // Beginning a new password clears the confirmation's verdict.
  f.actionPasswordEditDidBegin();
  EXPECT_EQ(f.m_lblConfirmError->text(), "");
  EXPECT_EQ(f.m_imvConfirmOk->image(), nullptr);
}

TEST_F(RegistrationFormTest, AGrowingMessageLinePushesEveryRowBelowItByItsGrowth) {
  RegistrationViewController& f = open();
  f.moveDownRemainingFields(f.m_txfUsername.get());
  std::vector<std::shared_ptr<host::uikit::View>> below = {
      f.m_txfPassword,  f.m_lblPassword,    f.m_imvPasswordOk, f.m_lblPasswordInfo, f.m_txfPasswordVerify,
      f.m_lblConfirm,   f.m_imvConfirmOk,   f.m_lblConfirmError, f.m_txfDateofBirth, f.m_lblBirthDate,
      f.m_TOSWebView,   f.m_BtnTOS,         f.m_lblQZUpdates,  f.m_BtnOptIn,        f.m_BtnCancel,
      f.m_LblCancel,    f.m_BtnSignUp,      f.m_lblInfoMessageBottom, f.m_imageBkgBottom};
  std::vector<double> before;
  for (auto& v : below) before.push_back(v->frame().y);
  const double usernameY = f.m_txfUsername->frame().y;
  const double contentBefore = f.m_ScrollView->contentSize().height;

  // Two suggestions that do not fit one line: the user-name message line grows.
  f.m_lblUsernameOk->setText(std::string(
      "Try a-very-long-suggested-name-one, a-very-long-suggested-name-two, a-very-long-suggested-name-three"));
  const double growth = bottom(*f.m_lblUsernameOk) - (f.m_lblUsernameOk->frame().y + f.mOriginalInfoSize.height);
  ASSERT_GT(growth, 0);
  for (size_t i = 0; i < below.size(); ++i) EXPECT_DOUBLE_EQ(below[i]->frame().y, before[i] + growth) << i;
  EXPECT_DOUBLE_EQ(f.m_txfUsername->frame().y, usernameY);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentSize().height, contentBefore + growth);

  // The confirmation's line growing moves only what lies below it.
  const double confirmY = f.m_txfPasswordVerify->frame().y, ageY = f.m_txfDateofBirth->frame().y;
  f.m_lblConfirmError->setText(std::string(
      "A message long enough to wrap onto a second line and then onto a third one as well, in the message font"));
  const double confirmGrowth = f.m_lblConfirmError->frame().height - f.mOriginalInfoSize.height;
  ASSERT_GT(confirmGrowth, 0);
  EXPECT_DOUBLE_EQ(f.m_txfPasswordVerify->frame().y, confirmY);
  EXPECT_DOUBLE_EQ(f.m_txfDateofBirth->frame().y, ageY + confirmGrowth);

  // Emptied, every row returns to where the factory put it.
  f.m_lblUsernameOk->setText(std::string());
  f.m_lblConfirmError->setText(std::string());
  for (size_t i = 0; i < below.size(); ++i) EXPECT_DOUBLE_EQ(below[i]->frame().y, before[i]) << i;
}

TEST_F(RegistrationFormTest, KeyboardHeightFollowsTheLayoutMode) {
  struct Case {
    int mode;
    long statusBar;
    double height;
  } cases[] = {{0, 1, 165}, {1, 3, 165}, {3, 1, 165}, {2, 1, 352}, {2, 2, 352}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    KORVAUIMainViewController::setStatusBarOrientation(c.statusBar);
    RegistrationViewController& f = open({{"email", "a@b.org"}}, c.mode);
    EXPECT_DOUBLE_EQ(f.keyboardOffsetSize(), c.height);
  }
  KORVAUIMainViewController::setStatusBarOrientation(1);
}

TEST_F(RegistrationFormTest, TheKeyboardHeightIsInTheContentAtMostOnce) {
  RegistrationViewController& f = open();
  const double content = f.m_ScrollView->contentSize().height;
  f.keyboardOffsetScrollViewContent(true);
  f.keyboardOffsetScrollViewContent(true);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentSize().height, content + 165);
  // Ending editing twice takes it off once.
  f.textFieldDidEndEditingOnExitKeyboard(f.m_txfPassword.get());
  f.textFieldDidEndEditingOnExitKeyboard(f.m_txfPassword.get());
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentSize().height, content);
}

TEST_F(RegistrationFormTest, TheEditedFieldScrollsAboveTheKeyboardButNeverAboveTheTop) {
  RegistrationViewController& f = open(nullptr);
  // The user-name field sits high on the screen: nothing to move, the target stays at 0.
  EXPECT_FALSE(f.m_btnHideKeyboard->isEnabled());
  f.m_txfUsername->becomeFirstResponder();
  EXPECT_TRUE(f.m_btnHideKeyboard->isEnabled());
  EXPECT_EQ(f.mCurrentEditingTextField, f.m_txfUsername.get());
  EXPECT_DOUBLE_EQ(f.mScrollTarget.y, 0);
  advanceMs(500);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, 0);

  // The age field's bottom edge plus 10 lies under the keyboard. Its notice tells a panel
  // of 216, taller than the 165 of the layout: the field goes above the panel shown.
  const double keyboardTop = 480 - host::uikit::KeyboardView::heightForWidth(320);
  ASSERT_LT(keyboardTop, 480 - 165);
  f.m_txfDateofBirth->becomeFirstResponder();
  const Rect age = f.m_txfDateofBirth->frame();
  const Point inWindow = f.m_txfDateofBirth->superview()->convertToWindow({age.x, age.y + age.height + 10});
  const double overlap = inWindow.y - keyboardTop;
  ASSERT_GT(overlap, 0);
  EXPECT_DOUBLE_EQ(f.mScrollTarget.y, overlap);
  advanceMs(1000);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, overlap);
  const Rect shown = f.m_txfDateofBirth->rectInWindow();
  EXPECT_LE(shown.y + shown.height + 10, keyboardTop + 0.001);

  // The keyboard gone, the form scrolls back to where it was when the panel came up.
  f.hideKeyboard();
  EXPECT_FALSE(f.m_btnHideKeyboard->isEnabled());
  EXPECT_EQ(host::uikit::TextField::firstResponder(), nullptr);
  advanceMs(1000);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, 0);
}

namespace {
struct AnimationCount : host::uikit::ScrollViewDelegate {
  int ended = 0;
  void scrollViewDidEndScrollingAnimation(host::uikit::ScrollView&) override { ++ended; }
};
}  // namespace

TEST_F(RegistrationFormTest, ScrollRequestsWithinATenthOfASecondScrollOnceToTheLast) {
  RegistrationViewController& f = open();
  f.keyboardOffsetScrollViewContent(true);
  auto counter = std::make_shared<AnimationCount>();
  f.m_ScrollView->setDelegate(counter);
  f.setContentOffsetWithAnimationWaiting({0, 40});
  advanceMs(30);
  f.setContentOffsetWithAnimationWaiting({0, 90});
  advanceMs(30);
  f.setContentOffsetWithAnimationWaiting({0, 60});
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, 0);  // nothing moves before the delay
  advanceMs(1000);
  EXPECT_EQ(counter->ended, 1);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, 60);
  EXPECT_EQ(f.mScrollDelayStartTimer, nullptr);
  // A request after the delay scrolls again.
  f.setContentOffsetWithAnimationWaiting({0, 10});
  advanceMs(1000);
  EXPECT_EQ(counter->ended, 2);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, 10);
}

TEST_F(RegistrationFormTest, BackAndCancelLeadToTheEmailEntryWithNoParameters) {
  RegistrationViewController& f = open();
  f.actionBack();
  f.actionCancel();
  EXPECT_EQ(flow.heard, (std::vector<std::string>{"goto 1 null", "goto 1 null"}));
}

TEST_F(RegistrationFormTest, BirthDateIsTodayLessTheAgeAndOneDay) {
  struct Case {
    const char* today;  // midday UTC
    int age;
    const char* birth;
  } cases[] = {
      {"2026-01-01", 13, "2012-12-31"},
      {"2026-03-01", 4, "2022-02-28"},
      {"2024-02-29", 1, "2023-02-27"},  // no 29 February: the 28th, less a day
      {"2026-07-15", 0, "2026-07-14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.today);
    std::tm tm{};
    ASSERT_TRUE(strptime(c.today, "%Y-%m-%d", &tm));
    tm.tm_hour = 12;
    const int64_t ms = static_cast<int64_t>(timegm(&tm)) * 1000;
    EXPECT_EQ(RegistrationBirthDateForAge(c.age, ms), c.birth);
  }
  EXPECT_EQ(RegistrationBirthDateForAge(-1, 0), "");
}

// --- User names ---

TEST_F(RegistrationFormTest, LocalCandidatesArePaddedCutAndFiltered) {
  RegistrationViewController& f = open(nullptr);
  f.m_UsernameSuggestions.insert("a-fifteen-chars");
  struct Case {
    const char* typed;
    const char* candidate;
  } cases[] = {
      {"jo", "jo00"},
      {"", "0000"},
      {"abcdefghijklmnopqrst", "abcdefghijkl"},
      {"john.smith", "johnsmith"},
      {"x#y", "xy00"},
      {"a-fifteen-chars", "a-fifteen-chars"},  // a suggestion stays as it is
      {"émile_b", "émile_b"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.makeLocalValidUsernameSuggestion(c.typed), c.candidate) << c.typed;
}

TEST_F(RegistrationFormTest, TheProposalFromTheAddressIsSentAndAnAvailableOneConfirmed) {
  RegistrationViewController& f = open({{"email", "jo.ann@example.org"}});
  ASSERT_TRUE(awaitChecks(1));
  EXPECT_NE(lastCheckTarget().find("userName=joann&"), std::string::npos);
  EXPECT_EQ(f.m_txfUsername->text(), "joann");
  EXPECT_EQ(f.mUsernameAvailable, 2);
  EXPECT_TRUE(showsImage(*f.m_imvUsernameOk, "confirm_verify.png"));
  EXPECT_EQ(f.m_lblUsernameOk->text(), text(KorvaText::KORVA_LOGIN_USE_SUGGESTION_OR_CHOOSE_OWN_STR));
  EXPECT_FALSE(f.m_UsernameBeingChecked.has_value());
}

TEST_F(RegistrationFormTest, ATakenProposalTakesTheFirstSuggestionButAnEditedNameListsThem) {
  RegistrationViewController& f = open({{"email", "taken@example.org"}});
  ASSERT_TRUE(awaitChecks(1));
  EXPECT_EQ(f.m_txfUsername->text(), "taken2013");
  EXPECT_TRUE(showsImage(*f.m_imvUsernameOk, "confirm_verify.png"));
  EXPECT_EQ(f.m_lblUsernameOk->text(), text(KorvaText::KORVA_LOGIN_USE_SUGGESTION_OR_CHOOSE_OWN_STR));
  EXPECT_EQ(f.mUsernameAvailable, 2);

  // The same answer once the user has typed a name.
  f.m_txfUsername->setText("player");
  f.actionUsernameEditDidFinish();
  ASSERT_TRUE(awaitChecks(2));
  EXPECT_EQ(f.m_lblUsernameOk->text(), text(KorvaText::KORVA_LOGIN_TRY_STR) + " player2013, player_zb");
  EXPECT_EQ(f.m_lblUsernameOk->textColor(), 0xFFFF0000u);
  EXPECT_TRUE(showsImage(*f.m_imvUsernameOk, "error.png"));
  EXPECT_EQ(f.mUsernameAvailable, 1);
  EXPECT_EQ(f.m_txfUsername->text(), "player");

  // Any suggestion is taken locally whatever its length, and sent as it is.
  f.m_UsernameSuggestions.insert("a-fifteen-chars");
  f.m_txfUsername->setText("a-fifteen-chars");
  f.actionUsernameEditDidFinish();
  ASSERT_TRUE(awaitChecks(3));
  EXPECT_NE(lastCheckTarget().find("userName=a-fifteen-chars&"), std::string::npos);
  EXPECT_EQ(f.mUsernameAvailable, 2);
  EXPECT_EQ(f.m_lblUsernameOk->text(), "");
}

TEST_F(RegistrationFormTest, NamesRefusedLocallySendNothing) {
  RegistrationViewController& f = open(nullptr);
  struct Case {
    const char* typed;
    int key;
  } cases[] = {
      {"abc", KorvaText::KORVA_ERROR_USERNAME_RESTRICTIONS_STR},
      {"abcdefghijklm", KorvaText::KORVA_ERROR_USERNAME_RESTRICTIONS_STR},
      {"ab#d", KorvaText::KORVA_ERROR_USERNAME_NOT_ALLOWED_STR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.mUsernameAvailable = 2;
    f.m_txfUsername->setText(c.typed);
    f.actionUsernameEditDidFinish();
    EXPECT_EQ(f.m_lblUsernameOk->text(), text(c.key));
    EXPECT_TRUE(showsImage(*f.m_imvUsernameOk, "error.png"));
    EXPECT_EQ(f.mUsernameAvailable, 1);
  }
  advanceMs(2000);
  EXPECT_EQ(checksSent(), 0u);
}

TEST_F(RegistrationFormTest, OnlyTheLatestCheckCountsAndItsNameComesBack) {
  RegistrationViewController& f = open(nullptr);
  f.m_txfUsername->setText("taken");
  f.actionUsernameEditDidFinish();
  f.m_txfUsername->setText("freename");
  f.actionUsernameEditDidFinish();
  // Before the answers the user types a name the local test refuses.
  f.m_txfUsername->setText("x!");
  f.actionUsernameEditDidFinish();
  ASSERT_TRUE(awaitChecks(2));
  EXPECT_EQ(checksSent(), 2u);
  // The answer to "taken" was dropped: its suggestions never arrived.
  EXPECT_TRUE(f.m_UsernameSuggestions.empty());
  EXPECT_EQ(f.mUsernameAvailable, 2);
  EXPECT_EQ(f.m_txfUsername->text(), "freename");
}

TEST_F(RegistrationFormTest, AFailedCheckShowsTheNetworkAlertAndLeavesTheCheckOpen) {
  RegistrationViewController& f = open(nullptr);
  f.m_txfUsername->setText(routes.failingName);
  f.actionUsernameEditDidFinish();
  ASSERT_TRUE(awaitChecks(1));
  ASSERT_FALSE(flow.heard.empty());
  EXPECT_EQ(flow.heard.back(), "network " + std::to_string(fakeservices::kUsernameCheckFailed));
  EXPECT_EQ(f.m_UsernameBeingChecked, routes.failingName);
  EXPECT_EQ(f.mUsernameAvailable, 0);
}

TEST_F(RegistrationFormTest, NoLogLineHoldsATypedPassword) {
  testsupport::LogCapture logs;
  RegistrationViewController& f = open({{"email", "newbie@example.org"}});
  ASSERT_TRUE(awaitChecks(1));
  typeInto(*f.m_txfPassword, "Zq7pw-sec");
  typeInto(*f.m_txfPasswordVerify, "Zq7pw-sec");
  typeInto(*f.m_txfDateofBirth, "25");
  f.hideKeyboard();
  f.tosClicked(f.m_BtnTOS.get());
  f.actionSignIn();
  advanceMs(3000);
  EXPECT_EQ(f.m_lblPasswordInfo->text(), "");
  EXPECT_FALSE(logs.lines().empty());
  EXPECT_FALSE(logs.contains("Zq7pw-sec"));
}

TEST_F(RegistrationFormTest, OnlyTheFollowingLayoutReshapesTheFormWhenTheDeviceTurns) {
  RegistrationViewController& f = open(nullptr, 3);
  KORVA_UniversalUtilities::setOrientation(3);
  f.orientationChanged();
  EXPECT_EQ(f.m_ScrollView->frame(), (Rect{0, 32, 320, 288}));
  KORVA_UniversalUtilities::setOrientation(1);
  f.orientationChanged();
  EXPECT_EQ(f.m_ScrollView->frame(), (Rect{0, 32, 320, 338}));

  RegistrationViewController& fixed = open(nullptr, 1);
  const Rect before = fixed.m_ScrollView->frame();
  KORVA_UniversalUtilities::setOrientation(3);
  fixed.orientationChanged();
  EXPECT_EQ(fixed.m_ScrollView->frame(), before);
}

// On a tablet (mode 2) the form is as tall as its content: the page holding the scroll view
// grows with a message line, where a phone's scroll view keeps its frame (shortened by its
// own y in the phone's landscape mode 1).
TEST_F(RegistrationFormTest, OnATabletThePageGrowsWithTheFormAndAPhoneKeepsItsFrame) {
  const std::string twoLines =
      "A message long enough to wrap onto a second line and then onto a third one as well, in the message font";
  {
    RegistrationViewController& f = open(nullptr, 0);
    EXPECT_EQ(f.m_ScrollView->frame(), (Rect{0, 32, 320, 338}));
    f.m_lblUsernameOk->setText(twoLines);
    EXPECT_EQ(f.m_ScrollView->frame(), (Rect{0, 32, 320, 338}));
    EXPECT_EQ(open(nullptr, 1).m_ScrollView->frame(), (Rect{0, 32, 320, 338 - 32}));
  }
  becomeTablet();
  ASSERT_TRUE(KORVA_UniversalUtilities::isDeviceIpad());

  RegistrationViewController& f = open(nullptr, 2);
  host::uikit::View* page = f.m_ScrollView->superview();
  ASSERT_EQ(page, f.view().get());
  const double content = f.m_ScrollView->contentSize().height;
  EXPECT_DOUBLE_EQ(f.m_ScrollView->frame().width, 320);
  EXPECT_DOUBLE_EQ(page->frame().height, 32 + content);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->frame().height, page->frame().height);

  f.m_lblUsernameOk->setText(twoLines);
  const double growth = f.m_lblUsernameOk->frame().height - f.mOriginalInfoSize.height;
  ASSERT_GT(growth, 0);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->contentSize().height, content + growth);
  EXPECT_DOUBLE_EQ(page->frame().height, 32 + content + growth);
  EXPECT_DOUBLE_EQ(f.m_ScrollView->frame().height, page->frame().height);
}

// A tablet's keyboard: 352 high in portrait; in landscape only the part of it under the
// form's page (the page's right edge past the main rect's width less 352). A field that
// starts editing in landscape on the keyboard's side scrolls clear of it; in portrait
// nothing moves; the keyboard gone, the form goes back to the top.
TEST_F(RegistrationFormTest, OnATabletTheKeyboardMakesRoomOnlyWhereItCoversTheForm) {
  becomeTablet();
  struct Case {
    long orientation;
    double pageX;
    double keyboard;  // the height added to the content
    double scrollY;   // -1: no scroll asked
  } cases[] = {
      // The user-name field (28 high) stands 110 into the page; the main rect is 768 wide,
      // so the keyboard's edge is at 416.
      {1, 0, 0, -1},                           // portrait: nothing happens
      {3, 0, 0, 28 + (352 - 110) + 10},        // the page ends left of 416: nothing to add
      {3, 200, 520 - 416, 28 + (352 - 310) + 10},
      {3, 300, 620 - 416, -1},                 // the field (x 410) right of 352
      {4, 200, 520 - 416, -1},                 // the field (x 310) left of 416
      {4, 400, 720 - 416, 28 + (510 - 416) + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << " at " << c.pageX);
    KORVAUIMainViewController::setStatusBarOrientation(c.orientation);
    RegistrationViewController& f = open(nullptr, 2);
    Rect page = f.view()->frame();
    page.x = c.pageX;
    f.view()->setFrame(page);
    if (c.orientation == 1) {
      EXPECT_DOUBLE_EQ(f.keyboardOffsetSize(), 352);
    }
    const double content = f.m_ScrollView->contentSize().height;
    f.m_txfUsername->becomeFirstResponder();
    EXPECT_EQ(f.mCurrentEditingTextField, nullptr) << "a tablet keeps no field to follow";
    EXPECT_DOUBLE_EQ(f.m_ScrollView->contentSize().height, content + c.keyboard);
    advanceMs(500);
    EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, c.scrollY < 0 ? 0 : c.scrollY);
    if (c.scrollY > 0) {
      f.hideKeyboard();
      advanceMs(1000);
      EXPECT_DOUBLE_EQ(f.m_ScrollView->contentOffset().y, 0);
    }
  }
  KORVAUIMainViewController::setStatusBarOrientation(1);
}

// In the layout that follows the device (mode 3) a document opened on its side stands
// beside the form, as tall as the form's superview; an open one turns with the form (on
// its side into the form's superview at 320 x 320, upright over the whole overlay at
// 320 x 427); a closed one stays closed.
TEST_F(RegistrationFormTest, AnOpenDocumentTurnsWithTheFollowingLayout) {
  KORVA_UniversalUtilities::setOrientation(3);
  RegistrationViewController& f = open(nullptr, 3);
  auto overlay = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 400});
  window->addSubview(overlay);
  Rect at = f.view()->frame();
  at.x = 20;
  f.view()->setFrame(at);
  overlay->addSubview(f.view());
  f.displayHTMLModalView("<p>Terms</p>");
  ASSERT_TRUE(f.webViewController);
  const auto panel = f.webViewController->view();
  EXPECT_EQ(panel->superview(), overlay.get());
  EXPECT_EQ(panel->frame(), (Rect{20, 0, 320, 400}));

  KORVA_UniversalUtilities::setOrientation(1);
  f.orientationChanged();
  EXPECT_EQ(panel->superview(), window.get());
  EXPECT_EQ(panel->frame(), (Rect{0, 0, 320, 427}));
  KORVA_UniversalUtilities::setOrientation(3);
  f.orientationChanged();
  EXPECT_EQ(panel->superview(), overlay.get());
  EXPECT_EQ(panel->frame(), (Rect{0, 0, 320, 320}));

  f.webViewController->actionOk();
  KORVA_UniversalUtilities::setOrientation(1);
  f.orientationChanged();
  EXPECT_EQ(panel->superview(), nullptr);
}
