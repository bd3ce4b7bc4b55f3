#pragma once
// The scheduler's side of the controller: sending the head of the request queue, routing
// replies and failed exchanges to their handlers, and cancelling requests.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Whether the request may be sent under the store's request-filter configuration.
bool IsStateAllowed(int requestId, int state);
// True when the record may leave the queue (sent, answered locally or dropped).
bool SendQueuedRequest(const nlohmann::json& record);
// Routes one reply record; always true.
bool ProcessResponse(const nlohmann::json& reply);
void HandleNetworkError(int state, int requestId, int moduleId, int moduleState, int returnState);
void HandleDownloadItemResponse(const std::optional<std::string>& bytes, int requestId,
                                const std::optional<std::string>& itemIdentifier);
// The per-state reply handler.
void NetworkHandler_CallBack(int state, const std::string& reply, int requestId, int moduleId, int moduleState,
                             const std::optional<std::string>& itemIdentifier, int returnState);
void CancelRequestById(int requestId);
void CancelAllRequests();

// Process-wide values read by the scheduler.
void SetAppInBackground(bool value);
bool IsAppInBackground();
void SetForcedEventPost(bool value);
bool IsForcedEventPost();
void SetFacebookLoginPending(bool value);
bool IsFacebookLoginPending();
int GetLastStateSent();
void SetLastStateSent(int state);
int64_t GetLastEventsPostTime();
void SetLastEventsPostTime(int64_t wallMs);
// A director request the controller put in front of a caller's request under the
// caller's id: its own events are not the caller's.
void MarkInjectedDirectorRequest(int requestId);
bool IsInjectedDirectorRequest(int requestId);
// Set when a director request is cancelled, cleared when the next one is sent: the
// requests queued behind the cancelled one still lack the hardware id it was to bring.
void SetDirectorLookupCancelled(bool value);
bool IsDirectorLookupCancelled();
// Resets the values above.
void ResetSchedulerValues();

// Whether the state is one of the identity requests that pause the queue.
bool IsQueuePausingState(int state);
