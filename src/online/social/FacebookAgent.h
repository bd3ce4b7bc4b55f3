#pragma once
// The Facebook client of the social session. Until the client talks to its server it
// records the logins it was asked to start.
#include <optional>
#include <string>
#include <vector>

class FacebookAgent {
 public:
  explicit FacebookAgent(std::string appId) : appId_(std::move(appId)) {}
  // Starts a login (a valid session would be reused).
  void fbLogin() { ++loginsStarted_; }
  const std::string& appId() const { return appId_; }
  int loginsStarted() const { return loginsStarted_; }

  // --- Feed publishing ---
  // Publishes a message on a wall (the user's own without a uid); records what it was asked.
  struct PublishedFeed {
    std::string message;
    std::optional<std::string> uid;
  };
  void publishFeed(const std::string& message, const std::optional<std::string>& actionLinks,
                   const std::optional<std::string>& uid) {
    (void)actionLinks;
    published_.push_back({message, uid});
  }
  const std::vector<PublishedFeed>& publishedFeeds() const { return published_; }

 private:
  std::string appId_;
  int loginsStarted_ = 0;
  std::vector<PublishedFeed> published_;
};
