#pragma once
// The social-network session. One instance, made at the online layer's start.
#include <memory>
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

 private:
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
