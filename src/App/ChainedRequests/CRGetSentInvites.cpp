/*
 * Runs one state machine for both directions of pending invitations, with sent_ choosing the cache
 * list, the request and the pair of events. A cached list completes the workflow in the
 * constructor; otherwise the service's answer is decoded into the same list, where a later
 * instance can find it.
 */
#include "App/ChainedRequests/CRGetSentInvites.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

namespace {
constexpr int kSentInvitesDone = 174, kSentInvitesError = 175;
constexpr int kReceivedInvitesDone = 176, kReceivedInvitesError = 177;
}  // namespace

CRPendingInvites::CRPendingInvites(bool sent) : sent_(sent) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  const auto cached = sent_ ? cache.getSentInvites() : cache.getReceivedInvites();
  if (cached) {
    // Built with the invitations key that the handler reads from a service reply, so cached and
    // fetched lists are found in the same place.
    m_CompletedResults = {{"invitations", EncodeInvites(*cached)}, {"resultCode", "0"}};
    m_State = 3;
  } else {
    m_State = 1;
  }
}

void CRPendingInvites::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = sent_ ? GetSentInvitesPrivate() : GetReceivedInvitesPrivate();
  m_State = 2;
}

bool CRPendingInvites::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // Before sending, the pending id is -1; the sign test keeps an event that carries -1 from
  // matching it.
  if (requestId != m_PendingRequestId || m_PendingRequestId < 0 || isComplete()) return false;
  if (IsServiceLevelEvent(event)) return true;
  return m_State == 2 && (sent_ ? event == kSentInvitesDone || event == kSentInvitesError
                                : event == kReceivedInvitesDone || event == kReceivedInvitesError);
}

void CRPendingInvites::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 4;
    return;
  }
  if (event == (sent_ ? kSentInvitesDone : kReceivedInvitesDone)) {
    // The caller receives the reply as it came, while the decoded form goes to the cache only. A
    // done event without an invitations entry is still reported as a success.
    m_CompletedResults = data;
    const auto invites =
        DecodeInvites(data.is_object() ? data.value("invitations", nlohmann::json()) : nullptr);
    QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
    if (sent_)
      cache.updateSentInvites(invites);
    else
      cache.updateReceivedInvites(invites);
    m_State = 3;
    return;
  }
  m_CompletedResults = NormaliseServiceError(data);
  m_State = 5;
}

void CRPendingInvites::sendCompleteEvent() {
  const int event = m_State == 3   ? m_OriginalSuccessEvent
                    : m_State == 4 ? serviceEvent_
                                   : m_OriginalErrorEvent;
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}
