/*
 * Places and mirrors the top bar's parts, and decides and performs what a game tile's button does.
 * For a tile, setGameInfo stores the game, the profile's user and one action, and titles or hides
 * the button to match; gameBtnAction later acts on that stored state. Their two switches must
 * therefore stay in step when an action is added. Until setGameInfo has run, the action is kNone
 * and a tap does nothing.
 */
#include "KORVAUI/KORVA_NavBarViewController.h"

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics2d/Png.h"

void KORVA_NavBarViewController::setTitle(const std::string& title) {
  if (mTitleLblView) mTitleLblView->setText(title);
}

void KORVA_NavBarViewController::setNavImage(const std::shared_ptr<host::cg::Image>& image) {
  if (mNavImgView) mNavImgView->setImage(image);
}

void KORVA_NavBarViewController::disableLogoIcon(bool disable) {
  if (mLogoImgView) mLogoImgView->setHidden(disable);
  if (mCloseImgView) mCloseImgView->setHidden(disable);
}

void KORVA_NavBarViewController::logoPressed() {
  if (mDelegate) mDelegate->logoPressed();
}

// An x scale of -1 mirrors the picture. Both buttons keep a 10-point margin: unmirrored, a logo 40
// wide goes to 320 - 40 - 10 = 270; mirrored, a close button 30 wide goes to 310 - 30 = 280.
void KORVA_NavBarViewController::flipImage(bool flip) {
  if (mNavImgView) mNavImgView->setTransform(host::uikit::AffineTransform::scale(flip ? -1 : 1, 1));
  const double logoW = mLogoImgView ? mLogoImgView->frame().width : 0;
  const double closeW = mCloseImgView ? mCloseImgView->frame().width : 0;
  if (flip) {
    korvanib::setX(mLogoImgView, 10);
    korvanib::setX(mCloseImgView, 310 - closeW);
  } else {
    korvanib::setX(mLogoImgView, 320 - logoW - 10);
    korvanib::setX(mCloseImgView, 10);
  }
}

// The picture callback holds a bare pointer to the tile, so the request is cancelled before the
// tile goes.
KORVA_GameView::~KORVA_GameView() { pictures_.cancel(this); }

std::shared_ptr<KORVA_GameView> KORVA_GameView::fromNib() {
  auto tile = host::uikit::firstNibObject<KORVA_GameView>(KORVA_LoadNib("KORVA_GameView", nullptr));
  if (tile) tile->initialize();
  return tile;
}

void KORVA_GameView::initialize() {
  if (!mGameBtn) return;
  const std::string title = KORVA_Text(KorvaText::KORVA_PROFILE_CHALLENGE_STR);
  const host::uikit::Rect b = mGameBtn->frame();
  // The box is 20 points wider than the button so that a title too long for it can measure as
  // such: on a button 70 wide, a title needing 78 is measured within 90, and 78 > 70 picks the
  // smaller font.
  const host::uikit::Size need = host::uikit::measureText(title, mGameBtn->titleStyle(), {b.width + 20, b.height});
  mGameBtn->setFontNamed("Arial", need.width > b.width ? 10 : 12);
  mGameBtn->setTitle(title);
}

void KORVA_GameView::setGameInfo(const GameInfo& game, const SocialUser* profileUser) {
  mGameInfo = game;
  mProfileUser = profileUser;
  const SocialUser current = GetCurrentSocialUserForUI();
  const bool ownProfile = profileUser && current.qzmobileUserId == profileUser->qzmobileUserId;
  mGameActionType =
      KORVA_DataManager::getSharedInstance().getGameActionType(game.m_sellId, game.m_productId, ownProfile ? 0 : 1);
  // Product 1 together with sell id 1 marks the more-games tile, and overrides the action the data
  // manager gave.
  const bool moreGames = game.m_productId == 1 && game.m_sellId == 1;
  if (moreGames) mGameActionType = kMoreGames;
  // A challenge stands only when is_friend is 2. For another user, or none, it becomes a launch,
  // or no action when the tile shows the game now running.
  if (mGameActionType == kChallenge && (!profileUser || profileUser->is_friend != 2))
    mGameActionType = IsCurrentGameForUI(game.m_sellId, game.m_productId) ? kNone : kLaunch;
  if (mGameBtn) {
    // An earlier call may have hidden the button through the default case, so it is shown again
    // before the switch.
    mGameBtn->setHidden(false);
    switch (mGameActionType) {
      case kLaunch:
      case kLaunchNotInstalled:
      case kMoreGames:
        mGameBtn->setTitle(KORVA_Text(KorvaText::KORVA_NEWS_LAUNCH_STR));
        break;
      case kChallenge:
        mGameBtn->setTitle(KORVA_Text(KorvaText::KORVA_PROFILE_CHALLENGE_STR));
        break;
      case kGetIt:
        mGameBtn->setTitle(KORVA_Text(KorvaText::KORVA_FRIENDS_BUY_STR));
        break;
      default:
        mGameBtn->setHidden(true);
        break;
    }
  }
  if (moreGames) {
    // A picture still loading for an earlier game would otherwise replace the fixed one when it
    // arrives.
    pictures_.cancel(this);
    if (mGameImg) mGameImg->setImage(host::cg::loadNamedImage("more_games.png"));
    return;
  }
  pictures_.fetch(game.m_imageUrl.value_or(""), this, weak_from_this(), [this](const PictureInfo& info) {
    if (mGameImg) mGameImg->setImage(info.image);
  });
}

void KORVA_GameView::gameBtnAction() {
  const int sellId = mGameInfo.m_sellId, productId = mGameInfo.m_productId;
  auto track = [&](int event, const char* word) {
    LogServer(event, 15, word, 12, std::to_string(productId), host::nowWallMs());
  };
  switch (mGameActionType) {
    case kLaunch:
    case kLaunchNotInstalled: {
      const SocialUser current = GetCurrentSocialUser();
      const bool own = mProfileUser && mProfileUser->velmarId == current.velmarId;
      track(own ? 80060 : 80057, "Launch");
      // The popup is asked for only when the launch reports failure. The delegate takes the
      // product id first, the reverse of LaunchOtherGame.
      if (!LaunchOtherGame(sellId, productId, "Profile_Page") && delegate)
        delegate->showLaunchErrorPopup(productId, sellId);
      break;
    }
    case kChallenge: {
      ExitToGamePlayForUI();
      track(80057, "Challenge");
      const SocialUser current = GetCurrentSocialUserForUI();
      InitiateChallengeForUI(current.qzmobileUserId, mProfileUser ? mProfileUser->qzmobileUserId : std::nullopt, sellId,
                             productId, std::string("Profile_Page"));
      break;
    }
    case kGetIt:
      track(80057, "Get It");
      if (delegate) delegate->buyAction(productId, sellId);
      break;
    case kMoreGames:
      // Goes the same way as a purchase, with both ids 1, but logs no event.
      if (delegate) delegate->buyAction(productId, sellId);
      break;
    default:
      break;
  }
}
