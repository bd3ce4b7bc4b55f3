/*
 * Makes one friend-list call and passes a fetched list to the session instead of sending the
 * success event itself. On failure it answers the requests queued in the session and then empties
 * that queue.
 */
#include "App/ChainedRequests/CRSocialInfoGetFriendInfo.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/Social_Info.h"

using namespace socialwf;

CRSocialInfoGetFriendInfo::CRSocialInfoGetFriendInfo(std::optional<std::vector<std::string>> /*velmarIds*/,
                                                     std::optional<std::vector<std::string>> /*zentariIds*/) {
}

void CRSocialInfoGetFriendInfo::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = GetFriendList(false);
  m_State = 2;
}

std::vector<int> CRSocialInfoGetFriendInfo::getSubRequestIds() const {
  // The manager asks for this right after sendNextRequest and maps the id to this workflow, so
  // cancelling the workflow also reaches one running under that id.
  if (m_State == 2 && m_PendingRequestId >= 0) return {m_PendingRequestId};
  return {};
}

bool CRSocialInfoGetFriendInfo::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  return event == kFriendListDone || event == kFriendListError || IsServiceLevelEvent(event);
}

void CRSocialInfoGetFriendInfo::handleResponseFromRequestId(int requestId, int event,
                                                            const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  m_CompleteResults = data;
  // Service-level events end in 4 too, so a lost connection is reported with the creator's error
  // event and not with 37 or 57.
  m_State = event == kFriendListDone ? 3 : 4;
}

void CRSocialInfoGetFriendInfo::sendCompleteEvent() {
  Social_Info* session = GetSocialInfo();
  // A fetched list needs a session to receive it; without one, state 3 also takes the error road.
  if (m_State == 3 && session) {
    session->didReceiveFriendsList(
        DecodeUsers(m_CompleteResults.is_object() ? m_CompleteResults.value("friendsList", nlohmann::json())
                                                  : nullptr),
        "korva", m_OriginalRequestId);
  } else {
    // The ids are copied out first, so the loop does not depend on the queue while listeners run.
    const std::vector<std::string> waiting =
        session ? session->getRequestIdsFromFriendsLeaderboardQueue() : std::vector<std::string>{};
    for (const auto& id : waiting)
      HandOver(m_OriginalErrorEvent, static_cast<int>(host::textToLongLong(id)), m_CompleteResults);
    // Nobody queued: the creator, waiting under this id, still hears the failure.
    if (waiting.empty()) HandOver(m_OriginalErrorEvent, m_OriginalRequestId, m_CompleteResults);
    if (session) session->clearFriendsLeaderboardQueue();
  }
  finishChainedRequest();
}
