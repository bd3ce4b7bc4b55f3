/*
 * Copies profiles and wipes the password a profile holds, both when clearPassword is called and
 * when the profile is destroyed.
 */
#include "KORVAUI/KORVA_MyProfile.h"

KORVA_MyProfile::KORVA_MyProfile(const SocialUser& user) : SocialUser(SocialUser::initWithSocialUser(user)) {}

// The profile's own fields are copied one by one, so a field added to the class needs a line here
// or the copy keeps its default.
KORVA_MyProfile KORVA_MyProfile::initFromOtherProfile(const KORVA_MyProfile& other) {
  KORVA_MyProfile copy(static_cast<const SocialUser&>(other));
  copy.mMyPrivacy = other.mMyPrivacy;
  copy.mPassword = other.mPassword;
  copy.age = other.age;
  copy.home = other.home;
  copy.emailDiscoverable = other.emailDiscoverable;
  copy.facebookDiscoverable = other.facebookDiscoverable;
  copy.scoresNewsEnabled = other.scoresNewsEnabled;
  copy.achievementsNewsEnabled = other.achievementsNewsEnabled;
  copy.gamesPlayedNewsEnabled = other.gamesPlayedNewsEnabled;
  return copy;
}

void KORVA_MyProfile::clearPassword() {
  if (mPassword) {
    // Volatile keeps the zeroing from being dropped as dead writes before the reset.
    volatile char* bytes = mPassword->data();
    for (size_t i = 0; i < mPassword->size(); ++i) bytes[i] = 0;
  }
  mPassword.reset();
}

KORVA_MyProfile::~KORVA_MyProfile() {
  clearPassword();
  age.reset();
  home.reset();
}
