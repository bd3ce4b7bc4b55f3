#pragma once
// Least form of the friends screen (screen 2): the members the overlay root calls. The
// screen itself (tabs, friend list, network selection and search) replaces it.
#include "KORVAUI/KORVAUIViewController.h"

class KORVA_FriendsViewController : public KORVAUIViewController {
 public:
  KORVA_FriendsViewController() = default;
  void loadView() override;
  std::string getNavTitle() override;
  // The right tab: the friend finder (network selection).
  void showFriendFinder() { mTab = 1; }
  // The left tab: the user's friends.
  void leftTabPressed() { mTab = 0; }
  void resetInfoForPrivacy() {}
  void fetchPermissionTemplates() {}
  void hideCellFriendsBlank() {}
  int mTab = 0;  // 0 my friends, 1 add friends
};
