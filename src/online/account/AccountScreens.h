#pragma once
// The account flow's screens by number (see RegistrationScreen in RegistrationController.h).
#include <memory>

#include "KORVAUI/KORVAUIViewController.h"

// A new screen controller for the screen number, made from the nib of its class's name and
// adopting RegistrationProtocol; null for a number without a screen (0, 4, above 6).
std::shared_ptr<KORVAUIViewController> MakeAccountScreen(int screen);
