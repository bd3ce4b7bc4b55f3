#include "App/ChainedRequests/CRInviteGetUserInfo.h"

#include <algorithm>

#include "online/social/SocialUser.h"

CRInviteGetUserInfo::CRInviteGetUserInfo(std::vector<std::shared_ptr<IdentityInvite>> invites)
    : m_Invites(std::move(invites)) {
  for (const auto& invite : m_Invites)
    m_InviteVelmarIds.push_back(invite && invite->user && invite->user->velmarId ? *invite->user->velmarId
                                                                               : std::string());
}

void CRInviteGetUserInfo::sendCompleteEvent() {
  std::stable_sort(m_Invites.begin(), m_Invites.end(), [](const auto& a, const auto& b) {
    if (!a || !a->user || !b || !b->user) return false;
    return a->user->compareDisplayname(*b->user) < 0;
  });
  nlohmann::json list = nlohmann::json::array();
  for (const auto& invite : m_Invites)
    if (invite) list.push_back(EncodeIdentityInvite(*invite));
  dispatchCompletion(m_OriginalSuccessEvent, {{"invitations", list}, {"resultCode", "0"}});
  finishChainedRequest();
}
