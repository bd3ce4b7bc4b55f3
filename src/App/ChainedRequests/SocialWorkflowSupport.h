#pragma once
// What the friends, feed and game workflows share: the result events they wait for, the
// service-level events that end any call, and the user records carried in event data.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/SignInEvents.h"
#include "online/social/IdentityRecords.h"
#include "online/social/SocialUser.h"

namespace socialwf {

// Events of the calls the workflows make (success / error).
inline constexpr int kServerError = 37;
inline constexpr int kServerUnavailable = 57;
inline constexpr int kSocialServerError = 67;  // a failed exchange with the leaderboard service
inline constexpr int kHalvexServerError = 111;
inline constexpr int kUserFeedsDone = 43, kUserFeedsError = 44;
inline constexpr int kPostStoryDone = 46, kPostStoryError = 47;
inline constexpr int kDeleteStoryDone = 48, kDeleteStoryError = 49;
inline constexpr int kAchievementsDone = 85, kAchievementsError = 86;
inline constexpr int kPushDone = 89, kPushError = 90;
inline constexpr int kInviteFriendDone = 101, kInviteFriendError = 102;
inline constexpr int kFriendListError = 103, kFriendListDone = 104;
inline constexpr int kTorrikIdsDone = 105, kTorrikIdsError = 106;
inline constexpr int kIsAppUserDone = 107, kIsAppUserError = 108;
inline constexpr int kAvatarsDone = 109, kAvatarsError = 110;
inline constexpr int kFriendAddSent = 137, kFriendAddAccepted = 138, kFriendRemoved = 139;
inline constexpr int kChallengesDone = 160, kChallengesError = 161;
inline constexpr int kUserInfoError = 170, kUserInfoDone = 171;
inline constexpr int kLogoMessagesDone = 172, kLogoMessagesError = 173;
inline constexpr int kGamesOwnedDone = 180, kGamesOwnedError = 181;
inline constexpr int kGameInfoDone = 182, kGameInfoError = 183;
inline constexpr int kAcceptInviteDone = 208, kAcceptInviteError = 209;
inline constexpr int kDeleteFriendDone = 212, kDeleteFriendError = 213;
inline constexpr int kUnblockDone = 218, kUnblockError = 219;
inline constexpr int kFacebookIdsDone = 222, kFacebookIdsError = 223;
inline constexpr int kEmailSearchDone = 238, kEmailSearchError = 239;
inline constexpr int kSetAvatarDone = 246, kSetAvatarError = 247;
inline constexpr int kReportDone = 248, kReportError = 249;
inline constexpr int kSetOwnedGameDone = 254, kSetOwnedGameError = 255;
inline constexpr int kVisibilityDone = 264, kVisibilityError = 265;
inline constexpr int kFriendIdsError = 280, kFriendIdsDone = 281;
inline constexpr int kIPLocationDone = 290, kIPLocationError = 291;
inline constexpr int kDisabledMessageDone = 298, kDisabledMessageError = 299;
inline constexpr int kBlockedStatusDone = 302, kBlockedStatusError = 303;
inline constexpr int kHalvexFriendListDone = 304, kHalvexFriendListError = 305;
inline constexpr int kZentariIdsDone = 306, kZentariIdsError = 307;

// 37, 57 and 111 answer a call that failed below the service; every workflow takes
// them for each call it waits on, so that none waits for ever.
using ::IsServiceLevelEvent;
// The service-level event a workflow reports: 57 stays 57, the others become 37.
inline int ServiceLevelReport(int event) {
  return event == kServerUnavailable ? kServerUnavailable : kServerError;
}

// The user records of an event's list (keyed SocialUser forms); other entries are skipped.
std::vector<SocialUser> DecodeUsers(const nlohmann::json& list);
nlohmann::json EncodeUsers(const std::vector<SocialUser>& users);
// The texts of a list; numbers are written as decimals, other entries skipped.
std::vector<std::string> TextList(const nlohmann::json& list);
// Invitation records from their keyed forms (the class under "$class", the user under
// "user"), and back.
std::vector<std::shared_ptr<IdentityInvite>> DecodeInvites(const nlohmann::json& list);
nlohmann::json EncodeInvites(const std::vector<std::shared_ptr<IdentityInvite>>& invites);
// Delivers through the manager when a workflow waits for the pair, else posts.
void HandOver(int event, int requestId, const nlohmann::json& data);

}  // namespace socialwf
