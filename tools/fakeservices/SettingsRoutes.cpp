/*
 * Sets up a fake server's replies for the profile settings screen. Most answers are fixed when the
 * routes are added, including the avatar list, which is built once from the gallery names and the
 * server's base URL. Only the profile and password changes look at the request, and they choose a
 * refusal from the values it carries. Nothing is stored, so a saved value does not show in later
 * replies.
 */
#include "fakeservices/SettingsRoutes.h"

#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/OverlayRoutes.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;
using Request = testsupport::FakeServer::Request;
using Reply = testsupport::FakeServer::Reply;

// Searches the query first, then the body, and returns the first match as sent, without
// percent-decoding. A target without '?' is searched whole, because npos + 1 wraps to 0. In
// "a=1&password=x" the second pair starts at 4 and gives "x"; "newPassword=x" does not match
// "password", since the name must begin the pair.
std::string QueryOrBodyValue(const Request& request, const std::string& name) {
  for (const std::string& text : {request.target.substr(request.target.find('?') + 1), request.body}) {
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('&', at);
      const std::string pair = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> settingsGalleryAvatarNames() {
  return {"gallery-fox", "gallery-owl", "gallery-bee", "gallery-elk", "gallery-yak", "gallery-emu"};
}

void addSettingsRoutes(testsupport::FakeServer& server, const SettingsRoutesOptions& options) {
  const std::string base = server.baseUrl();
  const std::vector<std::string> names = settingsGalleryAvatarNames();
  std::string avatars;
  // Raised before each use, so the six avatars get ids 81 to 86 in the order of the names;
  // reordering the names changes the ids.
  int id = 80;
  for (const std::string& name : names) {
    avatars += "<avatar><avatarId>" + std::to_string(++id) + "</avatarId><link>" + base + "/avatars/" + name +
               ".png</link></avatar>";
    // Choosing an avatar: POST /avatar/<id>/user/<account>.
    server.reply("/avatar/" + std::to_string(id) + "/user/" + options.accountId, Json({{"resultCode", "0"}}));
  }
  server.reply("/avatar/galleries/frontend",
               IdentityXml("<response><gallerys><gallery><galleryId>31</galleryId>"
                           "<galleryName>gallery.name.korvamobile</galleryName></gallery></gallerys></response>"));
  // The 31 in this path is the galleryId given by the reply above, so both must change together.
  server.reply("/avatar/gallery/31/avatars", IdentityXml("<response><avatars>" + avatars + "</avatars></response>"));
  addOverlayAvatarRoutes(server, names);

  // Name, gender and mobile number go in one profile change (a JSON body).
  server.route("/user/api/core/changeUserProfile", [](const Request& request) {
    // A body that is not a JSON object makes every field below empty, and the change is then
    // accepted.
    const json body = json::parse(request.body, nullptr, false);
    auto field = [&](const char* key) {
      return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                                              : std::string();
    };
    // Sizes are in bytes and no space between the names is counted: 40 + 40 is accepted, 41 + 40
    // is refused. This check comes first, so its code wins when the mobile number would be refused
    // too.
    if (field("firstName").size() + field("lastName").size() > kSettingsLongestFullName)
      return Refused(kSettingsNameTooLong);
    if (field("mobileNumber").rfind("(555) 000", 0) == 0) return Refused(kSettingsMobileRefused);
    return Json({{"resultCode", "0"}});
  });
  server.route("/user/api/core/changeUserPassword", [](const Request& request) {
    if (QueryOrBodyValue(request, "newPassword") == kSettingsRefusedPassword ||
        QueryOrBodyValue(request, "password") == kSettingsRefusedPassword)
      return Refused(-20051);
    return Json({{"resultCode", "0"}});
  });
  // The outcome is chosen once, when the route is added, not at each request.
  server.reply("/user/api/core/changeFacebookOptinStatus",
               options.facebookAlreadyMapped ? Refused(kSettingsFacebookAlreadyMapped) : Json({{"resultCode", "0"}}));
  server.reply("/user/api/core/getPostStoryPrivacySettings",
               Json({{"resultCode", 0},
                     {"qzmUserId", "7001"},
                     {"feedPrivacyData",
                      {{{"categoryLabel", "halvex_score"}, {"status", "1"}},
                       {{"categoryLabel", "halvex_achievement"}, {"status", "0"}},
                       {{"categoryLabel", "halvex_gameplay"}, {"status", "1"}}}}}));
  server.reply("/user/api/core/changePostStoryPrivacySettings", Json({{"resultCode", 0}}));
}

}  // namespace fakeservices
