// The registration form's submission: the local tests, the request, and the service's
// answers with their funnel events.
#include "online/account/RegistrationViewController.h"

void RegistrationViewController::actionSignIn() {}
void RegistrationViewController::handleRegisterKorvaUserError(const nlohmann::json&) {}
std::string RegistrationViewController::getRegisterKorvaUserErrorString(const nlohmann::json&) const { return {}; }
void RegistrationViewController::setDefaultPrivacy() {}
void RegistrationViewController::registerKorvaUserDone(int, const nlohmann::json&) {}
void RegistrationViewController::registerKorvaUserError(int, const nlohmann::json&) {}
