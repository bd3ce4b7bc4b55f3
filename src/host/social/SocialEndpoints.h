#pragma once
// Where the social clients send their requests. Nothing is configured by default, so a
// plain run makes no social call: each client then fails at once.
//
//   ZIBS_FACEBOOK_URL    base of the graph service, e.g. http://127.0.0.1:PORT/graph
//   ZIBS_FACEBOOK_TOKEN  the access token a sign-in completes with (no sign-in screen here)
//   ZIBS_CONTACTS_URL    base of the contacts feed, e.g. http://127.0.0.1:PORT/contacts
//
// Credentials (tokens, passwords) travel only over https or to a loopback address; a base
// URL that is neither is refused.
#include <map>
#include <optional>
#include <string>

namespace host::social {

struct Endpoints {
  std::string facebookURL;
  std::string facebookToken;
  std::string contactsURL;
};

// The endpoints set by setEndpoints, else those of the environment (read once).
Endpoints endpoints();
// Replaces the configuration (tests); nullopt goes back to the environment.
void setEndpoints(std::optional<Endpoints> configured);

// http to 127.0.0.1, localhost or ::1.
bool isLoopbackURL(const std::string& url);
// https anywhere, or http on loopback: a URL credentials may be sent to.
bool isCredentialSafeURL(const std::string& url);
// Same scheme, host and port.
bool isSameOrigin(const std::string& a, const std::string& b);

// RFC 3986 percent-encoding of everything but unreserved characters.
std::string percentEncode(const std::string& text);
// "k=v&k=v" with both sides encoded, in the map's order.
std::string formEncode(const std::map<std::string, std::string>& params);

// Overwrites a secret's bytes before it is released.
void wipe(std::string& secret);

}  // namespace host::social
