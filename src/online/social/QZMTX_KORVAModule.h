#pragma once
// The identity, friends and avatar services as a plug-in module of the online core: the
// builders queue module requests (core state 72) with their parameters, buildRequest
// turns each module state into its HTTP request, parseResponse turns the reply into one
// event for the module's handler.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/MTX_Module.h"
#include "online/social/IdentityRecords.h"

struct _xmlNode;

class QZMTX_KORVAModule : public MTX_Module {
 public:
  using Text = std::optional<std::string>;
  static constexpr int kStateCount = 52;
  // XML replies larger than this are refused (read as a server failure).
  static constexpr size_t kMaxXmlReplyBytes = 1u << 20;

  nlohmann::json buildRequest(int moduleState, const nlohmann::json& parameters) override;
  void parseResponse(int requestId, int moduleState, const nlohmann::json& reply) override;
  void onServerError(int requestId, int moduleState, const nlohmann::json& data) override;
  std::string getStateName(int moduleState) override;

  // Parameter builders: each queues its module state and returns the request id.
  int authenticateKorvaUser(const Text& uid, const Text& email, const Text& password);
  // An empty token is answered at once with event 168 under a fresh request id.
  int authenticateWithEncryptedToken(const Text& uid, const Text& encryptedToken);
  int authenticateVelmarOnlyUser(const Text& uid, const Text& email, const Text& password, const Text& userName);
  // An empty token is answered at once with event 271 under a fresh request id.
  int getAuthToken(const Text& uid, const Text& encryptedToken);
  int getRegisteredUsersByEmail(const std::vector<std::string>& emails);
  int isUsernameAvailable(const Text& userName, const Text& nameSpace);
  int getUserInfo(const std::optional<std::vector<std::string>>& accountIds,
                  const std::optional<std::vector<std::string>>& userIds);
  int searchUser(const Text& searchText, int pageNumber);
  int forgotPassword(const Text& email);
  int getDocument(const Text& docType, const Text& language);
  int registerKorvaUser(const Text& uid, const Text& email, const Text& password, const Text& dob,
                        const Text& country, const Text& language, const Text& tosVersion, const Text& status,
                        bool globalOptin, bool thirdPartyOptin, const Text& userName);
  int mapFacebookUser(const Text& uid, const Text& facebookId, const Text& authToken);
  int changePassword(const Text& uid, const Text& newPassword, const Text& authToken);
  int deleteFriend(uint64_t accountId, uint64_t friendId, const Text& authToken);
  int inviteKorvaFriend(uint64_t accountId, uint64_t friendId, const Text& comment, const Text& emailTemplate,
                        const Text& source, const Text& authToken);
  int acceptInvite(uint64_t accountId, uint64_t inviterId, const Text& emailTemplate, const Text& authToken);
  int declineInvite(uint64_t accountId, uint64_t inviterId, const Text& authToken);
  int getReceivedInvites(uint64_t accountId, const Text& authToken);
  int getSentInvites(uint64_t accountId, const Text& authToken);
  int blockUser(uint64_t accountId, uint64_t userId, const Text& authToken);
  int unblockUser(uint64_t accountId, uint64_t userId, const Text& authToken);
  int getRegisteredUsersByFacebookId(const std::vector<std::string>& facebookIds);
  int getDiscoverableByFacebookStatus(uint64_t accountId);
  int changeDiscoverableByFacebookStatus(uint64_t accountId, int discoverable, const Text& authToken);
  int getFrontendGalleries(const Text& locale, const Text& authToken);
  // Sizes absent means 0, 1 and 2; an empty list sends no sizes.
  int getAvatarsByGalleryId(int galleryId, const Text& authToken, const std::optional<std::vector<int>>& sizes,
                            const Text& status);
  int getAvatarsByUserIds(const std::optional<std::vector<std::string>>& userIds, const Text& authToken);
  int setUserAvatar(const Text& accountId, int avatarId, const Text& authToken);
  int getEmailOptinStatus(uint64_t accountId);
  int changeDiscoverableByEmail(uint64_t accountId, int discoverable, const Text& authToken);
  int changeEmailVisibility(uint64_t accountId, int visibility, const Text& authToken);
  int searchUsersByEmail(const std::vector<std::string>& emails);
  int reportUser(const Text& accountId, const Text& targetAccountId, const Text& country, const Text& language,
                 const Text& message, const Text& authToken);
  int checkProfileVisibility(const Text& accountId, const Text& friendAccountId, const Text& authToken);
  int getProfilePrivacy(const Text& accountId, const Text& authToken);
  int setProfilePrivacy(const Text& accountId, int setting, const Text& authToken);
  int getAvailableUsername(const Text& accountId);
  int getKorvaFriendIds(uint64_t accountId, const Text& authToken);
  int getBlockedStatus(const Text& accountId, const Text& otherAccountId, const Text& authToken);
  int getKorvaFriendListWithHalvexInfo(const Text& accountId, const Text& authToken);

 private:
  int queue(int moduleState, const nlohmann::json& parameters);
  // The error of an empty encrypted token, delivered on the workflow manager's next pass
  // under a request id of its own.
  int answerAtOnce(int event, const nlohmann::json& result);
};

// One avatar element of an avatar reply.
IdentityAvatar ParseAvatarElement(const _xmlNode* element);
