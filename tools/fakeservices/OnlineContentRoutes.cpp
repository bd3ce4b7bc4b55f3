/*
 * Turns a folder of sample data into routes on the fake server. addOnlineContentRoutes fills the
 * placeholders of services.json while it is still text, parses it and reads the account, and
 * registers nothing until both files have proved usable. The canned services go in first, then the
 * sign-in routes, then the overlay and friend routes, so the later ones win where a path occurs
 * twice. The sign-in handlers keep their own copies of the account, because they run after the
 * function has returned.
 */
#include "fakeservices/OnlineContentRoutes.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/QueryValue.h"
#include "host/foundation/FileIO.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;

// Parsing runs with exceptions off, so malformed text yields a discarded value. That is not an
// object either, and both cases end in the same error. The out value is overwritten even when the
// call fails.
bool ReadJson(const std::string& path, json* out, std::string* error) {
  const auto text = host::readWholeFile(path);
  if (!text) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  *out = json::parse(*text, nullptr, false);
  if (!out->is_object()) {
    if (error) *error = path + " is not a JSON object";
    return false;
  }
  return true;
}

// A value of another type counts as missing: "uid": 555 gives "", which readOnlineAccount then
// refuses, while "uid": "555" is accepted.
std::string TextOf(const json& object, const char* key) {
  return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
}

// A form value of the request, from its query or its body.
std::string FormValue(const testsupport::FakeServer::Request& request, const std::string& name) {
  // The qualified name is needed: inside this unnamed namespace the two-argument function hides
  // the three-argument one.
  return fakeservices::FormValue(request.target, request.body, name);
}

}  // namespace

bool readOnlineAccount(const std::string& dir, OnlineAccount* account, std::string* error) {
  json data;
  if (!ReadJson((std::filesystem::path(dir) / "account.json").string(), &data, error)) return false;
  // Filled as a local and copied out at the end, so the caller's account stays untouched when a
  // check fails.
  OnlineAccount a;
  a.email = TextOf(data, "email");
  a.password = TextOf(data, "password");
  a.accountId = TextOf(data, "accountId");
  a.uid = TextOf(data, "uid");
  a.username = TextOf(data, "username");
  if (a.email.empty() || a.password.empty() || a.accountId.empty() || a.uid.empty()) {
    if (error) *error = "account.json needs email, password, accountId and uid texts";
    return false;
  }
  a.friends.accountId = a.accountId;
  // Each key is paired with a pointer to its list inside the local account, so one loop fills
  // both. An absent key leaves its list as FriendFixture starts it; a value that is not a list
  // fails the whole read.
  for (const auto& [key, list] : {std::pair{"friends", &a.friends.friends}, std::pair{"others", &a.friends.others}}) {
    if (!data.contains(key)) continue;
    if (!data[key].is_array()) {
      if (error) *error = std::string("account.json: ") + key + " is not a list";
      return false;
    }
    for (const auto& f : data[key]) {
      // Entries that are not objects are passed over without an error.
      if (!f.is_object()) continue;
      list->push_back({TextOf(f, "accountId"), TextOf(f, "uid"), TextOf(f, "name"),
                       f.contains("appUser") && f["appUser"].is_boolean() && f["appUser"].get<bool>()});
    }
  }
  *account = a;
  return true;
}

bool addOnlineContentRoutes(testsupport::FakeServer& server, const std::string& dir, int sellId,
                            std::string* error, const std::optional<std::string>& tokenExpiry) {
  const auto servicesText = host::readWholeFile((std::filesystem::path(dir) / "services.json").string());
  if (!servicesText) {
    if (error) *error = "cannot read " + dir + "/services.json";
    return false;
  }
  std::string text = ReplaceAll(*servicesText, "@SERVER@", server.baseUrl());
  // The quotes belong to the searched text, so a JSON text turns into a bare number: with sell id
  // 1001, "@SELL_ID@" becomes 1001 and "@PRODUCT_ID@" becomes 1002. This must happen before
  // parsing.
  text = ReplaceAll(text, "\"@SELL_ID@\"", std::to_string(sellId));
  text = ReplaceAll(text, "\"@PRODUCT_ID@\"", std::to_string(sellId + 1));
  const json services = json::parse(text, nullptr, false);
  if (!services.is_object()) {
    if (error) *error = dir + "/services.json is not a JSON object";
    return false;
  }
  OnlineAccount account;
  if (!readOnlineAccount(dir, &account, error)) return false;

  for (const auto& [path, body] : services.items()) {
    testsupport::FakeServer::Reply reply;
    if (body.is_string()) {
      std::string document = body.get<std::string>();
      const size_t from = document.find("<expirationDate>");
      const size_t to = document.find("</expirationDate>");
      // Without tokenExpiry the document keeps its own date, an empty one removes the whole
      // element, and other text replaces it. The 17 is the length of the closing tag, so an
      // element opening at 10 and closing at 40 loses 47 characters. Only the first such element
      // is touched.
      if (tokenExpiry && from != std::string::npos && to != std::string::npos)
        document.replace(from, to + 17 - from,
                         tokenExpiry->empty() ? "" : "<expirationDate>" + *tokenExpiry + "</expirationDate>");
      reply.contentType = "application/xml";
      reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document;
    } else {
      reply.body = body.dump();
    }
    server.reply(path, reply);
  }

  // Only the account's own credentials, or the token its sign-in handed out, sign in.
  const json user = {
      {"uid", account.uid}, {"velmarId", account.accountId}, {"username", account.username}, {"email", account.email}};
  // The account screens' lookup finds the account by its address (and nobody else: another
  // address goes on to registration), and its password can be recovered.
  server.route("/user/api/core/getRegisteredUsersByEmail", [account](const testsupport::FakeServer::Request& r) {
    // A body that does not parse, or has no list of emails, is answered with success and an empty
    // list.
    const json asked = json::parse(r.body, nullptr, false);
    json found = json::array();
    if (asked.is_object() && asked.contains("emails") && asked["emails"].is_array())
      for (const json& email : asked["emails"])
        if (email == account.email)
          found.push_back({{"velmarId", account.accountId}, {"email", account.email}, {"username", account.username}});
    return Json({{"resultCode", 0}, {"registeredUsersData", found}});
  });
  server.route("/user/api/core/forgotPassword", [account](const testsupport::FakeServer::Request& r) {
    if (FormValue(r, "email") != account.email) return Json({{"resultCode", -20003}, {"errorCode", "-20003"}});
    return Json({{"resultCode", 0}});
  });
  server.route("/user/api/iphone/authenticateUser", [account, user](const testsupport::FakeServer::Request& r) {
    // A token takes precedence: when one is sent, e-mail and password are not looked at. Missing
    // form values come out as "" and cannot match, since readOnlineAccount refuses an account with
    // an empty e-mail or password.
    const std::string token = FormValue(r, "encryptedToken");
    const bool signedIn = token.empty()
                              ? FormValue(r, "email") == account.email && FormValue(r, "password") == account.password
                              : token == account.encryptedToken();
    if (!signedIn) return Json({{"resultCode", -20017}, {"errorCode", "-20017"}});
    return Json({{"resultCode", 0}, {"encryptedToken", account.encryptedToken()}, {"user", user}});
  });
  server.reply("/user/api/core/getAuthToken",
               Json({{"resultCode", 0}, {"authToken", "local-auth-" + account.accountId}, {"uid", account.uid}}));
  addOverlayRoutes(server, account.accountId);
  addFriendRoutes(server, account.friends);
  return true;
}

}  // namespace fakeservices
