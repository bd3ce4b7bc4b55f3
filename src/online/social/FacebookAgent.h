#pragma once
// The Facebook client of the social session. Until the client talks to its server it
// records the logins it was asked to start.
#include <string>

class FacebookAgent {
 public:
  explicit FacebookAgent(std::string appId) : appId_(std::move(appId)) {}
  // Starts a login (a valid session would be reused).
  void fbLogin() { ++loginsStarted_; }
  const std::string& appId() const { return appId_; }
  int loginsStarted() const { return loginsStarted_; }

 private:
  std::string appId_;
  int loginsStarted_ = 0;
};
