/*
 * Runs the form that collects a Gmail account name and password. The registered nib builds the
 * fields and buttons and wires them to the form, which then works as the text fields' delegate.
 * Editing raises the form once, and the return key lowers it again. Both buttons first give up the
 * keyboard; done then passes the completed name and the password on to the delegate, while cancel
 * passes on only the cancellation.
 */
#include "KORVAUI/KORVA_GmailLoginViewController.h"

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"

std::string KORVA_GmailLoginViewController::completedAccountName(const std::string& typed) {
  // Characters, not bytes: a name of four accented letters is four characters long.
  size_t characters = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts one per character.
  for (unsigned char c : typed)
    if ((c & 0xC0) != 0x80) ++characters;
  if (characters >= 4 && typed.find(kGmailSuffix) == std::string::npos) return typed + kGmailSuffix;
  return typed;
}

KORVA_GmailLoginViewController::~KORVA_GmailLoginViewController() {
  // The fields may outlive the form in a superview: they must not call it then.
  if (mUsernameTxfView) mUsernameTxfView->setDelegate(nullptr);
  if (mPasswordTxfView) mPasswordTxfView->setDelegate(nullptr);
}

void KORVA_GmailLoginViewController::viewDidLoad() {
  // The view has just been loaded at its nib position, so the flag must match that before the
  // first moveUp.
  mViewMovedUp = false;
  if (mMessageLblView) mMessageLblView->setText(KORVA_Text(KorvaText::KORVA_GMAIL_ENTERGMAILDATA_STR));
  if (mUsernameLblView) mUsernameLblView->setText(KORVA_Text(KorvaText::KORVA_GMAIL_USERNAME_STR));
  if (mPasswordLblView) mPasswordLblView->setText(KORVA_Text(KorvaText::KORVA_GMAIL_PASSWORD_STR));
  if (mUsernameTxfView) mUsernameTxfView->setPlaceholder(KORVA_Text(KorvaText::KORVA_GMAIL_GMAILPLACEHOLDER_STR));
  if (mCancelBtnView) mCancelBtnView->setTitle(KORVA_Text(KorvaText::KORVA_GMAIL_CANCEL_STR));
  if (mDoneBtnView) mDoneBtnView->setTitle(KORVA_Text(KorvaText::KORVA_GMAIL_DONE_STR));
}

void KORVA_GmailLoginViewController::setMessage(const std::string& message) {
  if (mMessageLblView) mMessageLblView->setText(message);
}

void KORVA_GmailLoginViewController::cancelPressed() {
  hideKeyBoard();
  if (auto d = delegate) d->gmailLoginCancelSelected();
}

void KORVA_GmailLoginViewController::donePressed() {
  hideKeyBoard();
  // The local copy keeps the delegate alive through the call, even if its handler resets the
  // form's delegate.
  auto d = delegate;
  if (!d || !d->respondsToGmailLoginDone()) return;
  d->gmailLoginDoneSelected(completedAccountName(mUsernameTxfView ? mUsernameTxfView->text() : std::string()),
                            mPasswordTxfView ? mPasswordTxfView->text() : std::string());
}

void KORVA_GmailLoginViewController::hideKeyBoard() {
  if (mUsernameTxfView) mUsernameTxfView->resignFirstResponder();
  if (mPasswordTxfView) mPasswordTxfView->resignFirstResponder();
}

bool KORVA_GmailLoginViewController::textFieldShouldBeginEditing(host::uikit::TextField&) {
  moveUp(false);
  return true;
}

bool KORVA_GmailLoginViewController::textFieldShouldReturn(host::uikit::TextField& field) {
  field.resignFirstResponder();
  moveDown(false);
  return true;
}

// The flag makes the call idempotent: going from the name field to the password field begins a
// second edit, but the form stays 55 points up instead of 110. With force the shift is applied
// whatever the flag says.
void KORVA_GmailLoginViewController::moveUp(bool force) {
  if (mViewMovedUp && !force) return;
  mViewMovedUp = true;
  korvanib::shiftY(view(), -kRaise);
}

void KORVA_GmailLoginViewController::moveDown(bool force) {
  if (!mViewMovedUp && !force) return;
  mViewMovedUp = false;
  korvanib::shiftY(view(), kRaise);
}

void KORVA_RegisterGmailNibs() {
  using namespace korvanib;
  using host::uikit::TextField;
  host::uikit::registerNib("KORVA_GoogleLoginViewController", [](host::uikit::ViewController* owner) {
    auto form = std::make_shared<host::uikit::View>(Rect{20, 100, 280, 200});
    form->setBackgroundColor(0xFFF4F6F8);
    form->setCornerRadius(10);
    form->setBorder(1, 0xFF9AA5B1);
    auto message = add(form, label({14, 10, 252, 36}, "Arial", 13, 0xFF1F2A36, host::cg::TextAlignment::Center));
    message->setNumberOfLines(2);
    message->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    auto userLabel = add(form, label({14, 54, 252, 16}, "Helvetica-Bold", 12, 0xFF333333));
    auto user = add(form, std::make_shared<TextField>(Rect{14, 72, 252, 30}));
    auto passwordLabel = add(form, label({14, 106, 252, 16}, "Helvetica-Bold", 12, 0xFF333333));
    auto password = add(form, std::make_shared<TextField>(Rect{14, 124, 252, 30}));
    // Corrected or capitalised input would alter an account name or password, so both aids are off
    // in the two fields.
    for (auto* field : {user.get(), password.get()}) {
      field->borderStyle = host::uikit::BorderStyle::RoundedRect;
      field->fontSize = 14;
      field->autocorrection = false;
      field->autocapitalization = false;
    }
    user->keyboardType = host::uikit::KeyboardType::EmailAddress;
    // What is typed in the password field is never shown.
    password->secureTextEntry = true;
    auto cancel = add(form, button({14, 162, 120, 30}, "Helvetica-Bold", 14, 0xFF333333, "btn_grey_small.png"));
    // Two buttons of 120 with a gap of 12 leave the same margin of 14 on both sides of the 280
    // wide form.
    auto done = add(form, button({146, 162, 120, 30}, "Helvetica-Bold", 14, 0xFFFFFFFF, "btn_orange_small.png"));
    // For an owner of another class the views are built and returned, but nothing is wired.
    if (auto* c = dynamic_cast<KORVA_GmailLoginViewController*>(owner)) {
      c->setView(form);
      c->mMessageLblView = message;
      c->mUsernameLblView = userLabel;
      c->mPasswordLblView = passwordLabel;
      c->mUsernameTxfView = user;
      c->mPasswordTxfView = password;
      c->mCancelBtnView = cancel;
      c->mDoneBtnView = done;
      // The destructor takes these delegates back, so a new field that gets one here needs the
      // same there.
      user->setDelegate(c);
      password->setDelegate(c);
      using Form = KORVA_GmailLoginViewController;
      cancel->setAction(ownerAction(c, [](Form& f) { f.cancelPressed(); }));
      done->setAction(ownerAction(c, [](Form& f) { f.donePressed(); }));
    }
    return host::uikit::NibViews{form};
  });
}
