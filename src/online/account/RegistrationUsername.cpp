// The registration form's user-name proposal, its availability checks with the service
// and the service's suggestions.
#include "online/account/RegistrationViewController.h"

bool RegistrationViewController::isUsernameInSuggestions(const std::string& name) const {
  return m_UsernameSuggestions.count(name) != 0;
}
std::string RegistrationViewController::filterStringToValidCharacters(const std::optional<std::string>&) const {
  return {};
}
std::string RegistrationViewController::makeLocalValidUsernameSuggestion(const std::string& name) const { return name; }
void RegistrationViewController::callIsUsernameAvailable(const std::string&) {}
void RegistrationViewController::usernameIsAvailable() {}
void RegistrationViewController::usernameIsNotAvailable(const std::vector<std::string>&) {}
void RegistrationViewController::isUsernameAvailableDone(int, const nlohmann::json&) {}
void RegistrationViewController::isUsernameAvailableError(int, const nlohmann::json&) {}
void RegistrationViewController::actionUsernameEditDidFinish() {}
