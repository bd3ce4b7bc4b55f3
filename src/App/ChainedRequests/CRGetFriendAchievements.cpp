/*
 * Runs up to two requests in turn: a lookup of the friend's id, then a request for that id's
 * achievements. The constructor picks the first step from the sign-in and the cache,
 * sendNextRequest sends what the current state calls for, and handleResponseFromRequestId moves
 * the state on. The id found by the lookup travels through the QZMTX_KORVAData cache, not through
 * the reply.
 */
#include "App/ChainedRequests/CRGetFriendAchievements.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/DirectSocialRequests.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRGetFriendAchievements::CRGetFriendAchievements(std::optional<std::string> zentariId)
    : m_ZentariId(std::move(zentariId)) {
  if (!IsTorrikAuthenticated()) {
    m_CompletedResults =
        MakeErrorDictionary("", "", "-1001", "User not authenticated with social server", "");
    m_State = 6;
    return;
  }
  // A cached mapping skips the lookup: the workflow starts at 3 and sends one request instead of
  // two.
  m_TorrikId = QZMTX_KORVAData::getInstance().getZentariIdTorrikIdMapping(m_ZentariId);
  m_State = m_TorrikId ? 3 : 1;
}

void CRGetFriendAchievements::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = GetTorrikIds(std::vector<std::string>{m_ZentariId.value_or("")});
    m_State = 2;
  } else if (m_State == 3) {
    m_PendingRequestId = GetFriendAchievementsPrivate(m_TorrikId);
    m_State = 4;
  }
}

std::vector<int> CRGetFriendAchievements::getSubRequestIds() const {
  if (m_State == 2 && m_PendingRequestId >= 0) return {m_PendingRequestId};
  return {};
}

bool CRGetFriendAchievements::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // Both requests share m_PendingRequestId, so the state decides which pair of events belongs to
  // it. In the ready and finished states no answer is taken.
  if (requestId != m_PendingRequestId || (m_State != 2 && m_State != 4)) return false;
  if (IsServiceLevelEvent(event) || event == kSocialServerError) return true;
  return m_State == 2 ? event == kTorrikIdsDone || event == kTorrikIdsError
                      : event == kAchievementsDone || event == kAchievementsError;
}

void CRGetFriendAchievements::handleResponseFromRequestId(int requestId, int event,
                                                          const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (IsServiceLevelEvent(event) || event == kSocialServerError) {
    // The leaderboard service's own failure (67) is passed on as it is.
    m_CompletedResults = nullptr;
    serviceEvent_ = event == kSocialServerError ? kSocialServerError : ServiceLevelReport(event);
    m_State = 7;
    return;
  }
  if (m_State == 2) {
    if (event != kTorrikIdsDone) {
      m_CompletedResults = data;
      m_State = 6;
      return;
    }
    // The lookup's reply is not read here: the cache is asked again, so the mapping must be stored
    // there before this event arrives. A successful lookup that leaves no mapping still ends as a
    // failure, with "-1006".
    m_TorrikId = QZMTX_KORVAData::getInstance().getZentariIdTorrikIdMapping(m_ZentariId);
    if (!m_TorrikId) {
      m_CompletedResults = MakeErrorDictionary("", "", "-1006", "No Torrik ID for this Zentari ID", "");
      m_State = 6;
    } else {
      m_State = 3;
    }
    return;
  }
  m_CompletedResults = data;
  m_State = event == kAchievementsDone ? 5 : 6;
}

void CRGetFriendAchievements::sendCompleteEvent() {
  const int event = m_State == 5   ? m_OriginalSuccessEvent
                    : m_State == 7 ? serviceEvent_
                                   : m_OriginalErrorEvent;
  HandOver(event, m_OriginalRequestId, m_CompletedResults);
  finishChainedRequest();
}
