#include "online/account/RegistrationViewController.h"

#include <ctime>

#include "host/foundation/Clock.h"
#include "host/uikit/Nib.h"
#include "online/account/HTMLDocumentViewController.h"

using host::uikit::Rect;

std::string RegistrationBirthDateForAge(int ageYears, int64_t nowWallMs) {
  (void)ageYears;
  (void)nowWallMs;
  return {};
}

std::string RegistrationBirthDateForAge(int ageYears) { return RegistrationBirthDateForAge(ageYears, host::clock().wallMs()); }

std::shared_ptr<RegistrationViewController> RegistrationViewController::fromNib() {
  auto form = std::make_shared<RegistrationViewController>();
  form->loadViewIfNeeded();
  return form;
}

RegistrationViewController::RegistrationViewController() = default;

RegistrationViewController::~RegistrationViewController() = default;

void RegistrationViewController::loadView() {
  host::uikit::loadNibNamed(kNibName, this);
  if (!view()) setView(std::make_shared<host::uikit::View>(Rect{0, 0, 320, 480}));
}

void RegistrationViewController::viewDidLoad() {}
void RegistrationViewController::viewWillAppear(bool) {}
void RegistrationViewController::viewDidUnload() {}
void RegistrationViewController::setParameters(const nlohmann::json&) {}
void RegistrationViewController::orientationChanged() {}

void RegistrationViewController::handleEventCallBackWithEvent(int event, int requestId, const nlohmann::json& data) {
  switch (event) {
    case kUsernameAvailableDone: isUsernameAvailableDone(requestId, data); break;
    case kUsernameAvailableError: isUsernameAvailableError(requestId, data); break;
    case kDocumentError: getDocumentError(requestId, data); break;
    case kDocumentDone: getDocumentDone(requestId, data); break;
    case kOptionalFieldsDone: getOptionalRegistrationFieldsDone(requestId, data); break;
    case kOptionalFieldsError: getOptionalRegistrationFieldsError(requestId, data); break;
    case kProfileUpdateDone: changeUserProfileDone(requestId, data); break;
    case kProfileUpdateError: changeUserProfileError(requestId, data); break;
    case kRegisterError: registerKorvaUserError(requestId, data); break;
    case kRegisterDone: registerKorvaUserDone(requestId, data); break;
    case kIPLocationDone: getIPLocationDone(requestId, data); break;
    default: break;  // not the form's
  }
}

void RegistrationViewController::actionBack() {}
void RegistrationViewController::actionCancel() {}
void RegistrationViewController::actionPasswordEditDidBegin() {}
void RegistrationViewController::actionPasswordEditDidFinish() {}
void RegistrationViewController::actionPasswordConfirmEditDidFinish() {}
void RegistrationViewController::hideKeyboard() {}
void RegistrationViewController::didStartKeyboard() {}
void RegistrationViewController::textFieldDidEndEditing(host::uikit::TextField&) {}
bool RegistrationViewController::shouldChangeCharactersInRange(host::uikit::TextField&, host::uikit::TextRange,
                                                               const std::string&) {
  return true;
}
