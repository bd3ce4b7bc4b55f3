/*
 * Delivers the results of online requests to whoever waits for them, and writes a debug log with
 * sensitive values masked. DispatchEvent offers an event to the chained request manager first; if
 * nothing waits there, PostEvent passes it on to SendEventToListener, which calls the listener
 * mapped to the request, or listener 0 without a mapping. The delayed and ignoring functions add a
 * chained request to the manager instead of calling a listener themselves. Listeners and mappings
 * share one registry, and the server's error message for a request lasts until a delivery for that
 * request is over.
 */
#include "App/CoreEvents.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "App/ChainedRequests/CRDelayedCompleteEvent.h"
#include "App/ChainedRequests/CRDelayedGameEvent.h"
#include "App/ChainedRequests/CRIgnoreResponse.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEventNames.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/DirectSocialRequests.h"
#include "App/HandleLaunchURL.h"
#include "App/MTX_Module.h"
#include "host/foundation/Log.h"
#include "online/social/Social_Info.h"

namespace {

// The first map goes from listener id to callback, the second from request id to listener id. A
// mapping may name a listener that is not registered; delivery then calls nobody.
struct CoreListeners {
  std::map<int, CoreEventListener> listeners;
  std::map<int, int> requestToListener;
};

// Built on first use, so registration works even while other static objects are still being set
// up.
CoreListeners& coreListeners() {
  static CoreListeners l;
  return l;
}

std::string ScrubLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ScrubIsKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

const char* const kScrubMask = "***";

// name=value pairs of queries and form bodies.
std::string ScrubPairs(const std::string& text) {
  // In "a=1&udid=77&b=2" the first pair is copied as it is. At the second "=" the walk back stops
  // at "&" and yields "udid", so the result is "a=1&udid=***&b=2".
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t eq = text.find('=', i);
    if (eq == std::string::npos) break;
    // The walk back stops at i, so a name cannot reach into text that was already copied.
    size_t start = eq;
    while (start > i && ScrubIsKeyChar(text[start - 1])) --start;
    const std::string name = text.substr(start, eq - start);
    out.append(text, i, eq + 1 - i);
    i = eq + 1;
    if (!name.empty() && IsSensitiveKey(name)) {
      // A quote also ends the value, so a pair inside a JSON string keeps the closing quote that
      // ScrubJsonMembers relies on.
      size_t end = i;
      while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != '"' &&
             !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
      if (end > i) out += kScrubMask;
      i = end;
    }
  }
  out.append(text, i, std::string::npos);
  return out;
}

// "name": value members of JSON texts.
std::string ScrubJsonMembers(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t q = text.find('"', i);
    if (q == std::string::npos) break;
    // A backslash skips two characters, so an escaped quote does not close the string. The skip
    // can land past the end, which the test below treats as unterminated.
    size_t close = q + 1;
    while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
    if (close >= text.size()) break;
    const std::string name = text.substr(q + 1, close - q - 1);
    out.append(text, i, close + 1 - i);
    i = close + 1;
    size_t colon = i;
    while (colon < text.size() && std::isspace(static_cast<unsigned char>(text[colon]))) ++colon;
    // A string without a colon after it is a value or an array element, not a name. The scan goes
    // on right behind it.
    if (colon >= text.size() || text[colon] != ':' || !IsSensitiveKey(name)) continue;
    size_t v = colon + 1;
    while (v < text.size() && std::isspace(static_cast<unsigned char>(text[v]))) ++v;
    out.append(text, i, v - i);
    size_t end = v;
    if (end < text.size() && text[end] == '"') {
      ++end;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      // A value without a closing quote is masked to the end of the text, so a cut-off JSON text
      // does not show its tail.
      end = end < text.size() ? end + 1 : text.size();
      out += std::string("\"") + kScrubMask + "\"";
    } else if (end < text.size() && (text[end] == '{' || text[end] == '[')) {
      // Nested values are kept whole: their members are scrubbed on their own.
      continue;
    } else {
      // Numbers, true, false and null have no quotes and end at a comma, a closing bracket or
      // white space; the mask replaces them without quotes.
      while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' &&
             !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
      out += kScrubMask;
    }
    i = end;
  }
  out.append(text, i, std::string::npos);
  return out;
}

// Header lines "Name: value" and the request log's "KEY: name :: VALUE: value".
std::string ScrubHeaderLines(const std::string& text) {
  std::string out;
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    const size_t keyTag = line.find("KEY: ");
    const size_t valueTag = line.find(" :: VALUE: ");
    if (keyTag != std::string::npos && valueTag != std::string::npos && valueTag > keyTag) {
      // 5 and 11 are the lengths of the two tags. "KEY: udid :: VALUE: 77" has its value tag at 9,
      // so the name is the 4 characters from 5, and the first 20 characters are kept before the
      // mask.
      if (IsSensitiveKey(line.substr(keyTag + 5, valueTag - keyTag - 5)))
        line = line.substr(0, valueTag + 11) + kScrubMask;
    } else {
      const size_t colon = line.find(':');
      // Lines with a quote are left to the JSON pass. Otherwise the text before the first colon
      // must be a plain key, and the whole rest of the line is masked: "udid:77" becomes "udid:
      // ***".
      if (colon != std::string::npos && colon > 0 && line.find('"') == std::string::npos) {
        size_t b = 0;
        while (b < colon && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
        const std::string name = line.substr(b, colon - b);
        bool plainName = !name.empty();
        for (char c : name) plainName = plainName && ScrubIsKeyChar(c);
        if (plainName && IsSensitiveKey(name)) line = line.substr(0, colon + 1) + " " + kScrubMask;
      }
    }
    out += line;
    // The line break goes back only where the text had one, so the number of lines stays the same.
    if (lineEnd < text.size()) out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

// E-mail addresses anywhere in the text, "@" written plain or as "%40".
std::string ScrubEmailAddresses(const std::string& text) {
  // strchr also finds the terminating zero of its list, so a zero character has to be ruled out
  // first.
  auto local = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("._%+-", c)); };
  auto domain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; };
  std::string out;
  // End of the source text already written or masked. The walk back to the start of an address
  // stops here, so two neighbouring matches cannot overlap.
  size_t copied = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t atLength = text[i] == '@' ? 1 : text.compare(i, 3, "%40") == 0 ? 3 : 0;
    if (atLength == 0) continue;
    size_t begin = i;
    while (begin > copied && local(text[begin - 1])) --begin;
    size_t end = i + atLength;
    while (end < text.size() && domain(text[end])) ++end;
    const std::string host = text.substr(i + atLength, end - i - atLength);
    // Something must stand before the sign and the host needs a dot, so "a@b" stays as it is.
    if (begin == i || host.find('.') == std::string::npos) continue;
    out.append(text, copied, begin - copied);
    out += kScrubMask;
    copied = end;
    // The loop adds one, so the scan continues exactly at end.
    i = end - 1;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace

// Compares names in lower case without separators, so "Device-Id" and "device_id" both become
// "deviceid". Password and session key match anywhere in the name, the listed words only as the
// whole name. A new list entry must be lower case without separators, or it can never match.
bool IsSensitiveKey(const std::string& rawName) {
  std::string name = ScrubLower(rawName);
  std::string compact;
  for (char c : name)
    if (c != '_' && c != '-' && c != '.') compact += c;
  if (compact.find("password") != std::string::npos) return true;
  if (compact.find("sessionkey") != std::string::npos) return true;
  // Secrets, and the values that identify the device or its installation.
  static const char* const kSensitive[] = {"authtoken",  "encryptedtoken", "udidhash",   "tkauthparams",
                                           "accesstoken", "authparams",    "qzdeviceid", "deviceid",
                                           "machash",    "macaddress",     "vendorid",   "udid"};
  for (const char* s : kSensitive)
    if (compact == s) return true;
  return false;
}

// Each pass works on the result of the one before. The mask contains no key characters and no "@",
// so it forms no new name or address for a later pass.
std::string ScrubSensitiveText(const std::string& text) {
  return ScrubEmailAddresses(ScrubHeaderLines(ScrubJsonMembers(ScrubPairs(text))));
}

void QRLNLog(const std::string& text) {
  // Checked first, so the scrubbing passes cost nothing while debugging is off.
  if (!IsDebugEnabled()) return;
  host::logMessage(host::LogLevel::Info, "QRLN::" + ScrubSensitiveText(text));
}

void DebugLog(const std::string& text) { QRLNLog(text); }

std::string GetEventName(int event) {
  if (const char* name = CoreEventNameOrNull(event)) return name;
  return "UNKNOWN EVENT ID, " + std::to_string(event);
}

std::string GetStateName(int state, int moduleId, int moduleState) {
  // State 72 means that a module is in charge, so the name comes from that module's own state.
  // Other ids are looked up in the table, and one without a name ends in the unknown text.
  if (state == 72) {
    if (moduleId < 0 || moduleState < 0) return "UNDEFINED MODULE";
    if (MTX_Module* module = GetRegisteredModule(moduleId)) return module->getStateName(moduleState);
    return "UNKNOWN MODULE ID, " + std::to_string(moduleId);
  }
  if (state >= 0 && state <= 82)
    if (const char* name = CoreStateNameOrNull(state)) return name;
  return "UNKNOWN STATE ID, " + std::to_string(state);
}

// A waiting chained request consumes the event, and this function then calls no listener. With
// onlyChained set, an event nobody waits for is dropped.
void DispatchEvent(int event, int requestId, const CoreEventData& data, bool onlyChained) {
  if (ChainedRequestManager::hasInstance() &&
      ChainedRequestManager::getInstance().isChainedRequestWaitingforResponseFromRequestId(requestId,
                                                                                           event)) {
    ChainedRequestManager::getInstance().handleResponseFromRequestId(requestId, event, data);
    return;
  }
  if (!onlyChained) PostEvent(event, requestId, data);
}

void PostEvent(int event, int requestId, const CoreEventData& data) {
  SendEventToListener(event, requestId, data);
  // The Facebook login ends with one of these: its request is no longer in flight.
  if (event == Event_FBLoginDone || event == Event_FBLoginError || event == Event_LoginCancelled) {
    CoreController* controller = GetCoreController();
    Social_Info* social = GetSocialInfo();
    // The id is asked for after the listener has run and comes from the social record, so it need
    // not equal requestId.
    if (controller && social) controller->networkRequests.erase(std::to_string(social->fbLoginRequestId()));
  }
}

namespace {
// Begin events announce a request that is still running, so SendEventToListener keeps the mapping
// for the events that follow.
bool EventsIsBeginEvent(int event) {
  return event == 3 || event == 6 || event == 11 || event == 15 || event == 19;
}
}  // namespace

void PostDelayedGameEvent(int event, int requestId, const CoreEventData& data) {
  auto delayed = std::make_shared<CRDelayedGameEvent>(data);
  // The event is given as both the success and the error event, since this workflow has just one
  // outcome.
  delayed->initOriginalRequestId(requestId, event, event);
  delayed->removeRequestIdOnFinish(false);
  ChainedRequestManager::getInstance().addChainedRequest(delayed);
}

CoreEventData MakeErrorDictionary(const char* type, const char* field, const char* code, const char* reason,
                                  const char* severity) {
  // Building a std::string from a null pointer is undefined, so null becomes "" and all five keys
  // are present.
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  return CoreEventData{{"errorType", text(type)},
                       {"errorField", text(field)},
                       {"errorCode", text(code)},
                       {"errorReason", text(reason)},
                       {"errorSeverity", text(severity)}};
}

// The returned id lets the caller recognise the event when it arrives. Without a controller the id
// is -1 and the event is still queued. For code 7 the dictionary holds "7" as errorCode and "" in
// the other fields.
int PostDelayedErrorEvent(int event, int errorCode) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  const int requestId = controller ? controller->getNextRequestId() : -1;
  const std::string code = std::to_string(errorCode);
  // The id was taken here and nobody else holds it: it is freed once delivered.
  PostDelayedEvent(event, requestId, MakeErrorDictionary(nullptr, nullptr, code.c_str(), nullptr, nullptr),
                   true);
  return requestId;
}

// Adds a workflow that waits for either event, so DispatchEvent hands the answer to it instead of
// a listener. The request id is not freed on finish.
void IgnoreResponse(int requestId, int successEvent, int errorEvent) {
  auto ignore = std::make_shared<CRIgnoreResponse>(requestId);
  ignore->removeRequestIdOnFinish(false);
  ignore->initOriginalRequestId(requestId, successEvent, errorEvent);
  ChainedRequestManager::getInstance().addChainedRequest(ignore);
}

ErrorMessageLog& ErrorMessageLog::getInstance() {
  static ErrorMessageLog log;
  return log;
}

// One message is kept per request, and a later one replaces it. A missing message is only logged
// and leaves a stored one in place.
void ErrorMessageLog::logMessage(const std::optional<std::string>& message, int requestId) {
  if (!message) {
    QRLNLog("Attempt to log nil error message!");
    return;
  }
  mRequestIdMessageMap[std::to_string(requestId)] = *message;
}

// A listener must ask during its callback, because the Send functions remove the message as soon
// as the callbacks return.
std::optional<std::string> ErrorMessageLog::getMessage(int requestId) const {
  auto it = mRequestIdMessageMap.find(std::to_string(requestId));
  if (it == mRequestIdMessageMap.end()) return std::nullopt;
  return it->second;
}

void ErrorMessageLog::removeMessage(int requestId) { mRequestIdMessageMap.erase(std::to_string(requestId)); }

// Queues the event as a chained request. Pass freeRequestId only when nothing else still needs the
// id; otherwise it stays among the ids in flight.
void PostDelayedEvent(int event, int requestId, const CoreEventData& data, bool freeRequestId) {
  auto delayed = std::make_shared<CRDelayedCompleteEvent>(data);
  delayed->initOriginalRequestId(requestId, event, event);
  delayed->removeRequestIdOnFinish(freeRequestId);
  ChainedRequestManager::getInstance().addChainedRequest(delayed);
}

void SendEventToListener(int event, int requestId, const CoreEventData& data) {
  CoreListeners& l = coreListeners();
  int listenerId = 0;
  auto mapped = l.requestToListener.find(requestId);
  if (mapped != l.requestToListener.end()) {
    listenerId = mapped->second;
    // Erased before the callback runs, so a callback that maps the same id again keeps its new
    // mapping. The listener id is read first because erasing invalidates the iterator.
    if (!EventsIsBeginEvent(event)) l.requestToListener.erase(mapped);
  }
  auto it = l.listeners.find(listenerId);
  if (it != l.listeners.end()) {
    // A copy, because the callback may unregister or replace itself, which would destroy the
    // function while it runs.
    CoreEventListener listener = it->second;
    listener(event, requestId, data);
  }
  ErrorMessageLog::getInstance().removeMessage(requestId);
}

// Goes straight to listener 0 and neither reads nor removes a mapping of the request.
void SendEventToGameListener(int event, int requestId, const CoreEventData& data) {
  CoreListeners& l = coreListeners();
  auto it = l.listeners.find(0);
  if (it != l.listeners.end()) {
    CoreEventListener listener = it->second;
    listener(event, requestId, data);
  }
  ErrorMessageLog::getInstance().removeMessage(requestId);
}

void SendEventToAllListeners(int event, int requestId, const CoreEventData& data) {
  // A copy: a callback may register or unregister listeners.
  auto listeners = coreListeners().listeners;
  // Works through the copy, so a listener removed by an earlier callback is still called this
  // time, and one added meanwhile is not.
  for (auto& entry : listeners) entry.second(event, requestId, data);
  ErrorMessageLog::getInstance().removeMessage(requestId);
}

// Mappings to this listener stay. Their events reach nobody, as only unmapped requests fall back
// to listener 0.
void UnregisterEventListener(int listenerId) { coreListeners().listeners.erase(listenerId); }

bool RegisterGameListener(CoreEventListener listener) {
  RegisterEventListener(std::move(listener), 0);
  return true;
}

bool IsRequestMapped(int requestId) { return coreListeners().requestToListener.count(requestId) > 0; }

// Once the mapping is gone, an event delivered for this id through SendEventToListener goes to
// listener 0.
void CancelListenerRequest(int requestId) {
  CancelRequestById(requestId);
  coreListeners().requestToListener.erase(requestId);
}

// Registering under an id already in use replaces the earlier callback.
void RegisterEventListener(CoreEventListener listener, int listenerId) {
  coreListeners().listeners[listenerId] = std::move(listener);
}

// Must be called before the first event of the request is delivered, or that event goes to
// listener 0. A second call for the same request replaces the listener.
void MapRequestToListener(int requestId, int listenerId) {
  coreListeners().requestToListener[requestId] = listenerId;
}

// Clears listeners, mappings and stored messages, but not the workflows queued in the chained
// request manager.
void ResetEventListenersForTesting() {
  coreListeners() = CoreListeners();
  ErrorMessageLog::getInstance().clear();
}

void FreeRequestId(int requestId) {
  CoreController* controller = GetCoreController();
  if (!controller) return;
  const std::string key = std::to_string(requestId);
  // erase returns how many entries it removed. Zero means the id was never in flight or is already
  // freed, which is logged and otherwise harmless here.
  if (controller->networkRequests.erase(key) == 0)
    QRLNLog("Attempt to remove non-existent requestId " + key + " from controller!");
}

// Tries the sell id first: 12 gives the scheme "qz12". The product id is tried only if that launch
// fails, and both attempts carry the same query.
bool LaunchOtherGame(int sellId, int productId, const std::string& sourceUI) {
  CheckMTXController();
  const std::string query = GameLaunchQuery(sourceUI);
  if (HandleLaunchURL("qz" + std::to_string(sellId) + "://?" + query)) return true;
  return HandleLaunchURL("qz" + std::to_string(productId) + "://?" + query);
}
