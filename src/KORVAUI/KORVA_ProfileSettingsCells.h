#pragma once
// The rows of the profile settings screen. A row not being edited is a plain edit cell
// (title, value, edit button); the row being edited is one of the editors below, each with
// a save button and the controls of one setting. Editors report every change to the
// screen (`cellModified`) and ask it to save (`saveCell`); the screen decides what is sent.
#include <memory>
#include <optional>
#include <string>

#include "KORVAUI/KORVA_AvatarView.h"
#include "KORVAUI/KORVA_PictureRequest.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "KORVAUI/UnderlinedLabel.h"
#include "host/foundation/NotificationCenter.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/TextField.h"
#include "online/social/IdentityRecords.h"

class KORVA_ProfileSettingsEditingCell;

// What a plain row asks of the screen: start editing it, or end the typing.
class KORVA_ProfileSettingsEditDelegate {
 public:
  virtual ~KORVA_ProfileSettingsEditDelegate() = default;
  virtual void editSetting(host::uikit::IndexPath path) = 0;
  virtual void hideKeyboard() = 0;
};

// What an editor asks of the screen; the screen also hears the editors' text fields.
class KORVA_ProfileSettingsEditingDelegate : public KORVA_ProfileSettingsEditDelegate,
                                             public host::uikit::TextFieldDelegate {
 public:
  virtual void saveCell(host::uikit::IndexPath path) = 0;
  virtual void cellModified(KORVA_ProfileSettingsEditingCell& cell) = 0;
};

class KORVA_ProfileSettingsEditCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditCell"; }

  void initialize() override;
  void viewWillAppear(bool animated) override;
  // The title, the title label fitted to it and the value label beside it keeping the
  // nib's gap and its right edge.
  void setTitle(const std::string& title);
  virtual void setValue(const std::optional<std::string>& value);
  void resetLabelFrames();
  void editBtnPressed();
  void hideKeyboard();
  virtual void hideKeyboard(host::uikit::View* /*sender*/) {}
  virtual void setMDelegate(KORVA_ProfileSettingsEditingDelegate* delegate) { mSettingsDelegate = delegate; }

  std::shared_ptr<host::uikit::Label> mTitleLblView, mValueLblView;
  std::shared_ptr<host::uikit::Button> mEditBtnView;
  host::uikit::Rect mTitleLblOriginalFrame, mValueLblOriginalFrame;
  KORVA_ProfileSettingsEditingDelegate* mSettingsDelegate = nullptr;  // not owned

 protected:
  // The plain cell's own initialisation, without the label frames (editors skip them).
  void initializeButtons();
};

// The avatar row: the current avatar's picture.
class KORVA_ProfileSettingsEditImageCell : public KORVA_ProfileSettingsEditCell {
 public:
  using KORVA_ProfileSettingsEditCell::KORVA_ProfileSettingsEditCell;
  ~KORVA_ProfileSettingsEditImageCell() override;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditImageCell"; }
  // Shows the default picture, then asks the picture cache for the link.
  void setIcon(const std::optional<std::string>& link);

  std::shared_ptr<host::uikit::ImageView> mIconImgView;

 private:
  KORVA_PictureRequest pictures_;
};

class KORVA_ProfileSettingsEditingCell : public KORVA_ProfileSettingsEditCell {
 public:
  using KORVA_ProfileSettingsEditCell::KORVA_ProfileSettingsEditCell;
  void initialize() override;
  void viewWillAppear(bool animated) override;
  virtual void saveBtnPressed();
  // Editors holding the value they were opened with put it back.
  virtual void cancelEditingCell() {}
  void modified();

  std::shared_ptr<host::uikit::Button> mSaveBtnView;
};

// Two choices (public 0, private 2) with their labels; the e-mail editor is the same
// with its own texts.
class KORVA_ProfileSettingsEditingPrivacyCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingPrivacyCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void setPrivacy(int code);
  int getPrivacy() const { return mPrivacySelected; }
  void privacyChanged() { modified(); }
  void publicBtnPressed() { setPrivacy(0); }
  void privateBtnPressed() { setPrivacy(2); }

  std::shared_ptr<host::uikit::Button> mPublicBtn, mPrivateBtn;
  std::shared_ptr<host::uikit::Label> mPublicLabel, mPrivateLabel, mPrivacyDescription;
  int mPrivacySelected = 0;

 protected:
  virtual void setTexts();
};

class KORVA_ProfileSettingsEditingEmailCell : public KORVA_ProfileSettingsEditingPrivacyCell {
 public:
  using KORVA_ProfileSettingsEditingPrivacyCell::KORVA_ProfileSettingsEditingPrivacyCell;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingEmailCell"; }
  // Also fits each label's height to its text.
  void viewWillAppear(bool animated) override;
  void setEmailPrivacy(int code) { setPrivacy(code); }
  int getEmailPrivacy() const { return getPrivacy(); }

 protected:
  void setTexts() override;
};

// The avatar gallery: rows of five tiles under the current picture.
class KORVA_ProfileSettingsEditingImageCell : public KORVA_ProfileSettingsEditingCell, public KORVA_AvatarViewDelegate {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
  ~KORVA_ProfileSettingsEditingImageCell() override;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingImageCell"; }
  // The row height for a gallery of n avatars: 55 and 63 for each started row of five.
  static double getNewHeight(int avatarCount);

  void setIcon(const std::optional<std::string>& link);
  // The chosen tile's avatar, or null.
  const IdentityAvatar* getSelectedAvatar() const;
  void avatarSelected(KORVA_AvatarView& tile, const std::shared_ptr<host::cg::Image>& image) override;
  void addAvatar(const IdentityAvatar& avatar);
  void removeAvatars();

  std::shared_ptr<host::uikit::ImageView> mIconImgView;
  int mNumAvatars = 0;
  KORVA_AvatarView* selectedAvatar = nullptr;  // not owned: a tile among the subviews

 private:
  KORVA_PictureRequest pictures_;
};

// Free text: the personal name or the mobile number.
class KORVA_ProfileSettingsEditingTextCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingTextCell"; }
  using KORVA_ProfileSettingsEditCell::hideKeyboard;
  // The text the editor opens with; a null text changes nothing.
  void setValue(const std::optional<std::string>& text) override;
  std::string getValue() const;
  void cancelEditingCell() override;
  void setMDelegate(KORVA_ProfileSettingsEditingDelegate* delegate) override;
  void hideKeyboard(host::uikit::View* sender) override;

  // The keyboard the field asks for: 1 letters and digits (ASCII-capable), 2 numbers and
  // punctuation, anything else the default one.
  void setKeyboardType(int type);

  std::shared_ptr<host::uikit::TextField> mTextFieldView;
  std::string mInitialValue;
  int mKeyboardType = 0;
};

class KORVA_ProfileSettingsEditingGenderCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingGenderCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void setGender(int code);
  // 0 male, 1 female, 2 none chosen.
  int getGender() const;
  void maleBtnPressed();
  void femaleBtnPressed();
  void cancelEditingCell() override;

  std::shared_ptr<host::uikit::Button> mMaleBtnView, mFemaleBtnView;
  std::shared_ptr<host::uikit::Label> mMaleLblView, mFemaleLblView;
  int mInitialValue = 2;

 private:
  void setTexts();
  void select(int code);
};

// A new password typed twice, each with its mark (the normal image valid, the highlighted
// one not valid) and the reason under it.
class KORVA_ProfileSettingsEditingPasswordCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingPasswordCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void setMDelegate(KORVA_ProfileSettingsEditingDelegate* delegate) override;
  // 0 valid, 1 wrong length, 2 contains spaces, 4 characters outside the set.
  void setPasswordValidity(int code);
  // 0 valid, 1 wrong length, 3 does not match.
  void setConfirmPasswordValidImage(int code);
  void hideValidImages();
  void checkPasswordValidity();
  void checkConfirmValidity();
  void saveBtnPressed() override;
  using KORVA_ProfileSettingsEditCell::hideKeyboard;
  void hideKeyboard(host::uikit::View* sender) override;
  void resetCell();
  void setPasswordEdited() { mPasswordEdited = true; }
  void setConfirmEdited() { mConfirmEdited = true; }
  bool hasPasswordBeenEdited() const { return mPasswordEdited; }
  bool hasConfirmBeenEdited() const { return mConfirmEdited; }
  // The kind of a password or confirmation text by length alone: 1 outside 4 to 16.
  static bool hasValidLength(const std::string& text);

  std::shared_ptr<host::uikit::TextField> mPasswordTxtFieldView, mConfirmPasswordTxtFieldView;
  std::shared_ptr<host::uikit::ImageView> mPasswordValidImgView, mConfirmationPasswordValidImgView;
  std::shared_ptr<host::uikit::Label> mPasswordDescLblView, mPasswordMatchingLblView, mPasswordFieldLabel,
      mPasswordConfirmLabel;
  host::uikit::Rect mPasswordDescLabelOrigFrame;
  bool mPasswordEdited = false, mConfirmEdited = false;

 private:
  void setTexts();
};

// Whether others may find the user through Facebook, and the sign-in link.
class KORVA_ProfileSettingsEditingFacebookCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
  ~KORVA_ProfileSettingsEditingFacebookCell() override;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingFacebookCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void checkLogInState();
  // 2 yes, 1 no, any other code neither.
  void setSearchable(int code);
  int getSearchable() const;
  void setSearchableFetched(int code) { mSearchableFetched = code == 0 ? 2 : code; }
  void toggleLoginState();
  void loginBtnPressed() { toggleLoginState(); }
  void handleFBLogin(const host::Notification& n);
  void handleFBLogout(const host::Notification& n);
  void searchYesBtnPressed() { setSearchable(2); }
  void searchNoBtnPressed() { setSearchable(1); }

  std::shared_ptr<host::uikit::Button> mSearchYes, mSearchNo;
  std::shared_ptr<host::uikit::Label> mSearchYesLabel, mSearchNoLabel;
  std::shared_ptr<UnderlinedLabel> mLogin;
  bool mLoggedIn = false;
  int mSearchableFetched = 0;

 private:
  void setTexts();
  void setLinkText();
};

// The news the user's games post by themselves: scores, achievements, games played.
class KORVA_ProfileSettingsEditingAutoPostingCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
  static std::string getNibName() { return "KORVA_ProfileSettingsEditingAutoPostingCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void scoresBtnPressed() { toggle(mButScores); }
  void achievementsBtnPressed() { toggle(mButAchievements); }
  void gamesPlayedBtnPressed() { toggle(mButGamesPlayed); }

  std::shared_ptr<host::uikit::Button> mButScores, mButAchievements, mButGamesPlayed;
  std::shared_ptr<host::uikit::Label> mLblScores, mLblAchievements, mLblGamesPlayed, mLblDescription;

 private:
  void setTexts();
  void toggle(const std::shared_ptr<host::uikit::Button>& button);
};

// Editors of the age and the display name that no settings row makes.
class KORVA_ProfileSettingsEditingAgeCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
};

class KORVA_ProfileSettingsEditingDisplayNameCell : public KORVA_ProfileSettingsEditingCell {
 public:
  using KORVA_ProfileSettingsEditingCell::KORVA_ProfileSettingsEditingCell;
};
