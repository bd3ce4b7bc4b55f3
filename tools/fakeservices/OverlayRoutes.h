#pragma once
// The identity service's replies that the social overlay's batches ask for, in the forms
// the identity module parses: received invitations and pending friends (XML in "data"),
// privacy and e-mail visibility (read and changed), Facebook discoverability, legal
// documents by name, blocking and declining, and the sample friends' avatars ("ann",
// "bob", "cy", "ivy", "kim"). The signed-in account is accountId.
#include <cstdint>
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

void addOverlayRoutes(testsupport::FakeServer& server, const std::string& accountId = "1001");

// Avatars served as PNG at "/avatars/<name>.png" for each name: a 40 x 40 picture in a
// colour made from the name, with a light band across its middle.
void addOverlayAvatarRoutes(testsupport::FakeServer& server, const std::vector<std::string>& names);
// The picture the avatar route serves for a name (its PNG bytes).
std::string overlayAvatarPng(const std::string& name);
// The colour of that picture outside its band (0xRRGGBB).
uint32_t overlayAvatarColour(const std::string& name);

}  // namespace fakeservices
