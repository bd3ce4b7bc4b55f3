#pragma once
// Online events: delivery to waiting workflows and listeners, their names, and the
// online layer's debug log.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

using CoreEventData = nlohmann::json;
using CoreEventListener = std::function<void(int event, int requestId, const CoreEventData& data)>;

inline constexpr int Event_ServerError = 37;
inline constexpr int Event_HandleInGameURL = 56;
inline constexpr int Event_ServerUnavailable = 57;

// The debug log: "QRLN::" and the text, only while debugging is enabled, with every
// sensitive value cut out.
void QRLNLog(const std::string& text);
void DebugLog(const std::string& text);
// The text with the values of sensitive keys (passwords, tokens, session keys, hashed
// device ids) replaced by "***" in query and form pairs, JSON members and header lines.
std::string ScrubSensitiveText(const std::string& text);
bool IsSensitiveKey(const std::string& name);

std::string GetEventName(int event);
std::string GetStateName(int state, int moduleId, int moduleState);

// Delivery.
void DispatchEvent(int event, int requestId, const CoreEventData& data, bool onlyChained);
void PostEvent(int event, int requestId, const CoreEventData& data);
void PostDelayedEvent(int event, int requestId, const CoreEventData& data, bool freeRequestId);
void SendEventToListener(int event, int requestId, const CoreEventData& data);
void SendEventToGameListener(int event, int requestId, const CoreEventData& data);
void RegisterEventListener(CoreEventListener listener, int listenerId);
void MapRequestToListener(int requestId, int listenerId);
void ResetEventListenersForTesting();

// Drops a request id from the ids in flight.
void FreeRequestId(int requestId);
