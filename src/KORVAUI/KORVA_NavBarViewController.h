#pragma once
// The overlay's top bar (a title over a background picture, the logo and close buttons,
// mirrored when the bar stands on the other side) and a game tile of a user's profile.
#include <memory>
#include <optional>
#include <string>

#include "App/ServiceRecords.h"
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_PictureRequest.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "online/social/SocialUser.h"

class KORVA_NAVBarDelagate {
 public:
  virtual ~KORVA_NAVBarDelagate() = default;
  virtual void logoPressed() {}
};

class KORVA_NavBarViewController : public KORVAUIViewController {
 public:
  KORVA_NavBarViewController() : KORVAUIViewController("KORVA_NavBarView") {}
  void setTitle(const std::string& title);
  void setNavImage(const std::shared_ptr<host::cg::Image>& image);
  void disableLogoIcon(bool disable);
  void logoPressed();
  // For a 320-point bar: mirrored, the logo at the left and the close button at the right;
  // else the other way round. Only the two buttons' x changes.
  void flipImage(bool flip);

  KORVA_NAVBarDelagate* mDelegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::Label> mTitleLblView;
  std::shared_ptr<host::uikit::ImageView> mNavImgView, mDisabledImgView;
  std::shared_ptr<host::uikit::Button> mLogoImgView, mCloseImgView;
};

class KORVA_GameViewDelegate {
 public:
  virtual ~KORVA_GameViewDelegate() = default;
  virtual void buyAction(int productId, int sellId) = 0;
  virtual void showLaunchErrorPopup(int productId, int sellId) = 0;
};

class KORVA_GameView : public host::uikit::View {
 public:
  enum Action : int { kNone = 0, kLaunch = 1, kChallenge = 2, kLaunchNotInstalled = 3, kGetIt = 4, kMoreGames = 5 };
  explicit KORVA_GameView(host::uikit::Rect frame = {}) : View(frame) {}
  ~KORVA_GameView() override;
  // The first tile of the nib "KORVA_GameView", initialised.
  static std::shared_ptr<KORVA_GameView> fromNib();
  // "Arial" 10 when the challenge title does not fit the button, else 12.
  void initialize();
  void setGameInfo(const GameInfo& game, const SocialUser* profileUser);
  void gameBtnAction();
  int gameActionType() const { return mGameActionType; }

  KORVA_GameViewDelegate* delegate = nullptr;  // not owned
  std::shared_ptr<host::uikit::ImageView> mGameImg;
  std::shared_ptr<host::uikit::Button> mGameBtn;

 private:
  GameInfo mGameInfo;
  const SocialUser* mProfileUser = nullptr;  // not owned: the profile keeps it alive
  int mGameActionType = kNone;
  KORVA_PictureRequest pictures_;
};
