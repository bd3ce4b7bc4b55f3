#pragma once
// The user record shared by the identity and social-network services, the workflows,
// the identity cache and the overlay, with the leaderboard's achievement record and the
// set of details a friend-list request fetches.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/ServiceRecords.h"
#include "online/social/IdentityRecords.h"
#include "online/social/IdentityUserProfile.h"

class SocialUser {
 public:
  using Text = std::optional<std::string>;
  static constexpr const char* className() { return "SocialUser"; }

  // Texts and records absent, except the account id, which is the empty text; gender 2.
  SocialUser();
  // From a user dictionary of an identity reply. A friend's record takes the Facebook id
  // and last device; another user's takes the e-mail and the Facebook id only when
  // allowField names them (or is absent). JSON nulls count as missing.
  static SocialUser initWithKorvaDictionaryContents(const nlohmann::json& dict, bool isFriend,
                                                    const Text& allowField);
  // Takes the other's values (avatar, profile and games shared); the display name goes
  // through setDisplayname, so the stored display-name field stays absent.
  static SocialUser initWithSocialUser(const SocialUser& other);
  // A copy with its own avatar and profile. Names, gender and mobile number follow the
  // copied profile, so a record without a profile copies without them.
  SocialUser copy() const;

  // Keyed form. Reading sets every field directly (no profile side effect). The score is
  // kept as a double, so integers beyond 2^53 come back rounded.
  nlohmann::json encode() const;
  static SocialUser decode(const nlohmann::json& coded);

  // The name to show: the user name when there is one, else the stored display name.
  // Setting it sets the user name; the stored field is only filled by archive reading.
  Text displayname() const { return username ? username : displayname_; }
  void setDisplayname(const Text& name) { username = name; }
  const Text& storedDisplayname() const { return displayname_; }

  // Setting the profile also sets gender (2 without one), names and mobile number.
  const std::shared_ptr<IdentityUserProfile>& profile() const { return profile_; }
  void setProfile(const std::shared_ptr<IdentityUserProfile>& profile);

  // 0 when the owned games were never fetched, 2 when one has the id, else 1.
  int ownsSellId(int sellId) const;
  int ownsProductId(int productId) const;

  bool isIsFriendFetched() const { return is_friend != 0; }
  bool isIsAppUserFetched() const { return is_app_user != 0; }
  bool isAvatarFetched() const { return avatar != nullptr; }
  bool isEmailFetched() const { return email.has_value(); }
  bool isMobileNumberFetched() const { return mobileNumber.has_value(); }
  bool isDisplaynameFetched() const { return displayname_.has_value(); }
  bool isUsernameFetched() const { return username.has_value(); }
  bool isFirstNameFetched() const { return first_name.has_value(); }
  bool isLastNameFetched() const { return last_name.has_value(); }
  bool isTorrikUserIdFetched() const { return torrikUserId.has_value(); }
  bool isQzmobileUserIdFetched() const { return qzmobileUserId.has_value(); }
  bool isVelmarIdFetched() const { return velmarId.has_value(); }
  bool isFacebookIdFetched() const { return facebookId.has_value(); }
  bool isLastHardwareIdFetched() const { return lastHardwareId.has_value(); }
  bool isGamesOwnedFetched() const { return gamesOwned.has_value(); }
  bool isPersonaIdFetched() const { return personaId.has_value(); }
  bool isLastLoginFetched() const { return lastLogin.has_value(); }
  bool isRealname() const { return first_name && last_name; }
  // The display names compared ignoring case: negative, 0 or positive.
  int compareDisplayname(const SocialUser& other) const;
  std::string description() const;

  Text username;
  Text first_name;
  Text last_name;
  Text qzmobileUserId;
  Text velmarId;
  Text lastHardwareId;
  Text facebookId;  // never the empty text after a reply
  Text torrikApplicationUserId;
  Text torrikUserId;
  Text email;
  Text mobileNumber;
  int gender = 2;  // 0 male, 1 female, 2 not set
  std::shared_ptr<IdentityAvatar> avatar;
  std::optional<std::vector<GameInfo>> gamesOwned;
  int is_app_user = 0;              // 0 not fetched, 1 does not play this game, 2 plays it
  int is_friend = 0;                // 0 not fetched, 1 not a friend, 2 a friend
  std::optional<double> lastLogin;  // seconds since 1970
  int64_t score = 0;
  int rank = 0;
  Text metaData;
  Text personaId;

 private:
  Text displayname_;
  std::shared_ptr<IdentityUserProfile> profile_;
};

// One achievement of the leaderboard service.
class SocialAchievement {
 public:
  SocialAchievement() = default;
  // The id is the type URI without its 18-character prefix; a shorter URI gives the
  // empty text.
  static SocialAchievement initWithDictionaryContents(const nlohmann::json& dict);

  std::optional<std::string> achievementTypeCode;
  std::optional<std::string> displayDescription;
  std::optional<std::string> achievementTypeURI;
  std::optional<std::string> achievementId;
  int count = 0;
  bool userHasAchievement = false;
};

// The details a friend-list request fetches.
class SocialUserInfoRequest {
 public:
  void clear() { *this = SocialUserInfoRequest(false); }

  bool displayname = true;
  bool username = true;
  bool qzmobileUserId = true;
  bool torrikUserId = false;
  bool avatar = false;
  bool is_app_user = false;
  bool lastLogin = true;
  bool personaId = true;

  SocialUserInfoRequest() = default;

 private:
  explicit SocialUserInfoRequest(bool all)
      : displayname(all), username(all), qzmobileUserId(all), lastLogin(all), personaId(all) {}
};

// "yyyy-MM-dd'T'HH':'mm'Z'" in UTC as seconds since 1970; nullopt when the text does not
// match.
std::optional<double> ParseSocialLoginTime(const std::string& text);
