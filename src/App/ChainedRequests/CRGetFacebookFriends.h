#pragma once
// Matches the Facebook friends with the identity service's users. This form keeps the
// friends it is started with and stays idle; the lookups come with the social workflows.
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/FacebookUser.h"

class CRGetFacebookFriends : public ChainedRequest {
 public:
  explicit CRGetFacebookFriends(std::vector<FacebookUser> friends) : m_FacebookFriends(std::move(friends)) {}
  const std::vector<FacebookUser>& facebookFriends() const { return m_FacebookFriends; }

 private:
  std::vector<FacebookUser> m_FacebookFriends;
};
