/*
 * Registers handlers on a fake server that answer the legal documents, the optional fields, the
 * location, the registration and the account calls around it. The constructor does all the
 * routing; afterwards the handlers work from their own copy of the options and a shared State, not
 * from the object itself. Those that record a call do so under State's mutex before choosing
 * between refusal and success, so refused calls are in the log too. log() takes the same mutex and
 * returns a copy, which lets a caller read while requests still arrive.
 */
#include "fakeservices/RegistrationSubmitRoutes.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/QueryValue.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;
using Request = testsupport::FakeServer::Request;
using Reply = testsupport::FakeServer::Reply;

// A type outside the list still gets a usable label, so type 9 is served as "Field 9".
std::string Label(int type) {
  switch (type) {
    case 1: return "Full name";
    case 2: return "Phone";
    case 3: return "Gender";
    default: return "Field " + std::to_string(type);
  }
}

std::string Message(int type) {
  switch (type) {
    case 1: return "Shown to your friends only.";
    case 2: return "For account recovery.";
    case 3: return "Helps us suggest games.";
    default: return "";
  }
}

// The refusal a registration body asks for: "r-NNNNN" as user name, else the options'.
int RegistrationRefusal(const std::string& body, int fallback) {
  // With exceptions off, a malformed body parses to a discarded value; is_object() is then false
  // and the fallback applies.
  const json parsed = json::parse(body, nullptr, false);
  if (parsed.is_object() && parsed.contains("userName") && parsed["userName"].is_string()) {
    const std::string name = parsed["userName"].get<std::string>();
    const std::string prefix = kRegistrationRefusalPrefix;
    // The size test demands something after the prefix, rfind at 0 accepts the prefix only at the
    // start, and the digit test keeps letters away from std::stoi. "r-20051" gives -20051, while
    // "r-" and "r-12a" give the fallback.
    if (name.size() > prefix.size() && name.rfind(prefix, 0) == 0 &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
      return -std::stoi(name.substr(prefix.size()));
  }
  return fallback;
}

}  // namespace

// Owned jointly by the routes object and the handlers; the log may be touched only while the lock
// is held.
struct RegistrationSubmitRoutes::State {
  mutable std::mutex lock;
  RegistrationSubmitLog log;
};

// Any kind other than "tos" and "privacy" gets the licence text, the same fallback the document
// route uses for the version.
std::string RegistrationSubmitRoutes::documentHtml(const std::string& docType) {
  const std::string title = docType == "tos"       ? "Terms of Service"
                            : docType == "privacy" ? "Privacy Policy"
                                                   : "Licence Agreement";
  return "<html><body><h2>" + title + "</h2><p>This " + title +
         " applies to your player account. Please read it carefully.</p>"
         "<ul><li>Be kind to other players.</li><li>Keep your password to yourself.</li></ul></body></html>";
}

RegistrationSubmitRoutes::RegistrationSubmitRoutes(testsupport::FakeServer& server,
                                                   const RegistrationSubmitOptions& options)
    : state_(std::make_shared<State>()) {
  // The handlers capture this local copy instead of the object, so they stay valid after the
  // object is destroyed.
  auto state = state_;
  // Runs one change to the log with the lock held. The mutex is not recursive, so a change must
  // not call log() or note again. Changes may capture by reference because they finish before note
  // returns.
  auto note = [state](auto&& change) {
    std::lock_guard<std::mutex> hold(state->lock);
    change(state->log);
  };

  // The options are captured by value because the handlers run after the constructor has returned,
  // when its reference may no longer be valid.
  server.route("/user/api/core/getDocument", [options, note](const Request& request) {
    const std::string docType = QueryValue(request.target, "docType");
    note([&](RegistrationSubmitLog& log) { log.documents.push_back(docType); });
    if (options.documentRefusal != 0) return Refused(options.documentRefusal);
    const std::string version = docType == "tos"       ? options.tosVersion
                                : docType == "privacy" ? options.privacyVersion
                                                       : options.licenseVersion;
    return Json({{"resultCode", 0}, {"content", documentHtml(docType)}, {"version", version}});
  });

  server.route("/m2u/api/core/getOptionalRegistrationFields", [options, note](const Request& request) {
    // The count and the screen type change under one lock, so a copy from log() has as many screen
    // types as requests.
    note([&](RegistrationSubmitLog& log) {
      ++log.optionalFieldRequests;
      log.optionalFieldScreenTypes.push_back(QueryValue(request.target, "screenType"));
    });
    if (options.optionalFieldsRefusal != 0) return Refused(options.optionalFieldsRefusal);
    // Starting from an array makes an empty type list go out as [] instead of null.
    json fields = json::array();
    // Ids follow the place in the list, not the type: types {3, 1} give field 1 of type 3 and
    // field 2 of type 1. Braced initializers are evaluated left to right, so "position" reads id
    // after ++id; placed ahead of "fieldId" it would be one lower.
    int id = 0;
    for (int type : options.optionalFieldTypes)
      fields.push_back({{"fieldId", ++id},
                        {"fieldType", type},
                        {"label", Label(type)},
                        {"textMsg", Message(type)},
                        {"position", id},
                        {"screenType", 1}});
    return Json({{"resultCode", 0}, {"optionalRegistrationFields", fields}});
  });

  server.route("/cipgl/api/core/getGeolocationFromRequest", [options, note](const Request&) {
    note([&](RegistrationSubmitLog& log) { ++log.ipLocationRequests; });
    return Json({{"resultCode", 0}, {"countryCode", options.country}});
  });

  // The account the registration makes: an anonymous id first, then the registration,
  // then the sign-in with the token it returns.
  if (options.serveAccountIdentity) {
    server.reply("/user/api/iphone/getAnonUid", Json({{"resultCode", 0}, {"uid", options.userId}}));
    server.reply("/user/api/iphone/isUidAnon", Json({{"resultCode", 0}, {"isAnon", true}}));
    const json user = {{"uid", options.userId}, {"velmarId", options.accountId}, {"username", "newplayer"}};
    server.reply("/user/api/iphone/authenticateUser",
                 Json({{"resultCode", 0}, {"encryptedToken", "ET-signed-in"}, {"user", user}}));
    // The token is derived from the account, "AT-5150" with the default options.
    server.reply("/user/api/core/getAuthToken",
                 Json({{"resultCode", 0}, {"authToken", "AT-" + options.accountId}, {"uid", options.userId}}));
    // The leaderboard service's sign-in that follows: the user found (or made) and a session.
    auto xml = [](const std::string& document) {
      Reply reply;
      reply.contentType = "text/xml";
      reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document;
      return reply;
    };
    // The method changes only the wrapper. Both answers name user 900123, which is also in the
    // path of the token route below, so the three must change together.
    server.route("/tk/users", [xml](const Request& request) {
      return request.method == "POST" ? xml("<Created><Resources><URI>/users/900123</URI></Resources></Created>")
                                      : xml("<Resources><URI>/users/900123</URI></Resources>");
    });
    server.reply("/tk/users/900123/token",
                 xml("<Token><sessionKey>sk-1</sessionKey><expirationDate>0.1:00:00</expirationDate></Token>"));
  }
  server.route("/user/api/core/registerUser", [options, note](const Request& request) {
    note([&](RegistrationSubmitLog& log) { log.registrations.push_back(request.body); });
    // A code in the user name takes precedence over the options' refusal; 0 means the registration
    // is accepted.
    const int refusal = RegistrationRefusal(request.body, options.registerRefusal);
    if (refusal != 0) return Refused(refusal);
    return Json({{"resultCode", 0}, {"encryptedToken", "ET-registered"}});
  });

  if (options.serveProfileUpdate)
    server.route("/user/api/core/changeUserProfile", [options, note](const Request& request) {
      note([&](RegistrationSubmitLog& log) { log.profileUpdates.push_back(request.body); });
      return options.profileRefusal != 0 ? Refused(options.profileRefusal) : Json({{"resultCode", 0}});
    });

  // The new account's defaults: profile visible to everyone, e-mail address shown.
  server.route("/friends/user/" + options.accountId + "/visibility", [note](const Request& request) {
    note([&](RegistrationSubmitLog& log) { log.privacyChanges.push_back(request.body); });
    // The result code is a string here, unlike the numeric one of the other routes, and the XML
    // answer travels as text inside "data".
    return Json({{"resultCode", "0"},
                 {"data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><result>true</result></response>"}});
  });
  server.route("/user/api/core/changeEmailOptinStatus", [note](const Request& request) {
    // The target is recorded instead of the body, which keeps the query's arguments.
    note([&](RegistrationSubmitLog& log) { log.emailVisibilityChanges.push_back(request.target); });
    return Json({{"resultCode", 0}});
  });
}

// The returned copy is made before the guard releases the lock, so no handler can change the log
// halfway through.
RegistrationSubmitLog RegistrationSubmitRoutes::log() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->log;
}

// The local object ends on return, but the handlers share ownership of the state, so they go on
// answering and recording.
void addRegistrationSubmitRoutes(testsupport::FakeServer& server, const RegistrationSubmitOptions& options) {
  RegistrationSubmitRoutes routes(server, options);
}

}  // namespace fakeservices
