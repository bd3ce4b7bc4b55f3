/*
 * Turns the controller's current state and the shared request parameters into one HTTP request
 * record and queues it. BuildRequest first turns away states that have no request, then prepares
 * encoded values and helpers that a large switch uses to choose address, method, headers and body.
 * A second switch adds the client header of leaderboard requests, and the common headers are
 * merged last. The state and the parameters must be set before the call. Once a controller exists,
 * each way out empties the parameters, so one request's values do not leak into the next.
 */
#include "App/RequestBuilder.h"

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/MTX_Module.h"
#include "App/ServerURLs.h"
#include "App/TrackingStore.h"
#include "StoreUI/AdTracking.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/Social_Info.h"

namespace {

// Starts without a separator and ends without one, for example "hwId=42&apiVer=1.0.0", so rows
// supply the "?" before it and the "&" after it. The hardware id is 0 while there is no user info.
std::string BuilderStdPrefix(const CoreUserInfo* info, const char* apiVersion) {
  return "hwId=" + std::to_string(info ? info->m_iHWID : 0) + "&apiVer=" + apiVersion;
}


}  // namespace

// The two identity headers are sent only when they mean something: a sell id of at least 1 and a
// non-empty user id. The others go out even before any user info exists.
nlohmann::json CommonRequestHeaders() {
  nlohmann::json headers = nlohmann::json::object();
  CoreUserInfo* info = GetCoreUserInfo();
  if (info && info->m_iAppSellId >= 1) headers["QZ-SELL-ID"] = std::to_string(info->m_iAppSellId);
  if (info && info->m_QZUID && !info->m_QZUID->empty()) headers["QZM-USER-ID"] = *info->m_QZUID;
  headers["SDK-VERSION"] = kQRLNSdkVersion;
  headers["Content-Type"] = "application/json";
  headers["Accept-Encoding"] = "gzip";
  return headers;
}

// The second argument is ignored; the input is GetRequestParams(), which the caller fills
// beforehand. Without a controller the call does nothing and leaves those parameters as they are.
void BuildRequest(int requestId, const nlohmann::json* /*parameters*/) {
  CoreController* controller = GetCoreController();
  if (!controller) return;
  const int state = controller->iCurrState;
  nlohmann::json& params = GetRequestParams();
  // This list has to agree with the switch below: a new row for a number excluded here, or for one
  // above 83, is not reached until the check is changed as well.
  if (state < 1 || state > 83 || state == 2 || state == 7 || state == 9 || state == 53 || state == 62 ||
      state == 63 || state == 64 || state == 71) {
    QRLNLog("State Not Found: " + std::to_string(state));
    // Nothing is queued; what was filled for it must not reach the next request.
    params = nlohmann::json::object();
    return;
  }
  CoreUserInfo* info = GetCoreUserInfo();
  std::string url;
  std::string method = "GET";
  std::optional<std::string> body;
  int moduleId = 0, moduleState = 0;
  nlohmann::json headers = nlohmann::json::object();

  // Without user info the three ids go out as 0; the request is still built.
  const int hwId = info ? info->m_iHWID : 0;
  const int appSellId = info ? info->m_iAppSellId : 0;
  const int appProdId = info ? info->m_iAppProdId : 0;
  // One query or form value: percent-encoded, so that "&", "=", "+", "#" and "?" inside
  // it stay part of the value. A missing value keeps the "(null)" text that the queue's
  // placeholder rewriting looks for.
  auto q = [&](const std::optional<std::string>& value) -> std::string {
    return value ? controller->stringURLEncode(*value) : std::string("(null)");
  };
  // Gives the parameter as text whatever its JSON type. Missing and null both come back as absent,
  // which q then writes as "(null)".
  auto param = [&](const char* key) -> std::optional<std::string> {
    if (!params.is_object() || !params.contains(key) || params[key].is_null()) return std::nullopt;
    return host::describe(params[key]);
  };
  auto qp = [&](const char* key) { return q(param(key)); };
  // A query fragment built by a service function ("name=value&..."): kept as given.
  auto fragment = [&](const char* key) { return host::stringForKey(params, key); };
  auto num = [](int v) { return std::to_string(v); };
  // These three are already percent-encoded, so rows append them directly. Passing one through q
  // again would encode its percent signs a second time.
  const std::string uid = q(info ? info->m_QZUID : std::nullopt);
  const std::string lang = q(info ? info->m_LangCode : std::nullopt);
  const std::string appVersion = q(info ? info->m_AppVersion : std::nullopt);
  auto stdq = [&](const char* api) { return BuilderStdPrefix(info, api); };
  // The standard prefix plus the app's own ids, for example
  // "hwId=42&apiVer=1.0.1&productId=7&sellId=9".
  auto stdps = [&](const char* api) {
    return BuilderStdPrefix(info, api) + "&productId=" + num(appProdId) + "&sellId=" + num(appSellId);
  };
  // The posted text is the "params" entry exactly as the service function built it, so that
  // function must have encoded its values already.
  auto paramsBody = [&]() { body = fragment("params"); };
  const std::string user = GetModuleBaseURL("user");
  const std::string m2u = GetModuleBaseURL("m2u");
  const std::string product = GetModuleBaseURL("product");
  const std::string drm = GetModuleBaseURL("drm");
  const std::string tracking = GetModuleBaseURL("tracking");
  const std::string director = GetModuleBaseURL("director");
  const std::string torrik = GetModuleBaseURL("torrik");
  Social_Info* social = GetSocialInfo();
  // The body comes from the post parameters Social_Info holds at this moment, so a row that sets
  // them must do so before calling this. Without a Social_Info the body is empty, not absent.
  auto socialBody = [&]() { body = social ? social->getParamsData() : std::string(); };
  const std::optional<std::string> gameCode = info ? info->m_TorrikGameCode : std::nullopt;
  // Comma-separated leaderboard ids: the commas stay as they are.
  auto ids = [&](const std::optional<std::string>& list) {
    return list ? controller->stringURLEncode(*list, std::string(",")) : std::string("(null)");
  };
  // Social values are read once up front. Without a Social_Info the optional ones are absent and
  // show up as "(null)" in the rows that use them.
  const std::optional<std::string> friendsList = social ? social->friendsList() : std::nullopt;
  const std::optional<std::string> statType = social ? social->currentStatType() : std::nullopt;
  const std::string period = social ? social->currentPeriod() : std::string();
  const std::optional<std::string> torrikUserId = social ? social->getSocialCurrentUserTorrikId() : std::nullopt;
  const std::optional<std::string> sessionKey = social ? social->tkSessionKey() : std::nullopt;
  // Session headers of the leaderboard posts made on the signed-in user's behalf.
  auto torrikSessionHeaders = [&]() {
    // Each header is added only when its value is known. The values are not percent-encoded, as
    // they are header text and not part of an address.
    if (sessionKey) headers["tk_session_key"] = *sessionKey;
    if (torrikUserId) headers["tk_uid"] = *torrikUserId;
  };

  // A row starts from a GET without a body and changes only what differs. An address left empty is
  // still queued, unless the row returns early.
  switch (state) {
    // Both states send the same request; the currState entry of the record still tells them apart
    // afterwards.
    case 3:
    case 5:
      url = user + "/user/api/iphone/getLatestUid?" + stdq("1.0.0") + "&qzdeviceid=" + q(GetQZDeviceId());
      // The time noted is when the request is built and queued, not when a reply arrives.
      SetLastUidRequestTime(host::nowWallMs());
      break;
    case 4: {
      const auto priority = param("updatePriority");
      // A missing or empty priority is sent as "false" rather than as the "(null)" text that q
      // would give.
      url = user + "/user/api/iphone/getAnonUid?" + stdq("1.0.0") + "&qzdeviceid=" + q(GetQZDeviceId()) +
            "&updatePriority=" + (priority && !priority->empty() ? q(priority) : std::string("false"));
      SetLastUidRequestTime(host::nowWallMs());
      break;
    }
    // The uid comes from the request parameters here, so it can differ from the one in the user
    // info.
    case 6:
      url = user + "/user/api/iphone/getEncryptedToken?" + stdq("1.0.0") + "&uid=" + qp("uid") +
            "&qzdeviceid=" + qp("udidHash");
      break;
    case 25:
      url = user + "/user/api/core/isFacebookEnabled?" + stdq("1.0.0") + "&&productId=" + num(appProdId) +
            "&sellId=" + num(appSellId) + "&uid=" + uid;
      break;
    case 33:
      url = user + "/user/api/core/getProfile?" + stdq("1.0.0") + "&uid=" + uid;
      break;
    case 40: {
      const SocialUser self = IdentityModuleGetCurrentSocialUser();
      const auto token = IdentityModuleGetAuthToken();
      // An unknown own id or token is sent as an empty value instead of "(null)", which keeps the
      // queue's placeholder rewriting away from it.
      url = user + "/user/api/core/getUserProfile?" + stdq("1.0.0") + "&velmarId=" + qp("velmarId") +
            "&selfVelmarId=" + (self.velmarId ? q(self.velmarId) : std::string()) +
            "&authToken=" + (token ? q(token) : std::string());
      break;
    }
    case 48:
      url = user + "/user/api/core/getPostStoryPrivacySettings?" + stdq("1.0.0") + "&uid=" + qp("uid");
      break;
    case 49:
      url = user + "/user/api/core/changePostStoryPrivacySettings?" + stdq("1.0.0");
      method = "POST";
      paramsBody();
      break;
    case 81:
      // No "&" is added before the fragment, so it has to begin with one. State 82 relies on the
      // same, while the message rows further down add the separator themselves.
      url = user + "/user/api/iphone/validateDeviceID?" + stdq("1.0.0") + fragment("params");
      break;
    case 82: {
      url = user + "/user/api/iphone/getDeviceID?" + stdq("1.0.0") + fragment("params");
      const auto& atUpdate = info ? info->m_QZUIDAtNoUdidUpdate : std::nullopt;
      // The id is sent only when it reads as a number of at least 1: "15" adds "&uidAtUpdate=15",
      // while "0" or an empty text adds nothing.
      if (atUpdate && !atUpdate->empty() && host::textToLongLong(*atUpdate) >= 1)
        url += "&uidAtUpdate=" + q(atUpdate);
      SetLastDeviceIdRequestTime(host::nowWallMs());
      break;
    }
    case 83:
      url = user + "/user/api/iphone/isUidAnon?hwId=" + num(hwId) + "&apiVer=1.0.0&uid=" + qp("uid");
      break;

    case 14:
    case 42:
      url = m2u + "/m2u/api/core/getUserFeedsForAllGames?" + stdps("1.0.1") + "&" + fragment("params");
      break;
    case 15:
      url = m2u + "/m2u/api/core/postStory";
      method = "POST";
      paramsBody();
      break;
    case 16:
      url = m2u + "/m2u/api/core/deleteStory?" + stdq("1.0.1") + "&" + fragment("params");
      // The story is named in the query, since the record takes a body only for POST.
      method = "DELETE";
      break;
    case 17:
      url = m2u + "/m2u/api/core/clearFeeds?" + stdps("1.0.1") + "&owner=" + uid;
      method = "POST";
      // An empty body is not the same as none: the record gets a "postData" entry holding "",
      // which it would lack if body stayed unset.
      body = std::string();
      break;
    case 18:
    case 50:
      url = m2u + "/m2u/api/core/getRegistrationMessages?" + stdq("1.0.1") + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&" + fragment("params");
      break;
    case 19:
      url = m2u + "/m2u/api/core/getOptionalRegistrationFields?" + stdq("1.0.1") + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&" + fragment("params");
      break;
    case 20:
      url = m2u + "/m2u/api/core/getLogoMessages?" + stdq("1.0.1") + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&" + fragment("params");
      break;
    case 22:
      url = m2u + "/m2u/api/core/getBanner?" + stdq("1.0.1") + "&uid=" + uid + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&type=" + num(RecordInt(params, "type"));
      break;
    case 23:
      url = m2u + "/m2u/api/core/getTickers?" + stdq("1.0.1") + "&uid=" + uid + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&type=" + num(RecordInt(params, "type")) +
            "&maxTickers=" + num(RecordInt(params, "maxTickers"));
      break;
    case 24: {
      std::string excluded;
      // Joins the ids with commas and no leading comma: "12" and "15" give "12,15". The list is
      // empty without user info, and the parameter is then sent with an empty value.
      if (info)
        for (const auto& id : info->m_ExcludedMessageIds) excluded += (excluded.empty() ? "" : ",") + id;
      url = m2u + "/m2u/api/core/getMessage?" + stdq("1.0.1") + "&uid=" + uid + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&type=" + num(RecordInt(params, "type")) +
            "&excludeIds=" + controller->stringURLEncode(excluded, std::string(",")) + "&isKorvaMessage=" +
            (IdentityModuleIsLoggedIn() ? "true" : "false");
      break;
    }
    case 35:
      url = m2u + "/m2u/api/core/getBanners?" + stdq("1.0.1") + "&uid=" + uid + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&type=" + num(RecordInt(params, "type"));
      break;

    case 10:
      url = tracking + "/tracking/api/core/getSellIdStatus?" + stdq("1.0.0") + "&sellId=" + num(appSellId);
      break;
    case 21:
      url = tracking + "/tracking/api/core/isProductPurchased?" + stdq("1.0.2") + "&" + fragment("params");
      break;

    case 26:
      url = product + "/product/api/core/getAvailableItems?" + stdq("1.0.0") + "&masterSellId=" + num(appSellId) +
            "&langCode=" + lang + "&typeSubstr=1&ver=" + appVersion + "&uid=" + uid + "&sdkVer=" + kQRLNSdkVersion;
      break;
    case 29:
      // Uses the sell id of the current item, where the neighbouring rows send the app's own.
      url = product + "/product/api/core/getDownloadItemUrl?" + stdq("1.1.3") + "&uid=" + uid +
            "&langCode=" + lang + "&sellId=" + num(GetCurrentItemSellId()) + "&ver=" + appVersion;
      break;
    case 36:
      url = product + "/product/api/core/getMTXGameCategories?" + stdq("1.1.3") +
            "&masterSellId=" + num(appSellId) + "&langCode=" + lang;
      break;
    case 37:
      url = product + "/product/api/core/getBadgeCount?" + stdq("1.0.0") + "&masterSellId=" + num(appSellId) +
            "&langCode=" + lang + "&typeSubstr=1&ver=" + appVersion + "&uid=" + uid;
      break;
    case 38:
      url = product + "/product/api/core/getFreeDownloadedItems?" + stdq("1.0.0") + "&uid=" + uid +
            "&masterSellId=" + num(appSellId);
      break;
    // The meaning of "params" depends on the state. Here it is a single bare value that gets
    // encoded into the query; for 46, which posts to the same address, it is a finished body sent
    // as given. States 43 and 44 divide in the same way.
    case 45:
      url = product + "/product/api/core/getGameInfo?" + stdq("1.0.1") + "&sellId=" + qp("params") +
            "&langCode=" + lang;
      break;
    case 46:
      url = product + "/product/api/core/getGameInfo";
      method = "POST";
      paramsBody();
      break;

    case 43:
      url = drm + "/drm/api/core/getOwnedGamesById?" + stdq("1.0.0") + "&uid=" + qp("params");
      break;
    case 44:
      url = drm + "/drm/api/core/getOwnedGamesById";
      method = "POST";
      paramsBody();
      break;
    case 47:
      url = drm + "/drm/api/core/setOwnedGame";
      method = "POST";
      paramsBody();
      break;

    case 8:
      // The prefix is written out by hand and carries no hwId, unlike the other rows, which send 0
      // while it is unknown. An unknown uid is sent empty rather than as "(null)".
      url = director + "/director/api/iphone/getDirectionByBundle?apiVer=1.1.3&deviceString=" +
            q(GetDeviceModel()) + "&bundleId=" + q(host::describe(host::infoPlistValue("CFBundleIdentifier"))) +
            "&sdkVer=" + kQRLNSdkVersion + "&sdkCfg=DL&serverEnvironment=" + q(GetServerEnvironment()) +
            "&uid=" + (info && info->m_QZUID ? q(info->m_QZUID) : std::string());
      SetLastDirectorRequestTime(host::nowWallMs());
      break;
    case 52:
      url = director + "/director/api/core/getSwitchesBasedOnSellId?" + stdq("1.1.3") + "&sellId=" + num(appSellId);
      break;
    case 74:
      url = GetModuleBaseURL("cipgl") + "/cipgl/api/core/getGeolocationFromRequest?" + stdq("1.0.0");
      break;
    case 79:
      url = GetModuleBaseURL("s2s") + "/s2s/api/core/getEventPostingRules?" + stdq("1.0.0") +
            "&sellId=" + num(appSellId);
      break;

    case 11: {
      std::string token = info && info->m_DeviceToken ? *info->m_DeviceToken : std::string();
      // The token may be held in its printed data form; "<a1b2 c3d4>" becomes "a1b2c3d4". With no
      // token the parameter is sent empty.
      std::erase_if(token, [](char c) { return c == ' ' || c == '<' || c == '>'; });
      const auto revokeId = param("revokeId");
      url = m2u + "/m2u/api/iphone/storePushToken?" + stdq("1.0.1") + "&uid=" + uid + "&token=" + q(token) +
            "&language=" + lang + "&sellId=" + num(appSellId) + "&productId=" + num(appProdId) +
            (revokeId ? "&revokeId=" + q(revokeId) : std::string());
      break;
    }
    case 39:
      url = drm + "/drm/api/core/isAppUser";
      method = "POST";
      socialBody();
      break;
    case 41:
      url = user + "/user/api/core/changeUserProfile";
      method = "POST";
      socialBody();
      break;
    case 51:
      url = user + "/user/api/core/getZentariIds?" + stdq("1.0.0");
      method = "POST";
      socialBody();
      break;
    case 68:
    case 76:
      url = m2u + "/m2u/api/iphone/getMessageFromTemplate";
      method = "POST";
      socialBody();
      break;
    case 75:
      url = m2u + "/m2u/api/iphone/sendPushNotificationTemplateByUid";
      method = "POST";
      socialBody();
      break;

    case 54:
      url = torrik + "/tk/users?application=" + qp("application") + "&applicationUserId=" + qp("applicationUserId");
      break;
    case 55:
      url = torrik + "/tk/users";
      method = "POST";
      headers["tk_auth_method"] = host::describeKey(params, "authMethod");
      headers["tk_auth_params"] = host::describeKey(params, "authParams");
      headers["Content-Type"] = "application/xml";
      // The parameters have to be set before socialBody reads them back as the body. The values
      // are encoded here.
      if (social)
        social->setPostParams({{"game", q(gameCode)},
                               {"application", qp("application")},
                               {"applicationUserId", qp("applicationUserId")}});
      socialBody();
      break;
    // The two states differ only in the form field that carries the friends: "applicationUserIds"
    // for 56, "userIds" for 60.
    case 56:
    case 60:
      url = torrik + "/tk/userlist";
      method = "POST";
      if (social)
        social->setPostParams({{"game", q(gameCode)},
                               {"application", q(Social_Info::appName())},
                               {state == 56 ? "applicationUserIds" : "userIds", ids(friendsList)}});
      socialBody();
      break;
    case 57:
      url = torrik + "/tk/users/" + qp("torrikUserId") + "/token?game=" + q(gameCode) + "&sellId=" + num(appSellId);
      headers["tk_auth_method"] = host::describeKey(params, "authMethod");
      headers["tk_auth_params"] = host::describeKey(params, "authParams");
      headers["iphone_udid"] = GetQZDeviceId();
      headers["zentari_uid"] = host::describeKey(params, "zentariUserId");
      break;
    case 58:
      // The period is a query tail of its own ("&..."), kept as given.
      url = torrik + "/tk/stats?game=" + q(gameCode) + "&statTypeCode=" + q(statType) + "&count=25&rank=true" + period;
      break;
    case 59:
      // The friends list is part of the path here, with its ids separated by plain commas. The
      // period is a ready query tail, as for state 58.
      url = torrik + "/tk/userlist/" + ids(friendsList) + "/stats?game=" + q(gameCode) +
            "&rank=true&statTypeCode=" + q(statType) + "&realTime=true" + period;
      break;
    case 61:
      if (!torrikUserId) {
        // Without the leaderboard user there is no address to post to: nothing is
        // queued and the caller gets the score's error event.
        QRLNLog("*** Error, attempting to POST STAT with torrikUserId==nil ***");
        PostDelayedEvent(Event_PostScoreError, requestId,
                         MakeErrorDictionary(nullptr, nullptr, "-1006", nullptr, nullptr), false);
        params = nlohmann::json::object();
        return;
      }
      url = torrik + "/tk/users/" + q(torrikUserId) + "/stats?game=" + q(gameCode) + "&statTypeCode=" + q(statType);
      method = "POST";
      torrikSessionHeaders();
      socialBody();
      break;
    case 65:
      // The user is the one Social_Info holds for achievements, a separate value from
      // torrikUserId, so no signed-in leaderboard user is needed for this request.
      url = torrik + "/tk/users/" + q(social ? social->achievementsUserId() : std::nullopt) +
            "/achievement?game=" + q(gameCode);
      break;
    case 67:
      url = torrik + "/tk/achievementtypes?game=" + q(gameCode);
      break;
    case 69: {
      // The caller's path and query, kept as given.
      url = torrik + "/tk" + fragment("uri");
      // The user id header is held back unless there is a session key to go with it. The caller's
      // headers are copied afterwards, so they win over the session headers of the same name.
      if (sessionKey) torrikSessionHeaders();
      if (params.contains("headers") && params["headers"].is_object())
        for (auto it = params["headers"].begin(); it != params["headers"].end(); ++it)
          headers[it.key()] = host::describe(it.value());
      // The caller picks the method by number: 1 is POST with "bodyString" as the body, 2 is PUT
      // without a body, and anything else, including a missing entry, stays GET.
      const int kind = params.contains("method") ? host::intValue(params["method"]) : 0;
      if (kind == 1) {
        method = "POST";
        body = fragment("bodyString");
      } else if (kind == 2) {
        method = "PUT";
      }
      break;
    }
    case 70:
      url = torrik + "/tk/userlist";
      method = "POST";
      // Builds the form text directly instead of through setPostParams, so the post parameters
      // held by Social_Info are not touched.
      body = "game=" + q(gameCode) + "&application=" + q(Social_Info::appName()) +
             "&applicationUserIds=" + ids(param("zentariIds")) + "&";
      break;
    case 73:
      url = torrik + "/tk/iplocation";
      break;

    case 12:
      break;
    case 13:
      // The caller gives the complete address, so neither a server base nor the standard prefix is
      // added and nothing is encoded.
      url = fragment("fileURL");
      break;

    case 66:
      if (torrikUserId) {
        // social needs no null check in this branch: torrikUserId can hold a value only when
        // social is not null.
        url = torrik + "/tk/users/" + q(torrikUserId) + "/achievement?game=" + q(gameCode) +
              "&achievementTypeCode=" + q(social->achievementTypeCode());
        method = "POST";
        torrikSessionHeaders();
        socialBody();
        break;
      }
      // Without the leaderboard user id nothing is queued and the caller gets the
      // award's error event.
      QRLNLog("*** Error, attempting to POST ACHIEVEMENT with torrikUserId==nil ***");
      PostDelayedEvent(Event_AwardAchievementsError, requestId,
                       MakeErrorDictionary(nullptr, nullptr, "-1006", nullptr, nullptr), false);
      params = nlohmann::json::object();
      return;

    case 72: {
      moduleId = host::intValue(params.value("moduleId", nlohmann::json(0)));
      moduleState = host::intValue(params.value("moduleState", nlohmann::json(0)));
      // Only ids with bit 0x10000 set are looked up: 0x10003 is, 3 is not. For another id, or one
      // with no registered module, the record is queued with an empty address.
      MTX_Module* module = (moduleId & 0x10000) != 0 ? GetRegisteredModule(moduleId) : nullptr;
      if (module) {
        // The module describes its request as a JSON object, and the code below turns its entries
        // into address, method, headers and body. A missing "paramDict" reaches the module as an
        // empty object.
        nlohmann::json built =
            module->buildRequest(moduleState, params.value("paramDict", nlohmann::json::object()));
        if (built.contains("requestHeaders") && built["requestHeaders"].is_object())
          for (auto it = built["requestHeaders"].begin(); it != built["requestHeaders"].end(); ++it)
            headers[it.key()] = it.value();
        std::string server = host::stringForKey(built, "server");
        // A module that names no server is sent to the director.
        if (server.empty()) server = director;
        const std::string apiVersion = host::stringForKey(built, "apiVersion");
        // Absent and empty mean different things. Without "initParams", or with null, the module
        // gets the standard prefix with product and sell ids; an empty text switches the prefix
        // off.
        const std::string initParams =
            built.contains("initParams") && !built["initParams"].is_null()
                ? host::stringForKey(built, "initParams")
                : "hwId=" + num(hwId) + "&apiVer=" + apiVersion + "&productId=" + num(appProdId) +
                      "&sellId=" + num(appSellId);
        const std::string query = host::stringForKey(built, "params");
        url = server + host::stringForKey(built, "apiCall");
        // The separators depend on which parts exist: "a=1" with "b=2" gives "?a=1&b=2", an empty
        // prefix gives "?b=2", and with both empty no "?" is added.
        if (!initParams.empty()) url += "?" + initParams;
        if (!query.empty()) url += (initParams.empty() ? "?" : "&") + query;
        const std::string type = host::stringForKey(built, "requestType");
        // Without a request type the method stays GET, and a "postdict" is then built into a body
        // that the record does not take.
        if (!type.empty()) method = type;
        if (built.contains("postdict") && built["postdict"].is_object()) {
          nlohmann::json post = built["postdict"];
          // This entry replaces the whole body with its own text, so the hardware id and API
          // version are not added. Otherwise the object is sent as JSON, and these two overwrite
          // entries of the same names.
          if (post.contains("BYPASS_POST_DATA")) {
            body = host::stringForKey(post, "BYPASS_POST_DATA");
          } else {
            post["hwId"] = hwId;
            post["clientApiVersion"] = apiVersion;
            body = post.dump();
          }
        }
      }
      break;
    }
    case 1:
      url = tracking + "/tracking/api/core/logEvent";
      method = "POST";
      // The payload is assembled now, so it reflects the tracking data at the time of building,
      // not of sending.
      body = BuildTrackingPayload(requestId);
      break;
    case 80:
      url = GetModuleBaseURL("s2s") + "/s2s/api/core/postEvents?" + stdq("1.0.0");
      method = "POST";
      body = AdTracking::sharedInstance().prepareEventsData();
      break;
    // Reached by numbers that pass the range check but have no row, such as 30. Like state 12,
    // they are queued with an empty address.
    default:
      QRLNLog("No request row for state " + num(state));
      break;
  }

  // A new leaderboard row needs its number in this list too, or its request goes out without the
  // header. The value joins platform, game code and game version with underscores; a missing code
  // or version appears as "(null)", and the platform part is empty without a Social_Info.
  switch (state) {
    case 54: case 55: case 56: case 57: case 58: case 59: case 60: case 61:
    case 65: case 66: case 67: case 69: case 70: case 73:
      // Every leaderboard request names the client: device model, game code, game version.
      headers["tk_client_version"] = (social ? social->platform() : std::string()) + "_" +
                                     gameCode.value_or("(null)") + "_" +
                                     (social ? social->gameVersion().value_or("(null)") : std::string("(null)"));
      break;
    default:
      break;
  }

  const nlohmann::json common = CommonRequestHeaders();
  // Copied last, so a common header replaces one of the same name set by a row, a module or the
  // caller.
  for (auto it = common.begin(); it != common.end(); ++it) headers[it.key()] = it.value();
  // State, module and id numbers are stored as text, so whoever takes the record from the queue
  // has to convert them back.
  nlohmann::json record = nlohmann::json::object();
  record["url"] = url;
  record["currState"] = std::to_string(state);
  // Read from the controller now and kept in the record, so a later change of iReturnState does
  // not affect this request.
  record["returnState"] = std::to_string(controller->iReturnState);
  record["moduleId"] = std::to_string(moduleId);
  record["moduleState"] = std::to_string(moduleState);
  // This is the current item's sell id, which can differ from the app's own one in the address.
  record["sellId"] = std::to_string(GetCurrentItemSellId());
  record["requestId"] = std::to_string(requestId);
  record["requestHeaders"] = headers;
  record["requestType"] = method;
  if (params.contains("itemIdentifier")) record["itemIdentifier"] = params["itemIdentifier"];
  // A body goes into the record only when the method is exactly "POST"; with PUT, DELETE or GET it
  // is dropped.
  if (method == "POST" && body) record["postData"] = *body;

  // The record holds its own copies by now. Emptying the parameters before the two calls below
  // means that anything those calls set off starts from an empty object.
  params = nlohmann::json::object();
  CheckMTXController();
  controller->addRequestWithDictionary(std::move(record));
}
