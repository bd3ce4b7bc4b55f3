/*
 * Splits the ids into those the cache can answer and those the service must be asked about, then
 * answers for the whole list from the cache. When nothing is unknown, the constructor builds the
 * result and no request is sent. Otherwise the reply is merged with the earlier cached answers and
 * written back before the result is built.
 */
#include "App/ChainedRequests/CRIsAppUser.h"

#include <algorithm>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/DirectSocialRequests.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRIsAppUser::CRIsAppUser(std::optional<std::vector<std::string>> zentariIds)
    : m_ZentariIds(std::move(zentariIds)) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // An empty optional means unknown; a cached "no" is an answer as well. With A cached as yes, B
  // as no and C unknown, only C is requested. A missing list counts as empty and completes at
  // once.
  for (const auto& id : m_ZentariIds.value_or(std::vector<std::string>{}))
    if (!cache.getIsAppUserWithZentariId(id)) m_ZentariIdsToRequest.push_back(id);
  if (m_ZentariIdsToRequest.empty()) {
    buildSuccessResults();
    m_State = 3;
  } else {
    m_State = 1;
  }
}

void CRIsAppUser::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = IsAppUserPrivate(m_ZentariIdsToRequest);
  m_State = 2;
}

bool CRIsAppUser::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  return event == kIsAppUserDone || event == kIsAppUserError || IsServiceLevelEvent(event);
}

void CRIsAppUser::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 5;
    return;
  }
  if (event != kIsAppUserDone) {
    m_CompletedResults = NormaliseServiceError(data);
    m_State = 4;
    return;
  }
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  std::vector<std::string> appUsers =
      TextList(data.is_object() ? data.value("uids", nlohmann::json()) : nullptr);
  std::vector<std::string> others;
  // Walks the full list, although the reply covers only the requested ids. With A cached as yes, B
  // as no, C and D requested and C returned, appUsers becomes C, A and others becomes B, D.
  // Without the cache check A would land in others.
  for (const auto& id : m_ZentariIds.value_or(std::vector<std::string>{})) {
    if (std::find(appUsers.begin(), appUsers.end(), id) != appUsers.end()) continue;
    if (cache.getIsAppUserWithZentariId(id).value_or(false))
      appUsers.push_back(id);
    else
      others.push_back(id);
  }
  // Must come before buildSuccessResults, which reads the records from this cache.
  cache.updateIsAppUserCacheWithAppUserZentariIds(appUsers, others);
  buildSuccessResults();
  m_State = 3;
}

void CRIsAppUser::buildSuccessResults() {
  m_CompletedResults = {
      {"userInfo", EncodeUsers(QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds(
                       {}, m_ZentariIds.value_or(std::vector<std::string>{})))},
      {"resultCode", "0"}};
}

void CRIsAppUser::sendCompleteEvent() {
  const int event = m_State == 3   ? m_OriginalSuccessEvent
                    : m_State == 5 ? serviceEvent_
                                   : m_OriginalErrorEvent;
  HandOver(event, m_OriginalRequestId, m_CompletedResults);
  finishChainedRequest();
}
