/*
 * Makes one lookup for all the invitations, swaps the returned records into them and hands over
 * the sorted list. The constructor collects the account ids, and an empty list goes straight to
 * the finished state without a request. Success, an ordinary error and a service-level failure end
 * in separate states, but the last two share serviceEvent_ as the event to report.
 */
#include "App/ChainedRequests/CRInviteGetUserInfo.h"

#include <algorithm>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityModule.h"
#include "online/social/SocialUser.h"

using namespace socialwf;

CRInviteGetUserInfo::CRInviteGetUserInfo(std::vector<std::shared_ptr<IdentityInvite>> invites)
    : m_Invites(std::move(invites)) {
  // One entry per invitation, empty where there is no account id, so both lists match by index
  // until the success results are built; the sort then reorders m_Invites alone.
  for (const auto& invite : m_Invites)
    m_InviteVelmarIds.push_back(invite && invite->user && invite->user->velmarId ? *invite->user->velmarId
                                                                               : std::string());
  // No invitation, nobody to look up: the empty list is the answer.
  if (m_Invites.empty()) {
    buildSuccessResults();
    m_State = 3;
  }
}

void CRInviteGetUserInfo::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = GetUserInfos(m_InviteVelmarIds, std::nullopt);
  m_State = 2;
}

std::vector<int> CRInviteGetUserInfo::getSubRequestIds() const {
  if (m_State == 2 && m_PendingRequestId >= 0) return {m_PendingRequestId};
  return {};
}

bool CRInviteGetUserInfo::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || m_PendingRequestId < 0 || isComplete()) return false;
  return IsServiceLevelEvent(event) || (m_State == 2 && (event == kUserInfoDone || event == kUserInfoError));
}

void CRInviteGetUserInfo::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (IsServiceLevelEvent(event)) {
    m_CompleteResults = nullptr;
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 5;
    return;
  }
  if (event != kUserInfoDone) {
    // serviceEvent_ is left at its initial 37, which is what sendCompleteEvent reports for state
    // 4.
    m_CompleteResults = NormaliseServiceError(data);
    m_State = 4;
    return;
  }
  for (const SocialUser& user :
       DecodeUsers(data.is_object() ? data.value("userInfo", nlohmann::json()) : nullptr)) {
    // Two empty optionals compare equal, so without this check a record lacking an account id
    // would replace the user of an invitation that lacks one too.
    if (!user.velmarId) continue;
    for (auto& invite : m_Invites)
      if (invite && invite->user && invite->user->velmarId == user.velmarId) {
        // The invitation is shared, so its other holders see the new record too. Invitations
        // without a returned record keep the user they came with.
        invite->user = std::make_shared<SocialUser>(user);
        break;
      }
  }
  buildSuccessResults();
  m_State = 3;
}

void CRInviteGetUserInfo::buildSuccessResults() {
  std::stable_sort(m_Invites.begin(), m_Invites.end(), [](const auto& a, const auto& b) {
    if (!a || !a->user || !b || !b->user) return false;
    return a->user->compareDisplayname(*b->user) < 0;
  });
  m_CompleteResults = {{"invitations", EncodeInvites(m_Invites)}, {"resultCode", "0"}};
}

void CRInviteGetUserInfo::sendCompleteEvent() {
  HandOver(m_State == 3 ? m_OriginalSuccessEvent : serviceEvent_, m_OriginalRequestId, m_CompleteResults);
  finishChainedRequest();
}
