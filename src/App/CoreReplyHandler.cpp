// The per-state reply handler: what each reply of the core's servers changes and which
// event it delivers. The leaderboard replies belong to the leaderboard service, plug-in
// module replies to their module.
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <nlohmann/json.hpp>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreNetwork.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/MTX_Module.h"
#include "App/OnlineLifecycle.h"
#include "App/ReplyHandler.h"
#include "App/ReplyParsers.h"
#include "App/ServerSwitches.h"
#include "App/ServerURLs.h"
#include "App/StoreCatalogue.h"
#include "App/TorrikReplies.h"
#include "App/TrackingStore.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/VXGController.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/IdentityUserProfile.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {

// The handlers below deliver these numbers as they stand, so changing one changes what the
// listener or a workflow receives. A Done/Error pair is usually split on the sign of the reply's
// result code.
constexpr int kEventGetQZMobileIdDone = 162;
constexpr int kEventGetQZMobileIdError = 163;
constexpr int kEventServerURLsRetrieved = 58;
constexpr int kEventAppVersionOk = 59, kEventAppVersionUpdateRecommended = 60,
              kEventAppVersionUpdateRequired = 61;
constexpr int kEventCustomTorrikRequestDone = 92;
// This lies below -9999, so ReplyErrorEvent would not count it as one of the server's own codes.
// ReplyDirector tests for it by equality.
constexpr int kDirectorUnreachable = -70002;
constexpr int kEventRegisterTokenDone = 4;
constexpr int kEventGetBannersDone = 24, kEventGetTickerDone = 26, kEventGetMessageDone = 28;
// The only event MoreGamesCallback lets through.
constexpr int kEventMoreGamesExit = 34;
constexpr int kEventGetAppSellIdDone = 41, kEventGetAppSellIdError = 42;
constexpr int kEventGetUserFeedsError = 44, kEventGetUserFeedsDone = 43;
constexpr int kEventPostStoryDone = 46, kEventPostStoryError = 47;
constexpr int kEventDeleteStoryDone = 48, kEventDeleteStoryError = 49;
constexpr int kEventClearFeedsDone = 50;
constexpr int kEventDidInstallAppDone = 52, kEventDidInstallAppError = 53;
constexpr int kEventIsFacebookEnabledDone = 54, kEventIsFacebookEnabledError = 55;
constexpr int kEventSendPushNotificationDone = 89, kEventSendPushNotificationError = 90;
constexpr int kEventGetMessageTemplateDone = 96, kEventGetMessageTemplateError = 97;
constexpr int kEventIsAppUserDone = 107, kEventIsAppUserError = 108;
constexpr int kEventGetChallengesError = 161;
constexpr int kEventGetLogoMessagesError = 173;
constexpr int kEventGetGameInfoError = 183;
constexpr int kEventRegistrationMessagesDone = 242, kEventRegistrationMessagesError = 243;
constexpr int kEventOptionalRegistrationFieldsError = 245;
constexpr int kEventUserProfileDone = 250, kEventUserProfileError = 251;
constexpr int kEventChangeUserProfileDone = 252, kEventChangeUserProfileError = 253;
constexpr int kEventSetOwnedGameDone = 254, kEventSetOwnedGameError = 255;
constexpr int kEventEncryptedTokenDone = 268, kEventEncryptedTokenError = 269;
constexpr int kEventCountryDone = 290, kEventCountryError = 291;
constexpr int kEventStoryPrivacyDone = 292, kEventStoryPrivacyError = 293;
constexpr int kEventChangeStoryPrivacyDone = 294, kEventChangeStoryPrivacyError = 295;
constexpr int kEventHalvexDisabledMessageDone = 298, kEventHalvexDisabledMessageError = 299;
constexpr int kEventZentariIdsDone = 306, kEventZentariIdsError = 307;
constexpr int kEventState83Done = 310, kEventState83Error = 311;
// Sent as the text "-1011" with the country error event when a reply was read but gave no usable
// country.
constexpr int kCountryUnusable = -1011;
// Sent as the result code when the address lookup itself succeeded but listed no file URL, so the
// listener still gets a negative code.
constexpr int kNoDownloadAddress = -9999;

// Settings that outlive a single reply. An interval of 0 means that none has been received, and
// GetBadgePollInterval then falls back to its default.
struct ReplyHandlerValues {
  int badgePollInterval = 0;
  bool showMessageAtOnce = false;
};
// The one instance is built on first use and shared by the getters, the setters and the reply
// code, so a value set by one reply holds for later ones.
ReplyHandlerValues& replyHandlerValues() {
  static ReplyHandlerValues v;
  return v;
}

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
  // Codes -1 and -9999 both give Event_ServerError, while -10000, -70002 or a positive code gives
  // the state's own event.
  return code >= -9999 && code <= -1 ? Event_ServerError : errorEvent;
}

// A JSON null counts as absent. The order of the tests matters: indexing a const json value that
// is not an object, or by a key it lacks, is not allowed, so callers check here before they index.
bool ReplyHas(const nlohmann::json& reply, const char* key) {
  return reply.is_object() && reply.contains(key) && !reply[key].is_null();
}

// Values of the ordered pairs: the first absent value ends the dictionary.
nlohmann::json ReplyOrderedPairs(std::initializer_list<std::pair<const char*, nlohmann::json>> pairs) {
  // Callers list the pairs by importance because one gap cuts off the rest: with "encryptedToken"
  // present, "userId" absent and "resultCode" 0, only "encryptedToken" is delivered.
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : pairs) {
    if (value.is_null()) break;
    out[key] = value;
  }
  return out;
}

// Returns a copy, and null both for an absent key and for an explicit null, so callers can chain
// lookups on replies of any shape without testing each level.
nlohmann::json ReplyValue(const nlohmann::json& reply, const char* key) {
  return ReplyHas(reply, key) ? reply[key] : nlohmann::json();
}

// An empty id counts as unknown, just like a missing one.
bool ReplyUserIdKnown() {
  CoreUserInfo* info = GetCoreUserInfo();
  return info && info->m_QZUID && !info->m_QZUID->empty();
}

// Without user info the id is dropped silently, which is why callers read the stored id back
// before they report it.
void ReplyAssignUserId(const std::string& uid) {
  CoreUserInfo* info = GetCoreUserInfo();
  if (info) info->assignSignedOutQZID(uid);
}

// The user id could not be had: the call waiting for it (by its state) hears so once.
void FailCallWaitingForUserId(int requestId, int returnState, int code) {
  CoreController* controller = GetCoreController();
  // The stored wait is dropped before any event goes out, so this request's state can no longer be
  // queued from it.
  DropStateWaitingForUserId(requestId);
  const std::string codeText = std::to_string(code);
  // returnState is the state that was held back until the id arrived. States 22, 23, 26 and 35
  // hear their own error event with the code as text, so their callers see the same event as when
  // the request itself fails.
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
    // No state was waiting: the id itself was asked for. A code from -9999 to -1 is reported as a
    // server error, and anything else as the id error without data.
    case 0:
      if (code >= -9999 && code <= -1)
        ReplyL(Event_ServerError, requestId, codeText);
      else
        ReplyL(kEventGetQZMobileIdError, requestId, nullptr);
      break;
    // State 8 gets no event of its own here; only the queued requests that need the user id are
    // ended.
    case 8:
      if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
      break;
    default:
      // The call that waited for the user id is not queued yet, so the queue's clean-up
      // cannot answer it: it gets its one answer here.
      ReplyL(Event_ServerError, requestId, codeText);
      if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
      break;
  }
}

// Stores the id, fills it into the pending requests, then either reports it or queues the state
// that waited for it. A negative code, or having no controller, goes to FailCallWaitingForUserId
// instead.
void ReplyUserId(const nlohmann::json& reply, int code, int requestId, int returnState) {
  CoreController* controller = GetCoreController();
  const std::string uid = ReplyHas(reply, "uid") ? host::describe(reply["uid"]) : "";
  if (code >= 0 && controller) {
    // Read before the assignment below, because afterwards the id would look known in any case and
    // the pending requests would not have it filled in.
    const bool wasSet = ReplyUserIdKnown();
    ReplyAssignUserId(uid);
    if (!wasSet) controller->replaceQZUIdInPendingRequests();
    // With no waiting state the id is announced only if none was known before. State 8 is not
    // queued again; any other state now runs with the id in place.
    if (returnState == 0) {
      if (!wasSet) ReplyL(kEventGetQZMobileIdDone, requestId, uid);
    } else if (returnState != 8) {
      // The state that waited for the user id, with the parameters its caller filled.
      QueueStateWaitingForUserId(requestId, returnState);
    }
    QRLNLog("QZ User ID: " + uid);
    return;
  }
  FailCallWaitingForUserId(requestId, returnState, code);
}

// An anonymous id kept across runs wins over the one the server hands out.
std::string ReplyAnonymousUserId(const nlohmann::json& reply) {
  // The cached id is returned without looking at the reply. Only when there is none is the reply's
  // id stored, and later calls then return that one.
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
  // Asked by the user-id gate under its caller's id: the caller is resumed or failed
  // instead of hearing the anonymous id's own events.
  const std::optional<int> waiting = GetStateWaitingForUserId(requestId);
  // On failure a waiting call gets its own state's error, and this request's anonymous-id error
  // event is not sent as well. Without a waiting call the error event goes out first, then the
  // queued requests that need a user id are ended.
  if (code < 0) {
    if (waiting) {
      FailCallWaitingForUserId(requestId, *waiting, code);
      return;
    }
    ReplyD(Event_GetAnonQZMobileIdError, requestId, nullptr);
    if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
    return;
  }
  const bool wasSet = ReplyUserIdKnown();
  ReplyAssignUserId(ReplyAnonymousUserId(reply));
  // Read back from the user info rather than taken from the reply, so the event reports the id
  // actually held; it may be the cached one.
  const std::string uid = GetCoreUserInfo() ? GetCoreUserInfo()->m_QZUID.value_or("") : "";
  QRLNLog("Anon QZ User ID: " + uid);
  if (!wasSet && controller) controller->replaceQZUIdInPendingRequests();
  // The waiting state is queued only after the id is stored and filled into the pending requests,
  // and its own reply answers the caller.
  if (waiting) {
    QueueStateWaitingForUserId(requestId, *waiting);
    return;
  }
  ReplyD(Event_GetAnonQZMobileIdDone, requestId, uid);
}

// Works like ReplyAnonUserId but has no waiting state to resume, so it reports straight to a
// workflow or the listener.
void ReplyLatestUserId(const nlohmann::json& reply, int code, int requestId) {
  CoreController* controller = GetCoreController();
  if (code < 0) {
    // Built directly rather than with ReplyOrderedPairs, so "resultCode" is present even when the
    // reply had none; its value is then null.
    ReplyD(Event_GetLatestQZMobileIdError, requestId, {{"resultCode", ReplyValue(reply, "resultCode")}});
    if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
    return;
  }
  const bool wasSet = ReplyUserIdKnown();
  // An anonymous answer goes through the permanent cache. With "A" cached and "B" in the reply,
  // the event below carries uid "A" and uidFromResponse "B".
  const bool anonymous = ReplyHas(reply, "isAnon") && host::boolValue(reply["isAnon"]);
  ReplyAssignUserId(anonymous ? ReplyAnonymousUserId(reply)
                              : (ReplyHas(reply, "uid") ? host::describe(reply["uid"]) : std::string()));
  const std::string uid = GetCoreUserInfo() ? GetCoreUserInfo()->m_QZUID.value_or("") : "";
  QRLNLog("Latest QZ User ID: " + uid);
  if (!wasSet && controller) controller->replaceQZUIdInPendingRequests();
  // The order decides what survives a gap: if the reply has no "byPass", then "isAnon" and
  // "resultCode" are left out too. The stored uid comes first and is a string, so it is included
  // in any case.
  ReplyD(Event_GetLatestQZMobileIdDone, requestId,
         ReplyOrderedPairs(
             {{"uid", uid},
              {"uidFromResponse",
               ReplyHas(reply, "uid") ? nlohmann::json(host::describe(reply["uid"])) : nlohmann::json()},
              {"byPass", ReplyValue(reply, "byPass")},
              {"isAnon", ReplyValue(reply, "isAnon")},
              {"resultCode", ReplyValue(reply, "resultCode")}}));
}

// On success the ids are stored first, then the server URLs and pending requests are updated, then
// the login and gallery continue, and the events go out last. On failure the pending requests are
// ended, and a workflow waiting for the director hears of it after that.
void ReplyDirector(const nlohmann::json& reply, int code, int requestId) {
  CoreController* controller = GetCoreController();
  CoreUserInfo* info = GetCoreUserInfo();
  const std::string codeText = std::to_string(code);
  if (code < 0) {
    if (info) info->m_iHWID = -1;
    // The unreachable case takes this request off the queue and sets the lookup-failed flag. Other
    // failures clear that flag and are reported as a login error or a server error.
    if (code == kDirectorUnreachable) {
      if (controller) controller->removeRequestFromQ(requestId);
      SetDirectorLookupFailed(true);
      ReplyD(Event_ServerUnavailable, requestId, codeText);
    } else {
      SetDirectorLookupFailed(false);
      // When a Facebook login was waiting for the director, the failure is reported as a login
      // error in place of the general server error. The pending flag is cleared first, so a later
      // reply does not take up the same login again.
      if (IsFacebookLoginPending()) {
        SetFacebookLoginPending(false);
        PostEvent(Event_FBLoginError, requestId,
                  MakeErrorDictionary("Facebook Connection Error", "", "-1003", "", ""));
      } else {
        ReplyL(Event_ServerError, requestId, codeText);
      }
    }
    // Both kinds of failure end the remaining pending requests with Event_ServerUnavailable, even
    // where this request itself was told Event_ServerError.
    if (controller) controller->removeAllPendingRequestsWithEvent(Event_ServerUnavailable);
    ReplyW(Event_DirectorError, requestId, codeText);
    return;
  }
  SetLastDirectorReplyTime(host::nowWallMs());
  if (info) {
    // The numeric ids are overwritten by each successful reply, while the bundle id, and further
    // down the game code and Facebook app id, keep their old value when the reply leaves them out.
    info->m_iHWID = host::intValue(ReplyValue(reply, "hwId"));
    info->m_iVXGId = host::intValue(ReplyValue(reply, "VXGId"));
    if (ReplyHas(reply, "bundleId")) info->m_BundleId = host::describe(reply["bundleId"]);
    info->m_iAppSellId = host::intValue(ReplyValue(reply, "sellId"));
    info->m_iAppProdId = host::intValue(ReplyValue(reply, "productId"));
    if (controller && info->m_iAppProdId >= 1 && info->m_iAppSellId >= 1)
      controller->checkURLSchemes(info->m_iAppProdId, info->m_iAppSellId);
  }
  // The reply's URL list is handed over before ApplyServerURLs is called below, which takes no
  // arguments and so cannot be given it directly.
  ReplaceModuleURLsFromDirector(ReplyValue(reply, "serverData"));
  if (controller) {
    controller->removeHWIDReqInQ();
    // These calls take no arguments, so the ids have to be in the user info before them; moving
    // them above the block that stores the ids would leave them without this reply's values.
    controller->replaceHWIdInPendingRequests();
    controller->replaceAppSellIdInPendingRequests();
  }
  ApplyServerURLs();
  if (info) {
    if (ReplyHas(reply, "torrikGameCode")) info->m_TorrikGameCode = host::describe(reply["torrikGameCode"]);
    if (ReplyHas(reply, "facebookAppId")) info->m_FacebookAppId = host::describe(reply["facebookAppId"]);
  }
  // Runs after the Facebook app id was stored, because initSocial takes that id and must come
  // before fbLogin. The flag is cleared even when there was nothing to log in with, so the login
  // is tried once.
  if (IsFacebookLoginPending()) {
    Social_Info* social = GetSocialInfo();
    if (social && info) {
      social->initSocial(info->m_FacebookAppId.value_or(""));
      social->mFacebookAgent->fbLogin();
    }
    SetFacebookLoginPending(false);
  }
  QRLNLog("**************************Get IDS: Start***********************************");
  if (info)
    QRLNLog("HW ID: " + std::to_string(info->m_iHWID) + " Sell ID: " + std::to_string(info->m_iAppSellId) +
            " Product ID: " + std::to_string(info->m_iAppProdId));
  QRLNLog("**************************Get IDS: End***********************************");
  if (info) {
    VXGStartLogin(info->m_iVXGId);
    if (IsGalleryOpen())
      VXGReenterWithIds(info->m_iHWID, info->m_iAppProdId, info->m_iAppSellId,
                        info->m_AppVersion.value_or(""), info->m_iVXGId);
  }
  // Exactly one of the three version events is sent per successful reply. Any value other than 1
  // or 2, for example 3, counts as a version that is fine.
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
  // The reference keeps the returned temporary alive until the end of the function. The list is
  // made of objects with a "key" and a "value"; it is turned into a map, where the last of two
  // equal keys wins.
  const nlohmann::json& polls = ReplyValue(reply, "pollIntervals");
  if (polls.is_array()) {
    nlohmann::json intervals = nlohmann::json::object();
    for (const auto& p : polls)
      if (p.is_object() && p.contains("key") && p["key"].is_string())
        intervals[p["key"].get<std::string>()] = p.value("value", nlohmann::json());
    // A reply without this key leaves the earlier interval in force. One with {"key":
    // "badgePollInterval", "value": 120} makes GetBadgePollInterval return 120 instead of its
    // default.
    if (intervals.contains("badgePollInterval"))
      replyHandlerValues().badgePollInterval = host::intValue(intervals["badgePollInterval"]);
  }
  // The listener gets only the result code as text, whereas a workflow waiting for the director
  // gets the whole reply.
  ReplyL(kEventServerURLsRetrieved, requestId, codeText);
  ReplyW(Event_DirectorDone, requestId, reply);
}

void ReplyDownloadAnsweredWithJson(const nlohmann::json& reply, int code, int requestId,
                                   const std::optional<std::string>& itemIdentifier) {
  // The kind is read before it is cleared, and cleared whatever the outcome, so the entry does not
  // outlast this answer.
  const int kind = GetDownloadKind(requestId);
  ClearDownloadKind(requestId);
  nlohmann::json data = nlohmann::json::object();
  // Success carries the pack as base64 text under "content"; failure carries only the code as
  // text. A reply without "binaryPack" still counts as success and passes an empty optional to the
  // encoder.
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
  // Kind 2 is a description pack and kind 1 an asset, both named by the item identifier when there
  // is one. Any other kind is treated as an item and named by the current sell id.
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

// Rows marked "code 0": success only with a "resultCode" of exactly 0.
bool ReplyCodeZero(const nlohmann::json& reply) {
  // Stricter than a test for a code of at least 0: a reply of {} has code 0 there but fails here,
  // and so does a resultCode of 5.
  return ReplyHas(reply, "resultCode") && host::intValue(reply["resultCode"]) == 0;
}

// The payload shared by many error events: the code as text under "errorCode", not the
// "resultCode" that the success events use.
nlohmann::json ReplyErrorCode(int code) { return {{"errorCode", std::to_string(code)}}; }

void ReplyTrackingStatus(const nlohmann::json& reply) {
  CoreUserInfo* info = GetCoreUserInfo();
  if (!info) return;
  // Both values are replaced as a whole. A reply without an "eventsDisabled" array therefore
  // enables all events again rather than keeping the previous list.
  info->m_bAppLoggingDisabled = host::intValue(ReplyValue(reply, "appDisabled")) != 0;
  info->m_DisabledEvents = nlohmann::json::array();
  const nlohmann::json events = ReplyValue(reply, "eventsDisabled");
  if (events.is_array())
    for (const auto& e : events) info->m_DisabledEvents.push_back(e);
  QRLNLog("Received Sell ID Status; Logging Disabled: " +
          std::to_string(info->m_bAppLoggingDisabled ? 1 : 0));
  QRLNLog("Received Sell ID Status; Disabled Events: " + std::to_string(info->m_DisabledEvents.size()));
  for (const auto& e : info->m_DisabledEvents) QRLNLog("    Disabled Event: " + host::describe(e));
}

// Handles the first half of an item download: it copies the file details into the request
// parameters and queues the download state, whose reply later answers the caller.
void ReplyDownloadAddress(const nlohmann::json& reply, int code, int requestId) {
  const std::string sellId = std::to_string(GetCurrentItemSellId());
  if (code < 0) {
    ReplyL(Event_DownloadItemError, requestId,
           {{"itemSellId", sellId}, {"resultCode", std::to_string(code)}});
    return;
  }
  const nlohmann::json info = ReplyValue(reply, "infoData");
  // A reference to the shared parameters, not a copy: the writes below must be in place before the
  // download state is queued. Details that the reply leaves out keep their previous value.
  nlohmann::json& params = GetRequestParams();
  for (const char* key : {"fileSize", "fileVersion", "numberOfFile", "productName"})
    if (ReplyHas(info, key)) params[key] = info[key];
  const nlohmann::json urls = ReplyValue(info, "fileURL");
  // Only the first address is used. No event is sent on this path because the queued state runs
  // under the same request id; sending one here would answer the caller twice.
  if (urls.is_array() && !urls.empty()) {
    params["fileURL"] = urls[0];
    if (CoreController* controller = GetCoreController()) controller->addState(kDownloadItemState, requestId);
    return;
  }
  // Reached with a successful code but no usable list, for instance when "infoData" is missing:
  // the lookups then give null, which is not an array.
  ReplyL(Event_DownloadItemError, requestId,
         {{"itemSellId", sellId}, {"resultCode", std::to_string(kNoDownloadAddress)}});
}

void ReplyInAppMessage(const nlohmann::json& reply, int requestId) {
  CoreUserInfo* info = GetCoreUserInfo();
  auto message = MakeInAppMessage(reply, info ? info->m_LangCode.value_or("") : std::string());
  // The message is stored before the display is decided, so it is kept even when an alert is
  // already on screen.
  if (info) info->addMessage(message);
  // In this mode the listener gets no event at all: the message is shown, or left stored while
  // another alert is visible. Only the other mode delivers the encoded message.
  if (IsShowMessageAtOnce()) {
    const auto& alert = InAppMessageAlert();
    if (alert && alert->isVisible()) return;
    if (info) info->showMessages();
    return;
  }
  ReplyL(kEventGetMessageDone, requestId, message->encode());
}

void ReplyModule(const std::string& text, const nlohmann::json& parsed, int requestId, int moduleId,
                 int moduleState) {
  // The id is cast to unsigned so that the flag test works on plain bits, whatever the sign of the
  // id. Ids without the flag, and modules that are not registered, are passed over without an
  // event.
  if ((static_cast<uint32_t>(moduleId) & kModuleIdFlag) == 0) return;
  MTX_Module* module = GetRegisteredModule(moduleId);
  if (!module) return;
  // A module always gets a JSON value. The text abc, which is not JSON, becomes {"data": "abc",
  // "dataSize": 3}, with the size counted in bytes; valid JSON is handed on unchanged.
  const nlohmann::json reply =
      parsed.is_discarded() ? nlohmann::json{{"data", text}, {"dataSize", static_cast<int64_t>(text.size())}}
                            : parsed;
  module->parseResponse(requestId, moduleState, reply);
}

// "US" passes; an absent country, a single letter and the literal "UNKNOWN" do not.
bool ReplyCountryUsable(const std::optional<std::string>& country) {
  return country && country->size() >= 2 && *country != "UNKNOWN";
}

// Shared by the XML and the JSON country lookup, so both store the country before announcing it.
// An unusable value leaves the stored country untouched.
void ReplyCountry(const std::optional<std::string>& country, int requestId) {
  CoreUserInfo* info = GetCoreUserInfo();
  if (ReplyCountryUsable(country) && info) {
    info->m_Country = *country;
    ReplyD(kEventCountryDone, requestId, *info->m_Country);
  } else {
    ReplyD(kEventCountryError, requestId, std::to_string(kCountryUnusable));
  }
}

void ReplyIPLocationXML(const std::string& text, int requestId) {
  const IPLocationResult result = ParseIPLocationXML(text);
  if (result.hasError) {
    // The number only chooses the event; the listener gets the server's text as it came. An error
    // code of "404" leads to the country error event, "-5" to the server error event.
    const int code = static_cast<int>(host::textToLongLong(result.errorCode));
    ReplyD(ReplyErrorEvent(code, kEventCountryError), requestId, result.errorCode);
    return;
  }
  ReplyCountry(result.country, requestId);
}

// libxml2 reports some errors through its global handler even when told not to; they
// are dropped while a reply is read.
void ReplyDropXmlError(void*, xmlErrorPtr) {}

// Copies the text, so the caller can free the libxml2 string straight afterwards. A null pointer
// becomes an empty string.
std::string ReplyXmlText(const xmlChar* text) {
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

// Looks for error elements first and for a country only when there are none. A result with
// neither, as from text that is not XML, is reported by ReplyCountry as unusable.
IPLocationResult ParseIPLocationXML(const std::string& xml) {
  IPLocationResult result;
  // xmlReadMemory takes its length as an int, so longer text is refused before the cast below
  // could change the number. Returning here is fine because the error handler has not been
  // replaced yet.
  if (xml.empty() || xml.size() > static_cast<size_t>(INT32_MAX)) return result;
  // The caller's handler is remembered here and put back at the end. Any new return between these
  // two points would leave the handler that drops errors installed.
  xmlStructuredErrorFunc previous = xmlStructuredError;
  void* previousContext = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(nullptr, ReplyDropXmlError);
  // No network and no DTD: nothing outside the reply is ever read, and entities are
  // left as references instead of being expanded into the tree.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "iplocation.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc) {
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (ctx) {
      xmlXPathObjectPtr errors = xmlXPathEvalExpression(BAD_CAST "//error", ctx);
      if (errors && errors->nodesetval && errors->nodesetval->nodeNr > 0) {
        result.hasError = true;
        // With several error elements the last one supplies the code. If it has no "code"
        // attribute the code is empty, but hasError stays true and the country is still not
        // searched for.
        xmlNodePtr last = errors->nodesetval->nodeTab[errors->nodesetval->nodeNr - 1];
        xmlChar* code = xmlGetProp(last, BAD_CAST "code");
        result.errorCode = ReplyXmlText(code);
        xmlFree(code);
      }
      if (errors) xmlXPathFreeObject(errors);
      if (!result.hasError) {
        xmlXPathObjectPtr locations = xmlXPathEvalExpression(BAD_CAST "//IPLocation", ctx);
        if (locations && locations->nodesetval)
          for (int i = 0; i < locations->nodesetval->nodeNr; ++i)
            for (xmlNodePtr child = locations->nodesetval->nodeTab[i]->children; child; child = child->next) {
              // Text between the elements also appears as child nodes, so these are skipped. Only
              // direct children of an IPLocation element are looked at, not deeper ones.
              if (child->type != XML_ELEMENT_NODE || !child->name) continue;
              if (ReplyXmlText(child->name) != "country") continue;
              xmlChar* value = xmlNodeGetContent(child);
              // The search does not stop at the first match, so a later country element replaces
              // an earlier one. The content is a fresh allocation, hence the copy followed by
              // xmlFree.
              if (value) result.country = ReplyXmlText(value);
              xmlFree(value);
            }
        if (locations) xmlXPathFreeObject(locations);
      }
      xmlXPathFreeContext(ctx);
    }
    // Freed last, because the XPath results and their context point into this document's nodes.
    xmlFreeDoc(doc);
  }
  xmlSetStructuredErrorFunc(previousContext, previous);
  return result;
}

// Each field is optional: what is missing from the reply, or is not a string in the case of the
// texts, stays unset in the message.
std::shared_ptr<IAMessage> MakeInAppMessage(const nlohmann::json& reply, const std::string& language) {
  auto message = std::make_shared<IAMessage>();
  // Kept as the JSON value it arrived as, so a number or a string id goes through unchanged,
  // unlike the texts below.
  if (ReplyHas(reply, "messageId")) message->messageId = reply["messageId"];
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!ReplyHas(reply, key) || !reply[key].is_string()) return std::nullopt;
    return reply[key].get<std::string>();
  };
  message->title = text("title");
  message->message = text("message");
  message->url = text("url");
  // An empty address counts as none, so the button labels are chosen as for a message without a
  // link.
  const bool withURL = message->url && !message->url->empty();
  const InAppMessageLabels labels = InAppMessageButtonLabels(language, withURL);
  message->but1 = labels.but1;
  message->but2 = labels.but2;
  return message;
}

void MoreGamesCallback(int event, int requestId, const nlohmann::json& data) {
  if (event != kEventMoreGamesExit) return;
  // The event is posted before the request's entry is erased. The entries are keyed by the decimal
  // text of the id, so request 7 is found under "7".
  PostEvent(event, requestId, data);
  if (CoreController* controller = GetCoreController())
    controller->networkRequests.erase(std::to_string(requestId));
}

// Until a director reply carries a positive interval, the badges are polled every 300 s.
int GetBadgePollInterval() {
  const int seconds = replyHandlerValues().badgePollInterval;
  return seconds > 0 ? seconds : 300;
}
// Zero or a negative value is accepted and brings back the default of GetBadgePollInterval.
void SetBadgePollInterval(int seconds) { replyHandlerValues().badgePollInterval = seconds; }
void SetShowMessageAtOnce(bool atOnce) { replyHandlerValues().showMessageAtOnce = atOnce; }
bool IsShowMessageAtOnce() { return replyHandlerValues().showMessageAtOnce; }
// Replaces the whole structure, so a field added to it later is reset too.
void ResetReplyHandlerForTesting() { replyHandlerValues() = ReplyHandlerValues(); }

// Turns one finished exchange into its effects: it splits off states 54 to 70, derives a result
// code from the text, lets the state's case store data and send the event, and finally drains
// completed workflows. Where a case only passes the reply and request id to a parser, this
// function sends no event for it on success.
void NetworkHandler_CallBack(int state, const std::string& reply, int requestId, int moduleId,
                             int moduleState, const std::optional<std::string>& itemIdentifier,
                             int returnState) {
  CoreController* controller = GetCoreController();
  // These states leave before any JSON is parsed and get the raw text, so neither the result code,
  // nor the user message log, nor the final workflow loop applies to them.
  if (state >= 54 && state <= 70) {
    if (state == 69) {
      // The reply is delivered before the paused requests are released, so the listener hears it
      // first.
      ReplyL(kEventCustomTorrikRequestDone, requestId, reply);
      if (controller) controller->unpausePendingRequests();
    } else {
      TorrikResponseHandler(state, reply, requestId);
      // Whatever ends a state-60 reply, error or not, must let the next reply through.
      if (state == 60 && controller) controller->bResponseInPending = false;
    }
    return;
  }
  QRLNLog("Response Received");
  // The last argument turns exceptions off: text that is not JSON yields a discarded value, which
  // is tested below instead of being caught.
  const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
  QRLNLog("CoreMain::NetworkHandler_CallBack, cpData:\n>>>>>>>>>>>>>>>>>>\n" + reply +
          "\n<<<<<<<<<<<<<<<<<<");
  // The starting value stands for an unreadable reply. Text such as <html> keeps -1,
  // {"resultCode": -5} gives -5, and valid JSON without a code, even [], gives 0 and so counts as
  // success.
  int code = -1;
  // State 72 is let through even when the text is not JSON, because module replies may have any
  // format; its code is then 0.
  if (!parsed.is_discarded() || state == 72) {
    code = ReplyHas(parsed, "resultCode") ? host::intValue(parsed["resultCode"]) : 0;
    // Logged whatever the code is, so a successful reply can carry a message too, and before the
    // state's event is sent, so it is already on file when that event is heard.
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
  // A reply that is not JSON reads as no dictionary at all.
  const nlohmann::json& dict = parsed.is_discarded() ? nlohmann::json() : parsed;
  QRLNLog("Result Code: " + std::to_string(code));
  const std::string codeText = std::to_string(code);
  // Positive codes count as success. The states that insist on exactly 0 use ReplyCodeZero
  // instead.
  const bool ok = code >= 0;
  CoreUserInfo* info = GetCoreUserInfo();
  switch (state) {
    // Tracking, status and advertising.
    case 1:
      // Exactly the rows this post carried are deleted; flushes hear the outcome.
      if (ok)
        FinishTrackingPost(requestId, Event_PostEventsDone, nullptr);
      else
        FinishTrackingPost(requestId, Event_PostEventsError, codeText);
      break;
    case 10:
      if (ok) {
        // The new list of disabled events has to be stored before the controller removes the
        // events it covers.
        ReplyTrackingStatus(dict);
        if (controller) controller->RemoveDisabledEvents();
      }
      break;
    case 79:
      if (ok)
        AdTracking::sharedInstance().setDisabledEvents(
            host::intValue(ReplyValue(dict, "adEventsDisabled")) != 0, ReplyValue(dict, "disabledAdEvents"));
      break;
    case 80:
      // The instance test comes first, so that a late reply does not ask for the advertising store
      // when there is none.
      if (ok && AdTracking::hasInstance()) AdTracking::sharedInstance().removePostedAdEvents();
      break;

    // User and device identity.
    case 3:
      // The flag is set before the reply is handled, because handling it may already queue the
      // waiting state, which should find this lookup's outcome.
      SetUserIdLookupFailed(!ok);
      ReplyUserId(dict, code, requestId, returnState);
      // The gated state is answered: no later request may carry it.
      if (controller) controller->iReturnState = 0;
      break;
    case 4:
      SetUserIdLookupFailed(!ok);
      ReplyAnonUserId(dict, code, requestId);
      if (controller) controller->iReturnState = 0;
      break;
    case 5:
      SetUserIdLookupFailed(!ok);
      ReplyLatestUserId(dict, code, requestId);
      break;
    case 6:
      if (ok)
        ReplyD(kEventEncryptedTokenDone, requestId,
               ReplyOrderedPairs({{"encryptedToken", ReplyValue(dict, "encryptedToken")},
                                  {"userId", ReplyValue(dict, "userId")},
                                  {"resultCode", ReplyValue(dict, "resultCode")}}));
      else
        ReplyD(kEventEncryptedTokenError, requestId, NormaliseServiceError(dict));
      break;
    case 8:
      ReplyDirector(dict, code, requestId);
      break;
    case 81:
      if (ok) {
        // The id reported is the one the controller holds, not a field of the reply, which
        // supplies only the result code.
        const std::string deviceId = controller ? controller->mQZDeviceId.value_or("") : "";
        QRLNLog("QZ Device ID validation successful: ***");
        ReplyD(Event_ValidateDeviceIdDone, requestId,
               ReplyOrderedPairs({{"QZDeviceId", deviceId}, {"resultCode", ReplyValue(dict, "resultCode")}}));
      } else {
        ReplyD(Event_ValidateDeviceIdError, requestId,
               ReplyOrderedPairs({{"resultCode", ReplyValue(dict, "resultCode")}}));
      }
      break;
    case 82:
      // Here -1, which also stands for an unreadable reply, is treated apart from the other
      // errors: it keeps the time of the last request and marks the lookup as failed. A code of -5
      // clears the time and the flag, yet still ends in the error event below.
      if (code != -1) SetLastDeviceIdRequestTime(0);
      SetDeviceIdLookupFailed(code == -1);
      if (ok) {
        if (controller) {
          // Stored before the next call, which takes no argument and fills the id into the pending
          // requests.
          if (ReplyHas(dict, "deviceId")) controller->storeQZDeviceId(host::describe(dict["deviceId"]));
          controller->replaceQZDIDInPendingRequests();
        }
        ReplyD(Event_GetQZDeviceIdDone, requestId,
               ReplyOrderedPairs({{"QZDeviceId", ReplyHas(dict, "deviceId")
                                                     ? nlohmann::json(host::describe(dict["deviceId"]))
                                                     : nlohmann::json()},
                                  {"resultCode", ReplyValue(dict, "resultCode")}}));
      } else {
        // The requests that need a device id are ended only when there is no cached one; with a
        // cached id they stay in the queue.
        const auto cached = LoadCachedQZDeviceId();
        if ((!cached || cached->empty()) && controller)
          controller->removeRequestsUsingQZDIDWithEvent(Event_ServerError);
        ReplyD(Event_GetQZDeviceIdError, requestId,
               ReplyOrderedPairs({{"resultCode", ReplyValue(dict, "resultCode")}}));
      }
      break;
    case 83:
      // Both outcomes deliver the whole reply, so only the event number tells them apart.
      ReplyD(ok ? kEventState83Done : kEventState83Error, requestId, dict);
      break;

    // Push, application and profile.
    case 11:
      if (ok) {
        ReplyD(kEventRegisterTokenDone, requestId, nullptr);
      } else {
        // A refused token is forgotten before the error is sent, so the stored value no longer
        // claims a token the server did not accept.
        if (info) info->m_DeviceToken = std::string();
        ReplyD(Event_RegisterTokenError, requestId, codeText);
      }
      break;
    case 12:
      // Answered by the scheduler itself with no text: the sell id is already known.
      if (ok || reply.empty())
        ReplyL(kEventGetAppSellIdDone, requestId, std::to_string(info ? info->m_iAppSellId : 0));
      else
        ReplyL(kEventGetAppSellIdError, requestId, codeText);
      break;
    case 21:
      // The flag is delivered as the text "1" or "0", as it is for state 25.
      if (ok)
        ReplyL(kEventDidInstallAppDone, requestId,
               host::boolValue(ReplyValue(dict, "purchased")) ? "1" : "0");
      else
        ReplyL(kEventDidInstallAppError, requestId, codeText);
      break;
    case 25:
      if (ok)
        ReplyL(kEventIsFacebookEnabledDone, requestId,
               host::boolValue(ReplyValue(dict, "enabled")) ? "1" : "0");
      else
        ReplyL(kEventIsFacebookEnabledError, requestId, codeText);
      break;
    case 33:
      // This state sends no event. Only a non-empty "authSrc" marks the user as registered;
      // otherwise the stored flag and name stay as they were. For a registered user without a
      // display name the old name is cleared.
      if (ok && info) {
        const nlohmann::json sources = ReplyValue(dict, "authSrc");
        if ((sources.is_array() || sources.is_object()) && !sources.empty()) {
          info->m_bUserRegistered = true;
          if (ReplyHas(dict, "displayName") && dict["displayName"].is_string())
            info->m_UserName = dict["displayName"].get<std::string>();
          else
            info->m_UserName.reset();
        }
      }
      break;
    case 75:
      if (ok)
        ReplyL(kEventSendPushNotificationDone, requestId, nullptr);
      else
        ReplyL(kEventSendPushNotificationError, requestId, codeText);
      break;
    case 76:
      if (ReplyCodeZero(dict))
        ReplyL(kEventGetMessageTemplateDone, requestId,
               ReplyOrderedPairs({{"resultCode", ReplyValue(dict, "resultCode")},
                                  {"message", ReplyValue(dict, "message")}}));
      else
        ReplyL(kEventGetMessageTemplateError, requestId, NormaliseServiceError(dict));
      break;

    // Downloads.
    case 13:
      ReplyDownloadAnsweredWithJson(dict, code, requestId, itemIdentifier);
      break;
    case 29:
      ReplyDownloadAddress(dict, code, requestId);
      break;

    // Promotions and in-app messages.
    case 22:
      if (ok) {
        PromotionCaches& caches = GetPromotionCaches();
        // The cache is replaced first and the event is encoded from it, so the listener and later
        // readers see the same banner.
        caches.bannerCache = ParseBanner(dict);
        ReplyL(Event_GetBannerDone, requestId, caches.bannerCache->encode());
      } else {
        // Only the language noted for the cache is cleared; the cached banner itself is not
        // touched here. State 23 does the same for the tickers.
        GetPromotionCaches().bannerCacheLanguage.reset();
        ReplyL(Event_GetBannerError, requestId, codeText);
      }
      break;
    case 23:
      if (ok) {
        ReplyL(kEventGetTickerDone, requestId, EncodeRecords(ParseTickers(dict)));
      } else {
        GetPromotionCaches().tickerCacheLanguage.reset();
        ReplyL(Event_GetTickerError, requestId, codeText);
      }
      break;
    case 24:
      if (ok)
        ReplyInAppMessage(dict, requestId);
      else
        ReplyL(Event_GetMessageError, requestId, codeText);
      break;
    case 35:
      if (ok)
        ReplyL(kEventGetBannersDone, requestId, EncodeRecords(ParseBanners(dict)));
      else
        ReplyL(Event_GetBannersError, requestId, codeText);
      break;

    // Store catalogue.
    case 26:
      if (ok) {
        ParseProductList(dict, requestId);
      } else {
        // The cached products are dropped before the error goes out, so a listener reacting to it
        // does not find the old list.
        DropProductCache();
        ReplyL(Event_GetAvailableItemsError, requestId, codeText);
      }
      break;
    case 36:
      if (ok)
        ParseCategories(dict, requestId);
      else
        ReplyL(Event_GetCategoriesError, requestId, codeText);
      break;
    case 37:
      if (ok)
        ParseBadgeCount(dict, requestId);
      else
        ReplyL(Event_GetStoreBadgesCountError, requestId, codeText);
      break;

    // Feeds, stories, registration texts and logo messages.
    case 14:
      if (ok) {
        ParseNewsFeed(dict, requestId, code, NewsFeedKind::News);
      } else {
        QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
        // Runs before the cache is tested, since it may remove entries, and feeds of removed
        // friends should not be delivered as a substitute.
        cache.deleteNewsFeedsFromRemovedFriends();
        // A failed fetch falls back to the cached feeds and is reported as a success, with
        // "resultCode" fixed at "0" rather than the real negative code. The error is heard only
        // when the cache is empty.
        if (cache.hasNewsFeedsCache())
          ReplyD(kEventGetUserFeedsDone, requestId,
                 {{"resultCode", "0"}, {"newsFeedData", EncodeNewsFeedList(cache.getNewsFeeds())}});
        else
          ReplyD(kEventGetUserFeedsError, requestId, ReplyErrorCode(code));
      }
      break;
    case 42:
      if (ok)
        ParseNewsFeed(dict, requestId, code, NewsFeedKind::Challenges);
      else
        ReplyD(kEventGetChallengesError, requestId, ReplyErrorCode(code));
      break;
    case 15:
      if (ok)
        ReplyD(kEventPostStoryDone, requestId, {{"resultCode", codeText}});
      else
        ReplyD(kEventPostStoryError, requestId, ReplyErrorCode(code));
      break;
    case 16:
      if (ok)
        ReplyD(kEventDeleteStoryDone, requestId, {{"resultCode", codeText}});
      else
        ReplyD(ReplyErrorEvent(code, kEventDeleteStoryError), requestId, ReplyErrorCode(code));
      break;
    case 17:
      if (ok) {
        // The local feeds are cleared only after the server has confirmed, so a failed request
        // leaves them in place.
        QZMTX_KORVAData::getInstance().clearNewsFeeds();
        ReplyL(kEventClearFeedsDone, requestId, {{"resultCode", codeText}});
      } else {
        ReplyL(Event_ClearFeedsError, requestId, ReplyErrorCode(code));
      }
      break;
    case 18:
      if (ok)
        ReplyL(kEventRegistrationMessagesDone, requestId, ParseRegistrationMessages(dict, code));
      else
        ReplyL(kEventRegistrationMessagesError, requestId, ReplyErrorCode(code));
      break;
    case 19:
      if (ok)
        ParseOptionalRegistrationFields(dict, requestId, code);
      else
        ReplyL(kEventOptionalRegistrationFieldsError, requestId, ReplyErrorCode(code));
      break;
    case 20:
      if (ok)
        ParseLogoMessages(dict, requestId, code);
      else
        ReplyD(ReplyErrorEvent(code, kEventGetLogoMessagesError), requestId, ReplyErrorCode(code));
      break;
    case 50:
      if (ok)
        ReplyD(kEventHalvexDisabledMessageDone, requestId, ParseRegistrationMessages(dict, code));
      else
        ReplyD(ReplyErrorEvent(code, kEventHalvexDisabledMessageError), requestId, ReplyErrorCode(code));
      break;

    // Friends, profiles and games.
    case 39:
      if (ok) {
        // The parsed reply is const, so the ids are rewritten in a copy. Each one becomes text,
        // which gives the receiver a uniform list even if the server mixes numbers and strings;
        // the other fields pass unchanged.
        nlohmann::json copy = dict;
        if (ReplyHas(copy, "uids") && copy["uids"].is_array()) {
          nlohmann::json texts = nlohmann::json::array();
          for (const auto& id : copy["uids"]) texts.push_back(host::describe(id));
          copy["uids"] = texts;
        }
        ReplyD(kEventIsAppUserDone, requestId, copy);
      } else {
        ReplyD(kEventIsAppUserError, requestId, NormaliseServiceError(dict));
      }
      break;
    case 40:
      // A reply without a "resultCode" is an error here. On success the literal "0" comes last in
      // the ordered pairs, so it is left out when the reply has no "serverApiVersion".
      if (ReplyCodeZero(dict))
        ReplyD(kEventUserProfileDone, requestId,
               ReplyOrderedPairs({{"userProfile", IdentityUserProfile::initWithServerResponse(dict).encode()},
                                  {"serverApiVersion", ReplyValue(dict, "serverApiVersion")},
                                  {"resultCode", "0"}}));
      else
        ReplyD(kEventUserProfileError, requestId, NormaliseServiceError(dict));
      break;
    case 41:
      if (ReplyCodeZero(dict))
        ReplyD(kEventChangeUserProfileDone, requestId, dict);
      else
        ReplyD(kEventChangeUserProfileError, requestId, NormaliseServiceError(dict));
      break;
    case 43:
    case 44:
      if (ok)
        FillGetGamesOwned(dict, requestId, code);
      else
        ReplyD(ReplyErrorEvent(code, Event_GetGamesOwnedError), requestId, ReplyErrorCode(code));
      break;
    case 45:
    case 46:
      if (ok)
        ParseGameInfo(dict, requestId, code);
      else
        ReplyD(ReplyErrorEvent(code, kEventGetGameInfoError), requestId, ReplyErrorCode(code));
      break;
    case 47:
      if (ok)
        ReplyD(kEventSetOwnedGameDone, requestId, {{"resultCode", codeText}});
      else
        ReplyD(ReplyErrorEvent(code, kEventSetOwnedGameError), requestId, ReplyErrorCode(code));
      break;
    case 48:
      // Success needs the user id as well as a good code; a reply without it takes the error path.
      // The privacy list is flattened, so {"categoryLabel": "games", "status": 1} becomes "games":
      // 1 beside "userId", and entries lacking either field are skipped.
      if (ok && ReplyHas(dict, "qzmUserId")) {
        nlohmann::json result = {{"userId", dict["qzmUserId"]}};
        const nlohmann::json privacy = ReplyValue(dict, "feedPrivacyData");
        if (privacy.is_array())
          for (const auto& p : privacy)
            if (ReplyHas(p, "categoryLabel") && ReplyHas(p, "status"))
              result[host::describe(p["categoryLabel"])] = p["status"];
        ReplyD(kEventStoryPrivacyDone, requestId, result);
      } else {
        ReplyD(kEventStoryPrivacyError, requestId, NormaliseServiceError(dict));
      }
      break;
    case 49:
      if (ok)
        ReplyD(kEventChangeStoryPrivacyDone, requestId, dict);
      else
        ReplyD(kEventChangeStoryPrivacyError, requestId, NormaliseServiceError(dict));
      break;
    case 51:
      if (ReplyCodeZero(dict))
        ReplyD(kEventZentariIdsDone, requestId, dict);
      else
        ReplyD(kEventZentariIdsError, requestId, NormaliseServiceError(dict));
      break;

    // Server switches and country.
    case 52:
      if (ok) {
        // Stored before the event, which carries no data, so the receiver has to read the new
        // switches from the store.
        StoreServerSwitches(dict);
        ReplyD(Event_SwitchesDone, requestId, nullptr);
      } else {
        ReplyD(ReplyErrorEvent(code, Event_SwitchesError), requestId, nullptr);
      }
      break;
    case 73:
      // This reply is XML, so the raw text is passed on. The -1 it was given as a failed JSON
      // parse is not consulted.
      ReplyIPLocationXML(reply, requestId);
      break;
    case 74:
      if (ok) {
        // A country code that is not a string is treated as absent and ends in the same error as
        // an unusable one.
        const nlohmann::json country = ReplyValue(dict, "countryCode");
        ReplyCountry(
            country.is_string() ? std::optional<std::string>(country.get<std::string>()) : std::nullopt,
            requestId);
      } else {
        ReplyD(kEventCountryError, requestId, NormaliseServiceError(dict));
      }
      break;

    case 72:
      // Gets both the raw text and the parse result, because only the module path still has a use
      // for text that is not JSON.
      ReplyModule(reply, parsed, requestId, moduleId, moduleState);
      break;
    default:
      // An unknown state is only logged and no event is sent, so a new state needs its own case
      // for its caller to get an answer.
      QRLNLog("No reply handler for state " + GetStateName(state, 0, 0));
      break;
  }
  // A completion may end the manager itself (the application leaving for the background).
  while (ChainedRequestManager::hasInstance() &&
         ChainedRequestManager::getInstance().hasCompletedChainedRequests())
    ChainedRequestManager::getInstance().sendCompletedChainedRequestEvents();
  QRLNLog("End of CallBack");
}
