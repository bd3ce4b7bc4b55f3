#pragma once
// Tracking events of the online layer: the recorder that stamps each event with its
// session and step, holds it in the user record and spills full stores into the event
// database, and the small helpers tracking shares with the rest of the core.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct LoggedServerEvent {
  int type = 0;
  int keyType1 = 0;
  nlohmann::json value1;
  int keyType2 = 0;
  nlohmann::json value2;
  int64_t wallMs = 0;
};

// Records one tracking event. True when recorded or when the player opted out; false
// when the event type is switched off.
bool LogServer(int type, int keyType1, const nlohmann::json& value1, int keyType2,
               const nlohmann::json& value2, int64_t wallMs);
// The last calls of LogServer (at most 256), oldest first, whatever became of them.
const std::vector<LoggedServerEvent>& LoggedServerEvents();
void ResetLoggedServerEventsForTesting();

void SetUserLoggingDisabled(bool disabled);
bool IsUserLoggingDisabled();
bool IsTrackingEventEnabled(int type);

// Drops the current session id and makes a new one (24 characters: the UTC time's 14
// digits, the user id's or device id's digits, random digits).
std::string StartTrackingSession();
const std::optional<std::string>& GetTrackingSessionId();
// Forgets the session id and the counted event types (the layer's shut-down).
void ReleaseTrackingSession();
void InitTrackingEventTypes();
const std::vector<std::string>& GetCountedTrackingEventTypes();
// Holds the record under "type-count-session", evicting for the session ends when full.
void StoreTrackingEvent(int type, const nlohmann::json& record);
int GetTrackingStepCounter();
void SetTrackingStepCounter(int step);
int GetLastTrackingEventType();

// "W" Wi-Fi, "G" cellular, "N" none; also refreshes the controller's code.
std::string GetNetworkType();
bool CheckNetworkAvailable();
// "yyyyMMdd_HHmmss" in UTC with the calendar year; now when no time is given.
std::string FormatTrackingTimestamp(std::optional<int64_t> wallMs);
std::string JSONDataFromObject(const nlohmann::json& object);
std::string StripDataDescription(const std::string& text);

void ResetTrackingRecorderForTesting();
