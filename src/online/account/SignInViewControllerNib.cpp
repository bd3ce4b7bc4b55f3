// The sign-in screen's view factory: the sign-in view (title, back button, greeting, the
// address, the masked password field, the login button and the two links) and the
// wrong-password view (the address, what went wrong, try again and recover links).
#include "online/account/AccountNibKit.h"
#include "online/account/SignInViewController.h"

using namespace accountnib;
using korvanib::add;
using korvanib::ownerAction;

namespace {

// The label only draws the link; its taps are taken by the button that tapTarget lays over it.
std::shared_ptr<UnderlinedLabel> linkLabel(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  return add(parent, korvanib::label<UnderlinedLabel>(frame, "Arial", 13, kLink));
}

// A transparent button over a link, running the action on a tap.
template <class F>
void tapTarget(const std::shared_ptr<host::uikit::View>& parent, Rect frame, SignInViewController* c, F f) {
  // The button joins the parent after the link label and so lies above it. Its frame is copied
  // from the label, which must have its final place by then.
  auto target = add(parent, std::make_shared<host::uikit::Button>(frame));
  target->setAction(ownerAction(c, f));
}

// Builds both pages, but only the sign-in page becomes the controller's view; the wrong-password
// page has no parent until showView puts it in. The members assigned below keep each page alive
// while the other is on show. An owner of another class gets the pages without any members or
// actions set.
host::uikit::NibViews signInNib(host::uikit::ViewController* owner) {
  auto login = page("SignIn");
  // This button covers the page down to 367 and is added first, so the controls placed later lie
  // above it and still take their own taps, while a tap beside them hides the keyboard. It starts
  // disabled because there is nothing to hide until didStartKeyboard enables it.
  auto hide = add(login, std::make_shared<host::uikit::Button>(Rect{0, 0, 320, 367}));
  hide->setEnabled(false);
  auto pageTitle = title(login, {20, 14, 280, 24});
  auto back = add(login, std::make_shared<host::uikit::View>(Rect{246, 12, 62, 28}));
  // The tap area is a sibling of the back view with the same frame, not its child, because
  // showBackButton removes all of that view's subviews on each press and release.
  auto backTarget = add(login, std::make_shared<host::uikit::Button>(Rect{246, 12, 62, 28}));
  auto greeting = caption(login, {20, 52, 280, 22}, 16, kInk);
  auto emailCaption = caption(login, {20, 84, 280, 18}, 12, kInk);
  auto emailId = caption(login, {20, 102, 280, 20}, 14, kInk);
  auto passwordCaption = caption(login, {20, 130, 280, 18}, 12, kInk);
  auto password = field(login, {20, 150, 280, 32}, true);
  auto loginButton = goButton(login, {20, 196, 280, 38});
  auto forgot = linkLabel(login, {20, 248, 280, 20});
  auto create = linkLabel(login, {20, 274, 280, 20});
  auto allow = caption(login, {20, 304, 280, 40}, 11);

  auto bad = page("SignInBadPassword");
  auto titleError = title(bad, {20, 14, 280, 24});
  auto wrong = caption(bad, {20, 52, 280, 40}, 15, 0xFFC0392B);
  auto emailBad = caption(bad, {20, 96, 280, 20}, 14, kInk);
  auto notCorrect = caption(bad, {20, 120, 280, 20}, 13);
  auto failedInfo = caption(bad, {20, 144, 280, 36}, 12);
  auto tryAgain = goButton(bad, {20, 190, 280, 38});
  auto trouble = caption(bad, {20, 244, 280, 20}, 13, kInk);
  auto recover = linkLabel(bad, {20, 268, 280, 20});

  if (auto* c = dynamic_cast<SignInViewController*>(owner)) {
    c->setView(login);
    c->m_viewLogin = login;
    c->m_viewBadPassword = bad;
    c->m_btnHideKeyboard = hide;
    c->m_lblPageTitle = pageTitle;
    c->m_BackView = back;
    c->m_lblGreeting = greeting;
    c->m_lblEmail = emailCaption;
    c->m_lblEmailId = emailId;
    c->m_lblPassword = passwordCaption;
    c->m_txfPassword = password;
    c->m_btnLogin = loginButton;
    c->m_btnForgotPassword = forgot;
    c->m_btnCreateAccount = create;
    c->m_lblAllowText = allow;
    c->m_lblPageTitleError = titleError;
    c->m_lblSomethingWrong = wrong;
    c->m_lblEmailBadPassword = emailBad;
    c->m_lblPasswordNotCorrect = notCorrect;
    c->m_lblLoginFailedInfo = failedInfo;
    c->m_btnTryAgain = tryAgain;
    c->m_lblHavingTrouble = trouble;
    c->m_btnRecoverPassword = recover;
    c->m_btnBack = backTarget;
    hide->setAction(ownerAction(c, [](SignInViewController& s) { s.hideKeyboard(); }));
    backTarget->setTouchDownAction(ownerAction(c, [](SignInViewController& s) { s.backTouchDown(); }));
    // The button is redrawn in its normal state before the flow is asked to leave, since changing
    // screens may free this one.
    backTarget->setAction(ownerAction(c, [](SignInViewController& s) {
      s.backTouchUp();
      s.actionBack();
    }));
    password->setEditingDidBegin(ownerAction(c, [](SignInViewController& s) { s.didStartKeyboard(); }));
    password->setEditingDidEndOnExit(ownerAction(c, [](SignInViewController& s) { s.hideKeyboard(); }));
    loginButton->setAction(ownerAction(c, [](SignInViewController& s) { s.actionContinue(); }));
    tryAgain->setAction(ownerAction(c, [](SignInViewController& s) { s.actionReenterPassword(); }));
    tapTarget(login, forgot->frame(), c, [](SignInViewController& s) { s.actionRecoverPassword(); });
    tapTarget(login, create->frame(), c, [](SignInViewController& s) { s.actionCreateAccount(); });
    tapTarget(bad, recover->frame(), c, [](SignInViewController& s) { s.actionRecoverPassword(); });
  }
  return {login, bad};
}

}  // namespace

// loadView calls this on each load; the static flag is shared by all those calls, so the factory
// is registered a single time.
void RegisterSignInNib() {
  static std::once_flag once;
  registerOnce(once, "SignInViewController", signInNib);
}
