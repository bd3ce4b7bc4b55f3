#include "App/ChainedRequests/CRGetRegisteredUsersByFacebookId.h"

void CRGetRegisteredUsersByFacebookId::sendCompleteEvent() {
  nlohmann::json users = nlohmann::json::array();
  for (const SocialUser& user : m_FBIdSearchResults) users.push_back(user.encode());
  dispatchCompletion(m_OriginalSuccessEvent, {{"userInfo", users}, {"resultCode", "0"}});
  finishChainedRequest();
}
