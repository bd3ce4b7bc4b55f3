#pragma once
// The overlay's friends screen. The left tab lists the user's friends in three
// collapsible sections (with the game, without it, invitations sent), a touched friend
// turning into an action row; the right tab shows where to look for friends, then the
// search's results, from which people are added or invited. All data comes from the data
// manager: each call's notification is observed right before the call and dropped by its
// handler.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "KORVAUI/KORVA_FriendsNetworkSelectionTableView.h"
#include "KORVAUI/KORVA_GmailLoginViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_SocialUserSearchResult.h"
#include "KORVAUI/KORVA_TabsAndTableViewController.h"
#include "host/foundation/NotificationCenter.h"
#include "online/social/SocialUser.h"

class KORVA_FriendsViewController : public KORVA_TabsAndTableViewController,
                                    public KORVA_CellDelegate,
                                    public KORVA_FriendsNetworkSelectionViewDelegate,
                                    public KORVA_GmailLoginDelegate,
                                    public KORVA_PopupResultsLoadingDelegate,
                                    public KORVA_PopupErrorMessageViewControllerDelegate,
                                    public KORVA_PopupContactsPermissionViewControllerDelegate {
 public:
  using UserList = std::optional<std::vector<SocialUser>>;

  KORVA_FriendsViewController() = default;
  ~KORVA_FriendsViewController() override;

  // --- screen hooks ---
  std::string getNavTitle() override;
  std::string getLeftTabName() override;
  std::string getRightTabName() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void openingView() override { reloadData(); }
  void updateView() override { reloadData(); }
  void pausingView() override { synchingDone(); }
  void resumingView() override;
  void closingView() override;
  void orientationChanged() override;
  // The frames of overlay mode 3 (by orientation) and of a tall phone's display.
  void resetFrames();
  void reloadData() override;
  void resetInfoForPrivacy();
  void hideCellFriendsBlank() { mEmptyFriendsList = false; }
  void showFriendFinder() { rightTabPressed(); }
  void friendsBlankGoPressed() override { rightTabPressed(); }
  void editBackTabPressed() override;
  void fetchPermissionTemplates();

  // --- tabs ---
  void leftTabPressed() override;
  void rightTabPressed() override;
  void loadSearchView();
  void unloadSearchView();
  void clearData();
  void reloadTableViewDataSource(bool showLoading) override;

  // --- table ---
  int numberOfSectionsInTableView(host::uikit::TableView&) override;
  int numberOfRowsInSection(host::uikit::TableView&, int section) override;
  double heightForRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath path) override;
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView&,
                                                                    host::uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath path) override;
  void scrollViewWillBeginDragging(host::uikit::ScrollView& scroll) override;
  void scrollViewDidScroll(host::uikit::ScrollView& scroll) override;
  void scrollViewDidEndDragging(host::uikit::ScrollView& scroll, bool willDecelerate) override;

  // --- the action row ---
  void feedClosed(host::uikit::IndexPath path) override;
  void challengePressed(host::uikit::IndexPath path) override;
  void dismissPressed(host::uikit::IndexPath path) override;
  void profilePressed(host::uikit::IndexPath path) override;

  // --- search ---
  void connectToNetwork(int network) override;
  void continueContactsPermission() override;
  void cancelContactsPermission() override;
  void searchFriend(const std::optional<std::string>& text) override;
  void setSearchNetworkType(int network) override { mSearchNetwork = network; }
  void networkSearchHalvexError() override;
  void gmailLoginDoneSelected(const std::string& userName, const std::string& password) override;
  void gmailLoginCancelSelected() override;
  // Parameters of a search, or null for Facebook, contacts and Gmail after its form.
  void goToSearchResult(const nlohmann::json& parameters);
  void resultsLoadingCancelled() override;

  // --- adding and inviting ---
  void addFriend(host::uikit::IndexPath,
                 const std::shared_ptr<KORVA_SocialUserSearchResult>& result) override;
  void inviteFriend(host::uikit::IndexPath,
                    const std::shared_ptr<KORVA_SocialUserSearchResult>& result) override;
  void inviteByEmail() override { inviteByEmailTo(nullptr); }
  void inviteBySMS() override { inviteBySMSTo(nullptr); }
  void inviteByEmailTo(const std::shared_ptr<KORVA_SocialUserSearchResult>& result);
  void inviteBySMSTo(const std::shared_ptr<KORVA_SocialUserSearchResult>& result);

  // --- other ---
  bool isCurrentGameChallengeable() const;
  static const char* getSearchNetworkString(int network);
  void removeDataManagerObservers();
  void errorPopupClickedButtonAtIndex(int index) override;

  // --- notification handlers ---
  void handleMyFriendsRetrieved(const host::Notification& n);
  void handleSentInvitesRetrieved(const host::Notification& n);
  void handleSearchResultsRetrieved(const host::Notification& n);
  void handleFBLogin(const host::Notification& n);
  void handleFriendDeleted(const host::Notification& n);
  void handleFriendAdded(const host::Notification& n);
  void handleFacebookInviteDone(const host::Notification& n);
  void handleGetItInviteSent(const host::Notification& n);
  void templateMessageReceived(const host::Notification& n, bool email);
  void permissionMessageReceived(const host::Notification& n, bool contacts);

  int mCurrentTab = 0;
  int mSearchState = 0;
  int mSearchNetwork = 1;
  bool mIsSearchingFriends = false;
  std::shared_ptr<KORVA_FriendsNetworkSelectionTableView> mNetworkView;
  std::array<UserList, 3> mMyFriends, mMyFriendsLoading;
  std::array<KORVA_SearchResultList, 2> mSearchResults;
  std::array<bool, 100> mSectionIsCollapsed{};
  std::optional<host::uikit::IndexPath> mCurrSelRow, mPrevSelRow;
  bool mEmptyFriendsList = false;
  std::shared_ptr<KORVA_SocialUserSearchResult> currentUser;
  // The last search's parameters, without any password: a Gmail search is repeated by
  // asking for the form again.
  std::optional<nlohmann::json> mPreviousSearchParameters;
  std::string mContactsAccessPermissionTitle, mContactsAccessPermissionMessage;
  std::string mGmailAccessPermissionTitle, mGmailAccessPermissionMessage;

 private:
  void observe(int type, void (KORVA_FriendsViewController::*handler)(const host::Notification&));
  void observe(int type, std::function<void(const host::Notification&)> handler);
  void stopObserving(int type);
  // The friend at a list row, or null when the row is no longer in the current list.
  const SocialUser* friendAt(host::uikit::IndexPath path) const;
  bool signedIn() const;
  void showError(int messageKey, int buttonKey);
  void startRecommendation(const SocialUser& user);
  // Asks the server for the invitation's text (e-mail or SMS) with the user's and the
  // game's names.
  void sendInvitationTemplate(bool email);
  bool mSecondFetchDone = false;
  std::shared_ptr<KORVA_FriendsViewController> self();
};
