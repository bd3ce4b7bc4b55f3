// The two id-mapping workflows.
#include <memory>

#include "App/ChainedRequests/CRGetTorrikIds.h"
#include "App/ChainedRequests/CRGetZentariIdsWithVelmarIds.h"
#include "App/ChainedRequests/SignInEvents.h"
#include "App/DirectSocialRequests.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {
constexpr int kEventGetTorrikIdsDone = 105;
constexpr int kEventGetTorrikIdsError = 106;
constexpr int kEventGetZentariIdsDone = 306;
constexpr int kEventGetZentariIdsError = 307;
}  // namespace

// --- CRGetTorrikIds ---

CRGetTorrikIds::CRGetTorrikIds(std::optional<std::vector<std::string>> zentariIds)
    : m_ZentariIds(std::move(zentariIds)) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // Ids with a cached mapping are not requested again. If nothing is left to ask for, which
  // includes a null or empty list, the workflow is complete on construction and sends nothing.
  // With A cached and B not, only B is requested, but the results are built from the full list and
  // can hold both.
  for (const auto& id : m_ZentariIds.value_or(std::vector<std::string>{}))
    if (!cache.getZentariIdTorrikIdMapping(id)) m_ZentariIdsToRequest.push_back(id);
  if (m_ZentariIdsToRequest.empty()) {
    buildSuccessResults();
    m_State = 3;
  } else {
    m_State = 1;
  }
}

void CRGetTorrikIds::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = GetTorrikIdsPrivate(m_ZentariIdsToRequest);
  m_State = 2;
  // A negative id is taken as a call that failed at once. Waiting in state 2 for its answer would
  // leave the workflow open, so it completes here with the server error event.
  if (m_PendingRequestId < 0) {
    m_ServiceEvent = Event_ServerError;
    m_State = 5;
  }
}

bool CRGetTorrikIds::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  // The call's service-level failures end it too; without them it waited for ever. The
  // leaderboard service's connection failure comes as 67.
  return event == kEventGetTorrikIdsDone || event == kEventGetTorrikIdsError || IsServiceLevelEvent(event) ||
         event == Event_SocialServerError;
}

void CRGetTorrikIds::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (event == kEventGetTorrikIdsDone) {
    // The new pairs must reach the cache before buildSuccessResults runs, because that method
    // reads the cache and not the reply. A reply without an idPairs array is still a success and
    // yields the mappings already cached.
    if (data.is_object() && data.contains("idPairs") && data["idPairs"].is_array())
      QZMTX_KORVAData::getInstance().updateZentariIdTorrikIdMapWithArray(data["idPairs"]);
    buildSuccessResults();
    m_State = 3;
  } else if (event == kEventGetTorrikIdsError) {
    // An error reply keeps its data for the caller, whereas the service-level branch below clears
    // the results.
    m_CompletedResults = data;
    m_State = 4;
  } else {
    // 67 is reported as 37: the callers (the friend list among them) know 37 and 57 only.
    m_CompletedResults = nullptr;
    m_ServiceEvent = event == Event_ServerUnavailable ? Event_ServerUnavailable : Event_ServerError;
    m_State = 5;
  }
}

void CRGetTorrikIds::buildSuccessResults() {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  nlohmann::json pairs = nlohmann::json::array();
  // Follows the caller's order and repeats an id that was given twice. An id that still has no
  // mapping is left out without an error, so callers must match pairs by zentariId and not by
  // position: for A, B and C with B unknown the list holds A and C.
  for (const auto& id : m_ZentariIds.value_or(std::vector<std::string>{}))
    if (auto torrikId = cache.getZentariIdTorrikIdMapping(id)) pairs.push_back({{"zentariId", id}, {"torrikId", *torrikId}});
  m_CompletedResults = {{"idPairs", pairs}, {"resultCode", "0"}};
}

void CRGetTorrikIds::sendCompleteEvent() {
  const int event = m_State == 3 ? m_OriginalSuccessEvent : m_State == 4 ? m_OriginalErrorEvent : m_ServiceEvent;
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}

// --- CRGetZentariIdsWithVelmarIds ---

CRGetZentariIdsWithVelmarIds::CRGetZentariIdsWithVelmarIds(std::optional<std::vector<std::string>> velmarIds)
    : m_VelmarIds(std::move(velmarIds)) {
  // An empty user id counts as missing and is requested like one that was never fetched. The
  // fetched test stands first so that the id is dereferenced only for a record that has passed it.
  for (const auto& record :
       QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds(m_VelmarIds.value_or(std::vector<std::string>{}), {}))
    if (!record.isQzmobileUserIdFetched() || record.qzmobileUserId->empty())
      m_VelmarIdsToRequest.push_back(record.velmarId.value_or(""));
  if (m_VelmarIdsToRequest.empty()) {
    buildSuccessResults();
    m_State = 3;
  } else {
    m_State = 1;
  }
}

void CRGetZentariIdsWithVelmarIds::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = GetZentariIdsPrivate(m_VelmarIdsToRequest);
  m_State = 2;
  if (m_PendingRequestId < 0) m_State = 5;
}

bool CRGetZentariIdsWithVelmarIds::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // The handler sets the pending id to -1 and completes the workflow, so a repeated event for the
  // same request is turned down here.
  if (requestId != m_PendingRequestId || isComplete()) return false;
  return IsServiceLevelEvent(event) ||
         (m_State == 2 && (event == kEventGetZentariIdsDone || event == kEventGetZentariIdsError));
}

void CRGetZentariIdsWithVelmarIds::handleResponseFromRequestId(int /*requestId*/, int event,
                                                               const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (event == kEventGetZentariIdsDone && m_State == 2) {
    QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
    std::vector<std::shared_ptr<SocialUser>> records;
    if (data.is_object() && data.contains("idPairs") && data["idPairs"].is_array())
      for (const auto& pair : data["idPairs"]) {
        // A pair lacking either id is skipped by itself; the rest of the reply is still used.
        if (!pair.is_object() || !pair.contains("velmarId") || !pair.contains("zentariId")) continue;
        const std::string velmarId = host::describe(pair["velmarId"]);
        const std::string zentariId = host::describe(pair["zentariId"]);
        const auto cached = cache.getBasicUserInfoWithVelmarIds({velmarId});
        // Starts from a copy of the cached record, so that the fields this reply does not carry go
        // into the update with it and the cached object is not changed in place. An account the
        // cache does not know starts as a blank record and gets just the two ids.
        auto record = cached.empty() ? std::make_shared<SocialUser>() : std::make_shared<SocialUser>(cached.front()->copy());
        record->velmarId = velmarId;
        record->qzmobileUserId = zentariId;
        records.push_back(record);
      }
    // The records are handed over together and before the results are built, since
    // buildSuccessResults reads them back from the cache.
    cache.updateBasicUserInfoWithSocialUsers(records);
    buildSuccessResults();
    m_State = 3;
    return;
  }
  // The service's own error reply ends here as well as the service-level events. It is reported as
  // the general server error with its data attached, because sendCompleteEvent has no branch for
  // the original error event.
  m_CompletedResults = data;
  m_FailureEvent = event == Event_ServerUnavailable ? Event_ServerUnavailable : Event_ServerError;
  m_State = 5;
}

void CRGetZentariIdsWithVelmarIds::buildSuccessResults() {
  nlohmann::json zentariIds = nlohmann::json::array();
  nlohmann::json pairs = nlohmann::json::array();
  for (const auto& record : QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds(
           m_VelmarIds.value_or(std::vector<std::string>{}), {})) {
    // A record without a user id still gets a pair, holding its velmarId alone, while zentariIds
    // takes only the ids that exist. Three records of which one is unmapped give three pairs but
    // two zentariIds, so the two lists cannot be matched by index.
    nlohmann::json pair = {{"velmarId", record.velmarId.value_or("")}};
    if (record.qzmobileUserId && !record.qzmobileUserId->empty()) {
      pair["zentariId"] = *record.qzmobileUserId;
      zentariIds.push_back(*record.qzmobileUserId);
    }
    pairs.push_back(pair);
  }
  m_CompletedResults = {{"zentariIds", zentariIds}, {"idPairs", pairs}, {"resultCode", "0"}};
}

void CRGetZentariIdsWithVelmarIds::sendCompleteEvent() {
  dispatchCompletion(m_State == 3 ? m_OriginalSuccessEvent : m_FailureEvent, m_CompletedResults);
  finishChainedRequest();
}
