/*
 * Runs the start-up requests one after another, with odd states sending and the even state after
 * each waiting. A file-wide pointer names the newest instance, and the static queries answer for
 * that one, which lets the request queue be held back until its state passes 8. Failures of the
 * first directory request, the device id or the user id end in 14, and server failures of the
 * pending request in 15. The switches and the second directory request may fail with their own
 * error events without stopping the refresh.
 */
#include "App/ChainedRequests/CRAppStart.h"

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "host/foundation/Values.h"

namespace {
// Counts every living refresh, so it can exceed 1 while an older one overlaps the current one.
int gAppStartInstances = 0;
CRAppStart* gCurrentAppStart = nullptr;

void AppStartPrioritise(int requestId, int priority) {
  CoreController* controller = GetCoreController();
  if (!controller || requestId < 0) return;
  // The new priority takes effect in the queue only through the sort that follows.
  controller->setRequestPriority(priority, requestId);
  controller->prioritySortRequestQueue();
}
}  // namespace

CRAppStart::CRAppStart() {
  ++gAppStartInstances;
  // A newer refresh takes over as the current one even if an older one is still running.
  gCurrentAppStart = this;
  QRLNLog("AppStart init");
}

CRAppStart::~CRAppStart() {
  --gAppStartInstances;
  // Only the current refresh's end releases the held queue: an older, overlapping one
  // going away must not let requests through while the newer one still fetches the id.
  if (gCurrentAppStart == this) gCurrentAppStart = nullptr;
  QRLNLog("AppStart dealloc'd");
}

int CRAppStart::getAppStartInstanceCount() { return gAppStartInstances; }

int CRAppStart::getPendingRequestId() { return gCurrentAppStart ? gCurrentAppStart->m_PendingRequestId : -1; }

bool CRAppStart::isPauseRequestQueuePhaseFinished() {
  // Failure states 14 and 15 also lie above 8, so a failed refresh releases the queue just as a
  // settled device id does.
  return !gCurrentAppStart || gCurrentAppStart->appStartPauseRequestQueuePhaseFinished();
}

bool CRAppStart::isWaitingToSendNextRequest() const {
  switch (m_State) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
      return true;
    default:
      return false;
  }
}

void CRAppStart::sendNextRequest() {
  CoreController* controller = GetCoreController();
  const std::string on = ", on request id: ";
  switch (m_State) {
    case 1:
      m_PendingRequestId = GetDirectionByBundle();
      // The four steps up to the device id are given a priority; the later ones, which run after
      // the hold has ended, keep the one they were created with.
      AppStartPrioritise(m_PendingRequestId, 4);
      m_State = 2;
      QRLNLog("AppStart::Made request for direction" + on + std::to_string(m_PendingRequestId));
      break;
    case 3:
      m_PendingRequestId = GetDefensiveSwitches();
      AppStartPrioritise(m_PendingRequestId, 3);
      m_State = 4;
      QRLNLog("AppStart::Made request for switches" + on + std::to_string(m_PendingRequestId));
      break;
    case 5:
      m_PendingRequestId = ValidateDeviceId(controller ? controller->mUDIDString : std::nullopt,
                                            GetMACAddress(true), LoadCachedQZDeviceId());
      AppStartPrioritise(m_PendingRequestId, 1);
      m_State = 6;
      QRLNLog("AppStart::Made request to validate device ID" + on + std::to_string(m_PendingRequestId));
      break;
    case 7:
      m_PendingRequestId = RequestQZDeviceId(GetMACAddress(true));
      AppStartPrioritise(m_PendingRequestId, 2);
      m_State = 8;
      QRLNLog("AppStart::Made request to get device ID" + on + std::to_string(m_PendingRequestId));
      break;
    case 9:
      // A new anonymous id is asked for only when the identity service is running with nobody
      // logged in; otherwise the latest known id is requested.
      m_PendingRequestId = IsIdentityServiceInitialised() && !IsIdentityServiceLoggedIn()
                               ? GetAnonQZMobileUId(false, 0)
                               : GetLatestUid();
      m_State = 10;
      QRLNLog("AppStart::Made request to get UID" + on + std::to_string(m_PendingRequestId));
      break;
    case 11:
      m_PendingRequestId = GetDirectionByBundle();
      m_State = 12;
      QRLNLog("AppStart::Made request to re-get direction" + on + std::to_string(m_PendingRequestId));
      break;
    default:
      break;
  }
}

bool CRAppStart::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // A directory or user-id request that the core put in for itself serves the refresh
  // as well as its own caller.
  if ((m_State == 2 || m_State == 12) && (event == Event_DirectorDone || event == Event_DirectorError))
    return true;
  // The range test relies on the events of the anonymous and the latest id requests having
  // neighbouring numbers.
  if (m_State == 10 && event >= Event_GetAnonQZMobileIdDone && event <= Event_GetLatestQZMobileIdError)
    return true;
  // Unlike the directory and user-id events above, server failures count only for this refresh's
  // own request.
  if (requestId != m_PendingRequestId) return false;
  // A server error or an unavailable server ends the refresh as surely as its own events.
  if (event == Event_ServerError || event == Event_ServerUnavailable || event == Event_HalvexServerError)
    return true;
  switch (m_State) {
    case 2:
    case 12:
      return event == Event_DirectorDone || event == Event_DirectorError;
    case 4:
      return event == Event_SwitchesDone || event == Event_SwitchesError;
    case 6:
      return event == Event_ValidateDeviceIdDone || event == Event_ValidateDeviceIdError;
    case 8:
      return event == Event_GetQZDeviceIdDone || event == Event_GetQZDeviceIdError;
    case 10:
      return event >= Event_GetAnonQZMobileIdDone && event <= Event_GetLatestQZMobileIdError;
    default:
      return false;
  }
}

// With a user id missing the path is 9, 10, 11, 12, 13; otherwise the refresh ends here and the
// second directory request is left out.
void CRAppStart::afterDeviceId() { m_State = IsUidMissingAndNotRequested() ? 9 : 13; }

void CRAppStart::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  if (event == Event_ServerError || event == Event_ServerUnavailable || event == Event_HalvexServerError) {
    m_CompletedResults = nullptr;
    m_State = 15;
    return;
  }
  switch (m_State) {
    case 2:
      m_State = event == Event_DirectorDone ? 3 : 14;
      break;
    case 4: {
      // The event is not looked at: the refresh goes on without fresh switches. A cached device id
      // is validated (5), a missing or empty one is fetched (7).
      const auto cached = LoadCachedQZDeviceId();
      m_State = cached && !cached->empty() ? 5 : 7;
      break;
    }
    case 6:
      if (event == Event_ValidateDeviceIdDone) {
        afterDeviceId();
        break;
      }
      // An answer without a resultCode counts as 0 and so takes the retry branch.
      switch (data.is_object() && data.contains("resultCode") ? host::intValue(data["resultCode"]) : 0) {
        // Both codes lead to fetching a device id; only the second also removes the cached one
        // first.
        case -20093:
          m_State = 7;
          break;
        case -20094:
          if (CoreController* controller = GetCoreController()) controller->removeCachedQZDeviceId();
          m_State = 7;
          break;
        default:
          // One retry is allowed: the first failure raises the count from 0 to 1 and goes back to
          // 5, the second ends in 14.
          if (m_RetryValidateCount > 0) {
            m_State = 14;
          } else {
            ++m_RetryValidateCount;
            m_State = 5;
          }
          break;
      }
      break;
    case 8:
      // Fetching has its own single retry, counted apart from validation, so each of the two steps
      // can be repeated once.
      if (event == Event_GetQZDeviceIdDone) {
        afterDeviceId();
      } else if (m_RetryGetQZDIDCount > 0) {
        m_State = 14;
      } else {
        ++m_RetryGetQZDIDCount;
        m_State = 7;
      }
      break;
    case 10:
      m_State = event == Event_GetAnonQZMobileIdDone || event == Event_GetLatestQZMobileIdDone ? 11 : 14;
      break;
    case 12:
      // The directory was already loaded in state 2, so this second request completes the refresh
      // on its error event too.
      m_State = 13;
      break;
    default:
      break;
  }
}
