#include "App/CoreScheduler.h"

#include <set>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreNetwork.h"
#include "App/CoreUserInfo.h"
#include "App/MTX_Module.h"
#include "App/StoreCatalogue.h"
#include "App/TrackingStore.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/MTXTransObserver.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "online/social/Social_Info.h"

namespace {

struct SchedulerValues {
  bool appInBackground = false;
  bool forcedEventPost = false;
  bool facebookLoginPending = false;
  int lastStateSent = 0;
  int64_t lastEventsPost = 0;  // wall ms; 0 when none
  std::set<int> injectedDirector;
  bool directorLookupCancelled = false;
};

SchedulerValues& schedulerValues() {
  static SchedulerValues v;
  return v;
}

constexpr int kCancelledCode = -1111;
constexpr int kNoFreeSpaceCode = -8888;

std::string SchedulerText(const nlohmann::json& r, const char* key) { return host::stringForKey(r, key); }

CoreEventData SchedulerResultMinusOne() { return CoreEventData{{"resultCode", "-1"}}; }

bool SchedulerIsCatalogueState(int state) {
  for (const auto& s : GetCatalogueStateList())
    if (host::textToLongLong(s) == state) return true;
  return false;
}

}  // namespace

void SetAppInBackground(bool value) { schedulerValues().appInBackground = value; }
bool IsAppInBackground() { return schedulerValues().appInBackground; }
void SetForcedEventPost(bool value) { schedulerValues().forcedEventPost = value; }
bool IsForcedEventPost() { return schedulerValues().forcedEventPost; }
void SetFacebookLoginPending(bool value) { schedulerValues().facebookLoginPending = value; }
bool IsFacebookLoginPending() { return schedulerValues().facebookLoginPending; }
int GetLastStateSent() { return schedulerValues().lastStateSent; }
void SetLastStateSent(int state) { schedulerValues().lastStateSent = state; }
int64_t GetLastEventsPostTime() { return schedulerValues().lastEventsPost; }
void SetLastEventsPostTime(int64_t wallMs) { schedulerValues().lastEventsPost = wallMs; }
void MarkInjectedDirectorRequest(int requestId) { schedulerValues().injectedDirector.insert(requestId); }
bool IsInjectedDirectorRequest(int requestId) {
  return schedulerValues().injectedDirector.count(requestId) > 0;
}
void SetDirectorLookupCancelled(bool value) { schedulerValues().directorLookupCancelled = value; }
bool IsDirectorLookupCancelled() { return schedulerValues().directorLookupCancelled; }
void ResetSchedulerValues() { schedulerValues() = SchedulerValues(); }

bool IsQueuePausingState(int state) {
  switch (state) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 8:
    case 52:
    case 81:
    case 82:
      return true;
    default:
      return false;
  }
}

void CoreController::Run() {
  bProcessStarted = true;
  if (IsAppInBackground()) return;

  if (!bRequestInPending && !requestsQ.empty()) {
    if (mFreeSpace == 0) {
      if (ChainedRequestManager::hasInstance())
        ChainedRequestManager::getInstance().cancelAllChainedRequests();
      PostEvent(Event_GeneralError, 0, std::to_string(kNoFreeSpaceCode));
      requestsQ.clear();
      return;
    }
    Record head = requestsQ.front();
    if (isAppStartServerRefreshInProgress() && getPredecessorStateForDependentCall(head) == 82 &&
        !isRequestSubRequestOfAppStart(head)) {
      QRLNLog("Pausing REQUEST ID: " + SchedulerText(head, "requestId") + ", " +
              GetStateName(RecordInt(head, "currState"), RecordInt(head, "moduleId"),
                           RecordInt(head, "moduleState")) +
              ", waiting for AppStart to finish.");
    } else if (holdHeadForHWId()) {
      // A fresh director request now stands in front of the head, or the head was answered.
    } else if (missingPredecessorDataForDependentCall(head)) {
      makePredecessorCallForDependentCall(head);
    } else if (SendQueuedRequest(head)) {
      // The sender may have changed the queue (a state-12 answer does not): drop the
      // record it was given, wherever it now is.
      for (auto it = requestsQ.begin(); it != requestsQ.end(); ++it)
        if (*it == head) {
          requestsQ.erase(it);
          break;
        }
    }
  }

  if (!bResponseInPending && !responseQ.empty()) {
    Record reply = responseQ.front();
    if (ProcessResponse(reply) && !responseQ.empty()) responseQ.erase(responseQ.begin());
  }

  // Tracking posts: whether one is due, then the tracking and advertising posts.
  RunDueTrackingPost();
  const int64_t now = host::nowWallMs();

  if ((iCurrState == 0 || iCurrState == 2) && !bReceivedResponse &&
      now - requestStartTime > kRequestTimeoutSeconds * 1000) {
    bReceivedResponse = true;
    PostEvent(Event_ServerError, 0, nullptr);
  } else if (iCurrState == 7) {
    QRLNLog("Stopping");
    if (processTimer) processTimer->invalidate();
  }
}

bool IsStateAllowed(int requestId, int state) {
  if (IsRequestMapped(requestId)) return true;
  const bool catalogue = SchedulerIsCatalogueState(state);
  if (GetRequestFilterConfiguration() == -1 && catalogue) SetRequestFilterConfiguration(0);
  return !(GetRequestFilterConfiguration() == 1 && catalogue);
}

bool SendQueuedRequest(const nlohmann::json& record) {
  CoreController* controller = GetCoreController();
  if (!controller) return false;
  const int state = RecordInt(record, "currState");
  const int requestId = RecordInt(record, "requestId");
  controller->iCurrState = state;
  controller->iReturnState = RecordInt(record, "returnState");
  if (!IsStateAllowed(requestId, state)) {
    QRLNLog("************ This request is not supported in the current QRLN configuration! ************");
    QRLNLog("************ Request ID: " + std::to_string(requestId) + " State: " + std::to_string(state) +
            " ************");
    // A usage error of the game: fatal where configuration checks are; otherwise the
    // request is dropped with a server error.
    ConfigurationCheck(false, "Catalogue request " + std::to_string(requestId) +
                                  " refused while the store screens own the catalogue");
    PostDelayedEvent(Event_ServerError, requestId, nullptr, true);
    return true;
  }
  SetCurrentItemSellId(RecordInt(record, "sellId"));

  if (state == 12) {
    controller->responseQ.push_back(
        {{"state", std::to_string(state)}, {"requestId", std::to_string(requestId)}, {"response", ""}});
    return true;
  }

  schedulerValues().lastStateSent = state;
  if (state == 8 && !IsModuleRecord(record)) schedulerValues().directorLookupCancelled = false;
  if (IsQueuePausingState(state)) controller->pausePendingRequests();

  auto exchange = CoreNetwork::create();
  exchange->resumingDownload = false;
  exchange->startingByteIdx = 0;
  exchange->networkState = state;
  exchange->moduleId = RecordInt(record, "moduleId");
  exchange->moduleState = RecordInt(record, "moduleState");
  exchange->requestId = requestId;
  exchange->returnState = RecordInt(record, "returnState");
  if (record.contains("itemIdentifier")) exchange->itemIdentifier = SchedulerText(record, "itemIdentifier");
  exchange->itemSellId = GetCurrentItemSellId();
  QRLNLog("sendRequest::Request Id: " + std::to_string(requestId));

  const std::string type = SchedulerText(record, "requestType");
  const std::string url = SchedulerText(record, "url");
  const nlohmann::json headers = record.value("requestHeaders", nlohmann::json::object());
  controller->networkObjsDict[std::to_string(requestId)] = exchange;
  if (type == "POST") {
    exchange->NetworkingURLPostRequest(url, SchedulerText(record, "postData"), &headers);
  } else if (type == "PUT" || type == "DELETE") {
    exchange->NetworkingURLRequest(url, &headers, type);
  } else {
    if (state == kDownloadItemState && GetDownloadKind(requestId) <= 0) {
      const int sellId = GetCurrentItemSellId();
      if (DownloadResumeSellId() == sellId) {
        if (!DownloadResumeBuffer()) DownloadResumeBuffer() = std::string();
        exchange->resumingDownload = true;
        exchange->startingByteIdx = static_cast<int>(DownloadResumeBuffer()->size());
      } else {
        DownloadResumeBuffer().reset();
        DownloadResumeSellId() = sellId;
        exchange->startingByteIdx = 0;
      }
      // The range ends with the cached product's pack; without a product it stays open.
      const MTXProduct* product = GetCachedProduct(sellId);
      exchange->endingByteIdx = (product ? product->m_iPackSize : 0) - 1;
    }
    exchange->NetworkingURLRequest(url, &headers, "GET");
  }
  controller->iCurrState = 2;
  return true;
}

bool ProcessResponse(const nlohmann::json& reply) {
  CoreController* controller = GetCoreController();
  if (!controller) return true;
  controller->bResponseInPending = true;
  const int state = RecordInt(reply, "state");
  const int moduleId = RecordInt(reply, "moduleId");
  const int moduleState = RecordInt(reply, "moduleState");
  const int requestId = RecordInt(reply, "requestId");
  const int returnState = RecordInt(reply, "returnState");
  std::optional<std::string> itemIdentifier;
  if (reply.contains("itemIdentifier")) itemIdentifier = SchedulerText(reply, "itemIdentifier");
  SetCurrentItemSellId(RecordInt(reply, "itemSellId"));
  QRLNLog("*************************Processing Response: Begin********************");
  QRLNLog("REQUEST ID: " + std::to_string(requestId));

  if (SchedulerText(reply, "error") == "1") {
    HandleNetworkError(state, requestId, moduleId, moduleState, returnState);
  } else if (SchedulerText(reply, "download") == "1") {
    std::optional<std::string> bytes;
    if (reply.contains("response") && reply["response"].is_string())
      bytes = reply["response"].get<std::string>();
    HandleDownloadItemResponse(bytes, requestId, itemIdentifier);
  } else {
    NetworkHandler_CallBack(state, SchedulerText(reply, "response"), requestId, moduleId, moduleState,
                            itemIdentifier, returnState);
  }

  // A failed state-60 exchange has no handler to end it: the flag is cleared here then,
  // or no later reply would be routed. A good state-60 reply's handler clears it.
  if (state != 60 || SchedulerText(reply, "error") == "1") {
    controller->bResponseInPending = false;
    if (IsQueuePausingState(state)) controller->unpausePendingRequests();
  }
  const std::string key = std::to_string(requestId);
  controller->networkObjsDict.erase(key);
  // A request queued under the same id (the caller behind an injected director request,
  // the call resumed by a user-id reply, the download of a download address) keeps the
  // id taken until its own reply.
  bool callerQueued = false;
  for (const auto& r : controller->requestsQ)
    callerQueued = callerQueued || RecordInt(r, "requestId") == requestId;
  if (!callerQueued) controller->networkRequests.erase(key);
  if (state == 8) schedulerValues().injectedDirector.erase(requestId);
  QRLNLog("*************************Processing Response: End********************");
  return true;
}

void HandleNetworkError(int state, int requestId, int moduleId, int moduleState, int returnState) {
  CoreController* controller = GetCoreController();
  auto post = [&](int event, const CoreEventData& data) { DispatchEvent(event, requestId, data, false); };
  if (state >= 54 && state <= 70 && state != 69) {
    post(Event_SocialServerError, nullptr);
    return;
  }
  switch (state) {
    case 69:
      SendEventToListener(Event_CustomTorrikRequestError, requestId, "-1000");
      return;
    case 72:
      if ((static_cast<uint32_t>(moduleId) & kModuleIdFlag) != 0)
        if (MTX_Module* module = GetRegisteredModule(moduleId))
          module->onServerError(requestId, moduleState, nullptr);
      return;
    case 1:
      FinishTrackingPost(requestId, Event_ServerError, nullptr);
      return;
    case 5:
      post(Event_GetLatestQZMobileIdError, SchedulerResultMinusOne());
      return;
    case 11:
      // A push token that never reached the server is not registered: its caller hears
      // so, as from a failed reply.
      if (CoreUserInfo* info = GetCoreUserInfo()) info->m_DeviceToken = std::string();
      post(Event_RegisterTokenError, nullptr);
      return;
    case 33:
      return;
    case 4:
      // A call waiting behind the anonymous id hears this 37 under its own id.
      DropStateWaitingForUserId(requestId);
      if (controller) controller->iReturnState = 0;
      post(Event_ServerError, nullptr);
      return;
    case 81:
      post(Event_ServerError, SchedulerResultMinusOne());
      return;
    case 82:
      SetDeviceIdLookupFailed(true);
      if (controller) controller->removeRequestsUsingQZDIDWithEvent(Event_ServerError);
      post(Event_ServerError, SchedulerResultMinusOne());
      return;
    case 3:
    case 8:
      break;
    default:
      post(Event_ServerError, nullptr);
      return;
  }

  // Director (8) and user id (3).
  const bool injected = state == 8 && IsInjectedDirectorRequest(requestId);
  if (state == 8) {
    if (CoreUserInfo* info = GetCoreUserInfo()) info->m_iHWID = -1;
    SetDirectorLookupFailed(true);
    // The caller's own request (queued under the same id when the director request was
    // put in front of it) gets its result here.
    if (controller) controller->removeAllPendingRequestsWithEvent(Event_ServerUnavailable);
    DispatchEvent(Event_ServerError, requestId, nullptr, true);
    schedulerValues().injectedDirector.erase(requestId);
  }
  bool tellListener;
  if (returnState == 26 || returnState == 35 || returnState == 22 || returnState == 23) {
    tellListener = true;
  } else if (state == 8) {
    if (!injected && controller) controller->removeRequestFromQ(requestId);
    tellListener = true;
  } else {
    // Every caller waiting for the user id gets its answer, also those whose state the
    // queue's clean-up does not know; the start-up's own request (8) answers itself.
    tellListener = returnState != 8;
  }
  // The events of a director request put in front of a caller belong to no listener:
  // the caller has had its own result.
  if (tellListener && !injected) SendEventToListener(Event_ServerError, requestId, nullptr);
  if (IsFacebookLoginPending()) {
    post(Event_SocialServerError, nullptr);
    // The login waited for this director request's application id: it ends here, under its
    // own id, instead of starting unasked at the next good director reply.
    if (state == 8) {
      SetFacebookLoginPending(false);
      if (Social_Info* social = GetSocialInfo(); social && social->fbLoginRequestId() > 0)
        PostEvent(Event_FBLoginError, social->fbLoginRequestId(),
                  MakeErrorDictionary("Facebook Connection Error", "", "-1003", "", ""));
    }
  }
  if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
  if (state == 3) {
    // The gated call has had its 37: nothing waits for this user id any more.
    DropStateWaitingForUserId(requestId);
    if (controller) controller->iReturnState = 0;
  }
}

void HandleDownloadItemResponse(const std::optional<std::string>& bytes, int requestId,
                                const std::optional<std::string>& itemIdentifier) {
  if (!bytes) {
    DownloadResumeSellId() = -1;
    DispatchEvent(Event_ServerError, requestId, nullptr, false);
    QRLNLog("End of Download Item CallBack");
    return;
  }
  CoreEventData data = {{"content", *bytes}};
  const int kind = GetDownloadKind(requestId);
  ClearDownloadKind(requestId);
  int event;
  if (kind == 2) {
    if (itemIdentifier) data["itemIdentifier"] = *itemIdentifier;
    event = bytes->empty() ? Event_DownloadDescPackError : Event_DownloadDescPackDone;
    if (!bytes->empty() && itemIdentifier) AttachDownloadedPack(*bytes, *itemIdentifier);
  } else if (kind == 1) {
    if (itemIdentifier) data["itemIdentifier"] = *itemIdentifier;
    event = bytes->empty() ? Event_DownloadAssetError : Event_DownloadAssetDone;
  } else {
    data["itemSellId"] = std::to_string(GetCurrentItemSellId());
    event = bytes->empty() ? Event_DownloadItemError : Event_DownloadItemDone;
  }
  // A waiting workflow (the descriptor-pack downloads) gets it before any listener.
  DispatchEvent(event, requestId, data, false);
  QRLNLog("End of Download Item CallBack");
}

void CancelRequestById(int requestId) {
  CoreController* controller = GetCoreController();
  if (!controller) return;
  const std::string key = std::to_string(requestId);
  auto found = controller->networkObjsDict.find(key);
  if (found == controller->networkObjsDict.end()) {
    if (ChainedRequestManager::hasInstance())
      ChainedRequestManager::getInstance().cancelChainedRequest(requestId);
  } else {
    std::shared_ptr<CoreNetwork> exchange = found->second;
    exchange->CancelRequest();
    const std::string code = std::to_string(kCancelledCode);
    const int id = exchange->requestId;
    DropStateWaitingForUserId(id);
    auto tell = [&](int event, const CoreEventData& data) { SendEventToListener(event, id, data); };
    const int state = exchange->networkState;
    if (state >= 54 && state <= 70) {
      PostEvent(Event_SocialServerError, id, code);
    } else {
      switch (state) {
        case 1:
          tell(Event_PostEventsError, code);
          break;
        case 8:
          if (IsFacebookLoginPending()) {
            SetFacebookLoginPending(false);
            PostEvent(Event_FBLoginError, id,
                      MakeErrorDictionary("Facebook Connection Error", "", "-1003", "", ""));
          }
          schedulerValues().directorLookupCancelled = true;
          // A director request put in front of a caller runs under the caller's id: the
          // caller cancelled its own request, which must not go out later unasked.
          if (IsInjectedDirectorRequest(id)) {
            schedulerValues().injectedDirector.erase(id);
            controller->removeRequestFromQ(id);
          }
          break;
        case 11:
          tell(Event_RegisterTokenError, code);
          break;
        case 13:
        case 29: {
          const int kind = GetDownloadKind(requestId);
          ClearDownloadKind(requestId);
          CoreEventData data = {{"resultCode", code}};
          if (kind == 2) {
            tell(Event_DownloadDescPackError, data);
          } else if (kind == 1) {
            tell(Event_DownloadAssetError, data);
          } else {
            data["itemSellId"] = std::to_string(exchange->itemSellId);
            tell(Event_DownloadItemError, data);
          }
          break;
        }
        case 17:
          tell(Event_ClearFeedsError, CoreEventData{{"errorCode", code}});
          break;
        case 18:
          tell(243, CoreEventData{{"errorCode", code}});
          break;
        case 19:
          tell(245, CoreEventData{{"errorCode", code}});
          break;
        case 22:
          tell(Event_GetBannerError, code);
          break;
        case 23:
          tell(Event_GetTickerError, code);
          break;
        case 24:
          tell(Event_GetMessageError, code);
          break;
        case 26:
          tell(Event_GetAvailableItemsError, code);
          break;
        case 35:
          tell(Event_GetBannersError, code);
          break;
        case 36:
          tell(Event_GetCategoriesError, code);
          break;
        case 37:
          tell(Event_GetStoreBadgesCountError, code);
          break;
        default:
          break;
      }
    }
    // The queue waits for the reply of an identity request; a cancelled one has none, so
    // the queue goes on now, or every later request would wait for good.
    if (IsQueuePausingState(state)) controller->unpausePendingRequests();
  }
  controller->networkObjsDict.erase(key);
  controller->networkRequests.erase(key);
  // A purchase or restore that waited for this request has ended.
  if (MTXTransObserver::hasInstance() && MTXTransObserver::getInstance().requestId == requestId) {
    MTXTransObserver::getInstance().m_RestoreState = 2;
    MTXTransObserver::getInstance().m_PurchaseState = 2;
  }
}

void CancelAllRequests() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return;
  const int autoLogin = GetAutoLoginRequestId();
  std::vector<std::string> ids;
  for (const auto& entry : controller->networkRequests) ids.push_back(entry.first);
  for (const auto& id : ids) {
    const int requestId = static_cast<int>(host::textToLongLong(id));
    if (requestId == autoLogin && IsAutoLoginRunning()) continue;
    CancelRequestById(requestId);
  }
  controller->removeAllPendingRequests();
  // Nothing is left waiting for the hardware id of a cancelled director request.
  SetDirectorLookupCancelled(false);
  ReleaseTrackingPosts();
  // The running auto-login keeps its id.
  std::map<std::string, std::string> kept;
  if (IsAutoLoginRunning() && controller->networkRequests.count(std::to_string(autoLogin)))
    kept[std::to_string(autoLogin)] = std::to_string(autoLogin);
  // A Facebook login in progress is not one of the requests cancelled here.
  if (Social_Info* social = GetSocialInfo(); social && social->fbLoginRequestId() > 0)
    kept[std::to_string(social->fbLoginRequestId())] = std::to_string(social->fbLoginRequestId());
  controller->networkRequests = std::move(kept);
  controller->unpausePendingRequests();
  controller->iReturnState = 0;
  // The cancelled calls that waited for a user id wait no more.
  DropAllStatesWaitingForUserId();
  if (MTXTransObserver::hasInstance()) {
    MTXTransObserver::getInstance().m_RestoreState = 2;
    MTXTransObserver::getInstance().m_PurchaseState = 2;
  }
}
