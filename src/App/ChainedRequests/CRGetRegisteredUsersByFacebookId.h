#pragma once
// Completes a Facebook-id lookup with the user records of the accounts it found, under
// the lookup's request id. This form reports the found accounts (account id and Facebook
// id) as they came; fetching their full records comes with the Facebook-friends workflow.
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/SocialUser.h"

class CRGetRegisteredUsersByFacebookId : public ChainedRequest {
 public:
  explicit CRGetRegisteredUsersByFacebookId(std::vector<SocialUser> users) : m_FBIdSearchResults(std::move(users)) {}

  bool isComplete() const override { return true; }
  void sendCompleteEvent() override;

  const std::vector<SocialUser>& searchResults() const { return m_FBIdSearchResults; }

 private:
  std::vector<SocialUser> m_FBIdSearchResults;
};
