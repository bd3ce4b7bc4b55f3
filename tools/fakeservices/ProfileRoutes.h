#pragma once
// The profile screens' data in the core services' forms: user profiles by account
// ("1001" with every entry, "1009" with a name and gender only, any other with none; the
// first two visible to the signed-in account 1001, as the core asks before it keeps one),
// owned games by user (sell ids 1001 to 1005, of which the device may open some), their
// game infos with pictures on the server, a promotional banner carrying PNG image data,
// and the documents "tos", "privacy" and "license" (the service's own names answer too).
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

void addProfileRoutes(testsupport::FakeServer& server);
// The banner's picture (PNG bytes): a 320 x 60 strip.
std::string profileBannerPng();

}  // namespace fakeservices
