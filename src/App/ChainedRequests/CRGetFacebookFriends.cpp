/*
 * Finds which of the given Facebook friends have a registered account and attaches that account to
 * each. One request carries the friends' ids; its reply is decoded, matched by Facebook id and
 * turned into a list that goes both to the session and, encoded, into the results.
 */
#include "App/ChainedRequests/CRGetFacebookFriends.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/Social_Info.h"

using namespace socialwf;

void CRGetFacebookFriends::sendNextRequest() {
  if (m_State != "INITIALIZED") return;
  std::vector<std::string> ids;
  // A friend without an id is sent as an empty string, so the request keeps one entry per friend.
  for (const auto& f : m_FacebookFriendsResults) ids.push_back(f.facebookId.value_or(""));
  m_PendingRequestId = GetRegisteredUsersByFacebookId(ids);
  m_State = "WAITING_FOR_KORVA_USERS";
}

bool CRGetFacebookFriends::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != "WAITING_FOR_KORVA_USERS" || requestId != m_PendingRequestId) return false;
  return event == kFacebookIdsDone || event == kFacebookIdsError || IsServiceLevelEvent(event);
}

void CRGetFacebookFriends::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  Social_Info* session = GetSocialInfo();
  if (event != kFacebookIdsDone) {
    // On failure the session is given no list at all, which differs from an empty list of friends.
    if (session) session->setFbFriendsArray(std::nullopt);
    m_CompletedResults = nullptr;
    m_State = "COMPLETE_ERROR";
    return;
  }
  m_CompletedResults = data.is_object() ? data : nlohmann::json::object();
  const auto registered = DecodeUsers(m_CompletedResults.value("userInfo", nlohmann::json()));
  std::vector<FacebookUser> list;
  nlohmann::json coded = nlohmann::json::array();
  for (const auto& f : m_FacebookFriendsResults) {
    FacebookUser copy = f;
    // Drops an account carried in with the input, so a friend without a match in this reply ends
    // up with none.
    copy.socialUser.reset();
    for (const auto& user : registered)
      if (user.facebookId && user.facebookId == f.facebookId) {
        copy.socialUser = std::make_shared<SocialUser>(user);
        break;
      }
    // Encoding has to come before the move below, which empties the copy.
    coded.push_back(copy.encode());
    list.push_back(std::move(copy));
  }
  // The raw accounts give way to friendsList, while the reply's other fields stay in the results.
  m_CompletedResults.erase("userInfo");
  m_CompletedResults["friendsList"] = coded;
  if (session) session->setFbFriendsArray(std::move(list));
  m_State = "COMPLETE_SUCCESS";
}

void CRGetFacebookFriends::sendCompleteEvent() {
  HandOver(m_State == "COMPLETE_SUCCESS" ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_OriginalRequestId,
           m_CompletedResults);
  finishChainedRequest();
}
