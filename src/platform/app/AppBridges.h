#pragma once
// What the application delegate hands to the game-side bridges: telemetry events, the
// path of an incoming link for the URL router, and the push token for the store bridge.
// One place, so that the delegate does not depend on how the bridges are reached.
#include <string>
#include <vector>

namespace appbridges {

// The analytics bridge's event without parameters (sent only while the store is configured).
void logTelemetryEvent(int eventId);
// The URL router of the store bridge: the path of an incoming link ("/store/").
void routeUrlPath(const std::string& path);
// The store bridge registers the stored remote-notification token with the online layer.
void registerPushToken();

// What reached the bridges, newest last (diagnostics and tests).
struct Record {
  std::string kind;  // "telemetry", "route", "pushToken"
  std::string value;
};
const std::vector<Record>& records();
void clearRecords();

}  // namespace appbridges
