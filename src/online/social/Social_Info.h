#pragma once
// The social-network session. One instance, made at the online layer's start.
#include <map>
#include <memory>
#include <vector>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "online/social/FacebookAgent.h"
#include "online/social/SocialUser.h"

class Social_Info {
 public:
  Social_Info() = default;

  void setGameVersion(const std::optional<std::string>& version) { gameVersion_ = version; }
  void setPlatform(const std::string& platform) { platform_ = platform; }
  const std::optional<std::string>& gameVersion() const { return gameVersion_; }
  const std::string& platform() const { return platform_; }
  static const char* appName() { return "zentari"; }

  // The body of the next social or leaderboard post. A dictionary is written as form
  // text ("key=value&" per entry); an absent or empty one leaves the body as it was.
  void setPostParams(const nlohmann::json& params);
  // A ready body text (JSON); an absent one leaves the body as it was.
  void setPostParamsData(const std::optional<std::string>& text);
  // The body as bytes; empty when none was set.
  std::string getParamsData() const { return postParams_.value_or(std::string()); }

  // Leaderboard query values: the user's own leaderboard id then the friends', comma
  // separated; the statistic type and the period tail of the running query.
  const std::optional<std::string>& friendsList() const { return friendsList_; }
  void setFriendsList(const std::optional<std::string>& list) { friendsList_ = list; }
  const std::optional<std::string>& currentStatType() const { return currentStatType_; }
  void setCurrentStatType(const std::optional<std::string>& type) { currentStatType_ = type; }
  const std::string& currentPeriod() const { return currentPeriod_; }
  void setCurrentPeriod(const std::string& period) { currentPeriod_ = period; }
  const std::optional<std::string>& achievementTypeCode() const { return achievementTypeCode_; }
  void setAchievementTypeCode(const std::optional<std::string>& code) { achievementTypeCode_ = code; }
  const std::optional<std::string>& achievementsUserId() const { return achievementsUserId_; }
  void setAchievementsUserId(const std::optional<std::string>& id) { achievementsUserId_ = id; }
  // The leaderboard session key; absent before the leaderboard sign-in.
  const std::optional<std::string>& tkSessionKey() const { return tkSessionKey_; }
  void setTkSessionKey(const std::optional<std::string>& key) { tkSessionKey_ = key; }

  // The request id of the Facebook login in progress (0 when none).
  int fbLoginRequestId() const { return fbLoginRequestId_; }
  void setFbLoginRequestId(int requestId) { fbLoginRequestId_ = requestId; }

  // Creates the Facebook agent for the application id.
  void initSocial(const std::string& facebookAppId) {
    mFacebookAgent = std::make_shared<FacebookAgent>(facebookAppId);
  }
  std::shared_ptr<FacebookAgent> mFacebookAgent;

  // The signed-in social user, null when none.
  std::shared_ptr<SocialUser> mUser;
  std::optional<std::string> getSocialCurrentUserTorrikId() const;

  // --- The leaderboard replies' records ---
  // The friends of the last friend-list request; cleared by a failed one.
  const std::vector<std::shared_ptr<SocialUser>>& friendsArray() const { return friendsArray_; }
  void setFriendsArray(std::vector<std::shared_ptr<SocialUser>> friends) { friendsArray_ = std::move(friends); }
  // The statistics of a leaderboard query, kept under its request id between its steps.
  void setLeaderboard(const nlohmann::json& board, int requestId) { leaderboards_[requestId] = board; }
  nlohmann::json getLeaderboard(int requestId) const {
    auto it = leaderboards_.find(requestId);
    return it == leaderboards_.end() ? nlohmann::json() : it->second;
  }
  // Set while a friend-list request also wants the friends' statistics.
  bool friendsStats() const { return friendsStats_; }
  void setFriendsStats(bool on) { friendsStats_ = on; }
  void makeFriendsStatsRequest() { ++friendsStatsRequests_; }
  int friendsStatsRequestCount() const { return friendsStatsRequests_; }
  // A copy of the signed-in user, null when none.
  std::shared_ptr<SocialUser> getSocialCurrentUserByValue() const {
    return mUser ? std::make_shared<SocialUser>(mUser->copy()) : nullptr;
  }
  const std::vector<SocialAchievement>& achievementTypes() const { return achievementTypes_; }
  std::vector<SocialAchievement>& achievementTypes() { return achievementTypes_; }
  void setAchievementTypes(std::vector<SocialAchievement> types) { achievementTypes_ = std::move(types); }
  int requestId() const { return requestId_; }
  void setRequestId(int requestId) { requestId_ = requestId; }
  // Friend ids whose wall a message-template request posts to, by request id ("%d").
  nlohmann::json& friendsIdsQ() { return friendsIdsQ_; }
  const std::optional<std::string>& friendId() const { return friendId_; }
  void setFriendId(const std::optional<std::string>& id) { friendId_ = id; }

 private:
  std::vector<std::shared_ptr<SocialUser>> friendsArray_;
  std::map<int, nlohmann::json> leaderboards_;
  bool friendsStats_ = false;
  int friendsStatsRequests_ = 0;
  std::vector<SocialAchievement> achievementTypes_;
  int requestId_ = 0;
  nlohmann::json friendsIdsQ_ = nlohmann::json::object();
  std::optional<std::string> friendId_;

  std::optional<std::string> gameVersion_;
  std::string platform_;
  std::optional<std::string> postParams_;
  std::optional<std::string> friendsList_;
  std::optional<std::string> currentStatType_;
  std::string currentPeriod_;
  std::optional<std::string> achievementTypeCode_;
  std::optional<std::string> achievementsUserId_;
  std::optional<std::string> tkSessionKey_;
  int fbLoginRequestId_ = 0;
};

// The session, or null before it is made.
Social_Info* GetSocialInfo();
Social_Info& CreateSocialInfo();
void DestroySocialInfo();
