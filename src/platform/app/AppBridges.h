#pragma once
// What the application delegate hands to the game-side bridges: telemetry events, the
// path of an incoming link for the URL router, and the push token for the store bridge.
// One place, so that the delegate does not depend on how the bridges are reached.
#include <string>
#include <vector>

class PhotoPicker;

namespace appbridges {

// The analytics bridge's event without parameters (sent only while the store is configured).
void logTelemetryEvent(int eventId);
// The URL router of the store bridge: the path of an incoming link ("/store/").
void routeUrlPath(const std::string& path);
// The store bridge registers the stored remote-notification token with the online layer.
void registerPushToken();

// Shows the photo picker ("photo": the one the scripted runs keep) or the application's
// music picker ("music") over the current MIDlet's screen; false (logged) when it cannot.
bool showPicker(const std::string& which);
// The photo picker of the scripted runs (made on first use).
::PhotoPicker* scriptPhotoPicker();

// What reached the bridges, newest last (diagnostics and tests).
struct Record {
  std::string kind;  // "telemetry", "route", "pushToken"
  std::string value;
};
const std::vector<Record>& records();
void clearRecords();

}  // namespace appbridges
