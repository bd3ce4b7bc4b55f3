#pragma once
// The identity service's friend list of the signed-in account and what a friend list asks
// next, in the forms the identity module and the core parse: the friend ids (XML), the
// friends' names (XML), user infos (JSON), the account-to-user id pairs, the leaderboard
// ids (XML), the friends' avatars (XML, one path per id set the list asks for), the app-user
// check, the avatar galleries (the list holding gallery 31 and its avatars), and the name
// search (users whose name holds the searched text, as user infos).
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
  // Users of the service who are not friends; the name search finds them and the friends.
  std::vector<Friend> others;
  // Account 1001 with two friends, "ada" (an app user) and "bo", and one other user,
  // "adele" (account 3003, whom the overlay's pending friends list names).
  static FriendFixture sample();
};

void addFriendRoutes(testsupport::FakeServer& server, const FriendFixture& fixture = FriendFixture::sample());

}  // namespace fakeservices
