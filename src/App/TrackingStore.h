#pragma once
// The tracking events' way out: the in-memory events spilled into the event store, the
// batch one post carries and the post's body.
#include <string>

// Events in one post: set when the post is due (200 on Wi-Fi and GPRS, else 100).
int GetEventBatchLimit();
void SetEventBatchLimit(int limit);
// Moves the events held by the user record into the event store.
void SpillTrackingEvents();
// The JSON body of the tracking post, with the next batch of events.
std::string BuildTrackingPayload();
// The controller's start: the database is prepared again on its next use.
void ResetTrackingDatabaseFlag();
void ResetTrackingStoreForTesting();
