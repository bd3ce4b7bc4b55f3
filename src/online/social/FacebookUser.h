#pragma once
// One Facebook user: the signed-in user or a friend, from a graph result.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "online/social/SocialUser.h"

class FacebookUser {
 public:
  using Text = std::optional<std::string>;
  // Names and ids from "first_name", "last_name", "name", "picture", "id"; "gender" male 0,
  // female 1, else 2; "is_app_user" as an integer. Nulls and values of the wrong kind
  // count as absent.
  static FacebookUser initWithFacebookDictionaryContents(const nlohmann::json& dict);
  nlohmann::json encode() const;

  Text first_name;
  Text last_name;
  Text full_name;
  Text pic_square;
  Text facebookId;
  int gender = 2;
  int is_app_user = 0;
  std::shared_ptr<SocialUser> socialUser;
};
