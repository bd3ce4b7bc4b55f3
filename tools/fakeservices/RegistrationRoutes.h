#pragma once
// The identity service's user-name checks for the registration form: whether a name is
// free and, when it is not, the names it suggests instead. Taken names, their suggestions
// and a name whose check fails are set by the options so one server answers every case.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

inline constexpr const char* kUsernameAvailablePath = "/user/api/core/isUsernameAvailableWithProfanity";
// The code of a failed check (answered for `failingName`).
inline constexpr int kUsernameCheckFailed = -20001;

struct RegistrationRoutesOptions {
  // Names already in use (compared without regard to case).
  std::set<std::string> takenNames = {"taken", "player", "admin0", "korvafan"};
  // The suggestions answered for a taken name; a name without an entry gets
  // `<name>2013` and `<name>_zb`.
  std::map<std::string, std::vector<std::string>> suggestions;
  // A name whose check is answered with kUsernameCheckFailed.
  std::string failingName = "failcheck";
};

// The suggestions answered for a taken name under these options.
std::vector<std::string> registrationSuggestionsFor(const RegistrationRoutesOptions& options, const std::string& name);
void addRegistrationRoutes(testsupport::FakeServer& server, const RegistrationRoutesOptions& options = {});

}  // namespace fakeservices
