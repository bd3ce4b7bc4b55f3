/*
 * Turns the accounts found by a Facebook-id search into full user records. The found velmarIds go
 * out in one GetUserInfos call, and the handler joins its answer to the stored search results by
 * velmarId, since the Facebook id is taken from those results. The text in m_State guards sending
 * and receiving, and finally selects the event that sendCompleteEvent hands over.
 */
#include "App/ChainedRequests/CRGetRegisteredUsersByFacebookId.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"

using namespace socialwf;

CRGetRegisteredUsersByFacebookId::CRGetRegisteredUsersByFacebookId(std::vector<SocialUser> users)
    : m_FBIdSearchResults(std::move(users)) {
  // Nobody found: there are no records to fetch, and the empty list is the answer.
  if (m_FBIdSearchResults.empty()) {
    m_CompletedResults = {{"userInfo", nlohmann::json::array()}, {"resultCode", "0"}};
    m_State = "COMPLETE_SUCCESS";
  }
}

void CRGetRegisteredUsersByFacebookId::sendNextRequest() {
  if (m_State != "INITIALIZED") return;
  std::vector<std::string> ids;
  for (const auto& user : m_FBIdSearchResults) ids.push_back(user.velmarId.value_or(""));
  m_PendingRequestId = GetUserInfos(ids, std::nullopt);
  m_State = "WAITING_FOR_USER_INFO";
}

std::vector<int> CRGetRegisteredUsersByFacebookId::getSubRequestIds() const {
  // The id is listed only while its answer is outstanding; before sending and after completion the
  // list is empty.
  if (m_State == "WAITING_FOR_USER_INFO" && m_PendingRequestId >= 0) return {m_PendingRequestId};
  return {};
}

bool CRGetRegisteredUsersByFacebookId::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != "WAITING_FOR_USER_INFO" || requestId != m_PendingRequestId) return false;
  return event == kUserInfoDone || event == kUserInfoError || IsServiceLevelEvent(event);
}

void CRGetRegisteredUsersByFacebookId::handleResponseFromRequestId(int requestId, int event,
                                                                   const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  // Data of another kind is replaced by an empty object, because value() below throws on anything
  // else.
  m_CompletedResults = data.is_object() ? data : nlohmann::json::object();
  if (event != kUserInfoDone) {
    m_State = "COMPLETE_ERROR";
    return;
  }
  const auto infos = DecodeUsers(m_CompletedResults.value("userInfo", nlohmann::json()));
  std::vector<SocialUser> collected;
  // The output follows the order of the search results, and a found account missing from the
  // answer drops out. If the search gave accounts A, B and A again and the answer holds only A,
  // two records result.
  for (const auto& found : m_FBIdSearchResults)
    for (const auto& info : infos)
      if (info.velmarId && info.velmarId == found.velmarId) {
        // Each match needs its own copy, as the same info may be matched again with a different
        // Facebook id.
        SocialUser copy = info;
        copy.facebookId = found.facebookId;
        collected.push_back(std::move(copy));
      }
  m_CompletedResults["userInfo"] = EncodeUsers(collected);
  m_State = "COMPLETE_SUCCESS";
}

void CRGetRegisteredUsersByFacebookId::sendCompleteEvent() {
  HandOver(m_State == "COMPLETE_SUCCESS" ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_OriginalRequestId,
           m_CompletedResults);
  finishChainedRequest();
}
