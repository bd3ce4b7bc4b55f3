#pragma once
// The overlay's profile record: a user with the privacy, discoverability and news
// preferences of the user's own profile.
#include <optional>
#include <string>

#include "online/social/SocialUser.h"

class KORVA_MyProfile : public SocialUser {
 public:
  KORVA_MyProfile() = default;
  // The user's fields; the profile's own fields start at 0, NO or absent.
  explicit KORVA_MyProfile(const SocialUser& user);
  // The other profile's user fields and its own fields (the settings screen's copy).
  static KORVA_MyProfile initFromOtherProfile(const KORVA_MyProfile& other);
  KORVA_MyProfile(const KORVA_MyProfile& other) = default;
  KORVA_MyProfile& operator=(const KORVA_MyProfile& other) = default;
  ~KORVA_MyProfile();

  int getPrivacy() const { return mMyPrivacy; }
  void setPrivacy(int privacy) { mMyPrivacy = privacy; }
  // Overwrites the typed password's bytes before letting it go.
  void clearPassword();

  bool emailDiscoverable = false;
  int facebookDiscoverable = 0;  // 0 not set, 1 no one, 2 everyone
  bool scoresNewsEnabled = false;
  bool achievementsNewsEnabled = false;
  bool gamesPlayedNewsEnabled = false;
  std::optional<std::string> mPassword;
  std::optional<std::string> home;
  std::optional<std::string> age;

 private:
  int mMyPrivacy = 0;
};
