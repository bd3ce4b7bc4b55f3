#pragma once
// Online events: delivery to waiting workflows and listeners, their names, and the
// online layer's debug log.
#include <functional>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>

using CoreEventData = nlohmann::json;
using CoreEventListener = std::function<void(int event, int requestId, const CoreEventData& data)>;

inline constexpr int Event_PostEventsDone = 1;
inline constexpr int Event_PostEventsError = 2;
inline constexpr int Event_RegisterTokenError = 5;
inline constexpr int Event_GetAvailableItemsError = 8;
inline constexpr int Event_DownloadItemDone = 12;
inline constexpr int Event_DownloadItemError = 13;
inline constexpr int Event_GetBannerDone = 22;
inline constexpr int Event_GetBannerError = 23;
inline constexpr int Event_GetBannersError = 25;
inline constexpr int Event_GetTickerError = 27;
inline constexpr int Event_GetMessageError = 29;
inline constexpr int Event_GetCategoriesError = 31;
inline constexpr int Event_GetStoreBadgesCountError = 33;
inline constexpr int Event_ServerError = 37;
inline constexpr int Event_DownloadAssetDone = 39;
inline constexpr int Event_DownloadAssetError = 40;
inline constexpr int Event_ClearFeedsError = 51;
inline constexpr int Event_HandleInGameURL = 56;
inline constexpr int Event_ServerUnavailable = 57;
inline constexpr int Event_GeneralError = 66;
inline constexpr int Event_SocialServerError = 67;
inline constexpr int Event_FBLoginDone = 68;
inline constexpr int Event_FBLoginError = 69;
inline constexpr int Event_LoginCancelled = 71;
inline constexpr int Event_PostScoreError = 84;
inline constexpr int Event_AwardAchievementsError = 88;
inline constexpr int Event_CustomTorrikRequestError = 93;
inline constexpr int Event_HalvexServerError = 111;
inline constexpr int Event_AutoLoginStarted = 118;
inline constexpr int Event_AutoLoginDone = 119;
inline constexpr int Event_AutoLoginError = 121;
inline constexpr int Event_DownloadDescPackDone = 146;
inline constexpr int Event_DownloadDescPackError = 147;
inline constexpr int Event_GetAnonQZMobileIdDone = 164;
inline constexpr int Event_GetAnonQZMobileIdError = 165;
inline constexpr int Event_GetLatestQZMobileIdDone = 166;
inline constexpr int Event_GetLatestQZMobileIdError = 167;
inline constexpr int Event_GetGamesOwnedDone = 180;
inline constexpr int Event_GetGamesOwnedError = 181;
inline constexpr int Event_ValidateDeviceIdDone = 186;
inline constexpr int Event_ValidateDeviceIdError = 187;
inline constexpr int Event_GetQZDeviceIdDone = 188;
inline constexpr int Event_GetQZDeviceIdError = 189;
// Unnamed results of the server switches and of the director request as the start-up
// refresh waits for them.
inline constexpr int Event_SwitchesDone = 300;
inline constexpr int Event_SwitchesError = 301;
inline constexpr int Event_DirectorDone = 308;
inline constexpr int Event_DirectorError = 309;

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
void SendEventToAllListeners(int event, int requestId, const CoreEventData& data);
// Delivered to listener 0 on the workflow manager's next pass; the id is kept.
void PostDelayedGameEvent(int event, int requestId, const CoreEventData& data);
// Takes a new request id and delivers an error dictionary with the code on the next
// pass; the id is freed once the event is delivered.
int PostDelayedErrorEvent(int event, int errorCode);
// "errorType", "errorField", "errorCode", "errorReason", "errorSeverity"; absent parts
// become "".
CoreEventData MakeErrorDictionary(const char* type, const char* field, const char* code, const char* reason,
                                  const char* severity);
// Swallows the next success or error event of an abandoned request.
void IgnoreResponse(int requestId, int successEvent, int errorEvent);

// The listener registry: listener 0 is the game, 1 the store screens, 2 the social
// overlay, 3 the more-games gallery, 4 the account screens.
void RegisterEventListener(CoreEventListener listener, int listenerId);
void UnregisterEventListener(int listenerId);
bool RegisterGameListener(CoreEventListener listener);
// A mapping lives until the first event of the request that is not a begin event.
void MapRequestToListener(int requestId, int listenerId);
bool IsRequestMapped(int requestId);
void CancelListenerRequest(int requestId);

// The server's user message per request, removed by every listener delivery.
class ErrorMessageLog {
 public:
  static ErrorMessageLog& getInstance();
  void logMessage(const std::optional<std::string>& message, int requestId);
  std::optional<std::string> getMessage(int requestId) const;
  void removeMessage(int requestId);
  size_t getNumMessages() const { return mRequestIdMessageMap.size(); }
  std::map<std::string, std::string> getAllMessages() const { return mRequestIdMessageMap; }
  void clear() { mRequestIdMessageMap.clear(); }

 private:
  std::map<std::string, std::string> mRequestIdMessageMap;
};
void ResetEventListenersForTesting();

// Drops a request id from the ids in flight.
void FreeRequestId(int requestId);

// Opens another of the maker's games by its sell id, else by its product id; answers
// whether one of them opened.
bool LaunchOtherGame(int sellId, int productId, const std::string& sourceUI);
