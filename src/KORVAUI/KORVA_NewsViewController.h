#pragma once
// Least form of the news screen (screen 1): the members the overlay root calls. The
// screen itself (updates and invites tabs over the feed table) replaces it.
#include "KORVAUI/KORVAUIViewController.h"

class KORVA_NewsViewController : public KORVAUIViewController {
 public:
  KORVA_NewsViewController() = default;
  void loadView() override;
  std::string getNavTitle() override;
  void leftTabPressed() { mFeedTab = 0; }
  void rightTabPressed() { mFeedTab = 1; }
  void setRightTabNumber(int number) { mRightTabNumber = number; }
  void checkResetInvitesBadgeCount() {}
  int mFeedTab = 0;  // 0 updates, 1 invites
  int mRightTabNumber = 0;
};
