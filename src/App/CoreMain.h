#pragma once
// Start-up of the online core and the process-wide values its parts share.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class CoreController;
class CoreUserInfo;

// Ensures the core runs: the first call creates it, the next starts its scheduler timer.
void CheckMTXController();
// The controller, or null before the first CheckMTXController.
CoreController* GetCoreController();
// False once CheckMTXController found no "#.#.#" CFBundleVersion in the bundle's
// Info.plist: it logged one error line and the layer stays unstarted (start-up stops).
bool IsBundleIdentityUsable();

bool IsDebugEnabled();
bool GetMTXMinimizeMod();
// The server environment ("live" when the bundle names none; "-custom" cut off).
const std::string& GetServerEnvironment();
bool IsCustomServerEnvironment();
int GetCacheTime();
bool HasPaidItems();
void SetHasPaidItems(bool value);

// The shared request parameters that a service function fills just before it queues a
// state and that the request builder empties.
nlohmann::json& GetRequestParams();
void SaveRequestParams();
void RestoreRequestParams();

// Request-filter values read by the scheduler.
int GetRequestFilterConfiguration();
// -1 unset, 0 the game calls the catalogue states, 1 the store screens do.
void SetRequestFilterConfiguration(int value);
const std::vector<std::string>& GetCatalogueStateList();

// Shared values of the item downloads.
int GetCurrentItemSellId();
void SetCurrentItemSellId(int sellId);
// Bytes of a broken item download kept for its resumption; nullopt when none.
std::optional<std::string>& DownloadResumeBuffer();
int& DownloadResumeSellId();
size_t& DownloadReceivedBytes();

// Director and user-id failure windows.
void SetDirectorLookupFailed(bool failed);
bool IsDirectorLookupFailed();
void SetLastDirectorRequestTime(int64_t wallMs);
int64_t GetLastDirectorRequestTime();
void SetLastUidRequestTime(int64_t wallMs);
int64_t GetLastUidRequestTime();
void SetLastDeviceIdRequestTime(int64_t wallMs);
int64_t GetLastDeviceIdRequestTime();
void SetUserIdLookupFailed(bool failed);
// A device-id request got no usable answer; its build time (kept by such a failure)
// starts a 60 s window in which device ids are not asked for.
void SetDeviceIdLookupFailed(bool failed);
bool IsDeviceIdLookupFailureRecent();
bool IsUserIdLookupFailed();
int64_t GetUserIdLookupFailedTime();

// Configuration checks of the bundle: fatal in debug builds (the developer must fix the
// bundle), logged and refused in other builds. Tests may choose.
bool ConfigurationChecksAreFatal();
void SetConfigurationChecksFatal(bool fatal);
// Stops the program with the line when checks are fatal; otherwise logs it. Answers ok.
bool ConfigurationCheck(bool ok, const std::string& line);

// Bytes free where the online layer keeps its files; 0 when it cannot be told.
uint64_t GetFreeDiskSpace();

// The SDK version the core reports.
inline constexpr const char* kQRLNSdkVersion = "4.6.2";

// Drops the whole core (controller, user record, tables, workflows) so that the next
// CheckMTXController starts from nothing. For tests, which start the core many times.
void ResetOnlineCoreForTesting();
