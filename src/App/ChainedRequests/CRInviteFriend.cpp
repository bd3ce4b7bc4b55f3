/*
 * Runs an invitation and a blocked-status query side by side as two state machines, m_state and
 * m_parallelState, which meet before the push notification. The main one goes through the
 * invitation, an optional unblock with a second invitation, and the user lookup. Whichever of the
 * lookup and the status arrives last triggers the push attempt and ends the workflow, while a
 * failed lookup ends it without waiting for the status. A success reports the invitation's own
 * reply, not the lookup's.
 */
#include "App/ChainedRequests/CRInviteFriend.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/DirectSocialRequests.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "host/foundation/Values.h"

using namespace socialwf;

namespace {
constexpr int kBlockedByBlockCode = 22011;
// Nobody registers this listener: the workflow consumes both replies itself.
constexpr int kBlockedStatusListener = 5;
}  // namespace

bool CRInviteFriend::isWaitingToSendNextRequest() const {
  return m_state == 1 || m_state == 3 || m_state == 5 || m_parallelState == 9;
}

// The first call sends two requests, as m_state starts at 1 and m_parallelState at 9. After an
// unblock m_state is 1 again but m_parallelState has left 9, so the second invitation goes out
// without a second status query.
void CRInviteFriend::sendNextRequest() {
  if (m_state == 5) {
    m_pendingRequestId = GetUserInfos(std::vector<std::string>{m_friendVelmarId.value_or("")}, std::nullopt);
    m_state = 6;
  } else if (m_state == 3) {
    m_pendingRequestId = UnblockUser(m_friendVelmarId);
    m_state = 4;
  } else if (m_state == 1) {
    m_pendingRequestId = InviteFriendPrivate(m_friendVelmarId, m_friendSource);
    m_state = 2;
  }
  if (m_parallelState == 9) {
    m_parallelPendingRequestId = GetBlockedStatusForListener(m_friendVelmarId, kBlockedStatusListener);
    m_parallelState = 10;
  }
}

std::vector<int> CRInviteFriend::getSubRequestIds() const {
  if (m_state == 6 && m_pendingRequestId >= 0) return {m_pendingRequestId};
  return {};
}

bool CRInviteFriend::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // The blocked status is taken even after the invitation ended and before the end is
  // reported: nobody listens under its listener, and an ignore entry made for it after its
  // answer would wait for ever.
  if (requestId == m_parallelPendingRequestId && m_parallelState == 10)
    return event == kBlockedStatusDone || event == kBlockedStatusError || IsServiceLevelEvent(event);
  if (isComplete()) return false;
  if (requestId != m_pendingRequestId) return false;
  // m_pendingRequestId keeps an answered request's id until the next send, so this check is what
  // turns away a repeated event in states 1, 3, 5 and 10.
  if (m_state != 2 && m_state != 4 && m_state != 6) return false;
  if (IsServiceLevelEvent(event)) return true;
  if (m_state == 2) return event == kInviteFriendDone || event == kInviteFriendError;
  if (m_state == 4) return event == kUnblockDone || event == kUnblockError;
  return event == kUserInfoDone || event == kUserInfoError;
}

void CRInviteFriend::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (requestId == m_parallelPendingRequestId && m_parallelState == 10) {
    m_parallelPendingRequestId = -1;
    // A failed query (a service-level one too) only leaves the push out.
    if (event == kBlockedStatusDone) {
      m_friendBlockingUs =
          data.is_object() && data.contains("blockedByOther") && host::boolValue(data["blockedByOther"]);
      m_parallelState = 7;
    } else {
      m_parallelState = 8;
    }
    // In state 10 the lookup finished first and this answer was the last one awaited. Otherwise
    // the result is only stored, and case 6 picks it up.
    if (m_state == 10) {
      onBlockedStatusAndUserInfoReceived();
      m_state = 7;
    }
    return;
  }
  switch (m_state) {
    case 2:
      if (event == kInviteFriendDone) {
        m_completedResults = data;
        // A first 22011 takes m_state through 3, 4, 1 and 2 again; unblocked_ is then true, so
        // another 22011 falls to the last branch.
        m_state = 5;
      } else if (!unblocked_ && data.is_object() && data.contains("errorCode") &&
                 host::intValue(data["errorCode"]) == kBlockedByBlockCode) {
        unblocked_ = true;
        m_state = 3;
      } else {
        // A second refusal for the block ends it like any other refusal.
        m_completedResults = data;
        m_state = 8;
      }
      break;
    case 4:
      if (event == kUnblockDone) {
        m_state = 1;
      } else {
        m_completedResults = data;
        m_state = 8;
      }
      break;
    case 6:
      if (event == kUserInfoDone) {
        if (isGetBlockedStatusComplete()) {
          onBlockedStatusAndUserInfoReceived();
          m_state = 7;
        } else {
          m_state = 10;
        }
      } else {
        m_state = 7;  // the invitation stands; only the push is left out
      }
      break;
    default:
      break;
  }
}

void CRInviteFriend::onBlockedStatusAndUserInfoReceived() {
  if (!m_pushNotificationTemplateLabel || m_pushNotificationTemplateLabel->empty()) return;
  // m_friendBlockingUs is also false after a failed query, so state 7 is needed to tell "not
  // blocking" from "unknown".
  if (m_parallelState != 7 || m_friendBlockingUs) return;
  const auto invitee = GetCachedUserByVelmarId(m_friendVelmarId);
  if (!invitee || !invitee->qzmobileUserId || invitee->qzmobileUserId->empty()) return;
  const int push = SendPushNotification(invitee->qzmobileUserId, m_pushNotificationTemplateLabel,
                                        m_pushNotificationOverrideValues, m_pushNotificationCustomParams);
  // The workflow ends without the push's answer, so a failed push does not change the reported
  // success.
  IgnoreResponse(push, kPushDone, kPushError);
  pushSent_ = true;
}

void CRInviteFriend::sendCompleteEvent() {
  const int event = m_state == 7 ? m_OriginalSuccessEvent : m_OriginalErrorEvent;
  dispatchCompletion(event, m_completedResults);
  if (event != m_OriginalErrorEvent) {
    const auto invitee = GetCachedUserByVelmarId(m_friendVelmarId);
    SendEventToGameListener(kFriendAddSent, -1, invitee ? invitee->encode() : nlohmann::json());
  }
  // The status query can still be out here when the invitation or unblock was refused, or when the
  // lookup failed.
  if (m_parallelState == 10 && m_parallelPendingRequestId >= 0)
    IgnoreResponse(m_parallelPendingRequestId, kBlockedStatusDone, kBlockedStatusError);
  finishChainedRequest();
}
