#pragma once
// The social-network session. One instance, made at the online layer's start.
#include <optional>
#include <string>

class Social_Info {
 public:
  Social_Info() = default;

  void setGameVersion(const std::optional<std::string>& version) { gameVersion_ = version; }
  void setPlatform(const std::string& platform) { platform_ = platform; }
  const std::optional<std::string>& gameVersion() const { return gameVersion_; }
  const std::string& platform() const { return platform_; }
  static const char* appName() { return "zentari"; }

 private:
  std::optional<std::string> gameVersion_;
  std::string platform_;
};

// The session, or null before it is made.
Social_Info* GetSocialInfo();
Social_Info& CreateSocialInfo();
void DestroySocialInfo();
