#pragma once
// The add-friends tab's short table of where to look for friends: a name search in the
// overlay's own network, Facebook, Gmail, the device's contacts, or an invitation by SMS or
// e-mail, with a notice row above them after a search found nobody. It reports the choice
// to the friends screen, which runs it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "host/uikit/Button.h"
#include "host/uikit/TextField.h"

class KORVA_FriendsNetworkSelectionViewDelegate {
 public:
  virtual ~KORVA_FriendsNetworkSelectionViewDelegate() = default;
  // 0 device contacts, 2 Facebook, 3 Gmail.
  virtual void connectToNetwork(int network) = 0;
  virtual void searchFriend(const std::optional<std::string>& text) = 0;
  virtual void inviteByEmail() = 0;
  virtual void inviteBySMS() = 0;
  virtual void setSearchNetworkType(int network) = 0;
  virtual void networkSearchHalvexError() = 0;
};

class KORVA_FriendsNetworkCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_FriendsNetworkCell"; }
  // The go button's title; the description's nib frame, once. The row keeps no touch
  // highlight (the base's initialisation is not run).
  void initialize() override;
  void setDesc(const std::string& description);
  void networkBtnPressed();

  std::shared_ptr<host::uikit::ImageView> mIconImgView, mMoreIconImgView;
  std::shared_ptr<host::uikit::Label> mNetworkNameLblView, mNetworkDescriptionLblView;
  std::shared_ptr<host::uikit::Button> mNetworkBtnView;
  host::uikit::Rect mOriginalDescLabelRect;

 private:
  bool once_ = false;
};

class KORVA_FriendsNetworkHalvexCell : public KORVA_FriendsNetworkCell, public host::uikit::TextFieldDelegate {
 public:
  using KORVA_FriendsNetworkCell::KORVA_FriendsNetworkCell;
  ~KORVA_FriendsNetworkHalvexCell() override;
  static std::string getNibName() { return "KORVA_FriendsNetworkHalvexCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void searchEditingStarted();
  // Searches the typed text without surrounding blanks and line ends when 3 or more
  // characters remain; else asks for the error.
  void searchBtnPressed();
  void hideKeyboard();
  bool textFieldShouldReturn(host::uikit::TextField&) override;
  void textFieldDidBeginEditing(host::uikit::TextField&) override { searchEditingStarted(); }

  std::shared_ptr<host::uikit::Label> mHalvexSearchLblView;
  std::shared_ptr<host::uikit::Button> mSearchBtnView;
  std::shared_ptr<host::uikit::TextField> mSearchTextView;
};

class KORVA_FriendsNetworkHalvexInviteCell : public KORVA_FriendsNetworkCell {
 public:
  using KORVA_FriendsNetworkCell::KORVA_FriendsNetworkCell;
  static std::string getNibName() { return "KORVA_FriendsNetworkHalvexInviteCell"; }
  void initialize() override;
  // SMS and e-mail are a pair of radio buttons.
  void smsBtnPressed();
  void emailBtnPressed();
  void inviteBtnPressed();

  std::shared_ptr<host::uikit::Label> mHalvexInviteLblView, mSMSLabelView, mEmailLabelView;
  std::shared_ptr<host::uikit::Button> mInviteBtnView, mSMSBtnView, mEmailBtnView;
};

class KORVA_FriendsNetworkNoResultsCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_FriendsNetworkNoResultsCell"; }
  void initialize() override;
  std::shared_ptr<host::uikit::Label> mNoResultsTextLabelView;
  std::shared_ptr<host::uikit::ImageView> mAlertImageView;
};

class KORVA_FriendsNetworkSelectionTableView : public KORVAUIViewController,
                                               public host::uikit::TableViewDataSource,
                                               public host::uikit::TableViewDelegate,
                                               public KORVA_CellDelegate {
 public:
  KORVA_FriendsNetworkSelectionTableView() : KORVAUIViewController("KORVA_FriendsNetworkSelectionTableView") {}
  void viewDidLoad() override;
  void initialize();
  void viewWillAppear(bool animated) override;
  host::uikit::TableView& table();

  int numberOfRowsInSection(host::uikit::TableView&, int) override { return mShowNoResults ? 6 : 5; }
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView& table,
                                                                   host::uikit::IndexPath path) override;
  double heightForRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath) override;

  void showNoResultsFound(bool show);
  void resetTableView() { showNoResultsFound(false); }
  void resetInfoForPrivacy();
  bool isShowingNoResults() const { return mShowNoResults; }
  bool noticeRowDeleted() const { return mNRRowDeleted; }

  // What the cells report.
  void controlHasBeenInteractedWithBegin(host::uikit::IndexPath path) override;
  void networkSelectionPressed(host::uikit::IndexPath path, const nlohmann::json& parameters) override;
  void controlHasBeenInteractedWithEnd(host::uikit::IndexPath path) override;
  void networkSearchHalvexError() override;

  KORVA_FriendsNetworkSelectionViewDelegate* mDelegate = nullptr;  // not owned
  // The game's own text colour for the no-results row; the default grey without one.
  std::optional<uint32_t> customTextColor;
  std::shared_ptr<KORVA_FriendsNetworkHalvexCell> mHalvexSearchCell;

 private:
  int kindOfRow(int row) const { return mShowNoResults ? row : row + 1; }
  void buildTexts();
  // Every reload goes here: the cells are filled with rows that no longer count a
  // removed notice, so the flag that says they do is cleared.
  void reloadTable();

  std::vector<std::string> mNetworkNames, mNetworkDescriptions, mNetworkIcons;
  bool mShowNoResults = false;
  bool mNRRowDeleted = false;
};
