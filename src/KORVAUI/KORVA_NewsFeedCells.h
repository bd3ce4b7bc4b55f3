#pragma once
// The news screen's rows: a base row with name, description, date, picture and two
// buttons, its kinds for achievements, scores, gameplay, info items, news items and
// promotions, and the compact row for every other kind.
#include <memory>
#include <string>

#include "KORVAUI/KORVA_CommonUserCell.h"
#include "KORVAUI/KORVA_PictureRequest.h"
#include "KORVAUI/KORVA_TableViewCell.h"
#include "host/uikit/Button.h"

class KORVA_NewsFeedSuperCell : public KORVA_TableViewCell {
 public:
  using KORVA_TableViewCell::KORVA_TableViewCell;
  ~KORVA_NewsFeedSuperCell() override;
  static std::string getNibName() { return "KORVA_NewsFeedSuperCell"; }
  // Hides the alternate button; records the nib frames of the three labels.
  void initialize() override;
  void closePressed();
  void alternatePressed();
  // The default avatar at once, then the address's picture when it comes (only the
  // latest request's answer is shown).
  void setIconUrl(const std::string& url);
  virtual void setTitle(const std::string& text);

  std::shared_ptr<host::uikit::Button> mCloseBtnView, mAlternateBtnView;
  std::shared_ptr<host::uikit::Label> mNameLblView, mDescriptionLblView, mDateView;
  std::shared_ptr<host::uikit::ImageView> mImageView;
  host::uikit::Rect mOriginalNameRect, mOriginalDescriptionRect, mOriginalDateRect;

 protected:
  KORVA_PictureRequest pictures_;
};

// Achievement, score and gameplay rows: a game button whose title and action follow the
// game's state (0 none, 1 challenge, 2 launch, 3 launch of a game not installed, 4 buy)
// and a profile button that takes the game button's place when that has no title.
class KORVA_NewsFeedGameCell : public KORVA_NewsFeedSuperCell {
 public:
  enum class Kind { Achievement, Score, Gameplay };
  KORVA_NewsFeedGameCell(Kind kind, std::string reuse)
      : KORVA_NewsFeedSuperCell(std::move(reuse)), kind_(kind) {}
  void initialize() override;
  void setButtonState(int state);
  void viewWillAppear(bool animated) override;
  void gameButtonPressed();
  void profileButtonPressed();
  // Name, separator and description on one line.
  void setTitle(const std::string& text) override;
  int getState() const { return state; }

  std::shared_ptr<host::uikit::Button> mGameBtnView, mProfileBtnView;
  std::shared_ptr<host::uikit::Label> mSeparator;
  int state = 0;
  host::uikit::Rect mProfileBtnFrame;

 private:
  // The game button's title for a state; empty when the state has none.
  std::string titleFor(int s) const;
  void placeButtonsFor(int s);
  Kind kind_;
};

class KORVA_NewsFeedAchievementCell : public KORVA_NewsFeedGameCell {
 public:
  explicit KORVA_NewsFeedAchievementCell(std::string reuse = getIBIdentifier())
      : KORVA_NewsFeedGameCell(Kind::Achievement, std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_NewsFeedAchievementCell"; }
  static std::string getIBIdentifier() { return "CellNewsFeedAchievementCell"; }
};

class KORVA_NewsFeedScoreCell : public KORVA_NewsFeedGameCell {
 public:
  explicit KORVA_NewsFeedScoreCell(std::string reuse = getIBIdentifier())
      : KORVA_NewsFeedGameCell(Kind::Score, std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_NewsFeedScoreCell"; }
  static std::string getIBIdentifier() { return "CellNewsFeedScoreCell"; }
};

// The score row's twin for gameplay items.
class KORVA_NewsFeedGameplayCell : public KORVA_NewsFeedGameCell {
 public:
  explicit KORVA_NewsFeedGameplayCell(std::string reuse = getIBIdentifier())
      : KORVA_NewsFeedGameCell(Kind::Gameplay, std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_NewsFeedGameplayCell"; }
  static std::string getIBIdentifier() { return "CellNewsFeedGameplayCell"; }
  void setGamePlayButtonState(int s) { setButtonState(s); }
};

class KORVA_NewsFeedInfoCell : public KORVA_NewsFeedSuperCell {
 public:
  explicit KORVA_NewsFeedInfoCell(std::string reuse = getIBIdentifier())
      : KORVA_NewsFeedSuperCell(std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_NewsFeedInfoCell"; }
  static std::string getIBIdentifier() { return "CellNewsFeedInfoCell"; }
  void initialize() override;
  // The description keeps x, y and the nib width; its height is the text's, at most the
  // nib height.
  void setDescText(const std::string& text);

  host::uikit::Rect mOriginalLabelRect;
  bool mOnce = false;
};

class KORVA_NewsFeedNewsCell : public KORVA_NewsFeedSuperCell {
 public:
  explicit KORVA_NewsFeedNewsCell(std::string reuse = getIBIdentifier())
      : KORVA_NewsFeedSuperCell(std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_NewsFeedNewsCell"; }
  static std::string getIBIdentifier() { return "CellNewsFeedNewsCell"; }
  void initialize() override;
  void viewWillAppear(bool animated) override;
  void goToPressed();
  std::shared_ptr<host::uikit::Button> mGoToBtnView;
};

// 0 get it, 1 launch, 2 no button; never selectable.
class KORVA_NewsFeedPromotionCell : public KORVA_NewsFeedSuperCell {
 public:
  explicit KORVA_NewsFeedPromotionCell(std::string reuse = getIBIdentifier())
      : KORVA_NewsFeedSuperCell(std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_NewsFeedPromotionCell"; }
  static std::string getIBIdentifier() { return "CellNewsFeedPromotionCell"; }
  void initialize() override;
  void viewWillAppear(bool) override { setButtonState(state); }
  void setButtonState(int s);
  void getItLaunchPressed();
  std::shared_ptr<host::uikit::Button> mGetItLaunchBtnView;
  int state = 0;
};

// The compact row of every other kind, on the common user row.
class KORVA_NewsFeedCell : public KORVA_CommonUserCell {
 public:
  explicit KORVA_NewsFeedCell(std::string reuse = "CellNewsFeed") : KORVA_CommonUserCell(std::move(reuse)) {}
  static std::string getNibName() { return "KORVA_NewsFeedCell"; }
  void viewWillAppear(bool animated) override;
  // The arrow shows with the flag, the get-it button hides; the row selectable with it.
  void setMoreButton(bool more);
  void showGetIt();
  // What the compact row's get-it should do is not decided: nothing.
  void getItPressed() {}
  std::shared_ptr<host::uikit::Button> mGetItBtnView;
};
