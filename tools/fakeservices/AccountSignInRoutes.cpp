/*
 * Plays the account service for e-mail entry and sign-in, driven by one constant table of
 * accounts. An address lookup or a sign-in finds a row; the sign-in then hands out a token made
 * from the row's id, and the token sign-in and the session token request find the same row again
 * from that text. Nothing is stored between requests, so a token works without an earlier sign-in
 * and never expires. The registration messages are independent of the accounts.
 */
#include "fakeservices/AccountSignInRoutes.h"

#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/PopupRoutes.h"
#include "fakeservices/QueryValue.h"

namespace fakeservices {
namespace {

using Request = testsupport::FakeServer::Request;
using Reply = testsupport::FakeServer::Reply;
using nlohmann::json;

// A form value from the query or the body ("" when absent).
std::string formValue(const Request& r, const std::string& name) { return FormValue(r.target, r.body, name); }

struct Account {
  const char* email;
  const char* velmarId;
  const char* userName;  // "" none yet
  int refusal;           // the sign-in's answer whatever the password, 0 none
};

// The ids must stay distinct, because the token handlers recognise an account by its id alone and
// take the first row that matches.
constexpr Account kAccounts[] = {
    {"ann@example.com", "4242", "ann", 0},       {"newbie@example.com", "4343", "", 0},
    {"locked@example.com", "4444", "lo", -20090}, {"noid@example.com", "4646", "", -20022},
};

// Exact, case-sensitive match on the address. The pointer refers to the constant table, so it
// stays valid for the whole run; null means the address is unknown.
const Account* accountOf(const std::string& email) {
  for (const Account& a : kAccounts)
    if (email == a.email) return &a;
  return nullptr;
}

// The user id is the text "900" followed by the account id, so 4242 becomes "9004242". An account
// without a name has no "username" key at all, whereas the address lookup sends an empty
// "korvaUsername" for it.
json userOf(const Account& a) {
  json user = {{"uid", std::string("900") + a.velmarId}, {"velmarId", a.velmarId}, {"email", a.email}};
  if (*a.userName) user["username"] = a.userName;
  return user;
}

}  // namespace

std::string accountWelcomeHtml() {
  return "<html><body style=\"font-size: 13px; color: #2B3440\"><b>Welcome to the player network!</b> "
         "Sign in or create an account to play with your friends.</body></html>";
}

std::string accountRegistrationWords() { return "Choose a user name your friends will know you by."; }

void addAccountSignInRoutes(testsupport::FakeServer& server) {
  server.route("/user/api/core/getRegisteredUsersByEmail", [](const Request& r) {
    json asked = json::parse(r.body, nullptr, false);
    json found = json::array();
    // value() throws on anything but an object, so a malformed or differently shaped body is
    // turned into an empty list first.
    const json emails = asked.is_object() ? asked.value("emails", json::array()) : json::array();
    for (const json& e : emails)
      if (const Account* a = e.is_string() ? accountOf(e.get<std::string>()) : nullptr)
        found.push_back({{"velmarId", a->velmarId}, {"email", a->email}, {"korvaUsername", a->userName}});
    return Json({{"resultCode", 0}, {"registeredUsersData", found}});
  });
  server.route("/m2u/api/core/getRegistrationMessages", [](const Request& r) {
    const std::string types = formValue(r, "type");
    json messages = json::array();
    // Commas around both the list and the wanted type make the match cover whole items: "10,13"
    // becomes ",10,13,", which holds ",13,", while "110" does not count as "11". Spaces after the
    // commas would prevent a match.
    auto has = [&](const char* type) { return ("," + types + ",").find(std::string(",") + type + ",") != std::string::npos; };
    if (has("10"))
      messages.push_back({{"messageId", 21}, {"title", ""}, {"message", accountWelcomeHtml()}, {"url", ""}, {"type", 10}});
    if (has("11"))
      messages.push_back(
          {{"messageId", 22}, {"title", ""}, {"message", accountRegistrationWords()}, {"url", ""}, {"type", 11}});
    if (has("13"))
      messages.push_back({{"messageId", 13}, {"title", ""}, {"message", disabledMessageHtml()}, {"url", ""}, {"type", 13}});
    return Json({{"resultCode", 0}, {"registrationMessages", messages}});
  });
  server.route("/user/api/iphone/authenticateUser", [](const Request& r) {
    const std::string token = formValue(r, "encryptedToken");
    // A token takes precedence over address and password, and this branch returns before either is
    // read. The table's refusal codes therefore apply to the password sign-in only.
    if (!token.empty()) {
      for (const Account& a : kAccounts)
        if (token == std::string("ET-") + a.velmarId)
          return Json({{"resultCode", 0}, {"encryptedToken", token}, {"user", userOf(a)}});
      return Json({{"resultCode", -20017}});
    }
    const Account* a = accountOf(formValue(r, "email"));
    if (!a) return Json({{"resultCode", -20017}});
    if (a->refusal) return Json({{"resultCode", a->refusal}});
    if (formValue(r, "password") != kAccountPassword) return Json({{"resultCode", -20017}});
    return Json({{"resultCode", 0}, {"encryptedToken", std::string("ET-") + a->velmarId}, {"user", userOf(*a)}});
  });
  // The session token of a signed-in account: its user id is the one its user record
  // carries, so the record the sign-in keeps is that account's, with its name.
  server.route("/user/api/core/getAuthToken", [](const Request& r) {
    // "ET-4242" is answered with "AT-4242" and "9004242"; taking the id from userOf keeps it equal
    // to the one in the user record.
    const std::string token = formValue(r, "encryptedToken");
    for (const Account& a : kAccounts)
      if (token == std::string("ET-") + a.velmarId)
        return Json({{"resultCode", 0}, {"authToken", std::string("AT-") + a.velmarId}, {"uid", userOf(a)["uid"]}});
    return Json({{"resultCode", -20017}});
  });
}

}  // namespace fakeservices
