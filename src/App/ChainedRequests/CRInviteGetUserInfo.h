#pragma once
// Completes a list of friend invitations with the users named in them and reports it
// under the invitation request's id. This form reports the invitations as they came,
// sorted by display name; fetching the full user records comes with the invitation
// workflows.
#include <memory>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/IdentityRecords.h"

class CRInviteGetUserInfo : public ChainedRequest {
 public:
  explicit CRInviteGetUserInfo(std::vector<std::shared_ptr<IdentityInvite>> invites);

  bool isComplete() const override { return true; }
  void sendCompleteEvent() override;

  const std::vector<std::shared_ptr<IdentityInvite>>& invites() const { return m_Invites; }
  const std::vector<std::string>& inviteVelmarIds() const { return m_InviteVelmarIds; }

 private:
  std::vector<std::shared_ptr<IdentityInvite>> m_Invites;
  std::vector<std::string> m_InviteVelmarIds;
};
