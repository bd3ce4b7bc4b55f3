#pragma once
// The profile screens the overlay root switches to: the own profile (screen 3) and a
// friend's profile (screen 4) from their own files, and the least form of the profile
// settings (screen 5) with what the root gives it (the screen itself replaces it).
#include <memory>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_ProfileFriendViewController.h"
#include "KORVAUI/KORVA_ProfileViewController.h"
#include "KORVAUI/KORVA_MyProfile.h"
#include "online/social/SocialUser.h"

class KORVA_ProfileSettingsViewController : public KORVAUIViewController {
 public:
  void loadView() override;
  std::string getNavTitle() override;
  void setMMyProfile(std::shared_ptr<KORVA_MyProfile> profile) { mMyProfile = std::move(profile); }
  std::shared_ptr<KORVA_MyProfile> mMyProfile;
};
