#pragma once
// Least forms of the profile screens the overlay root switches to: the own profile
// (screen 3), a friend's profile (screen 4) and the profile settings (screen 5), each
// with what the root gives it. The screens themselves replace them.
#include <memory>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_MyProfile.h"
#include "online/social/SocialUser.h"

class KORVA_ProfileViewController : public KORVAUIViewController {
 public:
  void loadView() override;
  std::string getNavTitle() override;
};

class KORVA_ProfileFriendViewController : public KORVAUIViewController {
 public:
  void loadView() override;
  std::string getNavTitle() override;
  void setMCurrentUser(const SocialUser& user) { mCurrentUser = user; }
  std::optional<SocialUser> mCurrentUser;
};

#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
