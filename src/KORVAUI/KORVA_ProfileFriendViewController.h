#pragma once
// The overlay's profile screen of another user (a friend, or anyone reached from a list
// or a search): the user's card, games and an optional banner. From the expanded card the
// viewer removes the user as a friend, blocks or reports the user.
#include <memory>
#include <string>

#include "KORVAUI/KORVA_ProfileViewController.h"

class KORVA_ProfileFriendViewController : public KORVA_ProfileViewController {
 public:
  // What the open error pop-up is about.
  enum PopupType : int { kRemoveQuestion = 0, kBlockResult = 1, kReportResult = 2 };

  // The root gives the viewed user before switching to the screen.
  void setMCurrentUser(const SocialUser& user) { mCurrentUser = std::make_shared<KORVA_MyProfile>(user); }

  std::string getNavTitle() override;
  void specificOpening() override;
  void specificClosing() override;
  void removeDataManagerObservers() override;
  void loadFriendsgames();

  void removeFriend() override;
  void confirmRemoveFriend();
  void handleFriendDeleted(const host::Notification& n);
  void blockFriend() override;
  void handleUserBlocked(const host::Notification& n);
  void reportFriendWithMessage(const std::string& message) override;
  void handleUserReported(const host::Notification& n);
  // The cancel button (0) and a dismissal (2) after a block's message return to the
  // friend list; the removal question's other button (1) removes.
  void errorPopupClickedButtonAtIndex(int index) override;
  void resultsLoadingCancelled() override;

  int numberOfRowsInSection(host::uikit::TableView&, int section) override;
  double heightForRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath path) override;
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView&,
                                                                    host::uikit::IndexPath path) override;

  int mPopupType = kRemoveQuestion;

 protected:
  std::shared_ptr<host::uikit::TableViewCell> infoCell(host::uikit::TableView& table) override;
  double infoCellHeight() const override;
  void setupProfileGamesCell(KORVA_ProfileGamesCell& cell) override;

 private:
  bool viewsAFriend() const { return mCurrentUser && mCurrentUser->is_friend == 2; }
  void userActionAnswered(const host::Notification& n, const char* function, int popupType, int messageKey);
};
