// The per-state reply handler: identity and director replies, downloads answered with
// JSON, the banner, the product list and the owned-games list. The leaderboard replies
// belong to the leaderboard service.
#include <nlohmann/json.hpp>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/OnlineLifecycle.h"
#include "App/ServerURLs.h"
#include "App/StoreCatalogue.h"
#include "App/TrackingStore.h"
#include "StoreUI/AdTracking.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"

namespace {

constexpr int kEventGetQZMobileIdDone = 162;
constexpr int kEventGetQZMobileIdError = 163;
constexpr int kEventServerURLsRetrieved = 58;
constexpr int kEventAppVersionOk = 59, kEventAppVersionUpdateRecommended = 60,
              kEventAppVersionUpdateRequired = 61;
constexpr int kEventCustomTorrikRequestDone = 92;
constexpr int kDirectorUnreachable = -70002;

// D, W and L: to a waiting workflow else the listener; only to a waiting workflow; only
// to the listener.
void ReplyD(int event, int requestId, const nlohmann::json& data) {
  DispatchEvent(event, requestId, data, false);
}
void ReplyW(int event, int requestId, const nlohmann::json& data) {
  DispatchEvent(event, requestId, data, true);
}
void ReplyL(int event, int requestId, const nlohmann::json& data) {
  SendEventToListener(event, requestId, data);
}

// 37 for the server's own error codes, else the state's error event.
int ReplyErrorEvent(int code, int errorEvent) {
  return code >= -9999 && code <= -1 ? Event_ServerError : errorEvent;
}

bool ReplyHas(const nlohmann::json& reply, const char* key) {
  return reply.is_object() && reply.contains(key) && !reply[key].is_null();
}

// Values of the ordered pairs: the first absent value ends the dictionary.
nlohmann::json ReplyOrderedPairs(std::initializer_list<std::pair<const char*, nlohmann::json>> pairs) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : pairs) {
    if (value.is_null()) break;
    out[key] = value;
  }
  return out;
}

nlohmann::json ReplyValue(const nlohmann::json& reply, const char* key) {
  return ReplyHas(reply, key) ? reply[key] : nlohmann::json();
}

bool ReplyUserIdKnown() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info && info->m_QZUID && !info->m_QZUID->empty();
}

void ReplyAssignUserId(const std::string& uid) {
  CoreUserInfo* info = GetCoreUserInfo();
  if (info) info->m_QZUID = uid;
}

void ReplyUserId(const nlohmann::json& reply, int code, int requestId, int returnState) {
  CoreController* controller = GetCoreController();
  const std::string uid = ReplyHas(reply, "uid") ? host::describe(reply["uid"]) : "";
  if (code >= 0 && controller) {
    const bool wasSet = ReplyUserIdKnown();
    ReplyAssignUserId(uid);
    if (!wasSet) controller->replaceQZUIdInPendingRequests();
    if (returnState == 0) {
      if (!wasSet) ReplyL(kEventGetQZMobileIdDone, requestId, uid);
    } else if (returnState != 8) {
      // The state that waited for the user id, with the parameters its caller filled.
      QueueStateWaitingForUserId(requestId, returnState);
    }
    QRLNLog("QZ User ID: " + uid);
    return;
  }
  const std::string codeText = std::to_string(code);
  switch (returnState) {
    case 22:
      ReplyL(Event_GetBannerError, requestId, codeText);
      break;
    case 23:
      ReplyL(Event_GetTickerError, requestId, codeText);
      break;
    case 26:
      ReplyL(Event_GetAvailableItemsError, requestId, codeText);
      break;
    case 35:
      ReplyL(Event_GetBannersError, requestId, codeText);
      break;
    case 0:
      if (code >= -9999 && code <= -1)
        ReplyL(Event_ServerError, requestId, codeText);
      else
        ReplyL(kEventGetQZMobileIdError, requestId, nullptr);
      break;
    default:
      if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
      break;
  }
}

// An anonymous id kept across runs wins over the one the server hands out.
std::string ReplyAnonymousUserId(const nlohmann::json& reply) {
  if (auto cached = GetCachedAnonymousUid()) {
    QRLNLog("**&* Using perma-cached anonymous Zentari ID instead of the server's reply.");
    return *cached;
  }
  QRLNLog("**&* Got new anonymous Zentari ID, saving in backed up cache.");
  const std::string uid = ReplyHas(reply, "uid") ? host::describe(reply["uid"]) : "";
  SetCachedAnonymousUid(uid);
  return uid;
}

void ReplyAnonUserId(const nlohmann::json& reply, int code, int requestId) {
  CoreController* controller = GetCoreController();
  if (code < 0) {
    ReplyD(Event_GetAnonQZMobileIdError, requestId, nullptr);
    if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
    return;
  }
  const bool wasSet = ReplyUserIdKnown();
  ReplyAssignUserId(ReplyAnonymousUserId(reply));
  const std::string uid = GetCoreUserInfo() ? GetCoreUserInfo()->m_QZUID.value_or("") : "";
  QRLNLog("Anon QZ User ID: " + uid);
  if (!wasSet && controller) controller->replaceQZUIdInPendingRequests();
  ReplyD(Event_GetAnonQZMobileIdDone, requestId, uid);
}

void ReplyLatestUserId(const nlohmann::json& reply, int code, int requestId) {
  CoreController* controller = GetCoreController();
  if (code < 0) {
    ReplyD(Event_GetLatestQZMobileIdError, requestId, {{"resultCode", ReplyValue(reply, "resultCode")}});
    if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
    return;
  }
  const bool wasSet = ReplyUserIdKnown();
  const bool anonymous = ReplyHas(reply, "isAnon") && host::boolValue(reply["isAnon"]);
  ReplyAssignUserId(anonymous ? ReplyAnonymousUserId(reply)
                              : (ReplyHas(reply, "uid") ? host::describe(reply["uid"]) : std::string()));
  const std::string uid = GetCoreUserInfo() ? GetCoreUserInfo()->m_QZUID.value_or("") : "";
  QRLNLog("Latest QZ User ID: " + uid);
  if (!wasSet && controller) controller->replaceQZUIdInPendingRequests();
  ReplyD(Event_GetLatestQZMobileIdDone, requestId,
         ReplyOrderedPairs(
             {{"uid", uid},
              {"uidFromResponse",
               ReplyHas(reply, "uid") ? nlohmann::json(host::describe(reply["uid"])) : nlohmann::json()},
              {"byPass", ReplyValue(reply, "byPass")},
              {"isAnon", ReplyValue(reply, "isAnon")},
              {"resultCode", ReplyValue(reply, "resultCode")}}));
}

void ReplyDirector(const nlohmann::json& reply, int code, int requestId) {
  CoreController* controller = GetCoreController();
  CoreUserInfo* info = GetCoreUserInfo();
  const std::string codeText = std::to_string(code);
  if (code < 0) {
    if (info) info->m_iHWID = -1;
    if (code == kDirectorUnreachable) {
      if (controller) controller->removeRequestFromQ(requestId);
      SetDirectorLookupFailed(true);
      ReplyD(Event_ServerUnavailable, requestId, codeText);
    } else {
      SetDirectorLookupFailed(false);
      if (IsFacebookLoginPending()) {
        SetFacebookLoginPending(false);
        PostEvent(Event_FBLoginError, requestId,
                  MakeErrorDictionary("Facebook Connection Error", "", "-1003", "", ""));
      } else {
        ReplyL(Event_ServerError, requestId, codeText);
      }
    }
    if (controller) controller->removeAllPendingRequestsWithEvent(Event_ServerUnavailable);
    ReplyW(Event_DirectorError, requestId, codeText);
    return;
  }
  SetLastDirectorReplyTime(host::nowWallMs());
  if (info) {
    info->m_iHWID = host::intValue(ReplyValue(reply, "hwId"));
    info->m_iVXGId = host::intValue(ReplyValue(reply, "VXGId"));
    if (ReplyHas(reply, "bundleId")) info->m_BundleId = host::describe(reply["bundleId"]);
    info->m_iAppSellId = host::intValue(ReplyValue(reply, "sellId"));
    info->m_iAppProdId = host::intValue(ReplyValue(reply, "productId"));
    if (controller && info->m_iAppProdId >= 1 && info->m_iAppSellId >= 1)
      controller->checkURLSchemes(info->m_iAppProdId, info->m_iAppSellId);
  }
  ReplaceModuleURLsFromDirector(ReplyValue(reply, "serverData"));
  if (controller) {
    controller->removeHWIDReqInQ();
    controller->replaceHWIdInPendingRequests();
    controller->replaceAppSellIdInPendingRequests();
  }
  ApplyServerURLs();
  if (info) {
    if (ReplyHas(reply, "torrikGameCode")) info->m_TorrikGameCode = host::describe(reply["torrikGameCode"]);
    if (ReplyHas(reply, "facebookAppId")) info->m_FacebookAppId = host::describe(reply["facebookAppId"]);
  }
  QRLNLog("**************************Get IDS: Start***********************************");
  if (info)
    QRLNLog("HW ID: " + std::to_string(info->m_iHWID) + " Sell ID: " + std::to_string(info->m_iAppSellId) +
            " Product ID: " + std::to_string(info->m_iAppProdId));
  QRLNLog("**************************Get IDS: End***********************************");
  switch (host::intValue(ReplyValue(reply, "appUpgrade"))) {
    case 1:
      ReplyL(kEventAppVersionUpdateRecommended, requestId, nullptr);
      break;
    case 2:
      ReplyL(kEventAppVersionUpdateRequired, requestId, nullptr);
      break;
    default:
      ReplyL(kEventAppVersionOk, requestId, nullptr);
      break;
  }
  ReplyL(kEventServerURLsRetrieved, requestId, codeText);
  ReplyW(Event_DirectorDone, requestId, reply);
}

void ReplyDownloadAnsweredWithJson(const nlohmann::json& reply, int code, int requestId,
                                   const std::optional<std::string>& itemIdentifier) {
  const int kind = GetDownloadKind(requestId);
  ClearDownloadKind(requestId);
  nlohmann::json data = nlohmann::json::object();
  if (code >= 0) {
    CoreController* controller = GetCoreController();
    data["content"] = controller ? controller->base64DataFromString(
                                       ReplyHas(reply, "binaryPack")
                                           ? std::optional<std::string>(host::describe(reply["binaryPack"]))
                                           : std::nullopt)
                                 : std::string();
  } else {
    data["resultCode"] = std::to_string(code);
  }
  if (kind == 2 || kind == 1) {
    if (itemIdentifier) data["itemIdentifier"] = *itemIdentifier;
    const int event = kind == 2 ? (code >= 0 ? Event_DownloadDescPackDone : Event_DownloadDescPackError)
                                : (code >= 0 ? Event_DownloadAssetDone : Event_DownloadAssetError);
    ReplyL(event, requestId, data);
  } else {
    data["itemSellId"] = std::to_string(GetCurrentItemSellId());
    ReplyL(code >= 0 ? Event_DownloadItemDone : Event_DownloadItemError, requestId, data);
  }
}

}  // namespace

void NetworkHandler_CallBack(int state, const std::string& reply, int requestId, int /*moduleId*/,
                             int /*moduleState*/, const std::optional<std::string>& itemIdentifier,
                             int returnState) {
  CoreController* controller = GetCoreController();
  if (state >= 54 && state <= 70) {
    if (state == 69) {
      ReplyL(kEventCustomTorrikRequestDone, requestId, reply);
      if (controller) controller->unpausePendingRequests();
    } else if (state == 60) {
      // The friends' statistics are merged by the leaderboard service once it is there;
      // whatever ends this reply's work must let the next reply through.
      if (controller) controller->bResponseInPending = false;
    } else {
      QRLNLog("No reply handler for leaderboard state " + GetStateName(state, 0, 0));
    }
    return;
  }
  QRLNLog("Response Received");
  const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
  int code = -1;
  if (!parsed.is_discarded()) {
    code = ReplyHas(parsed, "resultCode") ? host::intValue(parsed["resultCode"]) : 0;
    if (ReplyHas(parsed, "userMessage")) {
      // A step's message is filed under the workflow that owns the step.
      const int parent =
          ChainedRequestManager::hasInstance()
              ? ChainedRequestManager::getInstance().getParentRequestIdOfChildRequestId(requestId)
              : -1;
      ErrorMessageLog::getInstance().logMessage(host::describe(parsed["userMessage"]),
                                                parent >= 0 ? parent : requestId);
    }
  }
  QRLNLog("Result Code: " + std::to_string(code));
  const std::string codeText = std::to_string(code);
  switch (state) {
    case 1:
      if (code >= 0) {
        if (IsForcedEventPost()) ReplyL(Event_PostEventsDone, requestId, nullptr);
        if (controller) controller->DeleteEvents(GetEventBatchLimit());
      } else if (IsForcedEventPost()) {
        ReplyL(Event_PostEventsError, requestId, codeText);
      }
      SetForcedEventPost(false);
      break;
    case 80:
      if (code >= 0 && AdTracking::hasInstance()) AdTracking::sharedInstance().clearAdEvents();
      break;
    case 3:
      SetUserIdLookupFailed(code < 0);
      ReplyUserId(parsed, code, requestId, returnState);
      break;
    case 4:
      SetUserIdLookupFailed(code < 0);
      ReplyAnonUserId(parsed, code, requestId);
      break;
    case 5:
      SetUserIdLookupFailed(code < 0);
      ReplyLatestUserId(parsed, code, requestId);
      break;
    case 8:
      ReplyDirector(parsed, code, requestId);
      break;
    case 13:
      ReplyDownloadAnsweredWithJson(parsed, code, requestId, itemIdentifier);
      break;
    case 22:
      if (code >= 0)
        ReplyL(Event_GetBannerDone, requestId, parsed);
      else
        ReplyL(Event_GetBannerError, requestId, codeText);
      break;
    case 26:
      if (code >= 0) {
        ParseProductList(parsed, requestId);
      } else {
        DropProductCache();
        ReplyL(Event_GetAvailableItemsError, requestId, codeText);
      }
      break;
    case 43:
    case 44:
      if (code >= 0)
        ReplyD(Event_GetGamesOwnedDone, requestId,
               {{"resultCode", ReplyValue(parsed, "resultCode")}, {"uids", ReplyValue(parsed, "games")}});
      else
        ReplyD(ReplyErrorEvent(code, Event_GetGamesOwnedError), requestId, {{"errorCode", codeText}});
      break;
    case 52:
      // The six switches themselves are kept by the server-switch store.
      if (code >= 0)
        ReplyD(Event_SwitchesDone, requestId, nullptr);
      else
        ReplyD(ReplyErrorEvent(code, Event_SwitchesError), requestId, nullptr);
      break;
    case 81:
      if (code >= 0) {
        const std::string deviceId = controller ? controller->mQZDeviceId.value_or("") : "";
        QRLNLog("QZ Device ID validation successful: " + deviceId);
        ReplyD(
            Event_ValidateDeviceIdDone, requestId,
            ReplyOrderedPairs({{"QZDeviceId", deviceId}, {"resultCode", ReplyValue(parsed, "resultCode")}}));
      } else {
        ReplyD(Event_ValidateDeviceIdError, requestId,
               ReplyOrderedPairs({{"resultCode", ReplyValue(parsed, "resultCode")}}));
      }
      break;
    case 82:
      if (code != -1) SetLastDeviceIdRequestTime(0);
      if (code >= 0) {
        if (controller) {
          if (ReplyHas(parsed, "deviceId")) controller->storeQZDeviceId(host::describe(parsed["deviceId"]));
          controller->replaceQZDIDInPendingRequests();
        }
        ReplyD(Event_GetQZDeviceIdDone, requestId,
               ReplyOrderedPairs({{"QZDeviceId", ReplyHas(parsed, "deviceId")
                                                     ? nlohmann::json(host::describe(parsed["deviceId"]))
                                                     : nlohmann::json()},
                                  {"resultCode", ReplyValue(parsed, "resultCode")}}));
      } else {
        const auto cached = LoadCachedQZDeviceId();
        if ((!cached || cached->empty()) && controller)
          controller->removeRequestsUsingQZDIDWithEvent(Event_ServerError);
        ReplyD(Event_GetQZDeviceIdError, requestId,
               ReplyOrderedPairs({{"resultCode", ReplyValue(parsed, "resultCode")}}));
      }
      break;
    default:
      QRLNLog("No reply handler for state " + GetStateName(state, 0, 0));
      break;
  }
  // A completion may end the manager itself (the application leaving for the background).
  while (ChainedRequestManager::hasInstance() &&
         ChainedRequestManager::getInstance().hasCompletedChainedRequests())
    ChainedRequestManager::getInstance().sendCompletedChainedRequestEvents();
  QRLNLog("End of CallBack");
}
