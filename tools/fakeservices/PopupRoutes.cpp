/*
 * Serves one built-in HTML page as a registration message, wrapped in the JSON list the message
 * service answers with.
 */
#include "fakeservices/PopupRoutes.h"

#include <nlohmann/json.hpp>

namespace fakeservices {

std::string disabledMessageHtml() {
  return "<html><head><style>body { font-size: 15px; color: #2B3440; }</style></head><body>"
         "<h2>The player network is resting</h2>"
         "<p>Friends, news and challenges are switched off for a little while. Your game goes on "
         "as usual and everything you play is kept.</p>"
         "<p><b>Please come back later.</b></p>"
         "<ul><li>Your friends stay your friends.</li><li>Invitations wait for you.</li></ul>"
         "</body></html>";
}

void addPopupRoutes(testsupport::FakeServer& server) {
  server.route("/m2u/api/core/getRegistrationMessages", [](const testsupport::FakeServer::Request& request) {
    nlohmann::json messages = nlohmann::json::array();
    // The type is looked for in the request target as plain text, so its place among the
    // parameters does not matter, but a posted body is not read.
    if (request.target.find("type=13") != std::string::npos)
      messages.push_back(
          {{"messageId", 13}, {"title", ""}, {"message", disabledMessageHtml()}, {"url", ""}, {"type", 13}});
    // Both cases carry result code 0; a client learns that there is no message from the empty list
    // alone.
    testsupport::FakeServer::Reply reply;
    reply.body = nlohmann::json{{"resultCode", 0}, {"registrationMessages", messages}}.dump();
    return reply;
  });
}

}  // namespace fakeservices
