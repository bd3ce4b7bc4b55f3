// The e-mail entry screen: the address check, the lookup of its accounts and the
// registration messages.
#include "online/account/EnterEmailViewController.h"

#include <cmath>

#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/ServiceRecords.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/foundation/DateFormat.h"
#include "online/social/SocialUser.h"

namespace {
// Without a controller the log entries carry an empty source.
std::string sourceOf(RegistrationController* c) { return c ? c->getKorvaSource() : std::string(); }
// Falls back to 0 without a controller or delegate; that matches neither mode tested below, so the
// scroll content keeps its original size.
int overlayMode() {
  RegistrationController* c = GetRegistrationController();
  return c && c->getDelegate() ? c->getDelegate()->getKORVAUIMode() : 0;
}
double mainRectHeight() {
  RegistrationController* c = GetRegistrationController();
  return c && c->getDelegate() ? c->getDelegate()->getMainRect().height : 0;
}
}  // namespace

// The factory has to be registered before the base class loads the view, since the base looks the
// nib up by the name given to the constructor.
void EnterEmailViewController::loadView() {
  RegisterEnterEmailNib();
  KORVAUIViewController::loadView();
}

void EnterEmailViewController::viewDidLoad() {
  // Keeps the laid-out size as the base for later sizing. Both places that enlarge the content
  // start from this copy, so repeated appearances and rotations don't add up.
  if (m_ScrollView) {
    const auto f = m_ScrollView->frame();
    mOriginalScrollViewContentSize = {f.width, f.height};
  }
  setTexts();
}

void EnterEmailViewController::setTexts() {
  using host::uikit::ControlState;
  const std::string go = KORVA_Text(KorvaText::KORVA_LOGIN_CONTINUE_STR);
  if (m_btnContinue)
    for (ControlState s : {ControlState::Normal, ControlState::Highlighted, ControlState::Disabled,
                           ControlState::Selected})
      m_btnContinue->setTitle(go, s);
  if (m_lblEmail) m_lblEmail->setText(KORVA_Text(KorvaText::KORVA_LOGIN_EMAIL_STR));
  if (m_lblEnterEmail) m_lblEnterEmail->setText(KORVA_Text(KorvaText::KORVA_LOGIN_ACCOUNT_STR));
  if (m_lblPageTitle) m_lblPageTitle->setText(KORVA_Text(KorvaText::KORVA_LOGIN_SIGN_IN_HALVEX_STR));
  if (m_txfEmail) m_txfEmail->setPlaceholder(KORVA_Text(KorvaText::KORVA_LOGIN_DUMMY_EMAIL_STR));
}

void EnterEmailViewController::viewWillAppear(bool animated) {
  KORVAUIViewController::viewWillAppear(animated);
  setTexts();
  if (m_ScrollView) {
    host::uikit::Size size = mOriginalScrollViewContentSize;
    const int mode = overlayMode();
    // The extra height is the distance between the scroll view's right edge in window coordinates
    // and the main rect's height. For instance, x 0, width 320 and a main height of 480 add 160.
    if (mode == 1 || (mode == 3 && KORVA_UniversalUtilities::isLandscape())) {
      const host::uikit::Rect inWindow = m_ScrollView->rectInWindow();
      size.height += std::fabs(inWindow.x + inWindow.width - mainRectHeight());
    }
    m_ScrollView->setContentSize(size);
  }
  // Asks for message types 10 and 11 as the list "10,11". The answer comes back through
  // handleEventCallBackWithEvent, which sorts the entries by those same numbers.
  GetRegistrationMessagesForListener(std::to_string(10) + "," + std::to_string(11), kRegistrationListenerId);
}

void EnterEmailViewController::orientationChanged() {
  // Only mode 3 is laid out again on rotation; in other modes the size chosen in viewWillAppear
  // stays.
  if (overlayMode() != 3 || !m_ScrollView) return;
  host::uikit::Size size = mOriginalScrollViewContentSize;
  // 363 is the bottom edge of the frame set below (32 + 331). With a main height of 320, landscape
  // adds 43 to the content height; portrait goes back to the original size.
  if (KORVA_UniversalUtilities::isLandscape()) size.height += std::fabs(363 - mainRectHeight());
  m_ScrollView->setContentSize(size);
  m_ScrollView->setFrame({0, 32, 320, 331});
}

// Starts the account lookup. The keyboard goes away even when nothing follows; then a disabled
// login or a malformed address ends in an alert before anything is logged or requested. The next
// screen is chosen later, when the lookup's event arrives.
void EnterEmailViewController::actionOk() {
  hideKeyboard();
  if (!rootControllerDelegate) return;
  if (IsHalvexLoginDisabled()) {
    rootControllerDelegate->showAlert(KORVA_Text(KorvaText::KORVA_ERROR_HALVEX_LOGIN_DISABLED));
    return;
  }
  const std::string email = m_txfEmail ? m_txfEmail->text() : std::string();
  if (!rootControllerDelegate->validateEmail(email)) {
    rootControllerDelegate->showAlert(KORVA_Text(KorvaText::KORVA_ERROR_ENTER_VALID_EMAIL_STR));
    return;
  }
  // The logged message id is -1 unless a welcome message has been received.
  LogServer(80033, 18, std::to_string(messageId), 15, sourceOf(GetRegistrationController()), host::nowWallMs());
  // The request id goes to the loading alert, tying it to this lookup. The alert is dismissed in
  // the event handler, on success and on failure alike.
  const int requestId = GetRegisteredUsersByEmailForListener({email}, kRegistrationListenerId);
  rootControllerDelegate->showLoadingAlert(KORVA_Text(KorvaText::KORVA_LOGIN_CHECKING_EMAIL_STR), requestId);
}

void EnterEmailViewController::actionCancel() {
  if (rootControllerDelegate) rootControllerDelegate->gotoScreen(kRegistrationScreenDone, nullptr);
}

void EnterEmailViewController::touchDownRepeat() { DebugLog("Touch Down Here"); }

void EnterEmailViewController::didStartKeyboard() {
  if (m_btnHideKeyboard) m_btnHideKeyboard->setEnabled(true);
}

// Counterpart of didStartKeyboard: the hide button is enabled only between the two calls.
void EnterEmailViewController::hideKeyboard() {
  if (m_txfEmail) m_txfEmail->resignFirstResponder();
  if (m_btnHideKeyboard) m_btnHideKeyboard->setEnabled(false);
}

void EnterEmailViewController::setWelcomeMessage(const std::string& html) {
  if (!m_wvMessage) return;
  m_wvMessage->loadHTMLString(html);
  m_wvMessage->setScrollEnabled(false);
  // Zero alpha, so the page behind the message can show through.
  m_wvMessage->setBackgroundColor(0x00000000);
}

// Receives the results of both the e-mail lookup and the message request. Events are told apart by
// number alone, as the request id is ignored, and without a root delegate they are all dropped,
// messages included.
void EnterEmailViewController::handleEventCallBackWithEvent(int event, int, const CoreEventData& data) {
  if (!rootControllerDelegate) return;
  RegistrationViewControllerProtocol& flow = *rootControllerDelegate;
  switch (event) {
    case Event_ServerUnavailable:
      flow.dismissLoadingAlert();
      flow.showGenericNetworkAlertWithErrorCode(event);
      break;
    case Event_GetRegisteredUsersByEmailError:
      // The object check matters because json's value() throws on other types; data of another
      // shape is logged as "null".
      DebugLog(ScrubSensitiveText("Registered users lookup failed, errorCode " +
                                  (data.is_object() ? data.value("errorCode", nlohmann::json()).dump() : "null")));
      flow.dismissLoadingAlert();
      flow.showGenericNetworkAlertWithErrorCode(event);
      break;
    case Event_GetRegisteredUsersByEmailDone: {
      // The player emptied the field while the lookup ran: the answer is for nothing on
      // show, but the wait it ends is over all the same.
      const std::string email = m_txfEmail ? m_txfEmail->text() : std::string();
      if (email.empty()) {
        flow.dismissLoadingAlert();
        return;
      }
      // A missing list or a non-object answer becomes an empty array, which then counts as no
      // account for this address.
      const nlohmann::json users = data.is_object() ? data.value("registeredUsersData", nlohmann::json::array())
                                                    : nlohmann::json::array();
      flow.dismissLoadingAlert();
      nlohmann::json parameters = {{"email", email}};
      // No account leads to registration. The "regMessage" key is added only if a type 11 message
      // arrived earlier, so the form must cope without it.
      if (!users.is_array() || users.empty()) {
        if (registrationMessage) parameters["regMessage"] = *registrationMessage;
        flow.gotoScreen(kRegistrationScreenRegister, parameters);
      } else {
        // Only the first account is used, however many share the address; an account without an id
        // passes on an empty string.
        const SocialUser user = SocialUser::decode(users.front());
        parameters["velmarId"] = user.velmarId.value_or("");
        flow.gotoScreen(kRegistrationScreenSignIn, parameters);
      }
      break;
    }
    case Event_GetRegistrationMessagesDone: {
      // Reset first, so an answer without a type 10 entry is logged as -1 and not under an older
      // id. registrationMessage isn't reset and keeps its earlier text.
      messageId = -1;
      const nlohmann::json messages = data.is_object() ? data.value("registrationMessagesData", nlohmann::json())
                                                       : nlohmann::json();
      if (messages.is_array()) {
        for (const nlohmann::json& entry : messages) {
          if (!entry.is_object()) continue;
          const RegistrationMessage message = RegistrationMessage::decode(entry);
          // If several entries have the same type, the last one wins, both on screen and in the
          // stored values.
          if (message.m_type == 10) {
            setWelcomeMessage(message.m_message.value_or(""));
            messageId = message.m_messageId;
          } else if (message.m_type == 11) {
            registrationMessage = message.m_message;
          }
        }
      }
      LogServer(80032, 18, std::to_string(messageId), 15, sourceOf(GetRegistrationController()), host::nowWallMs());
      break;
    }
    case Event_GetRegistrationMessagesError:
      // Logs the same event number as a successful answer but with an empty id, which sets a
      // failed request apart from one that brought no welcome message (-1).
      LogServer(80032, 18, "", 15, sourceOf(GetRegistrationController()), host::nowWallMs());
      break;
    default:
      break;
  }
}
