#pragma once
// The identity service's answers to the registration form's lower half: the legal
// documents ("tos", "privacy", "license") with their versions, the optional registration
// fields (types 1 full name, 2 phone, 3 gender), the IP location's country, the
// registration itself with the account it creates (anonymous id, sign-in with the new
// token, e-mail discoverability), the profile update and the new account's privacy
// settings. A registration is refused by what it carries (see below), so one server
// answers every outcome.
#include <memory>
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

struct RegistrationSubmitOptions {
  // The version of each document; the first part names its kind.
  std::string tosVersion = "termsandconditions/US/en";
  std::string privacyVersion = "webprivacy/US/en";
  std::string licenseVersion = "eula/US/en";
  // A document request answers this refusal when not 0 (every document).
  int documentRefusal = 0;
  // The optional fields served, by type, in this order (types outside 1 to 3 are sent too).
  std::vector<int> optionalFieldTypes = {1, 2, 3};
  // The optional-fields request answers this refusal when not 0.
  int optionalFieldsRefusal = 0;
  // The country of the IP location.
  std::string country = "NL";
  // Every registration is refused with this code when not 0.
  int registerRefusal = 0;
  // The profile update is refused with this code when not 0.
  int profileRefusal = 0;
  // The account the registration creates.
  std::string accountId = "5150";
  std::string userId = "U5150";
  // Whether the profile update is served here (a server that serves another screen's
  // profile route leaves it to that one).
  bool serveProfileUpdate = true;
  // Whether the anonymous id and the sign-in that follow a registration are served here
  // (a server that already answers them for other screens leaves them to those).
  bool serveAccountIdentity = true;
};

// A user name "r-NNNNN" is refused with the code -NNNNN, whatever the options.
inline constexpr const char* kRegistrationRefusalPrefix = "r-";

// What the server saw of the registration calls, in arrival order.
struct RegistrationSubmitLog {
  std::vector<std::string> documents;  // the docType of each document request
  int optionalFieldRequests = 0;
  std::vector<std::string> optionalFieldScreenTypes;
  int ipLocationRequests = 0;
  std::vector<std::string> registrations;   // each registration's JSON body
  std::vector<std::string> profileUpdates;  // each profile update's JSON body
  std::vector<std::string> privacyChanges;  // the body of each profile-visibility change
  std::vector<std::string> emailVisibilityChanges;  // each e-mail visibility change's query
};

class RegistrationSubmitRoutes {
 public:
  RegistrationSubmitRoutes(testsupport::FakeServer& server, const RegistrationSubmitOptions& options = {});
  // A copy of what was seen so far.
  RegistrationSubmitLog log() const;
  // The HTML each document serves.
  static std::string documentHtml(const std::string& docType);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The same routes for a server that needs no log (the fake-services program).
void addRegistrationSubmitRoutes(testsupport::FakeServer& server, const RegistrationSubmitOptions& options = {});

}  // namespace fakeservices
