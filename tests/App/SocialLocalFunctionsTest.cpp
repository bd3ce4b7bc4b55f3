// The social functions that answer at once: badge poll interval, login counter, cached
// games and friend ids, game name and the logo message type.
#include <gtest/gtest.h>

#include "App/ChainedRequests/CRSetOwnedGame.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreIdentity.h"
#include "App/HandleLaunchURL.h"
#include "App/ReplyHandler.h"
#include "App/SocialLocalFunctions.h"
#include "RecordingOverlayRoot.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OnlineTestSupport.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

// Puts in place the state that the local social functions read, calls them and checks the answer
// straight away, with no server and no clock passes. Every test but the poll interval one begins
// with startCore(). What a test sets through a free function, such as the game name table or the
// overlay controller, lives outside the fixture and has to be put back: TearDown does that for the
// table, the overlay test for its own pointer.
class SocialLocalFunctions : public onlinetest::OnlineCoreTest {
 protected:
  void TearDown() override {
    // Runs even when a fatal assertion ends a test early, so the next test again starts without a
    // game name.
    SetGameNameTable({});
    OnlineCoreTest::TearDown();
  }
};

TEST_F(SocialLocalFunctions, TheBadgePollIntervalIs300UntilAPositiveOneArrives) {
  for (int given : {0, -5}) {
    // Both values are tried before 45 is set, so the loop shows that the default stands; it says
    // nothing of a 0 that follows a positive interval.
    SetBadgePollInterval(given);
    EXPECT_EQ(GetBadgePollInterval(), 300) << given;
  }
  SetBadgePollInterval(45);
  EXPECT_EQ(GetBadgePollInterval(), 45);
}

TEST_F(SocialLocalFunctions, TheLoginCounterNeverGoesBelowZero) {
  startCore();
  UpdateLoginInProgressCount(false);
  EXPECT_FALSE(IsLoginInProgress());
  UpdateLoginInProgressCount(true);
  UpdateLoginInProgressCount(true);
  UpdateLoginInProgressCount(false);
  EXPECT_TRUE(IsLoginInProgress());
  UpdateLoginInProgressCount(false);
  // The count is already 0 here and stays there. At -1, the next start would only bring it back to
  // 0 and a running login would read as none.
  UpdateLoginInProgressCount(false);
  UpdateLoginInProgressCount(true);
  EXPECT_TRUE(IsLoginInProgress());  // one start after the floor counts as one
  UpdateLoginInProgressCount(false);
  EXPECT_FALSE(IsLoginInProgress());
}

TEST_F(SocialLocalFunctions, CachedGamesAndFriendIdsComeFromTheIdentityCache) {
  startCore();
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  GameInfo game;
  // Id 0 is a valid key: it is found once stored, while -1 and the unstored 5 give nothing.
  game.m_sellId = 0;
  cache.updateGameInfo(game);
  EXPECT_TRUE(GetCachedGameInfo(0));
  EXPECT_FALSE(GetCachedGameInfo(-1));
  EXPECT_FALSE(GetCachedGameInfo(5));

  EXPECT_FALSE(HasFriendIdList());
  // An empty list counts like an unset one; it takes an entry to make HasFriendIdList() true.
  cache.mCachedAllFriendsIds = std::vector<std::string>{};
  EXPECT_FALSE(HasFriendIdList());
  cache.mCachedAllFriendsIds = std::vector<std::string>{"12"};
  EXPECT_TRUE(HasFriendIdList());
  ClearCachedFriendIds();
  EXPECT_FALSE(HasFriendIdList());

  cache.setInvitesBadgeCounter(2);
  SetChallengesBadgeCounter(3);
  EXPECT_EQ(GetFriendsBadgeCounter(), 2);
  EXPECT_EQ(GetChallengesBadgeCounter(), 3);
}

TEST_F(SocialLocalFunctions, TheGameNameFollowsTheLanguageThenEnglishThenAnyAndIsNoneByDefault) {
  startCore();
  userInfo().m_LangCode = "fr";
  EXPECT_FALSE(GetGameName());
  SetGameNameTable({{"de", "Spiel"}});
  EXPECT_EQ(GetGameName(), "Spiel");
  SetGameNameTable({{"de", "Spiel"}, {"en", "Game"}});
  EXPECT_EQ(GetGameName(), "Game");
  SetGameNameTable({{"de", "Spiel"}, {"en", "Game"}, {"fr", "Jeu"}});
  EXPECT_EQ(GetGameName(), "Jeu");

  EXPECT_TRUE(IsGlobalLogoMessageType(std::string("halvex_logo_dynamic")));
  EXPECT_FALSE(IsGlobalLogoMessageType(std::string("HALVEX_logo_dynamic")));
  EXPECT_FALSE(IsGlobalLogoMessageType(std::nullopt));
  userInfo().m_iAppSellId = 1234;
  userInfo().m_iAppProdId = 99;
  EXPECT_EQ(GetAppSellId(), 1234);
  EXPECT_EQ(GetAppProdId(), 99);
}

TEST_F(SocialLocalFunctions, TheLanguageReachesTheRecordTheLogoMessagesAndForASignedInUserTheFeeds) {
  startCore();
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // Both counters are compared as differences from here, so the test does not depend on their
  // starting at 0.
  const int textResets = KORVA_StringManager::languageResets();
  const int dateResets = KORVA_DataManager::getSharedInstance().updateDateResets();
  SetLanguage(std::nullopt);
  EXPECT_EQ(userInfo().m_LangCode, "en");
  EXPECT_EQ(KORVA_StringManager::languageResets(), textResets + 1);
  // Nobody signed in: the feeds keep their language.
  EXPECT_FALSE(cache.getFeedsLanguage().has_value());
  IdentityModuleInit();
  IdentityModuleSetLoggedIn(true, 77);
  SetLanguage(std::string("nl"));
  // The feeds had no language yet, so "nl" was new to them and the dates were reset once.
  EXPECT_EQ(KORVA_DataManager::getSharedInstance().updateDateResets(), dateResets + 1);
  // Feeds already in the new language: the overlay keeps its dates.
  cache.mCachedNewsFeedLanguage = "nl";
  SetLanguage(std::string("nl"));
  EXPECT_EQ(KORVA_DataManager::getSharedInstance().updateDateResets(), dateResets + 1);
  EXPECT_EQ(userInfo().m_LangCode, "nl");
  EXPECT_EQ(KORVA_Text(KORVA_StringManager::KORVA_LOGO_PLAYER_STR), "");  // no Dutch table

  // A fresh core reads the texts of its own language, not the last core's.
  ResetOnlineCoreForTesting();
  startCore();
  EXPECT_EQ(KORVA_Text(KORVA_StringManager::KORVA_LOGO_PLAYER_STR), "Player");
}

TEST_F(SocialLocalFunctions, TheOwnedGameIsAnnouncedOncePerUserAndTheOverlayIsLeftWhenHidden) {
  startCore();
  userInfo().m_QZUID = "5005";
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  auto announcements = [] {
    int n = 0;
    for (const auto& w : ChainedRequestManager::getInstance().chainedRequests())
      n += dynamic_cast<const CRSetOwnedGame*>(w.get()) != nullptr;
    return n;
  };
  cache.updateLastUIDBySetOwnedGame(std::string("5005"));
  // The cached uid equals m_QZUID, so nothing starts. With "4004" cached the next call starts one
  // workflow, counted while it is still in the manager's list.
  SetOwnedGameIfUserChanged();
  EXPECT_EQ(announcements(), 0);
  cache.updateLastUIDBySetOwnedGame(std::string("4004"));
  SetOwnedGameIfUserChanged();
  EXPECT_EQ(announcements(), 1);

  EXPECT_FALSE(IsNewestNewsFeed(std::nullopt));
  EXPECT_FALSE(IsNewestNewsFeed(std::string("501")));  // no feed cached

  EXPECT_TRUE(HideHalvexUI());
  RecordingOverlayRoot overlay;
  SetKorvaUIMainViewController(&overlay);
  EXPECT_TRUE(HideHalvexUI());
  EXPECT_EQ(overlay.calls(), (std::vector<std::string>{"exitAndGoToGamePlay", "hideKorvaLogo"}));
  // The recorder is a local object, so a pointer left set would dangle once the test returns.
  SetKorvaUIMainViewController(nullptr);
}

}  // namespace
