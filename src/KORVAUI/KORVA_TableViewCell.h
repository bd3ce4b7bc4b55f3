#pragma once
// The base of the overlay's table cells: the screen that hears the cell's actions, the
// row the cell shows, and whether the row takes the table's touch highlight. Cells are
// made from their class's view factory (`createCell`).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "KORVAUI/KORVAUIViewController.h"
#include "host/uikit/TableView.h"

class KORVA_SocialUserSearchResult;

// Every action an overlay cell sends to its screen. A screen answers the ones of its
// cells; an operation it does not answer does nothing.
class KORVA_CellDelegate {
 public:
  virtual ~KORVA_CellDelegate() = default;
  // The add/invite cell of a search result.
  virtual void addFriend(host::uikit::IndexPath, const std::shared_ptr<KORVA_SocialUserSearchResult>&) {}
  virtual void inviteFriend(host::uikit::IndexPath, const std::shared_ptr<KORVA_SocialUserSearchResult>&) {}
  // The challenge row.
  virtual void launchFriendChallenge(host::uikit::IndexPath) {}
  virtual void ignoreFriendChallenge(host::uikit::IndexPath) {}
  // The friends-network choices: a cell reports the start and end of each user action
  // around the choice it makes (parameters: {"searchStr": text} or {"selection": "0"/"1"}).
  virtual void controlHasBeenInteractedWithBegin(host::uikit::IndexPath) {}
  virtual void networkSelectionPressed(host::uikit::IndexPath, const nlohmann::json& /*parameters*/) {}
  virtual void controlHasBeenInteractedWithEnd(host::uikit::IndexPath) {}
  virtual void networkSearchHalvexError() {}
  // The feed's banner and friend rows (and the friends list's action row).
  virtual void bannerSelected() {}
  virtual void feedClosed(host::uikit::IndexPath) {}
  virtual void challengePressed(host::uikit::IndexPath) {}
  virtual void dismissPressed(host::uikit::IndexPath) {}
  virtual void profilePressed(host::uikit::IndexPath) {}
  // The news feed's cells (a row's index path, or `buyAction` its row number).
  virtual void newsFeedSuperClose(host::uikit::IndexPath) {}
  virtual void newsFeedSuperAlternate(host::uikit::IndexPath) {}
  virtual void newsFeedAchievementChallenge(host::uikit::IndexPath) {}
  virtual void newsFeedAchievementLaunch(host::uikit::IndexPath) {}
  virtual void newsFeedAchievementProfile(host::uikit::IndexPath) {}
  virtual void newsFeedScoreChallenge(host::uikit::IndexPath) {}
  virtual void newsFeedScoreLaunch(host::uikit::IndexPath) {}
  virtual void newsFeedScoreProfile(host::uikit::IndexPath) {}
  virtual void newsFeedGameplayChallenge(host::uikit::IndexPath) {}
  virtual void newsFeedGameplayLaunch(host::uikit::IndexPath) {}
  virtual void newsFeedGameplayProfile(host::uikit::IndexPath) {}
  virtual void newsFeedNewsGoTo(host::uikit::IndexPath) {}
  virtual void newsFeedPromotionGetIt(host::uikit::IndexPath) {}
  virtual void newsFeedPromotionLaunch(host::uikit::IndexPath) {}
  virtual void showLaunchErrorPopup(host::uikit::IndexPath) {}
  virtual void buyAction(int /*row*/) {}
  // The empty-state row's go button; the friend request's accept, decline and profile.
  virtual void friendsBlankGoPressed() {}
  virtual void acceptFriend(host::uikit::IndexPath) {}
  virtual void rejectFriend(host::uikit::IndexPath) {}
  virtual void profileFriendPressed(host::uikit::IndexPath) {}
  // The two-button user rows: closed, and the block and report pop-ups' answers.
  virtual void twoBtnCellClosed(host::uikit::IndexPath) {}
  virtual void blockUserAtIndex(host::uikit::IndexPath) {}
  virtual void reportUserAtIndex(host::uikit::IndexPath, const std::string& /*message*/) {}
};

class KORVA_TableViewCell : public host::uikit::TableViewCell {
 public:
  explicit KORVA_TableViewCell(std::string reuseIdentifier = {})
      : TableViewCell(host::uikit::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

  // The first cell of the class's view factory after `initialize`, or null.
  template <class Cell>
  static std::shared_ptr<Cell> createCell() {
    auto cell = host::uikit::firstNibObject<Cell>(KORVA_LoadNib(Cell::getNibName(), nullptr));
    if (cell) cell->initialize();
    return cell;
  }
  static std::string getNibName() { return {}; }

  virtual void initialize() { mIsSelectable = true; }
  // The table's touch highlight, and the cell's own, only while the row is selectable.
  void setHighlighted(bool highlighted) override;
  virtual void highlightCell(bool) {}
  virtual void viewWillAppear(bool) {}

  KORVA_CellDelegate* mDelegate = nullptr;  // not owned
  host::uikit::IndexPath mIndexPath;
  bool mIsSelectable = false;
};
