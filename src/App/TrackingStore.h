#pragma once
// The tracking events' way out: the in-memory events spilled into the event store, the
// posts that carry batches of them, and which rows each post carried.
#include <string>

#include "App/CoreEvents.h"

inline constexpr int kTrackingDatabaseCapacity = 10000;

// Events in one post: set when the post is due (200 on Wi-Fi and GPRS, else 100).
int GetEventBatchLimit();
void SetEventBatchLimit(int limit);
// Moves the events held by the user record into the event store.
void SpillTrackingEvents();
// The JSON body of the tracking post requestId, with the next batch of events that no
// other post carries; the rows are that post's until it ends.
std::string BuildTrackingPayload(int requestId);
// Rows not carried by a post in flight.
int GetUnsentTrackingEventCount();

// A flush asks the next post to report its outcome under this id (1, 2 or 37); the id
// is freed once that answer is delivered.
void AddTrackingFlushId(int requestId);
// The scheduler's check on every tick: when a post is due, spills the held events and
// queues the tracking and advertising posts.
void RunDueTrackingPost();
// The end of the tracking post requestId: 1 (success, its rows are deleted), 2 with the
// server's code, or 37 when the exchange failed. The post's rows are free again.
void FinishTrackingPost(int requestId, int event, const CoreEventData& data);
// The tracking post requestId was dropped before it went out (refused in the director's
// failure window, or taken off the queue with event): its rows wait for the next post, and
// the flushes that waited for it hear event and are freed.
void DropUnsentTrackingPost(int requestId, int event);
// Every post was cancelled: its rows wait for the next one, and the flushes that waited
// for it wait for the next post too.
void ReleaseTrackingPosts();

// The controller's start: the database is prepared again on its next use.
void ResetTrackingDatabaseFlag();
bool IsTrackingDatabasePrepared();
const std::string& GetTrackingDatabasePath();
void ResetTrackingStoreForTesting();
