/*
 * Converts between event JSON and the typed users, texts and invites the workflows use, and routes
 * a result event to its receiver. The decoders are lenient: a value that is not an array gives an
 * empty result and unusable entries are dropped, so a result can be shorter than its list and
 * positions need not match.
 */
#include "App/ChainedRequests/SocialWorkflowSupport.h"

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "host/foundation/Values.h"

namespace socialwf {

std::vector<SocialUser> DecodeUsers(const nlohmann::json& list) {
  std::vector<SocialUser> users;
  if (!list.is_array()) return users;
  for (const auto& entry : list)
    if (entry.is_object()) users.push_back(SocialUser::decode(entry));
  return users;
}

nlohmann::json EncodeUsers(const std::vector<SocialUser>& users) {
  // Starting from an explicit array makes an empty vector encode as an empty list and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& user : users) list.push_back(user.encode());
  return list;
}

std::vector<std::string> TextList(const nlohmann::json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& entry : list)
    if (entry.is_string() || entry.is_number()) out.push_back(host::describe(entry));
  return out;
}

std::vector<std::shared_ptr<IdentityInvite>> DecodeInvites(const nlohmann::json& list) {
  std::vector<std::shared_ptr<IdentityInvite>> invites;
  if (!list.is_array()) return invites;
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    std::shared_ptr<IdentityInvite> invite;
    // Only the exact sent class is recognised; any other text, or none, yields a received invite.
    if (host::stringForKey(entry, "$class") == "IdentitySentInvite")
      invite = std::make_shared<IdentitySentInvite>();
    else
      invite = std::make_shared<IdentityReceivedInvite>();
    if (entry.contains("user") && entry["user"].is_object())
      invite->user = std::make_shared<SocialUser>(SocialUser::decode(entry["user"]));
    invites.push_back(std::move(invite));
  }
  return invites;
}

nlohmann::json EncodeInvites(const std::vector<std::shared_ptr<IdentityInvite>>& invites) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& invite : invites)
    if (invite) list.push_back(EncodeIdentityInvite(*invite));
  return list;
}

void HandOver(int event, int requestId, const nlohmann::json& data) {
  ChainedRequestManager& manager = ChainedRequestManager::getInstance();
  // Only one of the two paths runs, so an event handed to a waiting workflow is not also posted
  // from here.
  if (manager.isChainedRequestWaitingforResponseFromRequestId(requestId, event))
    manager.handleResponseFromRequestId(requestId, event, data);
  else
    PostEvent(event, requestId, data);
}

}  // namespace socialwf
