#pragma once
// Completes a list of friend invitations with the full records of the users named in
// them, sorted by display name, and reports it under the invitation request's id. A
// failed lookup reports 37 (57 for an unavailable server) with the normalised error or
// nothing; the error event is not used.
#include <memory>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/IdentityRecords.h"

class CRInviteGetUserInfo : public ChainedRequest {
 public:
  explicit CRInviteGetUserInfo(std::vector<std::shared_ptr<IdentityInvite>> invites);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 5; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  const std::vector<std::shared_ptr<IdentityInvite>>& invites() const { return m_Invites; }
  const std::vector<std::string>& inviteVelmarIds() const { return m_InviteVelmarIds; }
  int state() const { return m_State; }

 private:
  void buildSuccessResults();

  std::vector<std::shared_ptr<IdentityInvite>> m_Invites;
  std::vector<std::string> m_InviteVelmarIds;
  int m_State = 1;  // 1 ready, 2 sent, 3 succeeded, 4 failed, 5 failed by a service-level event
  int m_PendingRequestId = -1;
  int serviceEvent_ = 37;
  nlohmann::json m_CompleteResults;
};
