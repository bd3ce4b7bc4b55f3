#pragma once
// One contact of the user's contacts-feed account.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "host/social/ContactsService.h"
#include "online/social/SocialUser.h"

class GoogleUser {
 public:
  using Text = std::optional<std::string>;
  // title from the entry's title; email the primary address, else the first; mobileNumber
  // the primary number, else the first; gender "male" 0, "female" 1, anything else 2.
  static GoogleUser fromContactEntry(const host::social::ContactEntry& entry);
  nlohmann::json encode() const;

  Text title;
  Text email;
  Text mobileNumber;
  int gender = 2;
  Text profileIcon;
  std::shared_ptr<SocialUser> socialUser;
  int is_app_user = 0;
};
