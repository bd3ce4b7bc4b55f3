// The registration form's terms line, its legal documents and the updates opt-in.
#include "online/account/RegistrationViewController.h"

void RegistrationViewController::actionTOS() {}
void RegistrationViewController::actionPrivacy() {}
void RegistrationViewController::actionLicense() {}
void RegistrationViewController::tosClicked(host::uikit::Button*) {}
void RegistrationViewController::optInClicked(host::uikit::Button*) {}
bool RegistrationViewController::shouldStartLoadWithRequest(host::uikit::WebView&, const std::string&,
                                                            host::uikit::WebViewNavigationType) {
  return true;
}
std::string RegistrationViewController::termsLineHTML(const std::string& text) { return text; }
void RegistrationViewController::loadTermsLine() {}
void RegistrationViewController::setUpDefaultOptIn() {}
void RegistrationViewController::applyDefaultOptInCountry(const std::string&) {}
void RegistrationViewController::displayHTMLModalView(const std::string&) {}
void RegistrationViewController::parseTOSVersion(const std::string&) {}
void RegistrationViewController::getDocumentDone(int, const nlohmann::json&) {}
void RegistrationViewController::getDocumentError(int, const nlohmann::json&) {}
void RegistrationViewController::getIPLocationDone(int, const nlohmann::json&) {}
