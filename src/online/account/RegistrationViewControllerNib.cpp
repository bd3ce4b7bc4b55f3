// The registration form's view factory: a back bar over one scroll view whose content
// holds the rows, the terms line, the opt-in and the buttons. The form re-stacks the rows
// from these positions as their message lines grow.
#include <mutex>

#include "KORVAUI/KORVA_NibKit.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/Nib.h"
#include "online/account/RegistrationViewController.h"

using host::cg::TextAlignment;
using host::uikit::Rect;

namespace {

constexpr uint32_t kFormInk = 0xFF333333, kCaptionInk = 0xFF555555, kNoteInk = 0xFF7A7A7A;

// Builds a text entry with the look shared by the user name, both password boxes and the birth
// date. Autocorrection and autocapitalization are off so that a typed name or password reaches the
// form exactly as entered.
std::shared_ptr<host::uikit::TextField> formField(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  auto field = korvanib::add(parent, std::make_shared<host::uikit::TextField>(frame));
  field->borderStyle = host::uikit::BorderStyle::RoundedRect;
  field->fontSize = 13;
  field->textColor = kFormInk;
  field->autocorrection = false;
  field->autocapitalization = false;
  field->returnKeyType = host::uikit::ReturnKeyType::Done;
  return field;
}

// Makes a line that may wrap over several rows: a line count of 0 means no limit. The starting
// frame is also stored in initialFrame, so the position given here survives on the label after its
// frame changes.
std::shared_ptr<KORVA_AutoSizeLabel> messageLine(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  auto line = korvanib::add(parent, korvanib::label<KORVA_AutoSizeLabel>(frame, "Arial", 11, kFormInk));
  line->setNumberOfLines(0);
  line->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  line->initialFrame = frame;
  line->mPreserveOriginalWidth = true;
  return line;
}

// Right-aligns the text in a column that ends at x 104 (4 + 100), which leaves 6 points before the
// fields at x 110.
std::shared_ptr<host::uikit::Label> caption(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  return korvanib::add(parent, korvanib::label(frame, "Helvetica-Bold", 12, kCaptionInk, TextAlignment::Right));
}

// Outlets the form carries but does not show.
template <class V>
std::shared_ptr<V> hidden(const std::shared_ptr<host::uikit::View>& parent, std::shared_ptr<V> view) {
  // Hidden before it joins the parent, so it cannot appear even briefly. The view still belongs to
  // the tree and its outlet is not null.
  view->setHidden(true);
  return korvanib::add(parent, std::move(view));
}

// Builds the tree and fills the owner's outlets as it goes, so a view is held both by its parent
// and by the form. Sibling order matters: a view added later lies above the earlier ones.
host::uikit::NibViews registrationNib(host::uikit::ViewController* owner) {
  using namespace korvanib;
  auto screen = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 370});
  screen->setName("RegistrationForm");
  screen->setBackgroundColor(0xFFE9E4D8);
  auto* form = dynamic_cast<RegistrationViewController*>(owner);
  // Another kind of owner gets the bare 320 by 370 view, with no controls and no outlets set.
  if (!form) return {screen};
  form->setView(screen);

  // The bar: back control on the left; the rest hides the keyboard while one is up.
  form->m_btnHideKeyboard = add(screen, std::make_shared<host::uikit::Button>(Rect{0, 0, 320, 32}));
  // Starts disabled because no keyboard is up yet. The bar is added before the back button, which
  // therefore lies above it and takes the taps in its own area.
  form->m_btnHideKeyboard->setEnabled(false);
  form->m_btnHideKeyboard->setAction(ownerAction(form, [](RegistrationViewController& f) { f.hideKeyboard(); }));
  form->m_BackView = add(screen, std::make_shared<host::uikit::View>(Rect{6, 2, 64, 28}));
  // Covers m_BackView exactly. The title colour has zero alpha, here and in the highlighted state
  // below, so what shows in this spot is m_BackView while the button takes the touches.
  form->m_BtnBack = add(screen, button({6, 2, 64, 28}, "Helvetica-Bold", 12, 0x00FFFFFF));
  form->m_BtnBack->setTitleColor(0x00FFFFFF, host::uikit::ControlState::Highlighted);
  // The lambda captures nothing and reads the button from the form it is handed. Capturing the
  // shared pointer would make the button own itself through its own action.
  form->m_BtnBack->setTouchDownAction(
      ownerAction(form, [](RegistrationViewController& f) { f.backTouchDown(f.m_BtnBack.get()); }));
  form->m_BtnBack->setAction(ownerAction(form, [](RegistrationViewController& f) { f.actionBack(); }));

  // Fills the screen below the bar: 32 + 338 = 370. The content starts 420 high, so 82 points of
  // it lie beyond the visible part.
  auto scroll = add(screen, std::make_shared<host::uikit::ScrollView>(Rect{0, 32, 320, 338}));
  form->m_ScrollView = scroll;
  // The rows sit in one container whose height the form sets to the last line's bottom.
  auto content = add(scroll, std::make_shared<host::uikit::View>(Rect{0, 0, 320, 420}));
  // Added first so that the rows draw over it. The bottom strip starts at y 420, exactly where
  // this background ends, so the two have to move together when the height changes.
  form->m_imageBkg = add(content, image({0, 0, 320, 420}));
  form->m_imageBkg->setBackgroundColor(0xFFF7F4EC);
  form->m_imageBkgBottom = add(content, image({0, 420, 320, 8}));
  form->m_imageBkgBottom->setBackgroundColor(0xFFD9D2C2);

  form->m_lblPageTitle = add(content, label({10, 6, 300, 24}, "Helvetica-Bold", 18, kFormInk, TextAlignment::Center));
  form->m_lblAllowText = add(content, label({10, 28, 300, 14}, "Arial", 10, kNoteInk, TextAlignment::Center));
  form->m_lblEmail = caption(content, {4, 46, 100, 20});
  form->m_lblEmailId = add(content, label({110, 46, 200, 20}, "Arial", 13, kFormInk));

  // The rows repeat every 46 points (72, 118, 164, 210). A field takes 28, its message line starts
  // right below and takes 16, and 2 remain before the next row: 72 + 28 = 100, 100 + 16 = 116,
  // next row at 118.
  form->m_lblUsername = caption(content, {4, 72, 100, 28});
  form->m_txfUsername = formField(content, {110, 72, 172, 28});
  // The mark stands 6 points right of the field (110 + 172 = 282) and is centred on it: (28 - 20)
  // / 2 = 4, hence y 76 for a row at 72.
  form->m_imvUsernameOk = add(content, image({288, 76, 20, 20}));
  form->m_lblUsernameOk = messageLine(content, {110, 100, 200, 16});

  form->m_lblPassword = caption(content, {4, 118, 100, 28});
  form->m_txfPassword = formField(content, {110, 118, 172, 28});
  form->m_imvPasswordOk = add(content, image({288, 122, 20, 20}));
  form->m_lblPasswordInfo = messageLine(content, {110, 146, 200, 16});

  form->m_lblConfirm = caption(content, {4, 164, 100, 28});
  form->m_txfPasswordVerify = formField(content, {110, 164, 172, 28});
  form->m_imvConfirmOk = add(content, image({288, 168, 20, 20}));
  form->m_lblConfirmError = messageLine(content, {110, 192, 200, 16});

  // This row has neither a mark nor a message line.
  form->m_lblBirthDate = caption(content, {4, 210, 100, 28});
  form->m_txfDateofBirth = formField(content, {110, 210, 50, 28});
  form->m_txfDateofBirth->keyboardType = host::uikit::KeyboardType::Default;

  // Both boxes start empty; the terms line shows the form's background through it.
  form->m_BtnTOS = add(content, std::make_shared<host::uikit::Button>(Rect{12, 252, 25, 25}));
  form->m_BtnTOS->setImage(host::cg::loadNamedImage("checkbox.png"));
  form->m_TOSWebView = add(content, std::make_shared<host::uikit::WebView>(Rect{42, 248, 268, 36}));
  form->m_TOSWebView->setBackgroundColor(0x00000000);
  form->m_BtnOptIn = add(content, std::make_shared<host::uikit::Button>(Rect{12, 290, 25, 25}));
  form->m_BtnOptIn->setImage(host::cg::loadNamedImage("checkbox.png"));
  // A wrapping line like those under the fields, since its text may need more than one row. It
  // ends at 318, 16 points above the buttons.
  form->m_lblQZUpdates = messageLine(content, {46, 288, 262, 30});

  // The button has no title of its own: the underlined label after it supplies the text, centred
  // over it with 5 points above and below, while the action stays on the button.
  form->m_BtnCancel = add(content, std::make_shared<host::uikit::Button>(Rect{14, 334, 110, 32}));
  form->m_LblCancel = add(content, label<UnderlinedLabel>({14, 339, 110, 22}, "Arial", 13, 0xFF1D5FA8, TextAlignment::Center));
  form->m_BtnSignUp = add(content, button({170, 334, 140, 32}, "Helvetica-Bold", 14, 0xFFFFFFFF, "btn_orange_small.png"));
  form->m_lblInfoMessageBottom = add(content, label({10, 376, 300, 36}, "Arial", 10, kNoteInk, TextAlignment::Center));
  form->m_lblInfoMessageBottom->setNumberOfLines(0);

  // Carried by the factory, never shown.
  form->m_lblHome = hidden(content, std::make_shared<host::uikit::Label>(Rect{4, 0, 100, 20}));
  form->m_txfHome = hidden(content, std::make_shared<host::uikit::TextField>(Rect{110, 0, 172, 28}));
  form->m_lblMobile = hidden(content, std::make_shared<host::uikit::Label>(Rect{4, 0, 100, 20}));
  form->m_txfMobile = hidden(content, std::make_shared<host::uikit::TextField>(Rect{110, 0, 172, 28}));
  form->m_lblMobileMsg = hidden(content, std::make_shared<host::uikit::Label>(Rect{110, 0, 200, 16}));
  form->m_BtnBirthDate = hidden(content, std::make_shared<host::uikit::Button>(Rect{164, 210, 28, 28}));
  // Has the same frame as m_BtnSignUp and is added later, so unhiding it would cover that button.
  form->m_BtnSubmit = hidden(content, std::make_shared<host::uikit::Button>(Rect{170, 334, 140, 32}));

  // Wiring as the interface file would: field events, box and button targets.
  for (auto* field : {form->m_txfUsername.get(), form->m_txfPassword.get(), form->m_txfPasswordVerify.get(),
                      form->m_txfDateofBirth.get()}) {
    field->setDelegate(form);
    field->setEditingDidBegin(ownerAction(form, [](RegistrationViewController& f) { f.didStartKeyboard(); }));
    // The handler is stored in the field, and the form holds the field, so a strong pointer to
    // either one would form a cycle and keep both alive.
    std::weak_ptr<host::uikit::View> weakField = field->shared_from_this();
    // Needs a form already owned by a shared_ptr; otherwise this pointer is empty and the handler
    // does nothing.
    std::weak_ptr<host::uikit::ViewController> weakForm = form->weak_from_this();
    // Both pointers are locked before use, which keeps form and field alive for the length of the
    // call. The casts hold because the form passed the dynamic_cast above and the loop covers text
    // fields alone.
    field->setEditingDidEndOnExit([weakField, weakForm] {
      auto f = std::static_pointer_cast<RegistrationViewController>(weakForm.lock());
      auto v = weakField.lock();
      if (f && v) f->textFieldDidEndEditingOnExitKeyboard(static_cast<host::uikit::TextField*>(v.get()));
    });
  }
  form->m_txfUsername->setEditingDidEnd(
      ownerAction(form, [](RegistrationViewController& f) { f.actionUsernameEditDidFinish(); }));
  form->m_txfPassword->secureTextEntry = true;
  // Set after the loop has given this field its own handler, so it repeats didStartKeyboard before
  // the password's own step.
  form->m_txfPassword->setEditingDidBegin(ownerAction(form, [](RegistrationViewController& f) {
    f.didStartKeyboard();
    f.actionPasswordEditDidBegin();
  }));
  form->m_txfPassword->setEditingDidEnd(
      ownerAction(form, [](RegistrationViewController& f) { f.actionPasswordEditDidFinish(); }));
  form->m_txfPasswordVerify->secureTextEntry = true;
  // The birth date gets no such handler here: the user name and the two password fields are the
  // ones that act when editing ends.
  form->m_txfPasswordVerify->setEditingDidEnd(
      ownerAction(form, [](RegistrationViewController& f) { f.actionPasswordConfirmEditDidFinish(); }));

  form->m_BtnTOS->setAction(ownerAction(form, [](RegistrationViewController& f) { f.tosClicked(f.m_BtnTOS.get()); }));
  form->m_BtnOptIn->setAction(
      ownerAction(form, [](RegistrationViewController& f) { f.optInClicked(f.m_BtnOptIn.get()); }));
  form->m_BtnCancel->setAction(ownerAction(form, [](RegistrationViewController& f) { f.actionCancel(); }));
  form->m_BtnSignUp->setAction(ownerAction(form, [](RegistrationViewController& f) { f.actionSignIn(); }));
  return {screen};
}

}  // namespace

// Has to run before the form is loaded by its nib name. The once flag makes repeated or
// simultaneous calls register the factory a single time.
void RegistrationViewController_RegisterNib() {
  static std::once_flag once;
  std::call_once(once, [] { host::uikit::registerNib(RegistrationViewController::kNibName, registrationNib); });
}
