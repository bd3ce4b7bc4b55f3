/*
 * Builds the identity requests of the online layer (device id, user id, encrypted token, automatic
 * login) and keeps the small process-wide values around them. Most request functions take one
 * path: ensure the controller, take a fresh request id, fill the shared request parameters, queue
 * a numbered state and return the id, or -1 without a controller. The parameters are filled before
 * addState, because they are one shared object and not an argument of it. GetUID differs: it works
 * under its caller's id and sets the caller's parameters aside, and QueueStateWaitingForUserId
 * later puts them back and queues the state that waited.
 */
#include "App/CoreIdentity.h"

#include <algorithm>
#include <map>
#include <memory>

#include "App/ChainedRequests/CRAppStart.h"
#include "App/ChainedRequests/CRAutoLogin.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Values.h"
#include "host/net/Digest.h"
#include "online/social/IdentityModule.h"
#include "online/social/Social_Info.h"

namespace {

// The single instance behind the getters and setters at the end of the file. The maps are keyed by
// request id: gateWaits by the number, downloadKinds by its decimal text.
struct IdentityValues {
  std::map<std::string, std::string> downloadKinds;
  std::optional<std::string> cachedAnonymousUid;
  // -1 when no automatic login has an id; IsAutoLoginRunning takes any id from 0 up as one.
  int autoLoginRequestId = -1;
  // A count rather than a flag, so that one sign-in ending does not hide another that still runs.
  int loginInProgress = 0;
  bool friendCountLogged = false;
  // Calls waiting for a user id, by request id: their state and the parameters their
  // caller filled.
  struct GateWait {
    int state = 0;
    nlohmann::json params;
  };
  std::map<int, GateWait> gateWaits;
};

IdentityValues& identityValues() {
  static IdentityValues v;
  return v;
}

}  // namespace

std::string GetDeviceModel() { return host::machineName(); }

void InitSocialInfo() {
  // A second call leaves the existing session and its settings alone.
  if (GetSocialInfo()) return;
  Social_Info& social = CreateSocialInfo();
  auto version = host::infoPlistString("CFBundleVersion");
  social.setGameVersion(version);
  std::string platform = host::deviceConfig().model;
  // Spaces become underscores and letters lower case, so "Some Model" gives "some_model". The cast
  // to unsigned char is needed because tolower is undefined for a negative char.
  for (char& c : platform)
    c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  social.setPlatform(platform);
  QRLNLog("Social Platform: " + platform);
  // The Facebook agent only for a game that has both a leaderboard code and an app id.
  if (CoreUserInfo* info = GetCoreUserInfo(); info && info->m_TorrikGameCode && !info->m_TorrikGameCode->empty() &&
                                               info->m_FacebookAppId && !info->m_FacebookAppId->empty())
    social.initSocial(*info->m_FacebookAppId);
}

// Uses the controller as it stands instead of calling CheckMTXController, which itself calls this
// during start-up: a nested check would find the new controller and could start its timer before
// start-up is done.
int StartAppStart() {
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  auto appStart = std::make_shared<CRAppStart>();
  // The two -1 stand where AutoLogin passes its done and error events.
  appStart->initOriginalRequestId(id, -1, -1);
  ChainedRequestManager::getInstance().addChainedRequest(appStart);
  return id;
}

std::optional<std::string> LoadCachedQZDeviceId() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return std::nullopt;
  // Once a value is held it is not looked up again; an empty result is tried anew at the next
  // call.
  if (!controller->mQZDeviceId) controller->mQZDeviceId = controller->getCachedQZDeviceId();
  return controller->mQZDeviceId;
}

// Reads only what the controller already holds. It does not look in the cache, so
// LoadCachedQZDeviceId has to run first for a cached id to show up here.
std::string GetQZDeviceId() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return "0";
  // Device ids are written as present or not: each one identifies the installation.
  auto shown = [](const std::optional<std::string>& id) { return std::string(id ? "***" : "(null)"); };
  QRLNLog("UDID String: " + shown(controller->mUDIDString) + " (use? no)");
  QRLNLog("MAC Hash: " + shown(controller->mMACAddress) + " (use? " + (IsSendMacAddressOn() ? "yes" : "no") + ")");
  QRLNLog("QZ Device ID: " + shown(controller->mQZDeviceId));
  return controller->mQZDeviceId.value_or("0");
}

int RequestQZDeviceId(const std::optional<std::string>& macHash) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  // Taken before the failure window is tested, so that a refused call also has an id under which
  // its ServerError arrives.
  const int id = controller->getNextRequestId();
  if (IsDeviceIdLookupFailureRecent()) {
    QRLNLog("RequestQZDeviceId: device id failed less than 60 s ago, return ServerError for request ID " +
            std::to_string(id));
    controller->removeRequestsUsingQZDIDWithEvent(Event_ServerError);
    PostDelayedEvent(Event_ServerError, id, nlohmann::json{{"resultCode", "-1"}}, true);
    return id;
  }
  // Each piece starts with '&' and its value is URL-encoded, so a '&' or '=' inside a value cannot
  // start another parameter. With both values the text has the form "&macHash=...&vendorID=...".
  std::string params;
  if (IsSendMacAddressOn() && macHash) params += "&macHash=" + controller->stringURLEncode(*macHash);
  params += "&vendorID=" + controller->stringURLEncode(host::vendorIdentifier());
  // Injected while another call may be filling the shared parameters: keep them.
  SaveRequestParams();
  GetRequestParams() = nlohmann::json{{"params", params}};
  controller->addState(82, id);
  RestoreRequestParams();
  return id;
}

namespace {
// Replaces the shared parameters as a whole. The default is an empty object, so what an earlier
// call left behind does not travel with a request that takes no parameters.
int IdentityQueue(int state, nlohmann::json params = nlohmann::json::object()) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  GetRequestParams() = std::move(params);
  controller->addState(state, id);
  return id;
}
}  // namespace

int GetDirectionByBundle() { return IdentityQueue(8); }
int GetDefensiveSwitches() { return IdentityQueue(52); }
int GetLatestUid() { return IdentityQueue(5); }

int GetAnonQZMobileUId(bool updatePriority, int returnState) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  // Tested here although IdentityQueue tests again, because iReturnState is written first. It has
  // to be in place by the time state 4 is queued.
  if (!controller) return -1;
  controller->iReturnState = returnState;
  return IdentityQueue(4, nlohmann::json{{"updatePriority", updatePriority ? "true" : "false"}});
}

bool IsUidMissingAndNotRequested() {
  CoreUserInfo* info = GetCoreUserInfo();
  CoreController* controller = GetCoreController();
  // An empty user id counts as unknown, just like a missing record. Without a controller no
  // request can be queued, so the answer is then true whenever the id is unknown.
  const bool known = info && info->m_QZUID && !info->m_QZUID->empty();
  return !known && !(controller && controller->isUIDReqInQ());
}

bool IsUidPending() { return IsUidMissingAndNotRequested(); }

std::string GetMACAddress(bool hash) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  return controller ? controller->getMACAddress(hash) : std::string();
}

bool IsIdentityServiceInitialised() { return IdentityModuleIsInitialised(); }
bool IsIdentityServiceLoggedIn() { return IdentityModuleIsLoggedIn(); }

// Returns requestId on all three paths: a delayed ServerError within 60 s of a failed lookup,
// state 4 when the identity module is set up but not logged in, and state 3 otherwise.
int GetUID(int requestId, int state) {
  CoreController* controller = GetCoreController();
  const nlohmann::json& params = GetRequestParams();
  // Built before the parameters are emptied below, since the name depends on the moduleId and
  // moduleState they hold.
  const std::string stateName =
      GetStateName(state, RecordInt(params, "moduleId"), RecordInt(params, "moduleState"));
  if (IsUserIdLookupFailed() && host::withinLastSeconds(GetUserIdLookupFailedTime(), 60.0)) {
    QRLNLog("GetUID::Missing UID. In rate limiting wait period, return ServerError for request ID " +
            std::to_string(requestId) + ", state " + stateName);
    PostDelayedEvent(Event_ServerError, requestId, nullptr, true);
    // The refused call's parameters are dropped, or the next request to be queued could pick them
    // up.
    GetRequestParams() = nlohmann::json::object();
    return requestId;
  }
  QRLNLog("GetUID::Injecting request for UID with request ID " + std::to_string(requestId) + " for state " +
          stateName);
  controller->iReturnState = state;
  // The caller's parameters belong to the waiting state: kept aside until the user id
  // arrives, so that the user-id request neither takes nor empties them.
  identityValues().gateWaits[requestId] = {state, GetRequestParams()};
  if (IsIdentityServiceInitialised() && !IsIdentityServiceLoggedIn()) {
    // The anonymous id is asked under the caller's own id, so that its reply resumes or
    // fails the waiting call as the signed-out id's reply does: under a fresh id nobody
    // would answer the caller.
    GetRequestParams() = nlohmann::json{{"updatePriority", "false"}};
    controller->addState(4, requestId);
    return requestId;
  }
  GetRequestParams() = nlohmann::json::object();
  controller->addState(3, requestId);
  return requestId;
}

// Only looks: the entry stays until QueueStateWaitingForUserId or one of the drop functions
// removes it.
std::optional<int> GetStateWaitingForUserId(int requestId) {
  const auto& waiting = identityValues().gateWaits;
  auto it = waiting.find(requestId);
  if (it == waiting.end()) return std::nullopt;
  return it->second.state;
}

void DropStateWaitingForUserId(int requestId) { identityValues().gateWaits.erase(requestId); }
void DropAllStatesWaitingForUserId() { identityValues().gateWaits.clear(); }

// The state queued is the argument, not the stored one. When nothing waits under the id the state
// is still queued, with whatever the shared parameters hold at that moment.
void QueueStateWaitingForUserId(int requestId, int state) {
  CoreController* controller = GetCoreController();
  if (!controller) return;
  auto& waiting = identityValues().gateWaits;
  auto it = waiting.find(requestId);
  if (it != waiting.end()) {
    // Put back before addState, and the entry is erased, so a second reply under the same id
    // cannot bring the old parameters back.
    GetRequestParams() = std::move(it->second.params);
    waiting.erase(it);
  }
  controller->addState(state, requestId);
}

int GetEncryptedToken(const std::string& userId) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  // udidHash is the 32-digit digest of the user id with the device id appended as plain text.
  // Without a device id the appended part is "0", which makes 33 characters.
  GetRequestParams() = nlohmann::json{{"udidHash", HexString(userId) + GetQZDeviceId()}, {"uid", userId}};
  controller->addState(6, id);
  return id;
}

std::string HexString(const std::string& text) { return host::net::md5Hex(text); }

std::string HexStringFromData(const nlohmann::json& object) {
  return object.is_null() ? std::string() : host::describe(object);
}

int AutoLogin() {
  IdentityModuleInit();
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  // Sent before the workflow is added, so that the game hears of the start ahead of the result.
  // Without a controller the function has already returned and no event goes out.
  SendEventToGameListener(Event_AutoLoginStarted, 0, nullptr);
  auto login = std::make_shared<CRAutoLogin>();
  login->initOriginalRequestId(id, Event_AutoLoginDone, Event_AutoLoginError);
  ChainedRequestManager::getInstance().addChainedRequest(login);
  return id;
}

void UpdateLoginInProgressCount(bool starting) {
  int& count = identityValues().loginInProgress;
  // Two starts and one end leave 1. An end without a start stays at 0 instead of going to -1,
  // which would swallow the next start.
  count = starting ? count + 1 : std::max(0, count - 1);
}

void ResetLoginInProgressCount() { identityValues().loginInProgress = 0; }

// The first argument has no name because it is not used.
int ValidateDeviceId(const std::optional<std::string>&, const std::optional<std::string>& macHash,
                     const std::optional<std::string>& deviceId) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  // Where checks are fatal the program stops inside this call. Otherwise the request id taken
  // above is given back and the caller gets -1.
  if (!ConfigurationCheck(deviceId && !deviceId->empty(),
                          "ValidateDeviceId called but no QZDeviceID to validate.")) {
    FreeRequestId(id);
    return -1;
  }
  // The device id is the server's own reply: it stays one query value whatever it holds.
  std::string params = "&qzdeviceid=" + controller->stringURLEncode(*deviceId);
  if (IsSendMacAddressOn() && macHash) params += "&macHash=" + controller->stringURLEncode(*macHash);
  params += "&vendorID=" + controller->stringURLEncode(host::vendorIdentifier());
  // Sets just this key, so other shared parameters already filled stay in place, unlike in
  // IdentityQueue.
  GetRequestParams()["params"] = params;
  controller->addState(81, id);
  return id;
}

// Kinds are kept as decimal text; -1 means that none was stored for the request.
int GetDownloadKind(int requestId) {
  auto& kinds = identityValues().downloadKinds;
  auto it = kinds.find(std::to_string(requestId));
  return it == kinds.end() ? -1 : static_cast<int>(host::textToLongLong(it->second));
}

void SetDownloadKind(int requestId, int kind) {
  identityValues().downloadKinds[std::to_string(requestId)] = std::to_string(kind);
}

void ClearDownloadKind(int requestId) { identityValues().downloadKinds.erase(std::to_string(requestId)); }

// Also drops the calls waiting for a user id. Both core start-up and ShutdownSDK come through
// here.
void ResetDownloadKinds() {
  identityValues().downloadKinds.clear();
  identityValues().gateWaits.clear();
}

std::optional<std::string> GetCachedAnonymousUid() { return identityValues().cachedAnonymousUid; }

void SetCachedAnonymousUid(const nlohmann::json& value) {
  if (value.is_null())
    identityValues().cachedAnonymousUid.reset();
  else
    identityValues().cachedAnonymousUid = host::describe(value);
}

int GetAutoLoginRequestId() { return identityValues().autoLoginRequestId; }
void SetAutoLoginRequestId(int requestId) { identityValues().autoLoginRequestId = requestId; }
int IsLoginInProgress() { return identityValues().loginInProgress; }
bool IsFriendCountLogged() { return identityValues().friendCountLogged; }
void SetFriendCountLogged(bool logged) { identityValues().friendCountLogged = logged; }
// Both halves are needed: a sign-in with a count of 1 but an id of -1 runs without being the
// automatic one.
bool IsAutoLoginRunning() { return IsLoginInProgress() >= 1 && GetAutoLoginRequestId() >= 0; }
bool IsDeviceIdKeychainEnabled() { return false; }
