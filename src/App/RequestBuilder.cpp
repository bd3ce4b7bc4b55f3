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

std::string BuilderText(const std::optional<std::string>& v) { return v ? *v : "(null)"; }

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

  switch (state) {
    case 3:
    case 5:
      url = GetModuleBaseURL("user") + "/user/api/iphone/getLatestUid?" + BuilderStdPrefix(info, "1.0.0") +
            "&qzdeviceid=" + GetQZDeviceId();
      break;
    case 8:
      url = GetModuleBaseURL("director") +
            "/director/api/iphone/getDirectionByBundle?apiVer=1.1.3&deviceString=" + GetDeviceModel() +
            "&bundleId=" + host::describe(host::infoPlistValue("CFBundleIdentifier")) +
            "&sdkVer=" + kQRLNSdkVersion + "&sdkCfg=DL&serverEnvironment=" + GetServerEnvironment() +
            "&uid=" + (info && info->m_QZUID ? *info->m_QZUID : "");
      SetLastDirectorRequestTime(host::nowWallMs());
      break;
    case 22:
      url = GetModuleBaseURL("m2u") + "/m2u/api/core/getBanner?" + BuilderStdPrefix(info, "1.0.1") +
            "&uid=" + BuilderText(info ? info->m_QZUID : std::nullopt) +
            "&sellId=" + std::to_string(info ? info->m_iAppSellId : 0) +
            "&language=" + BuilderText(info ? info->m_LangCode : std::nullopt) +
            "&type=" + std::to_string(host::intValue(params.value("type", nlohmann::json(0))));
      break;
    case 81:
      url = GetModuleBaseURL("user") + "/user/api/iphone/validateDeviceID?" +
            BuilderStdPrefix(info, "1.0.0") + host::stringForKey(params, "params");
      break;
    case 82: {
      url = GetModuleBaseURL("user") + "/user/api/iphone/getDeviceID?" + BuilderStdPrefix(info, "1.0.0") +
            host::stringForKey(params, "params");
      const auto& atUpdate = info ? info->m_QZUIDAtNoUdidUpdate : std::nullopt;
      if (atUpdate && !atUpdate->empty() && host::textToLongLong(*atUpdate) >= 1)
        url += "&uidAtUpdate=" + *atUpdate;
      break;
    }
    case 72: {
      moduleId = host::intValue(params.value("moduleId", nlohmann::json(0)));
      moduleState = host::intValue(params.value("moduleState", nlohmann::json(0)));
      if (MTX_Module* module = GetRegisteredModule(moduleId)) {
        nlohmann::json built =
            module->buildRequest(moduleState, params.value("paramDict", nlohmann::json::object()));
        const std::string server = host::stringForKey(built, "server");
        const std::string call = host::stringForKey(built, "apiCall");
        const std::string query = host::stringForKey(built, "params");
        url = server + call + (query.empty() ? "" : "?" + query);
        const std::string type = host::stringForKey(built, "requestType");
        if (!type.empty()) method = type;
        if (built.contains("requestHeaders") && built["requestHeaders"].is_object())
          headers = built["requestHeaders"];
        if (built.contains("postdict") && !built["postdict"].is_null()) body = built["postdict"].dump();
      }
      break;
    }
    default:
      // The request rows of the other states are built by the request table.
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
