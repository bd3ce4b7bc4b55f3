#pragma once
// The cells of the own and friend profile screens: the info cards (avatar, name and up to
// five labelled entries; the own cards with edit and log-out, the expanded friend cards
// with remove, block and report), the entry view of one labelled value, the games row of
// tiles and the terms-and-policy links.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "KORVAUI/KORVA_AutoSizeLabel.h"
#include "KORVAUI/KORVA_CounterView.h"
#include "KORVAUI/KORVA_NavBarViewController.h"
#include "KORVAUI/KORVA_PictureRequest.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "KORVAUI/UnderlinedLabel.h"
#include "host/uikit/ActivityIndicator.h"

// What the profile cells ask of their screen (the cell's `mDelegate`, when it answers
// this too).
class KORVA_ProfileCellsDelegate {
 public:
  virtual ~KORVA_ProfileCellsDelegate() = default;
  virtual void switchLayout() {}
  virtual void logout() {}
  virtual void editPressed() {}
  virtual void showTermsOfUse() {}
  virtual void showPrivacyPolicy() {}
  virtual void showAbout() {}
  virtual void removeFriend() {}
  virtual void blockFriend() {}
  virtual void reportFriendWithMessage(const std::string& /*message*/) {}
  // The view the cards' pop-ups are added to.
  virtual std::shared_ptr<host::uikit::View> popupParentView() { return nullptr; }
};

// One labelled value of a card: the label sized to its text, the value beside it growing
// downwards up to its line limit.
class KORVA_ProfileInfoEntryView : public host::uikit::View {
 public:
  using View::View;
  void initializeOriginalRects();
  void clearEntry();
  void setMaxNumberOfLines(int lines);
  void setEntry(int privacy, int privacyType, const std::string& category, const std::string& data);

  std::shared_ptr<host::uikit::Label> mCategoryLbl;
  std::shared_ptr<KORVA_AutoSizeLabel> mDataLbl;
  host::uikit::Rect mOriginalInfoEntryViewRect, mOriginalCategoryRect, mOriginalDataRect;
  bool mRectsInitialized = false;
};

class KORVA_ProfileBaseInfoCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  ~KORVA_ProfileBaseInfoCell() override;
  void initialize() override;

  // Asks the picture cache for the link unless it is null or the one asked last; the
  // default picture shows meanwhile and when the picture fails.
  void setAvatarImg(const std::optional<std::string>& link);
  void iconUrlDoneLoading(const std::shared_ptr<host::cg::Image>& image);
  void setUserName(const std::string& name);
  static std::string getCatString(int category);
  void switchLayoutPressed();
  static constexpr int getMaxEntries() { return 5; }
  // Adds an entry below the previous one; false when the card is full or the text blank.
  bool activateEntry(int category, const std::string& data);
  void clearEntry();
  // Picture requests made (tests).
  int pictureRequests() const { return pictures_.requestsMade(); }

  std::shared_ptr<host::uikit::ImageView> mAvatarImg;
  std::shared_ptr<host::uikit::Label> mUserNameLbl;
  std::optional<std::string> mPreviousAvatarUrl;
  std::array<std::shared_ptr<KORVA_ProfileInfoEntryView>, 5> mEntries;
  int mNumEntries = 0;

 protected:
  KORVA_ProfileCellsDelegate* profileDelegate() const { return dynamic_cast<KORVA_ProfileCellsDelegate*>(mDelegate); }

 private:
  KORVA_PictureRequest pictures_;
};

// The own profile's compact card, with the edit button and the log-out link.
class KORVA_ProfileInfoCell : public KORVA_ProfileBaseInfoCell {
 public:
  using KORVA_ProfileBaseInfoCell::KORVA_ProfileBaseInfoCell;
  static std::string getNibName() { return "KORVA_ProfileInfoCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void logoutPressed();
  void editPressed();
  std::shared_ptr<UnderlinedLabel> mLogoutBtn;
  std::shared_ptr<host::uikit::Button> mEditButton;

 private:
  void setTexts();
};

class KORVA_ProfileInfoExpandedCell : public KORVA_ProfileInfoCell {
 public:
  using KORVA_ProfileInfoCell::KORVA_ProfileInfoCell;
  static std::string getNibName() { return "KORVA_ProfileInfoExpandedCell"; }
};

class KORVA_ProfileFriendInfoCell : public KORVA_ProfileBaseInfoCell {
 public:
  using KORVA_ProfileBaseInfoCell::KORVA_ProfileBaseInfoCell;
  static std::string getNibName() { return "KORVA_ProfileFriendInfoCell"; }
};

// A friend's expanded card: remove (friends only), block and report links; at most one
// of the block and report pop-ups open at a time.
class KORVA_ProfileFriendExpandedCard : public KORVA_ProfileFriendInfoCell,
                                        public KORVA_PopupBlockUserViewControllerDelegate,
                                        public KORVA_PopupReportUserViewControllerDelegate {
 public:
  using KORVA_ProfileFriendInfoCell::KORVA_ProfileFriendInfoCell;
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated);
  void removePressed();
  void blockPressed();
  void reportPressed();
  void blockUser() override;
  void reportUserWithMessage(const std::string& message) override;
  void closePopups();

  std::shared_ptr<UnderlinedLabel> mRemoveBtn, mBlockBtn, mReportBtn;
  std::shared_ptr<KORVA_PopupBlockUserViewController> popupBlockUserViewController;
  std::shared_ptr<KORVA_PopupReportUserViewController> popupReportUserViewController;

 protected:
  virtual bool offersRemove() const = 0;
  // The not-friend card sends viewWillAppear before it adds the pop-up's view.
  virtual bool appearsBeforeAdding() const = 0;

 private:
  void setLinkTexts();
  void openPopup(const std::shared_ptr<KORVA_Popup>& popup);
};

class KORVA_ProfileFriendInfoExpandedCell : public KORVA_ProfileFriendExpandedCard {
 public:
  using KORVA_ProfileFriendExpandedCard::KORVA_ProfileFriendExpandedCard;
  static std::string getNibName() { return "KORVA_ProfileFriendInfoExpandedCell"; }

 protected:
  bool offersRemove() const override { return true; }
  bool appearsBeforeAdding() const override { return false; }
};

class KORVA_ProfileNotFriendInfoExpandedCell : public KORVA_ProfileFriendExpandedCard {
 public:
  using KORVA_ProfileFriendExpandedCard::KORVA_ProfileFriendExpandedCard;
  static std::string getNibName() { return "KORVA_ProfileNotFriendInfoExpandedCell"; }

 protected:
  bool offersRemove() const override { return false; }
  bool appearsBeforeAdding() const override { return true; }
};

// The row of game tiles, four to a line, with a count of the real games.
class KORVA_ProfileGamesCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_ProfileGamesCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  // The row height for that many games: 45 for none, then 139 plus 94 a further line.
  static int getNewHeight(int games);
  void setTitle(const std::string& title);
  void addGame(const GameInfo& game, const SocialUser* profileUser);
  void stopAnimation();
  void removeGames();

  KORVA_GameViewDelegate* delegate = nullptr;  // not owned: the screen
  std::shared_ptr<host::uikit::Label> mTitleLbl;
  std::shared_ptr<KORVA_CounterView> mCounter;
  std::shared_ptr<host::uikit::ActivityIndicator> mActivityIndicatorView;
  int mNumGames = 0;
  int mNumGameEntries = 0;

 private:
  void reset();
};

class KORVA_ProfileTermsAndPolicyCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  static std::string getNibName() { return "KORVA_ProfileTermsAndPolicyCell"; }
  void initialize() override;
  // The root's text colour for the three links (normal and highlighted).
  void setLinkColour(uint32_t argb);
  void viewWillAppear(bool animated) override;
  void termsOfUseAction();
  void privacyPolicyAction();
  void aboutAction();
  std::shared_ptr<UnderlinedLabel> mTermsBtn, mPrivacyBtn, mAboutBtn;

 private:
  void setTexts();
  KORVA_ProfileCellsDelegate* profileDelegate() const { return dynamic_cast<KORVA_ProfileCellsDelegate*>(mDelegate); }
};
