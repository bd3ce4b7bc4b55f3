#include "App/ChainedRequests/CRAutoLogin.h"

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreScheduler.h"
#include "host/foundation/Values.h"

CRAutoLogin::CRAutoLogin() {
  UpdateLoginInProgressCount(true);
  m_Counted = true;
}

CRAutoLogin::~CRAutoLogin() {
  // Dropped without reporting (the manager went with the application into the
  // background): the login no longer runs.
  if (m_Counted) {
    UpdateLoginInProgressCount(false);
    if (GetAutoLoginRequestId() == m_OriginalRequestId) SetAutoLoginRequestId(-1);
  }
}

void CRAutoLogin::logAutoLoginProgress(const std::string& line) {
  QRLNLog(line);
  m_ProgressLog += line + "\n";
}

void CRAutoLogin::sendNextRequest() {
  SetAutoLoginRequestId(m_OriginalRequestId);
  m_PendingRequestId = GetLatestUid();
  if (m_PendingRequestId < 0) {
    logAutoLoginProgress("AutoLogin::Error getting latest uid.");
    m_CompletedResults = logErrorStageInResultDictionary(nullptr, "GetLatestUid", false);
    m_State = 20;
    return;
  }
  m_State = 2;
}

bool CRAutoLogin::isWaitingForResponseFromRequestId(int requestId, int /*event*/) const {
  return m_State == 2 && requestId == m_PendingRequestId;
}

void CRAutoLogin::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  m_PendingRequestId = -1;
  if (event == Event_GetLatestQZMobileIdDone) {
    m_ZentariId = host::describeKey(data, "uid");
    logAutoLoginProgress("AutoLogin::Got LatestUID, " + m_ZentariId + ".");
    m_CompletedResults = data;
    m_State = 19;
    return;
  }
  logAutoLoginProgress("AutoLogin::Error getting latest uid.");
  m_CompletedResults = logErrorStageInResultDictionary(data, "GetLatestUid", false);
  m_State = 20;
}

bool CRAutoLogin::cancel() {
  if (m_IsCanceled) return true;
  logAutoLoginProgress("AutoLogin::AutoLogin CANCEL received.");
  if (m_Counted) {
    UpdateLoginInProgressCount(false);
    m_Counted = false;
  }
  if (m_PendingRequestId != -1 && m_PendingRequestId != m_OriginalRequestId) CancelRequestById(m_PendingRequestId);
  m_PendingRequestId = -1;
  m_State = 21;
  m_IsCanceled = true;
  return true;
}

void CRAutoLogin::sendCompleteEvent() {
  const int event = m_State == 19 ? m_OriginalSuccessEvent : m_OriginalErrorEvent;
  logAutoLoginProgress(m_State == 19   ? "AutoLogin::Sending AutoLogin success event. uid(" + m_ZentariId + ")"
                       : m_State == 21 ? std::string("AutoLogin::AutoLogin CANCELED.")
                                       : "AutoLogin::Sending AutoLogin error event. uid(" + m_ZentariId + ")");
  SetAutoLoginRequestId(-1);
  nlohmann::json results = m_CompletedResults.is_object() ? m_CompletedResults : nlohmann::json::object();
  results["log"] = m_ProgressLog;
  if (m_Counted) {
    UpdateLoginInProgressCount(false);
    m_Counted = false;
  }
  dispatchCompletion(event, results);
  finishChainedRequest();
}
