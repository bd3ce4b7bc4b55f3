// The e-mail entry screen's view factory: a scrolling page with the title, the service's
// welcome message, the address field and the continue button; behind them a full-page
// button that puts the keyboard away.
#include "online/account/AccountNibKit.h"
#include "online/account/EnterEmailViewController.h"

using namespace accountnib;
using korvanib::add;
using korvanib::ownerAction;

namespace {

// Builds the whole page before it looks at the owner, then binds it only if the owner is an
// EnterEmailViewController; with null or another class the page still comes back, but no button or
// key does anything.
host::uikit::NibViews enterEmailNib(host::uikit::ViewController* owner) {
  auto view = page("EnterEmail");
  auto scroll = add(view, std::make_shared<host::uikit::ScrollView>(Rect{0, 0, 320, 367}));
  // Added before the other controls, so they lie in front of it and only touches on the bare page
  // reach it.
  auto hide = add(scroll, std::make_shared<host::uikit::Button>(Rect{0, 0, 320, 367}));
  // Starts disabled: its action below has no effect until something enables the button.
  hide->setEnabled(false);
  auto pageTitle = title(scroll, {20, 14, 280, 24});
  auto message = add(scroll, std::make_shared<host::uikit::WebView>(Rect{14, 44, 292, 110}));
  auto enter = caption(scroll, {20, 160, 280, 36});
  auto emailCaption = caption(scroll, {20, 200, 280, 18}, 12, kInk);
  auto email = field(scroll, {20, 220, 280, 32}, false);
  auto go = goButton(scroll, {20, 266, 280, 38});
  if (auto* c = dynamic_cast<EnterEmailViewController*>(owner)) {
    c->setView(view);
    c->m_ScrollView = scroll;
    c->m_btnHideKeyboard = hide;
    c->m_lblPageTitle = pageTitle;
    c->m_wvMessage = message;
    c->m_lblEnterEmail = enter;
    c->m_lblEmail = emailCaption;
    c->m_txfEmail = email;
    c->m_btnContinue = go;
    hide->setAction(ownerAction(c, [](EnterEmailViewController& s) { s.hideKeyboard(); }));
    go->setAction(ownerAction(c, [](EnterEmailViewController& s) { s.actionOk(); }));
    email->setEditingDidBegin(ownerAction(c, [](EnterEmailViewController& s) { s.didStartKeyboard(); }));
    // The keyboard's return key and the full-page button end in the same hideKeyboard call, so
    // either way of finishing leaves the screen in one state.
    email->setEditingDidEndOnExit(ownerAction(c, [](EnterEmailViewController& s) { s.hideKeyboard(); }));
  }
  return {view};
}

}  // namespace

void RegisterEnterEmailNib() {
  // The flag is static, so repeated calls share it.
  static std::once_flag once;
  registerOnce(once, "EnterEmailViewController", enterEmailNib);
}
