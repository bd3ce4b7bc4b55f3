/*
 * Serves canned replies from files, chosen by path and request method. The table is first turned
 * into a map in memory, reading each file once, and then one handler is registered per path.
 * Requests are answered from memory, so editing a reply file after registration changes nothing.
 * Some of these paths, such as getZentariIds and getBanner's neighbour getUserFeedsForAllGames,
 * are also registered by the friend, news and sign-in routes.
 */
#include "fakeservices/CoreReplyRoutes.h"

#include <map>
#include <memory>

#include "host/foundation/FileIO.h"

namespace fakeservices {

// Built on the first call and shared by later ones, so the returned reference stays valid for the
// rest of the run.
const std::vector<CoreReplyRoute>& CoreReplyRoutes() {
  static const std::vector<CoreReplyRoute> routes = {
      {"/m2u/api/core/getUserFeedsForAllGames", "", "state_14.json"},
      {"/m2u/api/core/postStory", "", "state_15.json"},
      {"/m2u/api/core/deleteStory", "", "state_16.json"},
      {"/m2u/api/core/getRegistrationMessages", "", "state_18.json"},
      {"/m2u/api/core/getOptionalRegistrationFields", "", "state_19.json"},
      {"/m2u/api/core/getLogoMessages", "", "state_20.json"},
      {"/m2u/api/iphone/getMessageFromTemplate", "", "state_76.json"},
      {"/m2u/api/iphone/sendPushNotificationTemplateByUid", "", "state_75.json"},
      {"/drm/api/core/isAppUser", "", "state_39.json"},
      {"/drm/api/core/getOwnedGamesById", "GET", "state_43.json"},
      {"/drm/api/core/getOwnedGamesById", "POST", "state_44.json"},
      {"/drm/api/core/setOwnedGame", "", "state_47.json"},
      {"/product/api/core/getGameInfo", "GET", "state_45.json"},
      {"/product/api/core/getGameInfo", "POST", "state_46.json"},
      {"/user/api/core/getUserProfile", "", "state_40.json"},
      {"/user/api/core/changeUserProfile", "", "state_41.json"},
      {"/user/api/core/getPostStoryPrivacySettings", "", "state_48.json"},
      {"/user/api/core/changePostStoryPrivacySettings", "", "state_49.json"},
      {"/user/api/core/getZentariIds", "", "state_51.json"},
      {"/cipgl/api/core/getGeolocationFromRequest", "", "state_74.json"},
      {"/tk/users", "GET", "leaderboard/state_54.xml"},
      {"/tk/users", "POST", "leaderboard/state_55.xml"},
      {"/tk/userlist", "", "leaderboard/state_70.xml"},
      {"/tk/achievementtypes", "", "leaderboard/state_67.xml"},
  };
  return routes;
}

// All files are read before the first route is registered, so a failure returns with the server
// unchanged. The error text is written only on failure, and the pointer may be null.
bool AddCoreReplyRoutes(testsupport::FakeServer& server, const std::string& repliesDir, std::string* error) {
  // Replies by path, then by method ("" answers any method without its own entry).
  auto byPath =
      std::make_shared<std::map<std::string, std::map<std::string, testsupport::FakeServer::Reply>>>();
  for (const auto& route : CoreReplyRoutes()) {
    const auto body = host::readWholeFile(repliesDir + "/" + route.file);
    if (!body) {
      if (error) *error = std::string("cannot read ") + repliesDir + "/" + route.file;
      return false;
    }
    testsupport::FakeServer::Reply reply;
    reply.body = *body;
    const std::string file = route.file;
    // The length test keeps size() - 4 from wrapping around on a short name.
    // "leaderboard/state_54.xml" is sent as XML; a .json file keeps the reply's default content
    // type.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0)
      reply.contentType = "application/xml";
    (*byPath)[route.path][route.method] = reply;
  }
  for (const auto& [path, replies] : *byPath) {
    // Each handler needs its own copy of the path's replies, since the local map is released when
    // this function returns.
    const auto methods = replies;
    server.route(path, [methods](const testsupport::FakeServer::Request& request) {
      // The exact method wins, then the "" entry, then 404. A GET of "/tk/users" gets
      // state_54.xml, a PUT there finds neither and gets 404, and "/tk/userlist" answers both
      // alike.
      auto it = methods.find(request.method);
      if (it == methods.end()) it = methods.find("");
      if (it != methods.end()) return it->second;
      testsupport::FakeServer::Reply missing;
      missing.status = 404;
      return missing;
    });
  }
  return true;
}

}  // namespace fakeservices
