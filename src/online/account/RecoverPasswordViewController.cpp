/*
 * Runs password recovery as two requests in a row: a lookup of the typed address, then, if an
 * account is found, the request for the mail. The buttons call the action methods, which check the
 * address and send the lookup; the answers arrive in handleEventCallBackWithEvent, which picks the
 * next request, page or alert. The three pages belong to one screen object, and showView swaps
 * them in place. Pop-ups, screen changes and telemetry go through rootControllerDelegate, which
 * must be set before the actions can do more than change pages.
 */
#include "online/account/RecoverPasswordViewController.h"

#include <mutex>

#include "App/CoreEvents.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/foundation/Values.h"
#include "host/uikit/Nib.h"

namespace {

// The object test comes first because json's value() throws on anything else; such data counts as
// code 0.
int RecoveryErrorCode(const nlohmann::json& data) {
  return data.is_object() ? host::intValue(data.value("errorCode", nlohmann::json())) : 0;
}
// 192 and 193 answer the address lookup, 258 and 259 the request for the mail.
constexpr int kRecoveryEventUsersByEmailError = 192, kRecoveryEventUsersByEmailDone = 193;
constexpr int kRecoveryEventForgotPasswordError = 258, kRecoveryEventForgotPasswordDone = 259;

// The search resumes behind the inserted text, so a replacement that contains the pattern cannot
// loop: "a" to "aa" in "aba" replaces at 0, resumes at 2, replaces at 3 and ends with "aabaa". The
// pattern must not be empty, as an empty one matches at every position.
std::string RecoveryReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

void RecoverPasswordViewController::loadView() {
  static std::once_flag once;
  // The nib must be registered before loadNibNamed asks for it by name; the static flag does this
  // once for all instances.
  std::call_once(once, RegisterRecoverPasswordNib);
  host::uikit::loadNibNamed(kNibName, this);
  if (!view()) setView(std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 416}));
}

// Fills the texts as soon as the labels exist. The controller calls viewWillAppear again after
// setParameters, and that second pass puts the passed address into the sent text.
void RecoverPasswordViewController::viewDidLoad() { viewWillAppear(false); }

// Reads the field at the moment of the call, so the text has to be set again whenever the address
// may have changed. Without a field the placeholder is replaced by nothing.
std::string RecoverPasswordViewController::sentText() const {
  return RecoveryReplaceAll(KORVA_Text(KorvaText::KORVA_LOGIN_NEW_PASSWORD_SENT_STR), "%USERNAME%",
                            m_txtEmail ? m_txtEmail->text() : std::string());
}

void RecoverPasswordViewController::viewWillAppear(bool) {
  auto set = [](const std::shared_ptr<host::uikit::Label>& l, const std::string& text) {
    if (l) l->setText(text);
  };
  auto title = [](const std::shared_ptr<host::uikit::Button>& b, const std::string& text) {
    if (b) b->setTitle(text);
  };
  set(m_labelEnterEmail, KORVA_Text(KorvaText::KORVA_LOGIN_ENTER_EMAIL_ADRESS_LINKED_STR));
  set(m_labelNoAccountExists, KORVA_Text(KorvaText::KORVA_LOGIN_NO_ACCOUNT_EXISTIS_FOR_STR));
  set(m_labelWhatWouldLikeToDo, KORVA_Text(KorvaText::KORVA_LOGIN_WHAT_WOULD_YOU_LIKE_STR));
  set(m_lblEmail, KORVA_Text(KorvaText::KORVA_LOGIN_EMAIL_STR));
  set(m_labelAnEmailSent, sentText());
  set(m_labelWithInstructions, KORVA_Text(KorvaText::KORVA_LOGIN_NEW_PASSWORD_SENT_PART_2_STR));
  for (const auto& l :
       {m_lblRecoverPassword, m_lblRecoverPasswordEmailSent, m_lblRecoverPasswordDoesNotExist})
    set(l, KORVA_Text(KorvaText::KORVA_LOGIN_RECOVER_MY_PASSWORD_STR));
  title(m_btnCreateAccount, KORVA_Text(KorvaText::KORVA_LOGIN_CREATE_ACCOUNT_STR));
  title(m_btnReturnToGame, KORVA_Text(KorvaText::KORVA_RETURN_RETURN_TO_GAME_STR));
  title(m_btnEnterEmail, KORVA_Text(KorvaText::KORVA_LOGIN_CONTINUE_STR));
  title(m_btnNextStep, KORVA_Text(KorvaText::KORVA_LOGIN_CONTINUE_STR));
  // The cancel link is a label, not a button, so it takes a text instead of a title.
  if (m_btnCancel) m_btnCancel->setText(KORVA_Text(KorvaText::KORVA_GMAIL_CANCEL_STR));
}

void RecoverPasswordViewController::setRootControllerDelegate(
    RegistrationViewControllerProtocol* controller) {
  rootControllerDelegate = controller;
}

void RecoverPasswordViewController::setParameters(const nlohmann::json& parameters) {
  // Screens are often opened with null parameters; the field then keeps what it has.
  if (!parameters.is_object()) return;
  const nlohmann::json email = parameters.value("email", nlohmann::json());
  QRLNLog("email is " + host::describe(email));
  // A missing or null address empties the field, so the player never sees the printed form of a
  // null value.
  if (m_txtEmail) m_txtEmail->setText(email.is_null() ? std::string() : host::describe(email));
}

// Ignores null and the page already on show. Otherwise the new page takes over the old one's
// frame, which the controller may have stretched, and its place among the siblings. With the old
// page at 0 and a pop-up at 1, the new page goes in at 0, and removing the old one brings the
// pop-up back to 1, still in front. If the old page has no superview, only the screen's view
// changes.
void RecoverPasswordViewController::showView(const std::shared_ptr<host::uikit::View>& next) {
  const std::shared_ptr<host::uikit::View> shown = view();
  if (!next || next == shown) return;
  if (shown) {
    if (host::uikit::View* parent = shown->superview()) {
      next->setFrame(shown->frame());
      parent->insertSubview(next, shown->indexInSuperview());
      shown->removeFromSuperview();
    }
  }
  setView(next);
}

void RecoverPasswordViewController::actionRecoverPassword() {
  if (!rootControllerDelegate || !m_txtEmail) return;
  const std::string email = m_txtEmail->text();
  if (!rootControllerDelegate->validateEmail(email)) {
    rootControllerDelegate->showAlert(KORVA_Text(KorvaText::KORVA_ERROR_ENTER_VALID_EMAIL_STR));
    return;
  }
  hideKeyBoard(m_txtEmail.get());
  rootControllerDelegate->logKORVATrackingFunnelEvent("Email_Entered", 2, "2");
  // Sent before the pop-up opens, since the pop-up's cancel needs the request's number.
  const int requestId = GetRegisteredUsersByEmailForListener({email}, kRegistrationListenerId);
  // Both result pages get the address now, because the answer that chooses between them is not
  // known yet.
  if (m_labelSentEmailTo_01) m_labelSentEmailTo_01->setText(email);
  if (m_labelSentEmailTo_02) m_labelSentEmailTo_02->setText(email);
  rootControllerDelegate->showLoadingAlert(KORVA_Text(KorvaText::KORVA_LOGIN_CHECKING_EMAIL_STR), requestId);
}

void RecoverPasswordViewController::actionCreateAccount() {
  // Takes the typed address along, so the player need not enter it again; gotoScreen passes it to
  // the next screen's setParameters.
  if (rootControllerDelegate)
    rootControllerDelegate->gotoScreen(2, {{"email", m_txtEmail ? m_txtEmail->text() : std::string()}});
}

void RecoverPasswordViewController::actionEnterNewEmail() {
  showView(m_ViewEnterEmail);
  if (!rootControllerDelegate) return;
  // The funnel type is the flow controller's own, outside what it offers every screen.
  if (auto* flow = dynamic_cast<RegistrationController*>(rootControllerDelegate))
    flow->setKORVATrackingFunnelType(kFunnelRecoverPassword);
  // Logs the same first step that gotoScreen logs for this screen, so coming back counts as a new
  // start. The type has to be set before, because each entry is written under the current one.
  rootControllerDelegate->logKORVATrackingFunnelEvent("RecoverPassword_Screen", 1, "1");
}

void RecoverPasswordViewController::actionReturnToGame() {
  if (rootControllerDelegate) rootControllerDelegate->cancelRegistration();
}

void RecoverPasswordViewController::actionCancel() {
  if (rootControllerDelegate) rootControllerDelegate->gotoScreen(1, nullptr);
}

void RecoverPasswordViewController::hideKeyBoard(host::uikit::View* view) {
  if (auto* field = dynamic_cast<host::uikit::TextField*>(view)) field->resignFirstResponder();
}

// Uses rootControllerDelegate unchecked: call it only where that has been tested, as the event
// handler does.
void RecoverPasswordViewController::failed(const std::string& what, const nlohmann::json& data) {
  QRLNLog(what + ", resultCode(" + host::describeKey(data, "errorCode") + ")");
  rootControllerDelegate->dismissLoadingAlert();
  rootControllerDelegate->showGenericNetworkAlertWithErrorCode(RecoveryErrorCode(data));
}

void RecoverPasswordViewController::handleEventCallBackWithEvent(int event, int, const nlohmann::json& data) {
  if (!rootControllerDelegate) return;
  switch (event) {
    case kRecoveryEventUsersByEmailDone: {
      QRLNLog("GetRegisteredUsersByEmailDone, resultCode(" + host::describeKey(data, "resultCode") + ")");
      // The wait must end before showView. dismissLoadingAlert turns touches back on for the page
      // on show; after a swap it would reach the new page instead, and the address entry would
      // still be dead when the player returned to it.
      rootControllerDelegate->dismissLoadingAlert();
      // A missing key, a value that is no array and an empty array all mean that no account
      // exists. contains() must come before the lookup, as operator[] on a const json needs the
      // key to be there.
      const bool found = data.is_object() && data.contains("registeredUsersData") &&
                         data["registeredUsersData"].is_array() && !data["registeredUsersData"].empty();
      if (found) {
        // Set again here because the player may have typed another address since viewWillAppear.
        if (m_labelAnEmailSent) m_labelAnEmailSent->setText(sentText());
        const int requestId = ForgotPasswordForListener(m_txtEmail ? m_txtEmail->text() : std::string(),
                                                        kRegistrationListenerId);
        // Opens a new wait under the mail request's number, so that cancelling now applies to this
        // request and not to the finished lookup.
        rootControllerDelegate->showLoadingAlert(KORVA_Text(KorvaText::KORVA_LOGIN_CHECKING_EMAIL_STR),
                                                 requestId);
      } else {
        showView(m_ViewAccountDoesNotExists);
        rootControllerDelegate->logKORVATrackingFunnelEvent("NoAccount", 3, "3a");
      }
      return;
    }
    case kRecoveryEventUsersByEmailError:
      failed("GetRegisteredUsersByEmailError", data);
      return;
    case kRecoveryEventForgotPasswordDone:
      QRLNLog("ForgotPasswordDone, resultCode(" + host::describeKey(data, "resultCode") + ")");
      rootControllerDelegate->dismissLoadingAlert();
      showView(m_ViewEmailSent);
      rootControllerDelegate->logKORVATrackingFunnelEvent("RecoverPassword_Success", 4, "3");
      return;
    case kRecoveryEventForgotPasswordError:
      failed("ForgotPasswordError", data);
      return;
    default:
      return;
  }
}
