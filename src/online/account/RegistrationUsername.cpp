// The registration form's user-name proposal, its availability checks with the service
// and the service's suggestions.
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/Unicode.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/Png.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationViewController.h"

namespace {

constexpr uint32_t kUsernameErrorRed = 0xFFFF0000;
constexpr size_t kMinUsernameLength = 4, kMaxUsernameLength = 12;

// The platform's alphanumeric set (letters, marks and digits of any script), "-" and "_".
bool isUsernameCharacter(char32_t c) { return c == '-' || c == '_' || host::isAlphanumeric(c); }

// The text's characters, each as its own UTF-8 bytes (a malformed byte stands alone).
std::vector<std::string> utf8Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + n > text.size()) n = 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

bool RegistrationViewController::isUsernameInSuggestions(const std::string& name) const {
  return m_UsernameSuggestions.count(name) != 0;
}

std::string RegistrationViewController::filterStringToValidCharacters(const std::optional<std::string>& text) const {
  std::string kept;
  if (!text) return kept;
  for (const std::string& character : utf8Characters(*text)) {
    const std::vector<char32_t> code = host::codePoints(character);
    if (code.size() == 1 && isUsernameCharacter(code.front())) kept += character;
  }
  return kept;
}

std::string RegistrationViewController::makeLocalValidUsernameSuggestion(const std::string& name) const {
  if (isUsernameInSuggestions(name)) return name;
  std::vector<std::string> characters = utf8Characters(filterStringToValidCharacters(name));
  if (characters.size() < kMinUsernameLength) characters.resize(kMinUsernameLength, "0");
  if (characters.size() > kMaxUsernameLength) characters.resize(kMaxUsernameLength);
  std::string candidate;
  for (const std::string& character : characters) candidate += character;
  return candidate;
}

void RegistrationViewController::callIsUsernameAvailable(const std::string& typedName) {
  const std::string candidate = makeLocalValidUsernameSuggestion(typedName);
  m_UsernameTypedIn = typedName;
  m_UsernameBeingChecked = candidate;
  m_MostRecentIsUsernameAvailableRequestId = IsUsernameAvailableForListener(candidate, kListenerId);
}

void RegistrationViewController::actionUsernameEditDidFinish() {
  mUsernameEditedByUser = true;
  const std::string text = m_txfUsername ? m_txfUsername->text() : std::string();
  const std::string filtered = filterStringToValidCharacters(text);
  const size_t length = host::codePoints(text).size();
  const bool onlyValid = filtered.size() == text.size();
  const bool accepted = isUsernameInSuggestions(text) ||
                        (length >= kMinUsernameLength && length <= kMaxUsernameLength && onlyValid);
  if (accepted) {
    if (m_lblUsernameOk) m_lblUsernameOk->setText(std::string());
    callIsUsernameAvailable(text);
    return;
  }
  if (m_lblUsernameOk) {
    m_lblUsernameOk->setTextColor(kUsernameErrorRed);
    m_lblUsernameOk->setText(KORVA_Text(onlyValid ? KorvaText::KORVA_ERROR_USERNAME_RESTRICTIONS_STR
                                                  : KorvaText::KORVA_ERROR_USERNAME_NOT_ALLOWED_STR));
  }
  if (m_imvUsernameOk) m_imvUsernameOk->setImage(host::cg::loadNamedImage("error.png"));
  mUsernameAvailable = 1;
}

void RegistrationViewController::isUsernameAvailableDone(int requestId, const nlohmann::json& data) {
  if (requestId != m_MostRecentIsUsernameAvailableRequestId) return;  // an older check
  ZLOG_DEBUG("IsUsernameAvailableDone, resultCode(%s)", host::describeKey(data, "resultCode").c_str());
  const bool available = host::hasKey(data, "available") && host::boolValue(data["available"]);
  if (available) {
    usernameIsAvailable();
    return;
  }
  std::vector<std::string> suggestions;
  if (data.is_object() && data.contains("suggestedUsernames") && data["suggestedUsernames"].is_array())
    for (const auto& name : data["suggestedUsernames"])
      if (name.is_string()) suggestions.push_back(name.get<std::string>());
  m_UsernameSuggestions.insert(suggestions.begin(), suggestions.end());
  if (mUsernameEditedByUser || suggestions.empty()) {
    usernameIsNotAvailable(suggestions);
    return;
  }
  // The form's own proposal is taken: it takes the service's first suggestion instead.
  m_UsernameTypedIn = suggestions.front();
  m_UsernameBeingChecked = suggestions.front();
  usernameIsAvailable();
}

void RegistrationViewController::usernameIsAvailable() {
  const std::string typed = m_UsernameTypedIn.value_or(std::string());
  const std::string candidate = m_UsernameBeingChecked.value_or(std::string());
  const bool changed = host::codePoints(candidate).size() != host::codePoints(typed).size();
  if (m_imvUsernameOk) m_imvUsernameOk->setImage(host::cg::loadNamedImage(changed ? "error.png" : "confirm_verify.png"));
  mUsernameAvailable = changed ? 1 : 2;
  if (m_lblUsernameOk) {
    if (changed)
      m_lblUsernameOk->setText(KORVA_Text(KorvaText::KORVA_LOGIN_TRY_STR) + " " + candidate);
    else if (mUsernameEditedByUser)
      m_lblUsernameOk->setText(std::string());
    else
      m_lblUsernameOk->setText(KORVA_Text(KorvaText::KORVA_LOGIN_USE_SUGGESTION_OR_CHOOSE_OWN_STR));
  }
  if (m_txfUsername) m_txfUsername->setText(typed);
  m_UsernameTypedIn.reset();
  m_UsernameBeingChecked.reset();
}

void RegistrationViewController::usernameIsNotAvailable(const std::vector<std::string>& suggestions) {
  if (m_lblUsernameOk) {
    std::string message = KORVA_Text(KorvaText::KORVA_LOGIN_TRY_STR);
    for (size_t i = 0; i < suggestions.size(); ++i) {
      message += " " + suggestions[i];
      if (i + 1 < suggestions.size()) message += ",";
    }
    m_lblUsernameOk->setTextColor(kUsernameErrorRed);
    m_lblUsernameOk->setText(message);
  }
  if (m_txfUsername && m_txfUsername->text().empty()) m_txfUsername->setText(m_UsernameTypedIn.value_or(std::string()));
  if (m_imvUsernameOk) m_imvUsernameOk->setImage(host::cg::loadNamedImage("error.png"));
  m_UsernameBeingChecked.reset();
  mUsernameAvailable = 1;
}

void RegistrationViewController::isUsernameAvailableError(int, const nlohmann::json& data) {
  ZLOG_DEBUG("IsUsernameAvailableError, resultCode(%s)", host::describeKey(data, "errorCode").c_str());
  if (rootControllerDelegate) rootControllerDelegate->showGenericNetworkAlertWithErrorCode(host::intValue(host::hasKey(data, "errorCode") ? data["errorCode"] : nlohmann::json()));
}
