// A profile's game tile on a started core: the more-games tile, a challenge only between
// friends, the launch that fails into the delegate's pop-up, and the tracking each
// action logs.
#include <gtest/gtest.h>

#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "KORVAUI/KORVA_NavBarViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KorvaTestSupport.h"
#include "host/foundation/Directories.h"
#include "online/social/PictureImageCache.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

// Records what the tile asks of its delegate as text, product id first and sell id second, so
// buyAction(98, 4243) becomes "buy 98/4243". Both callbacks share one list, which lets a test
// check kind, arguments and order in a single comparison.
struct Shop : KORVA_GameViewDelegate {
  std::vector<std::string> heard;
  void buyAction(int productId, int sellId) override {
    heard.push_back("buy " + std::to_string(productId) + "/" + std::to_string(sellId));
  }
  void showLaunchErrorPopup(int productId, int sellId) override {
    heard.push_back("cannot launch " + std::to_string(productId) + "/" + std::to_string(sellId));
  }
};

class GameTile : public korvatest::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    previous = host::directoryRoots();
    // Only the bundle root changes; the home directory stays the one in force after the base
    // set-up. The earlier pair is kept in previous because the roots are global and TearDown has
    // to put them back.
    host::setDirectoryRoots({ZIBS_KORVA_BUNDLE, previous.home});
    KORVA_StringManager::getSharedInstance().setLanguage(2);
    self = signIn();
    // Cleared last, so the events a test counts come from its own actions and not from starting
    // the core or signing in.
    ResetLoggedServerEventsForTesting();
  }
  void TearDown() override {
    // The link check is global too, so one installed by a test must not outlive it.
    SetExternalURLCanOpen({});
    PictureImageCache::destroyInstance();
    host::setDirectoryRoots(previous);
    DataLayerTest::TearDown();
  }
  // A challengeable game this device can open.
  GameInfo installedGame(int sellId, int productId) {
    GameInfo game;
    game.m_sellId = sellId;
    game.m_productId = productId;
    game.m_isChallengeable = true;
    game.m_imageUrl = "game://icon";
    // A caller gets its own copy of the game. After changing that copy it has to call
    // updateGameInfo again, as the launch test does when it clears m_isChallengeable.
    QZMTX_KORVAData::getInstance().updateGameInfo(game);
    return game;
  }
  host::DirectoryRoots previous;
  SocialUser self;
};

TEST_F(GameTile, TheMoreGamesTileOnlyAsksToBuyAndLogsNothing) {
  auto tile = KORVA_GameView::fromNib();
  ASSERT_TRUE(tile);
  Shop shop;
  tile->delegate = &shop;
  GameInfo more;
  more.m_sellId = 1;
  more.m_productId = 1;
  SocialUser other;
  other.qzmobileUserId = "U2";
  tile->setGameInfo(more, &other);
  EXPECT_EQ(tile->gameActionType(), KORVA_GameView::kMoreGames);
  EXPECT_FALSE(tile->mGameBtn->isHidden());
  EXPECT_EQ(tile->mGameBtn->title(), "Launch");
  ASSERT_TRUE(tile->mGameImg->image());
  EXPECT_EQ(tile->mGameImg->image()->width(), 70);  // the bundle's more-games picture
  tile->gameBtnAction();
  EXPECT_EQ(shop.heard, (std::vector<std::string>{"buy 1/1"}));
  EXPECT_TRUE(LoggedServerEvents().empty());
}

TEST_F(GameTile, AChallengeIsOfferedOnlyToAFriendElseALaunchOrNothingForThisGame) {
  // Each link can be opened, so the rows differ only in the friend state and in which game is
  // running.
  SetExternalURLCanOpen([](const std::string&) { return true; });
  const GameInfo game = installedGame(4242, 99);
  struct Row {
    int isFriend;
    bool thisGame;
    int action;
    const char* title;  // null: the button is hidden
  };
  // The game is challengeable throughout, yet only is_friend 2 gives a challenge; 1 and 0 fall
  // back to a launch. In the last row the running game's sell id is 4242, the tile's own, so no
  // action is left and the button hides.
  const Row rows[] = {{2, false, KORVA_GameView::kChallenge, "Challenge"},
                      {1, false, KORVA_GameView::kLaunch, "Launch"},
                      {0, false, KORVA_GameView::kLaunch, "Launch"},
                      {1, true, KORVA_GameView::kNone, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.isFriend);
    userInfo().m_iAppSellId = row.thisGame ? 4242 : 7;
    // A fresh tile for each row keeps the title or hidden button of one case out of the next.
    auto tile = KORVA_GameView::fromNib();
    SocialUser friendUser;
    friendUser.qzmobileUserId = "U2";
    friendUser.velmarId = "2002";
    friendUser.is_friend = row.isFriend;
    tile->setGameInfo(game, &friendUser);
    EXPECT_EQ(tile->gameActionType(), row.action);
    EXPECT_EQ(tile->mGameBtn->isHidden(), row.title == nullptr);
    if (row.title) {
      EXPECT_EQ(tile->mGameBtn->title(), row.title);
    }
  }
}

TEST_F(GameTile, ALaunchThatFailsShowsThePopUpAndGetItAsksToBuyWithTheirTracking) {
  // The device can open nothing: the game is not installed, so another user's profile
  // offers "get it"; a launch of an owned game cannot happen and says so.
  auto tile = KORVA_GameView::fromNib();
  Shop shop;
  tile->delegate = &shop;
  SocialUser other;
  other.qzmobileUserId = "U2";
  other.velmarId = "2002";
  GameInfo game;
  game.m_sellId = 4243;
  game.m_productId = 98;
  tile->setGameInfo(game, &other);
  ASSERT_EQ(tile->gameActionType(), KORVA_GameView::kGetIt);
  EXPECT_EQ(tile->mGameBtn->title(), KORVA_Text(KorvaText::KORVA_FRIENDS_BUY_STR));
  tile->gameBtnAction();

  // Matches links that begin with "qz4244", the game's sell id after "qz", so this game counts as
  // installed while others do not.
  SetExternalURLCanOpen([](const std::string& link) { return link.rfind("qz4244", 0) == 0; });
  GameInfo owned = installedGame(4244, 97);
  owned.m_isChallengeable = false;
  QZMTX_KORVAData::getInstance().updateGameInfo(owned);
  tile->setGameInfo(owned, &self);  // own profile: launch
  ASSERT_EQ(tile->gameActionType(), KORVA_GameView::kLaunch);
  // setGameInfo has already settled on a launch, and the tap does not choose again. Removing the
  // check between the two is what leads to showLaunchErrorPopup.
  SetExternalURLCanOpen({});  // gone by the time of the tap
  tile->gameBtnAction();

  EXPECT_EQ(shop.heard, (std::vector<std::string>{"buy 98/4243", "cannot launch 97/4244"}));
  const auto& logged = LoggedServerEvents();
  // Stops the test here if an event is missing, since the lines below index both entries. The
  // failed launch is logged as well, which makes two.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].type, 80057);
  EXPECT_EQ(logged[0].value1, "Get It");
  EXPECT_EQ(logged[0].value2, "98");
  EXPECT_EQ(logged[1].type, 80060);  // on the own profile
  EXPECT_EQ(logged[1].value1, "Launch");
}

}  // namespace
