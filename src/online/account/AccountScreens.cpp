// One case per screen of the account flow.
#include "online/account/AccountScreens.h"

#include "online/account/RegistrationController.h"

std::shared_ptr<KORVAUIViewController> MakeAccountScreen(int screen) {
  switch (screen) {
    default:
      return nullptr;
  }
}
