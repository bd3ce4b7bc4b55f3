#pragma once
// The social services on the fake server: the graph service under "/graph" (sign-in
// confirmation, token extension, "me", "me/friends", the REST methods "stream.publish"
// and "photos.upload") and the contacts feed under "/contacts", in pages of two entries
// linked by "next". Requests without the expected token or user name and password are
// answered 401.
#include <nlohmann/json.hpp>
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

struct SocialFixture {
  std::string accessToken = "fake-graph-token";
  std::string extendedToken = "fake-graph-token-extended";
  long expiresIn = 5184000;  // seconds
  nlohmann::json me;
  nlohmann::json friends;  // the "data" array
  std::string contactsUser = "player@example.com";
  std::string contactsPassword = "fake-contacts-password";
  nlohmann::json contacts;  // feed entries, served two per page
  // The sample account: a user, three friends and five contacts.
  static SocialFixture sample();
};

// Routes the services on the server with the fixture's data.
void addSocialRoutes(testsupport::FakeServer& server, const SocialFixture& fixture = SocialFixture::sample());

}  // namespace fakeservices
