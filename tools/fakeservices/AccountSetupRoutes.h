#pragma once
// The identity service's answers to the account set-up and password recovery screens, in
// the forms the identity module reads: a free user name proposed for an account, the
// availability of a name (a taken one with suggestions), the licence document with its
// version, the accounts registered under an address and the forgotten-password mail.
#include <map>
#include <set>
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

struct AccountSetupFixture {
  // The free name proposed for an account id; any other account gets no proposal.
  std::map<std::string, std::string> proposals = {{"5150", "sam_5150"}};
  // An account id whose proposal request fails.
  std::string failingProposalAccount = "6660";
  // Names already taken: their availability answer is false with suggestions.
  std::set<std::string> takenNames = {"taken", "sam"};
  // Addresses with an account: the recovery lookup finds them, the new password goes out.
  std::map<std::string, std::string> accountsByEmail = {{"sam@example.com", "5150"}};
  std::string licenseVersion = "license/2/en";
  std::string licenseText = "<h1>QZ License</h1><p>You may play this game on your own devices.</p>";
};

// The codes of refused answers.
inline constexpr int kAccountSetupUnknownAccount = -20003;
inline constexpr int kAccountSetupUnknownDocument = -20005;

// Routes /user/api/core/getAvailableUsername, isUsernameAvailableWithProfanity,
// getDocument ("license"; others unknown), getRegisteredUsersByEmail and forgotPassword.
void addAccountSetupRoutes(testsupport::FakeServer& server, const AccountSetupFixture& fixture = {});
// The suggestions answered for a taken name, in order.
std::vector<std::string> accountSetupSuggestions(const std::string& name);

}  // namespace fakeservices
