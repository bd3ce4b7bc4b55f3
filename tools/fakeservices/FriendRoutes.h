#pragma once
// The identity service's friend list of the signed-in account and what a friend list asks
// next, in the forms the identity module and the core parse: the friend ids (XML), the
// friends' names (XML), user infos (JSON), the account-to-user id pairs, the leaderboard
// ids (XML), the friends' avatars (XML, one path per id set the list asks for), the app-user
// check, and the avatar galleries (the list holding gallery 31 and its avatars).
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

struct FriendFixture {
  struct Friend {
    std::string velmarId;  // the identity service's account id
    std::string userId;    // the core's user id
    std::string name;
    bool appUser;  // owns the game: in the app-user check's answer
  };
  std::string accountId = "1001";
  std::vector<Friend> friends;
  // Account 1001 with two friends, "ada" (an app user) and "bo".
  static FriendFixture sample();
};

void addFriendRoutes(testsupport::FakeServer& server, const FriendFixture& fixture = FriendFixture::sample());

}  // namespace fakeservices
