/*
 * Answers the friend list and the requests that follow it from one fixture. A single pass over the
 * friends builds the pieces of several replies side by side, which keeps ids, names, avatars and
 * id pairs consistent and in the same order. Those replies are fixed at registration; only the
 * name search is worked out per request, from its own copy of the fixture.
 */
#include "fakeservices/FriendRoutes.h"

#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/QueryValue.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;

// Shared by the user info reply and the name search, so a user looks the same in both. For "ada"
// the uid is "101", the account id "2001" and the persona id "P101".
json UserInfo(const FriendFixture::Friend& f) {
  return {{"uid", f.userId},
          {"velmarId", f.velmarId},
          {"username", f.name},
          {"personaId", "P" + f.userId},
          {"lastLogin", "2025-12-29T10:00Z"}};
}

std::string AvatarXml(const std::string& velmarId, int avatarId) {
  return "<user><userId>" + velmarId + "</userId><avatar><avatarId>" + std::to_string(avatarId) +
         "</avatarId><link>http://127.0.0.1/" + std::to_string(avatarId) + ".png</link></avatar></user>";
}

}  // namespace

// "ada" and "adele" share the letters "ad", so one search can find a friend and a stranger
// together, while "bo" is the friend missing from the app-user answer.
FriendFixture FriendFixture::sample() {
  FriendFixture fixture;
  fixture.friends = {{"2001", "101", "ada", true}, {"2002", "303", "bo", false}};
  fixture.others = {{"3003", "505", "adele", true}};
  return fixture;
}

void addFriendRoutes(testsupport::FakeServer& server, const FriendFixture& fixture) {
  std::string ids, named, avatars, joined;
  json infos = json::array(), pairs = json::array(), appUsers = json::array();
  std::string torrik = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Users>";
  // Raised before each use, so the friends get 81, 82 and so on, apart from the account's own 70
  // and the gallery's 72 and 73.
  int avatarId = 80;
  for (const auto& f : fixture.friends) {
    ids += "<user><userId>" + f.velmarId + "</userId></user>";
    named += "<user><userId>" + f.velmarId + "</userId><name>" + f.name + "</name></user>";
    infos.push_back(UserInfo(f));
    pairs.push_back({{"velmarId", f.velmarId}, {"zentariId", f.userId}});
    // The app-user answer lists ids as numbers, so an app user's id must be numeric text:
    // std::stoll throws on anything that does not start with a number. The sample gives [101].
    if (f.appUser) appUsers.push_back(std::stoll(f.userId));
    torrik += "<User><torrikUserId>T" + f.userId + "</torrikUserId><applicationUserId>" + f.userId +
              "</applicationUserId><application>zentari</application></User>";
    // Each friend's avatar on its own path, and all of them on the joined one.
    const std::string one = AvatarXml(f.velmarId, ++avatarId);
    server.reply("/avatar/user/" + f.velmarId + "/avatars",
                 IdentityXml("<response><users>" + one + "</users></response>"));
    avatars += one;
    // Ids are joined in fixture order, "2001;2002" for the sample, and that order becomes part of
    // the path registered below.
    joined += (joined.empty() ? "" : ";") + f.velmarId;
  }
  torrik += "</Users>";
  const std::string user = "/friends/user/" + fixture.accountId;
  server.reply(user + "/globalgroup/friendIds", IdentityXml("<users>" + ids + "</users>"));
  server.reply("/friends/getFriendsList", IdentityXml("<users>" + named + "</users>"));
  server.reply("/user/api/core/getUserInfo", Json({{"resultCode", 0}, {"userInfo", infos}}));
  server.reply("/user/api/core/getZentariIds", Json({{"resultCode", 0}, {"idPairs", pairs}}));
  server.reply("/drm/api/core/isAppUser", Json({{"resultCode", 0}, {"uids", appUsers}}));
  testsupport::FakeServer::Reply leaderboard;
  leaderboard.contentType = "application/xml";
  leaderboard.body = torrik;
  server.reply("/tk/userlist", leaderboard);
  // Without friends the path would have an empty id part, so it is left out. With a single friend
  // this path equals the one registered in the loop, and the body is the same too.
  if (!joined.empty())
    server.reply("/avatar/user/" + joined + "/avatars",
                 IdentityXml("<response><users>" + avatars + "</users></response>"));
  server.reply("/avatar/user/" + fixture.accountId + "/avatars",
               IdentityXml("<response><users>" + AvatarXml(fixture.accountId, 70) + "</users></response>"));
  server.route("/user/api/core/searchUserByEmailOrUsername", [fixture](const testsupport::FakeServer::Request& r) {
    // Compared as it stands in the query, without percent-decoding and with case respected.
    const std::string text = QueryValue(r.target, "searchString");
    json found = json::array();
    // Friends come before the others: "ad" gives "ada", then "adele". The emptiness test matters
    // because find("") matches every name; an empty search would otherwise return all users.
    for (const auto* list : {&fixture.friends, &fixture.others})
      for (const auto& f : *list)
        if (!text.empty() && f.name.find(text) != std::string::npos) found.push_back(UserInfo(f));
    return Json({{"resultCode", 0}, {"userInfo", found}});
  });
  // The gallery id 31 given here is the one in the path of the avatar list below, so the two must
  // change together.
  server.reply("/avatar/galleries/frontend",
               IdentityXml("<response><gallerys><gallery><galleryId>31</"
                           "galleryId><galleryName>gallery.name.korvamobile</galleryName>"
                           "</gallery></gallerys></response>"));
  server.reply(
      "/avatar/gallery/31/avatars",
      IdentityXml("<response><avatars><avatar><avatarId>72</avatarId><link>http://127.0.0.1/72.png</link>"
                  "</avatar><avatar><avatarId>73</avatarId><link>http://127.0.0.1/73.png</link></avatar>"
                  "</avatars></response>"));
}

}  // namespace fakeservices
