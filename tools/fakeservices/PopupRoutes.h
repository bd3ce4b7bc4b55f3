#pragma once
// The registration-message service as the overlay's disabled dialog asks it: type 13 is
// the page shown while the player network is switched off (HTML in "message"); other
// types answer an empty list.
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

void addPopupRoutes(testsupport::FakeServer& server);
// The page the type-13 message carries.
std::string disabledMessageHtml();

}  // namespace fakeservices
