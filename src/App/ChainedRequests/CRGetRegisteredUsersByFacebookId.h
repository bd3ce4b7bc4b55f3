#pragma once
// Completes a Facebook-id lookup under its request id: fetches the full records of the
// accounts found and gives each the Facebook id it was found under (one account found
// under two ids gives two records). Reports 222, or 223 with the user-info failure's
// data (also after a service-level failure).
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/SocialUser.h"

class CRGetRegisteredUsersByFacebookId : public ChainedRequest {
 public:
  explicit CRGetRegisteredUsersByFacebookId(std::vector<SocialUser> users);

  bool isWaitingToSendNextRequest() const override { return m_State == "INITIALIZED"; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == "COMPLETE_SUCCESS" || m_State == "COMPLETE_ERROR"; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  const std::vector<SocialUser>& searchResults() const { return m_FBIdSearchResults; }
  const std::string& state() const { return m_State; }

 private:
  std::vector<SocialUser> m_FBIdSearchResults;
  std::string m_State = "INITIALIZED";
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
};
