/*
 * Turns account, friend, invite and avatar calls into request descriptions for three servers. A
 * public method packs its arguments into a JSON object, with ready query text under "params" and
 * other values under their own keys, and hands it to queue() with a state number. buildRequest
 * maps such a number and object to the HTTP method, server, path, headers and body, so the keys a
 * method writes must be the keys its case reads. The state numbers also index the name table used
 * for logging. Where a needed token is missing, the answer goes straight to eventHandler without a
 * request.
 */
#include "online/social/QZMTX_KORVAModule.h"

#include <algorithm>
#include <cctype>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/ServerURLs.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"

namespace {

using json = nlohmann::json;
using Text = QZMTX_KORVAModule::Text;

// These two events are raised locally by answerAtOnce when the encrypted token is absent or empty.
constexpr int kEventAuthenticateError = 168;
constexpr int kEventAuthTokenError = 271;

// The position in this table is the state number used by queue() and buildRequest, so an entry
// must not be moved or inserted in the middle. With fewer names than kStateCount the rest would be
// null pointers, which getStateName cannot turn into text.
const char* const kStateNames[QZMTX_KORVAModule::kStateCount] = {
    "MTX_STATE_IS_EMAIL_REGISTERED",
    "MTX_STATE_AUTHENTICATE_KORVA_USER",
    "MTX_STATE_AUTHENTICATE_VELMAR_ONLY_USER",
    "MTX_STATE_GET_AUTH_TOKEN",
    "MTX_STATE_RENEW_AUTH_TOKEN",
    "MTX_STATE_GET_REGISTERED_USERS_BY_EMAIL",
    "MTX_STATE_IS_USERNAME_AVAILABLE",
    "MTX_STATE_CHECK_AGE",
    "MTX_STATE_GET_USER_INFO",
    "MTX_STATE_SEARCH_USER",
    "MTX_STATE_FORGOT_PASSWORD",
    "MTX_STATE_SUGGEST_USERNAME",
    "MTX_STATE_GET_USER_OPTIN_STATUS",
    "MTX_STATE_GET_IDENTITIES_BY_UID",
    "MTX_STATE_GET_IDENTITY_BY_UID",
    "MTX_STATE_GET_DOCUMENT",
    "MTX_STATE_GET_AVAILABLE_PROFILE_PICTURES",
    "MTX_STATE_REGISTER_KORVA_USER",
    "MTX_STATE_MAP_FACEBOOK_USER",
    "MTX_STATE_MAP_GAMECENTER_USER",
    "MTX_STATE_CHANGE_USER_OPTIN_STATUS",
    "MTX_STATE_CHANGE_USERNAME",
    "MTX_STATE_CHANGE_PASSWORD",
    "MTX_STATE_DELETE_FRIEND",
    "MTX_STATE_INVITE_KORVA_FRIEND",
    "MTX_STATE_ACCEPT_INVITE",
    "MTX_STATE_DECLINE_INVITE",
    "MTX_STATE_GET_RECEIVED_INVITES",
    "MTX_STATE_GET_SENT_INVITES",
    "MTX_STATE_GET_TOTAL_FRIENDS_COUNT",
    "MTX_STATE_BLOCK_USER",
    "MTX_STATE_UNBLOCK_USER",
    "MTX_STATE_GET_BLOCKED_USER_IDS",
    "MTX_STATE_GET_REGISTERED_USERS_BY_FACEBOOKID",
    "MTX_STATE_GET_DISCOVERABLE_BY_FACEBOOK_STATUS",
    "MTX_STATE_CHANGE_DISCOVERABLE_BY_FACEBOOK_STATUS",
    "MTX_STATE_GET_FRONTEND_GALLERIES",
    "MTX_STATE_GET_AVATARS_BY_GALLERY_ID",
    "MTX_STATE_GET_AVATARS_BY_USER_IDS",
    "MTX_STATE_SET_USER_AVATAR",
    "MTX_STATE_GET_EMAIL_OPTIN_STATUS",
    "MTX_STATE_CHANGE_DISCOVERABLE_BY_EMAIL",
    "MTX_STATE_CHANGE_EMAIL_VISIBILITY",
    "MTX_STATE_SEARCH_USERS_BY_EMAIL",
    "MTX_STATE_REPORT_USER",
    "MTX_STATE_CHECK_PROFILE_VISIBILITY",
    "MTX_STATE_GET_PROFILE_PRIVACY",
    "MTX_STATE_SET_PROFILE_PRIVACY",
    "MTX_STATE_GET_AVAILABLE_USERNAME",
    "MTX_STATE_GET_KORVA_FRIEND_IDS_PRIVATE",
    "MTX_STATE_GET_BLOCKED_STATUS",
    "MTX_STATE_GET_KORVA_FRIEND_LIST_WITH_HALVEX_INFO",
};

// A query value: percent-encoded (keeping "@"), so that "&", "=", "+", "#" and "%"
// inside it stay part of the value; absent gives "".
std::string Enc(const Text& value) { return IdentityModuleUrlEncode(value); }
// Gives plain decimal digits, which need no encoding in a query.
std::string Id(uint64_t id) { return std::to_string(id); }
// Turns an absent text into "" so that the key is still present in the JSON. The value is not
// encoded, unlike with Enc, because it goes into a body, header or path rather than straight into
// a query.
std::string Or(const Text& value) { return value ? *value : std::string(); }

// A value placed into a path, percent-encoded as one segment.
std::string PathSegment(const json& parameters, const char* key) {
  // Both checks are needed: operator[] on a constant JSON object must not be used with a missing
  // key. describe lets numbers and texts serve alike, so callers may pass an id in either form.
  const json value = parameters.is_object() && parameters.contains(key) ? parameters[key] : json();
  const std::string text = host::describe(value);
  CoreController* controller = GetCoreController();
  return controller ? controller->stringURLEncode(text) : text;
}

// Header values never carry a line break into the request.
std::string HeaderValue(std::string text) {
  // Both characters are removed rather than replaced, so "a", CR, LF, "b" becomes "ab". A line
  // break left in would end the header and start another one.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  return text;
}

// Takes "authToken" from the parameters without the path marker. A missing or null token gives "",
// and the AuthToken header is then sent empty instead of being left out.
std::string CleanedToken(const json& parameters) {
  if (!parameters.is_object() || !parameters.contains("authToken") || parameters["authToken"].is_null()) return {};
  std::string token = host::describe(parameters["authToken"]);
  const std::string marker = "/authtoken/";
  // Each search starts at the beginning again, because a removal can join the text around it into
  // a new marker: "/authto/authtoken/ken/abc" becomes "/authtoken/abc" and then "abc". The text
  // shrinks every time, so the loop ends.
  for (size_t at = token.find(marker); at != std::string::npos; at = token.find(marker)) token.erase(at, marker.size());
  return token;
}

}  // namespace

// Numbers outside the table, negative ones included, give a text with the number, so this can be
// called with any value when logging.
std::string QZMTX_KORVAModule::getStateName(int moduleState) {
  if (moduleState >= 0 && moduleState < kStateCount) return kStateNames[moduleState];
  return "UNKNOWN KORVA MODULE STATE, " + std::to_string(moduleState);
}

// The answer is matched by request id alone; the state is not passed on. Without a handler the
// error is dropped.
void QZMTX_KORVAModule::onServerError(int requestId, int /*moduleState*/, const json& data) {
  if (eventHandler) eventHandler(Event_HalvexServerError, requestId, data, false);
}

// Starts from a GET to the user server with version 1.0.0, and each case changes what differs. An
// empty object is returned for states that have no request, so the result must be checked before
// it is sent.
json QZMTX_KORVAModule::buildRequest(int moduleState, const json& parameters) {
  std::string method = "GET";
  std::string server = GetUserServerURL();
  std::string apiCall;
  std::string apiVersion = "1.0.0";
  json headers = json::object();
  bool noDefaultQuery = false;
  bool body = false;
  bool jsonBody = false;
  const std::string token = HeaderValue(CleanedToken(parameters));
  // For the friends server: the token travels in a header and the default query is turned off. It
  // leaves the HTTP method alone, so a case that needs POST sets it itself.
  auto friends = [&](const std::string& path) {
    server = GetFriendsServerURL();
    apiCall = path;
    noDefaultQuery = true;
    headers["AuthToken"] = token;
  };
  // Like friends, but the default query stays on. Cases 36 to 38 turn it off themselves; case 39
  // keeps it.
  auto avatar = [&](const std::string& path) {
    server = GetAvatarsServerURL();
    apiCall = path;
    headers["AuthToken"] = token;
  };
  auto seg = [&](const char* key) { return PathSegment(parameters, key); };
  // Sets the POST method, version 1.0.2 and both body flags. Cases that deviate must do so after
  // this call, or their changes would be overwritten.
  auto jsonPost = [&](const char* path) {
    method = "POST";
    apiCall = path;
    apiVersion = "1.0.2";
    body = jsonBody = true;
  };

  // The numbers are those the public methods pass to queue(). A case and its method have to be
  // changed together.
  switch (moduleState) {
    case 0: apiCall = "/user/api/core/isEmailRegistered"; break;
    case 1: apiCall = "/user/api/iphone/authenticateUser"; break;
    case 2: jsonPost("/user/api/core/setUserName"); break;
    // Fetching and renewing a token are two states with the same request, so they can still be
    // told apart by number.
    case 3:
    case 4: apiCall = "/user/api/core/getAuthToken"; break;
    case 5: jsonPost("/user/api/core/getRegisteredUsersByEmail"); break;
    case 6: apiCall = "/user/api/core/isUsernameAvailableWithProfanity"; break;
    case 8: jsonPost("/user/api/core/getUserInfo"); break;
    case 9: apiCall = "/user/api/core/searchUserByEmailOrUsername"; break;
    case 10: apiCall = "/user/api/core/forgotPassword"; break;
    case 11: apiCall = "/user/api/core/suggestUserName"; break;
    case 12: apiCall = "/user/api/core/getUserOptinStatus"; break;
    case 15: apiCall = "/user/api/core/getDocument"; break;
    case 17: jsonPost("/user/api/core/registerUser"); break;
    // The parameters are still sent as the body, but clearing jsonBody leaves out the JSON content
    // type. The token comes from the same parameters and is sent as a header too.
    case 18:
      jsonPost("/user/api/core/mapFacebookUser");
      jsonBody = false;
      headers["AuthToken"] = token;
      break;
    // For these PUT calls everything travels in the query text under "params"; no body is set.
    case 20: method = "PUT"; apiCall = "/user/api/core/changeUserOptinStatus"; break;
    case 21: method = "PUT"; apiCall = "/user/api/core/changeUserName"; break;
    case 22: method = "PUT"; apiCall = "/user/api/core/changeUserPassword"; break;
    case 23: friends("/friends/deleteFriend"); break;
    // The source goes into a header, not the query. inviteKorvaFriend adds the key only for a
    // non-empty source, so otherwise the header is left out.
    case 24:
      friends("/friends/inviteFriend");
      if (parameters.is_object() && parameters.contains("source"))
        headers["source"] = HeaderValue(host::describe(parameters["source"]));
      break;
    case 25: friends("/friends/confirmInvitation"); break;
    case 26: friends("/friends/rejectInvitation"); break;
    case 27: friends("/friends/retrieveInvitation"); break;
    // The account id is part of the path here, so the calling method must supply "velmarId" as its
    // own key and not just inside "params". The other paths built with seg have the same need.
    case 28: friends("/friends/user/" + seg("velmarId") + "/pendingfriends"); break;
    case 29: friends("/friends/user/" + seg("velmarId") + "/friendscount"); break;
    case 30: friends("/friends/blockUser"); break;
    case 31: friends("/friends/unblockUser"); break;
    case 32: friends("/friends/user/" + seg("velmarId") + "/blockedfriendIds"); break;
    case 33: jsonPost("/user/api/core/searchUserByFacebookIds"); break;
    case 34: apiCall = "/user/api/core/getFacebookOptinStatus"; break;
    case 35: method = "PUT"; apiCall = "/user/api/core/changeFacebookOptinStatus"; break;
    case 36: {
      avatar("/avatar/galleries/frontend");
      noDefaultQuery = true;
      // The type is checked first because get<std::string> throws for a value of another type. An
      // absent, null or empty locale sends no header.
      const std::string locale =
          parameters.is_object() && parameters.contains("locale") && parameters["locale"].is_string()
              ? parameters["locale"].get<std::string>()
              : std::string();
      if (!locale.empty()) headers["locale"] = HeaderValue(locale);
      break;
    }
    case 37:
      avatar("/avatar/gallery/" + seg("galleryId") + "/avatars");
      noDefaultQuery = true;
      break;
    case 38: {
      // The ids are joined by ";" as the server expects; each id is encoded on its own.
      std::string ids;
      CoreController* controller = GetCoreController();
      const std::string joined = host::stringForKey(parameters, "userIds");
      size_t start = 0;
      // Splits at ";" and joins again with the same separator. For "12;34" the first pass adds
      // "12" and ";" and moves start to 3; the second finds no separator, adds "34" and leaves the
      // loop. An empty text passes once and adds nothing.
      while (true) {
        const size_t end = joined.find(';', start);
        const std::string one = joined.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ids += controller ? controller->stringURLEncode(one) : one;
        if (end == std::string::npos) break;
        ids += ";";
        start = end + 1;
      }
      avatar("/avatar/user/" + ids + "/avatars");
      noDefaultQuery = true;
      break;
    }
    // Both ids are in the path. The method is set after avatar(), and the body is replaced by an
    // empty object further down.
    case 39:
      avatar("/avatar/" + seg("avatarId") + "/user/" + seg("velmarId"));
      method = "POST";
      apiVersion = "1.0.2";
      break;
    case 40: apiCall = "/user/api/core/getEmailOptinStatus"; break;
    // Two states share one endpoint. The query decides what changes: changeDiscoverableByEmail
    // sends "discoverable" and changeEmailVisibility sends "visible".
    case 41:
    case 42: method = "PUT"; apiCall = "/user/api/core/changeEmailOptinStatus"; break;
    case 43: jsonPost("/user/api/core/searchUserByEmails"); break;
    case 44:
      jsonPost("/user/api/core/reportUser");
      jsonBody = false;
      headers["AuthToken"] = token;
      break;
    case 45: friends("/friends/user/" + seg("velmarId") + "/visibility/friend/" + seg("friendVelmarId")); break;
    case 46: friends("/friends/user/" + seg("velmarId") + "/visibility"); break;
    // The same path as case 46, where GET reads the setting and POST writes it. The body is sent
    // without a JSON content type.
    case 47:
      friends("/friends/user/" + seg("velmarId") + "/visibility");
      method = "POST";
      apiVersion = "1.0.2";
      body = true;
      break;
    case 48: apiCall = "/user/api/core/getAvailableUsername"; break;
    case 49: friends("/friends/user/" + seg("velmarId") + "/globalgroup/friendIds"); break;
    case 50: friends("/friends/user/" + seg("velmarId") + "/mutedStateWith/" + seg("otherVelmarId")); break;
    // The query is part of the path text because the id is needed there, while the method leaves
    // "params" empty.
    case 51: friends("/friends/getFriendsList?velmarId=" + seg("velmarId")); break;
    default:
      // 7, 13, 14, 16, 19 and unknown states have no request; nothing queues them.
      QRLNLog("No request for " + getStateName(moduleState));
      return json::object();
  }
  if (jsonBody) headers["Content-Type"] = "application/json";

  json description = {{"requestType", method},
                      {"server", server},
                      {"apiCall", apiCall},
                      {"apiVersion", apiVersion},
                      {"requestHeaders", headers}};
  // The key is added only when the default query is off, so a missing "initParams" and an empty
  // one mean different things.
  if (noDefaultQuery) description["initParams"] = "";
  if (parameters.is_object() && parameters.contains("params")) description["params"] = parameters["params"];
  // Setting an avatar posts an empty object, since its ids and token already travel in the path
  // and header. In the other cases with a body the whole parameter object is sent, so a key added
  // by a method also reaches the server.
  if (moduleState == 39)
    description["postdict"] = json::object();
  else if (body)
    description["postdict"] = parameters.is_object() ? parameters : json::object();
  return description;
}

// The common exit of the methods that need the server. The number must have a case in
// buildRequest, or the request description will be empty.
int QZMTX_KORVAModule::queue(int moduleState, const json& parameters) {
  return QueueModuleRequest(static_cast<int>(moduleId), moduleState, parameters, -1);
}

// Delivers a result known without asking the server, in the form of an event with an id and JSON
// data. The id is -1 when there is no controller; without a handler the result is dropped and the
// id is still returned.
int QZMTX_KORVAModule::answerAtOnce(int event, const json& result) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  // A fresh id: 0 is a real id once the counter wraps, and the caller must hold the id
  // before its answer arrives.
  const int requestId = controller ? controller->getNextRequestId() : -1;
  if (eventHandler) eventHandler(event, requestId, result, true);
  return requestId;
}

// Each value is encoded separately, so a password such as "a&b" stays one value instead of
// starting a new field. An absent value is sent as an empty field.
int QZMTX_KORVAModule::authenticateKorvaUser(const Text& uid, const Text& email, const Text& password) {
  return queue(1, {{"params", "uid=" + Enc(uid) + "&email=" + Enc(email) + "&password=" + Enc(password) +
                                  "&qzdeviceid=" + Enc(GetQZDeviceId())}});
}

// Uses the same state and endpoint as the password login; the fields in the query tell them apart.
// An empty token is answered locally with "authenticated" 0, so callers handle it through the same
// event path as other failures.
int QZMTX_KORVAModule::authenticateWithEncryptedToken(const Text& uid, const Text& encryptedToken) {
  if (!encryptedToken || encryptedToken->empty())
    return answerAtOnce(kEventAuthenticateError, {{"resultCode", -1009}, {"authenticated", 0}});
  return queue(1, {{"params", "uid=" + Enc(uid) + "&encryptedToken=" + Enc(encryptedToken) +
                                  "&qzdeviceid=" + Enc(GetQZDeviceId())}});
}

int QZMTX_KORVAModule::authenticateVelmarOnlyUser(const Text& uid, const Text& email, const Text& password,
                                                  const Text& userName) {
  // These values form a JSON body, so they stay unencoded; percent-encoding would change the
  // password the server receives.
  return queue(2, {{"uid", Or(uid)}, {"email", Or(email)}, {"password", Or(password)}, {"userName", Or(userName)}});
}

int QZMTX_KORVAModule::getAuthToken(const Text& uid, const Text& encryptedToken) {
  // Without a token no request is queued and the error event carries resultCode -1.
  if (!encryptedToken || encryptedToken->empty()) return answerAtOnce(kEventAuthTokenError, {{"resultCode", -1}});
  return queue(3, {{"params", "uid=" + Enc(uid) + "&encryptedToken=" + Enc(encryptedToken)}});
}

int QZMTX_KORVAModule::getRegisteredUsersByEmail(const std::vector<std::string>& emails) {
  return queue(5, {{"emails", emails}});
}

int QZMTX_KORVAModule::isUsernameAvailable(const Text& userName, const Text& nameSpace) {
  return queue(6, {{"params", "userName=" + Enc(userName) + "&namespace=" + Enc(nameSpace)}});
}

// Either list or both may be given. Absent and empty lists are treated alike and their key is left
// out; if both are missing, an empty body is sent.
int QZMTX_KORVAModule::getUserInfo(const std::optional<std::vector<std::string>>& accountIds,
                                   const std::optional<std::vector<std::string>>& userIds) {
  json parameters = json::object();
  if (accountIds && !accountIds->empty()) parameters["velmarIds"] = *accountIds;
  if (userIds && !userIds->empty()) parameters["uids"] = *userIds;
  return queue(8, parameters);
}

int QZMTX_KORVAModule::searchUser(const Text& searchText, int pageNumber) {
  // Page numbers start at 1: values such as 0 or -3 are raised to 1.
  return queue(9, {{"params", "searchString=" + Enc(searchText) +
                                  "&pageNumber=" + std::to_string(std::max(pageNumber, 1))}});
}

int QZMTX_KORVAModule::forgotPassword(const Text& email) { return queue(10, {{"params", "email=" + Enc(email)}}); }

int QZMTX_KORVAModule::getDocument(const Text& docType, const Text& language) {
  return queue(15, {{"params", "docType=" + Enc(docType) + "&language=" + Enc(language)}});
}

// The fields go into a JSON body, absent texts as "". uid is the exception: its key is left out
// when there is none, so the server sees no uid instead of an empty one.
int QZMTX_KORVAModule::registerKorvaUser(const Text& uid, const Text& email, const Text& password, const Text& dob,
                                         const Text& country, const Text& language, const Text& tosVersion,
                                         const Text& status, bool globalOptin, bool thirdPartyOptin,
                                         const Text& userName) {
  json parameters = {{"email", Or(email)},
                     {"password", Or(password)},
                     {"dob", Or(dob)},
                     {"country", Or(country)},
                     {"language", Or(language)},
                     {"tosVersion", Or(tosVersion)},
                     {"status", Or(status)},
                     {"globalOptin", globalOptin},
                     {"thirdPartyOptin", thirdPartyOptin},
                     {"userName", Or(userName)}};
  if (uid) parameters["uid"] = *uid;
  return queue(17, parameters);
}

// buildRequest also reads "authToken" from these parameters for the AuthToken header, so the key
// must keep this name.
int QZMTX_KORVAModule::mapFacebookUser(const Text& uid, const Text& facebookId, const Text& authToken) {
  return queue(18, {{"uid", Or(uid)}, {"facebookId", Or(facebookId)}, {"authToken", Or(authToken)}});
}

// The token is part of the query here, since case 22 sets no AuthToken header. The friend calls
// below pass it as a separate key instead.
int QZMTX_KORVAModule::changePassword(const Text& uid, const Text& newPassword, const Text& authToken) {
  return queue(22, {{"params", "uid=" + Enc(uid) + "&newPassword=" + Enc(newPassword) +
                                   "&authToken=" + Enc(authToken)}});
}

// The ids form the query, while the token is kept under its own key, from which buildRequest makes
// the header.
int QZMTX_KORVAModule::deleteFriend(uint64_t accountId, uint64_t friendId, const Text& authToken) {
  return queue(23, {{"params", "velmarId=" + Id(accountId) + "&friendId=" + Id(friendId)}, {"authToken", Or(authToken)}});
}

// Comment and template are added to the query only when they have text, so no empty fields are
// sent. The source stays out of the query because case 24 turns it into a header.
int QZMTX_KORVAModule::inviteKorvaFriend(uint64_t accountId, uint64_t friendId, const Text& comment,
                                         const Text& emailTemplate, const Text& source, const Text& authToken) {
  std::string params = "velmarId=" + Id(accountId) + "&friendId=" + Id(friendId);
  if (comment && !comment->empty()) params += "&comment=" + Enc(comment);
  if (emailTemplate && !emailTemplate->empty()) params += "&emailtemplate=" + Enc(emailTemplate);
  json parameters = {{"params", params}, {"authToken", Or(authToken)}};
  if (source && !source->empty()) parameters["source"] = *source;
  return queue(24, parameters);
}

// The inviter is sent as "friendId", the same field the other friend calls use for the second
// person.
int QZMTX_KORVAModule::acceptInvite(uint64_t accountId, uint64_t inviterId, const Text& emailTemplate,
                                    const Text& authToken) {
  std::string params = "velmarId=" + Id(accountId) + "&friendId=" + Id(inviterId);
  if (emailTemplate && !emailTemplate->empty()) params += "&emailtemplate=" + Enc(emailTemplate);
  return queue(25, {{"params", params}, {"authToken", Or(authToken)}});
}

int QZMTX_KORVAModule::declineInvite(uint64_t accountId, uint64_t inviterId, const Text& authToken) {
  return queue(26, {{"params", "velmarId=" + Id(accountId) + "&friendId=" + Id(inviterId)}, {"authToken", Or(authToken)}});
}

// Here the account id belongs in the query, unlike getSentInvites, whose case puts it into the
// path.
int QZMTX_KORVAModule::getReceivedInvites(uint64_t accountId, const Text& authToken) {
  return queue(27, {{"params", "velmarId=" + Id(accountId)}, {"authToken", Or(authToken)}});
}

// The id is stored as a JSON number under its own key; PathSegment turns it into text for the
// path. "params" is empty because nothing is left for the query.
int QZMTX_KORVAModule::getSentInvites(uint64_t accountId, const Text& authToken) {
  return queue(28, {{"params", ""}, {"velmarId", accountId}, {"authToken", Or(authToken)}});
}

// Keep the order of the ids: the acting account goes out as "velmarId" and the person to block as
// "friendId". unblockUser follows the same pattern.
int QZMTX_KORVAModule::blockUser(uint64_t accountId, uint64_t userId, const Text& authToken) {
  return queue(30, {{"params", "velmarId=" + Id(accountId) + "&friendId=" + Id(userId)}, {"authToken", Or(authToken)}});
}

int QZMTX_KORVAModule::unblockUser(uint64_t accountId, uint64_t userId, const Text& authToken) {
  return queue(31, {{"params", "velmarId=" + Id(accountId) + "&friendId=" + Id(userId)}, {"authToken", Or(authToken)}});
}

int QZMTX_KORVAModule::getRegisteredUsersByFacebookId(const std::vector<std::string>& facebookIds) {
  return queue(33, {{"facebookIds", facebookIds}});
}

int QZMTX_KORVAModule::getDiscoverableByFacebookStatus(uint64_t accountId) {
  return queue(34, {{"params", "velmarUid=" + Id(accountId)}});
}

// Any non-zero value means "EVERYONE", 0 means "NO_ONE". The token goes into the query, as case 35
// adds no header for it.
int QZMTX_KORVAModule::changeDiscoverableByFacebookStatus(uint64_t accountId, int discoverable,
                                                          const Text& authToken) {
  return queue(35, {{"params", "velmarUid=" + Id(accountId) + "&discoverable=" +
                                   (discoverable ? "EVERYONE" : "NO_ONE") + "&authToken=" + Enc(authToken)}});
}

// An absent locale is stored as "", which buildRequest takes as a sign to send no locale header.
int QZMTX_KORVAModule::getFrontendGalleries(const Text& locale, const Text& authToken) {
  return queue(36, {{"params", ""}, {"authToken", Or(authToken)}, {"locale", Or(locale)}});
}

// Absent sizes and an empty list differ: the first asks for sizes 0, 1 and 2, the second sends no
// size field. Sizes 0 and 2 with the status "x" give "size=0,2&status=x".
int QZMTX_KORVAModule::getAvatarsByGalleryId(int galleryId, const Text& authToken,
                                             const std::optional<std::vector<int>>& sizes, const Text& status) {
  const std::vector<int> chosen = sizes ? *sizes : std::vector<int>{0, 1, 2};
  std::string params;
  if (!chosen.empty()) {
    params = "size=";
    for (size_t i = 0; i < chosen.size(); ++i) params += (i ? "," : "") + std::to_string(chosen[i]);
  }
  // The "&" is added only after a size field, so the query does not begin with a separator. The
  // explicit std::string is needed because two character pointers cannot be added.
  if (status) params += (params.empty() ? "" : "&") + std::string("status=") + Enc(status);
  return queue(37, {{"params", params}, {"galleryId", std::to_string(galleryId)}, {"authToken", Or(authToken)}});
}

// Joins the ids with ";" as raw text; case 38 splits them again and encodes them one by one. An id
// must therefore not contain ";" itself. An absent list gives an empty text.
int QZMTX_KORVAModule::getAvatarsByUserIds(const std::optional<std::vector<std::string>>& userIds,
                                           const Text& authToken) {
  std::string joined;
  if (userIds)
    for (size_t i = 0; i < userIds->size(); ++i) joined += (i ? ";" : "") + (*userIds)[i];
  return queue(38, {{"params", "size=0,1,2"}, {"userIds", joined}, {"authToken", Or(authToken)}});
}

// The avatar id is passed as a number and the account id as text; both become path segments. No
// "params" key is set, so the description has none either.
int QZMTX_KORVAModule::setUserAvatar(const Text& accountId, int avatarId, const Text& authToken) {
  return queue(39, {{"avatarId", avatarId}, {"velmarId", Or(accountId)}, {"authToken", Or(authToken)}});
}

int QZMTX_KORVAModule::getEmailOptinStatus(uint64_t accountId) {
  return queue(40, {{"params", "velmarUid=" + Id(accountId)}});
}

// The email counterpart of changeDiscoverableByFacebookStatus, with the same rule that any
// non-zero value means "EVERYONE".
int QZMTX_KORVAModule::changeDiscoverableByEmail(uint64_t accountId, int discoverable, const Text& authToken) {
  return queue(41, {{"params", "velmarUid=" + Id(accountId) + "&discoverable=" +
                                   (discoverable ? "EVERYONE" : "NO_ONE") + "&authToken=" + Enc(authToken)}});
}

// Only the value 4 gives "EVERYONE"; all others give "NO_ONE". This differs from the discoverable
// calls, where 1 would already mean everyone.
int QZMTX_KORVAModule::changeEmailVisibility(uint64_t accountId, int visibility, const Text& authToken) {
  return queue(42, {{"params", "velmarUid=" + Id(accountId) + "&visible=" + (visibility == 4 ? "EVERYONE" : "NO_ONE") +
                                   "&authToken=" + Enc(authToken)}});
}

int QZMTX_KORVAModule::searchUsersByEmail(const std::vector<std::string>& emails) {
  std::vector<std::string> lowered;
  // Each address is taken by value, so the lowering does not touch the caller's list. Order and
  // duplicates are kept.
  for (std::string e : emails) {
    // The cast to unsigned char is required: tolower is undefined for negative values, which plain
    // char can hold for bytes outside ASCII.
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lowered.push_back(e);
  }
  return queue(43, {{"emails", lowered}});
}

int QZMTX_KORVAModule::reportUser(const Text& accountId, const Text& targetAccountId, const Text& country,
                                  const Text& language, const Text& message, const Text& authToken) {
  // Missing texts go as empty ones: the server answers a field error, not the client.
  json parameters = {{"velmarId", Or(accountId)},
                     {"targetVelmarId", Or(targetAccountId)},
                     {"message", Or(message)},
                     {"language", Or(language)},
                     {"authToken", Or(authToken)}};
  // The country is the one field left out when absent; an empty country that was given is still
  // sent.
  if (country) parameters["country"] = *country;
  return queue(44, parameters);
}

// Both account ids are used as path segments in case 45, so they need these exact key names;
// swapping them would ask about the opposite direction.
int QZMTX_KORVAModule::checkProfileVisibility(const Text& accountId, const Text& friendAccountId,
                                              const Text& authToken) {
  return queue(45, {{"velmarId", Or(accountId)}, {"friendVelmarId", Or(friendAccountId)}, {"authToken", Or(authToken)}});
}

int QZMTX_KORVAModule::getProfilePrivacy(const Text& accountId, const Text& authToken) {
  return queue(46, {{"velmarId", Or(accountId)}, {"authToken", Or(authToken)}});
}

// As in changeEmailVisibility, 4 stands for everyone and any other value for no one, but this
// endpoint is given the spellings "Everyone" and "NoOne". Case 47 sends the whole object as the
// body.
int QZMTX_KORVAModule::setProfilePrivacy(const Text& accountId, int setting, const Text& authToken) {
  return queue(47, {{"velmarId", Or(accountId)},
                    {"BYPASS_POST_DATA", setting == 4 ? "Everyone" : "NoOne"},
                    {"authToken", Or(authToken)}});
}

int QZMTX_KORVAModule::getAvailableUsername(const Text& accountId) {
  // The account id is a text here and not a number, so it is encoded before it enters the query.
  return queue(48, {{"params", "velmarUid=" + Enc(accountId)}});
}

int QZMTX_KORVAModule::getKorvaFriendIds(uint64_t accountId, const Text& authToken) {
  return queue(49, {{"params", ""}, {"velmarId", accountId}, {"authToken", Or(authToken)}});
}

// The result concerns the pair of accounts: case 50 places both ids in the path, the asking
// account first.
int QZMTX_KORVAModule::getBlockedStatus(const Text& accountId, const Text& otherAccountId, const Text& authToken) {
  return queue(50, {{"params", ""},
                    {"authToken", Or(authToken)},
                    {"velmarId", Or(accountId)},
                    {"otherVelmarId", Or(otherAccountId)}});
}

// The id is passed under its own key although it ends up in a query, because case 51 builds that
// query into the path text itself.
int QZMTX_KORVAModule::getKorvaFriendListWithHalvexInfo(const Text& accountId, const Text& authToken) {
  return queue(51, {{"params", ""}, {"velmarId", Or(accountId)}, {"authToken", Or(authToken)}});
}
