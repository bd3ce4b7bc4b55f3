#pragma once
// Device and user identities: the server-issued device id, the user-id gate, the
// device-id validation, and a few process-wide values.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/ServerSwitches.h"

std::string GetDeviceModel();
// Starts the start-up refresh workflow; returns its request id.
// Makes the social-network session once, at the core's start: game version, platform
// name, and the Facebook agent when the game has a leaderboard code and a Facebook app id.
void InitSocialInfo();
int StartAppStart();
std::optional<std::string> LoadCachedQZDeviceId();
// The server-issued device id, "0" when none.
std::string GetQZDeviceId();
// Queues a device-id request (state 82) with the hashed hardware address; returns its id.
int RequestQZDeviceId(const std::optional<std::string>& macHash);
// The user-id gate: queues a user-id request under requestId that will queue state once
// answered (the anonymous one while the identity module is set up and nobody is signed
// in). The caller's shared request parameters survive it; the caller hears under its
// own id either way.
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
// Once per sign-in: the friend count is tracked for the first friend-id list only.
bool IsFriendCountLogged();
void SetFriendCountLogged(bool logged);
bool IsDeviceIdKeychainEnabled();

// The user-id reply's side of the gate: queues the state that waited under requestId
// with the parameters its caller had filled.
void QueueStateWaitingForUserId(int requestId, int state);
// The state of the call waiting for a user id under requestId, if one waits.
std::optional<int> GetStateWaitingForUserId(int requestId);
// The waiting call has had its answer: its parameters are dropped.
void DropStateWaitingForUserId(int requestId);
void DropAllStatesWaitingForUserId();

// Queues the encrypted-token request (state 6) for the user id; returns its id.
int GetEncryptedToken(const std::string& userId);
// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string HexString(const std::string& text);
// The value as "%@" prints it; empty text for null.
std::string HexStringFromData(const nlohmann::json& object);
// Sets the identity module up, tells the game that an automatic login starts (event
// 118) and starts it; the result (119 or 121) comes under the returned id.
int AutoLogin();
// Sign-in workflows running; never below 0.
void UpdateLoginInProgressCount(bool starting);
void ResetLoginInProgressCount();
