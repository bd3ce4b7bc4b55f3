// The registration form's optional rows (full name, phone, gender) and the profile update
// that completes a new account with them.
#include "online/account/RegistrationViewController.h"

void RegistrationViewController::addOptionalFields(const std::vector<OptionalRegistrationField>&) {}
void RegistrationViewController::placeOptionalFields(const std::vector<OptionalRegistrationField>&) {}
void RegistrationViewController::genderMaleClicked(host::uikit::Button*) {}
void RegistrationViewController::genderFemaleClicked(host::uikit::Button*) {}
void RegistrationViewController::genderClicked(host::uikit::Button*) {}
void RegistrationViewController::completeProfile() {}
void RegistrationViewController::getOptionalRegistrationFieldsDone(int, const nlohmann::json&) {}
void RegistrationViewController::getOptionalRegistrationFieldsError(int, const nlohmann::json&) {}
void RegistrationViewController::changeUserProfileDone(int, const nlohmann::json&) {}
void RegistrationViewController::changeUserProfileError(int, const nlohmann::json&) {}
