/*
 * Answers the profile screens with small tables held in the code, choosing by the account, user or
 * document name in the request. Profiles and owned games depend on who is asked about, while game
 * infos and the banner are the same for every request. The game infos point to avatar pictures on
 * the same server, which is why addProfileRoutes registers those as well. The getDocument path is
 * also used by addOverlayRoutes with other texts, so the order of the two calls matters.
 */
#include "fakeservices/ProfileRoutes.h"

#include <nlohmann/json.hpp>

#include "fakeservices/OverlayRoutes.h"

namespace fakeservices {

namespace {

using json = nlohmann::json;

testsupport::FakeServer::Reply jsonReply(const json& body) {
  testsupport::FakeServer::Reply reply;
  reply.body = body.dump();
  return reply;
}

// The value of a query parameter in the request's target ("" when absent).
std::string queryValue(const std::string& target, const std::string& name) {
  const size_t q = target.find('?');
  if (q == std::string::npos) return {};
  const std::string query = target.substr(q + 1);
  size_t at = 0;
  while (at <= query.size()) {
    // The end is clamped to the query's size because npos + 1 would wrap to 0 and start the walk
    // again; with the clamp, the last pair moves the position past the size and the loop ends.
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// Three bytes become four digits of six bits each, and a shorter rest is padded: "A" gives "QQ=="
// and "AB" gives "QUI=".
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size, since size - 2 would wrap for texts shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts stop bytes from 0x80 up, such as the first one of a PNG, from being sign-extended
    // over their neighbours' bits.
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += digits[(v >> s) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string profileBannerPng() { return overlayAvatarPng("ivy"); }

void addProfileRoutes(testsupport::FakeServer& server) {
  server.route("/user/api/core/getUserProfile", [](const testsupport::FakeServer::Request& request) {
    const std::string account = queryValue(request.target, "velmarId");
    // The account asked for is echoed with result code 0 even when it is unknown; such a profile
    // simply has no further entries.
    json profile = {{"resultCode", 0}, {"velmarId", account}, {"displayNameSwitch", 0}};
    if (account == "1001") {
      profile.update({{"uid", 555}, {"firstName", "Ann"}, {"lastName", "Lee"}, {"gender", "FEMALE"},
                      {"mobileNumber", "555 0100"}});
    } else if (account == "1009") {
      profile.update({{"uid", 556}, {"firstName", "Bob"}, {"lastName", "Ray"}, {"gender", "MALE"}});
    }
    return jsonReply(profile);
  });
  // The core asks whether a profile may be seen before it asks for the profile, and keeps
  // nothing of an unanswered look: the own profile and the friend's are visible to 1001.
  for (const char* account : {"1001", "1009"})
    server.reply(std::string("/friends/user/1001/visibility/friend/") + account,
                 jsonReply({{"resultCode", "0"},
                            {"data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<visibility><result>true</result></visibility>"}}));
  // Every user asked for (by "uid", or "params" in a posted body) owns games 1001 to 1005,
  // except the friend's account 556 ("U9"), which owns only 1002.
  server.route("/drm/api/core/getOwnedGamesById", [](const testsupport::FakeServer::Request& request) {
    std::string asked = queryValue(request.target, "uid");
    // queryValue wants a question mark before the pairs, so one is put in front of the form body.
    if (asked.empty()) asked = queryValue("?" + request.body, "params");
    json games = json::object();
    size_t at = 0;
    while (at < asked.size()) {
      // The value is not decoded, so the ids may be parted by a comma or by "%2C". In "555%2C556"
      // the first id ends at 3, the next starts at 6, and the step after the last id leaves the
      // text and ends the loop.
      size_t end = asked.find_first_of(",%", at);
      if (end == std::string::npos) end = asked.size();
      const std::string uid = asked.substr(at, end - at);
      // Empty pieces are skipped and a repeated id writes the same entry again; with no ids at all
      // the reply holds an empty object.
      if (!uid.empty())
        games[uid] = uid == "556" || uid == "U9" ? json::array({1002}) : json::array({1001, 1002, 1003, 1004, 1005});
      at = asked.compare(end, 3, "%2C") == 0 ? end + 3 : end + 1;
    }
    return jsonReply({{"resultCode", 0}, {"games", games}});
  });
  // The handler refers to the server itself and asks for its base URL on each call, so the server
  // object must outlive the route.
  server.route("/product/api/core/getGameInfo", [&server](const testsupport::FakeServer::Request&) {
    json games = json::array();
    // The request's own ids are not read: all five games are answered. Sell id 1001 gives product
    // id "10010", the title "Game 1" and, being odd, the "kim" picture.
    for (int sellId = 1001; sellId <= 1005; ++sellId)
      games.push_back({{"pelvSellId", std::to_string(sellId)},
                       {"pelvProductId", std::to_string(sellId * 10)},
                       {"title", "Game " + std::to_string(sellId - 1000)},
                       {"vxgIconURL", server.baseUrl() + "/avatars/" + (sellId % 2 ? "kim" : "cy") + ".png"}});
    return jsonReply({{"resultCode", 0}, {"games", games}});
  });
  server.route("/m2u/api/core/getBanner", [](const testsupport::FakeServer::Request&) {
    return jsonReply({{"resultCode", 0},
                      {"bannerId", 41},
                      {"title", "Garden week"},
                      {"url", "qz1001://store/"},
                      {"type", "promo"},
                      {"image", base64(profileBannerPng())}});
  });
  // The three documents by the names the screens ask for, and by the service's own names.
  server.route("/user/api/core/getDocument", [](const testsupport::FakeServer::Request& request) {
    const std::string name = queryValue(request.target, "docType");
    // The version depends on the name used: "tos" answers termsandconditions/4, but "webterms"
    // answers webterms/3 under the same title.
    const struct {
      const char *name, *version, *title;
    } documents[] = {{"tos", "termsandconditions/4", "Terms of service"},
                     {"webterms", "webterms/3", "Terms of service"},
                     {"privacy", "webprivacy/4", "Privacy policy"},
                     {"webprivacy", "webprivacy/3", "Privacy policy"},
                     {"license", "license/4", "Licence"}};
    for (const auto& d : documents)
      if (name == d.name)
        return jsonReply({{"resultCode", "0"},
                          {"version", d.version},
                          {"content", std::string("<h1>") + d.title + "</h1><p>Read the whole text at "
                                      "<a href=\"https://example.test/" + d.name + "\">our site</a>.</p>"}});
    return jsonReply({{"resultCode", "-20005"}, {"errorCode", "-20005"}});
  });
  // The icon addresses in the game infos lead to these two pictures.
  addOverlayAvatarRoutes(server, {"kim", "cy"});
}

}  // namespace fakeservices
