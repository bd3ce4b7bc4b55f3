#pragma once
// The identity service's replies that the social overlay's batches ask for, in the forms
// the identity module parses: received invitations and pending friends (XML in "data"),
// privacy and e-mail visibility (read and changed), Facebook discoverability, legal
// documents by name, blocking and declining. The signed-in account is accountId.
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

void addOverlayRoutes(testsupport::FakeServer& server, const std::string& accountId = "1001");

}  // namespace fakeservices
