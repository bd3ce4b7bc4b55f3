/*
 * Schedules a small dependency graph of sub-requests. The constructor decides which ones are
 * needed, nextGetFriendRequest marks those ready whose input ids are known, sendNextRequest starts
 * every ready one, and each successful answer stores its ids and calls nextGetFriendRequest again.
 * Friend ids feed the requests for user ids, user infos and avatars; user ids feed the last two
 * lookups. The records themselves gather in the QZMTX_KORVAData cache, from which
 * sendCompleteEvent builds the final list.
 */
#include "App/ChainedRequests/CRGetFriendList.h"

#include <algorithm>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

namespace {
// Per sub-request: its success and error events.
constexpr int kFriendSubEvents[CRGetFriendList::kSubRequests][2] = {
    {kFriendIdsDone, kFriendIdsError},   {kHalvexFriendListDone, kHalvexFriendListError},
    {kZentariIdsDone, kZentariIdsError}, {kUserInfoDone, kUserInfoError},
    {kTorrikIdsDone, kTorrikIdsError},   {kAvatarsDone, kAvatarsError},
    {kIsAppUserDone, kIsAppUserError}};
}  // namespace

CRGetFriendList::CRGetFriendList(bool forceRefresh, SocialUserInfoRequest requestInfo)
    : m_ForceRefresh(forceRefresh), m_RequestInfo(std::move(requestInfo)) {
  // The indexes match the rows of kFriendSubEvents and the cases of startSubRequest, so all three
  // must change together. Exactly one of 0 and 1 supplies the friend ids. Sub-request 2 is needed
  // only when 4 or 6 wants user ids and 3 is not there to give them. For example, avatar and
  // torrikUserId alone select 1, 2, 4 and 5; adding lastLogin selects 0, 3, 4 and 5.
  auto& needs = m_NeedToCallSubRequest;
  needs[3] = m_RequestInfo.lastLogin || m_RequestInfo.personaId;
  needs[4] = m_RequestInfo.torrikUserId;
  needs[5] = m_RequestInfo.avatar;
  needs[6] = m_RequestInfo.is_app_user;
  needs[0] = needs[3];
  needs[1] = !needs[3];
  needs[2] = (m_RequestInfo.torrikUserId || m_RequestInfo.is_app_user) && !needs[3];
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  if (!m_ForceRefresh && !cache.isFriendListStale()) {
    const std::vector<std::string> ids = cache.getFriendIdList().value_or(std::vector<std::string>{});
    if (needs[0]) {
      m_FriendVelmarIds = ids;
      subRequestSuccess(0);
    } else {
      // The names come with sub-request 1: a friend whose name is missing asks for it.
      const auto records = cache.getFullSocialUserWithVelmarIds(ids, {});
      bool nameMissing = false;
      for (const auto& r : records) nameMissing = nameMissing || !r.isUsernameFetched();
      if (!(records.size() == ids.size() && nameMissing)) {
        m_FriendVelmarIds = ids;
        subRequestSuccess(1);
      }
    }
  }
  // With a usable cached list and no further fields requested, this call already ends the workflow
  // in state 4, and nothing is sent.
  nextGetFriendRequest();
}

bool CRGetFriendList::isAllSubRequestsComplete() const {
  // Sub-requests that are not needed are passed over whatever their state, which is what lets a
  // failed sub-request 2 be dropped.
  for (int i = 0; i < kSubRequests; ++i)
    if (m_NeedToCallSubRequest[i] && m_SubRequestInstance[i].m_State != 4) return false;
  return true;
}

void CRGetFriendList::subRequestSuccess(int index) {
  if (index < 0 || index >= kSubRequests) return;
  // Clearing the id along with the state keeps a repeated answer from matching this sub-request
  // again.
  m_SubRequestInstance[index] = {-1, 4};
}

void CRGetFriendList::subRequestErrorWithId(int requestId, const nlohmann::json& data, int errorState) {
  // One failure ends the whole workflow: once m_State is 5 or 6, isWaitingForResponseFromRequestId
  // turns away the answers of sub-requests still under way.
  for (auto& sub : m_SubRequestInstance)
    if (sub.m_RequestId == requestId) sub.m_State = errorState;
  m_CompletedResults = NormaliseServiceError(data);
  m_State = errorState;
}

void CRGetFriendList::nextGetFriendRequest() {
  if (isAllSubRequestsComplete()) {
    m_State = 4;
    return;
  }
  auto& subs = m_SubRequestInstance;
  const auto& needs = m_NeedToCallSubRequest;
  // Moves a sub-request on only from state 0, so calling this method after each answer does not
  // restart one that is ready, sent or done.
  auto take = [&](int i, int state) {
    if (needs[i] && subs[i].m_State == 0) subs[i].m_State = state;
  };
  if (needs[0] && subs[0].m_State == 0)
    subs[0].m_State = 1;
  else if (needs[1] && subs[1].m_State == 0)
    subs[1].m_State = 1;
  if (m_FriendVelmarIds) {
    // An empty friend list leaves nothing to ask about, so the dependent sub-requests go straight
    // to 4 without being sent. An unset list is different: it means the ids are still awaited.
    const int s = m_FriendVelmarIds->empty() ? 4 : 1;
    take(5, s);
    if (needs[3] && subs[3].m_State == 0)
      subs[3].m_State = s;
    else
      take(2, s);
  }
  if (m_FriendZentariIds || (m_FriendVelmarIds && m_FriendVelmarIds->empty())) {
    // User ids may be known but empty, or be ruled out by an empty friend list; in both cases 4
    // and 6 count as complete. With one user id or more they become ready.
    const int t = m_FriendZentariIds && !m_FriendZentariIds->empty() ? 1 : 4;
    take(4, t);
    take(6, t);
  }
  if (m_State == 0)
    for (int i = 0; i < kSubRequests; ++i)
      if (needs[i] && (subs[i].m_State == 1 || subs[i].m_State == 2)) m_State = 3;
  // Checked a second time because the steps above may have completed the last open sub-requests
  // without sending anything, as with an empty friend list.
  if (isAllSubRequestsComplete()) m_State = 4;
}

bool CRGetFriendList::isWaitingToSendNextRequest() const {
  if (isComplete()) return false;
  for (int i = 0; i < kSubRequests; ++i)
    if (m_NeedToCallSubRequest[i] && m_SubRequestInstance[i].m_State == 1) return true;
  return false;
}

int CRGetFriendList::startSubRequest(int index) {
  const std::vector<std::string> accounts = m_FriendVelmarIds.value_or(std::vector<std::string>{});
  const std::vector<std::string> users = m_FriendZentariIds.value_or(std::vector<std::string>{});
  switch (index) {
    case 0:
      return IdentityModuleGetKorvaFriendIds();
    case 1:
      return GetFriendListWithHalvexInfo();
    case 2:
      return GetZentariIdsWithVelmarIds(accounts);
    case 3:
      return GetUserInfos(accounts, std::nullopt);
    case 4:
      return GetTorrikIds(users);
    case 5:
      return GetAvatarsByUserIds(accounts);
    default:
      return IsAppUser(users);
  }
}

void CRGetFriendList::sendNextRequest() {
  for (int i = 0; i < kSubRequests; ++i) {
    if (isComplete()) return;
    if (m_SubRequestInstance[i].m_State != 1) continue;
    // An answer is matched by this id and only in state 2, so both must be set before it can be
    // accepted.
    m_SubRequestInstance[i].m_RequestId = startSubRequest(i);
    m_SubRequestInstance[i].m_State = 2;
  }
}

std::vector<int> CRGetFriendList::getSubRequestIds() const {
  std::vector<int> ids;
  for (const auto& sub : m_SubRequestInstance)
    if (sub.m_State == 2 && sub.m_RequestId >= 0) ids.push_back(sub.m_RequestId);
  return ids;
}

bool CRGetFriendList::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (isComplete()) return false;
  for (int i = 0; i < kSubRequests; ++i) {
    const auto& sub = m_SubRequestInstance[i];
    if (sub.m_State != 2 || sub.m_RequestId != requestId) continue;
    return IsServiceLevelEvent(event) || event == kFriendSubEvents[i][0] || event == kFriendSubEvents[i][1];
  }
  return false;
}

void CRGetFriendList::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  int index = 0;
  while (index < kSubRequests &&
         !(m_SubRequestInstance[index].m_State == 2 && m_SubRequestInstance[index].m_RequestId == requestId))
    ++index;
  if (IsServiceLevelEvent(event)) {
    if (index == 2) {
      // Without user ids the full user infos give them.
      m_NeedToCallSubRequest[2] = false;
      // State 6 here does not fail the workflow, since the sub-request is no longer needed. The
      // next call finds sub-request 3 needed and in state 0 and makes it ready with the friend ids
      // already held.
      m_SubRequestInstance[2] = {-1, 6};
      m_NeedToCallSubRequest[3] = true;
      nextGetFriendRequest();
      return;
    }
    serviceEvent_ = ServiceLevelReport(event);
    subRequestErrorWithId(requestId, nullptr, 6);
    // A service-level failure carries no data, so whatever the normalising made of the null is
    // discarded.
    m_CompletedResults = nullptr;
    return;
  }
  if (event != kFriendSubEvents[index][0]) {
    subRequestErrorWithId(requestId, data, 5);
    return;
  }
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  switch (index) {
    case 0:
      m_FriendVelmarIds = TextList(data);
      // The cached invites are dropped when a friend list arrives from the service; a list the
      // constructor takes from the cache leaves them alone.
      cache.clearSentInvites();
      cache.clearReceivedInvites();
      break;
    case 1:
      m_FriendVelmarIds = TextList(data.is_object() ? data.value("velmarIds", nlohmann::json()) : nullptr);
      cache.clearSentInvites();
      cache.clearReceivedInvites();
      break;
    case 2:
      m_FriendZentariIds = TextList(data.is_object() ? data.value("zentariIds", nlohmann::json()) : nullptr);
      break;
    case 3: {
      // The user ids are collected from the cached records, so the user infos must be in the cache
      // before this event is handled. Friends without a record or a qzmobileUserId are left out,
      // and sub-requests 4 and 6 do not ask about them.
      std::vector<std::string> ids;
      for (const auto& record :
           cache.getBasicUserInfoWithVelmarIds(m_FriendVelmarIds.value_or(std::vector<std::string>{})))
        if (record && record->qzmobileUserId) ids.push_back(*record->qzmobileUserId);
      m_FriendZentariIds = ids;
      break;
    }
    default:
      break;  // the sub-request filled the cache itself
  }
  subRequestSuccess(index);
  nextGetFriendRequest();
}

void CRGetFriendList::sendCompleteEvent() {
  if (m_State == 4) {
    const auto friends = QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds(
        m_FriendVelmarIds.value_or(std::vector<std::string>{}), {});
    std::vector<SocialUser> sorted = friends;
    // The stable sort keeps friends whose display names compare equal in the order the cache gave
    // them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SocialUser& a, const SocialUser& b) { return a.compareDisplayname(b) < 0; });
    m_CompletedResults = {{"friendsList", EncodeUsers(sorted)}, {"resultCode", "0"}};
    dispatchCompletion(m_OriginalSuccessEvent, m_CompletedResults);
  } else if (m_State == 6) {
    dispatchCompletion(serviceEvent_, m_CompletedResults);
  } else {
    dispatchCompletion(m_OriginalErrorEvent, m_CompletedResults);
  }
  finishChainedRequest();
}
