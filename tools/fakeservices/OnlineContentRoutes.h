#pragma once
// The local online server's sample data, read from a folder the build fills from
// content/online:
//   services.json  path -> reply: a JSON value is answered as JSON, a text as an XML
//                  document; "@SERVER@" in texts becomes the server's base URL and the
//                  texts "@SELL_ID@" and "@PRODUCT_ID@" the application's sell and product ids
//   account.json   the sample account that signs in (e-mail, password, account and user
//                  ids, name), its friends and the other users the name search finds
// Routes added here replace the same paths added before.
#include <optional>
#include <string>

#include "fakeservices/FriendRoutes.h"
#include "support/FakeServer.h"

namespace fakeservices {

struct OnlineAccount {
  std::string email;
  std::string password;
  std::string accountId;
  std::string uid;
  std::string username;
  FriendFixture friends;
  // The token a sign-in hands out and a later token sign-in must show.
  std::string encryptedToken() const { return "local-token-" + accountId; }
};

// Reads DIR/account.json; false with a reason when it is missing or malformed.
bool readOnlineAccount(const std::string& dir, OnlineAccount* account, std::string* error);

// Serves DIR's services and the sign-in of its account: the registered-users lookup finds
// the account by its e-mail (nobody else), authenticateUser answers the account's user
// (user id, account id, user name and e-mail) for its own e-mail and password (or the
// token it handed out), and -20017 for anything else; getAuthToken names the same user id;
// forgotPassword accepts the account's e-mail only; the account's friend list, avatars and
// overlay replies follow. With tokenExpiry, the leaderboard's session keys carry that
// lifetime text instead of the sample's ("" : none at all).
bool addOnlineContentRoutes(testsupport::FakeServer& server, const std::string& dir, int sellId,
                            std::string* error, const std::optional<std::string>& tokenExpiry = std::nullopt);

}  // namespace fakeservices
