/*
 * Answers the user name, licence, registered-address and forgotten-password requests of a fake
 * server from one fixture. Every handler captures its own copy of the fixture, so changing the
 * caller's object after registration has no effect on the answers, and no request alters what a
 * later one sees. Query parameters go through one decoding helper before they are compared with
 * the fixture, while the address lookup reads a JSON body. These replies carry a success code as
 * the text "0", unlike the numeric 0 of the sign-in routes.
 */
#include "fakeservices/AccountSetupRoutes.h"

#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/QueryValue.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;
using Request = testsupport::FakeServer::Request;
using Reply = testsupport::FakeServer::Reply;

// A query value as sent: percent-encoded, "+" for a space.
std::string Query(const Request& request, const std::string& name) {
  return PercentDecoded(QueryValue(request.target, name));
}

}  // namespace

std::vector<std::string> accountSetupSuggestions(const std::string& name) {
  // "sam" gives "sam77" and "sam_qz"; neither is checked against the taken names.
  return {name + "77", name + "_qz"};
}

void addAccountSetupRoutes(testsupport::FakeServer& server, const AccountSetupFixture& fixture) {
  server.route("/user/api/core/getAvailableUsername", [fixture](const Request& request) {
    const std::string account = Query(request, "velmarUid");
    // Tested before the proposals, so this account is refused even if the fixture also holds a
    // name for it.
    if (account == fixture.failingProposalAccount) return Refused(kAccountSetupUnknownAccount);
    auto it = fixture.proposals.find(account);
    if (it == fixture.proposals.end())
      return Json({{"resultCode", "0"}, {"available", false}, {"suggestedUsernames", json::array()}});
    // The inner braces make a one-element array, such as ["sam_5150"] for account 5150.
    return Json({{"resultCode", "0"}, {"available", true}, {"suggestedUsernames", {it->second}}});
  });
  server.route("/user/api/core/isUsernameAvailableWithProfanity", [fixture](const Request& request) {
    const std::string name = Query(request, "userName");
    if (!fixture.takenNames.count(name))
      return Json({{"resultCode", "0"}, {"available", true}, {"suggestedUsernames", json::array()}});
    return Json(
        {{"resultCode", "0"}, {"available", false}, {"suggestedUsernames", accountSetupSuggestions(name)}});
  });
  server.route("/user/api/core/getDocument", [fixture](const Request& request) {
    if (Query(request, "docType") != "license") return Refused(kAccountSetupUnknownDocument);
    return Json({{"resultCode", "0"}, {"version", fixture.licenseVersion}, {"content", fixture.licenseText}});
  });
  server.route("/user/api/core/getRegisteredUsersByEmail", [fixture](const Request& request) {
    // With exceptions switched off, malformed text gives a discarded value that fails the object
    // test below, and the answer is an empty list.
    const json body = json::parse(request.body, nullptr, false);
    json users = json::array();
    // The key must be known to exist before the const lookup. Unknown addresses and entries that
    // are not strings are skipped, and a repeated address is answered once per occurrence.
    if (body.is_object() && body.contains("emails") && body["emails"].is_array())
      for (const json& email : body["emails"])
        if (email.is_string())
          if (auto it = fixture.accountsByEmail.find(email.get<std::string>());
              it != fixture.accountsByEmail.end())
            users.push_back({{"email", it->first}, {"velmarId", it->second}, {"username", "sam"}});
    return Json({{"resultCode", "0"}, {"registeredUsersData", users}});
  });
  server.route("/user/api/core/forgotPassword", [fixture](const Request& request) {
    if (!fixture.accountsByEmail.count(Query(request, "email"))) return Refused(kAccountSetupUnknownAccount);
    return Json({{"resultCode", "0"}});
  });
}

}  // namespace fakeservices
