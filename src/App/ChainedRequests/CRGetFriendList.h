#pragma once
// The signed-in user's friends as user records sorted by display name. Up to seven
// sub-requests (friend ids, friend list with names, user ids, user infos, leaderboard
// ids, avatars, app-user flags), several at once, chosen by the request info and cut
// short by the cache. Reports 104 with "friendsList", 103 with the normalised error of a
// failed sub-request, or 37 (57 for an unavailable server) after a service-level failure
// of any sub-request but the user ids, whose failure falls back to user infos.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/SocialUser.h"

class CRGetFriendList : public ChainedRequest {
 public:
  static constexpr int kSubRequests = 7;
  struct SubRequestInstance {
    int m_RequestId = -1;
    int m_State =
        0;  // 0 not started, 1 ready, 2 sent, 4 complete, 5 failed, 6 failed by a service-level event
  };

  CRGetFriendList(bool forceRefresh, SocialUserInfoRequest requestInfo);

  bool isWaitingToSendNextRequest() const override;
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 4 && m_State <= 6; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  void nextGetFriendRequest();
  bool isAllSubRequestsComplete() const;
  void subRequestSuccess(int index);
  void subRequestErrorWithId(int requestId, const nlohmann::json& data, int errorState);

  bool forceRefresh() const { return m_ForceRefresh; }
  const SocialUserInfoRequest& requestInfo() const { return m_RequestInfo; }
  bool needs(int index) const { return m_NeedToCallSubRequest[index]; }
  const SubRequestInstance& subRequest(int index) const { return m_SubRequestInstance[index]; }
  int state() const { return m_State; }

 private:
  int startSubRequest(int index);

  bool m_ForceRefresh;
  SocialUserInfoRequest m_RequestInfo;
  std::array<SubRequestInstance, kSubRequests> m_SubRequestInstance{};
  std::array<bool, kSubRequests> m_NeedToCallSubRequest{};
  int m_State = 0;  // 0 new, 3 running, 4 succeeded, 5 failed, 6 failed by a service-level event
  int serviceEvent_ = 37;
  std::optional<std::vector<std::string>> m_FriendVelmarIds;
  std::optional<std::vector<std::string>> m_FriendZentariIds;
  nlohmann::json m_CompletedResults;
};
