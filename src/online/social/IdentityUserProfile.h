#pragma once
// A user's profile as the identity service returns it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class IdentityUserProfile {
 public:
  IdentityUserProfile() = default;
  // From a user-profile reply; a reply that is not a dictionary gives the plain profile.
  static IdentityUserProfile initWithServerResponse(const nlohmann::json& reply);
  // Keyed form: "qzmobileUserId", "velmarId", "gender", "firstname", "lastname",
  // "mobileNumber", "useRealnameAsDisplayname".
  nlohmann::json encode() const;
  static IdentityUserProfile decode(const nlohmann::json& coded);

  std::optional<std::string> qzmobileUserId;
  std::optional<std::string> velmarId;
  int gender = 0;  // 0 male, 1 female, 2 not set
  std::optional<std::string> first_name;
  std::optional<std::string> last_name;
  std::optional<std::string> mobileNumber;
  int useRealnameAsDisplayname = 0;  // 0 not set, 1 user name, 2 first and last name
};
