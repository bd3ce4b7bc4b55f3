#pragma once
// The profile screens the overlay root switches to: the own profile (screen 3), a
// friend's profile (screen 4) and the profile settings (screen 5).
#include <memory>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_ProfileFriendViewController.h"
#include "KORVAUI/KORVA_ProfileViewController.h"
#include "KORVAUI/KORVA_MyProfile.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
#include "online/social/SocialUser.h"
