#pragma once
// The user record shared by the identity and social-network services.
#include <optional>
#include <string>

class SocialUser {
 public:
  std::optional<std::string> velmarId;
  std::optional<std::string> qzmobileUserId;
  std::optional<std::string> username;
  std::optional<std::string> displayname;
  // The leaderboard service's id of the user.
  std::optional<std::string> torrikUserId;
};
