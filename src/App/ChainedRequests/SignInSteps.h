#pragma once
// Steps the sign-in workflows share: the online layer's user id, the push token moved to
// a new user, the leaderboard session opened for a device user, and the login counter
// a workflow holds.
#include <optional>
#include <string>

// The online layer's current user id (none without a core or an id).
std::optional<std::string> SignInCurrentUserId();
// The online layer's user id becomes the id.
void SignInSetCurrentUserId(const std::optional<std::string>& userId);
// With a known push token: registers it for the new user, revoking it for the previous
// one when the id changed, and ignores that request's answer.
void SignInReRegisterPushToken(const std::optional<std::string>& userId,
                               const std::optional<std::string>& previousUserId);
// Opens the social-network session for a device user (the device id as access token).
void SignInOpenDeviceSocialSession(const std::optional<std::string>& userId);

// The logins in progress one workflow holds in the online layer's counter.
class LoginCountHold {
 public:
  LoginCountHold() = default;
  ~LoginCountHold() { releaseAll(); }
  LoginCountHold(const LoginCountHold&) = delete;
  LoginCountHold& operator=(const LoginCountHold&) = delete;
  void add();
  // Removes one when one is held; the counter drops once per hold.
  void release();
  void releaseAll() {
    while (held_ > 0) release();
  }
  int held() const { return held_; }

 private:
  int held_ = 0;
};
