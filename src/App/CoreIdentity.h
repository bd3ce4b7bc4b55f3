#pragma once
// Device and user identities: the server-issued device id, the user-id gate, the
// device-id validation, and a few process-wide values.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/ServerSwitches.h"

std::string GetDeviceModel();
// Starts the start-up refresh workflow; returns its request id.
int StartAppStart();
std::optional<std::string> LoadCachedQZDeviceId();
// The server-issued device id, "0" when none.
std::string GetQZDeviceId();
// Queues a device-id request (state 82) with the hashed hardware address; returns its id.
int RequestQZDeviceId(const std::optional<std::string>& macHash);
// The user-id gate: queues a user-id request under requestId that will queue state once
// answered. The caller's shared request parameters survive it.
int GetUID(int requestId, int state);

// The start-up refresh's calls: each queues its state and returns the request id.
int GetDirectionByBundle();
int GetDefensiveSwitches();
// Queues the anonymous user-id request (state 4); the reply queues returnState when it
// is not 0.
int GetAnonQZMobileUId(bool updatePriority, int returnState);
int GetLatestUid();
// No user id is known and no user-id request is queued.
bool IsUidMissingAndNotRequested();
bool IsUidPending();
std::string GetMACAddress(bool hash);
bool IsIdentityServiceInitialised();
bool IsIdentityServiceLoggedIn();

// Queues the device-id validation (state 81); returns its request id.
int ValidateDeviceId(const std::optional<std::string>& legacyId, const std::optional<std::string>& macHash,
                     const std::optional<std::string>& deviceId);

int GetDownloadKind(int requestId);
void SetDownloadKind(int requestId, int kind);
void ClearDownloadKind(int requestId);
void ResetDownloadKinds();
std::optional<std::string> GetCachedAnonymousUid();
void SetCachedAnonymousUid(const nlohmann::json& value);
int GetAutoLoginRequestId();
void SetAutoLoginRequestId(int requestId);
bool IsAutoLoginRunning();
int IsLoginInProgress();
void ResetLoginInProgressCount();
// Once per sign-in: the friend count is tracked for the first friend-id list only.
bool IsFriendCountLogged();
void SetFriendCountLogged(bool logged);
bool IsDeviceIdKeychainEnabled();

// The user-id reply's side of the gate: queues the state that waited under requestId
// with the parameters its caller had filled.
void QueueStateWaitingForUserId(int requestId, int state);
