/*
 * Keeps one map from module key to base URL and moves it through three steps. InitModuleBaseURLs
 * fills it with built-in values, ReplaceModuleURLsFromDirector overwrites the modules named in the
 * director's reply, and ApplyServerURLs then has the controller swap built-in URLs for current
 * ones in requests already waiting. That last step must follow the replacement, since it reads the
 * new values from the map. The director's own address is not taken from the reply; it comes from
 * the environment name or a local loopback setting.
 */
#include "App/ServerURLs.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"

namespace {

// Deployment values of the director module (only their scheme and port are fixed);
// a deployment puts its own hosts here.
constexpr const char* kDirectorDev = "http://director-dev.zentari.example:8079";
constexpr const char* kDirectorInt = "http://director-int.zentari.example:8081";
constexpr const char* kDirectorStage = "https://director-stage.zentari.example";
constexpr const char* kDirectorLive = "https://director.zentari.example";
// Most modules share this one placeholder, so the base URL alone does not tell them apart in a
// queued request; ApplyServerURLs passes the module's path prefix along with it.
constexpr const char* kNotSpecified = "http://<not-specified>";
constexpr const char* kAkamaiNotSpecified = "http://<not-specified>/akamai/";

// One module's fixed facts: its key in the URL map, its name in the director's reply, the bundle
// setting that may override it, and the start of its paths. Only modules with a plistOverride
// belong in the second loop of ReplaceModuleURLsFromDirector, and one with a null replyKey belongs
// in neither loop.
struct ModuleInfo {
  const char* key;
  const char* replyKey;  // null: the director names none
  const char* plistOverride;
  const char* pathPrefix;
};

const ModuleInfo kModules[] = {
    {"m2u", "zentari.m2u", nullptr, "/m2u/"},
    {"user", "zentari.user", nullptr, "/user/"},
    {"product", "zentari.product", nullptr, "/product/"},
    {"drm", "zentari.drm", nullptr, "/drm/"},
    {"tracking", "zentari.tracking", nullptr, "/tracking/"},
    {"director", nullptr, nullptr, "/director/"},
    {"torrik", "torrik.url", "TorrikServerURL", "/tk/"},
    {"cipgl", "zentari.cipgl", nullptr, "/cipgl/"},
    {"friends", "friends.url", "FriendsServerURL", "/friends/"},
    {"avatars", "avatars.url", "AvatarsServerURL", "/avatar/"},
    {"akamai", "akamai.url", "AkamaiServerURL", "/akamai/"},
    {"vxg", "vxg.url", "MGServerAddr", "/frimbo-"},
    {"s2s", "zentari.s2s", nullptr, "/s2s/"},
};

// Gives null for an unknown key. The callers below use the result unchecked, so each key in their
// lists must have a row in kModules.
const ModuleInfo* ServerModule(const std::string& key) {
  for (const auto& m : kModules)
    if (key == m.key) return &m;
  return nullptr;
}

std::map<std::string, std::string>& moduleBaseURLs() {
  static std::map<std::string, std::string> urls;
  return urls;
}

// Looks up without inserting, so an unknown key leaves the map unchanged and yields a shared empty
// string. The reference follows later changes to that module's URL and stays valid while other
// modules are added, but not past ClearModuleBaseURLs.
const std::string& ModuleURLRef(const char* key) {
  static const std::string empty;
  auto& urls = moduleBaseURLs();
  auto it = urls.find(key);
  return it == urls.end() ? empty : it->second;
}

// A plain HTTP address on the loopback interface with a port, else "".
std::string ServerURLsLoopbackOnly(const std::string& text) {
  for (const char* prefix : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"}) {
    const std::string p = prefix;
    // The search is pinned to position 0, which makes it a starts-with test.
    if (text.rfind(p, 0) != 0) continue;
    const std::string port = text.substr(p.size());
    if (!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos)
      return text;
  }
  return std::string();
}

// The home's online.json may name a local director ({"directorURL": "http://127.0.0.1:PORT"}),
// so a home set up for a local server keeps using it. Read once per home.
const std::string& ServerURLsHomeDirector() {
  static std::string readHome, url;
  const std::string home = host::homeDirectory();
  // The result is cached under the home's path, failures included, so an edit to online.json is
  // not seen until the home changes.
  if (home == readHome) return url;
  readHome = home;
  // Cleared before reading, so that a failure below cannot leave the previous home's director in
  // use.
  url.clear();
  const auto text = host::readWholeFile((std::filesystem::path(home) / "online.json").string());
  if (!text) return url;
  // With exceptions off, malformed JSON gives a discarded value that is not an object, so it ends
  // in the warning below instead of throwing.
  const nlohmann::json settings = nlohmann::json::parse(*text, nullptr, false);
  if (!settings.is_object() || !settings.contains("directorURL") || !settings["directorURL"].is_string()) {
    ZLOG_WARN("online.json of the home has no \"directorURL\" text; ignored");
    return url;
  }
  url = ServerURLsLoopbackOnly(settings["directorURL"].get<std::string>());
  if (url.empty()) ZLOG_WARN("online.json: directorURL is not http://127.0.0.1:PORT; ignored");
  return url;
}

// A run may point the director at local fake services (ZIBS_DIRECTOR_URL, else the home's
// online.json): only a plain HTTP address on the loopback interface is taken, so no
// setting sends traffic outside.
const char* ServerURLsLocalDirector() {
  // The variable is read on the first call only; later changes to it have no effect. A rejected
  // value counts as unset, and the home's file is tried next.
  static const std::string fromEnvironment = [] {
    const char* env = std::getenv("ZIBS_DIRECTOR_URL");
    if (!env) return std::string();
    const std::string url = ServerURLsLoopbackOnly(env);
    if (url.empty()) ZLOG_WARN("ZIBS_DIRECTOR_URL is not http://127.0.0.1:PORT; ignored");
    return url;
  }();
  if (!fromEnvironment.empty()) return fromEnvironment.c_str();
  const std::string& fromHome = ServerURLsHomeDirector();
  // The pointer refers to the cached string, so use or copy it before the home can change.
  return fromHome.empty() ? nullptr : fromHome.c_str();
}

std::string ServerURLsBoxLine(const std::string& text) {
  std::string line = "***" + text;
  // Pads to 81 characters, the width of the star rows; an empty text gives three stars and 78
  // spaces. Longer lines are left as they are.
  if (line.size() < 81) line.append(81 - line.size(), ' ');
  return line;
}

}  // namespace

const char* GetDefaultServerURL(const std::string& environment, const std::string& module) {
  if (module == "director") {
    // A local director outranks the environment, so it also replaces the live address.
    if (const char* local = ServerURLsLocalDirector()) return local;
    if (environment == "test" || environment == "dev") return kDirectorDev;
    if (environment == "int") return kDirectorInt;
    if (environment == "stage") return kDirectorStage;
    // Any environment name not matched above, including an empty one, gets the live director.
    return kDirectorLive;
  }
  if (module == "akamai") return kAkamaiNotSpecified;
  return kNotSpecified;
}

// Overwrites all the listed modules, so a call after a director reply would put the built-in URLs
// back.
void InitModuleBaseURLs(const std::string& environment) {
  for (const char* key : {"m2u", "user", "drm", "product", "director", "tracking", "cipgl", "s2s", "friends",
                          "avatars", "akamai", "torrik", "vxg"})
    moduleBaseURLs()[key] = GetDefaultServerURL(environment, key);
}

std::string GetModuleBaseURL(const std::string& module) { return ModuleURLRef(module.c_str()); }
void SetModuleBaseURL(const std::string& module, const std::string& url) { moduleBaseURLs()[module] = url; }
void ClearModuleBaseURLs() { moduleBaseURLs().clear(); }

const std::string& GetUserServerURL() { return ModuleURLRef("user"); }
const std::string& GetFriendsServerURL() { return ModuleURLRef("friends"); }
const std::string& GetAvatarsServerURL() { return ModuleURLRef("avatars"); }
const std::string& GetVXGServerURL() { return ModuleURLRef("vxg"); }
const std::string& GetTorrikServerURL() { return ModuleURLRef("torrik"); }

bool CheckModuleURLs(const nlohmann::json& serverData) {
  static const char* const kRequired[] = {
      "zentari.m2u", "zentari.user", "zentari.product", "zentari.tracking", "zentari.drm", "zentari.cipgl",
      "torrik.url",  "akamai.url",   "vxg.url",         "friends.url",      "avatars.url", "zentari.s2s"};
  bool headWritten = false;
  const std::string stars(81, '*');
  for (const char* key : kRequired) {
    // A key counts as missing when it is absent, null or described as empty text. The order
    // matters: reading an absent key from a const JSON object is undefined, so contains must come
    // first.
    const bool present = serverData.is_object() && serverData.contains(key) &&
                         !(serverData[key].is_null() || host::describe(serverData[key]).empty());
    if (present) continue;
    // The banner is written at the first missing key only, and headWritten later decides whether
    // the box is closed. A complete reply logs nothing.
    if (!headWritten) {
      headWritten = true;
      QRLNLog(stars);
      QRLNLog(stars);
      QRLNLog(ServerURLsBoxLine(""));
      QRLNLog(ServerURLsBoxLine("   MODULE URLS ARE MISSING FROM GETDIRECTIONBYBUNDLE RESPONSE !!!"));
      QRLNLog(ServerURLsBoxLine(""));
      QRLNLog(ServerURLsBoxLine("   torrik.url may be optional for your game. All others are required!"));
      QRLNLog(ServerURLsBoxLine("   Please submit a support request to register these module URLs for your"));
      QRLNLog("***   bundle ID." + std::string(16, '\t') + " ");
      QRLNLog(ServerURLsBoxLine(""));
    }
    QRLNLog(std::string("***     Missing URL for (") + key + ")");
  }
  if (headWritten) {
    QRLNLog(ServerURLsBoxLine(""));
    QRLNLog(stars);
    QRLNLog(stars);
  }
  // The result does not depend on what was missing; the check only reports, and the replacement
  // goes on with the keys that are there.
  return true;
}

void ApplyServerURLs() {
  CoreController* controller = GetCoreController();
  if (!controller) return;
  for (const char* key : {"m2u", "user", "product", "drm", "tracking", "director", "torrik", "cipgl",
                          "friends", "avatars", "akamai", "vxg", "s2s"}) {
    const ModuleInfo* m = ServerModule(key);
    // The text to look for is worked out again from the current environment, not read from the
    // map, so the environment must still be the one the requests were queued under.
    controller->replaceServerURLInPendingRequests(GetDefaultServerURL(GetServerEnvironment(), key),
                                                  GetModuleBaseURL(key), m->pathPrefix);
  }
}

// Flattens the list of key and value entries into one object, then copies the known keys to the
// module map. For example, an entry with key "zentari.user" sets the URL of "user". A module the
// reply does not name keeps its present URL, and input that is not an array changes none.
void ReplaceModuleURLsFromDirector(const nlohmann::json& serverDataArray) {
  nlohmann::json values = nlohmann::json::object();
  if (serverDataArray.is_array()) {
    for (const auto& entry : serverDataArray) {
      if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string()) continue;
      // A repeated key keeps its last value; an entry without a value is stored as null, which
      // CheckModuleURLs reports as missing.
      values[entry["key"].get<std::string>()] = entry.contains("value") ? entry["value"] : nlohmann::json();
    }
  }
  CheckModuleURLs(values);
  for (const char* module : {"m2u", "user", "product", "tracking", "drm", "cipgl", "s2s"}) {
    const ModuleInfo* m = ServerModule(module);
    if (values.contains(m->replyKey)) SetModuleBaseURL(module, host::describe(values[m->replyKey]));
  }
  for (const char* module : {"torrik", "friends", "avatars", "akamai", "vxg"}) {
    const ModuleInfo* m = ServerModule(module);
    // This test comes before the override, so a bundle setting counts only for a module the reply
    // names.
    if (!values.contains(m->replyKey)) continue;
    auto plistValue = host::infoPlistString(m->plistOverride);
    // Both conditions are needed: outside a custom environment the bundle's value is ignored, and
    // inside one without such a value the reply's URL is used.
    if (IsCustomServerEnvironment() && plistValue)
      SetModuleBaseURL(module, *plistValue);
    else
      SetModuleBaseURL(module, host::describe(values[m->replyKey]));
  }
}
