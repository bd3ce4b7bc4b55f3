#pragma once
// The overlay's profile settings screen (screen 5): nine settings of the signed-in user in
// one table, each row showing its value with an edit button. Editing a row swaps it for
// its editor; saving sends that one setting through the data manager. The screen keeps
// the profile as last saved and a working copy the editors change.
#include <memory>
#include <optional>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_MyProfile.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileSettingsCells.h"
#include "host/foundation/NotificationCenter.h"
#include "host/uikit/Label.h"
#include "host/uikit/TableView.h"
#include "online/social/IdentityRecords.h"

class KORVA_ProfileSettingsViewController : public KORVAUIViewController,
                                            public host::uikit::TableViewDataSource,
                                            public host::uikit::TableViewDelegate,
                                            public KORVA_ProfileSettingsEditingDelegate,
                                            public KORVA_PopupResultsLoadingDelegate,
                                            public KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  // The rows, in order.
  enum Row { kPrivacy, kEmail, kImage, kRealName, kGender, kMobile, kPassword, kFacebook, kNews, kRowCount };
  // What the focused text field holds, and the longest text it takes.
  enum TextKind { kTextMobile = 0, kTextNone = 2, kTextPassword = 3, kTextName = 4 };

  KORVA_ProfileSettingsViewController() : KORVAUIViewController("KORVA_ProfileSettingsViewController") {}
  ~KORVA_ProfileSettingsViewController() override;

  // --- screen hooks ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void openingView() override;
  void closingView() override;
  void resumingView() override { hideKeyboard(); }
  void reloadData() override;
  void orientationChanged() override;
  std::string getNavTitle() override;

  // --- own operations ---
  // The saved profile (not owned: the root's or the data manager's) and a new working copy.
  void setMMyProfile(std::shared_ptr<KORVA_MyProfile> profile);
  void removeDataManagerObservers();
  void editSetting(host::uikit::IndexPath path) override;
  void cellModified(KORVA_ProfileSettingsEditingCell& cell) override;
  void saveCell(host::uikit::IndexPath path) override;
  void handleSaveProfileRetrieved(const host::Notification& n);
  void backBtnPressed();
  void backTouchDown();
  void backTouchUp();
  void hideKeyboard() override;
  void resultsLoadingCancelled() override;
  void errorPopupClickedButtonAtIndex(int index) override;
  void resetFrames();
  // The personal name row's text: first name, and the last name after a space.
  std::string nameText() const;

  // --- table ---
  int numberOfRowsInSection(host::uikit::TableView&, int section) override;
  double heightForRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath path) override;
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView&,
                                                                    host::uikit::IndexPath path) override;
  std::optional<host::uikit::IndexPath> willSelectRowAtIndexPath(host::uikit::TableView&,
                                                                 host::uikit::IndexPath path) override;

  // --- text fields ---
  void textFieldDidBeginEditing(host::uikit::TextField& field) override;
  void textFieldDidEndEditing(host::uikit::TextField& field) override;
  bool shouldChangeCharactersInRange(host::uikit::TextField& field, host::uikit::TextRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(host::uikit::TextField&) override { return true; }
  // The longest text of a kind while typing.
  static size_t textLimit(int kind);

  std::shared_ptr<host::uikit::TableView> mMainTableView;
  std::shared_ptr<host::uikit::View> mContentView, m_BackView;
  std::shared_ptr<host::uikit::Label> m_PageTitle;
  std::optional<host::uikit::IndexPath> mCurrentEditingRow;
  int mCurrentTextFieldType = kTextNone;
  host::uikit::Point mContentOffset;
  bool mJumpToContentOffset = false;
  std::shared_ptr<KORVA_MyProfile> mMyProfile;
  KORVA_MyProfile mTempModificationProfile;
  std::shared_ptr<IdentityAvatarGallery> mAvatarGallery;
  bool resetPassword = false;
  double mKeyboardScrollViewOffset = 0;
  bool mAddedKeyboardScrollViewOffset = false;

  // The editor of the edited row while it lives (the table owns it).
  std::shared_ptr<KORVA_ProfileSettingsEditingCell> editingCell() const { return mCurrentEditingCell.lock(); }

 private:
  void rebuildBackButton(bool pressed);
  // Leaves the edited row: the editor restores its opening value, the keyboard goes, the
  // row shows its plain cell again.
  void abandonEdit();
  void showSettingsError(int messageKey, bool withDelegate = true);
  int layoutMode() const;
  std::weak_ptr<KORVA_ProfileSettingsEditingCell> mCurrentEditingCell;
  // The saved profile as it was when a save started: a refused save puts it back, since
  // the data manager writes its own record as it sends.
  std::optional<KORVA_MyProfile> mProfileBeforeSave;
  // The data manager's own record as it was, when the screen shows another profile: its
  // fields fill the next save's user-profile change, so a refusal must not stay in it.
  std::optional<KORVA_MyProfile> mRecordBeforeSave;
};
