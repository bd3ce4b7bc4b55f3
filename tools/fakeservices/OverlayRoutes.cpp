#include "fakeservices/OverlayRoutes.h"

#include <nlohmann/json.hpp>

namespace fakeservices {
namespace {

using json = nlohmann::json;

testsupport::FakeServer::Reply Json(const json& body) {
  testsupport::FakeServer::Reply reply;
  reply.contentType = "application/json";
  reply.body = body.dump();
  return reply;
}

// The identity service wraps its XML documents in a JSON "data" text.
json XmlData(const std::string& document) {
  return {{"resultCode", "0"}, {"data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document}};
}

std::string QueryValue(const std::string& target, const std::string& name) {
  const size_t q = target.find('?');
  if (q == std::string::npos) return std::string();
  const std::string query = target.substr(q + 1);
  size_t at = 0;
  while (at < query.size()) {
    const size_t end = query.find('&', at);
    const std::string pair = query.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return std::string();
}

}  // namespace

void addOverlayRoutes(testsupport::FakeServer& server, const std::string& accountId) {
  const std::string user = "/friends/user/" + accountId;
  server.reply("/friends/retrieveInvitation",
               Json(XmlData("<invitations><invitation><inviter><userId>2002</userId></inviter>"
                            "<comment>hi</comment></invitation></invitations>")));
  server.reply(user + "/pendingfriends",
               Json(XmlData("<friends><users><user><userId>3003</userId></user></users></friends>")));
  // Privacy: read as the visibility document, changed by a POST.
  server.route(user + "/visibility", [](const testsupport::FakeServer::Request& request) {
    if (request.method == "POST") return Json({{"resultCode", "0"}});
    return Json(XmlData("<visibility><result>FRIENDS</result></visibility>"));
  });
  server.reply("/user/api/core/getEmailOptinStatus",
               Json({{"resultCode", "0"}, {"showEmail", "EVERYONE"}, {"discoverableEmail", "EVERYONE"}}));
  server.reply("/user/api/core/changeEmailOptinStatus", Json({{"resultCode", "0"}}));
  server.reply("/user/api/core/getFacebookOptinStatus",
               Json({{"resultCode", "0"}, {"facebookOptin", "EVERYONE"}}));
  server.reply("/user/api/core/changeFacebookOptinStatus", Json({{"resultCode", "0"}}));
  // Documents by name: the terms, the privacy policy and a licence; any other is unknown.
  server.route("/user/api/core/getDocument", [](const testsupport::FakeServer::Request& request) {
    const std::string name = QueryValue(request.target, "docType");
    for (const char* known : {"webterms", "webprivacy", "license"})
      if (name == known)
        return Json(
            {{"resultCode", "0"}, {"version", name + "/3"}, {"content", "<p>The " + name + " text.</p>"}});
    return Json({{"resultCode", "-20005"}, {"errorCode", "-20005"}});
  });
  server.reply("/friends/blockUser", Json({{"resultCode", "0"}}));
  server.reply("/friends/rejectInvitation", Json({{"resultCode", "0"}}));
}

}  // namespace fakeservices
