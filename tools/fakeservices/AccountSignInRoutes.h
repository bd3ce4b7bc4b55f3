#pragma once
// The identity service as the account screens' e-mail entry and sign-in speak to it:
//  - the registered-users lookup knows "ann@example.com" (account 4242, user name "ann"),
//    "newbie@example.com" (account 4343, no user name yet) and the two refusal addresses;
//  - the registration messages of types 10 (the e-mail entry's welcome) and 11 (the
//    registration form's words), and 13 (the disabled dialog's page);
//  - the e-mail and password sign-in: "locked@example.com" answers -20090,
//    "noid@example.com" -20022, any known address with a
//    password other than kAccountPassword -20017; the right password answers an encrypted
//    token whose token sign-in gives the user with or without a user name, and whose
//    session token (getAuthToken) names the same user id as the user record. (Sign-in
//    switched off, -1013, is the online core's own answer: it sends nothing.)
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

inline constexpr const char* kAccountPassword = "pass1234";

void addAccountSignInRoutes(testsupport::FakeServer& server);
// The welcome message's page (type 10) and the registration form's words (type 11).
std::string accountWelcomeHtml();
std::string accountRegistrationWords();

}  // namespace fakeservices
