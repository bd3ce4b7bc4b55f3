/*
 * Fetches one page of feeds after first settling whose feeds are wanted. Without an owner string
 * it loads the friend list (states 1 and 2); with one it looks those owners up (3 and 4). Both
 * routes meet in state 5, which sends the feed request, and 6 awaits its answer. States 7, 8 and 9
 * stand for success, error and service-level failure, 10 for a cancel. One pending id serves all
 * the steps in turn, so an answer must fit both the id and the current state.
 */
#include "App/ChainedRequests/CRGetUserFeeds.h"

#include <strings.h>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/CoreScheduler.h"
#include "App/FeedFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRGetUserFeeds::CRGetUserFeeds(std::optional<std::string> zentariIdsString,
                               std::optional<std::string> categories, bool includeGlobal, int pageNum,
                               int pageSize, std::optional<double> lastUpdateTime)
    : m_ZentariIdConcatenation(std::move(zentariIdsString)),
      m_Categories(std::move(categories)),
      m_IncludeGlobal(includeGlobal),
      m_PageNum(pageNum),
      m_PageSize(pageSize),
      m_LastUpdateTime(lastUpdateTime) {
  // A -1 in either argument resets both: page 3 with size -1 becomes page 0 with size 100.
  if (m_PageNum == -1 || m_PageSize == -1) {
    m_PageNum = 0;
    m_PageSize = 100;
  }
  // The challenges are paged by their own requests; the cache's paging is the news feed's.
  if (!isChallengeCategory()) QZMTX_KORVAData::getInstance().setUserFeedsPaginationNum(m_PageNum, m_PageSize);
  // Only the presence of the string counts, so an empty one also takes the owner lookup route.
  m_State = m_ZentariIdConcatenation ? 3 : 1;
}

bool CRGetUserFeeds::isChallengeCategory() const {
  return m_Categories && strcasecmp(m_Categories->c_str(), "halvex_challenge") == 0;
}

void CRGetUserFeeds::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = GetFriendList(false);
    m_State = 2;
  } else if (m_State == 3) {
    std::vector<std::string> owners;
    const std::string& text = *m_ZentariIdConcatenation;
    // Splits at commas and keeps empty parts: "12,,34" gives "12", "" and "34", and an empty
    // string gives one empty owner.
    for (size_t start = 0;;) {
      const size_t comma = text.find(',', start);
      owners.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    m_PendingRequestId = GetUserInfos(std::nullopt, owners);
    m_State = 4;
  } else if (m_State == 5) {
    m_PendingRequestId = GetUserFeedsPrivate(m_ZentariIdConcatenation, m_Categories, m_IncludeGlobal,
                                             m_PageNum, m_PageSize, m_LastUpdateTime);
    m_State = 6;
  } else {
    return;
  }
  if (m_PendingRequestId == m_OriginalRequestId)
    DebugLog("**** CRGetUserFeeds::m_PendingRequest same as original request id!! ****");
}

std::vector<int> CRGetUserFeeds::getSubRequestIds() const {
  // Only the friend list and user info lookups are listed; the feed request of state 6 is not.
  if ((m_State == 2 || m_State == 4) && m_PendingRequestId >= 0) return {m_PendingRequestId};
  return {};
}

bool CRGetUserFeeds::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || m_PendingRequestId < 0 || isComplete()) return false;
  if (IsServiceLevelEvent(event)) return true;
  switch (m_State) {
    case 2:
      return event == kFriendListDone || event == kFriendListError;
    case 4:
      return event == kUserInfoDone || event == kUserInfoError;
    case 6:
      // Both pairs of events are accepted in this state, and the handler treats either done event
      // as success.
      return event == kUserFeedsDone || event == kUserFeedsError || event == kChallengesDone ||
             event == kChallengesError;
    default:
      return false;
  }
}

void CRGetUserFeeds::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 9;
    return;
  }
  if (m_State == 2) {
    if (event != kFriendListDone) {
      m_CompletedResults = NormaliseServiceError(data);
      m_State = 8;
      return;
    }
    m_SocialUsersIds = DecodeUsers(data.is_object() ? data.value("friendsList", nlohmann::json()) : nullptr);
    std::string owners;
    for (const auto& user : m_SocialUsersIds) {
      // Friends without a user id are skipped, and the comma is added only between ids: 5, none
      // and 9 give "5,9". With no ids at all the string is empty, and the feed request still goes
      // out.
      if (!user.qzmobileUserId) continue;
      if (!owners.empty()) owners += ",";
      owners += *user.qzmobileUserId;
    }
    m_ZentariIdConcatenation = owners;
    m_State = 5;
  } else if (m_State == 4) {
    auto users = DecodeUsers(data.is_object() ? data.value("userInfo", nlohmann::json()) : nullptr);
    // An empty user list is a failure even after a done event, so no feed request is made for
    // owners that could not be found.
    if (event != kUserInfoDone || users.empty()) {
      m_CompletedResults = NormaliseServiceError(data);
      m_State = 8;
      return;
    }
    // The users are kept beside the request; the feed call still gets the caller's own owner
    // string.
    m_SocialUsersIds = std::move(users);
    DebugLog("STATE_WAITING_FOR_USER_INFO m_SocialUsersIds = " + std::to_string(m_SocialUsersIds.size()));
    m_State = 5;
  } else {
    // The feed answer is passed on unchanged, errors included, whereas the errors of the two
    // lookups are normalised first.
    m_CompletedResults = data;
    m_State = event == kUserFeedsDone || event == kChallengesDone ? 7 : 8;
  }
}

bool CRGetUserFeeds::cancel() {
  if (isCanceled()) return true;
  // A pending id equal to the workflow's original one is not cancelled from here.
  if (m_PendingRequestId != -1 && m_PendingRequestId != m_OriginalRequestId)
    CancelRequestById(m_PendingRequestId);
  // With the id at -1, an answer that still arrives for the old request is turned down by
  // isWaitingForResponseFromRequestId.
  m_PendingRequestId = -1;
  m_State = 10;
  ChainedRequest::cancel();
  return true;
}

void CRGetUserFeeds::sendCompleteEvent() {
  // A cancelled workflow reports no event but must still be finished.
  if (m_State != 10) {
    const int event = m_State == 7   ? m_OriginalSuccessEvent
                      : m_State == 9 ? serviceEvent_
                                     : m_OriginalErrorEvent;
    dispatchCompletion(event, m_CompletedResults);
  }
  finishChainedRequest();
}
