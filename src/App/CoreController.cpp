/*
 * Keeps the queue of outgoing requests and makes sure a request does not go out before the
 * hardware id, user id or device id it needs. A new request enters through addState, which either
 * hands it to BuildRequest, puts a director request in front of it, or answers it with an event
 * when the lookup has just failed. Queued records are JSON objects whose url and postData may hold
 * placeholders; the replace methods fill these in later, and the remove methods take records out.
 * The id table, iCurrState and the global request parameters are shared state, so the order of
 * saving, building and restoring matters. Start must run before the timer, since it clears the
 * queue and resets the id counter.
 */
#include "App/CoreController.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "App/ChainedRequests/CRAppStart.h"
#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreNetwork.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/RequestBuilder.h"
#include "App/TrackingStore.h"
#include "host/device/Device.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"

namespace {

constexpr int kDirectorState = 8;
// The state whose result the calls listed in getPredecessorStateForDependentCall wait for.
constexpr int kDeviceIdState = 82;
// Counts as an unknown hardware id although it is above zero. The same number is spelled out as a
// placeholder in replaceHWIdInPendingRequests, so the two must change together.
constexpr int kUnknownHWId = 9879;

std::string CoreRecordString(const nlohmann::json& record, const char* key) {
  return host::stringForKey(record, key);
}

// Replaces every occurrence of from in text; answers whether any was found.
bool CoreReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty search text matches at every position, so the loop below would not end.
  if (from.empty()) return false;
  bool any = false;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Continues behind the inserted text. Otherwise a replacement that contains the search text,
    // such as "uid=0" becoming "uid=01", would be found again without end.
    pos += to.size();
    any = true;
  }
  return any;
}

// Rewrites the URL of a record: the first candidate present is replaced everywhere.
void CoreRewriteUrl(nlohmann::json& record, const std::vector<std::string>& candidates,
                    const std::string& replacement) {
  if (!record.contains("url") || !record["url"].is_string()) return;
  std::string url = record["url"].get<std::string>();
  // The order of the candidates decides: once one is found, the later ones are not tried on this
  // URL.
  for (const auto& c : candidates) {
    if (url.find(c) != std::string::npos) {
      CoreReplaceAll(url, c, replacement);
      record["url"] = url;
      return;
    }
  }
}

// Builds the exact text of a string member, such as "hwId":"0" with its quotes, to search for in a
// body or to write into it. Nothing is escaped, so the value must not contain quotes or
// backslashes; CoreJsonMember is for values from a reply.
std::string CoreMember(const std::string& name, const std::string& value) {
  return "\"" + name + "\":\"" + value + "\"";
}

// A reply value written into a queued request: percent-encoded in a query, escaped in a
// JSON body, so that it stays one value ("5&hwId=1" is not two parameters). The "(null)"
// of a missing value is the placeholder text itself.
std::string CoreQueryValue(const CoreController& controller, const std::string& value) {
  return value == "(null)" ? value : controller.stringURLEncode(value);
}
std::string CoreJsonMember(const std::string& name, const std::string& value) {
  const std::string quoted =
      nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "\"" + name + "\":" + quoted;
}

// Stricter than the test in IsHWIdMissing: besides values below 1 it also refuses kUnknownHWId. A
// missing user record counts as unknown.
bool CoreHWIdKnown(const CoreUserInfo* info) {
  return info && info->m_iHWID >= 1 && info->m_iHWID != kUnknownHWId;
}

}  // namespace

// A record that is no object or lacks the key reads as 0. The callers rely on this: 0 matches no
// queue state they look for, and a moduleId of 0 means the record belongs to no module.
int RecordInt(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return 0;
  auto it = record.find(key);
  return it == record.end() ? 0 : host::intValue(*it);
}

bool IsModuleRecord(const nlohmann::json& record) { return RecordInt(record, "moduleId") >= 1; }

namespace {
std::string CoreRecordStateName(const nlohmann::json& r) {
  return GetStateName(RecordInt(r, "currState"), RecordInt(r, "moduleId"), RecordInt(r, "moduleState"));
}
}  // namespace

uint64_t GetFreeDiskSpace() {
  // Below 5 MiB the online layer counts the disk as full: nothing is posted or saved
  // that could take the last of it.
  constexpr uint64_t kFloor = 5u * 1024 * 1024;
  const std::optional<uint64_t> free = host::freeDiskSpace();
  // A failed query gives 0 as well, so callers cannot tell it from a full disk. With 5,242,879
  // free bytes the answer is 0, with 5,242,880 it is the real figure.
  return free && *free >= kFloor ? *free : 0;
}

// Answers false while a director request is already queued, so a caller does not ask for a second
// one, and also when there is no user record to fill.
bool IsHWIdMissing() {
  CoreUserInfo* info = GetCoreUserInfo();
  CoreController* controller = GetCoreController();
  // Every value below 1 is unknown: a new or loaded record starts at 0, a failed
  // director request leaves -1.
  return info && info->m_iHWID < 1 && !(controller && controller->isHWIDReqInQ());
}

// For 60 seconds after a failed lookup new requests are refused at once instead of each starting
// another lookup.
bool IsHWIdFailureRecent() {
  return IsDirectorLookupFailed() && host::withinLastSeconds(GetLastDirectorRequestTime(), 60.0);
}

CoreController::~CoreController() {
  // Stops the repeating timer with its owner, so no further ticks are scheduled for a controller
  // that is gone.
  if (processTimer) processTimer->invalidate();
}

void CoreController::Start() {
  iCurrState = 0;
  iReturnState = 0;
  networkType = host::device::networkType();
  bRequestInPending = false;
  bReceivedResponse = true;
  trackingDatabaseCreated = false;
  startDate = host::nowWallMs();

  LoadCachedAnonymousUid();
  LoadProductsData();
  CoreUserInfo* info = GetCoreUserInfo();
  // Done after LoadProductsData, so that a time set by the load does not survive.
  if (info) info->m_ItemsLastUpdatedTime = 0;

  // Runs once per installation: the field being set, even to an empty string, marks the step as
  // done, and SaveProductsData keeps the mark. Only a user id that reads as a number of at least 1
  // is recorded.
  if (info && !info->m_QZUIDAtNoUdidUpdate) {
    if (info->m_QZUID && !info->m_QZUID->empty() && host::textToLongLong(*info->m_QZUID) >= 1) {
      info->m_QZUIDAtNoUdidUpdate = info->m_QZUID;
      QRLNLog("Saved UID at time of SDK update, " + *info->m_QZUID + ".");
    } else {
      info->m_QZUIDAtNoUdidUpdate = std::string();
    }
    SaveProductsData();
  }

  QRLNLog("Loading No UDID switches");
  LoadUseUdidSwitch();
  LoadUseMacAddressSwitch();

  mQZDeviceId = getCachedQZDeviceId();

  ResetTrackingDatabaseFlag();
  // Queue, responses and id table are emptied together, so no id stays reserved for a record that
  // no longer exists.
  requestsQ.clear();
  responseQ.clear();
  networkRequests.clear();
  networkObjsDict.clear();
  bProcessStarted = false;
  mFreeSpace = GetFreeDiskSpace();

  // The count switches identifiers off one after another. With 0 the hardware address and the
  // random id are both prepared, with 2 only the random id, and with 3 neither.
  const int n = host::intValue(host::infoPlistValue("DisableUDIDFlagCount"));
  if (n < 1) mUDIDString.reset();
  if (n < 2) mMACAddress = getMACAddress(true);
  if (!mUDIDString && n < 3) mRandomDeviceId = getRandomDeviceId();

  // getNextRequestId increments before use, so the first id handed out is 1.
  iNextRequestId = 0;
}

void CoreController::StartMTXTimer() {
  // A second call while the timer runs changes nothing; two timers would run the scheduler twice
  // as often.
  if (processTimer && processTimer->isValid()) return;
  QRLNLog("Starting MTX Timer");
  // Ticks six times a second, about every 167 ms. The action looks the controller up on each tick
  // instead of capturing this, so it does nothing when there is none.
  processTimer = host::RunLoop::main().scheduleTimer(
      std::chrono::duration_cast<host::Duration>(std::chrono::duration<double>(1.0 / 6.0)), true,
      [](host::Timer&) {
        if (CoreController* controller = GetCoreController()) controller->Run();
      });
}

void CoreController::StopMTXTimer() {
  if (!processTimer || !processTimer->isValid()) return;
  QRLNLog("Stopping MTX Timer");
  // The invalid timer stays in processTimer; StartMTXTimer checks isValid and schedules a new one.
  processTimer->invalidate();
  bProcessStarted = false;
}

// The result is a six-digit code, not a name: country code and network code, each padded on the
// left to three digits. Country "310" with network "12" gives "310012"; a part that is missing
// becomes "000".
std::string CoreController::getCarrierName() {
  host::device::CarrierInfo carrier = host::device::carrierInfo();
  QRLNLog("MCC Code: " + carrier.mobileCountryCode.value_or("(null)") +
          "\nMNC Code: " + carrier.mobileNetworkCode.value_or("(null)") +
          "\nCarrier Name: " + carrier.carrierName.value_or("(null)"));
  auto pad3 = [](std::string s) {
    while (s.size() < 3) s.insert(s.begin(), '0');
    return s;
  };
  const std::string country = carrier.mobileCountryCode ? pad3(*carrier.mobileCountryCode) : "000";
  std::string network;
  // An empty network code is treated like a missing one. The carrier name then decides between
  // "012" and "000".
  if (carrier.mobileNetworkCode && !carrier.mobileNetworkCode->empty())
    network = pad3(*carrier.mobileNetworkCode);
  else
    network = carrier.carrierName && *carrier.carrierName == "Verizon" ? "012" : "000";
  const std::string result = country + network;
  QRLNLog("Returning Carrier Name: " + result);
  return result;
}

// Hands out 1 to 9999, then 0, then starts again, skipping ids still in networkRequests. The id is
// reserved here and stays taken until it is freed, so each path that drops a request has to
// release it. Callers must expect -1 when none is free.
int CoreController::getNextRequestId() {
  // One full round over the 10000 ids: with every id in flight there is none to give.
  for (int tries = 0; tries < 10000; ++tries) {
    ++iNextRequestId;
    int candidate;
    // After 9999 the counter reaches 10000 and wraps: this call offers 0 and the next one 1.
    if (iNextRequestId >= 10000) {
      candidate = 0;
      iNextRequestId = 0;
    } else {
      candidate = static_cast<int>(iNextRequestId);
    }
    const std::string key = std::to_string(candidate);
    if (networkRequests.count(key)) continue;
    networkRequests[key] = key;
    return candidate;
  }
  ZLOG_ERROR("QRLN::No free request id: all 10000 are in flight");
  return -1;
}

void CoreController::addState(int state, int requestId, const nlohmann::json* parameters) {
  // Set before any check because BuildRequest gets no state argument; the state travels in this
  // field.
  iCurrState = state;
  // These states are recorded in iCurrState but make no request.
  if (state < 1 || state > 83 || state == 2 || state == 7 || state == 9 || state == 53 || state == 71) {
    // Nothing is queued: the parameters filled for it must not reach the next request.
    GetRequestParams() = nlohmann::json::object();
    return;
  }
  CoreUserInfo* info = GetCoreUserInfo();
  // The director request and state 13 do not wait for the hardware id. Other states may be queued
  // with a placeholder when a director request is already in the queue, as
  // replaceHWIdInPendingRequests can fill it in later.
  if (state == kDirectorState || state == 13 || isHWIDReqInQ() || CoreHWIdKnown(info)) {
    BuildRequest(requestId, parameters);
    return;
  }
  const nlohmann::json& params = GetRequestParams();
  const std::string stateName =
      GetStateName(state, RecordInt(params, "moduleId"), RecordInt(params, "moduleState"));
  if (IsHWIdFailureRecent()) {
    QRLNLog("ServerUnavailable::Returning unavailable event for request ID: " + std::to_string(requestId) +
            ", state " + stateName);
    PostDelayedEvent(Event_ServerUnavailable, requestId, nullptr, true);
    // State 1 is the tracking post: the rows and flushes tied to this id must be released too,
    // since no reply will come for them.
    if (state == 1) DropUnsentTrackingPost(requestId, Event_ServerUnavailable);
    GetRequestParams() = nlohmann::json::object();
    return;
  }
  // The order matters: the director request is built first so that it stands ahead of the request
  // that needs its result.
  injectDirectorRequest(requestId, stateName, parameters);
  BuildRequest(requestId, parameters);
}

// Both records carry the same request id. Whatever works by id, such as removeRequestFromQ or
// setRequestPriority, therefore reaches the director request and the caller's record alike.
void CoreController::injectDirectorRequest(int requestId, const std::string& stateName,
                                           const nlohmann::json* parameters) {
  QRLNLog("ServerUnavailable::Injecting getDirectionByBundle request using ID: " + std::to_string(requestId) +
          ", for state " + stateName);
  const int saved = iCurrState;
  iCurrState = kDirectorState;
  // iCurrState and the request parameters are global input to the build. They are set aside for
  // the director request and put back below, so the caller's own build finds its state and
  // parameters as they were.
  SaveRequestParams();
  BuildRequest(requestId, parameters);
  MarkInjectedDirectorRequest(requestId);
  iCurrState = saved;
  RestoreRequestParams();
}

bool CoreController::holdHeadForHWId() {
  if (!IsDirectorLookupCancelled() || requestsQ.empty()) return false;
  const Record& head = requestsQ.front();
  const int state = RecordInt(head, "currState");
  // A head that is itself the director request or state 13 must pass, or the queue would wait for
  // something that can never be sent.
  if (state == kDirectorState || state == 13 || CoreHWIdKnown(GetCoreUserInfo())) return false;
  // Id and name are copied now because the injection below adds to requestsQ, which may move its
  // elements and leave head dangling.
  const int requestId = RecordInt(head, "requestId");
  const std::string stateName = CoreRecordStateName(head);
  if (IsHWIdFailureRecent()) {
    QRLNLog("ServerUnavailable::Returning unavailable event for request ID: " + std::to_string(requestId) +
            ", state " + stateName);
    const Record* headRecord = &head;
    // Matches by address, not by id, since a director request may share its id with another
    // record; only the head is removed.
    removeMatchingWithEvent(Event_ServerUnavailable, false,
                            [headRecord](const Record& r) { return &r == headRecord; });
    return true;
  }
  injectDirectorRequest(requestId, stateName, nullptr);
  // Built at the tail: it goes in front of the record it was made for.
  std::rotate(requestsQ.begin(), requestsQ.end() - 1, requestsQ.end());
  return true;
}

void CoreController::addRequestWithDictionary(Record record) { requestsQ.push_back(std::move(record)); }

bool CoreController::isUIDReqInQ() const {
  for (const auto& r : requestsQ) {
    if (IsModuleRecord(r)) continue;
    const int s = RecordInt(r, "currState");
    if (s == 3 || s == 4 || s == 5) return true;
  }
  return false;
}

bool CoreController::isHWIDReqInQ() const {
  for (const auto& r : requestsQ)
    if (!IsModuleRecord(r) && RecordInt(r, "currState") == kDirectorState) return true;
  return false;
}

bool CoreController::isGetQZDeviceIdInQ() const {
  for (const auto& r : requestsQ)
    if (!IsModuleRecord(r) && RecordInt(r, "currState") == kDeviceIdState) return true;
  return false;
}

// Walks from the tail so that an erase does not shift the records still to be visited. As a result
// the events go out from the last record to the first.
void CoreController::removeMatchingWithEvent(int event, bool deviceIdVariant,
                                             const std::function<bool(const Record&)>& matches) {
  for (size_t i = requestsQ.size(); i-- > 0;) {
    // The event handlers called below may shrink the queue, so the index is checked again on each
    // step.
    if (i >= requestsQ.size() || !matches(requestsQ[i])) continue;
    // A copy, because the record is erased before its id, state and name are used.
    Record r = requestsQ[i];
    requestsQ.erase(requestsQ.begin() + static_cast<long>(i));
    const int id = RecordInt(r, "requestId");
    if (deviceIdVariant)
      QRLNLog("Removing from queue request with QZDID parameter. ID: " + std::to_string(id) + ", state " +
              CoreRecordStateName(r) + ". Sending event " + GetEventName(event));
    else
      QRLNLog("Removing from queue request ID: " + std::to_string(id) + ", for state " +
              CoreRecordStateName(r) + ". Sending event " + GetEventName(event));
    // A tracking post that never went out frees its rows and answers its flushes.
    if (!IsModuleRecord(r) && RecordInt(r, "currState") == 1) DropUnsentTrackingPost(id, event);
    DispatchEvent(event, id, nullptr, false);
    // Freed after the event, so that a request started inside a handler cannot receive the id
    // whose event is still being handled.
    FreeRequestId(id);
  }
}

// Looks at the URL only, for the placeholders written when no user id was known.
void CoreController::removeRequestsUsingUIDWithEvent(int event) {
  removeMatchingWithEvent(event, false, [](const Record& r) {
    const std::string url = CoreRecordString(r, "url");
    return url.find("uid=(null)") != std::string::npos || url.find("uid=0") != std::string::npos;
  });
}

// Wider than the user id variant: it matches a device id parameter with whatever value it has, and
// also looks for the deviceId member in the body.
void CoreController::removeRequestsUsingQZDIDWithEvent(int event) {
  removeMatchingWithEvent(event, true, [](const Record& r) {
    const std::string url = CoreRecordString(r, "url");
    return url.find("udid=") != std::string::npos || url.find("qzdeviceid=") != std::string::npos ||
           CoreRecordString(r, "postData").find("\"deviceId\":") != std::string::npos;
  });
}

// Drops director requests quietly: the ids are freed but no event is sent. Module records with the
// same state number are left alone.
void CoreController::removeHWIDReqInQ() {
  for (size_t i = requestsQ.size(); i-- > 0;) {
    if (IsModuleRecord(requestsQ[i]) || RecordInt(requestsQ[i], "currState") != kDirectorState) continue;
    const int id = RecordInt(requestsQ[i], "requestId");
    requestsQ.erase(requestsQ.begin() + static_cast<long>(i));
    FreeRequestId(id);
  }
}

// Goes on after the first hit, because an injected director request shares the id of the request
// it was made for. No event is sent.
void CoreController::removeRequestFromQ(int requestId) {
  for (size_t i = requestsQ.size(); i-- > 0;) {
    if (RecordInt(requestsQ[i], "requestId") != requestId) continue;
    requestsQ.erase(requestsQ.begin() + static_cast<long>(i));
    FreeRequestId(requestId);
  }
}

void CoreController::removeAllPendingRequestsWithEvent(int event) {
  removeMatchingWithEvent(event, false, [](const Record&) { return true; });
}

void CoreController::removeAllPendingRequests() { requestsQ.clear(); }

void CoreController::replacePostParameterInRequest(Record& record, const std::vector<std::string>& candidates,
                                                   const std::string& replacement) {
  if (!record.contains("postData") || !record["postData"].is_string()) return;
  std::string body = record["postData"].get<std::string>();
  // Like the URL rewriting, it stops at the first candidate found. The candidates are whole quoted
  // members, so "hwId":"0" does not match inside "hwId":"05".
  for (const auto& c : candidates) {
    if (body.find(c) != std::string::npos) {
      CoreReplaceAll(body, c, replacement);
      record["postData"] = body;
      return;
    }
  }
}

void CoreController::replaceHWIdInPendingRequests() {
  CoreUserInfo* info = GetCoreUserInfo();
  const std::string hw = std::to_string(info ? info->m_iHWID : 0);
  for (auto& r : requestsQ) {
    CoreRewriteUrl(r, {"hwId=-1", "hwId=9879", "hwId=0"}, "hwId=" + hw);
    replacePostParameterInRequest(
        r, {CoreMember("hwId", "-1"), CoreMember("hwId", "9879"), CoreMember("hwId", "0")},
        CoreMember("hwId", hw));
  }
}

void CoreController::replaceQZUIdInPendingRequests() {
  CoreUserInfo* info = GetCoreUserInfo();
  // Without a user id the placeholder "(null)" is written back, so a later call can still find and
  // fill it.
  const std::string uid = info && info->m_QZUID ? *info->m_QZUID : "(null)";
  for (auto& r : requestsQ) {
    CoreRewriteUrl(r, {"uid=(null)", "uid=0"}, "uid=" + CoreQueryValue(*this, uid));
    // The id is written as a quoted JSON string, and an empty or "-1" member counts as unfilled
    // too.
    replacePostParameterInRequest(
        r,
        {CoreMember("uid", "0"), CoreMember("uid", "-1"), CoreMember("uid", ""), CoreMember("uid", "(null)")},
        CoreJsonMember("uid", uid));
  }
}

void CoreController::replaceAppSellIdInPendingRequests() {
  CoreUserInfo* info = GetCoreUserInfo();
  const std::string sell = std::to_string(info ? info->m_iAppSellId : 0);
  for (auto& r : requestsQ) {
    // Unlike the other rewrites, both parameters are replaced in the URL, one after the other.
    if (r.contains("url") && r["url"].is_string()) {
      // Case-sensitive: "sellId=0" is not part of "masterSellId=0".
      std::string url = r["url"].get<std::string>();
      CoreReplaceAll(url, "sellId=0", "sellId=" + sell);
      CoreReplaceAll(url, "masterSellId=0", "masterSellId=" + sell);
      r["url"] = url;
    }
    if (!r.contains("postData") || !r["postData"].is_string()) continue;
    std::string body = r["postData"].get<std::string>();
    bool done = false;
    for (const char* name : {"sellId", "masterSellId"}) {
      for (const char* value : {"0", "-1", "", "(null)"}) {
        const std::string member = CoreMember(name, value);
        if (body.find(member) != std::string::npos) {
          CoreReplaceAll(body, member, CoreMember(name, sell));
          r["postData"] = body;
          done = true;
          break;
        }
      }
      if (done) break;
    }
  }
}

void CoreController::replaceQZDIDInPendingRequests() {
  // Two sources are used: the cached id goes into URLs, while the body takes what GetQZDeviceId
  // returns.
  const std::string cached = LoadCachedQZDeviceId().value_or("(null)");
  const std::string deviceId = GetQZDeviceId();
  for (auto& r : requestsQ) {
    CoreRewriteUrl(r, {"udid=(null)", "udid=0"}, "udid=" + CoreQueryValue(*this, cached));
    CoreRewriteUrl(r, {"qzdeviceid=(null)", "qzdeviceid=0"}, "qzdeviceid=" + CoreQueryValue(*this, cached));
    replacePostParameterInRequest(r, {CoreMember("deviceId", "0")}, CoreJsonMember("deviceId", deviceId));
  }
}

void CoreController::replaceServerURLInPendingRequests(const std::string& oldBase, const std::string& newBase,
                                                       const std::string& modulePath) {
  if (oldBase == newBase) return;
  for (auto& r : requestsQ) {
    if (!r.contains("url") || !r["url"].is_string()) continue;
    std::string url = r["url"].get<std::string>();
    // Only URLs containing modulePath move to the new base; other requests to the same old server
    // keep theirs.
    if (url.find(modulePath) == std::string::npos) continue;
    if (CoreReplaceAll(url, oldBase, newBase)) r["url"] = url;
  }
}

void CoreController::setRequestPriority(int priority, int requestId) {
  // Stored as text, and set on each record with this id. It has no effect on the order until
  // prioritySortRequestQueue runs.
  for (auto& r : requestsQ)
    if (RecordInt(r, "requestId") == requestId) r["requestPriority"] = std::to_string(priority);
}

void CoreController::prioritySortRequestQueue() {
  // Records with a priority come before those without, higher ones first. The sort is stable, so
  // records of equal rank keep their queue order. The values are compared as text, which puts "2"
  // ahead of "10".
  std::stable_sort(requestsQ.begin(), requestsQ.end(), [](const Record& a, const Record& b) {
    const bool ha = a.contains("requestPriority"), hb = b.contains("requestPriority");
    if (ha != hb) return ha;
    if (!ha) return false;
    return host::describe(a["requestPriority"]) > host::describe(b["requestPriority"]);
  });
}

void CoreController::printRequestQPriorities() const {
  for (size_t i = 0; i < requestsQ.size(); ++i) {
    const Record& r = requestsQ[i];
    ZLOG_INFO("Index %zu, Request ID %s, Priority: %s, State: %s", i,
              host::describeKey(r, "requestId").c_str(), host::describeKey(r, "requestPriority").c_str(),
              host::describeKey(r, "currState").c_str());
  }
}

bool CoreController::isAppStartServerRefreshInProgress() const {
  return !CRAppStart::isPauseRequestQueuePhaseFinished();
}

bool CoreController::isRequestSubRequestOfAppStart(const Record& record) const {
  return RecordInt(record, "requestId") == CRAppStart::getPendingRequestId();
}

// Names the state that must have succeeded before this record can be sent, or 0 when it depends on
// nothing.
int CoreController::getPredecessorStateForDependentCall(const Record& record) const {
  switch (RecordInt(record, "currState")) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 55:
    case 57:
    case 80:
      return kDeviceIdState;
    default:
      return 0;
  }
}

bool CoreController::missingPredecessorDataForDependentCall(const Record& record) const {
  if (getPredecessorStateForDependentCall(record) != kDeviceIdState) return false;
  auto cached = LoadCachedQZDeviceId();
  if (!cached || cached->empty()) return true;
  // An id made up of zeros alone, such as "0000", is a placeholder and counts as missing.
  return cached->find_first_not_of('0') == std::string::npos;
}

// Puts a device id request ahead of the record that needs it. It does nothing while app start is
// still refreshing or when such a request is already queued, so repeated calls do not pile up
// requests.
void CoreController::makePredecessorCallForDependentCall(const Record& record) {
  if (getPredecessorStateForDependentCall(record) != kDeviceIdState) return;
  const std::string stateName = CoreRecordStateName(record);
  if (isAppStartServerRefreshInProgress()) {
    QRLNLog("Skipped injecting call to GETQZDEVICEID for, " + stateName +
            ". Waiting for AppStart process to finish.");
    return;
  }
  if (isGetQZDeviceIdInQ()) {
    QRLNLog("Skipped injecting call to GETQZDEVICEID for, " + stateName + ". Already in queue.");
    return;
  }
  QRLNLog("Injecting call to GETQZDEVICEID in response to request " + host::describeKey(record, "requestId") +
          " for, " + stateName + ".");
  const int id = RequestQZDeviceId(getMACAddress(true));
  // Priority and sort belong together: the new request gets "2" and the sort then lifts it above
  // records with a lower priority or none.
  setRequestPriority(2, id);
  prioritySortRequestQueue();
}
