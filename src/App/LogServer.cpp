/*
 * Turns tracking calls into records and holds them in the user record until they are spilled or
 * flushed. LogServer makes sure a session exists, applies the switches, builds the record with the
 * next step and passes it to StoreTrackingEvent, which counts it by type and files it. Counters,
 * held records and the list of counted types have to agree, since eviction rebuilds a record's key
 * from them. Session id, steps and the call log live in one process-wide recorder.
 */
#include "App/LogServer.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/ServiceFunctions.h"
#include "StoreUI/AdTracking.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"

namespace {

constexpr size_t kLoggedCallsKept = 256;
constexpr int kOverflowEventType = 70000;

// The order of countedTypes matters: new types go to the end, and eviction searches from there.
// The calls list keeps raw arguments even of events that are then refused.
struct TrackingRecorder {
  std::optional<std::string> sessionId;
  int stepCounter = 0;
  std::vector<std::string> countedTypes;
  int lastEventType = 0;
  bool firstEvent = true;
  std::vector<LoggedServerEvent> calls;
};

TrackingRecorder& recorder() {
  static TrackingRecorder r;
  return r;
}

std::string RecorderValueText(const nlohmann::json& value) {
  return value.is_null() ? std::string() : host::describe(value);
}

int RecorderCounter(const CoreUserInfo& info, const std::string& type) {
  auto it = info.m_EventsCounter.find(type);
  return it == info.m_EventsCounter.end() ? 0 : host::intValue(*it);
}

std::string RecorderKey(const std::string& type, int count) {
  return type + "-" + std::to_string(count) + "-" + recorder().sessionId.value_or("");
}

nlohmann::json RecorderRecord(int type, int keyType1, const std::string& value1, int keyType2,
                              const std::string& value2, int64_t wallMs) {
  // Building the record uses up a step, even if StoreTrackingEvent then drops the event.
  return {{"eventType", std::to_string(type)},
          {"step", std::to_string(++recorder().stepCounter)},
          {"session", recorder().sessionId.value_or("")},
          {"eventKeyType01", std::to_string(keyType1)},
          {"eventValue01", value1},
          {"eventKeyType02", std::to_string(keyType2)},
          {"eventValue02", value2},
          {"timestamp", FormatTrackingTimestamp(wallMs)}};
}

// Counts one event lost to a full store in the overflow record 70000.
void RecorderBumpOverflow(CoreUserInfo& info) {
  const std::string type = std::to_string(kOverflowEventType);
  const int count = RecorderCounter(info, type);
  // The first loss creates the record "70000-1-session" with value "1"; further losses raise that
  // value in place, so a second one makes it "2" and takes no extra slot.
  if (count == 0) {
    nlohmann::json record = {{"eventType", type},
                             {"step", std::to_string(++recorder().stepCounter)},
                             {"session", recorder().sessionId.value_or("")},
                             {"eventKeyType01", "5"},
                             {"eventValue01", "1"},
                             {"eventKeyType02", ""},
                             {"eventValue02", ""},
                             {"timestamp", FormatTrackingTimestamp(std::nullopt)}};
    info.m_EventsCounter[type] = "1";
    info.m_TrackingData[RecorderKey(type, 1)] = std::move(record);
    return;
  }
  auto it = info.m_TrackingData.find(RecorderKey(type, count));
  if (it == info.m_TrackingData.end() || !it->is_object()) return;
  (*it)["eventValue01"] = std::to_string(host::textToLongLong(RecorderValueText((*it)["eventValue01"])) + 1);
  (*it)["timestamp"] = FormatTrackingTimestamp(std::nullopt);
}

// Hands every held record to the event database.
void RecorderSpill(CoreUserInfo& info) {
  // Counters and records are emptied together, so numbering starts again at 1 and no counter
  // points to a key that is gone.
  std::vector<nlohmann::json> held;
  for (const auto& entry : info.m_TrackingData.items()) held.push_back(entry.value());
  if (CoreController* controller = GetCoreController()) controller->InsertEvents(held);
  info.m_TrackingData = nlohmann::json::object();
  info.m_EventsCounter = nlohmann::json::object();
}

double RecorderCapacity() {
  CoreController* controller = GetCoreController();
  return controller && controller->dMaxEventsCache > 0 ? controller->dMaxEventsCache : 100;
}

}  // namespace

// The call log and the ad-tracking starts come before the checks, so they also cover calls that
// end up unrecorded. Without a controller or user record the answer is false.
bool LogServer(int type, int keyType1, const nlohmann::json& value1, int keyType2,
               const nlohmann::json& value2, int64_t wallMs) {
  auto& calls = recorder().calls;
  if (calls.size() >= kLoggedCallsKept) calls.erase(calls.begin());
  calls.push_back({type, keyType1, value1, keyType2, value2, wallMs});

  QRLNLog("Logging Server: " + std::to_string(type));
  CheckMTXController();
  CoreController* controller = GetCoreController();
  CoreUserInfo* info = GetCoreUserInfo();
  if (type == 10000 || type == 10003) AdTracking::sharedInstance().trackAppStart(102, "Launch");
  if (type == 10001) AdTracking::sharedInstance().trackAppStart(102, "NotificationLaunch");
  if (type == 10002) AdTracking::sharedInstance().trackAppStart(101, "Launch");
  if (!controller || !info) return false;
  if (info->m_bUserLoggingDisabled) return true;

  // The id goes into both the record and its key, and starting the first session also seeds
  // countedTypes, which the next step copies into empty counters.
  if (!recorder().sessionId) StartTrackingSession();
  if (!info->m_EventsCounter.is_object() || info->m_EventsCounter.empty()) {
    info->m_EventsCounter = nlohmann::json::object();
    for (const auto& t : recorder().countedTypes) info->m_EventsCounter[t] = "0";
  }
  if (controller->dEventsSendStartTime == 0) controller->dEventsSendStartTime = 60;
  if (controller->dTimeIntervalForEventsSending == 0) controller->dTimeIntervalForEventsSending = 600;
  if (controller->dMaxEventsCache == 0) controller->dMaxEventsCache = 100;
  // Runs before the event-type test, so a switched-off first event still queues states 10 and 79.
  if (recorder().firstEvent) {
    controller->addState(10, controller->getNextRequestId());
    controller->addState(79, controller->getNextRequestId());
    recorder().firstEvent = false;
  }
  if (!IsTrackingEventEnabled(type)) return false;

  const bool noUserId = !info->m_QZUID || info->m_QZUID->empty();
  const int64_t failed = GetUserIdLookupFailedTime();
  // Asks for a missing user id unless a request is already queued, there is no network, or the
  // last lookup failed under 60 s ago: a failure 20 s back blocks it, one 90 s back does not. The
  // event is recorded without waiting for the answer.
  if (noUserId && !controller->isUIDReqInQ() && GetNetworkType() != "N" &&
      (failed == 0 || !host::withinLastSeconds(failed, 60.0))) {
    if (IsIdentityServiceInitialised() && !IsIdentityServiceLoggedIn())
      GetAnonQZMobileUId(false, 0);
    else
      controller->addState(3, controller->getNextRequestId());
  }
  if (!info->m_TrackingData.is_object()) info->m_TrackingData = nlohmann::json::object();

  std::string text1 = RecorderValueText(value1);
  // These two types report the previous event in place of the caller's first key and value.
  // Neither they nor the three types excluded below become the last event themselves.
  if (type == 20000 || type == 20001) {
    keyType1 = 15;
    text1 = std::to_string(recorder().lastEventType);
  } else if (type != 20002 && type != 30043 && type != 30044) {
    recorder().lastEventType = type;
  }
  if (type >= 10000 && type <= 10004) controller->mSessionStartedTime = wallMs;
  if (type >= 20000 && type <= 20003) {
    // The start time is cleared before the nested call, so a second end event adds no other 10005.
    // A start 95,400 ms ago gives 95 seconds; the absolute value avoids a negative length when the
    // clock was set back. The nested event takes its step before the outer one.
    if (controller->mSessionStartedTime != 0) {
      const int64_t seconds = std::llabs((host::nowWallMs() - controller->mSessionStartedTime) / 1000);
      QRLNLog("Session Time: " + std::to_string(seconds));
      controller->mSessionStartedTime = 0;
      LogServer(10005, 7, std::to_string(seconds), 0, nullptr, host::nowWallMs());
    }
    controller->mSessionStartedTime = 0;
  }

  nlohmann::json record = RecorderRecord(type, keyType1, text1, keyType2, RecorderValueText(value2), wallMs);
  // At a capacity of 100, an event arriving with 100 records held spills them and starts a new
  // store. Types 20000 and 20001 skip this and are left to the eviction in StoreTrackingEvent.
  if (static_cast<double>(info->m_TrackingData.size()) >= RecorderCapacity() && type != 20000 &&
      type != 20001)
    RecorderSpill(*info);
  StoreTrackingEvent(type, record);
  if (type >= 10000 && type <= 19999) FlushTrackingEvents();
  return true;
}

void StoreTrackingEvent(int type, const nlohmann::json& record) {
  CoreUserInfo* info = GetCoreUserInfo();
  if (!info) return;
  auto& types = recorder().countedTypes;
  const std::string key = std::to_string(type);
  // A type must be listed before its record is stored, because eviction finds records only by
  // walking this list.
  if (std::find(types.begin(), types.end(), key) == types.end()) {
    types.push_back(key);
    info->m_EventsCounter[key] = "0";
  }
  auto store = [&] {
    // A second event of type 30000 turns its count from "1" to "2" and is held under
    // "30000-2-session".
    const int n = RecorderCounter(*info, key) + 1;
    info->m_EventsCounter[key] = std::to_string(n);
    info->m_TrackingData[RecorderKey(key, n)] = record;
  };
  if (static_cast<double>(info->m_TrackingData.size()) < RecorderCapacity()) {
    store();
    return;
  }
  // Full: only the session ends get here. The newest record of the last counted type
  // that holds any makes room for it.
  for (auto it = types.rbegin(); it != types.rend(); ++it) {
    const int count = RecorderCounter(*info, *it);
    if (count >= 1) {
      info->m_TrackingData.erase(RecorderKey(*it, count));
      info->m_EventsCounter[*it] = std::to_string(count - 1);
      RecorderBumpOverflow(*info);
      store();
      return;
    }
    // Nothing is held from the list's end down to this type: the event itself is dropped and only
    // counted as overflow. Types listed earlier are not searched.
    if (*it == key) {
      RecorderBumpOverflow(*info);
      return;
    }
  }
}

// The list of counted types is seeded again only when there was no id to replace. The step counter
// is left alone, so a caller that wants steps from 1 resets it, as OnAppResume does.
std::string StartTrackingSession() {
  TrackingRecorder& r = recorder();
  if (r.sessionId)
    r.sessionId.reset();
  else
    InitTrackingEventTypes();
  std::string id = FormatTrackingTimestamp(std::nullopt);
  id.erase(std::remove(id.begin(), id.end(), '_'), id.end());
  // The time takes 14 digits and leaves 10: the user id "123456789012" contributes "3456789012".
  const size_t room = 24 - id.size();
  auto lastChars = [&](const std::string& text) {
    return text.size() > room ? text.substr(text.size() - room) : text;
  };
  CoreUserInfo* info = GetCoreUserInfo();
  if (info && info->m_QZUID && !info->m_QZUID->empty()) {
    id += lastChars(*info->m_QZUID);
  } else {
    const std::string deviceId = GetQZDeviceId();
    const std::string tail = deviceId.size() > 8 ? deviceId.substr(deviceId.size() - 8) : deviceId;
    // Eight hex digits reach at most 4294967295, which just fits the 10 places; "0000ffff" gives
    // 65535 and leaves five for random digits. Checked first because std::stoull throws on text
    // with no leading number.
    const bool hex = !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (hex) id += lastChars(std::to_string(std::stoull(tail, nullptr, 16)));
  }
  static std::mt19937 digits{std::random_device{}()};
  std::uniform_int_distribution<int> digit(0, 9);
  while (id.size() < 24) id.push_back(static_cast<char>('0' + digit(digits)));
  r.sessionId = id;
  return id;
}

const std::optional<std::string>& GetTrackingSessionId() { return recorder().sessionId; }

// The step counter, last event type and call log stay. With the id gone, the next
// StartTrackingSession seeds the types again.
void ReleaseTrackingSession() {
  recorder().sessionId.reset();
  recorder().countedTypes.clear();
}

void InitTrackingEventTypes() {
  // With "70000" first, eviction, which searches from the end, reaches the overflow record last.
  recorder().countedTypes = {"70000", "30004", "10000", "10001", "10002", "10003", "30000",
                             "30001", "50001", "50002", "50003", "60001", "60002"};
}

const std::vector<std::string>& GetCountedTrackingEventTypes() { return recorder().countedTypes; }

int GetTrackingStepCounter() { return recorder().stepCounter; }
void SetTrackingStepCounter(int step) { recorder().stepCounter = step; }
int GetLastTrackingEventType() { return recorder().lastEventType; }

void SetUserLoggingDisabled(bool disabled) {
  CheckMTXController();
  if (CoreUserInfo* info = GetCoreUserInfo()) info->m_bUserLoggingDisabled = disabled;
}

bool IsUserLoggingDisabled() {
  CheckMTXController();
  CoreUserInfo* info = GetCoreUserInfo();
  return info && info->m_bUserLoggingDisabled;
}

bool IsTrackingEventEnabled(int type) {
  CoreUserInfo* info = GetCoreUserInfo();
  if (!info) return true;
  if (info->m_bUserLoggingDisabled || info->m_bAppLoggingDisabled) return false;
  if (!info->m_DisabledEvents.is_array()) return true;
  for (const auto& e : info->m_DisabledEvents)
    if (host::intValue(e) == type) return false;
  return true;
}

std::string GetNetworkType() {
  const std::string code = host::device::networkType();
  if (CoreController* controller = GetCoreController()) controller->networkType = code;
  return code;
}

bool CheckNetworkAvailable() { return GetNetworkType() != "N"; }

std::string FormatTrackingTimestamp(std::optional<int64_t> wallMs) {
  // The calendar year: a week-based year would stamp 2024-12-30 as 2025.
  return host::formatDate(wallMs.value_or(host::nowWallMs()), "yyyyMMdd_HHmmss", true);
}

std::string JSONDataFromObject(const nlohmann::json& object) {
  try {
    // The strict handler throws on invalid UTF-8, which the catch turns into an empty string;
    // indent -1 keeps the text on one line.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::string();
  }
}

// For example, "<0a1b 2c3d>" becomes "0a1b2c3d".
std::string StripDataDescription(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '<' && c != '>') out.push_back(c);
  return out;
}

const std::vector<LoggedServerEvent>& LoggedServerEvents() { return recorder().calls; }
void ResetLoggedServerEventsForTesting() { recorder().calls.clear(); }
// Also sets firstEvent again, so the next event that gets past the opt-out check queues states 10
// and 79 once more.
void ResetTrackingRecorderForTesting() { recorder() = TrackingRecorder(); }
