/*
 * Answers whether a user name is free, from a copy of the options, since the caller's may be a
 * temporary that is gone when requests arrive.
 */
#include "fakeservices/RegistrationRoutes.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/QueryValue.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;
using Request = testsupport::FakeServer::Request;
using Reply = testsupport::FakeServer::Reply;

// The cast matters: std::tolower is undefined for negative values other than EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The lookup respects case, unlike the taken check: "Player" does not find an entry for "player"
// and gets "Player2013" and "Player_zb".
std::vector<std::string> registrationSuggestionsFor(const RegistrationRoutesOptions& options, const std::string& name) {
  auto it = options.suggestions.find(name);
  if (it != options.suggestions.end()) return it->second;
  return {name + "2013", name + "_zb"};
}

void addRegistrationRoutes(testsupport::FakeServer& server, const RegistrationRoutesOptions& options) {
  server.route(kUsernameAvailablePath, [options](const Request& request) {
    const std::string name = PercentDecoded(QueryValue(request.target, "userName"));
    // Tested before the taken names, and by exact case. An empty failingName switches it off;
    // otherwise a request without a name would match.
    if (!options.failingName.empty() && name == options.failingName)
      return Json({{"resultCode", kUsernameCheckFailed}, {"errorCode", std::to_string(kUsernameCheckFailed)}});
    bool taken = false;
    for (const std::string& used : options.takenNames) taken = taken || Lower(used) == Lower(name);
    if (!taken) return Json({{"resultCode", "0"}, {"available", true}, {"suggestedUsernames", json::array()}});
    return Json(
        {{"resultCode", "0"}, {"available", false}, {"suggestedUsernames", registrationSuggestionsFor(options, name)}});
  });
}

}  // namespace fakeservices
