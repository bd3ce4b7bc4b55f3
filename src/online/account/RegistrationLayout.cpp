// The registration form's re-stacking layout and its keeping the edited field above the
// keyboard.
#include "online/account/RegistrationViewController.h"

void RegistrationViewController::autoLabelChangedSize(KORVA_AutoSizeLabel&) {}
void RegistrationViewController::moveDownRemainingFields(host::uikit::TextField*) {}
double RegistrationViewController::keyboardOffsetSize() { return 0; }
void RegistrationViewController::keyboardOffsetScrollViewContent(bool) {}
void RegistrationViewController::scrollAboveKeyboard(host::uikit::Point) {}
void RegistrationViewController::setContentOffsetWithAnimationWaiting(host::uikit::Point) {}
void RegistrationViewController::setContentOffsetDelayExpired(host::Timer*) {}
void RegistrationViewController::keyboardWillShow(const nlohmann::json&) {}
void RegistrationViewController::keyboardDidHide(const nlohmann::json&) {}
void RegistrationViewController::textFieldDidBeginEditing(host::uikit::TextField&) {}
void RegistrationViewController::textFieldDidEndEditingOnExitKeyboard(host::uikit::TextField*) {}
void RegistrationViewController::backTouchDown(host::uikit::Button*) {}
