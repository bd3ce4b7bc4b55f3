#pragma once
// The social network's agent of the social session: signs the user in and out on the
// host client, keeps the access token and its expiry in the user defaults (an owner-only
// file), asks the graph for the user ("me") and the friends ("me/friends"), publishes to
// the feed, and turns the client's callbacks into calls on its delegate.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/social/FacebookClient.h"

namespace host {
class Timer;
}

// The agent's delegate (the social session). Every callback has an empty default: a
// delegate that does not take one is simply not told.
class FacebookAgentDelegate {
 public:
  virtual ~FacebookAgentDelegate() = default;
  virtual void userLoggingIn() {}
  virtual void userLoggedIn(const nlohmann::json& me, const std::string& accessToken) {
    (void)me;
    (void)accessToken;
  }
  virtual void userLogInFailed() {}
  virtual void userLogInCancelled() {}
  virtual void userLoggedOut() {}
  virtual void getFriendsFinished(const nlohmann::json& friends) { (void)friends; }
  virtual void getFriendsFailed() {}
  virtual void postStreamFBFinished(bool posted) { (void)posted; }
  virtual void postStreamFBCancelled() {}
  virtual void fbDialogCancelled() {}
  virtual void fbDialogFailed() {}
  virtual void dialogWillAppear() {}
  virtual void dialogWillDisappear() {}
  virtual void fbTokenExpired() {}
  // A permission asked for was granted or refused, or the question was cancelled; value
  // is the caller's own number, handed back.
  virtual void askPermissionFinished(bool, int) {}
  virtual void askPermissionCancelled(int) {}
  // Whether the player likes the game's page, or that it could not be told.
  virtual void getLikeFinished(bool) {}
  virtual void getLikeFailed() {}
};

class FacebookAgent : private host::social::FacebookSessionDelegate,
                      private host::social::FacebookRequestDelegate,
                      private host::social::FacebookDialogDelegate {
 public:
  // The request or dialog running.
  enum RequestState { kNone = 0, kMyInfo = 1, kFriends = 2, kFeedPost = 6 };
  static constexpr const char* kAccessTokenKey = "FBAccessTokenKey";
  static constexpr const char* kExpirationDateKey = "FBExpirationDateKey";

  // Makes the client for the application id. A stored session still valid signs in at
  // once (the "me" request is sent); any other stored session is cleared silently.
  explicit FacebookAgent(std::string appId, FacebookAgentDelegate* delegate = nullptr);
  ~FacebookAgent() override;
  FacebookAgent(const FacebookAgent&) = delete;
  FacebookAgent& operator=(const FacebookAgent&) = delete;

  const std::string& appId() const { return fbApplicationId_; }
  FacebookAgentDelegate* delegate() const { return delegate_; }
  void setDelegate(FacebookAgentDelegate* delegate) { delegate_ = delegate; }
  host::social::FacebookClient& facebook() { return *facebook_; }

  // Signs in: a valid session goes straight to the "me" request, else the client is
  // asked to sign in with "publish_stream" and "read_stream".
  void fbLogin();
  // Signs out; with ignore the completed sign-out is not reported.
  void fbLogout(bool ignore);
  void extendAccessToken();
  void handleOpenURL(const std::string& url);
  bool getFriends();
  bool getMyInfo();
  // Opens the feed dialog (the user's own wall without a target).
  void publishFeed(const std::string& attachment, const std::optional<std::string>& actionLinks,
                   const std::optional<std::string>& uid);
  // The same post sent without a dialog.
  void publishFeedDirectly(const std::string& attachment, const std::optional<std::string>& actionLinks);
  // Uploads a picture given as PNG or JPEG bytes; bytes that are no picture are refused.
  bool uploadPhoto(const std::string& imageData);
  bool isConnected() const { return facebook_ && facebook_->isSessionValid(); }
  std::optional<std::string> getFBAccessToken() const;
  void tokenExpired(host::Timer* timer);
  void storeAuthData(const std::string& accessToken, std::optional<int64_t> expiresAtMs);
  void clearAuthData();

  int fbRequestState() const { return fbRequestState_; }
  bool ignoresCallback() const { return bIgnoreCallback_; }
  // Sign-ins started and feed posts asked for since the agent was made (diagnostics).
  int loginsStarted() const { return loginsStarted_; }
  struct PublishedFeed {
    std::string message;
    std::optional<std::string> uid;
  };
  const std::vector<PublishedFeed>& publishedFeeds() const { return published_; }

 private:
  // The client's session callbacks.
  void fbDidLogin() override;
  void fbDidNotLogin(bool cancelled) override;
  void fbDidExtendToken(const std::string& accessToken, int64_t expiresAtMs) override;
  void fbDidLogout() override;
  void fbSessionInvalidated() override;
  // Its request callbacks.
  void requestDidLoad(const nlohmann::json& result) override;
  void requestDidFail(const host::social::FacebookError& error) override;
  // Its dialog callbacks.
  void dialogDidComplete() override {}
  void dialogCompleteWithUrl(const std::string& url) override;
  void dialogDidNotCompleteWithUrl(const std::string& url) override;
  void dialogDidFailWithError(const host::social::FacebookError& error) override;
  void dialogWillAppear() override;
  void dialogWillDisappear() override;

  static void logResume(bool valid);
  host::social::FacebookClient::Params feedParams(const std::string& attachment,
                                                  const std::optional<std::string>& actionLinks) const;

  std::string fbApplicationId_;
  FacebookAgentDelegate* delegate_;
  std::unique_ptr<host::social::FacebookClient> facebook_;
  int fbRequestState_ = kNone;
  bool bIgnoreCallback_ = false;
  int loginsStarted_ = 0;
  std::vector<PublishedFeed> published_;
};
