#include "App/RequestBuilder.h"

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/MTX_Module.h"
#include "App/ServerURLs.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Values.h"

namespace {

std::string BuilderStdPrefix(const CoreUserInfo* info, const char* apiVersion) {
  return "hwId=" + std::to_string(info ? info->m_iHWID : 0) + "&apiVer=" + apiVersion;
}


}  // namespace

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

void BuildRequest(int requestId, const nlohmann::json* /*parameters*/) {
  CoreController* controller = GetCoreController();
  if (!controller) return;
  const int state = controller->iCurrState;
  nlohmann::json& params = GetRequestParams();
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

  const int hwId = info ? info->m_iHWID : 0;
  const int appSellId = info ? info->m_iAppSellId : 0;
  const int appProdId = info ? info->m_iAppProdId : 0;
  // One query value: percent-encoded, so that "&", "=", "+", "#" and "?" inside it stay
  // part of the value. A missing value keeps the "(null)" text that the queue's
  // placeholder rewriting looks for.
  auto q = [&](const std::optional<std::string>& value) -> std::string {
    return value ? controller->stringURLEncode(*value) : std::string("(null)");
  };
  auto param = [&](const char* key) -> std::optional<std::string> {
    if (!params.is_object() || !params.contains(key) || params[key].is_null()) return std::nullopt;
    return host::describe(params[key]);
  };
  auto qp = [&](const char* key) { return q(param(key)); };
  // A query fragment built by a service function ("name=value&..."): kept as given.
  auto fragment = [&](const char* key) { return host::stringForKey(params, key); };
  auto num = [](int v) { return std::to_string(v); };
  const std::string uid = q(info ? info->m_QZUID : std::nullopt);
  const std::string lang = q(info ? info->m_LangCode : std::nullopt);
  const std::string appVersion = q(info ? info->m_AppVersion : std::nullopt);
  auto stdq = [&](const char* api) { return BuilderStdPrefix(info, api); };
  auto stdps = [&](const char* api) {
    return BuilderStdPrefix(info, api) + "&productId=" + num(appProdId) + "&sellId=" + num(appSellId);
  };
  auto paramsBody = [&]() { body = fragment("params"); };
  const std::string user = GetModuleBaseURL("user");
  const std::string m2u = GetModuleBaseURL("m2u");
  const std::string product = GetModuleBaseURL("product");
  const std::string drm = GetModuleBaseURL("drm");
  const std::string tracking = GetModuleBaseURL("tracking");
  const std::string director = GetModuleBaseURL("director");

  switch (state) {
    case 3:
    case 5:
      url = user + "/user/api/iphone/getLatestUid?" + stdq("1.0.0") + "&qzdeviceid=" + q(GetQZDeviceId());
      SetLastUidRequestTime(host::nowWallMs());
      break;
    case 4: {
      const auto priority = param("updatePriority");
      url = user + "/user/api/iphone/getAnonUid?" + stdq("1.0.0") + "&qzdeviceid=" + q(GetQZDeviceId()) +
            "&updatePriority=" + (priority && !priority->empty() ? q(priority) : std::string("false"));
      SetLastUidRequestTime(host::nowWallMs());
      break;
    }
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
    case 40:
      // The signed-in user's own ids come from the identity module once it is there.
      url = user + "/user/api/core/getUserProfile?" + stdq("1.0.0") + "&velmarId=" + qp("velmarId") +
            "&selfVelmarId=&authToken=";
      break;
    case 48:
      url = user + "/user/api/core/getPostStoryPrivacySettings?" + stdq("1.0.0") + "&uid=" + qp("uid");
      break;
    case 49:
      url = user + "/user/api/core/changePostStoryPrivacySettings?" + stdq("1.0.0");
      method = "POST";
      paramsBody();
      break;
    case 81:
      url = user + "/user/api/iphone/validateDeviceID?" + stdq("1.0.0") + fragment("params");
      break;
    case 82: {
      url = user + "/user/api/iphone/getDeviceID?" + stdq("1.0.0") + fragment("params");
      const auto& atUpdate = info ? info->m_QZUIDAtNoUdidUpdate : std::nullopt;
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
      method = "DELETE";
      break;
    case 17:
      url = m2u + "/m2u/api/core/clearFeeds?" + stdps("1.0.1") + "&owner=" + uid;
      method = "POST";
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
      if (info)
        for (const auto& id : info->m_ExcludedMessageIds) excluded += (excluded.empty() ? "" : ",") + id;
      // Signed in only once the identity module reports it.
      url = m2u + "/m2u/api/core/getMessage?" + stdq("1.0.1") + "&uid=" + uid + "&sellId=" + num(appSellId) +
            "&language=" + lang + "&type=" + num(RecordInt(params, "type")) +
            "&excludeIds=" + controller->stringURLEncode(excluded, std::string(",")) + "&isKorvaMessage=false";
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

    case 12:
      break;
    case 13:
      url = fragment("fileURL");
      break;

    case 66:
      // The leaderboard user id comes from the social session; without it nothing is
      // queued and the caller gets the award's error event.
      QRLNLog("*** Error, attempting to POST ACHIEVEMENT with torrikUserId==nil ***");
      PostDelayedEvent(Event_AwardAchievementsError, requestId,
                       MakeErrorDictionary(nullptr, nullptr, "-1006", nullptr, nullptr), false);
      params = nlohmann::json::object();
      return;

    case 72: {
      moduleId = host::intValue(params.value("moduleId", nlohmann::json(0)));
      moduleState = host::intValue(params.value("moduleState", nlohmann::json(0)));
      MTX_Module* module = (moduleId & 0x10000) != 0 ? GetRegisteredModule(moduleId) : nullptr;
      if (module) {
        nlohmann::json built =
            module->buildRequest(moduleState, params.value("paramDict", nlohmann::json::object()));
        if (built.contains("requestHeaders") && built["requestHeaders"].is_object())
          for (auto it = built["requestHeaders"].begin(); it != built["requestHeaders"].end(); ++it)
            headers[it.key()] = it.value();
        std::string server = host::stringForKey(built, "server");
        if (server.empty()) server = director;
        const std::string apiVersion = host::stringForKey(built, "apiVersion");
        const std::string initParams =
            built.contains("initParams") && !built["initParams"].is_null()
                ? host::stringForKey(built, "initParams")
                : "hwId=" + num(hwId) + "&apiVer=" + apiVersion + "&productId=" + num(appProdId) +
                      "&sellId=" + num(appSellId);
        const std::string query = host::stringForKey(built, "params");
        url = server + host::stringForKey(built, "apiCall");
        if (!initParams.empty()) url += "?" + initParams;
        if (!query.empty()) url += (initParams.empty() ? "?" : "&") + query;
        const std::string type = host::stringForKey(built, "requestType");
        if (!type.empty()) method = type;
        if (built.contains("postdict") && built["postdict"].is_object()) {
          nlohmann::json post = built["postdict"];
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
    default:
      // Rows that need the social session, the tracking store, the advertising events or
      // the push token are built with those services.
      QRLNLog("No request row for state " + num(state));
      break;
  }

  const nlohmann::json common = CommonRequestHeaders();
  for (auto it = common.begin(); it != common.end(); ++it) headers[it.key()] = it.value();
  nlohmann::json record = nlohmann::json::object();
  record["url"] = url;
  record["currState"] = std::to_string(state);
  record["returnState"] = std::to_string(controller->iReturnState);
  record["moduleId"] = std::to_string(moduleId);
  record["moduleState"] = std::to_string(moduleState);
  record["sellId"] = std::to_string(GetCurrentItemSellId());
  record["requestId"] = std::to_string(requestId);
  record["requestHeaders"] = headers;
  record["requestType"] = method;
  if (params.contains("itemIdentifier")) record["itemIdentifier"] = params["itemIdentifier"];
  if (method == "POST" && body) record["postData"] = *body;

  params = nlohmann::json::object();
  CheckMTXController();
  controller->addRequestWithDictionary(std::move(record));
}
