#pragma once
// Fetches the friend list with the details asked for, reporting one result under its request id. This form
// keeps what it was made with and takes no step; its steps come with the social workflows.
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/SocialUser.h"

class CRGetFriendList : public ChainedRequest {
 public:
  CRGetFriendList(bool forceRefresh, SocialUserInfoRequest requestInfo)
      : m_ForceRefresh(forceRefresh), m_RequestInfo(std::move(requestInfo)) {}

  bool forceRefresh() const { return m_ForceRefresh; }
  const SocialUserInfoRequest& requestInfo() const { return m_RequestInfo; }

 private:
  bool m_ForceRefresh;
  SocialUserInfoRequest m_RequestInfo;
};
