// The registration form's submission: the local tests, the request, and the service's
// answers with their funnel events.
#include <cstdlib>
#include <string>
#include <vector>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationRules.h"
#include "online/account/RegistrationViewController.h"

namespace {

constexpr int kRegisterErrorEvent = 256;
constexpr uint32_t kMessageRed = 0xFFFF0000;

// The failures of one submission: how many, the text of the last, and each label once.
struct SubmissionFailures {
  int count = 0;
  std::string lastText;
  std::vector<std::string> labels;
  // Each call counts, but a repeated label is stored once. A password that both differs from its
  // confirmation and is too short gives a count of 2 and a single "Invalid Password", so the alert
  // reflects every failure while the funnel gets one event per label.
  void add(int key, const char* label) {
    ++count;
    lastText = KORVA_Text(key);
    for (const std::string& known : labels)
      if (known == label) return;
    labels.emplace_back(label);
  }
};

// Lengths are UTF-16 units, not bytes: "é" counts as 1 although UTF-8 stores it in two bytes, and
// a character outside the basic plane counts as 2. The limits below are all measured this way.
size_t characters(const std::string& text) { return host::uikit::utf16Length(text); }

// A missing field reads as empty text, so it meets the same rules as a field left blank.
std::string fieldText(const std::shared_ptr<host::uikit::TextField>& field) {
  return field ? field->text() : std::string();
}

// A null root is allowed: the cast then yields null and the source stays empty, so the event is
// still sent.
void logRegistrationFailure(RegistrationViewControllerProtocol* root, const std::string& label) {
  // The overlay's source is the flow controller's; another root has none.
  const auto* flow = dynamic_cast<const RegistrationController*>(root);
  const std::string source = flow ? flow->getKorvaSource() : std::string();
  LogServer(kRegistrationFailureEvent, 15, label, 15, source, host::nowWallMs());
}

}  // namespace

// Runs every group of tests instead of stopping at the first failure, then takes one of two ways
// out. With no failures it sends the request and leaves the result to registerKorvaUserDone or
// registerKorvaUserError. Otherwise nothing is sent: one alert is shown and each distinct label is
// logged.
void RegistrationViewController::actionSignIn() {
  using namespace KorvaText;
  using namespace RegistrationFunnelLabel;
  hideKeyboard();
  SubmissionFailures failures;

  // 1. Age, and the birth date derived from it.
  std::optional<std::string> birthDate;
  const std::string age = fieldText(m_txfDateofBirth);
  const size_t ageLength = characters(age);
  // One or two characters are accepted, which also keeps the number given to atoi small. Anything
  // else clears the field and derives no birth date.
  if (ageLength < 1 || ageLength > 2 || !KORVA_Utilities::isValidAgeCharacters(age)) {
    if (m_txfDateofBirth) m_txfDateofBirth->setText("");
    failures.add(KORVA_ERROR_ENTER_VALID_AGE_STR, kInvalidDOB);
  } else {
    const int years = std::atoi(age.c_str());
    // An empty date means none could be derived; birthDate then stays unset and is reported below,
    // provided the age itself passes.
    if (std::string date = RegistrationBirthDateForAge(years, host::nowWallMs()); !date.empty()) birthDate = date;
    // The age limit is tested first, so "12" is refused for age whatever its date, and "13" is the
    // lowest age that passes.
    if (years <= 12)
      failures.add(KORVA_ERROR_YOU_DO_NOT_MEET_AGE_REQ_STR, kInvalidDOB);
    else if (!birthDate)
      failures.add(KORVA_ERROR_DATE_OF_BIRTH_REQUIRED_STR, kInvalidDOB);
  }

  // 2-4. Password.
  const std::string password = fieldText(m_txfPassword);
  // The password tests are independent and can all fail together. "ab" confirmed as "abc" fails
  // both here and on length. The mismatch is also written beside the confirmation field, since the
  // alert may show only the general text.
  if (password != fieldText(m_txfPasswordVerify)) {
    failures.add(KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR, kInvalidPassword);
    if (m_lblConfirmError) {
      m_lblConfirmError->setTextColor(kMessageRed);
      m_lblConfirmError->setText(KORVA_Text(KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR));
      m_lblConfirmError->setHidden(false);
    }
  }
  const size_t passwordLength = characters(password);
  // Lengths 4 to 16 pass, both ends included; a blank password is caught here.
  if (passwordLength < 4 || passwordLength > 16) failures.add(KORVA_ERROR_PASSWORD_RESTRICTIONS_STR, kInvalidPassword);
  if (!KORVA_Utilities::isValidPasswordCharacters(password))
    failures.add(KORVA_ERROR_PASSWORD_INVALID_STR, kInvalidPassword);

  // 5. Terms.
  if (!tosOn) failures.add(KORVA_ERROR_MUST_AGREE_TOS_AND_PP_STR, kTOSNotAccepted);

  // 6. User name: the first rule it breaks.
  const std::string userName = fieldText(m_txfUsername);
  const size_t nameLength = characters(userName);
  // The chain adds at most one failure for the name. A name from the suggestions may break the 4
  // to 12 length rule but must still pass the character rule. mUsernameAvailable equal to 1 blocks
  // the form only when no check is running; a name still being checked goes on to the service,
  // which can refuse it.
  if (userName.empty())
    failures.add(KORVA_ERROR_ENTER_USERNAME_STR, kInvalidUserID);
  else if ((nameLength < 4 || nameLength > 12) && !isUsernameInSuggestions(userName))
    failures.add(KORVA_ERROR_USERNAME_RESTRICTIONS_STR, kInvalidUserID);
  else if (!KORVA_Utilities::isValidUsernameCharacters(userName))
    failures.add(KORVA_ERROR_USERNAME_NOT_ALLOWED_STR, kInvalidUserID);
  else if (mUsernameAvailable == 1 && !m_UsernameBeingChecked)
    failures.add(KORVA_ERROR_USERNAME_NOT_AVAILABLE_STR, kInvalidUserID);

  // 7. Full name, when the service asked for it and it was given.
  const std::string fullName = fieldText(m_txfRealname);
  // A blank full name is no failure. The limit of 64 applies to the first and last parts
  // separately, so the whole name may be longer than 64.
  if (hasOptionalFields && !fullName.empty()) {
    std::string first, last;
    SplitFullName(fullName, first, last);
    if (!KORVA_Utilities::isValidRealnameCharacters(fullName))
      failures.add(KORVA_ERROR_REAL_NAME_INVALID_CHARACTERS, kInvalidUserID);
    else if (characters(first) > 64 || characters(last) > 64)
      failures.add(KORVA_ERROR_REAL_NAME_TOO_LONG, kInvalidUserID);
  }

  if (failures.count == 0) {
    if (hasOptionalFields) {
      // Stored only once every test has passed. A missing field gives no value, while a field that
      // exists but is blank gives an empty string.
      m_RealName = m_txfRealname ? std::optional<std::string>(m_txfRealname->text()) : std::nullopt;
      m_PhoneNumber = m_txfPhoneNumber ? std::optional<std::string>(m_txfPhoneNumber->text()) : std::nullopt;
    }
    const std::string email = m_lblEmailId ? m_lblEmailId->text() : std::string();
    // m_TOSVersion is whatever parseTOSVersion last stored from a fetched terms document. The
    // returned id ties together the pending request and the loading alert, and the answer handlers
    // use it to remove the request.
    const int requestId = RegisterKorvaUserForListener(userName, email, password, birthDate, m_TOSVersion,
                                                       std::string("ACTIVE"), optInOn, false, kListenerId);
    KORVA_DataManager::getSharedInstance().registerRequestWithErrorCallback(requestId, kRegisterErrorEvent);
    if (rootControllerDelegate)
      rootControllerDelegate->showLoadingAlert(KORVA_Text(KORVA_LOGIN_REGISTERING_NEW_USER_STR), requestId);
    return;
  }

  // A single failure shows its own text. Two or more show the general text, even when they concern
  // the same field.
  if (rootControllerDelegate)
    rootControllerDelegate->showAlert(failures.count == 1
                                          ? failures.lastText
                                          : KORVA_Text(KORVA_ERROR_REGISTRATION_MISSING_MULTIPLE_ITEMS_STR));
  for (const std::string& label : failures.labels) logRegistrationFailure(rootControllerDelegate, label);
}

// A code in the table shows its own text: -20049 says the user name is not available. A code
// outside it, such as -20057, goes to the generic alert with its number.
void RegistrationViewController::handleRegisterKorvaUserError(const nlohmann::json& errorDictionary) {
  if (!rootControllerDelegate) return;
  const int code = static_cast<int>(host::intValue(host::hasKey(errorDictionary, "errorCode")
                                                       ? errorDictionary["errorCode"]
                                                       : nlohmann::json()));
  const RegistrationRefusal refusal = RegistrationRefusalOfCode(code);
  if (refusal.textKey)
    rootControllerDelegate->showAlert(KORVA_Text(*refusal.textKey), std::nullopt);
  else
    rootControllerDelegate->showGenericNetworkAlertWithErrorCode(code);
}

// Does the same lookup as handleRegisterKorvaUserError but needs no root, so a failure can be
// logged even when no alert can be shown.
std::string RegistrationViewController::getRegisterKorvaUserErrorString(const nlohmann::json& errorDictionary) const {
  const int code = static_cast<int>(host::intValue(host::hasKey(errorDictionary, "errorCode")
                                                       ? errorDictionary["errorCode"]
                                                       : nlohmann::json()));
  return RegistrationRefusalOfCode(code).label;
}

void RegistrationViewController::setDefaultPrivacy() {
  // 4: the profile visible to everyone and the address shown; the answers go to the
  // overlay's data manager.
  SetProfilePrivacyForListener(4, 2);
  ChangeEmailVisibilityForListener(4, 2);
}

void RegistrationViewController::registerKorvaUserDone(int requestId, const nlohmann::json& data) {
  // Going to screen 0 frees the form: it stays alive to the end of this answer.
  const auto keep = weak_from_this().lock();
  QRLNLog("RegisterKorvaUserDone, resultCode(" + host::describeKey(data, "resultCode") + ")");
  // The root is copied to a local because the steps below may change the form's state. With
  // optional fields, completeProfile takes over and this method doesn't leave the screen; without
  // them it goes to screen 0, after the success event and the privacy defaults.
  RegistrationViewControllerProtocol* root = rootControllerDelegate;
  if (root) {
    root->dismissLoadingAlert();
    root->showLoadingAlert(KORVA_Text(KorvaText::KORVA_ERROR_RETRIEVING_STR), requestId);
  }
  if (hasOptionalFields) completeProfile();
  if (root) root->logKORVATrackingFunnelEvent("Regist. Success", 2, "2");
  setDefaultPrivacy();
  if (!hasOptionalFields && root) root->gotoScreen(0, {{"newuser", "YES"}});
  KORVA_DataManager::getSharedInstance().removePendingRequest(requestId);
}

void RegistrationViewController::registerKorvaUserError(int requestId, const nlohmann::json& data) {
  QRLNLog("RegisterKorvaError, resultCode(" + host::describeKey(data, "errorCode") + ")");
  // The label is logged before any alert work, and the loading alert is dismissed before the
  // refusal alert appears. For -20067 the funnel gets "Invalid DOB" and the player sees the age
  // requirement text.
  logRegistrationFailure(rootControllerDelegate, getRegisterKorvaUserErrorString(data));
  if (rootControllerDelegate) rootControllerDelegate->dismissLoadingAlert();
  handleRegisterKorvaUserError(data);
  KORVA_DataManager::getSharedInstance().removePendingRequest(requestId);
}
