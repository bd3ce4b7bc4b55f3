// The friends screen against the loopback fake server, through the real core, identity
// module and data manager: the friend list split by who has the game, the pending
// invitations, a name search whose pending user is marked, and a challenge with the
// game's record cached (challengeable: the challenge link; not: a recommendation).
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "KORVAUI/KORVA_FriendsViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OverlayScreenOnServerFixture.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

using host::uikit::IndexPath;

// Fixture for the friends screen. The first and last tests start from loadFriends, while the name
// search goes straight to the right tab.
class FriendsOnServer : public korvatest::ScreenOnServerFixture<KORVA_FriendsViewController> {
 protected:
  // A list not yet set gives no names, just as an empty one does, and a user without a display
  // name reads "?".
  static std::vector<std::string> names(const KORVA_FriendsViewController::UserList& list) {
    std::vector<std::string> out;
    if (list)
      for (const auto& u : *list) out.push_back(u.displayname().value_or("?"));
    return out;
  }
  // A failed ASSERT in here ends only this helper, not the test that called it.
  void loadFriends() {
    screen->leftTabPressed();
    // An empty first list counts as arrived too: the wait needs it set and the loading message
    // gone.
    ASSERT_TRUE(awaitPaced([&] { return screen->mMyFriends[0] && !popups().loadingMessage(); }));
    ASSERT_TRUE(allAnswered());
  }
};

TEST_F(FriendsOnServer, TheFriendListComesSplitByTheGameWithThePendingInvitations) {
  loadFriends();
  EXPECT_EQ(names(screen->mMyFriends[0]), (std::vector<std::string>{"ada"}));
  EXPECT_EQ(names(screen->mMyFriends[1]), (std::vector<std::string>{"bo"}));
  // Checked before the dereferences below, since a list stays unset until an answer fills it.
  ASSERT_TRUE(screen->mMyFriends[2]);
  ASSERT_EQ(screen->mMyFriends[2]->size(), 1u);
  EXPECT_EQ((*screen->mMyFriends[2])[0].velmarId, "3003");
  EXPECT_FALSE(screen->mEmptyFriendsList);
  EXPECT_GE(server.requestCount("/friends/user/1001/pendingfriends"), 1u);
}

TEST_F(FriendsOnServer, ANameSearchFindsFriendsAndMarksThePendingUser) {
  screen->rightTabPressed();
  screen->searchFriend(std::string("ad"));
  ASSERT_TRUE(awaitPaced([&] { return screen->mSearchState == 1 && !popups().loadingMessage(); }));
  ASSERT_TRUE(allAnswered());
  std::vector<std::string> found;
  // Flattened in list order, then row order, as name:status, so the comparison below also fixes
  // ada before adele.
  for (const auto& list : screen->mSearchResults)
    for (const auto& r : list)
      found.push_back(r->mDisplayName.value_or("?") + ":" + std::to_string(r->mFriendStatus));
  EXPECT_EQ(found, (std::vector<std::string>{"ada:" + std::to_string(KORVA_SocialUserSearchResult::kFriend),
                                             "adele:" + std::to_string(KORVA_SocialUserSearchResult::kRequestPending)}));
  EXPECT_EQ(server.requestCount("/user/api/core/searchUserByEmailOrUsername"), 1u);
}

TEST_F(FriendsOnServer, AChallengeWithTheGameCachedChallengesOrRecommends) {
  loadFriends();
  std::vector<std::pair<int, std::string>> heard;
  RegisterGameListener([&](int e, int, const nlohmann::json& d) {
    // A string payload is kept as it is, because dump() would wrap it in quotes and escape it.
    heard.push_back({e, d.is_string() ? d.get<std::string>() : d.dump()});
  });
  const struct {
    const char* name;
    bool challengeable;
  } cases[] = {{"challengeable", true}, {"not challengeable", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameInfo game;
    // Both passes use the same ids, so the second record has to replace the first for its flag to
    // take effect.
    game.m_sellId = GetAppSellId();
    game.m_productId = userInfo().m_iAppProdId;
    game.m_title = std::string("Zibs");
    game.m_isChallengeable = c.challengeable;
    QZMTX_KORVAData::getInstance().updateGameInfo(game);
    // The listener stays registered for both cases: event 142 from the first would otherwise fail
    // the empty check in the second.
    heard.clear();
    // Section 1 shows mMyFriends[0], so loadFriends must have filled it before this press.
    screen->challengePressed({1, 0});  // ada
    if (c.challengeable) {
      EXPECT_FALSE(popups().loadingMessage());
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].first, 142);
      EXPECT_NE(heard[0].second.find("initiateChallenge/?targetUid=101"), std::string::npos) << heard[0].second;
      EXPECT_NE(heard[0].second.find("SourceUI=Friends_Page"), std::string::npos);
    } else {
      EXPECT_TRUE(heard.empty());
      EXPECT_EQ(popups().loadingMessage(), KORVA_Text(KorvaText::KORVA_FRIENDS_SENDING_RECOMMENDATION_STR));
      popups().resetForTesting();
    }
  }
  // The listener holds heard by reference, so it is dropped before that local goes out of scope.
  RegisterGameListener(nullptr);
}

}  // namespace
