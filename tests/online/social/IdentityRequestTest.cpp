/*
 * Checks the requests the identity module sends: method, path, query, headers and body, as the
 * fake server receives them. A test signs in, sets a reply for a path, makes a module call and
 * inspects the request that arrives. One large table covers the states' usual form, and further
 * tests cover awkward characters in values, state names, and what the debug log may contain. The
 * signed-in account, token and language are shared with the module and show up in later requests,
 * so they are set before the calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "App/CoreController.h"
#include "IdentityTestSupport.h"
#include "host/foundation/Log.h"
#include "support/TestSupport.h"

namespace {
using identitytest::IdentityTest;
using nlohmann::json;

// The largest unsigned 64-bit value. An id that passed through a signed integer or a double on its
// way to the URL would come out different from the text in kMax.
constexpr uint64_t kMaxAccount = 18446744073709551615ULL;
const char* const kMax = "18446744073709551615";

// Turns "%2F" into "/" and copies other characters. A "+" stays a "+", so a space sent as "+"
// would not compare equal to the original value. Two characters that are not hex digits make
// std::stoi throw.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign. In "a%2" they don't, so the sign is copied as
    // it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Reads the query of a request target into decoded names and values. "/p?a=1%262&b" gives a =
// "1&2" and b = "". A target without "?" gives an empty map, and of two equal names the later one
// wins.
std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> out;
  const size_t q = target.find('?');
  if (q == std::string::npos) return out;
  std::stringstream s(target.substr(q + 1));
  std::string pair;
  while (std::getline(s, pair, '&')) {
    const size_t eq = pair.find('=');
    // The pair is cut at its first "=" before decoding, so an encoded "&" or "=" inside a value
    // can't be taken for a separator.
    out[PercentDecode(pair.substr(0, eq))] = eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
  }
  return out;
}

// One call and the request expected from it. The name starts with the state number and labels
// failures; the path serves both as the route set on the fake server and as the start of the
// expected target.
struct RequestRow {
  const char* name;
  // Gets the module for calls made on it directly. Rows that use the free functions ignore the
  // argument.
  std::function<int(QZMTX_KORVAModule&)> send;
  const char* method;
  std::string path;
  std::string query;  // after "?", exactly as sent; "D1"/"D2" stand for the default query
  std::map<std::string, std::string> headers;  // lower-case names; "" means absent
  json body;                                   // null: no body; a string: the raw body
};

class IdentityRequests : public IdentityTest {
 protected:
  // The query parameters that many requests share. The product and sell ids are read from the user
  // info, so the expectation follows whatever the fixture sets there.
  std::string defaults(const char* version) {
    return "hwId=77&apiVer=" + std::string(version) + "&productId=" + std::to_string(userInfo().m_iAppProdId) +
           "&sellId=" + std::to_string(userInfo().m_iAppSellId);
  }
  testsupport::FakeServer::Request send(const std::string& path, const std::function<int()>& call) {
    // The reply is the same for all states, even those that expect XML, because these tests look
    // at the request and not at the parsed result.
    server.reply(path, onlinetest::JsonReply({{"resultCode", 0}}));
    // Counted before the call, so that awaitRequest waits for a request newer than those already
    // seen on this path. The same path is used by several rows.
    const size_t before = server.requestCount(path);
    EXPECT_GE(call(), 0) << path;
    return awaitRequest(path, before);
  }
};

TEST_F(IdentityRequests, EveryStateWithABuilderReachesTheServerAsItsRowSays) {
  // The token contains "/authtoken/" to tell its three forms apart: the header drops that part and
  // reads "token", a query has it percent-encoded, and a JSON body carries it unchanged.
  signIn(kMaxAccount, "tok/authtoken/en");
  // Set before the calls because it is sent as appLang with each request and as "language" in the
  // report of state 44, which gets no language from its caller.
  userInfo().m_LangCode = "fr";
  const std::string U = kMax;
  const std::string T = "tok%2Fauthtoken%2Fen";  // the token in a query, encoded
  // A header row for requests that prove the sign-in by header. The user API rows that put the
  // token in the query have no such entry.
  const std::map<std::string, std::string> token = {{"authtoken", "token"}};
  const std::map<std::string, std::string> jsonType = {{"content-type", "application/json"}};
  // A default-constructed json is null, which stands for a request without a body.
  const json none;
  // Rows repeat a state where an argument changes the request. Search pages below 1 are sent as 1,
  // so 0 and -3 look alike. Missing avatar sizes become "0,1,2", but an empty list leaves "size"
  // out. A null or missing mail template is left out too. Numbers become words: 1 and 0 turn into
  // EVERYONE and NO_ONE for discoverability, and visibility 4 into EVERYONE. State 43 sends
  // addresses in lower case.
  const std::vector<RequestRow> rows = {
      {"1 manual", [](auto&) { return IdentityModuleAuthenticateKorvaUser("U5", "me@x.org", "pw"); }, "GET",
       "/user/api/iphone/authenticateUser", "D1&uid=U5&email=me@x.org&password=pw&qzdeviceid=0", {{"authtoken", ""}}, none},
      {"1 token", [](auto&) { return IdentityModuleAuthenticateWithEncryptedToken("U5", "enc"); }, "GET",
       "/user/api/iphone/authenticateUser", "D1&uid=U5&encryptedToken=enc&qzdeviceid=0", {}, none},
      {"2", [](auto&) { return IdentityModuleAuthenticateVelmarOnlyUser("me@x.org", "pw", "nick"); }, "POST",
       "/user/api/core/setUserName", "D2", jsonType,
       {{"uid", "U5"}, {"email", "me@x.org"}, {"password", "pw"}, {"userName", "nick"}, {"hwId", 77},
        {"clientApiVersion", "1.0.2"}}},
      {"3", [](auto&) { return IdentityModuleRequestAuthToken("U5", "enc"); }, "GET", "/user/api/core/getAuthToken",
       "D1&uid=U5&encryptedToken=enc", {}, none},
      {"5", [](auto& m) { return m.getRegisteredUsersByEmail({"a@x.org"}); }, "POST",
       "/user/api/core/getRegisteredUsersByEmail", "D2", jsonType,
       {{"emails", {"a@x.org"}}, {"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      {"6", [](auto& m) { return m.isUsernameAvailable("nick", "zibs"); }, "GET",
       "/user/api/core/isUsernameAvailableWithProfanity", "D1&userName=nick&namespace=zibs", {}, none},
      {"8 empty", [](auto& m) { return m.getUserInfo(std::vector<std::string>{}, std::vector<std::string>{}); },
       "POST", "/user/api/core/getUserInfo", "D2", jsonType, {{"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      {"8", [](auto& m) { return m.getUserInfo(std::vector<std::string>{"31"}, std::vector<std::string>{"U9"}); },
       "POST", "/user/api/core/getUserInfo", "D2", jsonType,
       {{"velmarIds", {"31"}}, {"uids", {"U9"}}, {"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      {"9 page 0", [](auto& m) { return m.searchUser("ann", 0); }, "GET",
       "/user/api/core/searchUserByEmailOrUsername", "D1&searchString=ann&pageNumber=1", {}, none},
      {"9 page -3", [](auto& m) { return m.searchUser("ann", -3); }, "GET",
       "/user/api/core/searchUserByEmailOrUsername", "D1&searchString=ann&pageNumber=1", {}, none},
      {"9 page 2", [](auto& m) { return m.searchUser("ann", 2); }, "GET",
       "/user/api/core/searchUserByEmailOrUsername", "D1&searchString=ann&pageNumber=2", {}, none},
      {"10", [](auto& m) { return m.forgotPassword("me@x.org"); }, "GET", "/user/api/core/forgotPassword",
       "D1&email=me@x.org", {}, none},
      {"15", [](auto& m) { return m.getDocument("tos", "en"); }, "GET", "/user/api/core/getDocument",
       "D1&docType=tos&language=en", {}, none},
      {"17",
       [](auto&) {
         // The two opt-in flags differ on purpose of the check: if they were swapped on the way,
         // the body comparison would fail.
         return IdentityModuleRegisterKorvaUser("U5", "nick", "me@x.org", "pw", "2000-01-02", "FR", "fr", "3",
                                                "ACTIVE", true, false);
       },
       "POST", "/user/api/core/registerUser", "D2", jsonType,
       {{"uid", "U5"}, {"userName", "nick"}, {"email", "me@x.org"}, {"password", "pw"}, {"dob", "2000-01-02"},
        {"country", "FR"}, {"language", "fr"}, {"tosVersion", "3"}, {"status", "ACTIVE"}, {"globalOptin", true},
        {"thirdPartyOptin", false}, {"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      // The token in a body goes as it is; only the header loses "/authtoken/".
      {"18", [](auto&) { return IdentityModuleMapFacebookUser("fb1"); }, "POST", "/user/api/core/mapFacebookUser",
       "D2", token,
       {{"uid", "U5"}, {"facebookId", "fb1"}, {"authToken", "tok/authtoken/en"}, {"hwId", 77},
        {"clientApiVersion", "1.0.2"}}},
      {"22", [](auto&) { return IdentityModuleChangePassword("np"); }, "PUT", "/user/api/core/changeUserPassword",
       "D1&uid=U5&newPassword=np&authToken=" + T, {}, none},
      {"23", [](auto&) { return IdentityModuleDeleteFriend(5); }, "GET", "/friends/deleteFriend",
       "velmarId=" + U + "&friendId=5", token, none},
      {"24", [](auto&) { return IdentityModuleInviteKorvaFriend(5, "hi", "tmpl", "game"); }, "GET",
       "/friends/inviteFriend", "velmarId=" + U + "&friendId=5&comment=hi&emailtemplate=tmpl",
       {{"authtoken", "token"}, {"source", "game"}}, none},
      {"24 bare", [](auto&) { return IdentityModuleInviteKorvaFriend(5, "", std::nullopt, ""); }, "GET",
       "/friends/inviteFriend", "velmarId=" + U + "&friendId=5", {{"source", ""}}, none},
      {"25", [](auto&) { return IdentityModuleAcceptInvite(6, "tmpl"); }, "GET", "/friends/confirmInvitation",
       "velmarId=" + U + "&friendId=6&emailtemplate=tmpl", token, none},
      {"25 null", [](auto&) { return IdentityModuleAcceptInvite(6, nullptr); }, "GET", "/friends/confirmInvitation",
       "velmarId=" + U + "&friendId=6", token, none},
      {"26", [](auto&) { return IdentityModuleDeclineInvite(6); }, "GET", "/friends/rejectInvitation",
       "velmarId=" + U + "&friendId=6", token, none},
      {"27", [](auto&) { return IdentityModuleGetReceivedInvites(); }, "GET", "/friends/retrieveInvitation",
       "velmarId=" + U, token, none},
      {"28", [](auto&) { return IdentityModuleGetSentInvites(); }, "GET", "/friends/user/" + U + "/pendingfriends",
       "", token, none},
      {"30", [](auto&) { return IdentityModuleBlockUser("77"); }, "GET", "/friends/blockUser",
       "velmarId=" + U + "&friendId=77", token, none},
      {"31", [](auto&) { return IdentityModuleUnblockUser(json(78)); }, "GET", "/friends/unblockUser",
       "velmarId=" + U + "&friendId=78", token, none},
      {"33", [](auto& m) { return m.getRegisteredUsersByFacebookId({"f1"}); }, "POST",
       "/user/api/core/searchUserByFacebookIds", "D2", jsonType,
       {{"facebookIds", {"f1"}}, {"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      {"34", [](auto&) { return IdentityModuleGetDiscoverableByFacebookStatus(); }, "GET",
       "/user/api/core/getFacebookOptinStatus", "D1&velmarUid=" + U, {}, none},
      {"35", [](auto&) { return IdentityModuleChangeDiscoverableByFacebookStatus(1); }, "PUT",
       "/user/api/core/changeFacebookOptinStatus", "D1&velmarUid=" + U + "&discoverable=EVERYONE&authToken=" + T, {},
       none},
      {"36", [](auto&) { return IdentityModuleGetFrontendGalleries("fr_CA"); }, "GET", "/avatar/galleries/frontend",
       "", {{"authtoken", "token"}, {"locale", "fr_CA"}}, none},
      {"37 default", [](auto&) { return IdentityModuleGetAvatarsByGalleryId(7, std::nullopt, std::nullopt); }, "GET",
       "/avatar/gallery/7/avatars", "size=0,1,2", token, none},
      {"37 status", [](auto&) { return IdentityModuleGetAvatarsByGalleryId(7, std::nullopt, "ACTIVE"); }, "GET",
       "/avatar/gallery/7/avatars", "size=0,1,2&status=ACTIVE", token, none},
      {"37 no sizes", [](auto&) { return IdentityModuleGetAvatarsByGalleryId(7, std::vector<int>{}, "ACTIVE"); },
       "GET", "/avatar/gallery/7/avatars", "status=ACTIVE", token, none},
      {"37 one size", [](auto&) { return IdentityModuleGetAvatarsByGalleryId(7, std::vector<int>{1}, std::nullopt); },
       "GET", "/avatar/gallery/7/avatars", "size=1", token, none},
      {"38", [](auto&) { return IdentityModuleGetAvatarsByUserIds(std::vector<std::string>{"1", "2"}); }, "GET",
       "/avatar/user/1;2/avatars", "size=0,1,2", token, none},
      {"39", [](auto&) { return IdentityModuleSetUserAvatar(12); }, "POST", "/avatar/12/user/" + U, "D2", token,
       {{"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      {"40", [](auto&) { return IdentityModuleGetEmailOptinStatus(); }, "GET", "/user/api/core/getEmailOptinStatus",
       "D1&velmarUid=" + U, {}, none},
      {"41", [](auto&) { return IdentityModuleChangeDiscoverableByEmail(0); }, "PUT",
       "/user/api/core/changeEmailOptinStatus", "D1&velmarUid=" + U + "&discoverable=NO_ONE&authToken=" + T, {}, none},
      {"42", [](auto&) { return IdentityModuleChangeEmailVisibility(4); }, "PUT",
       "/user/api/core/changeEmailOptinStatus", "D1&velmarUid=" + U + "&visible=EVERYONE&authToken=" + T, {}, none},
      {"43", [](auto& m) { return m.searchUsersByEmail({"Ann@X.org", "b@y.org"}); }, "POST",
       "/user/api/core/searchUserByEmails", "D2", jsonType,
       {{"emails", {"ann@x.org", "b@y.org"}}, {"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      {"44", [](auto&) { return IdentityModuleReportUser("9", "rude", "FR"); }, "POST", "/user/api/core/reportUser",
       "D2", token,
       {{"velmarId", U}, {"targetVelmarId", "9"}, {"message", "rude"}, {"country", "FR"}, {"language", "fr"},
        {"authToken", "tok/authtoken/en"}, {"hwId", 77}, {"clientApiVersion", "1.0.2"}}},
      {"45", [](auto&) { return IdentityModuleCheckProfileVisibility("9"); }, "GET",
       "/friends/user/" + U + "/visibility/friend/9", "", token, none},
      {"46", [](auto&) { return IdentityModuleGetProfilePrivacy(); }, "GET", "/friends/user/" + U + "/visibility", "",
       token, none},
      {"47", [](auto&) { return IdentityModuleSetProfilePrivacy(4); }, "POST", "/friends/user/" + U + "/visibility",
       "", token, "Everyone"},
      {"48", [](auto&) { return IdentityModuleGetAvailableUsername("1001"); }, "GET",
       "/user/api/core/getAvailableUsername", "D1&velmarUid=1001", {}, none},
      {"49", [](auto&) { return IdentityModuleGetKorvaFriendIds(); }, "GET",
       "/friends/user/" + U + "/globalgroup/friendIds", "", token, none},
      {"50", [](auto&) { return IdentityModuleGetBlockedStatus("1", "2", "t/authtoken/x"); }, "GET",
       "/friends/user/1/mutedStateWith/2", "", {{"authtoken", "tx"}}, none},
      {"51", [](auto&) { return IdentityModuleGetKorvaFriendListWithHalvexInfo(); }, "GET", "/friends/getFriendsList",
       "velmarId=" + U, token, none},
  };
  QZMTX_KORVAModule& module = *IdentityModuleGetModule();
  for (const RequestRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = send(row.path, [&] { return row.send(module); });
    EXPECT_EQ(r.method, row.method);
    std::string query = row.query;
    if (query.rfind("D1", 0) == 0) query = defaults("1.0.0") + query.substr(2);
    if (query.rfind("D2", 0) == 0) query = defaults("1.0.2") + query.substr(2);
    // The core's sender puts the application's version and language first.
    const std::string stamp = "appVer=1.2.3&appLang=fr";
    // The whole target is compared, so the order of the parameters and their encoding count as
    // well. State 28 has no query of its own and must end after the language, without a trailing
    // "&".
    EXPECT_EQ(r.target, row.path + "?" + stamp + (query.empty() ? "" : "&" + query));
    // Headers a row doesn't list are not looked at. To demand that one is missing, a row has to
    // name it with an empty value, as "1 manual" does for the token.
    for (const auto& [name, value] : row.headers) {
      if (value.empty())
        EXPECT_FALSE(r.hasHeader(name)) << name;
      else
        EXPECT_EQ(r.header(name), value) << name;
    }
    // A string is compared with the raw bytes, so state 47 must send Everyone without quotes.
    // Other bodies are compared as parsed JSON, where key order doesn't matter; with exceptions
    // turned off, a malformed body fails the comparison instead of throwing.
    if (row.body.is_null())
      EXPECT_TRUE(r.body.empty()) << r.body;
    else if (row.body.is_string())
      EXPECT_EQ(r.body, row.body.get<std::string>());
    else
      EXPECT_EQ(json::parse(r.body, nullptr, false), row.body);
  }
}

// Nothing is sent here: the names and request descriptions are asked from the module directly, so
// no sign-in is needed.
TEST_F(IdentityRequests, StateNamesAndStatesWithoutARequest) {
  QZMTX_KORVAModule& module = *IdentityModuleGetModule();
  EXPECT_EQ(module.getStateName(0), "MTX_STATE_IS_EMAIL_REGISTERED");
  EXPECT_EQ(module.getStateName(36), "MTX_STATE_GET_FRONTEND_GALLERIES");
  EXPECT_EQ(module.getStateName(51), "MTX_STATE_GET_KORVA_FRIEND_LIST_WITH_HALVEX_INFO");
  // 52 and -1 lie just outside the named range of 0 to 51, and the fallback name has to include
  // the number.
  EXPECT_EQ(module.getStateName(52), "UNKNOWN KORVA MODULE STATE, 52");
  EXPECT_EQ(module.getStateName(-1), "UNKNOWN KORVA MODULE STATE, -1");
  // The core names module requests through the module.
  EXPECT_EQ(GetStateName(72, static_cast<int>(module.moduleId), 49), "MTX_STATE_GET_KORVA_FRIEND_IDS_PRIVATE");
  // An empty result is how buildRequest tells that a state has no request, both for these named
  // states and for the unknown 52.
  for (int state : {7, 13, 14, 16, 19, 52}) EXPECT_TRUE(module.buildRequest(state, json::object()).empty()) << state;
  // State 4 and the unqueued rows still describe their request.
  EXPECT_EQ(module.buildRequest(4, {{"params", "uid=1"}})["apiCall"], "/user/api/core/getAuthToken");
  EXPECT_EQ(module.buildRequest(29, {{"velmarId", 5}})["apiCall"], "/friends/user/5/friendscount");
  // The id of state 32 goes into the path, which leaves the query part empty.
  EXPECT_EQ(module.buildRequest(32, {{"velmarId", 5}})["initParams"], "");
  // The method depends on the state alone, so it is there even without parameters.
  EXPECT_EQ(module.buildRequest(21, json::object())["requestType"], "PUT");
}

// User-typed values and ids reach the server whole, however they are spelled.
TEST_F(IdentityRequests, ValuesWithQuerySignsArriveIntact) {
  // The token and the password hold signs that mean something in a URL: "&" and "=" separate
  // parameters, "#" starts a fragment, "%" starts an escape, and "+" may be read as a space.
  signIn(1001, "a&b=c+d#e%f");
  const std::string password = "p&w=1+2#3%4 5";
  const std::string email = "ann+zibs@x.org";
  auto r = send("/user/api/iphone/authenticateUser",
                [&] { return IdentityModuleAuthenticateKorvaUser("U5", email, password); });
  auto q = QueryOf(r.target);
  // A raw "&" would have ended the password at "p", and a space sent as "+" would have stayed a
  // "+" here.
  EXPECT_EQ(q["password"], password);
  EXPECT_EQ(q["email"], email);
  // The decoded comparison can't tell a raw "+" from an encoded one, because PercentDecode leaves
  // "+" alone. The target itself is searched to prove that it was sent as %2B.
  EXPECT_NE(r.target.find("email=ann%2Bzibs@x.org"), std::string::npos) << r.target;  // "@" kept

  r = send("/user/api/core/changeUserPassword", [&] { return IdentityModuleChangePassword(password.c_str()); });
  q = QueryOf(r.target);
  EXPECT_EQ(q["newPassword"], password);
  EXPECT_EQ(q["authToken"], "a&b=c+d#e%f");

  r = send("/user/api/core/isUsernameAvailableWithProfanity",
           [&] { return IdentityModuleGetModule()->isUsernameAvailable("a&b", "n=s"); });
  q = QueryOf(r.target);
  EXPECT_EQ(q["userName"], "a&b");
  EXPECT_EQ(q["namespace"], "n=s");

  // A raw "#" in the language would start a fragment and cut off the rest of the value.
  r = send("/user/api/core/getDocument", [&] { return IdentityModuleGetModule()->getDocument("t&c", "en#x"); });
  EXPECT_EQ(QueryOf(r.target)["docType"], "t&c");
  EXPECT_EQ(QueryOf(r.target)["language"], "en#x");

  r = send("/user/api/core/forgotPassword", [&] { return IdentityModuleGetModule()->forgotPassword(email); });
  EXPECT_EQ(QueryOf(r.target)["email"], email);

  r = send("/friends/inviteFriend", [&] { return IdentityModuleInviteKorvaFriend(5, "hi & bye", "t=1", ""); });
  EXPECT_EQ(QueryOf(r.target)["comment"], "hi & bye");
  EXPECT_EQ(QueryOf(r.target)["emailtemplate"], "t=1");

  // "+", "/" and "=" are the signs that Base64 text may contain besides letters and digits, so an
  // encrypted token must survive with all three.
  r = send("/user/api/core/getAuthToken", [&] { return IdentityModuleRequestAuthToken("U5", "e+n/c="); });
  EXPECT_EQ(QueryOf(r.target)["encryptedToken"], "e+n/c=");

  // Ids in paths are one segment each; the ";" between the ids of state 38 stays. (The
  // server decodes the path; the target shows what was sent.)
  r = send("/avatar/user/a/b;c?d/avatars",
           [&] { return IdentityModuleGetAvatarsByUserIds(std::vector<std::string>{"a/b", "c?d"}); });
  // Unencoded, the "/" in the first id would add a path segment and the "?" in the second would
  // start the query early.
  EXPECT_EQ(r.target.rfind("/avatar/user/a%2Fb;c%3Fd/avatars?", 0), 0u) << r.target;
  // QueryOf starts at the first "?" of the target, so finding the sizes also confirms that the "?"
  // of the id was encoded.
  EXPECT_EQ(QueryOf(r.target)["size"], "0,1,2");
  r = send("/friends/user/1001/visibility/friend/x/../y", [&] { return IdentityModuleCheckProfileVisibility("x/../y"); });
  // With its slashes encoded, ".." is part of one segment and can't lead to a different path on
  // the server.
  EXPECT_EQ(r.target.rfind("/friends/user/1001/visibility/friend/x%2F..%2Fy?", 0), 0u) << r.target;
  r = send("/friends/getFriendsList", [&] {
    // Called on the module itself because this form takes the account id as text, so a value with
    // query signs can be passed in.
    return IdentityModuleGetModule()->getKorvaFriendListWithHalvexInfo("1&x=2", IdentityModuleGetAuthToken());
  });
  EXPECT_EQ(QueryOf(r.target)["velmarId"], "1&x=2");
  // A raw "&" would have split the id into velmarId "1" and a parameter x of "2".
  EXPECT_EQ(QueryOf(r.target).count("x"), 0u);
}

// With the debug log on, the requests carrying passwords and tokens log none of them.
TEST_F(IdentityRequests, TheDebugLogCarriesNoPasswordOrToken) {
  // Created before the sign-in, so that lines logged while signing in are captured as well.
  testsupport::LogCapture log;
  // The token, both passwords and the encrypted token all start with SECRET, so one search covers
  // them. The calls below carry them in queries, in JSON bodies and in headers.
  signIn(1001, "SECRETTOKEN/authtoken/");
  send("/user/api/iphone/authenticateUser",
       [] { return IdentityModuleAuthenticateKorvaUser("U5", "me@x.org", "SECRETPASSWORD"); });
  send("/user/api/core/getAuthToken", [] { return IdentityModuleRequestAuthToken("U5", "SECRETENCRYPTED"); });
  send("/user/api/core/mapFacebookUser", [] { return IdentityModuleMapFacebookUser("fb1"); });
  send("/user/api/core/changeUserPassword", [] { return IdentityModuleChangePassword("SECRETNEWPASSWORD"); });
  send("/user/api/core/changeFacebookOptinStatus", [] { return IdentityModuleChangeDiscoverableByFacebookStatus(1); });
  send("/user/api/core/reportUser", [] { return IdentityModuleReportUser("9", "rude", std::nullopt); });
  // Lets time pass before the log is read, so that lines written after the last request arrived
  // are included.
  advanceMs(1000);
  const std::string text = log.joined();
  EXPECT_NE(text.find("authenticateUser"), std::string::npos);  // the log did run
  // This is the last request made, so finding it shows that the log reaches to the end of the
  // sequence.
  EXPECT_NE(text.find("reportUser"), std::string::npos);
  // The second and third patterns catch a token that is logged shortened to its first letter, in
  // header form or in JSON form, which the search for the full word would miss.
  for (const char* secret : {"SECRET", "AuthToken: S", "AuthToken\":\"S"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}  // namespace
