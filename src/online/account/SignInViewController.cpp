// The sign-in screen: local password checks, the sign-in request and its results.
#include "online/account/SignInViewController.h"

#include <cmath>

#include "App/LogServer.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/foundation/DateFormat.h"
#include "online/social/SocialUser.h"

using host::uikit::Rect;

void SignInViewController::loadView() {
  // The constructor hands the base class the name "SignInViewController", and the view factory is
  // registered under that same name, so registration has to come before the base class loads the
  // view.
  RegisterSignInNib();
  KORVAUIViewController::loadView();
}

void SignInViewController::viewDidLoad() {
  // The untouched title frame must be saved before viewWillAppear runs, because placeTitle works
  // out every position from it. That way repeated appearances never add up their shifts.
  if (m_lblPageTitle) mPageTitleOrigFrame = m_lblPageTitle->frame();
  viewWillAppear(false);
}

// Labels that are null are skipped. The two address labels are left alone, so an address from
// setParameters survives later appearances.
void SignInViewController::setTexts() {
  auto set = [](const std::shared_ptr<host::uikit::Label>& l, int key) {
    if (l) l->setText(KORVA_Text(key));
  };
  set(m_lblEmail, KorvaText::KORVA_LOGIN_EMAIL_STR);
  set(m_lblPassword, KorvaText::KORVA_LOGIN_PASSWORD_STR);
  if (m_btnTryAgain) m_btnTryAgain->setTitle(KORVA_Text(KorvaText::KORVA_LOGIN_TRY_AGAIN_STR));
  if (m_btnLogin) m_btnLogin->setTitle(KORVA_Text(KorvaText::KORVA_LOGIN_LOGIN_STR));
  set(m_btnForgotPassword, KorvaText::KORVA_LOGIN_FORGOT_PASSWORD_STR);
  set(m_btnRecoverPassword, KorvaText::KORVA_LOGIN_RECOVER_MY_PASSWORD_STR);
  set(m_btnCreateAccount, KorvaText::KORVA_LOGIN_CREATE_ACCOUNT_STR);
  set(m_lblSomethingWrong, KorvaText::KORVA_ERROR_INCORRECT_LOGIN_INFO_STR);
  set(m_lblLoginFailedInfo, KorvaText::KORVA_ERROR_INCORRECT_LOGIN_INFO_STR);
  if (m_lblPasswordNotCorrect) m_lblPasswordNotCorrect->setText("");
  set(m_lblHavingTrouble, KorvaText::KORVA_LOGIN_ARE_YOU_HAVING_TROUBLE_STR);
  set(m_lblPageTitle, KorvaText::KORVA_LOGIN_SIGN_IN_HALVEX_PASSWORD_STR);
  set(m_lblPageTitleError, KorvaText::KORVA_LOGIN_SIGN_IN_HALVEX_PASSWORD_STR);
  set(m_lblAllowText, KorvaText::KORVA_STRING_AGREE_TO_BE_SEARCHABLE_STR);
  set(m_lblGreeting, KorvaText::KORVA_LOGIN_WELCOME_BACK_STR);
}

// setTexts has to run before placeTitle, which measures the title text that was just set. The
// password is emptied on each appearance, so a typed one does not outlast leaving the screen.
void SignInViewController::viewWillAppear(bool animated) {
  KORVAUIViewController::viewWillAppear(animated);
  setTexts();
  showBackButton(false);
  if (m_txfPassword) m_txfPassword->setText("");
  placeTitle();
}

// Shifts the title left when its text would run under the back button. The sum takes the text as
// centred: a frame at x 20 and 280 wide has its centre at 160, and a text 200 wide ends at 260. A
// back view at 246 gives 20 + (246 - 260 - 2) = 4, so the text now ends at 244, two units short of
// the button.
void SignInViewController::placeTitle() {
  if (!m_lblPageTitle || !m_BackView) return;
  const host::uikit::Size text = host::uikit::measureText(
      m_lblPageTitle->text(), m_lblPageTitle->style(), {mPageTitleOrigFrame.width, mPageTitleOrigFrame.height});
  const double centreX = mPageTitleOrigFrame.x + mPageTitleOrigFrame.width / 2;
  const int rightEdge = static_cast<int>(text.width / 2) + static_cast<int>(centreX);
  const int backX = static_cast<int>(m_BackView->frame().x);
  Rect frame = mPageTitleOrigFrame;
  if (backX < rightEdge) frame.x = mPageTitleOrigFrame.x + (backX - rightEdge - 2);
  m_lblPageTitle->setFrame(frame);
}

void SignInViewController::showBackButton(bool pressed) {
  if (!m_BackView) return;
  // The loop walks a copy of the list, because removing a subview changes the original during the
  // walk.
  for (auto sub : std::vector<std::shared_ptr<host::uikit::View>>(m_BackView->subviews())) sub->removeFromSuperview();
  m_BackView->addSubview(KORVA_Utilities::sharedInstance().getBackButton(KORVA_Text(KorvaText::KORVA_FRIENDS_BACK_STR),
                                                                         m_BackView->frame(), pressed));
}

void SignInViewController::backTouchDown() { showBackButton(true); }
void SignInViewController::backTouchUp() { showBackButton(false); }

// Missing or non-string values leave the earlier ones in place. The e-mail is kept only as label
// text, and the other methods read it back from m_lblEmailId, so the labels must exist before this
// call.
void SignInViewController::setParameters(const nlohmann::json& parameters) {
  if (!parameters.is_object()) return;
  if (parameters.contains("email") && parameters["email"].is_string()) {
    const std::string email = parameters["email"].get<std::string>();
    if (m_lblEmailId) m_lblEmailId->setText(email);
    if (m_lblEmailBadPassword) m_lblEmailBadPassword->setText(email);
  }
  if (parameters.contains("velmarId") && parameters["velmarId"].is_string())
    m_VelmarId = parameters["velmarId"].get<std::string>();
}

// Enables the button whose tap calls hideKeyboard, which disables it again. Editing begins with an
// empty field, so an earlier password is retyped, not amended.
void SignInViewController::didStartKeyboard() {
  if (m_btnHideKeyboard) m_btnHideKeyboard->setEnabled(true);
  if (m_txfPassword) m_txfPassword->setText("");
}

void SignInViewController::hideKeyboard() {
  if (m_txfPassword) m_txfPassword->resignFirstResponder();
  if (m_btnHideKeyboard) m_btnHideKeyboard->setEnabled(false);
}

// Swaps the controller's view in place. The new view takes the old one's frame and its position
// among the siblings, so it is inserted before the old one leaves the parent and loses its index.
// Without a parent only the controller's own reference changes. The local pointer keeps the old
// view alive until the swap is done.
void SignInViewController::showView(const std::shared_ptr<host::uikit::View>& next) {
  const std::shared_ptr<host::uikit::View> current = view();
  if (!next || current == next) return;
  host::uikit::View* parent = current ? current->superview() : nullptr;
  if (parent) {
    next->setFrame(current->frame());
    parent->insertSubview(next, current->indexInSuperview());
    current->removeFromSuperview();
  }
  setView(next);
}

// Checks the password locally and sends nothing when a check fails. Only the first failure is
// shown, in the order empty, space, length. The length must be 4 to 16 UTF-16 units, so a
// character outside the basic plane counts as two.
void SignInViewController::actionContinue() {
  if (m_txfPassword) m_txfPassword->resignFirstResponder();
  if (!rootControllerDelegate) return;
  const std::string password = m_txfPassword ? m_txfPassword->text() : std::string();
  std::optional<int> refusal;
  if (password.empty())
    refusal = KorvaText::KORVA_ERROR_PASSWORD_REQUIRED_STR;
  else if (password.find(' ') != std::string::npos)
    refusal = KorvaText::KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR;
  else if (const size_t length = host::uikit::utf16Length(password); length < 4 || length > 16)
    refusal = KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR;
  if (refusal) {
    rootControllerDelegate->showAlert(KORVA_Text(*refusal));
    return;
  }
  const std::string email = m_lblEmailId ? m_lblEmailId->text() : std::string();
  pendingRequestId_ = AuthenticateManualForListener(email, password, kRegistrationListenerId);
  KORVA_DataManager::getSharedInstance().registerRequestWithErrorCallback(pendingRequestId_,
                                                                          Event_AuthenticateManualError);
  rootControllerDelegate->showLoadingAlert(KORVA_Text(KorvaText::KORVA_LOGIN_LOGGING_IN_STR), pendingRequestId_);
}

void SignInViewController::actionReenterPassword() {
  showView(m_viewLogin);
  if (m_btnLogin) m_btnLogin->setTitle(KORVA_Text(KorvaText::KORVA_LOGIN_LOGIN_STR));
  if (m_txfPassword) m_txfPassword->setText("");
  if (rootControllerDelegate) rootControllerDelegate->logKORVATrackingFunnelEvent("SignIn_Screen", 1, "1");
}

void SignInViewController::actionBack() {
  if (rootControllerDelegate) rootControllerDelegate->gotoScreen(kRegistrationScreenEnterEmail, nullptr);
}

void SignInViewController::actionRecoverPassword() {
  if (rootControllerDelegate)
    rootControllerDelegate->gotoScreen(kRegistrationScreenRecoverPassword,
                                       {{"email", m_lblEmailId ? m_lblEmailId->text() : ""}});
}

void SignInViewController::actionCreateAccount() {
  if (rootControllerDelegate)
    rootControllerDelegate->gotoScreen(kRegistrationScreenEnterEmail,
                                       {{"email", m_lblEmailId ? m_lblEmailId->text() : ""}});
}

std::string SignInViewController::source() const {
  RegistrationController* c = GetRegistrationController();
  return c ? c->getKorvaSource() : std::string();
}

// Takes a snapshot of the entered values for account set-up. Null controls give empty strings, and
// "velmarId" is empty unless setParameters received one. Callers build it before gotoScreen runs,
// while the controls still exist.
nlohmann::json SignInViewController::setupParameters() const {
  return {{"email", m_lblEmailId ? m_lblEmailId->text() : ""},
          {"password", m_txfPassword ? m_txfPassword->text() : ""},
          {"velmarId", m_VelmarId}};
}

namespace {
// Reads an error code sent as a number or as text, so "-20017" and -20017 give the same result.
// Text that does not start with a number or does not fit an int gives 0, as do other types, and 0
// selects the default branch of the error switch.
int integerOf(const nlohmann::json& value) {
  if (value.is_number()) return value.get<int>();
  if (value.is_string()) {
    try {
      return std::stoi(value.get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

// Only an explicit refusal counts: the boolean false, a zero number or one of three exact
// spellings. Null, objects and other texts such as "False" do not, and a missing "authenticated"
// entry is likewise taken as success by the caller.
bool isFalse(const nlohmann::json& value) {
  if (value.is_boolean()) return !value.get<bool>();
  if (value.is_number()) return value.get<double>() == 0;
  if (value.is_string()) return value == "0" || value == "false" || value == "NO";
  return false;
}
}  // namespace

void SignInViewController::handleEventCallBackWithEvent(int event, int requestId, const CoreEventData& data) {
  if (event != Event_AuthenticateManualError && event != Event_AuthenticateManualDone) return;
  if (!rootControllerDelegate) return;
  // gotoScreen may free this screen, so the alerts that follow it go through this local reference
  // and touch no member.
  RegistrationViewControllerProtocol& flow = *rootControllerDelegate;
  // The result dictionaries may carry credentials: only their scrubbed form is logged.
  DebugLog(ScrubSensitiveText("Sign-in result " + std::to_string(event) + ": " + data.dump()));
  flow.dismissLoadingAlert();
  if (event == Event_AuthenticateManualError) {
    const int code = data.is_object() ? integerOf(data.value("errorCode", nlohmann::json())) : 0;
    switch (code) {
      case -20090:
        LogServer(kSignInRefusedTrackingEvent, 15, "Lockout", 15, source(), host::nowWallMs());
        flow.gotoScreen(kRegistrationScreenEnterEmail, nullptr);
        flow.showAlert(KORVA_Text(KorvaText::KORVA_ERROR_TOO_MANY_ATTEMPTS));
        break;
      case -1013:
        flow.gotoScreen(kRegistrationScreenEnterEmail, nullptr);
        flow.showAlert(KORVA_Text(KorvaText::KORVA_ERROR_HALVEX_LOGIN_DISABLED));
        break;
      case -20022:
        LogServer(kSignInRefusedTrackingEvent, 15, "Unknown User ID", 15, source(), host::nowWallMs());
        flow.gotoScreen(kRegistrationScreenSetupAccount, setupParameters());
        break;
      case -20017:
        LogServer(kSignInRefusedTrackingEvent, 15, "Incorrect Password", 15, source(), host::nowWallMs());
        showView(m_viewBadPassword);
        break;
      default:
        if (m_txfPassword) m_txfPassword->setText("");
        flow.showAlert(KORVA_Text(KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR),
                       KORVA_Text(KorvaText::KORVA_LOGIN_SOMETHING_WENT_WRONG_STR));
        break;
    }
  } else {
    if (data.is_object() && data.contains("authenticated") && isFalse(data["authenticated"])) {
      flow.showAlert(KORVA_Text(KorvaText::KORVA_ERROR_LOGIN_FAILED_STR));
    } else {
      const SocialUser user = data.is_object() && data.contains("userInfo") && data["userInfo"].is_object()
                                  ? SocialUser::decode(data["userInfo"])
                                  : SocialUser();
      long long userId = 0;
      if (user.qzmobileUserId) {
        try {
          userId = std::stoll(*user.qzmobileUserId);
        } catch (...) {
          userId = 0;
        }
      }
      // The flow ends only with an id of at least 1 and a user name, for example "57" and "ann". A
      // missing or unreadable id has become 0 and leads to account set-up, as does an empty name.
      m_isVelmarAccount = !(userId >= 1 && user.username && !user.username->empty());
      if (!m_isVelmarAccount) {
        flow.logKORVATrackingFunnelEvent("SignIn_Success", 4, "2");
        flow.gotoScreen(kRegistrationScreenDone, nullptr);
      } else {
        flow.gotoScreen(kRegistrationScreenSetupAccount, setupParameters());
      }
    }
  }
  // The screen may be freed by now: only the data manager is touched.
  KORVA_DataManager::getSharedInstance().removePendingRequest(requestId);
}
