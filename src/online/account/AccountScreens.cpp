// One case per screen of the account flow.
#include "online/account/AccountScreens.h"

#include "online/account/EnterEmailViewController.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationViewController.h"
#include "online/account/SignInViewController.h"

// Each call builds a separate controller. EnterEmailViewController starts with a null root
// delegate and ignores its main actions until one is set.
std::shared_ptr<KORVAUIViewController> MakeAccountScreen(int screen) {
  switch (screen) {
    case kRegistrationScreenEnterEmail:
      return std::make_shared<EnterEmailViewController>();
    case kRegistrationScreenRegister:
      return std::make_shared<RegistrationViewController>();
    case kRegistrationScreenSignIn:
      return std::make_shared<SignInViewController>();
    // Callers must check for null before using the result.
    default:
      return nullptr;
  }
}
