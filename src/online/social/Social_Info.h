#pragma once
// The social-network session. One instance, made at the online layer's start.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/foundation/RunLoop.h"
#include "online/social/FacebookAgent.h"
#include "online/social/FacebookUser.h"
#include "online/social/GoogleAgent.h"
#include "online/social/SocialUser.h"

class CRRenewTorrikToken;

class Social_Info : public FacebookAgentDelegate, public GoogleAgentDelegate {
 public:
  Social_Info() = default;
  ~Social_Info() override;
  Social_Info(const Social_Info&) = delete;
  Social_Info& operator=(const Social_Info&) = delete;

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
  // The opponent, message template and language of the running leaderboard or message
  // request; absent until set.
  const std::optional<std::string>& opponentId() const { return opponentId_; }
  void setOpponentId(const std::optional<std::string>& id) { opponentId_ = id; }
  const std::optional<std::string>& templateId() const { return templateId_; }
  void setTemplateId(const std::optional<std::string>& id) { templateId_ = id; }
  const std::optional<std::string>& language() const { return language_; }
  void setLanguage(const std::optional<std::string>& language) { language_ = language; }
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

  // Creates the Facebook agent for the application id, this session its delegate; a
  // stored valid session signs in at once.
  void initSocial(const std::string& facebookAppId);
  std::shared_ptr<FacebookAgent> mFacebookAgent;
  // The contacts agent, made by the core on first use.
  std::shared_ptr<GoogleAgent> googleAgent;
  // The agent's session is valid.
  bool isConnected() const { return mFacebookAgent && mFacebookAgent->isConnected(); }
  // The Facebook friends were received less than the core's cache time ago.
  bool isFbFriendListFresh() const;

  // The events this session posts.
  static constexpr int kEventGetFriendsScoresDone = 81;
  static constexpr int kEventRenewTorrikTokenDone = 116;
  static constexpr int kEventRenewTorrikTokenError = 117;
  static constexpr int kStatePostUserList = 56;
  static constexpr int kStateGetStatsList = 59;

  // --- The Facebook side: the agent's callbacks ---
  // The signed-in Facebook user, null when signed out.
  std::shared_ptr<FacebookUser> mUser;
  const std::string& fbuid() const { return fbuid_; }
  const std::string& fbAccessToken() const { return fbAccessToken_; }
  const std::optional<std::vector<FacebookUser>>& fbFriendsArray() const { return fbFriendsArray_; }
  // The friends matched with the identity service's users; none after a failed match.
  void setFbFriendsArray(std::optional<std::vector<FacebookUser>> friends) {
    fbFriendsArray_ = std::move(friends);
  }
  void userLoggedIn(const nlohmann::json& me, const std::string& accessToken) override;
  // Reported to the running sign-in: while its request is in flight even during a
  // leaderboard renewal, whose caller would otherwise never hear back.
  void userLogInFailed() override;
  void userLogInCancelled() override;
  void userLoggedOut() override;
  void getFriendsFinished(const nlohmann::json& friends) override;
  void getFriendsFailed() override;
  void postStreamFBFinished(bool posted) override;
  void postStreamFBCancelled() override;
  void fbDialogCancelled() override;
  void fbDialogFailed() override;
  void dialogWillAppear() override;
  void dialogWillDisappear() override;
  void fbTokenExpired() override;
  void askPermissionFinished(bool granted, int value) override;
  void askPermissionCancelled(int value) override;
  void getLikeFinished(bool liked) override;
  void getLikeFailed() override;
  void contactsFetchedError() override;
  // The contacts are matched by a workflow once the identity module runs, else posted
  // as they are (240).
  void contactsFetched(const std::vector<GoogleUser>& contacts) override;
  // The previous signed-in Facebook id, in Documents ("prevfbuid").
  static void savePrevFBUid(const std::string& id);
  static std::optional<std::string> loadPrevFBUid();

  // --- The leaderboard-service session ---
  // The user signed in to the leaderboard service, null when none.
  std::shared_ptr<SocialUser> socialCurrentUser;
  void didLoginToSocialNetworkWithAppUserId(const std::string& appUserId, const std::string& accessToken,
                                            std::shared_ptr<SocialUser> user);
  void didLoginToSocialNetworkWithAppUserId(const std::string& appUserId, const std::string& accessToken,
                                            const nlohmann::json& userInfo);
  // The service confirmed the user: false (nothing changed) without a current user.
  bool didReceiveGetUserIndirectWithTorrikUserID(const std::optional<std::string>& torrikUserId,
                                                 const std::optional<std::string>& qzmId);
  void didLogoutFromSocialNetwork();
  bool isTorrikAuthenticated() const { return tkSessionKey_ && !tkSessionKey_->empty(); }
  bool isSocialNetworkConnected() const {
    return socialNetworkIsConnected_ && socialCurrentUser && isTorrikAuthenticated();
  }
  std::optional<std::string> getSocialCurrentUserTorrikId() const;
  std::optional<std::string> getSocialCurrentUserAppId() const;
  std::optional<SocialUser> getSocialCurrentUserByValue() const;
  const std::string& getTorrikSocialAuthParams() const { return socialNetworkAuthToken_; }
  static const char* getTorrikSocialAuthMethod() { return "zentari"; }
  const std::string& getApplicationUserId() const { return applicationUserId_; }
  bool renewToken() const { return renewToken_; }
  void setRenewToken(bool renew) { renewToken_ = renew; }
  void clearTorrikSocialUserArrays();
  void requestFriendsFromSocialNetwork() {}

  // The one-shot timer that renews the session key a minute before it runs out; a key
  // that lives a minute or less is renewed as it runs out (one second at the soonest).
  void resetRenewTokenTimer(long long seconds);
  // The key lifetime a token reply gives, in whole seconds (a fraction is dropped); none when
  // absent, not a number, not finite, below one second or beyond a 64-bit count.
  static std::optional<long long> sessionKeyLifetime(const std::optional<std::string>& seconds);
  void stopRenewTokenTimer();
  void getToken();
  const host::TimerRef& renewTokenTimer() const { return renewTokenTimer_; }
  // The renewal the timer started, while the workflow manager keeps it.
  std::shared_ptr<CRRenewTorrikToken> runningRenewal() const { return renewal_.lock(); }

  // Request ids of the next result.
  int requestId() const { return requestId_; }
  void setRequestId(int requestId) { requestId_ = requestId; }

  // Leaderboards by request id: application user id -> {"torrikUserId", "value", "rank",
  // "metadata"}. A null dictionary removes the entry.
  void setLeaderboard(const nlohmann::json& leaderboard, int requestId);
  std::optional<nlohmann::json> getLeaderboard(int requestId) const;
  // The friends-stats chain: the friends without a leaderboard id are looked up first
  // (state 56), then the statistics are asked for (state 59).
  void didReceiveFriendsList(const std::vector<SocialUser>& friends, const std::string& network,
                             int requestId);
  void makeFriendsStatsRequest();
  void clearFriendsLeaderboardQueue() { friendsLBQ_.clear(); }
  std::vector<std::string> getRequestIdsFromFriendsLeaderboardQueue() const;
  std::map<std::string, nlohmann::json>& friendsLBQ() { return friendsLBQ_; }
  std::map<std::string, std::string>& friendsIdsQ() { return friendsIdsQ_; }
  const std::vector<SocialUser>& friendsArray() const { return friendsArray_; }
  // The users of a leaderboard result: those on the stored leaderboard, sorted by rank,
  // posted as event 81.
  void didReceiveUserInfo(std::vector<SocialUser> users, const std::string& network);
  const std::optional<std::vector<SocialAchievement>>& achievementTypes() const { return achievementTypes_; }
  void setAchievementTypes(std::optional<std::vector<SocialAchievement>> types) {
    achievementTypes_ = std::move(types);
  }

  // --- The leaderboard replies' records ---
  // The friends of the last friend-list request, which the replies give leaderboard ids.
  std::vector<SocialUser>& friendsArray() { return friendsArray_; }
  void setFriendsArray(std::vector<SocialUser> friends) { friendsArray_ = std::move(friends); }
  // Set while a friend-list request also wants the friends' statistics.
  bool friendsStats() const { return friendsStats_; }
  void setFriendsStats(bool on) { friendsStats_ = on; }
  std::optional<std::vector<SocialAchievement>>& achievementTypes() { return achievementTypes_; }
  const std::optional<std::string>& friendId() const { return friendId_; }
  void setFriendId(const std::optional<std::string>& id) { friendId_ = id; }

 private:
  bool friendsStats_ = false;
  std::optional<std::string> friendId_;

  std::optional<std::string> gameVersion_;
  std::string platform_;
  std::optional<std::string> postParams_;
  std::optional<std::string> friendsList_;
  std::optional<std::string> currentStatType_;
  std::string currentPeriod_;
  std::optional<std::string> opponentId_;
  std::optional<std::string> templateId_;
  std::optional<std::string> language_;
  std::optional<std::string> achievementTypeCode_;
  std::optional<std::string> achievementsUserId_;
  std::optional<std::string> tkSessionKey_;
  int fbLoginRequestId_ = 0;
  int requestId_ = 0;
  std::string fbuid_;
  std::string fbAccessToken_;
  std::optional<std::vector<FacebookUser>> fbFriendsArray_;
  std::optional<int64_t> fbFriendsLastUpdatedTime_;
  bool fbLoginInFlight() const;
  std::string socialNetworkAuthToken_;
  std::string applicationUserId_;
  bool socialNetworkIsConnected_ = false;
  bool renewToken_ = false;
  host::TimerRef renewTokenTimer_;
  std::weak_ptr<CRRenewTorrikToken> renewal_;
  std::map<std::string, nlohmann::json> leaderboardsIndex_;
  std::map<std::string, nlohmann::json> friendsLBQ_;
  std::map<std::string, std::string> friendsIdsQ_;
  std::vector<SocialUser> friendsArray_;
  std::optional<int64_t> friendsLastUpdatedTime_;
  std::optional<std::vector<SocialAchievement>> achievementTypes_;
  std::optional<nlohmann::json> socialFriendsListFromSocialNetwork_;
  std::optional<nlohmann::json> socialFriendApplicationIdsToAskTorrik_;
  std::optional<nlohmann::json> socialFriendTorrikIds_;
};

// The session, or null before it is made.
Social_Info* GetSocialInfo();
Social_Info& CreateSocialInfo();
void DestroySocialInfo();
