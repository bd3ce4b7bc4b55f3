/*
 * Sends a report in one or two steps, depending on whether a country is already cached. The
 * constructor picks the starting state, the handler moves a finished country lookup on to the
 * report, and the report's answer ends the workflow. sendCompleteEvent turns the final state into
 * an event and must come last, as it finishes the request.
 */
#include "App/ChainedRequests/CRReportUser.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/DirectSocialRequests.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRReportUser::CRReportUser(std::optional<std::string> velmarId, int customerServiceIssue,
                           std::optional<std::string> message)
    : m_VelmarId(std::move(velmarId)),
      m_CustomerServiceIssue(customerServiceIssue),
      m_Message(std::move(message)) {
  m_Country = QZMTX_KORVAData::getInstance().getCountry();
  // A cached country needs at least two characters: "PT" starts at 3, while an empty or one-letter
  // value starts at 1 with a lookup.
  m_State = m_Country && m_Country->size() > 1 ? 3 : 1;
}

void CRReportUser::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = GetIPLocation();
    m_State = 2;
  } else if (m_State == 3) {
    m_PendingRequestId = ReportUserPrivate(m_VelmarId, m_CustomerServiceIssue, m_Message, m_Country);
    m_State = 4;
  }
}

bool CRReportUser::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || (m_State != 2 && m_State != 4)) return false;
  if (IsServiceLevelEvent(event)) return true;
  return m_State == 2 ? event == kIPLocationDone || event == kIPLocationError
                      : event == kReportDone || event == kReportError;
}

void CRReportUser::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  // This ends the workflow in either waiting state, so a service-level failure during the country
  // lookup means no report is sent, unlike a plain lookup error.
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 7;
    return;
  }
  if (m_State == 2) {
    // Without a country the report still goes out; the lookup's failure is not the caller's.
    if (event == kIPLocationDone && (data.is_string() || data.is_number())) {
      m_Country = host::describe(data);
      QZMTX_KORVAData::getInstance().updateCountryCache(m_Country);
    } else {
      QRLNLog("Error getting IP location for ReportUser. Defaulting to PT");
      // The default is not written to the cache, so it never passes for a country that was looked
      // up.
      m_Country = "PT";
    }
    m_State = 3;
    return;
  }
  m_CompletedResults = data;
  m_State = event == kReportDone ? 5 : 6;
}

void CRReportUser::sendCompleteEvent() {
  const int event = m_State == 5   ? m_OriginalSuccessEvent
                    : m_State == 7 ? serviceEvent_
                                   : m_OriginalErrorEvent;
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}
