/*
 * Drives the step that gives a new account its user name. The parameters start a request for a
 * proposed name, and the outcome of that request, of name checks, of the licence download and of
 * the final sign-in comes back through one event handler. Two members settle which answers still
 * count: the edited flag stops proposals once the player has entered the field, and the latest
 * request id drops outdated checks. The root controller delegate shows alerts and changes screens,
 * so it has to be set before the account can be completed.
 */
#include "online/account/SetupAccountViewController.h"

#include <mutex>

#include "App/CoreEvents.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/Png.h"
#include "host/uikit/Nib.h"

namespace {

// The object test comes first because value() throws on other JSON types; such data gives 0. A
// missing key reaches intValue as null.
int SetupErrorCode(const nlohmann::json& data) {
  return data.is_object() ? host::intValue(data.value("errorCode", nlohmann::json())) : 0;
}
// The order within a pair is not uniform: here the success number comes first, while for the
// document and the sign-in the error number does.
constexpr int kSetupEventUsernameAvailableDone = 196, kSetupEventUsernameAvailableError = 197;
constexpr int kSetupEventProposalDone = 198, kSetupEventProposalError = 199;
constexpr int kSetupEventDocumentError = 206, kSetupEventDocumentDone = 207;
constexpr int kSetupEventSignInError = 168, kSetupEventSignInDone = 169;
// The one sign-in error with its own alert text; other codes show the general login failure.
constexpr int kSetupUsernameNotAllowed = -20052;

// Returns a reference into the caller's data, so that data has to outlive the result. The static
// empty array gives the fallback a lasting object to refer to. The contains test is needed because
// operator[] on a const object with a missing key is undefined.
const nlohmann::json& SetupSuggestions(const nlohmann::json& data) {
  static const nlohmann::json none = nlohmann::json::array();
  if (data.is_object() && data.contains("suggestedUsernames") && data["suggestedUsernames"].is_array())
    return data["suggestedUsernames"];
  return none;
}

bool SetupAvailable(const nlohmann::json& data) {
  return data.is_object() && host::boolValue(data.value("available", nlohmann::json()));
}

// A missing key and an explicit null both become nullopt, which keeps "not given" apart from an
// empty string.
std::optional<std::string> SetupParameter(const nlohmann::json& parameters, const char* key) {
  if (!parameters.is_object() || !parameters.contains(key) || parameters[key].is_null()) return std::nullopt;
  return host::describe(parameters[key]);
}

}  // namespace

const char* const SetupAccountViewController::kAgreementPage =
    "<html><head><style>body{font: 45px \"Arial\", sans-serif;color: #666666;}</style></head><body>I agree "
    "to the "
    "<a href=\"http://eula\">QZ License</a></body></html>";

SetupAccountViewController::~SetupAccountViewController() {
  // The panel sits in the overlay root's view: it goes with the screen that opened it.
  HTMLDocumentViewController::release(webViewController);
}

void SetupAccountViewController::loadView() {
  static std::once_flag once;
  // The factory must be registered before the load on the next line looks it up by name.
  std::call_once(once, RegisterSetupAccountNib);
  host::uikit::loadNibNamed(kNibName, this);
  // If the load set no view, a bare one of the nib's size stands in. The outlets are then null,
  // which is why the methods below test them before use.
  if (!view()) setView(std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 416}));
}

void SetupAccountViewController::viewDidLoad() {
  if (m_lblSetupAccountTitle)
    m_lblSetupAccountTitle->setText(KORVA_Text(KorvaText::KORVA_LOGIN_SETUP_ACCOUNT_STR));
  if (m_lblSetupAccountMessage)
    m_lblSetupAccountMessage->setText(KORVA_Text(KorvaText::KORVA_LOGIN_COMPLETE_CREATING_USERNAME_STR));
  if (m_lblQZID) m_lblQZID->setText(KORVA_Text(KorvaText::KORVA_LOGIN_USERNAME_STR));
  if (m_lblAllowText) m_lblAllowText->setText(KORVA_Text(KorvaText::KORVA_STRING_AGREE_TO_BE_SEARCHABLE_STR));
  if (m_btnCompleteSetup) m_btnCompleteSetup->setTitle(KORVA_Text(KorvaText::KORVA_LOGIN_CONTINUE_STR));
  if (m_TOSWebView) {
    // The aliasing constructor gives a pointer to the WebViewDelegate base that shares ownership
    // with this controller. shared_from_this() throws unless a shared_ptr already owns the
    // controller.
    m_TOSWebView->setDelegate(std::shared_ptr<host::uikit::WebViewDelegate>(shared_from_this(), this));
    // The line is fixed text: its link is answered here, nothing is fetched.
    m_TOSWebView->loadsAddresses = false;
    m_TOSWebView->loadHTMLString(kAgreementPage);
    m_TOSWebView->scrollView().setScrollEnabled(false);
    m_TOSWebView->scrollView().bounces = false;
    m_TOSWebView->setBackgroundColor(0);
  }
  // Has to agree with the ticked picture the nib puts on the box, since tosClicked flips this flag
  // and then picks the picture from it.
  tosOn = true;
  m_UsernameHasBeenEditedByUser = false;
}

void SetupAccountViewController::setRootControllerDelegate(RegistrationViewControllerProtocol* controller) {
  rootControllerDelegate = controller;
}

// Data that is not an object is ignored: earlier values stay and no request starts. Otherwise the
// three values are replaced, a missing one becoming nullopt, and a name proposal is requested.
void SetupAccountViewController::setParameters(const nlohmann::json& parameters) {
  if (!parameters.is_object()) return;
  m_Email = SetupParameter(parameters, "email");
  m_Password = SetupParameter(parameters, "password");
  m_VelmarId = SetupParameter(parameters, "velmarId");
  callGetAvailableUsername(m_VelmarId);
}

// The request id is not kept, so the handler cannot match a proposal to its request; it relies on
// the edited flag instead.
void SetupAccountViewController::callGetAvailableUsername(const std::optional<std::string>& accountId) {
  GetAvailableUsernameForListener(accountId, kRegistrationListenerId);
}

// Writes the name into the field as well, because the address fallback passes a name that is not
// there yet. The id is stored once the request call returns, so an answer has to arrive after that
// to be accepted. A newer check overwrites the id and thereby cancels interest in the older one.
void SetupAccountViewController::callIsUsernameAvailable(const std::string& name) {
  m_UsernameBeingChecked = name;
  if (m_txtUsername) m_txtUsername->setText(name);
  m_MostRecentIsUsernameAvailableRequestId = IsUsernameAvailableForListener(name, kRegistrationListenerId);
}

// Keeps the stored name and the picture in step; an empty name removes the picture.
void SetupAccountViewController::setMark(const std::string& name) {
  mUsernameMark = name;
  if (m_imvUsernameOk) m_imvUsernameOk->setImage(name.empty() ? nullptr : host::cg::loadNamedImage(name));
}

void SetupAccountViewController::usernameIsAvailable() {
  setMark("confirm_verify.png");
  m_UsernameBeingChecked.reset();
}

void SetupAccountViewController::usernameIsNotAvailable(const nlohmann::json&) {
  // Text the player has typed is left alone; the refused name is put back when the field is empty.
  if (m_txtUsername && m_txtUsername->text().empty())
    m_txtUsername->setText(m_UsernameBeingChecked.value_or(""));
  setMark("error.png");
}

void SetupAccountViewController::tosClicked() {
  tosOn = !tosOn;
  if (m_BtnTOS) m_BtnTOS->setImage(host::cg::loadNamedImage(tosOn ? "checked.png" : "checkbox.png"));
}

void SetupAccountViewController::actionLicense() {
  // A licence fetched earlier is shown at once, without another request or loading alert.
  if (m_LicenseText) {
    displayHTMLModalView(*m_LicenseText);
    return;
  }
  const int requestId = GetDocumentForListener(std::string("license"), kRegistrationListenerId);
  if (rootControllerDelegate)
    rootControllerDelegate->showLoadingAlert(KORVA_Text(KorvaText::KORVA_ERROR_RETRIEVING_STR), requestId);
}

bool SetupAccountViewController::shouldStartLoadWithRequest(host::uikit::WebView&, const std::string& url,
                                                            host::uikit::WebViewNavigationType) {
  // An exact text comparison: the address reported by the web view has to match kLicenseLink,
  // including its trailing slash. Returning false keeps the agreement line in place instead of
  // navigating away from it.
  if (url != kLicenseLink) return true;
  actionLicense();
  return false;
}

// Set as soon as editing begins, not when the text changes, so merely entering the field stops
// later proposals from replacing its content.
void SetupAccountViewController::actionUsernameEditDidBegin() { m_UsernameHasBeenEditedByUser = true; }

void SetupAccountViewController::actionUsernameEditDidFinish() {
  callIsUsernameAvailable(m_txtUsername ? m_txtUsername->text() : std::string());
}

// The terms are checked before a request is sent. The name is read from the field as it stands and
// the availability mark is not consulted, so a refusal at this stage arrives as a sign-in error.
void SetupAccountViewController::actionSetupAccount() {
  if (!rootControllerDelegate) return;
  if (!tosOn) {
    rootControllerDelegate->showAlert(KORVA_Text(KorvaText::KORVA_ERROR_MUST_AGREE_TOS_AND_PP_STR));
    return;
  }
  const std::string name = m_txtUsername ? m_txtUsername->text() : std::string();
  const int requestId = AuthenticateVelmarOnlyForListener(m_Email, m_Password, name, kRegistrationListenerId);
  rootControllerDelegate->showLoadingAlert(KORVA_Text(KorvaText::KORVA_LOGIN_SETTING_UP_ACCOUNT_STR),
                                           requestId);
}

void SetupAccountViewController::hideKeyboard() {
  if (m_txtUsername) m_txtUsername->resignFirstResponder();
}

void SetupAccountViewController::displayHTMLModalView(const std::string& html) {
  // One panel at a time: the earlier viewer's panel leaves the screen with its viewer, so
  // a second document never stacks over a panel whose controller is gone.
  HTMLDocumentViewController::replacing(webViewController);
  const auto& panel = webViewController->view();
  host::uikit::View* own = view().get();
  // The panel goes two levels above this screen's view, so it is not confined to that view. If
  // either level is missing the panel is not attached.
  host::uikit::View* host = own && own->superview() ? own->superview()->superview() : nullptr;
  if (host && panel) host->addSubview(panel);
  auto* flow = dynamic_cast<RegistrationController*>(rootControllerDelegate);
  RegistrationControllerDelegate* overlay = flow ? flow->getDelegate() : nullptr;
  // -1 means no overlay is known, and it takes the grow branch below.
  const int mode = overlay ? overlay->getKORVAUIMode() : -1;
  // In mode 1, or mode 3 in landscape, the panel is shifted by this screen's x and takes the main
  // rectangle's height: a panel at x 0 on a screen at x 80 lands at 80. Mode 2 keeps the panel's
  // own frame; the remaining cases stretch it down to its parent's bottom.
  if (panel && overlay && (mode == 1 || (mode == 3 && KORVA_UniversalUtilities::isLandscape()))) {
    host::uikit::Rect frame = panel->frame();
    frame.x += own ? own->frame().x : 0;
    frame.height = overlay->getMainRect().height;
    panel->setFrame(frame);
  } else if (panel && mode != 2) {
    // The full-height panel covers a screen taller than its nib too.
    korvanib::growToSuperviewBottom(*panel);
  }
  webViewController->displayHTML(html);
}

void SetupAccountViewController::fallBackToAddress() {
  const std::string email = m_Email.value_or("");
  // Keeps what precedes the first '@': with the sign at index 3, the first three characters.
  // Without one, find returns npos and the whole text is used; a missing address gives an empty
  // name.
  const std::string local = email.substr(0, email.find('@'));
  m_UsernameBeingChecked = local;
  callIsUsernameAvailable(local);
}

void SetupAccountViewController::handleEventCallBackWithEvent(int event, int requestId,
                                                              const nlohmann::json& data) {
  switch (event) {
    case kSetupEventProposalDone: {
      // A late proposal must not overwrite what the player is typing.
      if (m_UsernameHasBeenEditedByUser) return;
      const nlohmann::json& names = SetupSuggestions(data);
      // The first suggestion is taken and marked as free without a further check. An empty list or
      // a negative answer goes to the address fallback, which starts a check of its own.
      if (SetupAvailable(data) && !names.empty()) {
        if (m_txtUsername) m_txtUsername->setText(host::describe(names[0]));
        usernameIsAvailable();
      } else {
        fallBackToAddress();
      }
      return;
    }
    case kSetupEventProposalError:
      if (!m_UsernameHasBeenEditedByUser) fallBackToAddress();
      return;
    case kSetupEventUsernameAvailableDone: {
      // Only the answer to the latest check counts: an older one describes another name.
      if (requestId != m_MostRecentIsUsernameAvailableRequestId) return;
      QRLNLog("IsUsernameAvailableDone, resultCode(" + host::describeKey(data, "resultCode") + ")");
      const nlohmann::json& names = SetupSuggestions(data);
      if (SetupAvailable(data)) {
        usernameIsAvailable();
      } else if (m_UsernameHasBeenEditedByUser || names.empty()) {
        usernameIsNotAvailable(names);
      } else {
        if (m_txtUsername) m_txtUsername->setText(host::describe(names[0]));
        usernameIsAvailable();
      }
      return;
    }
    case kSetupEventUsernameAvailableError:
      QRLNLog("IsUsernameAvailableError, resultCode(" + host::describeKey(data, "errorCode") + ")");
      if (rootControllerDelegate)
        rootControllerDelegate->showGenericNetworkAlertWithErrorCode(SetupErrorCode(data));
      return;
    case kSetupEventDocumentDone:
      // Stored before it is shown, so the next tap on the link needs no request. After an error it
      // stays unset and the next tap asks again.
      m_LicenseText = host::stringForKey(data, "content");
      if (rootControllerDelegate) rootControllerDelegate->dismissLoadingAlert();
      displayHTMLModalView(*m_LicenseText);
      return;
    case kSetupEventDocumentError:
      QRLNLog("GetDocumentError, resultCode(" + host::describeKey(data, "errorCode") + ")");
      if (rootControllerDelegate) {
        rootControllerDelegate->dismissLoadingAlert();
        rootControllerDelegate->showGenericNetworkAlertWithErrorCode(SetupErrorCode(data));
      }
      return;
    case kSetupEventSignInDone:
      if (!rootControllerDelegate) return;
      rootControllerDelegate->dismissLoadingAlert();
      rootControllerDelegate->logKORVATrackingFunnelEvent("UsernameSet_Success", 3, "2a");
      rootControllerDelegate->logKORVATrackingFunnelEvent("SignIn_Success", 4, "2");
      // Comes last because it leaves this screen; nothing after it uses the controller's members.
      rootControllerDelegate->gotoScreen(0, nullptr);
      return;
    case kSetupEventSignInError: {
      if (!rootControllerDelegate) return;
      // The screen stays open on either failure, so the player can change the name and try again.
      const bool notAllowed = data.is_object() && host::intValue(data.value("errorCode", nlohmann::json())) ==
                                                      kSetupUsernameNotAllowed;
      rootControllerDelegate->dismissLoadingAlert();
      rootControllerDelegate->showAlert(KORVA_Text(notAllowed
                                                       ? KorvaText::KORVA_ERROR_USERNAME_NOT_ALLOWED_STR
                                                       : KorvaText::KORVA_ERROR_LOGIN_FAILED_STR));
      return;
    }
    default:
      return;
  }
}
