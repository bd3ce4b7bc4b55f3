/*
 * Works in two steps, first the owned-game lists of the users not yet cached, then the records of
 * all games on those lists. State 3 joins the steps: the constructor starts there when no list is
 * missing, and a successful first answer leads there, after which sendNextRequest is due again.
 * The lists pass from one step to the other through the QZMTX_KORVAData cache.
 */
#include "App/ChainedRequests/CRGetGamesOwned.h"

#include <algorithm>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/CoreScheduler.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRGetGamesOwned::CRGetGamesOwned(std::optional<std::vector<std::string>> zentariIds) {
  for (const auto& id : zentariIds.value_or(std::vector<std::string>{}))
    if (std::find(m_zentariIds.begin(), m_zentariIds.end(), id) == m_zentariIds.end())
      m_zentariIds.push_back(id);
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  for (const auto& id : m_zentariIds)
    if (cache.getGamesOwned(id).is_null()) m_zentariIdsToRequest.push_back(id);
  m_state = m_zentariIdsToRequest.empty() ? 3 : 1;
}

void CRGetGamesOwned::sendNextRequest() {
  if (m_state == 1) {
    m_pendingRequestId = GetGamesOwnedPrivate(m_zentariIdsToRequest);
    m_state = 2;
  } else if (m_state == 3) {
    std::vector<std::string> sellIds;
    QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
    // Games owned by several users are asked for once: lists of 1, 2 and 2, 3 give 1, 2, 3. With
    // no games at all the request still goes out, with an empty list.
    for (const auto& id : m_zentariIds)
      for (const auto& sellId : TextList(cache.getGamesOwned(id)))
        if (std::find(sellIds.begin(), sellIds.end(), sellId) == sellIds.end()) sellIds.push_back(sellId);
    m_pendingRequestId = GetGameInfo(sellIds);
    m_state = 4;
  }
}

std::vector<int> CRGetGamesOwned::getSubRequestIds() const {
  if ((m_state == 2 || m_state == 4) && m_pendingRequestId >= 0) return {m_pendingRequestId};
  return {};
}

bool CRGetGamesOwned::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_pendingRequestId || m_pendingRequestId < 0 || isComplete()) return false;
  if (IsServiceLevelEvent(event)) return true;
  if (m_state == 2) return event == kGamesOwnedDone || event == kGamesOwnedError;
  return m_state == 4 && (event == kGameInfoDone || event == kGameInfoError);
}

void CRGetGamesOwned::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (IsServiceLevelEvent(event)) {
    m_completedResults = nullptr;
    serviceEvent_ = ServiceLevelReport(event);
    m_state = 7;
  } else if (event == kGamesOwnedDone) {
    // A reply without "uids" leaves the cache as it was, and the workflow goes on with the lists
    // it has.
    if (data.is_object() && data.contains("uids"))
      QZMTX_KORVAData::getInstance().updateGamesOwnedWithArray(data["uids"]);
    m_state = 3;
  } else if (event == kGameInfoDone) {
    m_gameInfos = data.is_object() ? data.value("gamesData", nlohmann::json()) : nullptr;
    buildSuccessResults();
    m_state = 5;
  } else {
    // Reached by the error event of either step, so the data is that of the step that failed.
    m_completedResults = data;
    m_state = 6;
  }
}

void CRGetGamesOwned::buildSuccessResults() {
  // m_gameInfos must be set before this call; anything but an object is reported as an empty one.
  m_completedResults = {
      {"userInfo",
       EncodeUsers(QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds({}, m_zentariIds))},
      {"gamesData", m_gameInfos.is_object() ? m_gameInfos : nlohmann::json::object()},
      {"resultCode", "0"}};
}

bool CRGetGamesOwned::cancel() {
  if (m_pendingRequestId != -1) {
    CancelRequestById(m_pendingRequestId);
    // With the id reset and state 8 counting as complete, a late answer is no longer accepted.
    m_pendingRequestId = -1;
  }
  m_state = 8;
  ChainedRequest::cancel();
  return true;
}

void CRGetGamesOwned::sendCompleteEvent() {
  // A cancelled workflow reports no event but must still be finished.
  if (m_state != 8) {
    const int event = m_state == 5   ? m_OriginalSuccessEvent
                      : m_state == 7 ? serviceEvent_
                                     : m_OriginalErrorEvent;
    dispatchCompletion(event, m_completedResults);
  }
  finishChainedRequest();
}
