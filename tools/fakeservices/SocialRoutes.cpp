/*
 * Answers graph and contacts requests on a fake server from the data of a SocialFixture.
 * addSocialRoutes works out the accepted authorization headers and the picture address first, then
 * registers handlers that hold copies of them, so the fixture need not outlive the call. Graph
 * handlers compare a bearer token and the contacts handler compares basic credentials; a mismatch
 * gets the same 401 reply in both. Contacts pages are cut afresh from each request's start index,
 * so the server remembers no position between pages.
 */
#include "fakeservices/SocialRoutes.h"

#include <algorithm>
#include <cstdlib>

#include "host/foundation/PropertyList.h"

namespace fakeservices {
namespace {

using Server = testsupport::FakeServer;

Server::Reply jsonReply(const nlohmann::json& body, int status = 200) {
  Server::Reply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

Server::Reply refused() {
  return jsonReply({{"error", {{"type", "OAuthException"}, {"message", "Invalid OAuth access token."}}}},
                   401);
}

// The added "&" lets the first key match the same pattern as later ones, and keeps a key from
// matching the end of a longer one. For "?alt=json&start-index=3" the match is at 9 and the value
// starts at 9 + 11 + 2 = 22, giving "3". Without a later "&" the length runs past the end and
// substr stops there. The value is not percent-decoded.
std::string queryValue(const std::string& target, const std::string& key) {
  const size_t q = target.find('?');
  if (q == std::string::npos) return {};
  const std::string query = "&" + target.substr(q + 1);
  const size_t at = query.find("&" + key + "=");
  if (at == std::string::npos) return {};
  const size_t start = at + key.size() + 2;
  return query.substr(start, query.find('&', start) - start);
}

// The e-mail and phone arrays come into being with their first push_back, so a contact without any
// lacks the key altogether. "primary" is the string "true" or absent, and a null gender leaves its
// key out.
nlohmann::json contact(const char* title, std::vector<std::pair<const char*, bool>> emails,
                       std::vector<std::pair<const char*, bool>> phones, const char* gender) {
  nlohmann::json entry = {{"title", {{"$t", title}}}};
  for (auto [address, primary] : emails) {
    nlohmann::json e = {{"address", address}};
    if (primary) e["primary"] = "true";
    entry["gd$email"].push_back(e);
  }
  for (auto [number, primary] : phones) {
    nlohmann::json p = {{"$t", number}};
    if (primary) p["primary"] = "true";
    entry["gd$phoneNumber"].push_back(p);
  }
  if (gender) entry["gContact$gender"] = {{"value", gender}};
  return entry;
}

}  // namespace

SocialFixture SocialFixture::sample() {
  SocialFixture f;
  f.me = {{"id", "100001"},     {"name", "Robin Ash"}, {"first_name", "Robin"},
          {"last_name", "Ash"}, {"gender", "female"},  {"picture", "/pictures/100001.png"}};
  // The friends differ in shape: only the first has separate name parts, only the second has
  // "is_app_user", and the third has a numeric id and no gender.
  f.friends = nlohmann::json::array(
      {{{"id", "100002"},
        {"name", "Kit Moss"},
        {"first_name", "Kit"},
        {"last_name", "Moss"},
        {"gender", "male"}},
       {{"id", "100003"}, {"name", "Lee Fern"}, {"gender", "female"}, {"is_app_user", 1}},
       {{"id", 100004}, {"name", "Sam Reed"}}});
  // Five entries at two per page make pages of 2, 2 and 1, so the last page is a partial one.
  f.contacts = nlohmann::json::array(
      {contact("Kit Moss", {{"kit@example.com", false}, {"kit.moss@example.org", false}},
               {{"+1 555 0101", true}}, "male"),
       contact("Lee Fern", {{"lee@example.net", false}, {"fern@example.com", true}}, {}, "female"),
       contact("Sam Reed", {}, {{"+1 555 0103", false}, {"+1 555 0104", false}}, nullptr),
       contact("Ada Vale", {{"ada@example.com", true}}, {}, "other"),
       contact("Jo Birch", {{"jo@example.com", false}}, {{"+1 555 0105", false}}, "female")});
  return f;
}

void addSocialRoutes(Server& server, const SocialFixture& fixture) {
  const std::string bearer = "Bearer " + fixture.accessToken;
  const std::string extended = "Bearer " + fixture.extendedToken;
  // Accepts the original or the extended token; the whole header must match, "Bearer " included.
  auto authorised = [bearer, extended](const Server::Request& r) {
    const std::string h = r.header("authorization");
    return h == bearer || h == extended;
  };
  // Only the original token is confirmed here; the extended one gets a 401, unlike on the other
  // graph routes.
  server.route("/graph/oauth/access_token_info", [=](const Server::Request& r) {
    return r.header("authorization") == bearer ? jsonReply({{"expires_in", fixture.expiresIn}}) : refused();
  });
  server.route("/graph/oauth/extend_token", [=](const Server::Request& r) {
    if (!authorised(r)) return refused();
    return jsonReply({{"access_token", fixture.extendedToken}, {"expires_in", fixture.expiresIn}});
  });
  // A picture given as a path is served by this server.
  nlohmann::json me = fixture.me;
  // "/pictures/100001.png" becomes the base URL followed by that path; any other value stays as it
  // is. This must come before the "/graph/me" route, whose handler copies me when it is created.
  if (me.contains("picture") && me["picture"].is_string() &&
      me["picture"].get<std::string>().starts_with("/"))
    me["picture"] = server.baseUrl() + me["picture"].get<std::string>();
  server.route("/graph/me",
               [=](const Server::Request& r) { return authorised(r) ? jsonReply(me) : refused(); });
  server.route("/graph/me/friends", [=](const Server::Request& r) {
    return authorised(r) ? jsonReply({{"data", fixture.friends}}) : refused();
  });
  // The reply is a bare JSON string, not an object.
  server.route("/graph/method/stream.publish",
               [=](const Server::Request& r) { return authorised(r) ? jsonReply("100001_1") : refused(); });
  server.route("/graph/method/photos.upload", [=](const Server::Request& r) {
    return authorised(r) ? jsonReply({{"pid", "1"}}) : refused();
  });

  const std::string basic =
      "Basic " + host::base64Encode(fixture.contactsUser + ":" + fixture.contactsPassword);
  const std::string base = server.baseUrl();
  server.route("/contacts/m8/feeds/contacts/default/thin", [=](const Server::Request& r) {
    if (r.header("authorization") != basic) return refused();
    constexpr size_t kPage = 2;
    // The index counts from 1. A missing or non-numeric value reads as 0 and is raised to 1, which
    // also keeps start - 1 from wrapping below zero.
    const size_t start = size_t(std::max(1, std::atoi(queryValue(r.target, "start-index").c_str())));
    // Only repeated in the "next" link; the page size is kPage whatever the request asks for.
    const int max = std::atoi(queryValue(r.target, "max-results").c_str());
    nlohmann::json entries = nlohmann::json::array();
    // A start past the end adds nothing, so the reply is an empty page.
    for (size_t i = start - 1; i < fixture.contacts.size() && i < start - 1 + kPage; ++i)
      entries.push_back(fixture.contacts[i]);
    nlohmann::json feed = {{"entry", entries}, {"link", nlohmann::json::array()}};
    // With five contacts, start 1 sends indexes 0 and 1 and links to 3, and start 3 links to 5. At
    // start 5, 4 + 2 is not below 5, so no link is added and the reader stops.
    if (start - 1 + kPage < fixture.contacts.size())
      feed["link"].push_back(
          {{"rel", "next"},
           {"href", base + "/contacts/m8/feeds/contacts/default/thin?alt=json&max-results=" +
                        std::to_string(max) + "&start-index=" + std::to_string(start + kPage)}});
    return jsonReply({{"feed", feed}});
  });
}

}  // namespace fakeservices
