/*
 * Splits the requested ids into cached and missing ones and asks the service for the missing ones
 * alone. The reply goes into the QZMTX_KORVAData cache, and buildSuccessResults then assembles the
 * answer for the full list from there, so old and new records end up together.
 */
#include "App/ChainedRequests/CRGetGameInfo.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/DirectSocialRequests.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRGetGameInfo::CRGetGameInfo(std::optional<std::vector<std::string>> sellIds)
    : m_sellIds(std::move(sellIds)) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  for (const auto& id : m_sellIds.value_or(std::vector<std::string>{}))
    if (!cache.getGameInfo(host::intValue(nlohmann::json(id)))) m_sellIdsToRequest.push_back(id);
  // A null or empty list, or one fully cached, completes here without a request.
  if (m_sellIdsToRequest.empty()) {
    buildSuccessResults();
    m_state = 3;
  } else {
    m_state = 1;
  }
}

void CRGetGameInfo::sendNextRequest() {
  if (m_state != 1) return;
  m_pendingRequestId = GetGameInfoPrivate(m_sellIdsToRequest);
  m_state = 2;
}

bool CRGetGameInfo::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_state != 2 || requestId != m_pendingRequestId) return false;
  return event == kGameInfoDone || event == kGameInfoError || IsServiceLevelEvent(event);
}

void CRGetGameInfo::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  // Stored before the event is checked: a failure hands this data on as it is, and a success keeps
  // the reply's other fields.
  m_completedResults = data;
  if (event != kGameInfoDone) {
    m_state = 4;
    return;
  }
  std::map<std::string, GameInfo> infos;
  const nlohmann::json games = data.is_object() ? data.value("gamesData", nlohmann::json()) : nullptr;
  if (games.is_object())
    for (const auto& [key, coded] : games.items())
      if (coded.is_object()) infos[key] = GameInfo::decode(coded);
  // The cache must be updated before the results are built. With ids 12 and 15 and only 12 cached,
  // the reply covers 15, yet the result holds both.
  QZMTX_KORVAData::getInstance().updateGameInfoWithDictionary(infos);
  buildSuccessResults();
  m_state = 3;
}

void CRGetGameInfo::buildSuccessResults() {
  // Without a reply object, as when everything was cached, the result starts from a bare success
  // code.
  if (!m_completedResults.is_object()) m_completedResults = {{"resultCode", "0"}};
  nlohmann::json games = nlohmann::json::object();
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  for (const auto& id : m_sellIds.value_or(std::vector<std::string>{})) {
    const int sellId = host::intValue(nlohmann::json(id));
    // An id still unknown to the cache is left out silently, and a repeated id gives one entry.
    if (auto info = cache.getGameInfo(sellId)) games[std::to_string(sellId)] = info->encode();
  }
  m_completedResults["gamesData"] = games;
}

void CRGetGameInfo::sendCompleteEvent() {
  dispatchCompletion(m_state == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_completedResults);
  finishChainedRequest();
}
