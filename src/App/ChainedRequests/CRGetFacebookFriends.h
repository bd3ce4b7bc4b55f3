#pragma once
// Matches the user's Facebook friends with the identity service's users: asks which
// Facebook ids belong to registered users and returns every friend, matched or not,
// under "friendsList" (79); the session keeps the list. A failed lookup, also a
// service-level failure, reports 80 with no data and clears the session's list.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/FacebookUser.h"

class CRGetFacebookFriends : public ChainedRequest {
 public:
  explicit CRGetFacebookFriends(std::vector<FacebookUser> friends)
      : m_FacebookFriendsResults(std::move(friends)) {}

  bool isWaitingToSendNextRequest() const override { return m_State == "INITIALIZED"; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == "COMPLETE_SUCCESS" || m_State == "COMPLETE_ERROR"; }
  void sendCompleteEvent() override;

  const std::vector<FacebookUser>& facebookFriends() const { return m_FacebookFriendsResults; }
  const std::string& state() const { return m_State; }
  const nlohmann::json& completedResults() const { return m_CompletedResults; }

 private:
  std::vector<FacebookUser> m_FacebookFriendsResults;
  std::string m_State = "INITIALIZED";
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
};
