/*
 * Answers from the cache or with a single request. A successful reply is not handed on directly:
 * its user names are merged into the QZMTX_KORVAData cache first, and buildSuccessResults then
 * reads the whole result back from there. Both paths therefore give results of the same shape.
 */
#include "App/ChainedRequests/CRGetFriendListWithHalvexInfo.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRGetFriendListWithHalvexInfo::CRGetFriendListWithHalvexInfo() {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // A single record without a fetched name is enough to send the request. A fresh but empty list
  // counts as cached and completes at once with no friends.
  bool cached = !cache.isFriendListStale();
  if (cached)
    for (const auto& user : cache.getFullSocialUserWithVelmarIds(
             cache.getFriendIdList().value_or(std::vector<std::string>{}), {}))
      cached = cached && user.isUsernameFetched();
  if (cached) {
    buildSuccessResults();
    m_State = 3;
  } else {
    m_State = 1;
  }
}

void CRGetFriendListWithHalvexInfo::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = GetFriendListWithHalvexInfoPrivate();
  m_State = 2;
}

bool CRGetFriendListWithHalvexInfo::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // The id stays -1 until the request is sent, and a negative id matches no answer.
  if (requestId != m_PendingRequestId || m_PendingRequestId < 0 || isComplete()) return false;
  return IsServiceLevelEvent(event) ||
         (m_State == 2 && (event == kHalvexFriendListDone || event == kHalvexFriendListError));
}

void CRGetFriendListWithHalvexInfo::handleResponseFromRequestId(int requestId, int event,
                                                                const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (event != kHalvexFriendListDone) {
    m_CompletedResults = data;
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 5;
    return;
  }
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  const nlohmann::json reply = data.is_object() ? data : nlohmann::json::object();
  // The records already held for the reply's "users" are fetched once, then searched for each
  // entry below.
  const auto records = cache.getBasicUserInfoWithVelmarIds(TextList(reply.value("users", nlohmann::json())));
  std::vector<std::shared_ptr<SocialUser>> changed;
  const nlohmann::json infos = reply.value("userInfos", nlohmann::json());
  if (infos.is_array())
    for (const auto& entry : infos) {
      if (!entry.is_object() || !entry.contains("velmarId")) continue;
      const std::string id = host::describe(entry["velmarId"]);
      // A missing or non-text name becomes an empty optional, which also replaces a name the
      // record already had.
      const std::optional<std::string> name = entry.contains("username") && entry["username"].is_string()
                                                  ? std::optional(entry["username"].get<std::string>())
                                                  : std::nullopt;
      std::shared_ptr<SocialUser> record;
      for (const auto& r : records)
        if (r && r->velmarId == id) record = r;
      if (record) {
        // Only differences go back to the cache. With records Ann and Bob and a reply naming Ann,
        // Rob (for Bob's id) and a new Cy, changed holds two records: Bob's, renamed, and a fresh
        // one for Cy with just id and name.
        if (record->username == name) continue;
        record->username = name;
        changed.push_back(record);
      } else {
        auto fresh = std::make_shared<SocialUser>();
        fresh->velmarId = id;
        fresh->username = name;
        changed.push_back(fresh);
      }
    }
  if (!changed.empty()) cache.updateBasicUserInfoWithSocialUsers(changed);
  buildSuccessResults();
  m_State = 3;
}

void CRGetFriendListWithHalvexInfo::buildSuccessResults() {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // The ids come from the cache's friend list and not from the reply's "users"; without a cached
  // list the result is empty. This must run after the names are merged, or they would be missing
  // from the records.
  const std::vector<std::string> ids = cache.getFriendIdList().value_or(std::vector<std::string>{});
  m_CompletedResults = {{"friendList", EncodeUsers(cache.getFullSocialUserWithVelmarIds(ids, {}))},
                        {"velmarIds", ids},
                        {"resultCode", "0"}};
}

void CRGetFriendListWithHalvexInfo::sendCompleteEvent() {
  dispatchCompletion(m_State == 3 ? m_OriginalSuccessEvent : serviceEvent_, m_CompletedResults);
  finishChainedRequest();
}
