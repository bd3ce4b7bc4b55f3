// One case per screen of the account flow.
#include "online/account/AccountScreens.h"

#include "online/account/RegistrationController.h"
#include "online/account/RecoverPasswordViewController.h"
#include "online/account/SetupAccountViewController.h"

std::shared_ptr<KORVAUIViewController> MakeAccountScreen(int screen) {
  switch (screen) {
    case kRegistrationScreenRecoverPassword: return std::make_shared<RecoverPasswordViewController>();
    case kRegistrationScreenSetupAccount: return std::make_shared<SetupAccountViewController>();
    default:
      return nullptr;
  }
}
