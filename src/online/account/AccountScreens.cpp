// One case per screen of the account flow.
#include "online/account/AccountScreens.h"

#include "online/account/RegistrationController.h"
#include "online/account/RegistrationViewController.h"

std::shared_ptr<KORVAUIViewController> MakeAccountScreen(int screen) {
  switch (screen) {
    case kRegistrationScreenRegister: return std::make_shared<RegistrationViewController>();
    default:
      return nullptr;
  }
}
