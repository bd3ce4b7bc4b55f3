/*
 * Gives tests a fresh online core and prepared servers to run it against. SetUp makes the bundle
 * folder ready, writes the Info.plist and resets the core, but the core starts only when a test
 * calls startCore or startKnownCore, so the plist can still be changed before that. The
 * fake-server fixture points module addresses at a loopback server, and the sign-in services route
 * paths to named calls whose replies a test can swap. Those replies live in a shared state that
 * the route handlers also hold, guarded by one mutex.
 */
#include "OnlineTestSupport.h"

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreNetwork.h"
#include "App/ServerURLs.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/PropertyList.h"

namespace onlinetest {

void OnlineCoreTest::SetUp() {
  VirtualLoopTest::SetUp();
  // Reset here as well as in TearDown, so a test starts from a known state whatever ran before it
  // in the process.
  ResetOnlineCoreForTesting();
  SetConfigurationChecksFatal(false);
  host::device::resetDeviceNetworkOverrides();
  host::setDirectoryRoots({bundle.path().string(), home.path().string()});
  // The bundle's empty tracking database, as the build writes it.
  std::filesystem::create_directories(bundle / "res");
  std::filesystem::copy_file(ZIBS_TRACKINGDB_TEMPLATE, bundle / "res" / "trackingdb.sqlite",
                             std::filesystem::copy_options::overwrite_existing);
  // The overlay's text tables beside it, as the build writes them (the logo messages and
  // the overlay read their texts there).
  for (const char* table : {"English Text.plist", "French Text.plist"}) {
    const auto built = std::filesystem::path(ZIBS_TRACKINGDB_TEMPLATE).parent_path() / table;
    if (std::filesystem::exists(built))
      std::filesystem::copy_file(built, bundle / "res" / table, std::filesystem::copy_options::overwrite_existing);
  }
  // Comes after setDirectoryRoots, because writeInfoPlist makes the host reload the plist and the
  // host must know the new bundle by then. The virtual infoPlist lets a fixture supply other
  // values.
  writeInfoPlist(infoPlist());
}

void OnlineCoreTest::TearDown() {
  ResetOnlineCoreForTesting();
  host::device::resetDeviceNetworkOverrides();
  host::reloadInfoPlist();
  VirtualLoopTest::TearDown();
}

nlohmann::json OnlineCoreTest::infoPlist() const {
  return {{"CFBundleVersion", "1.2.3"},
          {"CFBundleIdentifier", "com.zentari.zibs"},
          {"DebugEnabled", true},
          {"ServerEnvironment", "stage"},
          {"CFBundleURLTypes", nlohmann::json::array({{{"CFBundleURLSchemes", {"qz1001", "qz2002"}}}})}};
}

void OnlineCoreTest::writeInfoPlist(const nlohmann::json& plist) {
  ASSERT_TRUE(host::writePropertyListFile((bundle / "Info.plist").string(), plist));
  host::reloadInfoPlist();
}

CoreController& OnlineCoreTest::startCore(bool keepStartUpRefresh) {
  CheckMTXController();
  if (!keepStartUpRefresh) {
    // Destroying the manager drops the refresh workflow, but its request id would stay marked as
    // in use, so the id table is emptied too. CheckMTXController has to come first, since the
    // controller is dereferenced here.
    ChainedRequestManager::destroyInstance();
    GetCoreController()->networkRequests.clear();  // the refresh's id
  }
  return *GetCoreController();
}

// Numbers are stored as text, as in the core's own queue records: state 8 and id 5 give currState
// "8" and requestId "5". With a null body the postData key is left out altogether, which differs
// from an empty body.
nlohmann::json OnlineCoreTest::record(int state, int requestId, const std::string& url, const char* body) {
  nlohmann::json r = {{"currState", std::to_string(state)},
                      {"requestId", std::to_string(requestId)},
                      {"moduleId", "0"},
                      {"moduleState", "0"},
                      {"url", url}};
  if (body) r["postData"] = body;
  return r;
}

testsupport::FakeServer::Reply JsonReply(const nlohmann::json& body) {
  testsupport::FakeServer::Reply r;
  r.body = body.dump();
  return r;
}

void FakeServerCoreTest::TearDown() {
  // Running transfers are cancelled before the server stops, and the server stops before the base
  // resets the core. A test may not have started the core at all, hence the check for null.
  if (CoreController* c = GetCoreController())
    for (auto& entry : c->networkObjsDict) entry.second->CancelRequest();
  server.stop();
  OnlineCoreTest::TearDown();
}

CoreController& FakeServerCoreTest::startKnownCore(std::initializer_list<const char*> modules) {
  CoreController& c = startCore();
  c.mFreeSpace = 1u << 30;
  // With a hardware id and a user id in place, requests go straight out instead of waiting behind
  // the look-ups for those ids.
  userInfo().m_iHWID = 77;
  userInfo().m_QZUID = "U5";
  // Only the named modules are redirected. They all share one server, which tells them apart by
  // path.
  for (const char* m : modules) SetModuleBaseURL(m, server.baseUrl());
  return c;
}

bool FakeServerCoreTest::await(const std::function<bool()>& done, int seconds) {
  // A false result means the time ran out before done held, so callers assert on it.
  return loop().runUntil(done, std::chrono::seconds(seconds));
}


// What the route handlers and the test share. replies holds the standing answer of each call, next
// the one-off answers that go before it, and seen the requests in order of arrival. lock guards
// all three, because the server answers while the test reads or replaces entries.
struct SignInServices::State {
  mutable std::mutex lock;
  std::map<std::string, Reply> replies;
  std::map<std::string, std::deque<Reply>> next;
  std::map<std::string, std::vector<testsupport::FakeServer::Request>> seen;
  // Notes the request, then gives out the oldest queued answer, or the standing one when none is
  // queued. With one 500 queued for a call, its first request gets the 500 and its second the
  // standing reply. A call name without a reply gets a default-made one, because operator[]
  // inserts it.
  Reply answer(const std::string& call, const testsupport::FakeServer::Request& request) {
    std::lock_guard<std::mutex> hold(lock);
    seen[call].push_back(request);
    auto& queued = next[call];
    if (!queued.empty()) {
      Reply r = queued.front();
      queued.pop_front();
      return r;
    }
    return replies[call];
  }
};

SignInServices::Reply SignInServices::json(const nlohmann::json& body) { return JsonReply(body); }

// The XML declaration is added here, so callers pass the root element only.
SignInServices::Reply SignInServices::xml(const std::string& body) {
  Reply r;
  r.contentType = "text/xml";
  r.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
  return r;
}

// The reader has to parse twice: the JSON first, then the XML text found under "data".
SignInServices::Reply SignInServices::identityXml(const std::string& document) {
  return json({{"resultCode", "0"}, {"data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document}});
}

SignInServices::Reply SignInServices::defaultGalleryList() {
  return identityXml("<response><gallerys><gallery><galleryId>31</galleryId>"
                     "<galleryName>gallery.name.korvamobile</galleryName></gallery></gallerys></response>");
}

// The HTTP status is left at the reply's default, so the failure is carried by the body alone.
SignInServices::Reply SignInServices::torrikError(const std::string& code, const std::string& type) {
  return xml("<Errors><error code=\"" + code + "\" type=\"" + type + "\" reason=\"r\"/></Errors>");
}

// The handlers capture the shared state and not this object, so they stay valid if the
// SignInServices goes before the server does. The defaults are filled in before the first route
// exists, so no request can meet an empty table.
SignInServices::SignInServices(testsupport::FakeServer& server) : state_(std::make_shared<State>()) {
  reset();
  auto state = state_;
  auto by = [state](const std::string& call) {
    return [state, call](const testsupport::FakeServer::Request& r) { return state->answer(call, r); };
  };
  server.route("/user/api/iphone/getLatestUid", by("latestUid"));
  server.route("/user/api/iphone/getEncryptedToken", by("encryptedToken"));
  server.route("/user/api/iphone/authenticateUser", [state](const testsupport::FakeServer::Request& r) {
    // One path serves two calls, told apart by whether an encryptedToken parameter is present.
    // Query and body are joined so that one search covers both places.
    const bool token = (r.target + "&" + r.body).find("encryptedToken=") != std::string::npos;
    return state->answer(token ? "tokenSignIn" : "manualSignIn", r);
  });
  server.route("/user/api/core/setUserName", by("accountSignIn"));
  server.route("/user/api/core/getAuthToken", by("authToken"));
  server.route("/user/api/iphone/getAnonUid", by("anonUid"));
  server.route("/user/api/iphone/isUidAnon", by("isUidAnon"));
  server.route("/tk/users", [state](const testsupport::FakeServer::Request& r) {
    // Again one path for two calls: POST counts as torrikPostUser, any other method as
    // torrikGetUser.
    return state->answer(r.method == "POST" ? "torrikPostUser" : "torrikGetUser", r);
  });
  // The id in this path is the one the default torrikGetUser and torrikPostUser replies hand out,
  // so a change there has to be made here and in callOfRecord as well.
  server.route("/tk/users/900123/token", by("torrikToken"));
  server.route("/m2u/api/iphone/storePushToken", by("pushToken"));
  server.route("/cipgl/api/core/getGeolocationFromRequest", by("ipLocation"));
  server.route("/user/api/core/registerUser", by("register"));
  server.route("/user/api/core/changeUserPassword", by("changePassword"));
  server.route("/avatar/galleries/frontend", by("galleries"));
  server.route("/user/api/core/getUserInfo", by("userInfo"));
  server.route("/user/api/core/getZentariIds", by("zentariIds"));
  server.route("/user/api/core/getUserProfile", by("profile"));
  server.route("/friends/user/4242/visibility/friend/42", by("visibility"));
  server.route("/friends/user/4242/visibility", by("privacy"));
  server.route("/tk/userlist", by("torrikIds"));
  server.route("/avatar/user/1/avatars", by("userAvatars"));
  server.route("/avatar/gallery/31/avatars", by("galleryAvatars"));
}

void SignInServices::reset() {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->next.clear();
  state_->seen.clear();
  // The default sign-in answers name one user, so a sign-in that walks through several calls keeps
  // the same identity from step to step.
  const nlohmann::json user = {{"uid", "U9"}, {"velmarId", "4242"}, {"username", "mia"}};
  state_->replies = {
      {"latestUid", json({{"resultCode", 0}, {"uid", "U9"}, {"isAnon", false}, {"byPass", false}})},
      {"encryptedToken", json({{"resultCode", 0}, {"encryptedToken", "ET-server"}, {"userId", "U9"}})},
      {"tokenSignIn", json({{"resultCode", 0}, {"encryptedToken", "ET-new"}, {"user", user}})},
      {"manualSignIn", json({{"resultCode", 0}, {"encryptedToken", "ET-manual"}, {"user", user}})},
      {"accountSignIn", json({{"resultCode", 0}, {"encryptedToken", "ET-account"}, {"user", user}})},
      {"authToken", json({{"resultCode", 0}, {"authToken", "AT-1"}, {"uid", "U9"}})},
      {"anonUid", json({{"resultCode", 0}, {"uid", "A77"}})},
      {"isUidAnon", json({{"resultCode", 0}, {"isAnon", true}})},
      {"torrikGetUser", xml("<Resources><URI>/users/900123</URI></Resources>")},
      {"torrikPostUser", xml("<Created><Resources><URI>/users/900123</URI></Resources></Created>")},
      {"torrikToken", xml("<Token><sessionKey>sk-1</sessionKey><expirationDate>0.1:00:00</expirationDate></Token>")},
      {"pushToken", json({{"resultCode", 0}})},
      {"ipLocation", json({{"resultCode", 0}, {"countryCode", "NL"}})},
      {"register", json({{"resultCode", 0}, {"encryptedToken", "ET-reg"}})},
      {"changePassword", json({{"resultCode", 0}})},
      {"galleries", json({{"resultCode", 0}})},
      {"userInfo", json({{"resultCode", 0}, {"userInfo", {{{"uid", "U1"}, {"velmarId", "1"}, {"personaId", "P1"}}}}})},
      {"zentariIds", json({{"resultCode", 0}, {"idPairs", {{{"velmarId", "1"}, {"zentariId", "U1"}}}}})},
      {"profile", json({{"resultCode", 0}, {"firstName", "Ann"}, {"velmarId", "42"}})},
      {"visibility", json({{"resultCode", 0}, {"profileVisible", true}})},
      {"privacy", json({{"resultCode", 0}, {"privacySetting", "everyone"}})},
      {"torrikIds", xml("<Users><User><torrikUserId>T1</torrikUserId><applicationUserId>U1</applicationUserId>"
                        "<application>zentari</application></User></Users>")},
      {"userAvatars", identityXml("<response><users><user><userId>1</userId><avatar><avatarId>71</avatarId>"
                                  "<link>http://127.0.0.1/71.png</link></avatar></user></users></response>")},
      {"galleryAvatars", identityXml("<response><avatars><avatar><avatarId>72</avatarId>"
                                     "<link>http://127.0.0.1/72.png</link></avatar></avatars></response>")},
  };
}

void SignInServices::set(const std::string& call, Reply reply) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->replies[call] = std::move(reply);
}

void SignInServices::setFor(const std::string& call, int times, Reply reply) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Added behind answers already waiting for the call, not in place of them; a count of zero or
  // less adds nothing.
  for (int i = 0; i < times; ++i) state_->next[call].push_back(reply);
}

size_t SignInServices::count(const std::string& call) const { return requestsOf(call).size(); }

// Returns a copy, so the caller can go on reading after the lock is released while new requests
// come in. A call that was not made gives an empty list and, unlike in answer, leaves no entry
// behind.
std::vector<testsupport::FakeServer::Request> SignInServices::requestsOf(const std::string& call) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto it = state_->seen.find(call);
  return it == state_->seen.end() ? std::vector<testsupport::FakeServer::Request>{} : it->second;
}

std::string SignInServices::callOfRecord(const nlohmann::json& record) {
  const std::string url = record.value("url", "");
  const std::string body = record.contains("postData") ? record["postData"].dump() : std::string();
  const size_t start = url.find('/', url.find("//") + 2);
  // Without a query, find gives npos, and npos - start is still larger than what is left, so
  // substr takes everything to the end.
  const std::string path = start == std::string::npos ? "" : url.substr(start, url.find('?', start) - start);
  const std::string method = record.value("requestType", record.value("method", ""));
  static const std::map<std::string, std::string> calls = {
      {"/user/api/iphone/getLatestUid", "latestUid"}, {"/user/api/iphone/getEncryptedToken", "encryptedToken"},
      {"/user/api/core/setUserName", "accountSignIn"}, {"/user/api/core/getAuthToken", "authToken"},
      {"/user/api/iphone/getAnonUid", "anonUid"},       {"/user/api/iphone/isUidAnon", "isUidAnon"},
      {"/tk/users/900123/token", "torrikToken"},        {"/m2u/api/iphone/storePushToken", "pushToken"},
      {"/cipgl/api/core/getGeolocationFromRequest", "ipLocation"}, {"/user/api/core/registerUser", "register"},
      {"/user/api/core/changeUserPassword", "changePassword"},     {"/avatar/galleries/frontend", "galleries"},
      {"/user/api/core/getUserInfo", "userInfo"},                  {"/user/api/core/getZentariIds", "zentariIds"},
      {"/user/api/core/getUserProfile", "profile"},
      {"/friends/user/4242/visibility/friend/42", "visibility"},
      {"/friends/user/4242/visibility", "privacy"},
      {"/tk/userlist", "torrikIds"},
      {"/avatar/user/1/avatars", "userAvatars"},
      {"/avatar/gallery/31/avatars", "galleryAvatars"},
  };
  if (path == "/user/api/iphone/authenticateUser")
    return (url + body).find("encryptedToken") != std::string::npos ? "tokenSignIn" : "manualSignIn";
  // A null postData dumps as the text null, so it counts as a read just like an absent one.
  if (path == "/tk/users") return body.empty() || body == "null" ? "torrikGetUser" : "torrikPostUser";
  auto it = calls.find(path);
  return it == calls.end() ? std::string() : it->second;
}

}  // namespace onlinetest
