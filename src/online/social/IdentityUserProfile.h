#pragma once
// A user's profile as the identity service returns it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class IdentityUserProfile {
 public:
  static constexpr const char* className() { return "IdentityUserProfile"; }
  // The plain profile: texts absent, gender 2 (not set), display-name choice 0.
  IdentityUserProfile() = default;
  // From a user-profile reply; a reply that is not a dictionary gives the plain profile.
  // A reply without "uid" leaves the user id absent.
  static IdentityUserProfile initWithServerResponse(const nlohmann::json& reply);
  // The profile shown for a user who hides theirs: the account id and empty names.
  static IdentityUserProfile initBlankValuesWithVelmarId(const std::optional<std::string>& velmarId);
  // Keyed form: "qzmobileUserId", "velmarId", "gender", "firstname", "lastname",
  // "mobileNumber", "useRealnameAsDisplayname". The name keys differ from the reply's
  // "firstName"/"lastName" on purpose: archives written before keep reading.
  nlohmann::json encode() const;
  static IdentityUserProfile decode(const nlohmann::json& coded);
  IdentityUserProfile copy() const { return *this; }

  std::optional<std::string> qzmobileUserId;
  std::optional<std::string> velmarId;
  int gender = 2;  // 0 male, 1 female, 2 not set
  std::optional<std::string> first_name;
  std::optional<std::string> last_name;
  std::optional<std::string> mobileNumber;
  int useRealnameAsDisplayname = 0;  // 0 not set, 1 user name, 2 first and last name
};
