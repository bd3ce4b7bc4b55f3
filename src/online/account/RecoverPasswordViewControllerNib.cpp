// The recovery screen's three views, each a full screen of its own: the address entry
// (field, continue and a cancel link), the e-mail sent (the address and a way back to the
// game) and no account for the address (enter another, or create one).
#include "KORVAUI/KORVA_NibKit.h"
#include "host/uikit/Nib.h"
#include "online/account/RecoverPasswordViewController.h"

using namespace korvanib;
using host::cg::TextAlignment;
using host::uikit::View;

namespace {

constexpr uint32_t kRecoveryInk = 0xFF333333, kRecoverySoftInk = 0xFF6B6B6B, kRecoveryLinkInk = 0xFF1D5FA8,
                   kRecoveryBackground = 0xFFF2F4F7;

// The same 320 by 416 as the fallback view in loadView; the controller stretches the first page
// when it puts the screen up, and showView hands that frame on to the others.
std::shared_ptr<View> RecoveryPage(const char* name) {
  auto view = std::make_shared<View>(Rect{0, 0, 320, 416});
  view->setName(name);
  view->setBackgroundColor(kRecoveryBackground);
  return view;
}

// One fixed place on all the pages, so the heading does not jump when showView swaps them.
std::shared_ptr<host::uikit::Label> RecoveryTitle(const std::shared_ptr<View>& parent) {
  return add(parent, label({16, 14, 288, 26}, "Helvetica-Bold", 19, kRecoveryInk, TextAlignment::Center));
}

std::shared_ptr<host::uikit::Label> RecoveryText(const std::shared_ptr<View>& parent, Rect frame,
                                                 bool bold = false) {
  auto l = add(parent, label(frame, bold ? "Helvetica-Bold" : "Arial", 14,
                             bold ? kRecoveryInk : kRecoverySoftInk, TextAlignment::Center));
  // Zero is UIKit's value for no line limit, so a longer translation can wrap within its frame.
  l->setNumberOfLines(0);
  return l;
}

// Only the height varies: 70 points on either side of the 180-point button make up the page's 320.
std::shared_ptr<host::uikit::Button> RecoveryAction(const std::shared_ptr<View>& parent, double y) {
  return add(parent, button({70, y, 180, 40}, "Helvetica-Bold", 16, 0xFFFFFFFF, "btn_orange_small.png"));
}

// Builds all three pages at once, whoever the owner is, and returns them together. If the owner is
// another class or null, the pages come back with no fields bound and no actions set.
host::uikit::NibViews recoverPasswordNib(host::uikit::ViewController* owner) {
  using S = RecoverPasswordViewController;
  auto* screen = dynamic_cast<S*>(owner);

  auto enter = RecoveryPage("RecoverPasswordEnterEmail");
  auto enterTitle = RecoveryTitle(enter);
  auto enterText = RecoveryText(enter, {20, 50, 280, 40});
  auto caption = add(enter, label({20, 100, 280, 18}, "Helvetica-Bold", 13, kRecoveryInk));
  auto field = add(enter, std::make_shared<host::uikit::TextField>(Rect{20, 120, 280, 32}));
  field->setBackgroundColor(0xFFFFFFFF);
  field->borderStyle = host::uikit::BorderStyle::RoundedRect;
  field->keyboardType = host::uikit::KeyboardType::EmailAddress;
  field->returnKeyType = host::uikit::ReturnKeyType::Done;
  // Correction and capitals are switched off because either could alter an address while it is
  // typed.
  field->autocorrection = false;
  field->autocapitalization = false;
  field->fontSize = 16;
  auto next = RecoveryAction(enter, 172);
  auto cancel = add(enter, label<UnderlinedLabel>({110, 228, 100, 22}, "Arial", 14, kRecoveryLinkInk,
                                                  TextAlignment::Center));
  // The link itself is only a label, so this button takes the touch. It reaches from 224 to 254,
  // four points beyond the label's 228 to 250 above and below, and is added later so that it lies
  // in front.
  auto cancelTarget = add(enter, std::make_shared<host::uikit::Button>(Rect{110, 224, 100, 30}));
  // A clear highlight, so that a press does not paint over the link underneath.
  cancelTarget->setHighlightedBackgroundColor(0);

  auto sent = RecoveryPage("RecoverPasswordEmailSent");
  auto sentTitle = RecoveryTitle(sent);
  auto sentText = RecoveryText(sent, {20, 54, 280, 22});
  // This bold line shows the address, as does its twin on the no-account page;
  // actionRecoverPassword fills both before the answer arrives.
  auto sentTo = RecoveryText(sent, {20, 78, 280, 22}, true);
  auto instructions = RecoveryText(sent, {20, 108, 280, 40});
  auto sentToHidden = add(sent, label({20, 150, 280, 18}, "Arial", 12, kRecoverySoftInk));
  sentToHidden->setHidden(true);
  auto returnToGame = RecoveryAction(sent, 172);

  auto none = RecoveryPage("RecoverPasswordNoAccount");
  auto noneTitle = RecoveryTitle(none);
  auto noAccount = RecoveryText(none, {20, 54, 280, 22});
  auto noneTo = RecoveryText(none, {20, 78, 280, 22}, true);
  auto whatNext = RecoveryText(none, {20, 112, 280, 22});
  auto enterAnother = RecoveryAction(none, 150);
  // The button above ends at 150 + 40 = 190, which leaves a gap of 12 points.
  auto create = RecoveryAction(none, 202);

  if (screen) {
    // Only the address entry becomes the screen's view. The other two have no superview yet, so
    // the members set below are what keeps them alive until showView needs them, and they keep the
    // entry page when it is swapped out.
    screen->setView(enter);
    screen->m_ViewEnterEmail = enter;
    screen->m_ViewEmailSent = sent;
    screen->m_ViewAccountDoesNotExists = none;
    screen->m_lblRecoverPassword = enterTitle;
    screen->m_labelEnterEmail = enterText;
    screen->m_lblEmail = caption;
    screen->m_txtEmail = field;
    screen->m_btnNextStep = next;
    screen->m_btnCancel = cancel;
    screen->m_lblRecoverPasswordEmailSent = sentTitle;
    screen->m_labelAnEmailSent = sentText;
    screen->m_labelSentEmailTo_01 = sentTo;
    screen->m_labelWithInstructions = instructions;
    screen->m_labelSentEmailTo = sentToHidden;
    screen->m_btnReturnToGame = returnToGame;
    screen->m_lblRecoverPasswordDoesNotExist = noneTitle;
    screen->m_labelNoAccountExists = noAccount;
    screen->m_labelSentEmailTo_02 = noneTo;
    screen->m_labelWhatWouldLikeToDo = whatNext;
    screen->m_btnEnterEmail = enterAnother;
    screen->m_btnCreateAccount = create;
    next->setAction(ownerAction(screen, [](S& s) { s.actionRecoverPassword(); }));
    // The action belongs on the covering button, not on m_btnCancel, which is the label. No member
    // holds the button; it lives as a subview of the entry page.
    cancelTarget->setAction(ownerAction(screen, [](S& s) { s.actionCancel(); }));
    returnToGame->setAction(ownerAction(screen, [](S& s) { s.actionReturnToGame(); }));
    enterAnother->setAction(ownerAction(screen, [](S& s) { s.actionEnterNewEmail(); }));
    create->setAction(ownerAction(screen, [](S& s) { s.actionCreateAccount(); }));
  }
  return {enter, sent, none};
}

}  // namespace

// Has no guard of its own against repeated registration; the call_once in loadView provides it.
void RegisterRecoverPasswordNib() {
  host::uikit::registerNib(RecoverPasswordViewController::kNibName, recoverPasswordNib);
}
