// The per-state reply handler: the user-id reply that resumes a waiting request and the
// banner reply. The other states' replies are handled by their services.
#include <nlohmann/json.hpp>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "host/foundation/Values.h"

namespace {

constexpr int kEventGetQZMobileIdDone = 162;
constexpr int kEventGetQZMobileIdError = 163;

int ReplyResultCode(const nlohmann::json& reply) {
  if (!reply.is_object() || !reply.contains("resultCode")) return -1;
  return host::intValue(reply["resultCode"]);
}

void ReplyUserId(const nlohmann::json& reply, int requestId, int returnState) {
  CoreController* controller = GetCoreController();
  CoreUserInfo* info = GetCoreUserInfo();
  const int code = ReplyResultCode(reply);
  const std::string uid = reply.is_object() && reply.contains("uid") ? host::describe(reply["uid"]) : "";
  SetUserIdLookupFailed(code < 0);
  if (code >= 0 && !uid.empty() && info && controller) {
    const bool wasSet = info->m_QZUID && !info->m_QZUID->empty();
    info->m_QZUID = uid;
    if (!wasSet) controller->replaceQZUIdInPendingRequests();
    QRLNLog("QZ User ID: " + uid);
    if (returnState == 0) {
      if (!wasSet) DispatchEvent(kEventGetQZMobileIdDone, requestId, uid, false);
    } else if (returnState != 8) {
      // The state that waited for the user id, with the parameters its caller filled.
      QueueStateWaitingForUserId(requestId, returnState);
    }
    return;
  }
  const std::string codeText = std::to_string(code);
  switch (returnState) {
    case 22: SendEventToListener(Event_GetBannerError, requestId, codeText); break;
    case 23: SendEventToListener(Event_GetTickerError, requestId, codeText); break;
    case 26: SendEventToListener(Event_GetAvailableItemsError, requestId, codeText); break;
    case 35: SendEventToListener(Event_GetBannersError, requestId, codeText); break;
    case 0:
      if (code >= -9999 && code <= -1)
        SendEventToListener(Event_ServerError, requestId, codeText);
      else
        SendEventToListener(kEventGetQZMobileIdError, requestId, nullptr);
      break;
    default:
      if (controller) controller->removeRequestsUsingUIDWithEvent(Event_ServerError);
      break;
  }
}

}  // namespace

void NetworkHandler_CallBack(int state, const std::string& reply, int requestId, int /*moduleId*/,
                             int /*moduleState*/, const std::optional<std::string>& /*itemIdentifier*/,
                             int returnState) {
  const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
  switch (state) {
    case 3:
      ReplyUserId(parsed, requestId, returnState);
      break;
    case 22:
      if (ReplyResultCode(parsed) >= 0)
        DispatchEvent(Event_GetBannerDone, requestId, parsed, false);
      else
        DispatchEvent(Event_GetBannerError, requestId, std::to_string(ReplyResultCode(parsed)), false);
      FreeRequestId(requestId);
      break;
    case 60:
      // The friends' statistics are merged by the leaderboard service once it is there;
      // whatever ends this reply's work must let the next reply through.
      if (CoreController* controller = GetCoreController()) controller->bResponseInPending = false;
      break;
    default:
      QRLNLog("No reply handler for state " + GetStateName(state, 0, 0));
      break;
  }
}
